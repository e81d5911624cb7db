// Runs the real program in a temporary install root and reads its start-up progress file and its
// exit code. The program's database is a seeded copy of the schema template, reached through
// "conexao.ini" with the embedded engine (a workstation: no server of its own); every dialog
// answers its default and is written to a file (MERCATOR_DIALOG_LOG).
#include "schemadb.h"
#include "startupsteps.h"
#include "testsupport.h"

#include "datamodule.h"
#include "libfirebird.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

class StartupTest : public MercatorTest {
protected:
    void SetUp() override
    {
        MercatorTest::SetUp();
        const QString templ = SchemaTemplatePath();
        ASSERT_FALSE(templ.isEmpty()) << SchemaTemplateError().toStdString();
        QDir().mkpath(rootPath(QStringLiteral("Dados")));
        db_ = rootPath(QStringLiteral("Dados/DBGESTAO.FDB"));
        ASSERT_TRUE(QFile::copy(templ, db_));
        QFile::setPermissions(db_, QFile::ReadOwner | QFile::WriteOwner);
        // First data, as a first start would have left it.
        writeFile(QStringLiteral("Configura/segmento.ini"), "[PADRAO]\nsegmento=gsComercio\n");
        FirebirdDatabase = db_;
        {
            TdmDados dm(nullptr, false);
            dm.DBManager = SchemaDbManager(db_);
            ASSERT_TRUE(dm.FirstData());
            dm.DBManager->Connection->Disconnect();
        }
        FirebirdDatabase.clear();
        // The installation data the program reads (definition files, settings catalogue).
        for (const QString& f : QDir(SourceDir() + QStringLiteral("/data/Estrutura")).entryList({QStringLiteral("*.xml")})) {
            QFile src(SourceDir() + QStringLiteral("/data/Estrutura/") + f);
            ASSERT_TRUE(src.open(QIODevice::ReadOnly));
            writeFile(QStringLiteral("Estrutura/") + f, src.readAll());
        }
        QFile ajustes(SourceDir() + QStringLiteral("/data/Configura/ajustes.xml"));
        ASSERT_TRUE(ajustes.open(QIODevice::ReadOnly));
        writeFile(QStringLiteral("Configura/ajustes.xml"), ajustes.readAll());
        writeFile(QStringLiteral("Configura/conexao.ini"),
                  "[conexao]\nHost=\nPort=0\nProtocol=firebird\nDatabase=" + db_.toUtf8() + "\n");
    }
    void setConfig(const QString& key, const QString& value)
    {
        auto m = SchemaDbManager(db_);
        EXPECT_TRUE(m->ExecuteSQL(QStringLiteral("UPDATE OR INSERT INTO AJUSTE (AJU_UUID, AJU_VALOR) VALUES (:K, :V) MATCHING (AJU_UUID)"),
                                  {{QStringLiteral("K"), key}, {QStringLiteral("V"), value}}));
        m->Connection->Disconnect();
    }
    // Copies the program into <root>/bin and runs it; answers the exit code.
    int run(const QStringList& args)
    {
        QDir().mkpath(rootPath(QStringLiteral("bin")));
        const QString exe = rootPath(QStringLiteral("bin/mercator"));
        if (!QFile::exists(exe)) {
            EXPECT_TRUE(QFile::copy(QStringLiteral(MERCATOR_EXE), exe));
        }
        QFile::remove(rootPath(QStringLiteral("dialogs.txt")));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("MERCATOR_AUTOCLOSE_MS"), QStringLiteral("200"));
        env.insert(QStringLiteral("MERCATOR_DIALOG_LOG"), rootPath(QStringLiteral("dialogs.txt")));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        p.setProcessEnvironment(env);
        p.start(exe, args);
        EXPECT_TRUE(p.waitForFinished(120000));
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    QString dialogs() const { return QString::fromUtf8(readFile(QStringLiteral("dialogs.txt"))); }
    // The step texts of the last section of "inicializa.txt".
    QStringList lastSection()
    {
        const QString text = QString::fromUtf8(readFile(QStringLiteral("Logs/inicializa.txt")));
        QStringList lines = text.split(QStringLiteral("\r\n"));
        const qsizetype start = lines.lastIndexOf(QString(50, QLatin1Char('#')));
        QStringList out;
        static const QRegularExpression step(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} - \\d\\d:\\d\\d:\\d\\d - (.*)$"));
        for (qsizetype i = start + 1; i < lines.size(); ++i) {
            const auto m = step.match(lines[i]);
            if (m.hasMatch()) out << m.captured(1);
        }
        return out;
    }
    QString db_;
};

