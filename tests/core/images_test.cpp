/*
 * Tests the picture helpers: resizing to a width with an optional crop ratio into a file whose
 * name gains a suffix, in-place reduction by a percentage, type detection from leading bytes for a
 * stream, a byte array and a dataset field, writing a blob field to a file, and the Lanczos
 * resampler. Pictures come from makePicture, whose three colour bands show which part of the
 * source survived a crop. Failures show up as dialogs_ requests and as files that are not created.
 */
#include "libDB.h"
#include "libDBDataset.h"
#include "libimages.h"
#include "testsupport.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>

class ImagesTest : public MercatorTest {
protected:
    // A picture whose left, middle and right thirds are red, green and blue.
    QString makePicture(const QString& name, int w, int h)
    {
        QImage img(w, h, QImage::Format_RGB32);
        QPainter p(&img);
        // Bands use integer thirds and the middle band takes the remainder, so a 400-wide picture
        // gets 133, 134 and 133 columns.
        p.fillRect(0, 0, w / 3, h, Qt::red);
        p.fillRect(w / 3, 0, w - 2 * (w / 3), h, Qt::green);
        p.fillRect(w - w / 3, 0, w / 3, h, Qt::blue);
        p.end();
        const QString path = rootPath(name);
        EXPECT_TRUE(img.save(path));
        return path;
    }
};

TEST_F(ImagesTest, ResizeProportionalAndThumbnail)
{
    const QString src = makePicture(QStringLiteral("foto.jpg"), 400, 300);
    // Ratio 0 keeps the aspect, so width 200 from 400x300 gives height 150. The result is written
    // beside the source with the suffix before the extension.
    ImageResize(src, QStringLiteral("_w200"), 200, 0);
    EXPECT_EQ(QImage(rootPath("foto_w200.jpg")).size(), QSize(200, 150));

    // 400x300, width 200, ratio 1.5: resampled to 300x300, the part from (50,0) saved: 200x300.
    ImageResize(src, QStringLiteral("_mini"), 200, 1.5);
    const QImage mini(rootPath("foto_mini.jpg"));
    ASSERT_EQ(mini.size(), QSize(200, 300));
    // The 300-wide resampled picture has red up to x=100; cut from x=50, red spans 0..49.
    EXPECT_GT(qRed(mini.pixel(20, 150)), 200);
    EXPECT_GT(qGreen(mini.pixel(100, 150)), 200);
    EXPECT_GT(qBlue(mini.pixel(180, 150)), 200);
    EXPECT_TRUE(dialogs_->Requests().isEmpty());
}

TEST_F(ImagesTest, ResizeTallPictureCropsVertically)
{
    const QString src = makePicture(QStringLiteral("alta.png"), 300, 600);
    // The target is width by width × ratio, 200x300, here as well as for the wide source.
    ImageResize(src, QStringLiteral("_mini"), 200, 1.5);
    EXPECT_EQ(QImage(rootPath("alta_mini.png")).size(), QSize(200, 300));
}

TEST_F(ImagesTest, ReduzirExtensionsAndMissingFile)
{
    const QString src = makePicture(QStringLiteral("b.Png"), 400, 300);
    // Reducing by 30% keeps 70% of each side, so 400x300 becomes 280x210. The result is saved over
    // the source even though the extension is written "Png".
    ImageReduzir(src, 30);
    EXPECT_EQ(QImage(src, "PNG").size(), QSize(280, 210));

    const QString gif = rootPath("c.gif");
    // This file is named .gif but holds PNG data. Both routines leave it byte for byte unchanged,
    // create no resized copy and raise no dialog.
    QImage(10, 10, QImage::Format_RGB32).save(gif, "PNG");
    const QByteArray before = readFile("c.gif");
    ImageReduzir(gif, 50);
    ImageResize(gif, QStringLiteral("_x"), 5, 0);
    EXPECT_EQ(readFile("c.gif"), before);
    EXPECT_FALSE(QFile::exists(rootPath("c_x.gif")));
    EXPECT_TRUE(dialogs_->Requests().isEmpty());

    // A missing source is reported using the file name exactly as it was given.
    ImageResize(QStringLiteral("x.jpg"), QStringLiteral("_x"), 5, 0);
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("o arquivo \"x.jpg\" não foi encontrado!"));
}

TEST_F(ImagesTest, UndecodablePictureLeavesNoFile)
{
    // Text saved as a .jpg cannot be decoded, so an error dialog is raised and no output file is
    // left behind.
    writeFile(QStringLiteral("ruim.jpg"), "not a picture");
    ImageResize(rootPath("ruim.jpg"), QStringLiteral("_mini"), 200, 1.5);
    EXPECT_FALSE(QFile::exists(rootPath("ruim_mini.jpg")));
    ASSERT_FALSE(dialogs_->Requests().isEmpty());
    EXPECT_TRUE(dialogs_->LastText().startsWith(QStringLiteral("Detalhes do Erro")));
}

