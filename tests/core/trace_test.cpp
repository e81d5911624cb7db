/*
 * Drives the libtrace routines that keep a bounded in-memory buffer of trace lines. When an error
 * is reported they dump the buffer to a per-unit log file and then show an error dialog, recorded
 * by the fixture. Tracing starts blocked and most tests switch it on. The small helpers at the top
 * run their lambdas inside guarded(), which writes entry and end lines named after this source
 * file and the enclosing function, and turns a raised error into its fallback value. Depth, shown
 * as dashes before '>', rises on entry and falls on exit or error.
 */
#include "libApplication.h"
#include "libfiles.h"
#include "libformat.h"
#include "libinifile.h"
#include "libtrace.h"
#include "testsupport.h"

#include <QFile>
#include <QRegularExpression>

namespace {
// Returns an empty string when the file cannot be opened, so a missing log reads as empty text.
QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}

// The lambda raises before returning, so guarded yields its fallback 7, which tracedOuter passes
// on as its result.
int failingInner() { return guarded(7, [] () -> int { RaiseError(QStringLiteral("boom")); }); }
int tracedOuter()
{
    return guarded(0, [] {
        TraceMessage(QString(), QString(), QString(), QStringLiteral("before"));
        const int r = failingInner();
        TraceMessage(QString(), QString(), QString(), QStringLiteral("after"));
        return r;
    });
}
int tracedInner() { return guarded(0, [] { return 1; }); }
int tracedCaller() { return guarded(0, [] { return tracedInner(); }); }
void abortingRoutine() { guarded([] { Abort(); }); }
}

class TraceTest : public MercatorTest {};

TEST_F(TraceTest, ErrorWithTracingOnDumpsBufferAndShowsDetails)
{
    // Clearing the flag lets entry and error lines reach the buffer.
    TraceBlocked = false;
    // A routine of a unit named "uniTeste" fails with "boom".
    TraceEnter(QStringLiteral("uniTeste"), QStringLiteral("10"), QStringLiteral("Rotina"));
    TraceError(QStringLiteral("uniTeste"), QStringLiteral("12"), QStringLiteral("Rotina"), QStringLiteral("boom"));

    // The dump goes to log_ plus the unit name in the logs folder. It holds a start banner, the
    // buffered entry line, the error line and a finish banner, separated by CRLF.
    const QString log = readText(FileDirLogs() + QStringLiteral("log_uniTeste.txt"));
    const QStringList lines = log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("###### DESPEJO DE MEMÓRIA INICIADO EM ")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("->")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" - INICIADO, UNIDADE: \"uniTeste\", LINHA: \"10\", ROTINA: \"Rotina\"")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("->")));   // written at the routine's depth, which then falls
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" - ERRO, UNIDADE: \"uniTeste\", LINHA: \"12\", ROTINA: \"Rotina\", MENSAGEM: \"boom\"")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("###### DESPEJO DE MEMÓRIA FINALIZADO EM ")));

    const auto reqs = dialogs_->Requests();
    ASSERT_EQ(reqs.size(), 1);
    EXPECT_EQ(reqs[0].kind, TDialogKind::Error);
    // The dialog lists each given field on its own CRLF line after the header.
    EXPECT_EQ(reqs[0].text, QStringLiteral("Detalhes do Erro: \r\nUNIDADE: \"uniTeste\"\r\nLINHA: \"12\"\r\nROTINA: \"Rotina\"\r\nMENSAGEM: \"boom\""));
    // The dialog's own record is dropped while the error is handled; the buffer was emptied.
    EXPECT_TRUE(TraceBufferText().isEmpty());

    // A second error dumps only what was traced since the first.
    TraceMessage(QString(), QString(), QString(), QStringLiteral("segunda"));
    TraceErrorNoDepth(QStringLiteral("uniTeste"), QString(), QString(), QStringLiteral("de novo"));
    const QString log2 = readText(FileDirLogs() + QStringLiteral("log_uniTeste.txt"));
    // The log is appended to, so the text past the first dump's length is the second dump, which
    // must not repeat the entry line.
    const QString second = log2.mid(log.trimmed().size());
    EXPECT_TRUE(second.contains(QStringLiteral("MENSAGEM: \"segunda\"")));
    EXPECT_FALSE(second.contains(QStringLiteral("INICIADO, UNIDADE")));
}

