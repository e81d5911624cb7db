/*
 * Exercises TZipManager on real archives in the test folder and checks its output with the
 * system's zipinfo, unzip and zip. The fixture's run spawns a program and returns its standard
 * output. listing reads entry names through zipinfo. rawArchive writes archives through libzip
 * directly, so entry names can be chosen freely, including ones that climb out of the target or
 * are absolute. Each test sets FileName, and OutputPath when extracting, calls zip_start, then
 * adds and compacts or extracts; a TProgressRecorder captures progress events and the base
 * fixture's dialogs_ captures messages shown to the user.
 */
#include "libZip.h"
#include "progressrecorder.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <zip.h>

class ZipTest : public MercatorTest {
protected:
    // Waits up to 30 seconds. A timeout only records a failure and still returns whatever output
    // was read, so callers then fail on its content.
    QString run(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(30000));
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // Entry names listed by the system's unzip.
    QStringList listing(const QString& archive)
    {
        // With -1, zipinfo prints one entry name per line; SkipEmptyParts drops the empty piece
        // after the final newline.
        const QString out = run(QStringLiteral("/usr/bin/zipinfo"), {QStringLiteral("-1"), archive});
        return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // An archive made with libzip directly, entries given by name (to build hostile ones).
    void rawArchive(const QString& path, const QList<QPair<QByteArray, QByteArray>>& entries)
    {
        int err = 0;
        zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_NE(za, nullptr);
        for (const auto& e : entries) {
            zip_source_t* src = nullptr;
            // An empty payload gets a zero-length buffer with nothing to free, so names ending in
            // "/" such as "pasta/" carry no data.
            if (e.second.isEmpty()) {
                src = zip_source_buffer(za, nullptr, 0, 0);
            } else {
                // libzip reads sources only when zip_close writes the archive, and by then the
                // QByteArray may be gone. The bytes are therefore copied into malloc'd memory, and
                // the final 1 hands that memory to libzip to free.
                auto* copy = static_cast<char*>(malloc(size_t(e.second.size())));
                memcpy(copy, e.second.constData(), size_t(e.second.size()));
                src = zip_source_buffer(za, copy, zip_uint64_t(e.second.size()), 1);
            }
            ASSERT_GE(zip_file_add(za, e.first.constData(), src, 0), 0);
        }
        // The archive is written here; a nonzero result means nothing usable was produced.
        ASSERT_EQ(zip_close(za), 0);
    }
};

TEST_F(ZipTest, FlatFolderArchiveAndRoundTrip)
{
    writeFile(QStringLiteral("xml/a.xml"), "<a/>");
    writeFile(QStringLiteral("xml/sub/b.xml"), "<b>Olá</b>");
    TProgressRecorder rec;
    TZipManager z;
    EXPECT_EQ(z.StatusText, QStringLiteral("Processando..."));
    // With FlatNames, entries keep only the file name, so xml/sub/b.xml is stored as b.xml, as the
    // listing below expects.
    z.FlatNames = true;
    z.FileName = rootPath("pacote.zip");
    z.zip_start();
    z.zip_adddirectory(rootPath("xml"));
    z.zip_addfile(rootPath("xml/a.xml"));   // a second time: one entry
    z.zip_compact();
    ASSERT_TRUE(QFile::exists(z.FileName));
    EXPECT_EQ(rec.log->events.first(), QStringLiteral("start:Compactando arquivos:1:100"));
    EXPECT_TRUE(rec.log->events.join('|').contains(QStringLiteral("status:arquivo ")));
    EXPECT_TRUE(rec.log->events.contains(QStringLiteral("finish")));
    // The recorder's open count back at 0 means every progress start was matched by its finish.
    EXPECT_EQ(rec.log->open, 0);
    QStringList names = listing(z.FileName);
    names.sort();
    EXPECT_EQ(names, (QStringList{"a.xml", "b.xml"}));
    EXPECT_TRUE(run("/usr/bin/unzip", {"-t", z.FileName}).contains("No errors detected"));

    TZipManager x;
    x.FileName = z.FileName;
    x.OutputPath = rootPath("saida");
    x.zip_start();
    // Events from compaction are dropped so that the first event checked next comes from
    // extraction.
    rec.log->events.clear();
    x.zip_extract();
    EXPECT_EQ(readFile("saida/b.xml"), QByteArray("<b>Olá</b>"));
    EXPECT_EQ(rec.log->events.first(), QStringLiteral("start:Extraindo arquivos:1:100"));
    // With two entries, the second is reported at 50 and the first at 0; either order of entries
    // is accepted.
    EXPECT_TRUE(rec.log->events.contains(QStringLiteral("status:arquivo b.xml:50")) ||
                rec.log->events.contains(QStringLiteral("status:arquivo b.xml:0")));
    EXPECT_EQ(rec.log->open, 0);
    EXPECT_TRUE(dialogs_->Requests().isEmpty());
}

TEST_F(ZipTest, ExtractCreatesFoldersAndReplacesFiles)
{
    rawArchive(rootPath("p.zip"), {{"pasta/", ""}, {"pasta/c.txt", "novo"}, {"d/e/f.txt", "x"}});
    writeFile(QStringLiteral("out/pasta/c.txt"), "velho");
    TZipManager x;
    x.FileName = rootPath("p.zip");
    x.OutputPath = rootPath("out");
    x.zip_start();
    x.zip_extract();
    EXPECT_EQ(readFile("out/pasta/c.txt"), QByteArray("novo"));
    EXPECT_EQ(readFile("out/d/e/f.txt"), QByteArray("x"));
}

TEST_F(ZipTest, HostileEntriesAreNotWritten)
{
    // Of the four entries only ok.txt stays inside alvo. "../evil" and "a/../../evil2" resolve to
    // the test root one level above alvo, and the third is absolute.
    rawArchive(rootPath("mal.zip"), {{"../evil", "x"}, {"ok.txt", "ok"}, {"/tmp/abs_evil_mercator", "x"},
                                     {"a/../../evil2", "x"}});
    TZipManager x;
    x.FileName = rootPath("mal.zip");
    x.OutputPath = rootPath("alvo");
    x.zip_start();
    x.zip_extract();
    EXPECT_EQ(readFile("alvo/ok.txt"), QByteArray("ok"));
    EXPECT_FALSE(QFile::exists(rootPath("evil")));
    EXPECT_FALSE(QFile::exists(rootPath("evil2")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/abs_evil_mercator")));
    // Refused entries are reported in a dialog that names the entry.
    ASSERT_FALSE(dialogs_->Requests().isEmpty());
    EXPECT_TRUE(dialogs_->LastText().contains(QStringLiteral("../evil")));
}

TEST_F(ZipTest, LinkEntriesAndLinkedFoldersAreRefused)
{
    // A symbolic-link entry made by the system's zip, and a folder inside the target that links out.
    QDir().mkpath(rootPath("src"));
    QFile::link(QStringLiteral("/etc/passwd"), rootPath("src/link"));
    writeFile(QStringLiteral("src/real.txt"), "r");
    QProcess p;
    p.setWorkingDirectory(rootPath("src"));
    p.start(QStringLiteral("/usr/bin/zip"), {"-y", "-q", rootPath("links.zip"), "link", "real.txt"});
    ASSERT_TRUE(p.waitForFinished(30000));
    TZipManager x;
    x.FileName = rootPath("links.zip");
    x.OutputPath = rootPath("alvo");
    x.zip_start();
    x.zip_extract();
    // QFileInfo::exists follows links, so a dangling link would also read as absent; isSymLink
    // checks the link itself.
    EXPECT_FALSE(QFileInfo::exists(rootPath("alvo/link")));
    EXPECT_FALSE(QFileInfo(rootPath("alvo/link")).isSymLink());
    EXPECT_EQ(readFile("alvo/real.txt"), QByteArray("r"));

    QDir().mkpath(rootPath("fora"));
    // alvo/sai now points at fora, so writing sai/x.txt through it would land in fora.
    QFile::link(rootPath("fora"), rootPath("alvo/sai"));
    rawArchive(rootPath("via.zip"), {{"sai/x.txt", "x"}});
    x.FileName = rootPath("via.zip");
    // The same manager is reused: zip_start runs again after FileName changes.
    x.zip_start();
    x.zip_extract();
    EXPECT_FALSE(QFile::exists(rootPath("fora/x.txt")));
}

TEST_F(ZipTest, MissingArchiveIsReportedAndNothingUnpacked)
{
    TZipManager x;
    x.FileName = rootPath("nao_existe.zip");
    x.OutputPath = rootPath("alvo2");
    x.zip_start();
    x.zip_extract();
    // Passes when alvo2 was never made or was left empty.
    EXPECT_FALSE(QDir(rootPath("alvo2")).exists() && !QDir(rootPath("alvo2")).isEmpty());
    ASSERT_EQ(dialogs_->Requests().size(), 1);
    EXPECT_TRUE(dialogs_->LastText().startsWith(QStringLiteral("Detalhes do Erro")));
}
