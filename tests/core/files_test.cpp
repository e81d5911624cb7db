/*
 * Exercises the file helpers against a test root that the FileDir getters share with writeFile,
 * readFile and rootPath, so a file written as "Temp/a.txt" is the same one FileRead sees at
 * FileDirTemp() + "a.txt". The tests cover folder arithmetic, getters that create their folders,
 * text reads and writes with CRLF line endings, a size-capped append, mask searches, size text,
 * lock detection, recursive delete and desktop launchers. Failures are checked through the
 * requests that dialogs_ records.
 */
#include "libfiles.h"
#include "libformat.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

class FilesTest : public MercatorTest {};

TEST_F(FilesTest, FolderUpLevels)
{
    // Each case walks the folder up by the given levels, and the result always ends in '/'. The
    // first folder under the root is never removed, so "/A/" up 3 stays "/A/" and "/App/" up 1
    // stays "/App/". With 0 levels only the trailing slash is added, so "/A/B" gives "/A/B/".
    struct { const char* folder; int levels; const char* expected; } cases[] = {
        {"/A/B/C/", 2, "/A/"},
        {"/A/", 3, "/A/"},
        {"/A/B", 0, "/A/B/"},
        {"/Prog/Bin/", 1, "/Prog/"},
        {"/App/", 1, "/App/"},
        {"/", 1, "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileDirUp(QString::fromLatin1(c.folder), c.levels), QString::fromLatin1(c.expected)) << c.folder;
}

TEST_F(FilesTest, GettersCreateTheirFolders)
{
    // The getter both returns the path and creates the folder. After removeRecursively, a second
    // call brings the folder back, so callers need not create it first.
    const QString conf = FileDirConfigura();
    EXPECT_EQ(conf, rootPath(QStringLiteral("Configura/")));
    EXPECT_TRUE(QDir(conf).exists());
    QDir(conf).removeRecursively();
    EXPECT_TRUE(QDir(FileDirConfigura()).exists());
    // Every other getter follows the same rule. Each path ends in '/' so a file name can be
    // appended directly.
    for (const QString& f : {FileDirImagens(), FileDirTemp(), FileDirLogs(), FileDirSons(), FileDirDados(), FileDirSQL(),
                             FileDirUpdate(), FileDirEstrutura()}) {
        EXPECT_TRUE(f.endsWith(QLatin1Char('/')));
        EXPECT_TRUE(QDir(f).exists()) << f.toStdString();
    }
}

TEST_F(FilesTest, ReadWriteAndWriteAddLimits)
{
    const QString p = FileDirTemp() + QStringLiteral("a.txt");
    // A file that does not exist reads as empty text. The text read back ends in CRLF even though
    // only "a" was written.
    EXPECT_EQ(FileRead(p), QString());
    writeFile(QStringLiteral("Temp/a.txt"), "a");
    EXPECT_EQ(FileRead(p), QStringLiteral("a\r\n"));

    // FileWrite stores UTF-8 and ends every line, the last included, with CRLF. So "ação\nb"
    // becomes the bytes checked below.
    FileWrite(p, QStringLiteral("ação\nb"));
    EXPECT_EQ(readFile(QStringLiteral("Temp/a.txt")), QByteArray("a\xC3\xA7\xC3\xA3o\r\nb\r\n"));
    // Windows-1252 bytes that are not UTF-8 still read.
    writeFile(QStringLiteral("Temp/w.txt"), "S\xE3o");
    EXPECT_EQ(FileRead(FileDirTemp() + QStringLiteral("w.txt")), QStringLiteral("São\r\n"));

    const QString q = FileDirTemp() + QStringLiteral("q.txt");
    // The limit is 10, and the 16-character text alone is already over it, so no bytes end up in
    // the file.
    FileWriteAdd(q, QStringLiteral("1234567890123456"), 10);
    EXPECT_EQ(readFile(QStringLiteral("Temp/q.txt")), QByteArray());
    FileWrite(q, QStringLiteral("1111\r\n2222"));
    // With limit 12, adding "3333\r\n" to the 12 bytes "1111\r\n2222\r\n" would make 18. The
    // oldest line is dropped, leaving "2222\r\n3333\r\n", which is 12 bytes.
    FileWriteAdd(q, QStringLiteral("3333"), 12);
    EXPECT_EQ(FileRead(q), QStringLiteral("2222\r\n3333\r\n"));
    // A limit of 0 puts no cap on the size, and the line is simply appended.
    FileWriteAdd(q, QStringLiteral("4444"), 0);
    EXPECT_EQ(FileRead(q), QStringLiteral("2222\r\n3333\r\n4444\r\n"));
}

TEST_F(FilesTest, WriteToMissingFolderIsReported)
{
    // Writing into a folder that does not exist raises exactly one dialog request. Its text names
    // both the routine and the unit.
    FileWrite(rootPath(QStringLiteral("nao/existe/x.txt")), QStringLiteral("x"));
    ASSERT_EQ(dialogs_->Requests().size(), 1);
    EXPECT_TRUE(dialogs_->LastText().contains(QStringLiteral("ROTINA: \"FileWrite\"")));
    EXPECT_TRUE(dialogs_->LastText().contains(QStringLiteral("UNIDADE: \"libfiles\"")));
}

TEST_F(FilesTest, SearchByMasks)
{
    writeFile(QStringLiteral("Update/b.sql"), "x");
    writeFile(QStringLiteral("Update/a.txt"), "x");
    writeFile(QStringLiteral("Update/sub/c.txt"), "x");
    QDir().mkpath(rootPath(QStringLiteral("Update/d.txt")));   // a folder that matches is not listed
    QStringList l;
    // Several masks are joined with ';'. Without recursion only the top folder is searched, so
    // sub/c.txt is left out.
    FileSearch(FileDirUpdate() + QStringLiteral("*.txt;*.sql"), false, l);
    EXPECT_EQ(l, QStringList({FileDirUpdate() + QStringLiteral("a.txt"), FileDirUpdate() + QStringLiteral("b.sql")}));
    l.clear();
    // With recursion the subfolder's c.txt joins a.txt. The folder named d.txt still does not
    // count, which makes the total 2.
    FileSearch(FileDirUpdate() + QStringLiteral("*.txt"), true, l);
    EXPECT_EQ(l.size(), 2);
    EXPECT_TRUE(l.contains(FileDirUpdate() + QStringLiteral("sub/c.txt")));
    l.clear();
    // A bare folder with no mask lists nothing.
    FileSearch(FileDirUpdate(), false, l);
    EXPECT_TRUE(l.isEmpty());
}

TEST_F(FilesTest, SizeText)
{
    // Counts below 1024 show as whole bytes. From 1024 up the value is divided by 1024 for each
    // unit and shown with two decimals and the regional comma. For example, 1536 / 1024 = 1.5
    // gives "1,50KB".
    struct { double bytes; const char* text; } cases[] = {
        {0, "0 bytes"}, {512, "512 bytes"}, {1023, "1023 bytes"}, {1024, "1,00KB"}, {1536, "1,50KB"}, {1048576, "1,00MB"},
        {5.0 * 1024 * 1024 * 1024, "5,00GB"}};
    for (const auto& c : cases) EXPECT_EQ(FileSizeToText(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

TEST_F(FilesTest, InUseDeleteDirAndSizes)
{
    const QString p = FileDirDados() + QStringLiteral("x.fdb");
    EXPECT_FALSE(FileInUse(p));
    writeFile(QStringLiteral("Dados/x.fdb"), QByteArray(100, 'x'));
    EXPECT_FALSE(FileInUse(p));
    // FileSearchSize sums the sizes of whatever the path or mask matches, and a mask that matches
    // nothing gives 0.
    EXPECT_EQ(FileSearchSize(p), 100);
    EXPECT_EQ(FileSearchSize(FileDirDados() + QStringLiteral("*.fdb")), 100);
    EXPECT_EQ(FileSearchSize(FileDirDados() + QStringLiteral("*.none")), 0);
    // An exclusive flock held on another descriptor makes FileInUse true. Once that descriptor is
    // closed the lock is gone, and the same path reads as free again.
    const int fd = ::open(QFile::encodeName(p).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_TRUE(FileInUse(p));
    ::close(fd);
    EXPECT_FALSE(FileInUse(p));

    writeFile(QStringLiteral("del/ro.txt"), "x");
    writeFile(QStringLiteral("del/.hidden/y.txt"), "y");
    // Neither a read-only file nor a hidden subfolder stops FileDeleteDir: it still removes the
    // whole tree and reports true.
    QFile::setPermissions(rootPath(QStringLiteral("del/ro.txt")), QFile::ReadOwner);
    EXPECT_TRUE(FileDeleteDir(rootPath(QStringLiteral("del"))));
    EXPECT_FALSE(QDir(rootPath(QStringLiteral("del"))).exists());
    // A folder that is already gone reports false.
    EXPECT_FALSE(FileDeleteDir(rootPath(QStringLiteral("del"))));
}

TEST_F(FilesTest, DesktopShortcutIsAFreedesktopLauncher)
{
    // Pointing both variables into the test root makes the launcher land in rootPath("Desktop").
    qputenv("XDG_DESKTOP_DIR", rootPath(QStringLiteral("Desktop")).toUtf8());
    qputenv("HOME", rootPath().toUtf8());
    // Both calls use the title "X", so the second overwrites the same X.desktop and its Exec line
    // carries "PDV". The program and the argument are each quoted.
    FileCreateDesktopShortcut(QStringLiteral("/opt/mercator/bin/mercator"), QStringLiteral("TOOLS"), QStringLiteral("X"));
    FileCreateDesktopShortcut(QStringLiteral("/opt/mercator/bin/mercator"), QStringLiteral("PDV"), QStringLiteral("X"));
    const QByteArray text = readFile(QStringLiteral("Desktop/X.desktop"));
    EXPECT_TRUE(text.contains("Exec=\"/opt/mercator/bin/mercator\" \"PDV\"")) << text.constData();
    // The launcher's working folder is the program's own folder.
    EXPECT_TRUE(text.contains("Path=/opt/mercator/bin"));
}
