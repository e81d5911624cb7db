/*
 * Resamples images with a separable Lanczos-2 filter and runs file operations on JPEG and PNG
 * images: resizing to a copy with a suffix, shrinking in place, and writing or identifying image
 * bytes. makeTaps precomputes per output column and row the source range and weights that
 * ImageLanczosResample applies in a horizontal and then a vertical pass. The file routines share
 * checkFile, load and save, which writes through a temporary file. Each public routine runs inside
 * a guard tagged with this unit's name.
 */
#include "libimages.h"

#include "libDBDataset.h"
#include "libDialogSeam.h"
#include "libtrace.h"

#include <QBuffer>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>
#include <vector>

namespace {

constexpr const char* kUnit = "libimages";

double sinc(double x)
{
    // Normalised sinc, sin(πx)/(πx), with its limit 1 at zero.
    if (x == 0.0) return 1.0;
    x *= M_PI;
    return std::sin(x) / x;
}

double lanczos2(double x)
{
    x = std::fabs(x);
    return x < 2.0 ? sinc(x) * sinc(x / 2.0) : 0.0;
}

// Taps of one output coordinate: the first source index and the normalised weights.
struct Taps {
    int first = 0;
    std::vector<float> w;
};

// When shrinking, filterScale widens the kernel by the scale factor so it also smooths; when
// enlarging it stays 1, giving the plain two-lobe kernel.
std::vector<Taps> makeTaps(int srcSize, int dstSize)
{
    std::vector<Taps> out(static_cast<size_t>(dstSize));
    const double scale = double(srcSize) / double(dstSize);
    const double filterScale = std::max(scale, 1.0);
    const double support = 2.0 * filterScale;
    for (int i = 0; i < dstSize; ++i) {
        // Maps pixel centres; e.g. 4 source pixels to 2 gives scale 2 and centres 0.5 and 2.5.
        const double centre = (i + 0.5) * scale - 0.5;
        // The +1 and -1 drop the taps at the exact support edge, whose weight is zero.
        int lo = int(std::floor(centre - support)) + 1;
        int hi = int(std::ceil(centre + support)) - 1;
        lo = std::max(lo, 0);
        hi = std::min(hi, srcSize - 1);
        Taps& t = out[size_t(i)];
        t.first = lo;
        double sum = 0;
        for (int j = lo; j <= hi; ++j) {
            const double v = lanczos2((j - centre) / filterScale);
            t.w.push_back(float(v));
            sum += v;
        }
        if (t.w.empty()) {   // a degenerate size: take the nearest pixel
            t.first = std::clamp(int(std::lround(centre)), 0, srcSize - 1);
            t.w.push_back(1.0f);
            sum = 1;
        }
        // Weights sum to 1, so a flat colour stays unchanged, also at the borders where clamped
        // taps are missing.
        for (float& v : t.w) v = float(v / sum);
    }
    return out;
}

// Negative Lanczos lobes can push a sum below 0 or above 255.
inline quint8 clampByte(float v) { return quint8(std::clamp(int(std::lround(v)), 0, 255)); }

bool acceptedExtension(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    return ext == QLatin1String("JPG") || ext == QLatin1String("JPEG") || ext == QLatin1String("PNG");
}

QByteArray formatOf(const QString& fileName)
{
    return QFileInfo(fileName).suffix().toUpper() == QLatin1String("PNG") ? QByteArray("PNG") : QByteArray("JPG");
}

// The checks shared by the file operations: false when the routine has nothing to do.
bool checkFile(const QString& fileName)
{
    // Other extensions are skipped silently, without any message.
    if (!acceptedExtension(fileName)) return false;
    if (!QFileInfo::exists(fileName)) {
        DialogError(QStringLiteral("o arquivo \"") + fileName + QStringLiteral("\" não foi encontrado!"));
        return false;
    }
    return true;
}

QImage load(const QString& fileName)
{
    QImage img(fileName);
    if (img.isNull()) RaiseError(QStringLiteral("Não foi possível ler a imagem \"%1\".").arg(fileName));
    return img;
}

// Writes through a temporary file, so a failed write leaves no new or half-written file.
void save(const QImage& img, const QString& fileName)
{
    const QByteArray fmt = formatOf(fileName);
    // JPEG has no alpha channel, so the image is flattened to RGB32 first.
    const QImage out = fmt == "PNG" ? img : img.convertToFormat(QImage::Format_RGB32);
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || !out.save(&f, fmt.constData()) || !f.commit())
        RaiseError(QStringLiteral("Não foi possível gravar a imagem \"%1\".").arg(fileName));
}

}   // namespace

