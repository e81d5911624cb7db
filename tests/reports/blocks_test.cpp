// The standard blocks (page header, customer block) and the output formats of the report builder.
#include "libreport.h"
#include "libreportexport.h"
#include "testsupport.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QtEndian>

namespace {

// Returns what the external tool wrote to standard output, waiting up to 30 seconds and ignoring
// the exit code. A tool that fails to start yields an empty string, so the caller's contains
// checks fail.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class BlocksTest : public MercatorTest {
protected:
    // Header values are shared state set by SetReportHeaderValues. Clearing them here keeps one
    // test's header from reaching the next.
    void TearDown() override
    {
        ClearReportHeaderValues();
        MercatorTest::TearDown();
    }
    // Writes a 274 x 146 dark blue PNG under Temp and returns its path. The header test expects it
    // drawn at exactly half those dimensions.
    QString logo()
    {
        QImage img(274, 146, QImage::Format_RGB32);
        img.fill(Qt::darkBlue);
        const QString f = rootPath("Temp/logoreport.png");
        writeFile("Temp/logoreport.png", QByteArray());
        img.save(f);
        return f;
    }
    // Returns the first control whose text matches exactly, or null when none does.
    static TBVRControl* find(TBVRContainer* band, const QString& text)
    {
        for (auto& c : band->Controls)
            if (c->Text == text)
                return c.get();
        return nullptr;
    }
};

TEST_F(BlocksTest, HeaderWithLogoAndTwoLines)
{
    SetReportHeaderValues({logo(), "EMPRESA TESTE LTDA", "RUA DAS FLORES, 10", "", "", TBVReportHeader::rhRight});
    TBVReport r;
    // Clearing after construction and before CreateHeader means the checks below only pass if the
    // report took the header values when it was constructed.
    ClearReportHeaderValues();   // the job keeps its own copy
    r.Title = "RELATÓRIO DE TESTE";
    ASSERT_TRUE(r.CreateReport());
    r.CreateHeader();
    TBVRContainer* band = r.Band;
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->BandType, btHeader);
    TBVRControl* l1 = find(band, "EMPRESA TESTE LTDA");
    TBVRControl* l2 = find(band, "RUA DAS FLORES, 10");
    ASSERT_TRUE(l1 && l2);
    // Both company lines start at 142, right of the logo, which spans from 1 to 138 (Left 1 +
    // Width 137).
    EXPECT_EQ(l1->Left, 142);
    EXPECT_EQ(l2->Left, 142);
    EXPECT_EQ(l1->Top, 14);
    EXPECT_EQ(l1->Alignment, raRight);
    EXPECT_TRUE(l1->Font.bold());
    EXPECT_EQ(l1->Font.pointSize(), 12);
    TBVRControl* sep = nullptr;
    TBVRControl* logoCtl = nullptr;
    for (auto& c : band->Controls) {
        if (c->kind == TBVRControl::ckLine)
            sep = c.get();
        if (c->kind == TBVRControl::ckImage)
            logoCtl = c.get();
    }
    ASSERT_TRUE(sep && logoCtl);
    EXPECT_EQ(sep->Top, 86);
    EXPECT_EQ(logoCtl->Left, 1);
    EXPECT_EQ(logoCtl->Top, 14);
    EXPECT_EQ(logoCtl->Width, 137);
    EXPECT_EQ(logoCtl->Height, 73);
    TBVRControl* title = find(band, "RELATÓRIO DE TESTE");
    ASSERT_TRUE(title);
    // The title goes below the lower of 89 and the logo bottom plus 2. Here 14 + 73 + 2 = 89, so
    // both give 89.
    EXPECT_EQ(title->Top, std::max(89, logoCtl->Top + logoCtl->Height + 2));
    EXPECT_EQ(title->Alignment, raCenter);
    EXPECT_EQ(r.FontSize, 10);
    // After CreateHeader the font size is back at 10 and MultiLine is set again, so building the
    // header must not leave its own settings behind.
    EXPECT_TRUE(r.MultiLine);   // restored
    const QString pdf = rootPath("h.pdf");
    r.SaveReport(pdf);
    const QString text = run("pdftotext", {"-layout", pdf, "-"});
    EXPECT_TRUE(text.contains("EMPRESA TESTE LTDA"));
    // The page and date labels come from the header's system controls and must appear in the PDF
    // text.
    EXPECT_TRUE(text.contains("página: 1"));
    EXPECT_TRUE(text.contains("data: "));
}