TEST_F(ImagesTest, DecodeTypeTable)
{
    // Detection must rewind the stream to 0 so the picture can still be read afterwards, and the
    // byte-array form must agree with the stream form in every case. When nothing matches,
    // including empty or too-short input, the type is cleared to empty.
    const struct { QByteArray bytes; const char* type; } cases[] = {
        {QByteArray::fromHex("FFD8FFE0"), "jpg"}, {QByteArray::fromHex("FFD8FFE1"), "jpg"},
        {QByteArray::fromHex("FFD8FFDB"), "jpg"}, {QByteArray::fromHex("FFD8FFEE"), "jpg"},
        {QByteArray::fromHex("FFD8FFE2"), ""},    {QByteArray::fromHex("89504E470D0A"), "png"},
        {QByteArray::fromHex("00000100"), "ico"}, {QByteArray("BM\x01\x02", 4), "bmp"},
        {QByteArray("GIF89a"), "gif"},            {QByteArray("GIF"), ""},
        {QByteArray::fromHex("FF"), ""},          {QByteArray(), ""},
    };
    for (const auto& c : cases) {
        QByteArray data = c.bytes;
        QBuffer buf(&data);
        buf.open(QIODevice::ReadOnly);
        QString type = QStringLiteral("x");
        ImageDecodeType(buf, type);
        EXPECT_EQ(type, QString::fromLatin1(c.type)) << c.bytes.toHex().constData();
        EXPECT_EQ(buf.pos(), 0);
        QString blobType;
        ImageBlobType(c.bytes, blobType);
        EXPECT_EQ(blobType, type);
    }
}

TEST_F(ImagesTest, ImageColumnToFileAndType)
{
    // Only the leading bytes decide the type: the rest is not a valid picture, yet the field is
    // typed png and written out unchanged.
    const QByteArray bytes = QByteArray::fromHex("89504E4700FF10");
    // The call order is Start, AddField, Open and Append, then Post stores the row before the
    // field is read back.
    TBVMemoryDataset m;
    m.Start();
    m.AddField(QStringLiteral("FOTO"), ftBlob, 0);
    m.Open();
    m.Dataset->Append();
    m.Dataset->FieldByName(QStringLiteral("FOTO")).SetAsBytes(bytes);
    m.Dataset->Post();
    const TBVField& foto = m.Dataset->FieldByName(QStringLiteral("FOTO"));
    ImageBlobToFile(foto, rootPath("blob.png"));
    EXPECT_EQ(readFile("blob.png"), bytes);
    QString type;
    ImageBlobType(foto, type);
    EXPECT_EQ(type, QStringLiteral("png"));
}

TEST_F(ImagesTest, LanczosKeepsFlatColourAndSize)
{
    QImage img(37, 23, QImage::Format_RGB32);
    img.fill(qRgb(10, 200, 90));
    // A flat colour must come back exact, with no rounding drift, both when enlarging and when
    // shrinking to sizes that are not whole multiples.
    const QImage up = ImageLanczosResample(img, 100, 61);
    const QImage down = ImageLanczosResample(img, 7, 5);
    ASSERT_EQ(up.size(), QSize(100, 61));
    ASSERT_EQ(down.size(), QSize(7, 5));
    for (const QImage* r : {&up, &down})
        for (int y = 0; y < r->height(); ++y)
            for (int x = 0; x < r->width(); ++x)
                ASSERT_EQ(r->pixel(x, y), qRgb(10, 200, 90));
}

TEST_F(ImagesTest, LanczosRingsAtAnEdgeWhereBilinearWouldNot)
{
    // A grey step: a Lanczos filter overshoots on both sides of the edge; a linear one cannot.
    QImage img(8, 1, QImage::Format_RGB32);
    for (int x = 0; x < 8; ++x) img.setPixel(x, 0, x < 4 ? qRgb(64, 64, 64) : qRgb(192, 192, 192));
    // The 8 pixels are enlarged to 64. The lowest and highest red values across the row must fall
    // outside 64..192.
    const QImage up = ImageLanczosResample(img, 64, 1);
    int lo = 255, hi = 0;
    for (int x = 0; x < 64; ++x) {
        lo = std::min(lo, qRed(up.pixel(x, 0)));
        hi = std::max(hi, qRed(up.pixel(x, 0)));
    }
    EXPECT_LT(lo, 64);
    EXPECT_GT(hi, 192);
}
