/*
 * Tests the text-producing helpers used by schema setup and updates: command-list filtering,
 * progress status texts, sync trigger SQL, update script names, splitting and order, version
 * messages, and the access-code and server settings files. Files are created with writeFile under
 * the test root and located through rootPath, so each check sees only what the test itself wrote.
 */
#include "datamodule.h"
#include "libinifile.h"
#include "testsupport.h"
#include "uniDataSistema.h"

#include <QFile>

class SchemaTextTest : public MercatorTest {};

TEST_F(SchemaTextTest, CommandListKeepsOnlyScriptAndCommandLines)
{
    // Lines are split on \r\n, \n or \r; only lines starting with SCR: or CMD: in any case are
    // kept, and a leading blank drops ' SCR:x.sql'. The text after the prefix may contain further
    // colons.
    const QString list = QStringLiteral(
        "scr:Tabelas.SQL\r\n SCR:x.sql\r\nREM x\r\n\r\nCMD: CREATE GENERATOR GEN_X;\nCmd:SET GENERATOR GEN_X TO 10;\rSCR:a:b.sql");
    EXPECT_EQ(SchemaCommandLines(list),
              QStringList({QStringLiteral("scr:Tabelas.SQL"), QStringLiteral("CMD: CREATE GENERATOR GEN_X;"),
                           QStringLiteral("Cmd:SET GENERATOR GEN_X TO 10;"), QStringLiteral("SCR:a:b.sql")}));
}