TEST_F(BlocksTest, HeaderWithoutLogoOrLines)
{
    TBVReport r;
    r.Title = "SEM CABECALHO";
    // A subtitle of only spaces counts as blank and adds nothing.
    r.SubTitle = "   ";
    ASSERT_TRUE(r.CreateReport());
    r.CreateHeader();
    TBVRControl* title = find(r.Band, "SEM CABECALHO");
    ASSERT_TRUE(title);
    // With no logo and no company lines the title moves up to 14, and no separator line is drawn.
    EXPECT_EQ(title->Top, 14);
    for (auto& c : r.Band->Controls)
        EXPECT_NE(c->kind, TBVRControl::ckLine);
    // date and page line above the title
    int sys = 0;
    for (auto& c : r.Band->Controls)
        if (c->kind == TBVRControl::ckSysDate || c->kind == TBVRControl::ckSysPage) {
            ++sys;
            // The date and page controls sit at top 1 and end at or above 14, so they never
            // overlap the title.
            EXPECT_EQ(c->Top, 1);
            EXPECT_LE(c->Top + c->Height, 14);
        }
    EXPECT_EQ(sys, 2);
}

TEST_F(BlocksTest, UnreadableLogoShowsTheImageMessage)
{
    // The logo path points to a text file, so loading fails. CreateHeader reports this through the
    // dialog recorder, and the first message begins with the fixed prefix and a newline.
    writeFile("Temp/logo.png", "not an image");
    SetReportHeaderValues({rootPath("Temp/logo.png"), "EMPRESA", "", "", "", TBVReportHeader::rhLeft});
    TBVReport r;
    ASSERT_TRUE(r.CreateReport());
    r.CreateHeader();
    ASSERT_FALSE(dialogs_->Texts().isEmpty());
    EXPECT_TRUE(dialogs_->Texts().first().startsWith("Erro ao carregar a imagem no cabeçalho do relatório: \n"));
}

TEST_F(BlocksTest, CustomerBlock)
{
    TBVReport r;
    ASSERT_TRUE(r.CreateReport());
    // The padded address is found trimmed, and the last argument 45000 yields a bar code of height
    // 45.
    r.CreateCustomer("PEDIDO 12", "JOÃO", " RUA A ", "1111", "  ", "123.456.789-00", "789123", 45000);
    TBVRContainer* band = r.Band;
    EXPECT_EQ(band->BandType, btTitle);
    EXPECT_TRUE(find(band, "DATA EMISSÃO: 15/03/2023"));
    EXPECT_TRUE(find(band, "1111"));   // a blank fax adds nothing
    TBVRControl* name = find(band, "JOÃO");
    ASSERT_TRUE(name);
    // With a bar code present the name takes 60 % of the band width, rounded to nearest.
    EXPECT_EQ(name->Width, int(std::nearbyint(band->Width * 0.60)));   // narrowed by the bar code
    EXPECT_TRUE(find(band, "RUA A"));
    TBVRControl* bc = find(band, "789123");
    ASSERT_TRUE(bc);
    EXPECT_EQ(bc->kind, TBVRControl::ckBarcode);
    EXPECT_EQ(bc->Height, 45);
    TBVReport r2;
    ASSERT_TRUE(r2.CreateReport());
    r2.CreateCustomer("X", "N", "E", "1111", "2222", "D", "", 45000);
    EXPECT_TRUE(find(r2.Band, "1111 - FAX: 2222"));
    TBVRControl* n = find(r2.Band, "N");
    // Without a bar code the name runs to four units short of the band's right edge.
    EXPECT_EQ(n->Left + n->Width, r2.Band->Width - 4);   // 13 % + 87 % runs to the edge
}

TEST_F(BlocksTest, BarcodeIsDrawnAsBars)
{
    TBVReport r;
    ASSERT_TRUE(r.CreateReport());
    // BarcodeType is set before each CreateControl, so the two controls in this band get different
    // bar code types.
    r.CreateBand(btDetail, false, 0);
    r.BarcodeType = TBVBarcodeType::bcEAN13;
    r.CreateControl("7891234567895", raLeft, 1, 0, 40, TBVReportControlType::rctBarcodeText);
    r.BarcodeType = TBVBarcodeType::bcCode128B;
    r.CreateControl("ABC-123", raLeft, 60, 0, 40, TBVReportControlType::rctBarcode);
    const TBVReportPages pages = r.Prepare();
    ASSERT_EQ(pages.Count(), 1);
    int bars = 0, texts = 0;
    for (const auto& it : pages.Pages[0].Items) {
        if (it.kind == TBVRItem::Bars) {
            // Each bar item needs more than 15 bars. Only the rctBarcodeText control also prints
            // its value as text, so exactly one text item matches the digits.
            EXPECT_GT(it.bars.size(), 15);
            ++bars;
        }
        if (it.kind == TBVRItem::Text && it.text == "7891234567895")
            ++texts;
    }
    EXPECT_EQ(bars, 2);
    EXPECT_EQ(texts, 1);
}