TEST_F(TraceTest, BlockedTracingWritesNothingButStillShowsTheDialog)
{
    ASSERT_TRUE(TraceBlocked);
    TraceEnter(QStringLiteral("u"), QString(), QString());
    // While tracing is blocked, entering does not raise the depth.
    EXPECT_EQ(TraceDepth(), 0);
    TraceError(QString(), QString(), QString(), QStringLiteral("falhou"));
    EXPECT_FALSE(QFile::exists(FileDirLogs() + QStringLiteral("loggeral.txt")));
    ASSERT_EQ(dialogs_->Requests().size(), 1);
    // With only a message given, the dialog details hold just that field.
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("Detalhes do Erro: \r\nMENSAGEM: \"falhou\""));
}

TEST_F(TraceTest, SilentAbortLeavesNoLineFileOrDialog)
{
    TraceBlocked = false;
    // An Abort leaves the routine without a dialog. The error reported with the text operation
    // ABORTED is also silent and writes neither the unit's log nor one for this file.
    abortingRoutine();
    TraceError(QStringLiteral("x"), QString(), QString(), QStringLiteral("operation ABORTED"));
    EXPECT_TRUE(dialogs_->Requests().isEmpty());
    EXPECT_FALSE(QFile::exists(FileDirLogs() + QStringLiteral("log_x.txt")));
    EXPECT_FALSE(QFile::exists(FileDirLogs() + QStringLiteral("log_trace_test.txt")));
}

TEST_F(TraceTest, EmptyUnitGoesToLogGeral)
{
    TraceBlocked = false;
    // An empty unit name sends the dump to loggeral.txt.
    TraceErrorNoDepth(QString(), QString(), QString(), QStringLiteral("x"));
    EXPECT_TRUE(QFile::exists(FileDirLogs() + QStringLiteral("loggeral.txt")));
}

TEST_F(TraceTest, GuardDepthsFollowTheCallingConvention)
{
    TraceBlocked = false;
    tracedCaller();
    QStringList lines = TraceBufferText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    // The index of '>' equals the number of dashes before it, that is, the depth.
    auto dashes = [](const QString& l) { return l.indexOf(QLatin1Char('>')); };
    EXPECT_EQ(dashes(lines[0]), 1);   // caller starts at depth 1
    EXPECT_EQ(dashes(lines[1]), 2);   // callee one deeper
    EXPECT_EQ(dashes(lines[2]), 2);   // callee ends with its own depth
    EXPECT_EQ(dashes(lines[3]), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("UNIDADE: \"trace_test\"")));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("ROTINA: \"tracedCaller\"")));
    // Each guard's end line restores the depth it started from, so the caller ends at 0.
    EXPECT_EQ(TraceDepth(), 0);

    // An error inside a traced routine lowers the depth by two (never below 0), after its end line.
    TraceReset();
    // Two manual entries set depth 2. tracedOuter enters at 3 and failingInner at 4; the error
    // drops the depth by two to 2, and tracedOuter's end brings it to 1.
    TraceEnter(QStringLiteral("u"), QString(), QStringLiteral("a"));
    TraceEnter(QStringLiteral("u"), QString(), QStringLiteral("b"));
    ASSERT_EQ(TraceDepth(), 2);
    EXPECT_EQ(tracedOuter(), 7);
    // The failing routine entered once and fell twice: the caller goes on one level lower.
    EXPECT_EQ(TraceDepth(), 1);
    // The error dumped the buffer to the log named after this file; the search positions show the
    // FINALIZA line was buffered before the ERRO line.
    const QString buf = QString::fromUtf8(readFile(QStringLiteral("Logs/log_trace_test.txt")));
    const qsizetype fin = buf.indexOf(QStringLiteral("FINALIZA, UNIDADE: \"trace_test\", LINHA"));
    const qsizetype err = buf.indexOf(QStringLiteral("ERRO, UNIDADE: \"trace_test\""));
    EXPECT_GE(fin, 0);
    EXPECT_GT(err, fin);
    dialogs_->Clear();
}

TEST_F(TraceTest, BufferKeepsTheNewestLinesWithinItsLimit)
{
    TraceBlocked = false;
    const QString big(1000, QLatin1Char('x'));
    // 200 lines of over 1000 characters each exceed the 102400-character limit, so the oldest
    // lines are dropped.
    for (int i = 0; i < 200; ++i) TraceMessage(QString(), QString(), QString(), big + QString::number(i));
    const QString buf = TraceBufferText();
    EXPECT_LE(buf.size(), 102400);
    EXPECT_TRUE(buf.contains(big + QStringLiteral("199")));
    EXPECT_FALSE(buf.contains(big + QStringLiteral("0\"")));
    // A single line over the limit leaves the buffer empty.
    TraceMessage(QString(), QString(), QString(), QString(102400, QLatin1Char('y')));
    EXPECT_TRUE(TraceBufferText().isEmpty());
}

