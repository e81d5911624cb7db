/*
 * Tests the Firebird helpers: the owner-only password settings file, finding the server and its
 * tools along the search path, running gbak under each execute mode, editing the services list,
 * and building firewall rules. SetUp saves the global search path, database, execute mode and
 * system search path, and TearDown restores them. TearDown also resets the services file path and
 * removes the injected command runner and admin check, so each test may change these freely.
 */
#include "testsupport.h"

#include "libfiles.h"
#include "libfirebird.h"
#include "libinifile.h"
#include "libsystem.h"
#include "libtrace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

class FirebirdSettingsTest : public MercatorTest {
protected:
    void SetUp() override
    {
        MercatorTest::SetUp();
        savedSearch_ = FirebirdSearchPath;
        savedDb_ = FirebirdDatabase;
        savedMode_ = FirebirdExecuteMode;
        savedSystem_ = SystemSearchPath;
    }
    void TearDown() override
    {
        FirebirdSearchPath = savedSearch_;
        FirebirdDatabase = savedDb_;
        FirebirdExecuteMode = savedMode_;
        FirebirdServicesFile = QStringLiteral("/etc/services");
        SystemSearchPath = savedSystem_;
        SetFirebirdCommandRunner(nullptr);
        SetFirebirdAdminCheck(nullptr);
        MercatorTest::TearDown();
    }
    // A fake executable in a folder under the root.
    QString fakeTool(const QString& rel)
    {
        // The script only exits with success; its permissions give the owner alone read, write and
        // execute.
        writeFile(rel, "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(rootPath(rel), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return rootPath(rel);
    }
    QString savedSearch_, savedDb_;
    int savedMode_ = 0;
    QStringList savedSystem_;
};

TEST_F(FirebirdSettingsTest, PasswordIsAnOwnerOnlySettingWithTheDefault)
{
    // Tracing is turned on so the test can later check that the password never reaches the trace
    // buffer.
    TraceBlocked = false;
    // With no settings file, the default password is returned and the file is created with mode
    // 0600.
    EXPECT_EQ(FirebirdPassword(), QStringLiteral("masterkey"));
    const QString path = FileDirConfigura() + QStringLiteral("firebird.ini");
    ASSERT_TRUE(QFileInfo::exists(path));
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A password holding an apostrophe is stored and read back unchanged, and the file keeps mode
    // 0600.
    FirebirdSetPassword(QStringLiteral("nova'senha"));
    EXPECT_EQ(FirebirdPassword(), QStringLiteral("nova'senha"));
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A file opened up by hand is closed again when read.
    ::chmod(QFile::encodeName(path).constData(), 0644);
    FirebirdPassword();
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Neither the trace buffer nor the file holds the password in plain text.
    EXPECT_FALSE(TraceBufferText().contains(QStringLiteral("nova'senha")));
    EXPECT_FALSE(FileRead(path).contains(QStringLiteral("nova'senha")));

    // A password typed in the clear by the administrator is taken once and enciphered.
    IniSaveString(QStringLiteral("firebird.ini"), QStringLiteral("Firebird"), QStringLiteral("NovaSenha"), QStringLiteral("Trocada#1"));
    EXPECT_EQ(FirebirdPassword(), QStringLiteral("Trocada#1"));
    EXPECT_FALSE(FileRead(path).contains(QStringLiteral("Trocada#1")));
    // The plain NovaSenha key is removed once read, and the next read still gives the same
    // password from its enciphered form.
    EXPECT_FALSE(IniValueExists(QStringLiteral("firebird.ini"), QStringLiteral("Firebird"), QStringLiteral("NovaSenha")));
    EXPECT_EQ(FirebirdPassword(), QStringLiteral("Trocada#1"));
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FirebirdSettingsTest, ServerAndToolsAreFound)
{
    // Runs only where a Firebird server is installed at the system location, and expects its
    // version text to name a 3.0 build.
    if (!QFileInfo::exists(QStringLiteral("/usr/sbin/firebird"))) GTEST_SKIP() << "no Firebird server";
    EXPECT_EQ(FirebirdDirectory(), QStringLiteral("/usr/sbin/"));
    EXPECT_EQ(FirebirdExecutable(), QStringLiteral("/usr/sbin/firebird"));
    EXPECT_TRUE(FirebirdInstalled());
    EXPECT_TRUE(FirebirdVersion().startsWith(QStringLiteral("LI-V3.0"))) << FirebirdVersion().toStdString();

    // The program's search path (the private server root) holds no tools: the system's serve.
    FirebirdSearchPath = FileDirRootPath() + QStringLiteral("Firebird/;");
    EXPECT_EQ(FirebirdToolPath(QStringLiteral("gbak")), QStringLiteral("/usr/bin/gbak"));
    EXPECT_EQ(FirebirdToolPath(QStringLiteral("isql-fb")), QStringLiteral("/usr/bin/isql-fb"));

    // A tool folder in the search path is used alone; the last one wins; blanks are skipped.
    const QString gfix1 = fakeTool(QStringLiteral("tools1/gfix"));
    const QString gfix2 = fakeTool(QStringLiteral("tools2/gfix"));
    FirebirdSearchPath = rootPath(QStringLiteral("tools1")) + QStringLiteral(";  ;") + rootPath(QStringLiteral("tools2/")) + QStringLiteral(";")
                         + rootPath(QStringLiteral("missing/"));
    // Both tools1 and tools2 hold gfix, and the later folder's copy is returned; the blank entry
    // and the missing folder are passed over.
    EXPECT_EQ(FirebirdToolPath(QStringLiteral("gfix")), gfix2);
    // Neither tool folder holds gbak, so the result is empty.
    EXPECT_EQ(FirebirdToolPath(QStringLiteral("gbak")), QString());
}

TEST_F(FirebirdSettingsTest, ToolRunsFollowTheExecuteMode)
{
    FirebirdDatabase = FileDirDados() + QStringLiteral("DBGESTAO.FDB");
    // A gbak that records its arguments and environment.
    writeFile(QStringLiteral("tools/gbak"),
              "#!/bin/sh\necho \"args:$*\"\necho \"user:$ISC_USER pass:$ISC_PASSWORD\"\n");
    // The fake gbak echoes its arguments and the ISC_USER and ISC_PASSWORD variables, so the log
    // shows what the backup passed.
    QFile::setPermissions(rootPath(QStringLiteral("tools/gbak")), QFile::ReadOwner | QFile::ExeOwner);
    FirebirdSearchPath = rootPath(QStringLiteral("tools/"));
    const QString log = FileDirLogs() + QStringLiteral("gbak.log");

    // Mode 5 runs nothing: no log is written and no message is shown.
    FirebirdExecuteMode = 5;
    FirebirdBackup(FileDirTemp() + QStringLiteral("b.fbk"));
    EXPECT_FALSE(QFileInfo::exists(log));
    EXPECT_TRUE(dialogs_->Texts().isEmpty());

    // Mode 2 writes the tool's output to gbak.log in the logs folder. The arguments are -b -v, the
    // database and the backup file, and the credentials are passed through the environment.
    FirebirdExecuteMode = 2;
    FirebirdBackup(FileDirTemp() + QStringLiteral("b.fbk"));
    const QString text = FileRead(log);
    EXPECT_TRUE(text.contains(QStringLiteral("args:-b -v ") + FirebirdDatabase + QLatin1Char(' ') + FileDirTemp() + QStringLiteral("b.fbk")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("user:SYSDBA pass:masterkey")));

    // A name that would read as a switch or holds a line break never reaches the tool.
    QFile::remove(log);
    // Each of the three names makes FirebirdGBAK return false before gbak runs, so no log appears.
    EXPECT_FALSE(FirebirdGBAK(QStringLiteral("-se"), QStringLiteral("-b [DATABASE] [BACKUPNAME]")));
    EXPECT_FALSE(FirebirdGBAK(FileDirTemp() + QStringLiteral("a\nb.fbk"), QStringLiteral("-b [DATABASE] [BACKUPNAME]")));
    EXPECT_FALSE(FirebirdGBAK(QStringLiteral("/nonexistent/folder/b.fbk"), QStringLiteral("-b [DATABASE] [BACKUPNAME]")));
    EXPECT_FALSE(QFileInfo::exists(log));
}

TEST_F(FirebirdSettingsTest, ServicesFileEntry)
{
    FirebirdServicesFile = rootPath(QStringLiteral("services"));
    // The sample mixes CR LF and LF line ends, has a gds_db entry on another port, and has no line
    // end after its last line.
    const QByteArray original = "# comment\r\nhttp\t\t80/tcp\t\twww\ngds_db\t\t3050/tcp\t\t# Firebird\nlast 1/tcp";
    writeFile(QStringLiteral("services"), original);

    // A gds_db line of another port does not count: the new line goes to the end.
    dialogs_->Queue(true);
    FirebirdAddWindowsServiceList();
    // The added line pads the name and the port to fixed columns and uses port 3067; a line end is
    // first added to the unterminated last line.
    const QByteArray line = "gds_db" + QByteArray(11, ' ') + "3067/tcp" + QByteArray(23, ' ') + "# Serviço Firebird\n";
    EXPECT_EQ(readFile(QStringLiteral("services")), original + "\n" + line);
    EXPECT_EQ(dialogs_->Texts(), (QStringList{QStringLiteral("Deseja adicionar o serviço do Firebird e sua porta na lista de serviços do Windows?"),
                                              QStringLiteral("Concluído com sucesso!")}));

    // Present: the removal is asked; No leaves the file alone.
    dialogs_->Clear();
    dialogs_->Queue(false);
    // With the 3067 entry present, the question asks whether to remove it.
    FirebirdAddWindowsServiceList();
    EXPECT_EQ(dialogs_->Texts(), QStringList{QStringLiteral("O serviço do Firebird já foi configurado anteriormente, deseja remover ele da lista?")});
    EXPECT_EQ(readFile(QStringLiteral("services")), original + "\n" + line);
    dialogs_->Queue(true);
    FirebirdAddWindowsServiceList();
    // Yes removes the added line, and the line end added before it remains.
    EXPECT_EQ(readFile(QStringLiteral("services")), original + "\n");

    dialogs_->Clear();
    // A missing services file is reported by name and nothing is written.
    FirebirdServicesFile = rootPath(QStringLiteral("none"));
    FirebirdAddWindowsServiceList();
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("Arquivo \"") + rootPath(QStringLiteral("none")) + QStringLiteral("\" não encontrado!"));
}

