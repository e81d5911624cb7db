/*
 * Turns laid-out report pages into files: PDF by repainting each page through Qt's PDF writer,
 * HTML and RTF by placing each text item at its own position on the page, and XLSX and XLS by
 * first flattening the text items into a row-and-column grid. ReportExportFile picks the writer
 * from the file suffix. Both spreadsheet writers take their grid from ReportTextTable. The XLS
 * path builds a BIFF8 record stream in Biff8Workbook and wraps it in a single-stream OLE2 compound
 * file with CompoundFileWithStream. The XLS, RTF and HTML writers go through QSaveFile, so the
 * target file is replaced only when commit succeeds.
 */
#include "libreportexport.h"

#include "libtrace.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QtEndian>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

bool ReportExportFile(const TBVReportPages& pages, const QString& fileName, QString* error)
{
    // The suffix is compared lower-cased, so "Report.PDF" and "report.pdf" take the same writer; a
    // name with no suffix gives an empty ext and falls to the unknown-format branch.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    bool ok = false;
    if (ext == "pdf")
        ok = ReportExportPDF(pages, fileName);
    else if (ext == "xlsx")
        ok = ReportExportXLSX(pages, fileName);
    else if (ext == "xls")
        ok = ReportExportXLS(pages, fileName);
    else if (ext == "rtf")
        ok = ReportExportRTF(pages, fileName);
    else if (ext == "htm" || ext == "html")
        ok = ReportExportHTML(pages, fileName);
    else if (error)
        *error = "Formato de arquivo desconhecido: " + ext;
    // A writer that fails sets no message of its own, so the generic could-not-write message fills
    // in; the unknown-format message set above is kept because error is then no longer empty.
    if (!ok && error && error->isEmpty())
        *error = "Não foi possível gravar o arquivo " + fileName;
    return ok;
}

// ---------------------------------------------------------------------------------------------
// PDF