TEST_F(SchemaTextTest, ProgressStatusTexts)
{
    // The script name loses its directory and one trailing .sql, matched without regard to case:
    // sub/x.sql.sql is shown as x.sql.
    EXPECT_EQ(SchemaScriptStatus(QStringLiteral("Tabelas.SQL")), QStringLiteral("Executando script \"Tabelas\""));
    EXPECT_EQ(SchemaScriptStatus(QStringLiteral("sub/x.sql.sql")), QStringLiteral("Executando script \"x.sql\""));
    EXPECT_EQ(SchemaScriptStatus(QStringLiteral("a:b.sql")), QStringLiteral("Executando script \"a:b\""));
    // Known commands become Portuguese status texts without the semicolon; other commands pass
    // through unchanged.
    const struct { const char* in; const char* out; } cmds[] = {
        {"CREATE GENERATOR GEN_X;", "CRIANDO GERADOR GEN_X"},
        {"SET GENERATOR GEN_X TO 10;", "ATRIBUINDO VALOR AO GERADOR GEN_X PARA 10"},
        {"create ascending index IDX_A on A (B);", "CRIANDO ÍNDICE IDX_A EM A (B)"},
        {"ALTER TABLE X ADD Y INTEGER", "ALTER TABLE X ADD Y INTEGER"},
    };
    for (const auto& c : cmds) EXPECT_EQ(SchemaCommandStatus(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(SchemaTextTest, SincroTriggerTexts)
{
    // The trigger is split on \r\n so fixed line positions can be checked.
    const QStringList one = SincroTriggerText(QStringLiteral("PRODUTO"), QStringLiteral("PRO_UUID")).split(QStringLiteral("\r\n"));
    ASSERT_GE(one.size(), 31);
    EXPECT_EQ(one[0], QStringLiteral("RECREATE TRIGGER TR_PRODUTO_SINCRO FOR PRODUTO"));
    EXPECT_EQ(one[1], QStringLiteral("ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 9998"));
    EXPECT_EQ(one[13], QStringLiteral("  VSID_TABLE = 'PRODUTO';"));
    // Quotes inside the key value are doubled through REPLACE before the value is wrapped in
    // quotes for the WHERE text.
    EXPECT_EQ(one[23], QStringLiteral("    VSID_SQL = REPLACE(OLD.PRO_UUID, ASCII_CHAR(39), ''' || ASCII_CHAR(39) || ''');"));
    EXPECT_EQ(one[25], QStringLiteral("    VSID_SQL = '''' || VSID_SQL || '''';"));
    EXPECT_EQ(one[27], QStringLiteral("    VSID_SQL = 'WHERE PRO_UUID = ' || VSID_SQL;"));
    EXPECT_EQ(one.last(), QStringLiteral("END"));
    // With two key fields, one variable is declared per field, the conditions are joined with AND,
    // and the syncing remark is left out.
    const QString two = SincroTriggerText(QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("B"));
    EXPECT_TRUE(two.contains(QStringLiteral("DECLARE VARIABLE VFIELD1 VARCHAR(300);\r\nDECLARE VARIABLE VFIELD2 VARCHAR(300);")));
    EXPECT_TRUE(two.contains(QStringLiteral("    VSID_SQL = 'WHERE A = ' || VFIELD1 || ' AND B = '|| VFIELD2;")));
    EXPECT_FALSE(two.contains(QStringLiteral("se estiver sincronizando")));
    // These counts pin the size of both exclusion lists.
    EXPECT_EQ(SincroExcludedTables().size(), 12);
    EXPECT_EQ(LogExcludedTables().size(), 68);
}

TEST_F(SchemaTextTest, UpdateScriptNames)
{
    // Names must follow upd_<a>_<b>_<n>.txt in any case; n may be negative, while a missing part,
    // a non-digit or an extra suffix fails.
    const struct { const char* name; bool ok; int a, b, n; } cases[] = {
        {"upd_2023_52_386.txt", true, 2023, 52, 386},
        {"UPD_0_0_385.TXT", true, 0, 0, 385},
        {"upd_2023_52_-1.txt", true, 2023, 52, -1},
        {"readme.txt", false, 0, 0, 0},
        {"upd_2023_52.txt", false, 0, 0, 0},
        {"upd_2023_52_38x.txt", false, 0, 0, 0},
        {"upd_2023_52_386.txt.bak", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        int a = 0, b = 0, n = 0;
        EXPECT_EQ(SisUpdateFileName(QString::fromLatin1(c.name), a, b, n), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(QList<int>({a, b, n}), QList<int>({c.a, c.b, c.n})) << c.name;
        }
    }
}

TEST_F(SchemaTextTest, UpdateScriptStatementsAndOrder)
{
    const QString sep = QStringLiteral("@@FIM_DE_COMANDO_SQL@@");
    // Pieces keep their line breaks verbatim; a blank tail after the last separator is dropped.
    EXPECT_EQ(SisUpdateStatements(QStringLiteral("A;\r\n") + sep + QStringLiteral("\r\nB") + sep + QStringLiteral("\r\n")),
              QStringList({QStringLiteral("A;\r\n"), QStringLiteral("\r\nB")}));
    // The tail after the last separator runs when it is not blank; a script without separator is one statement.
    EXPECT_EQ(SisUpdateStatements(QStringLiteral("A") + sep + QStringLiteral("C")), QStringList({QStringLiteral("A"), QStringLiteral("C")}));
    EXPECT_EQ(SisUpdateStatements(QStringLiteral("X")), QStringList({QStringLiteral("X")}));
    EXPECT_TRUE(SisUpdateStatements(QString()).isEmpty());

    for (const char* f : {"upd_2023_52_99.txt", "upd_2023_52_380.txt", "readme.txt", "upd_0_0_100.txt", "update.sql"})
        writeFile(QStringLiteral("Update/") + QString::fromLatin1(f), "x");
    QStringList names;
    // Only matching names are returned, ordered by the last number as an integer (99, 100, 380)
    // regardless of the first two numbers or text order.
    for (const QString& p : SisUpdateFiles(rootPath(QStringLiteral("Update")))) names << p.section(QLatin1Char('/'), -1);
    EXPECT_EQ(names, QStringList({QStringLiteral("upd_2023_52_99.txt"), QStringLiteral("upd_0_0_100.txt"),
                                  QStringLiteral("upd_2023_52_380.txt")}));
}

TEST_F(SchemaTextTest, VersionTexts)
{
    EXPECT_EQ(SisVersaoProgramaStr(), QStringLiteral("%1.%2.%3").arg(SisVersaoPrograma1).arg(SisVersaoPrograma2).arg(SisVersaoPrograma3));
    const QString v = QStringLiteral("%1.%2.%3").arg(SisVersaoPrograma1).arg(SisVersaoPrograma2).arg(SisVersaoPrograma3 - 1);
    // The mismatch message quotes the version found in the database and the program's own version.
    EXPECT_EQ(SisPodeExecutarMensagem(v), QStringLiteral("A versão encontrada no banco de dados é a \"") + v
                                              + QStringLiteral("\", porém a versão atual do software é a \"")
                                              + SisVersaoProgramaStr()
                                              + QStringLiteral("\"!\r\nBaixe a versão correta no site ou atualize a versão do software em seu servidor!"));
}

TEST_F(SchemaTextTest, InitialAccessCodesComeFromTheInstallationFile)
{
    EXPECT_EQ(AcessoCodigoAdministrador(), QString::fromLatin1(AcessoPadraoAdministrador));
    EXPECT_EQ(AcessoCodigoMaster(), QString::fromLatin1(AcessoPadraoMaster));
    EXPECT_EQ(QString::fromLatin1(AcessoPadraoMaster).size(), 9);
    AcessoSalvarCodigos(QStringLiteral("1234"), QStringLiteral("SEGREDO99"));
    EXPECT_EQ(AcessoCodigoAdministrador(), QStringLiteral("1234"));
    EXPECT_EQ(AcessoCodigoMaster(), QStringLiteral("SEGREDO99"));
    // The saved access file must not be readable by group or others.
    EXPECT_EQ(QFile(rootPath(QStringLiteral("Configura/acesso.ini"))).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
}

TEST_F(SchemaTextTest, ServerMachineByItsSettingsFile)
{
    // A machine counts as server once Configura/servidor.txt exists; an empty file is enough.
    EXPECT_FALSE(data_servidor());
    writeFile(QStringLiteral("Configura/servidor.txt"), "");
    EXPECT_TRUE(data_servidor());
}

TEST_F(SchemaTextTest, InitialAccessCodeTypedInTheClearIsTakenAndEnciphered)
{
    // A plain NovoMaster entry is accepted on read and the file is rewritten so neither the key
    // name nor the value stays in it; a second read returns the same code, and the administrator
    // code keeps its default.
    writeFile(QStringLiteral("Configura/acesso.ini"), "[ACESSO]\nNovoMaster=OUTRACHAVE\n");
    EXPECT_EQ(AcessoCodigoMaster(), QStringLiteral("OUTRACHAVE"));
    const QByteArray stored = readFile(QStringLiteral("Configura/acesso.ini"));
    EXPECT_FALSE(stored.contains("OUTRACHAVE"));
    EXPECT_FALSE(stored.contains("NovoMaster"));
    EXPECT_EQ(AcessoCodigoMaster(), QStringLiteral("OUTRACHAVE"));
    EXPECT_EQ(AcessoCodigoAdministrador(), QString::fromLatin1(AcessoPadraoAdministrador));
}