QImage ImageLanczosResample(const QImage& source, int width, int height)
{
    if (source.isNull() || width <= 0 || height <= 0) return QImage();
    // Premultiplied alpha keeps the colour of transparent pixels from bleeding into their
    // neighbours.
    const QImage src = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int sw = src.width(), sh = src.height();
    const auto tx = makeTaps(sw, width);
    const auto ty = makeTaps(sh, height);

    // Horizontal pass into a float buffer (4 channels), then the vertical pass.
    std::vector<float> mid(size_t(width) * size_t(sh) * 4);
    for (int y = 0; y < sh; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        float* row = &mid[size_t(y) * size_t(width) * 4];
        for (int x = 0; x < width; ++x) {
            const Taps& t = tx[size_t(x)];
            float a = 0, r = 0, g = 0, b = 0;
            for (size_t k = 0; k < t.w.size(); ++k) {
                const QRgb p = line[t.first + int(k)];
                const float w = t.w[k];
                a += w * qAlpha(p);
                r += w * qRed(p);
                g += w * qGreen(p);
                b += w * qBlue(p);
            }
            row[x * 4 + 0] = a;
            row[x * 4 + 1] = r;
            row[x * 4 + 2] = g;
            row[x * 4 + 3] = b;
        }
    }
    QImage dst(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        const Taps& t = ty[size_t(y)];
        auto* out = reinterpret_cast<QRgb*>(dst.scanLine(y));
        for (int x = 0; x < width; ++x) {
            float a = 0, r = 0, g = 0, b = 0;
            for (size_t k = 0; k < t.w.size(); ++k) {
                const float* p = &mid[(size_t(t.first + int(k)) * size_t(width) + size_t(x)) * 4];
                const float w = t.w[k];
                a += w * p[0];
                r += w * p[1];
                g += w * p[2];
                b += w * p[3];
            }
            const quint8 qa = clampByte(a);
            // Premultiplied colour may not exceed its alpha.
            out[x] = qRgba(std::min(clampByte(r), qa), std::min(clampByte(g), qa), std::min(clampByte(b), qa), qa);
        }
    }
    // Converts back from premultiplied, with alpha only when the source had it.
    return dst.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

void ImageResize(const QString& FileName, const QString& Suffix, int Width, double Ratio)
{
    guardedNoDepthUnit(kUnit, [&] {
        if (!checkFile(FileName)) return;
        const QImage img = load(FileName);
        const int w0 = img.width(), h0 = img.height();
        int newW = Width;
        // Height that keeps the proportion; e.g. 800x400 at width 200 gives 100.
        int newH = int(std::lround(double(Width) * h0 / w0));
        int offX = 0, offY = 0, targetH = 0;
        if (Ratio > 0) {
            targetH = int(Ratio * Width);
            // A picture too short for the target height is enlarged further and cut centred: with
            // Ratio 0.75, targetH 150, so newW = 200 + 66 = 266, newH = 150 and offX = 33.
            if (newH < targetH) {
                newW = Width + int((targetH - newH) / Ratio);
                newH = targetH;
            }
            offX = std::max(0, int((newW - Width) * 0.5));
            // A picture taller than needed is cut around its middle; e.g. 400x800 at width 200
            // gives newH 400 and offY 125.
            offY = std::max(0, int((newH - targetH) * 0.5));
        }
        if (newW <= 0 || newH <= 0 || (Ratio > 0 && targetH <= 0))
            RaiseError(QStringLiteral("Tamanho de imagem inválido: %1 x %2.").arg(newW).arg(newH));
        QImage resized = ImageLanczosResample(img, newW, newH);
        // A fixed-proportion thumbnail is always cut to Width x targetH, also when the centring
        // offsets round to 0 and the resampled picture is one pixel taller.
        if (Ratio > 0 && (resized.width() != Width || resized.height() != targetH))
            resized = resized.copy(offX, offY, Width, targetH);
        const QFileInfo fi(FileName);
        const QString ext = fi.suffix();
        // E.g. "foto.jpg" with suffix "_p" is saved as "foto_p.jpg"; the original is left
        // untouched.
        const QString base = FileName.left(FileName.size() - ext.size() - 1);
        save(resized, base + Suffix + QLatin1Char('.') + ext);
    });
}

void ImageReduzir(const QString& FileName, double Percent)
{
    guardedNoDepthUnit(kUnit, [&] {
        if (!checkFile(FileName)) return;
        const QImage img = load(FileName);
        // Percent is the reduction, not the size kept: 1000x600 at 25 gives 750x450; 100 or more
        // raises the error.
        const int w = int(std::lround(img.width() * (100.0 - Percent) / 100.0));
        const int h = int(std::lround(img.height() * (100.0 - Percent) / 100.0));
        if (w <= 0 || h <= 0)
            RaiseError(QStringLiteral("Percentual de redução inválido: %1.").arg(Percent));
        // Overwrites the original file.
        save(ImageLanczosResample(img, w, h), FileName);
    });
}

void ImageDecodeType(QIODevice& Stream, QString& Type)
{
    Type.clear();
    guardedNoDepthUnit(kUnit, [&] {
        // Bytes a short stream cannot supply stay 0, so it matches no signature.
        unsigned char b[4] = {0, 0, 0, 0};
        auto readAt = [&](qint64 pos, unsigned char* into) {
            if (!Stream.seek(pos)) return;
            char buf[2] = {0, 0};
            const qint64 n = Stream.read(buf, 2);
            for (qint64 i = 0; i < n && i < 2; ++i) into[i] = static_cast<unsigned char>(buf[i]);
        };
        readAt(0, b);
        readAt(2, b + 2);
        // The first four bytes are compared with each format's signature in turn; no match leaves
        // Type empty.
        if (b[0] == 0x42 && b[1] == 0x4D) Type = QStringLiteral("bmp");
        else if (b[0] == 0x47 && b[1] == 0x49 && b[2] == 0x46 && b[3] == 0x38) Type = QStringLiteral("gif");
        else if (b[0] == 0x89 && b[1] == 0x50 && b[2] == 0x4E && b[3] == 0x47) Type = QStringLiteral("png");
        else if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF
                 && (b[3] == 0xE0 || b[3] == 0xDB || b[3] == 0xEE || b[3] == 0xE1))
            Type = QStringLiteral("jpg");
        else if (b[0] == 0x00 && b[1] == 0x00 && b[2] == 0x01 && b[3] == 0x00) Type = QStringLiteral("ico");
    });
    // Rewinds even after an error inside the guard, so the caller reads the stream from its start.
    Stream.seek(0);
}

void ImageBlobToFile(const QByteArray& Field, const QString& FileName)
{
    guardedNoDepthUnit(kUnit, [&] {
        QSaveFile f(FileName);
        if (!f.open(QIODevice::WriteOnly) || f.write(Field) != Field.size() || !f.commit())
            RaiseError(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(FileName));
    });
}

void ImageBlobType(const QByteArray& Field, QString& Type)
{
    Type.clear();
    guardedNoDepthUnit(kUnit, [&] {
        // QBuffer needs a modifiable array, so a copy of the const bytes is read.
        QByteArray copy = Field;
        QBuffer buf(&copy);
        buf.open(QIODevice::ReadOnly);
        ImageDecodeType(buf, Type);
    });
}

void ImageBlobToFile(const TBVField& Field, const QString& FileName)
{
    // Delegates to the byte-array overload with the field's bytes.
    guardedNoDepthUnit(kUnit, [&] { ImageBlobToFile(Field.AsBytes(), FileName); });
}

void ImageBlobType(const TBVField& Field, QString& Type)
{
    Type.clear();
    guardedNoDepthUnit(kUnit, [&] { ImageBlobType(Field.AsBytes(), Type); });
}