bool ReportExportPDF(const TBVReportPages& pages, const QString& fileName)
{
    // With no pages nothing is written and no file is created, because the writer is built only
    // after this check.
    if (pages.Pages.empty())
        return false;
    QPdfWriter writer(fileName);
    // At 1200 dots per inch a 210 mm wide page spans 210 / 25.4 × 1200 ≈ 9921 device units, the
    // width computed for each page below.
    writer.setResolution(1200);
    writer.setTitle(pages.Title);
    writer.setCreator("Mercator");
    auto pageSize = [](const TBVRPage& pg) {
        return QPageSize(pg.SizeMM, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    };
    // Zero margins put the painter's origin at the paper corner, so item positions map straight
    // onto the sheet.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(pageSize(pages.Pages.front()));
    writer.setPageOrientation(QPageLayout::Portrait);
    QPainter p;
    if (!p.begin(&writer))
        return false;
    for (size_t i = 0; i < pages.Pages.size(); ++i) {
        const TBVRPage& pg = pages.Pages[i];
        // Each later page sets its own size before newPage, so pages of different sizes keep them;
        // the first page's size was set before begin.
        if (i > 0) {
            writer.setPageSize(pageSize(pg));
            writer.newPage();
        }
        const double w = pg.SizeMM.width() / 25.4 * writer.resolution();
        const double h = pg.SizeMM.height() / 25.4 * writer.resolution();
        PaintReportPage(p, pg, QRectF(0, 0, w, h));
    }
    // The result of finishing the PDF is what the caller gets.
    return p.end();
}

// ---------------------------------------------------------------------------------------------
// Text table

TBVReportTable ReportTextTable(const TBVReportPages& pages)
{
    TBVReportTable t;
    // Columns are shared by all pages: each distinct left edge of a non-blank text, rounded to
    // whole units, becomes one column, so texts at 10.4 and 10.6 land in separate columns for 10
    // and 11.
    std::set<int> lefts;
    for (const auto& pg : pages.Pages)
        for (const auto& it : pg.Items)
            if (it.kind == TBVRItem::Text && !it.text.trimmed().isEmpty())
                lefts.insert(int(std::lround(it.rect.left())));
    std::map<int, int> colOf;
    // The right side of the assignment is sequenced first in C++17, so size is read before the key
    // is inserted; lefts {10, 50, 120} get columns 0, 1, 2 in ascending order.
    for (int l : lefts)
        colOf[l] = int(colOf.size());
    t.Cols = int(colOf.size());
    int rowBase = 0;
    for (const auto& pg : pages.Pages) {
        // Rows are numbered per page: the distinct rounded tops of this page, in ascending order,
        // continue after the rows of earlier pages, so if page one has 3 rows, page two starts at
        // row 3.
        std::map<int, int> rowOf;
        for (const auto& it : pg.Items)
            if (it.kind == TBVRItem::Text && !it.text.trimmed().isEmpty())
                rowOf[int(std::lround(it.rect.top()))] = 0;
        int n = 0;
        for (auto& [top, row] : rowOf)
            row = rowBase + n++;
        // The same filter as when collecting edges, so every lookup below finds a key made earlier
        // and adds none.
        for (const auto& it : pg.Items) {
            if (it.kind != TBVRItem::Text || it.text.trimmed().isEmpty())
                continue;
            TBVReportCell c;
            c.Row = rowOf[int(std::lround(it.rect.top()))];
            c.Col = colOf[int(std::lround(it.rect.left()))];
            c.Text = it.text;
            c.Bold = it.font.bold();
            t.Cells.push_back(c);
        }
        rowBase += n;
    }
    // The total is the sum of all pages' row counts.
    t.Rows = rowBase;
    return t;
}

// ---------------------------------------------------------------------------------------------
// XLSX

bool ReportExportXLSX(const TBVReportPages& pages, const QString& fileName)
{
    // XLSX uses the same grid as XLS, so both formats lay cells out alike.
    const TBVReportTable t = ReportTextTable(pages);
    const QByteArray name = QFile::encodeName(fileName);
    // A null workbook means it could not be created; on success nothing reaches the file until
    // workbook_close, whose result is returned.
    lxw_workbook* wb = workbook_new(name.constData());
    if (!wb)
        return false;
    // All cells go on one sheet; the bold format is made once and shared, and a null format gives
    // the default cell style.
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Relatorio");
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    for (const auto& c : t.Cells) {
        const QByteArray text = c.Text.toUtf8();
        worksheet_write_string(ws, lxw_row_t(c.Row), lxw_col_t(c.Col), text.constData(), c.Bold ? bold : nullptr);
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

// ---------------------------------------------------------------------------------------------
// XLS: BIFF8 records in an OLE2 compound file

namespace {

void put16(QByteArray& b, quint16 v)
{
    char x[2];
    qToLittleEndian(v, x);
    b.append(x, 2);
}
void put32(QByteArray& b, quint32 v)
{
    char x[4];
    qToLittleEndian(v, x);
    b.append(x, 4);
}
void record(QByteArray& out, quint16 type, const QByteArray& data)
{
    // records longer than 8224 bytes go on in CONTINUE records
    int pos = 0;
    quint16 t = type;
    // The do-while writes at least one record, so an empty body such as EOF still gets its 4-byte
    // header with length 0; a 10000-byte body comes out as 8224 bytes under the given type and
    // 1776 bytes under 0x003C.
    do {
        const int len = std::min<int>(8224, int(data.size()) - pos);
        put16(out, t);
        put16(out, quint16(len));
        out.append(data.mid(pos, len));
        pos += len;
        t = 0x003C;
    } while (pos < data.size());
}
// A BIFF8 unicode string: 16-bit length, flags (1: UTF-16LE), characters.
QByteArray biffString16(const QString& s)
{
    QByteArray b;
    // Capped at 32767 UTF-16 units so the count fits the 16-bit length; a character outside the
    // basic plane counts as two units and is written as its two halves.
    const QString v = s.left(32767);
    put16(b, quint16(v.size()));
    b.append(char(1));
    for (QChar c : v)
        put16(b, c.unicode());
    return b;
}
QByteArray biffString8(const QString& s)
{
    QByteArray b;
    // The length is a single byte, so names are cut to 255 units; as in biffString16 the flag is
    // followed by two bytes per character.
    const QString v = s.left(255);
    b.append(char(v.size()));
    b.append(char(1));
    for (QChar c : v)
        put16(b, c.unicode());
    return b;
}
QByteArray bof(quint16 kind)
{
    QByteArray d;
    put16(d, 0x0600);
    // Only kind varies between callers: the globals stream passes 0x0005 and the sheet stream
    // 0x0010.
    put16(d, kind);
    put16(d, 0x0DBB);
    put16(d, 0x07CC);
    put32(d, 0);
    put32(d, 0x06);
    return d;
}
QByteArray font(bool bold)
{
    QByteArray d;
    put16(d, 200);             // height in twentieths of a point
    put16(d, 0);               // options
    put16(d, 0x7FFF);          // colour: automatic
    put16(d, bold ? 700 : 400);
    put16(d, 0);               // escapement
    d.append(char(0));         // underline
    d.append(char(0));         // family
    d.append(char(0));         // charset
    d.append(char(0));
    d.append(biffString8("Arial"));
    return d;
}
QByteArray xf(quint16 fontIndex, bool style)
{
    QByteArray d;
    put16(d, fontIndex);
    put16(d, 0);                              // number format: General
    put16(d, style ? 0xFFF5 : 0x0001);        // style XF / cell XF locked, parent 0
    d.append(char(0x20));                     // alignment: general, bottom
    d.append(char(0));
    d.append(char(0));
    d.append(char(style ? 0 : 0xF8));         // used attributes
    put32(d, 0);
    put32(d, 0);
    put16(d, 0x20C0);
    return d;
}
}

QByteArray Biff8Workbook(const TBVReportTable& table, const QString& sheetName)
{
    QByteArray globals;
    // The globals stream comes first in the output; the sheet stream is appended right after it,
    // which is what the BOUNDSHEET offset patched at the end relies on.
    record(globals, 0x0809, bof(0x0005));
    {
        QByteArray d;
        put16(d, 1200);   // CODEPAGE: UTF-16
        record(globals, 0x0042, d);
    }
    {
        QByteArray d;   // WINDOW1
        put16(d, 0); put16(d, 0); put16(d, 0x3000); put16(d, 0x2000);
        put16(d, 0x0038); put16(d, 0); put16(d, 0); put16(d, 1); put16(d, 0x0258);
        record(globals, 0x003D, d);
    }
    // five fonts (index 4 is never used by the format), the fifth the bold one
    record(globals, 0x0031, font(false));
    record(globals, 0x0031, font(false));
    record(globals, 0x0031, font(false));
    record(globals, 0x0031, font(false));
    record(globals, 0x0031, font(true));
    // Sixteen style XFs fill indices 0 to 15 so the two cell formats land at 16 and 17, the
    // indices the LABEL records below refer to.
    for (int i = 0; i < 16; ++i)
        record(globals, 0x00E0, xf(0, true));
    record(globals, 0x00E0, xf(0, false));    // 16: regular cells
    record(globals, 0x00E0, xf(5, false));    // 17: bold cells
    {
        QByteArray d;   // STYLE "Normal"
        put16(d, 0x8000);
        d.append(char(0));
        d.append(char(char(0xFF)));
        record(globals, 0x0293, d);
    }
    // Where the BOUNDSHEET record starts; its offset field is written as a placeholder now and
    // filled in once globals is complete and its size known.
    const int boundsheetPos = int(globals.size());
    QByteArray bs;
    put32(bs, 0);   // stream position of the sheet, set below
    put16(bs, 0);
    bs.append(biffString8(sheetName));
    record(globals, 0x0085, bs);
    record(globals, 0x000A, QByteArray());

    QByteArray sheet;
    record(sheet, 0x0809, bof(0x0010));
    {
        QByteArray d;   // DIMENSIONS
        put32(d, 0);
        // DIMENSIONS spans rows 0 to Rows and at most 255 columns.
        put32(d, quint32(table.Rows));
        put16(d, 0);
        put16(d, quint16(std::min(table.Cols, 255)));
        put16(d, 0);
        record(sheet, 0x0200, d);
    }
    // Cells past row 65535 or column 255 are skipped, as their indices do not fit the 16-bit
    // fields written here.
    for (const auto& c : table.Cells) {
        if (c.Row > 65535 || c.Col > 255)
            continue;
        QByteArray d;   // LABEL
        put16(d, quint16(c.Row));
        put16(d, quint16(c.Col));
        put16(d, c.Bold ? 17 : 16);
        d.append(biffString16(c.Text));
        record(sheet, 0x0204, d);
    }
    {
        QByteArray d;   // WINDOW2
        put16(d, 0x06B6);   // options: gridlines, headers, zeros, outline symbols, selected, shown
        put16(d, 0);        // first row shown
        put16(d, 0);        // first column shown
        put16(d, 64);       // grid line colour: automatic
        put16(d, 0);
        put16(d, 0);        // page-break preview zoom: default
        put16(d, 0);        // normal zoom: default
        put32(d, 0);
        record(sheet, 0x023E, d);
    }
    record(sheet, 0x000A, QByteArray());

    QByteArray pos;
    put32(pos, quint32(globals.size()));
    // boundsheetPos + 4 skips the record's 2-byte type and 2-byte length to reach the offset
    // field; since the sheet follows globals directly, its offset is the size of globals.
    globals.replace(boundsheetPos + 4, 4, pos);
    return globals + sheet;
}

QByteArray CompoundFileWithStream(const QString& streamName, const QByteArray& streamIn)
{
    // Sectors are 512 bytes and the header takes the 512 bytes before sector 0, so sector n starts
    // at byte 512 × (n + 1).
    const int S = 512;
    QByteArray stream = streamIn;
    // streams under 4096 bytes would live in the mini stream; pad so one FAT chain serves
    if (stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), '\0'));
    // For a 4096-byte stream this gives 8 sectors; with one directory and one FAT sector the total
    // of 10 fits in 128 entries, so the layout is stream 0 to 7, directory 8, FAT 9.
    const quint32 streamSectors = quint32((stream.size() + S - 1) / S);
    const quint32 dirSectors = 1;
    // FAT sectors needed for data + directory + the FAT itself (128 entries per sector)
    quint32 fatSectors = 1;
    // The FAT must map its own sectors too, so the count grows until every sector fits in
    // fatSectors × 128 entries.
    while ((streamSectors + dirSectors + fatSectors) > fatSectors * 128)
        ++fatSectors;
    const quint32 difatInHeader = 109;
    quint32 difatSectors = 0;
    // The header holds only 109 FAT sector numbers; further ones go in DIFAT sectors of 127
    // numbers plus a link, and since DIFAT sectors also take FAT entries, both counts grow
    // together until everything fits.
    if (fatSectors > difatInHeader) {
        difatSectors = (fatSectors - difatInHeader + 126) / 127;
        while ((streamSectors + dirSectors + fatSectors + difatSectors) > fatSectors * 128)
            ++fatSectors, difatSectors = (fatSectors - difatInHeader + 126) / 127;
    }
    // layout: [stream][directory][FAT][DIFAT]
    const quint32 dirStart = streamSectors;
    const quint32 fatStart = dirStart + dirSectors;
    const quint32 difatStart = fatStart + fatSectors;
    const quint32 total = difatStart + difatSectors;

    // Entries past the last used sector stay free, filling out the FAT's final sector.
    std::vector<quint32> fat(fatSectors * 128, 0xFFFFFFFF);   // free
    for (quint32 i = 0; i < streamSectors; ++i)
        fat[i] = i + 1 < streamSectors ? i + 1 : 0xFFFFFFFE;
    fat[dirStart] = 0xFFFFFFFE;
    // FAT and DIFAT sectors get their own reserved values so readers never follow them as data.
    for (quint32 i = 0; i < fatSectors; ++i)
        fat[fatStart + i] = 0xFFFFFFFD;
    for (quint32 i = 0; i < difatSectors; ++i)
        fat[difatStart + i] = 0xFFFFFFFC;
    Q_UNUSED(total);

    QByteArray header;
    const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    header.append(reinterpret_cast<const char*>(sig), 8);
    header.append(QByteArray(16, '\0'));   // CLSID
    put16(header, 0x003E);                  // minor version
    put16(header, 0x0003);                  // major version 3 (512-byte sectors)
    put16(header, 0xFFFE);                  // little endian
    put16(header, 9);                       // sector shift
    put16(header, 6);                       // mini sector shift
    header.append(QByteArray(6, '\0'));
    put32(header, 0);                       // directory sectors (0 for version 3)
    put32(header, fatSectors);
    put32(header, dirStart);
    put32(header, 0);                       // transaction
    put32(header, 4096);                    // mini stream cutoff
    put32(header, 0xFFFFFFFE);              // mini FAT start
    put32(header, 0);
    put32(header, difatSectors ? difatStart : 0xFFFFFFFE);
    put32(header, difatSectors);
    // The header's list names the first FAT sectors and pads the rest of its 109 slots with the
    // free value; with it the header is exactly 512 bytes.
    for (quint32 i = 0; i < difatInHeader; ++i)
        put32(header, i < fatSectors ? fatStart + i : 0xFFFFFFFF);

    // Builds one 128-byte directory entry: the name in UTF-16 with a terminating zero, padded to
    // 64 bytes, then its byte length including the terminator, so "Workbook" gives 18. No entry
    // has siblings, as the tree is just root and one stream.
    auto dirEntry = [](const QString& name, quint8 type, quint32 child, quint32 start, quint32 size) {
        QByteArray e;
        QByteArray n;
        for (QChar c : name.left(31))
            put16(n, c.unicode());
        put16(n, 0);
        const int nameLen = int(n.size());
        n.append(QByteArray(64 - n.size(), '\0'));
        e.append(n);
        put16(e, quint16(name.isEmpty() ? 0 : nameLen));
        e.append(char(type));
        e.append(char(1));             // black
        put32(e, 0xFFFFFFFF);          // left sibling
        put32(e, 0xFFFFFFFF);          // right sibling
        put32(e, child);
        e.append(QByteArray(16, '\0'));  // CLSID
        put32(e, 0);                   // state
        e.append(QByteArray(16, '\0'));  // times
        put32(e, start);
        put32(e, size);
        put32(e, 0);
        return e;
    };
    QByteArray dir;
    // The root's only child is entry 1, the stream; four 128-byte entries fill exactly the one
    // directory sector.
    dir.append(dirEntry("Root Entry", 5, 1, 0xFFFFFFFE, 0));
    // The stream starts at sector 0 and its recorded size is the padded size, which is at least
    // 4096 so readers take it from the FAT rather than the mini stream.
    dir.append(dirEntry(streamName, 2, 0xFFFFFFFF, 0, quint32(stream.size())));
    dir.append(dirEntry(QString(), 0, 0xFFFFFFFF, 0, 0));
    dir.append(dirEntry(QString(), 0, 0xFFFFFFFF, 0, 0));
    // empty entries carry no name length and free siblings
    QByteArray out = header;
    out.append(stream);
    // Padding to a sector boundary makes the directory start exactly at sector dirStart.
    if (out.size() % S)
        out.append(QByteArray(S - out.size() % S, '\0'));
    out.append(dir);
    QByteArray fatBytes;
    for (quint32 v : fat)
        put32(fatBytes, v);
    // The FAT has fatSectors × 128 four-byte entries, so it fills whole sectors and the DIFAT
    // sectors start on a boundary.
    out.append(fatBytes);
    // Each DIFAT sector lists the next 127 FAT sector numbers after the 109 in the header and ends
    // with the number of the next DIFAT sector, the last one ending the chain.
    for (quint32 d = 0; d < difatSectors; ++d) {
        QByteArray sec;
        for (quint32 i = 0; i < 127; ++i) {
            const quint32 idx = difatInHeader + d * 127 + i;
            put32(sec, idx < fatSectors ? fatStart + idx : 0xFFFFFFFF);
        }
        put32(sec, d + 1 < difatSectors ? difatStart + d + 1 : 0xFFFFFFFE);
        out.append(sec);
    }
    return out;
}

bool ReportExportXLS(const TBVReportPages& pages, const QString& fileName)
{
    const QByteArray wb = Biff8Workbook(ReportTextTable(pages), "Relatorio");
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(CompoundFileWithStream("Workbook", wb));
    return f.commit();
}

// ---------------------------------------------------------------------------------------------
// RTF

namespace {
QByteArray rtfEscape(const QString& s)
{
    QByteArray out;
    for (QChar c : s) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out.append('\\');
            out.append(char(u));
        } else if (u == '\n') {
            out.append("\\line ");
        } else if (u < 128) {
            out.append(char(u));
        } else {
            out.append("\\u" + QByteArray::number(qint16(u)) + "?");
        }
    }
    return out;
}
}