TEST_F(FirebirdSettingsTest, FirewallRulesAllowThePortFromOwnSubnets)
{
    QList<QStringList> runs;
    // The injected runner records each command instead of running it.
    SetFirebirdCommandRunner([&](const QString& program, const QStringList& args) {
        runs << (QStringList{program} + args);
        return 0;
    });
    // With no firewall tool in the system search path, a message with an empty program name is
    // shown and nothing runs.
    SystemSearchPath = {rootPath(QStringLiteral("none/"))};
    FirebirdFirewall();
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("Impossível localizar \"\", interrompendo processo!"));
    EXPECT_TRUE(runs.isEmpty());

    const QString ufw = fakeTool(QStringLiteral("sbin/ufw"));
    SystemSearchPath = {rootPath(QStringLiteral("sbin/"))};
    dialogs_->Clear();
    // With ufw present and administrator rights faked, the expected output is one allow rule per
    // own IPv4 subnet, each for TCP port 3067 with a comment.
    SetFirebirdAdminCheck([] { return true; });
    FirebirdFirewall();
    // The skip check comes after the call, so hosts without IPv4 still run the call but skip the
    // rule checks.
    if (sys_netip().isEmpty()) GTEST_SKIP() << "no IPv4 network";
    ASSERT_FALSE(runs.isEmpty());
    for (const QStringList& r : runs) {
        ASSERT_EQ(r.size(), 12);
        EXPECT_EQ(r.at(0), ufw);
        EXPECT_EQ(r.mid(1, 4), (QStringList{"allow", "proto", "tcp", "from"}));
        EXPECT_TRUE(r.at(5).contains(QLatin1Char('/')));
        EXPECT_EQ(r.mid(6), (QStringList{"to", "any", "port", "3067", "comment", "Firebird 3067"}));
    }
    EXPECT_TRUE(dialogs_->Texts().isEmpty());

    // nft form, and without rights the commands are shown instead of run.
    QFile::remove(ufw);
    const QString nft = fakeTool(QStringLiteral("sbin/nft"));
    runs.clear();
    // With only nft and no rights, nothing runs; the commands are shown in a message that starts
    // with an instruction to run them as administrator.
    SetFirebirdAdminCheck([] { return false; });
    FirebirdFirewall();
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_TRUE(dialogs_->LastText().startsWith(QStringLiteral("Execute como administrador:\r\n") + nft
                                                + QStringLiteral(" add rule inet filter input ip saddr ")));
    EXPECT_TRUE(dialogs_->LastText().contains(QStringLiteral(" tcp dport 3067 accept comment '\"Firebird 3067\"'")));
}

}   // namespace
