// The main window's title bar text and the update script of the two console/import permissions,
// over a database built from the real scripts.
#include "schemadb.h"

#include "formPrincipal.h"
#include "libfiles.h"
#include "libsystem.h"
#include "uniDataSistema.h"

// Adds nothing: each test runs over the schema database that SchemaDbTest provides.
class PrincipalDbTest : public SchemaDbTest {};

TEST_F(PrincipalDbTest, TitleNamesProductVersionRoleAndSystem)
{
    // The software entry supplies the title's first segment, 'Mercator'.
    writeFile(QStringLiteral("Configura/softhouse.ini"), "[softhouse]\nsoftware=Mercator\n");
    writeFile(QStringLiteral("os-release"), "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    // The os-release path is redirected to a file with a known PRETTY_NAME and restored further
    // down, so the title's last segment can be compared exactly; the name used is PRETTY_NAME, not
    // NAME.
    const QString saved = SystemOsReleaseFile;
    SystemOsReleaseFile = rootPath(QStringLiteral("os-release"));
    ASSERT_TRUE(db().ExecuteSQL(QStringLiteral("INSERT INTO SISTEMA (SIS_UUID) VALUES ('S1')")));
    ASSERT_TRUE(SisUpdateVersaoDB(0, 0, 0));
    // The expected title is built from the version string the program reports, so the test does
    // not depend on a fixed version number.
    const QString version = SisVersaoProgramaStr();
    EXPECT_EQ(TfrPrincipal::TitleText(),
              QStringLiteral("Mercator / versão ") + version + QStringLiteral(" / TERMINAL / Debian GNU/Linux 12 (bookworm)"));
    // An empty servidor.ini is enough to switch the role segment from TERMINAL to SERVIDOR: its
    // presence counts, not its contents.
    writeFile(QStringLiteral("Configura/servidor.ini"), "");
    EXPECT_EQ(TfrPrincipal::TitleText(),
              QStringLiteral("Mercator / versão ") + version + QStringLiteral(" / SERVIDOR / Debian GNU/Linux 12 (bookworm)"));
    SystemOsReleaseFile = saved;
    // On this workstation: the system's own pretty name.
    EXPECT_TRUE(TfrPrincipal::TitleText().endsWith(QStringLiteral(" / ") + sys_osversion(false)));
    EXPECT_FALSE(sys_osversion(false).isEmpty());
}

TEST_F(PrincipalDbTest, UpdateScriptBlocksConsoleAndImportForEveryoneButTheMaster)
{
    // Three users: the master with an empty permission string, an administrator with NULL
    // permissions and a cashier who already has one permission.
    for (const char* sql : {
             "INSERT INTO USUARIO (USU_UUID, USU_NOME, USU_PERM, USU_IDINTERNO) VALUES ('IDMASTER', 'MASTER', '', 'IDMASTER')",
             "INSERT INTO USUARIO (USU_UUID, USU_NOME, USU_PERM) VALUES ('IDDEFAULT', 'ADMINISTRADOR', NULL)",
             "INSERT INTO USUARIO (USU_UUID, USU_NOME, USU_PERM) VALUES ('U1', 'CAIXA', '{VENDA-DEL}')"})
        ASSERT_TRUE(db().ExecuteSQL(QString::fromLatin1(sql))) << db().LastError().toStdString();
    const QString script = FileRead(SourceDir() + QStringLiteral("/data/Update/upd_2023_52_387.txt"));
    // The script read from the source tree must split into exactly two statements.
    const QStringList statements = SisUpdateStatements(script);
    ASSERT_EQ(statements.size(), 2);
    // Running the statements twice checks that permissions already present are not appended again.
    for (int pass = 0; pass < 2; ++pass)   // twice: a second run adds nothing
        for (const QString& s : statements) ASSERT_TRUE(db().ExecuteSQL(s)) << db().LastError().toStdString();
    const auto perm = [&](const char* uuid) {
        return db().GetValueString(QStringLiteral("SELECT USU_PERM FROM USUARIO WHERE USU_UUID = :U"),
                                   {{QStringLiteral("U"), QString::fromLatin1(uuid)}});
    };
    // The master keeps its empty string; NULL becomes the two tags in this order, and existing
    // tags keep their place, with the new ones added after them.
    EXPECT_EQ(perm("IDMASTER"), QString());
    EXPECT_EQ(perm("IDDEFAULT"), QStringLiteral("{SIS-EXECUTASQL}{SIS-IMPORTAANTIGO}"));
    EXPECT_EQ(perm("U1"), QStringLiteral("{VENDA-DEL}{SIS-EXECUTASQL}{SIS-IMPORTAANTIGO}"));
}