TEST_F(BlocksTest, ReceiptGeometry)
{
    TBVReport r;
    // A receipt on 80 mm paper with page breaks off gives a single page as tall as its content; 60
    // lines make it exceed 200 mm.
    r.PageType = TBVReportPageType::rptCupom;
    r.CupomPaperWidth = 80;
    r.CupomPageBreak = false;
    r.CupomBottomMargin = 15;
    ASSERT_TRUE(r.CreateReport());
    r.Title = "CUPOM";
    r.CreateHeader();
    for (int i = 0; i < 60; ++i) {
        r.CreateBand(btSummary, false, 0);
        r.CreateControl("LINHA " + QString::number(i), raLeft, 1, 0, 100, TBVReportControlType::rctText);
    }
    const TBVReportPages pages = r.Prepare();
    ASSERT_EQ(pages.Count(), 1);   // unlimited height: one long page
    EXPECT_DOUBLE_EQ(pages.Pages[0].SizeMM.width(), 80);
    EXPECT_GT(pages.Pages[0].SizeMM.height(), 200);
    const QString pdf = rootPath("c.pdf");
    r.SaveReport(pdf);
    EXPECT_TRUE(run("pdftotext", {pdf, "-"}).contains("LINHA 59"));
    // with page breaks, pages of 140 mm
    TBVReport p;
    p.PageType = TBVReportPageType::rptCupom;
    ASSERT_TRUE(p.CreateReport());
    for (int i = 0; i < 60; ++i) {
        p.CreateBand(btSummary, false, 0);
        p.CreateControl("LINHA", raLeft, 1, 0, 100, TBVReportControlType::rctText);
    }
    const TBVReportPages pp = p.Prepare();
    EXPECT_GT(pp.Count(), 1);
    EXPECT_DOUBLE_EQ(pp.Pages[0].SizeMM.height(), 140);
    EXPECT_DOUBLE_EQ(pp.Pages[0].SizeMM.width(), 74);
}

TEST_F(BlocksTest, ExportsByExtension)
{
    // SaveReport picks the export format from the extension. The file tool's description of the
    // output must contain the magic text, and then the title is looked for in a way suited to each
    // format.
    const struct {
        const char* ext;
        const char* magic;
    } cases[] = {{"xlsx", "Microsoft Excel 2007+"}, {"xls", "CDFV2 Microsoft Excel"}, {"rtf", "Rich Text Format data"},
        {"htm", "HTML document"}, {"pdf", "PDF document"}};
    for (const auto& c : cases) {
        TBVReport r;
        r.Title = "RELATORIO EXPORTADO";
        ASSERT_TRUE(r.CreateReport());
        r.CreateHeader();
        r.CreateBand(btDetail, false, 0);
        r.CreateLineControls({"AÇÚCAR", "10,00"}, {0, 1}, {50, 50}, 1,
            {TBVReportControlType::rctText, TBVReportControlType::rctText});
        const QString file = rootPath(QString("saida.") + c.ext);
        r.SaveReport(file);
        const QString type = run("file", {"-b", file});
        EXPECT_TRUE(type.contains(c.magic)) << c.ext << ": " << type.toStdString();
        QString content;
        // xlsx keeps its strings in the shared strings part of the zip archive, so only that part
        // is extracted.
        if (QString(c.ext) == "xlsx")
            content = run("unzip", {"-p", file, "xl/sharedStrings.xml"});
        else if (QString(c.ext) == "pdf")
            content = run("pdftotext", {file, "-"});
        else if (QString(c.ext) == "xls") {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray b = f.readAll();
            const QString title = "RELATORIO EXPORTADO";
            // This format stores the title as UTF-16, so the raw bytes are searched for the
            // title's code units as laid out in memory. content is then set to the title so the
            // common check that follows passes.
            const QByteArray utf16(reinterpret_cast<const char*>(title.utf16()), title.size() * 2);
            EXPECT_TRUE(b.contains(utf16));
            content = title;
        } else {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            content = QString::fromUtf8(f.readAll());
        }
        EXPECT_TRUE(content.contains("RELATORIO EXPORTADO")) << c.ext;
        if (QString(c.ext) == "rtf")
            EXPECT_TRUE(content.contains("A\\u199?\\u218?CAR"));
        if (QString(c.ext) == "htm")
            EXPECT_TRUE(content.contains("AÇÚCAR"));
    }
}

} // namespace