namespace {
const QStringList kDatabaseSteps = QStringList{QStringLiteral("criando TdmDados")} + StartupDatabaseSteps();
const QString kPontoRecusado = QStringLiteral(
    "O sistema foi iniciado em modo \"Ponto Rápido\", porém não foi autorizado o uso deste modo nas configurações, por "
    "isso será interrompido!");
}  // namespace

TEST_F(StartupTest, ModesDelayAndCancelledLogin)
{
    const QString init = QStringLiteral("inicializando...");
    const QString delay = QStringLiteral("verificando se há delay...");
    // The access-code prompt, answered with its default (cancel): the program ends (exit code 0)
    // without writing a progress section (its steps are not checked).
    const QString prompt = QStringLiteral("Código ou senha de acesso:");
    struct Case {
        QStringList args;
        const char* pontoRapido;   // cfgPontoRapido
        int exitCode;
        QStringList steps;
        QString dialog;            // a part of the one dialog shown; empty: none
    } cases[] = {
        {{QStringLiteral("TOOLS"), QStringLiteral("DELAY=1")}, "0", 0,
         QStringList{init, delay, QStringLiteral("implantando delay de 1 segundos...")} + kDatabaseSteps
             + QStringList{QStringLiteral("aplicando login ao banco de dados"), QStringLiteral("criando forms"),
                           QStringLiteral("criando TfrTools"), QStringLiteral("inicialização concluída")},
         QString()},
        {{QStringLiteral("tools"), QStringLiteral("PONTO")}, "1", 0,
         QStringList{init, delay} + kDatabaseSteps
             + QStringList{QStringLiteral("criando forms"), QStringLiteral("criando TfrPonto"), QStringLiteral("inicialização concluída")},
         QString()},
        {{QStringLiteral("PONTO")}, "0", 0,
         QStringList{init, delay} + kDatabaseSteps + QStringList{QStringLiteral("erro: ponto rápido não autorizado!")}, kPontoRecusado},
        // The main and point-of-sale modes ask for the access code.
        {{QStringLiteral("xPDV"), QStringLiteral("delay=0")}, "1", 0, QStringList(), prompt},
        {{QStringLiteral("PDV"), QStringLiteral("DELAY=abc")}, "1", 0, QStringList(), prompt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        setConfig(QStringLiteral("cfgPontoRapido"), QString::fromLatin1(c.pontoRapido));
        EXPECT_EQ(run(c.args), c.exitCode);
        if (!c.steps.isEmpty()) EXPECT_EQ(lastSection(), c.steps) << lastSection().join(QStringLiteral(" | ")).toStdString();
        if (c.dialog.isEmpty())
            EXPECT_TRUE(dialogs().isEmpty()) << dialogs().toStdString();
        else {
            EXPECT_EQ(dialogs().count(QStringLiteral("\n----\n")), 1) << dialogs().toStdString();
            EXPECT_TRUE(dialogs().contains(c.dialog)) << dialogs().toStdString();
        }
    }
    // Sections of earlier starts stay, separated by two empty lines.
    const QString text = QString::fromUtf8(readFile(QStringLiteral("Logs/inicializa.txt")));
    EXPECT_TRUE(text.startsWith(QString(50, QLatin1Char('#'))));
    EXPECT_EQ(text.count(QStringLiteral("\r\n\r\n\r\n") + QString(50, QLatin1Char('#'))), 2);
    // No "log.ini": nothing traced.
    EXPECT_FALSE(QDir(rootPath(QStringLiteral("Logs"))).entryList({QStringLiteral("log_*")}).size() > 0);
    // The folders of the install root exist.
    for (const char* f : {"Configura", "Dados", "Logs"}) EXPECT_TRUE(QDir(rootPath(QString::fromLatin1(f))).exists()) << f;
}

TEST_F(StartupTest, CancelledConnectionDialogEndsWithoutError)
{
    // A workstation without connection settings asks for the server; giving up ends the program.
    QFile::remove(rootPath(QStringLiteral("Configura/conexao.ini")));
    EXPECT_EQ(run({QStringLiteral("TOOLS")}), 0);
    EXPECT_TRUE(dialogs().contains(QStringLiteral("Nome ou IP do Servidor:"))) << dialogs().toStdString();
    // A start that ends before its last step leaves no section in the progress file.
    EXPECT_TRUE(readFile(QStringLiteral("Logs/inicializa.txt")).isEmpty());
}
