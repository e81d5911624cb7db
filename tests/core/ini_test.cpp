/*
 * Tests the INI helpers that read and write files under the test root's Configura folder. Covered
 * are line-break escapes, typed reads and writes with their defaults, listing sections and keys,
 * dropping keys without disturbing other lines, subfolder paths and refused names, the file mode
 * and stray files after a save, and reading from INI text held in memory. Names are given relative
 * to Configura, and section and key lookups ignore case.
 */
#include "libfiles.h"
#include "libformat.h"
#include "libinifile.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>

class IniTest : public MercatorTest {};

TEST_F(IniTest, TextEscapesRoundTrip)
{
    // CR and LF are stored as #13 and #10 so the value stays on one line. Reading undoes this, and
    // "S"/"K" still find "s"/"k".
    IniSaveString(QStringLiteral("t.ini"), QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("a\r\nb"));
    EXPECT_TRUE(readFile(QStringLiteral("Configura/t.ini")).contains("k=a#13#10b"));
    EXPECT_EQ(IniLoadString(QStringLiteral("t.ini"), QStringLiteral("S"), QStringLiteral("K"), QString()), QStringLiteral("a\r\nb"));
    // A hand-edited value with the escapes reads back with its line break.
    writeFile(QStringLiteral("Configura/h.ini"), "[x]\ny=A#13#10B\nempty=\n");
    EXPECT_EQ(IniLoadString(QStringLiteral("h.ini"), QStringLiteral("x"), QStringLiteral("y"), QString()), QStringLiteral("A\r\nB"));
    // An existing empty value is the empty text, not the default.
    EXPECT_EQ(IniLoadString(QStringLiteral("h.ini"), QStringLiteral("x"), QStringLiteral("empty"), QStringLiteral("d")), QString());
    EXPECT_EQ(IniLoadString(QStringLiteral("h.ini"), QStringLiteral("x"), QStringLiteral("none"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST_F(IniTest, TypedReads)
{
    writeFile(QStringLiteral("Configura/v.ini"),
              "[v]\nb1=1abc\nbt=true\nbe=\ni1=12abc\ni2= 42 \nf=1,5\nfdot=1.5\n");
    // "1abc" reads as true while "true" reads as false, so words are not recognised. An empty or
    // missing value gives the default.
    struct { const char* key; bool def; bool expected; } bools[] = {
        {"b1", false, true}, {"bt", true, false}, {"be", true, true}, {"missing", true, true}};
    for (const auto& c : bools)
        EXPECT_EQ(IniLoadBool(QStringLiteral("v.ini"), QStringLiteral("v"), QString::fromLatin1(c.key), c.def), c.expected) << c.key;
    // Integers refuse trailing text, so "12abc" gives the default, but surrounding spaces are
    // allowed. Floats use the regional comma, so "1.5" falls back to the default 9.
    EXPECT_EQ(IniLoadInteger(QStringLiteral("v.ini"), QStringLiteral("v"), QStringLiteral("i1"), -1), -1);
    EXPECT_EQ(IniLoadInteger(QStringLiteral("v.ini"), QStringLiteral("v"), QStringLiteral("i2"), -1), 42);
    EXPECT_DOUBLE_EQ(IniLoadFloat(QStringLiteral("v.ini"), QStringLiteral("v"), QStringLiteral("f"), 0), 1.5);
    EXPECT_DOUBLE_EQ(IniLoadFloat(QStringLiteral("v.ini"), QStringLiteral("v"), QStringLiteral("fdot"), 9), 9);
    IniSaveBool(QStringLiteral("v.ini"), QStringLiteral("v"), QStringLiteral("nb"), true);
    IniSaveFloat(QStringLiteral("v.ini"), QStringLiteral("v"), QStringLiteral("nf"), 2.25);
    // Saved bools are written as 1, and saved floats use the comma.
    EXPECT_TRUE(readFile(QStringLiteral("Configura/v.ini")).contains("nb=1"));
    EXPECT_TRUE(readFile(QStringLiteral("Configura/v.ini")).contains("nf=2,25"));
    IniSaveTime(QStringLiteral("v.ini"), QStringLiteral("v"), QStringLiteral("t"), TimeFromQ(QTime(8, 9, 10)));
    EXPECT_NEAR(IniLoadTime(QStringLiteral("v.ini"), QStringLiteral("v"), QStringLiteral("t"), 0), TimeFromQ(QTime(8, 9, 10)), 1e-9);
}

TEST_F(IniTest, ListsDropAndKeepUntouchedLines)
{
    writeFile(QStringLiteral("Configura/l.ini"), "; comment\n[A]\nx=1\ny=\n\n[B]\nz=3\n");
    // Lists are joined with CRLF and end with one. Comments, blank lines and brackets are left
    // out, empty values are kept, and an unknown section or a missing file gives empty text.
    EXPECT_EQ(IniSectionList(QStringLiteral("l.ini")), QStringLiteral("A\r\nB\r\n"));
    EXPECT_EQ(IniValueList(QStringLiteral("l.ini"), QStringLiteral("a")), QStringLiteral("x=1\r\ny=\r\n"));
    EXPECT_EQ(IniValueList(QStringLiteral("l.ini"), QStringLiteral("none")), QString());
    EXPECT_EQ(IniSectionList(QStringLiteral("missing.ini")), QString());
    const QByteArray before = readFile(QStringLiteral("Configura/l.ini"));
    // Dropping a key that is not there leaves the file byte for byte unchanged.
    IniDropValue(QStringLiteral("l.ini"), QStringLiteral("A"), QStringLiteral("nokey"));
    EXPECT_EQ(readFile(QStringLiteral("Configura/l.ini")), before);
    IniDropValue(QStringLiteral("l.ini"), QStringLiteral("A"), QStringLiteral("x"));
    EXPECT_FALSE(IniValueExists(QStringLiteral("l.ini"), QStringLiteral("A"), QStringLiteral("x")));
    EXPECT_TRUE(IniValueExists(QStringLiteral("l.ini"), QStringLiteral("B"), QStringLiteral("z")));
    // Lines the drop did not touch, such as the leading comment, stay where they were.
    EXPECT_TRUE(readFile(QStringLiteral("Configura/l.ini")).startsWith("; comment"));
    // A new key lands inside its section, before the blank line that separates the next.
    IniSaveInteger(QStringLiteral("l.ini"), QStringLiteral("A"), QStringLiteral("w"), 5);
    // x was dropped above, so section A now lists y and the new w.
    EXPECT_EQ(IniValueList(QStringLiteral("l.ini"), QStringLiteral("A")), QStringLiteral("y=\r\nw=5\r\n"));
}

TEST_F(IniTest, SubFoldersAndRefusedNames)
{
    // A relative subfolder under Configura is created as needed.
    IniSaveString(QStringLiteral("sub/s.ini"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"));
    EXPECT_TRUE(QFile::exists(rootPath(QStringLiteral("Configura/sub/s.ini"))));
    EXPECT_EQ(IniFilePath(QStringLiteral("sub/s.ini")), rootPath(QStringLiteral("Configura/sub/s.ini")));
    // Names that climb out of Configura, are absolute, or contain a line break are refused. The
    // save and the load each raise a dialog, two in all, and the load returns empty text rather
    // than the default.
    for (const QString& bad : {QStringLiteral("../evil.ini"), QStringLiteral("/etc/evil.ini"), QStringLiteral("a/../../e.ini"),
                               QStringLiteral("x\ny.ini")}) {
        dialogs_->Clear();
        IniSaveString(bad, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"));
        EXPECT_EQ(IniLoadString(bad, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("def")), QString()) << bad.toStdString();
        EXPECT_EQ(dialogs_->Requests().size(), 2) << bad.toStdString();
        EXPECT_TRUE(dialogs_->LastText().contains(QStringLiteral("UNIDADE: \"libinifile\"")));
    }
    // Nothing was written at the root above Configura.
    EXPECT_FALSE(QFile::exists(rootPath(QStringLiteral("evil.ini"))));
}

TEST_F(IniTest, SaveKeepsModeAndLeavesNoTemporaryFiles)
{
    IniSaveString(QStringLiteral("m.ini"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("1"));
    const QString p = rootPath(QStringLiteral("Configura/m.ini"));
    // The owner-only mode set after the first save must survive the second save, and no other file
    // may be left beside m.ini.
    QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner);
    IniSaveString(QStringLiteral("m.ini"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("2"));
    EXPECT_EQ(QFileInfo(p).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
    EXPECT_EQ(QDir(rootPath(QStringLiteral("Configura"))).entryList(QDir::Files).size(), 1);
}

TEST_F(IniTest, MemoryLoadByKindOfDefault)
{
    const QString text = QStringLiteral("[g]\nn=7\nf=2,5\nb=1\nd=05/06/2024\n");
    // The default's type decides how the value is read. An int default gives 7, a string "7", a
    // double 2.5 using the comma, a bool true from 1, and a date parsed by the regional short
    // format. A uint default comes back unchanged, as does any default when the key is missing.
    EXPECT_EQ(IniMemoryLoad(text, QStringLiteral("g"), QStringLiteral("n"), QVariant(int(0))), QVariant(int(7)));
    EXPECT_EQ(IniMemoryLoad(text, QStringLiteral("g"), QStringLiteral("n"), QVariant(QStringLiteral("x"))), QVariant(QStringLiteral("7")));
    EXPECT_EQ(IniMemoryLoad(text, QStringLiteral("g"), QStringLiteral("n"), QVariant(uint(3))), QVariant(uint(3)));
    EXPECT_EQ(IniMemoryLoad(text, QStringLiteral("g"), QStringLiteral("f"), QVariant(0.0)).toDouble(), 2.5);
    EXPECT_EQ(IniMemoryLoad(text, QStringLiteral("g"), QStringLiteral("b"), QVariant(false)), QVariant(true));
    EXPECT_EQ(IniMemoryLoad(text, QStringLiteral("g"), QStringLiteral("d"), QVariant(QDate())).toDate(), QDate(2024, 6, 5));
    EXPECT_EQ(IniMemoryLoad(text, QStringLiteral("g"), QStringLiteral("zz"), QVariant(int(9))), QVariant(int(9)));
}