namespace {

// Reads a little-endian 32-bit or 16-bit integer at a byte offset in the buffer.
quint32 u32(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint16 u16(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }

// Reads the compound file back: follows the FAT chain of the "Workbook" stream, walks its records
// and collects the texts of the LABEL records of the sheet that BOUNDSHEET points to.
TEST_F(BlocksTest, XlsWorkbookReadsBack)
{
    // 3000 cells, one per row, alternating between the two columns, with the last field set only
    // on the first cell. This makes the stream span many 512-byte sectors, so it must be followed
    // through the FAT chain.
    TBVReportTable t;
    t.Rows = 3000;
    t.Cols = 2;
    for (int i = 0; i < 3000; ++i)
        t.Cells.push_back({i, i % 2, "LINHA Ç " + QString::number(i), i == 0});
    const QByteArray file = CompoundFileWithStream("Workbook", Biff8Workbook(t, "Relatorio"));
    ASSERT_EQ(file.size() % 512, 0);
    ASSERT_EQ(u32(file, 0), 0xE011CFD0u);
    // Header offset 0x2C holds the FAT sector count and 0x30 the first directory sector. The FAT
    // sector numbers start at 0x4C, four bytes each. Each FAT sector holds 128 entries, and sector
    // n starts at byte 512 + n * 512 because the header fills the first 512 bytes.
    const quint32 fatCount = u32(file, 0x2C), dirStart = u32(file, 0x30);
    std::vector<quint32> fat;
    for (quint32 i = 0; i < fatCount; ++i) {
        const quint32 sec = u32(file, 0x4C + 4 * i);
        for (int k = 0; k < 128; ++k)
            fat.push_back(u32(file, 512 + qsizetype(sec) * 512 + 4 * k));
    }
    const qsizetype dir = 512 + qsizetype(dirStart) * 512;
    // The stream is the second directory entry, 128 bytes in. Its UTF-16 name starts the entry,
    // and its byte length, terminator included, sits at +64. For "Workbook" that is 18 bytes, and
    // 18 / 2 - 1 gives 8 characters.
    const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(file.constData() + dir + 128),
        u16(file, dir + 128 + 64) / 2 - 1);
    ASSERT_EQ(name, "Workbook");
    const quint32 size = u32(file, dir + 128 + 120);
    QByteArray stream;
    // The first sector is at entry offset +116 and the size at +120. The chain is followed through
    // the FAT until the end-of-chain value.
    for (quint32 s = u32(file, dir + 128 + 116); s != 0xFFFFFFFE; s = fat.at(s))
        stream += file.mid(512 + qsizetype(s) * 512, 512);
    // Whole sectors are appended, so the stream can run past its size and is truncated to it.
    ASSERT_GE(stream.size(), qsizetype(size));
    stream.truncate(size);
    // globals: BOF first, BOUNDSHEET's offset at a BOF of a worksheet
    ASSERT_EQ(u16(stream, 0), 0x0809);
    qsizetype pos = 0, sheetAt = -1;
    int eofs = 0, labels = 0;
    QString first;
    // Each record is a 2-byte type and a 2-byte length followed by its body. The walk stops at the
    // second EOF, which ends the globals and then the worksheet.
    while (pos + 4 <= stream.size() && eofs < 2) {
        const quint16 type = u16(stream, pos), len = u16(stream, pos + 2);
        if (type == 0x0085)
            sheetAt = u32(stream, pos + 4);
        if (type == 0x000A)
            ++eofs;
        if (type == 0x0204) {
            ++labels;
            if (labels == 1) {
                // In a LABEL record the character count is at body offset 6. It is followed by a
                // flags byte that must be 1 (uncompressed 16-bit characters), so the text starts
                // at pos + 13.
                const int cch = u16(stream, pos + 10);
                EXPECT_EQ(stream.at(pos + 12), 1);
                first = QString::fromUtf16(reinterpret_cast<const char16_t*>(stream.constData() + pos + 13), cch);
            }
        }
        pos += 4 + len;
    }
    EXPECT_EQ(eofs, 2);
    ASSERT_GT(sheetAt, 0);
    EXPECT_EQ(u16(stream, sheetAt), 0x0809);
    EXPECT_EQ(u16(stream, sheetAt + 6), 0x0010);
    // Each of the 3000 cells must produce exactly one LABEL record.
    EXPECT_EQ(labels, 3000);
    EXPECT_EQ(first, "LINHA Ç 0");
}

} // namespace