bool ReportExportRTF(const TBVReportPages& pages, const QString& fileName)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\n";
    // Item coordinates are taken as 1/96 inch, so one unit is 15 twips: an item at left 100 is
    // placed at \posx1500.
    const double twipsPerUnit = 1440.0 / 96.0;
    if (!pages.Pages.empty()) {
        // Paper size and orientation come from the first page alone and hold for the whole
        // document; 210 mm gives \paperw11906.
        const QSizeF s = pages.Pages.front().SizeMM;
        out += "\\paperw" + QByteArray::number(qRound(s.width() / 25.4 * 1440)) + "\\paperh"
            + QByteArray::number(qRound(s.height() / 25.4 * 1440)) + "\\margl0\\margr0\\margt0\\margb0"
            + (pages.Landscape ? "\\landscape" : "") + "\n";
    }
    for (size_t pi = 0; pi < pages.Pages.size(); ++pi) {
        const TBVRPage& pg = pages.Pages[pi];
        // each text is a frame positioned on the page
        for (const auto& it : pg.Items) {
            // Unlike the text table, texts of only whitespace are still written here.
            if (it.kind != TBVRItem::Text || it.text.isEmpty())
                continue;
            // \pvpg\phpg place the frame relative to the page; width is at least 1 twip, \fs is in
            // half-points so 10 pt gives \fs20, and bold and italic are set on or off for each
            // frame so nothing carries over.
            out += "\\pard\\pvpg\\phpg\\posx" + QByteArray::number(qRound(it.rect.left() * twipsPerUnit)) + "\\posy"
                + QByteArray::number(qRound(it.rect.top() * twipsPerUnit)) + "\\absw"
                + QByteArray::number(std::max(1, qRound(it.rect.width() * twipsPerUnit)))
                + (it.align == raRight ? "\\qr" : it.align == raCenter ? "\\qc" : "\\ql") + "\\f0\\fs"
                + QByteArray::number(qRound(it.font.pointSizeF() * 2)) + (it.font.bold() ? "\\b" : "\\b0")
                + (it.font.italic() ? "\\i" : "\\i0") + " " + rtfEscape(it.text) + "\\par\n";
        }
        // A page break only between pages, so no blank page follows the last one.
        if (pi + 1 < pages.Pages.size())
            out += "\\pard\\page\n";
    }
    out += "}\n";
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(out);
    return f.commit();
}