TEST_F(TraceTest, StartupSectionsAndDateSeparatorFromFormatosIni)
{
    // The file sets '-' as the date separator; FormatCarregar must run before the lines are
    // written for it to apply.
    writeFile(QStringLiteral("Configura/formatos.ini"), "[formatos]\r\nDateSeparator=-\r\n");
    FormatCarregar();
    // Kind 0 opens a session with a banner of 50 hashes, the start time and another banner. Kind 1
    // adds a step line, and kind 2 a closing line followed by two empty lines, so the second
    // session's banner lands at index 8.
    TraceStartupLine(QStringLiteral("inicializando..."), 0);
    TraceStartupLine(QStringLiteral("passo"), 1);
    TraceStartupLine(QStringLiteral("inicialização concluída"), 2);
    TraceStartupLine(QStringLiteral("inicializando..."), 0);
    TraceStartupLine(QStringLiteral("fim"), 2);
    const QString text = readText(FileDirLogs() + QStringLiteral("inicializa.txt"));
    const QStringList l = text.split(QStringLiteral("\r\n"));
    const QString hashes(50, QLatin1Char('#'));
    ASSERT_GE(l.size(), 12);
    EXPECT_EQ(l[0], hashes);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^SISTEMA INICIADO EM \\d\\d-\\d\\d-\\d{4} - \\d\\d:\\d\\d:\\d\\d$")).match(l[1]).hasMatch()) << l[1].toStdString();
    EXPECT_EQ(l[2], hashes);
    EXPECT_TRUE(l[3].endsWith(QStringLiteral(" - inicializando...")));
    EXPECT_TRUE(l[5].endsWith(QStringLiteral(" - inicialização concluída")));
    EXPECT_EQ(l[6], QString());
    EXPECT_EQ(l[7], QString());
    EXPECT_EQ(l[8], hashes);

    // Trace lines use the regional date separator too.
    TraceBlocked = false;
    TraceMessage(QString(), QString(), QString(), QStringLiteral("m"));
    // A line at depth 0 starts directly with '>' and then the date.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^>\\d\\d-\\d\\d-\\d{4} - ")).match(TraceBufferText()).hasMatch());
}

TEST_F(TraceTest, RoutineNamesComeFromSignatures)
{
    // The name is the identifier before the first parenthesis, without return type, class
    // qualifier or template details.
    EXPECT_EQ(TraceRoutineName("bool TBVDBManager::Connect(int)"), QStringLiteral("Connect"));
    EXPECT_EQ(TraceRoutineName("QString FileRead(const QString&)"), QStringLiteral("FileRead"));
    EXPECT_EQ(TraceRoutineName("T guarded(T, F&&, std::source_location) [with T = int]"), QStringLiteral("guarded"));
    // The unit is the file's base name, without folder or extension.
    EXPECT_EQ(TraceUnitName("/a/b/uniDataVenda.cpp"), QStringLiteral("uniDataVenda"));
}

TEST_F(TraceTest, ExceptionsReachingTheMessageLoopAreReported)
{
    class Thrower : public QObject {
    public:
        bool abort = false;
        bool event(QEvent*) override
        {
            if (abort) Abort();
            RaiseError(QStringLiteral("no laço"));
        }
    };
    // The assertion below confirms this cast, since notify must be the application's own override.
    auto* app = static_cast<TBVApplication*>(QCoreApplication::instance());
    ASSERT_NE(dynamic_cast<TBVApplication*>(QCoreApplication::instance()), nullptr);
    Thrower t;
    QEvent e(QEvent::User);
    // notify must catch the exception the handler throws and report it in an error dialog. With
    // abort set, the Abort is caught silently and the count stays at 1.
    app->notify(&t, &e);
    ASSERT_EQ(dialogs_->Requests().size(), 1);
    EXPECT_TRUE(dialogs_->LastText().contains(QStringLiteral("MENSAGEM: \"no laço\"")));
    t.abort = true;
    app->notify(&t, &e);
    EXPECT_EQ(dialogs_->Requests().size(), 1);
}