// ---------------------------------------------------------------------------------------------
// HTML

bool ReportExportHTML(const TBVReportPages& pages, const QString& fileName)
{
    QString h;
    h += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + pages.Title.toHtmlEscaped()
        + "</title>\n<style>\nbody{background:#808080;margin:0}\n"
          ".page{position:relative;background:#fff;margin:10px auto;overflow:hidden}\n"
          ".t{position:absolute;font-family:Arial,'Liberation Sans',sans-serif;white-space:pre;overflow:hidden}\n"
          ".w{white-space:pre-wrap}\n.l{position:absolute;background:#000}\n"
          ".b{position:absolute;border:1px solid #000;box-sizing:border-box}\n</style>\n</head>\n<body>\n";
    // Item coordinates are written as CSS pixels with one decimal.
    auto px = [](double v) { return QString::number(v, 'f', 1) + "px"; };
    for (const auto& pg : pages.Pages) {
        const QSizeF u = pg.SizeUnits();
        // Each page is a positioned box, so the absolutely placed items inside it are relative to
        // its corner.
        h += "<div class=\"page\" style=\"width:" + px(u.width()) + ";height:" + px(u.height()) + "\">\n";
        for (const auto& it : pg.Items) {
            switch (it.kind) {
            case TBVRItem::Text: {
                if (it.text.isEmpty())
                    break;
                QString style = "left:" + px(it.rect.left()) + ";top:" + px(it.rect.top()) + ";width:"
                    + px(it.rect.width()) + ";font-size:" + QString::number(it.font.pointSizeF()) + "pt;text-align:"
                    + (it.align == raRight ? "right" : it.align == raCenter ? "center" : "left");
                if (it.font.bold())
                    style += ";font-weight:bold";
                if (it.font.italic())
                    style += ";font-style:italic";
                // Only an angle of 90 gets a transform: a counter-clockwise turn about the text's
                // top-left corner.
                if (it.angle == 90)
                    style += ";transform:rotate(-90deg);transform-origin:left top";
                // Class w switches white-space from pre to pre-wrap so wrapping texts can break
                // inside their width.
                h += "<div class=\"t" + QString(it.wrap ? " w" : "") + "\" style=\"" + style + "\">"
                    + it.text.toHtmlEscaped() + "</div>\n";
                break;
            }
            case TBVRItem::Line: {
                // A line becomes a filled box between its endpoints, at least 1 px each way, so a
                // line from (10,20) to (110,20) becomes a 100 × 1 box at (10,20).
                const QRectF r = QRectF(it.line.p1(), it.line.p2()).normalized();
                h += "<div class=\"l\" style=\"left:" + px(r.left()) + ";top:" + px(r.top()) + ";width:"
                    + px(std::max(1.0, r.width())) + ";height:" + px(std::max(1.0, r.height())) + "\"></div>\n";
                break;
            }
            case TBVRItem::Rect:
                h += "<div class=\"b\" style=\"left:" + px(it.rect.left()) + ";top:" + px(it.rect.top()) + ";width:"
                    + px(it.rect.width()) + ";height:" + px(it.rect.height()) + "\"></div>\n";
                break;
            case TBVRItem::Bars:
                // Every bar is its own filled black box.
                for (const QRectF& b : it.bars)
                    h += "<div class=\"l\" style=\"left:" + px(b.left()) + ";top:" + px(b.top()) + ";width:"
                        + px(b.width()) + ";height:" + px(b.height()) + "\"></div>\n";
                break;
            case TBVRItem::Image: {
                // Images are embedded as base64 PNG data, so the page needs no files beside it.
                QByteArray png;
                QBuffer buf(&png);
                buf.open(QIODevice::WriteOnly);
                it.image.save(&buf, "PNG");
                h += "<img style=\"position:absolute;left:" + px(it.rect.left()) + ";top:" + px(it.rect.top()) + ";width:"
                    + px(it.rect.width()) + ";height:" + px(it.rect.height()) + "\" src=\"data:image/png;base64,"
                    + QString::fromLatin1(png.toBase64()) + "\">\n";
                break;
            }
            }
        }
        h += "</div>\n";
    }
    h += "</body>\n</html>\n";
    // The text is written as UTF-8, matching the charset declared in the head.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(h.toUtf8());
    return f.commit();
}
