/*
 * Keeps the trace log in memory and on disk. TraceEnter, TraceLeave, TraceMessage and the two
 * error calls all pass through dispatch, which formats a line with makeLine and appends it, under
 * one recursive mutex, to a buffer bounded by character count. When tracing is not blocked, an
 * error also dumps that buffer into the unit's log file; the error dialog is shown afterwards,
 * outside the lock. TraceStartupLine builds the start-up progress text on its own and writes it at
 * level 2. TraceScope and reportCurrent link the guarded wrappers to these calls by turning a
 * source location into unit, line and routine strings.
 */
#include "libtrace.h"

#include "libDialogSeam.h"
#include "libText.h"
#include "libfiles.h"
#include "libformat.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <mutex>

// Non-error lines are dropped while this is true, but errors still reach the dialog.
std::atomic<bool> TraceBlocked{true};
std::atomic<bool> TraceNoDialog{false};

namespace {
// Character budget for the memory buffer and for the start-up text, with each line counted plus 2
// for its CR LF.
constexpr int kBufferLimit = 102400;
// Character budget for a unit's log file after a dump; the oldest lines are dropped first.
constexpr int kUnitFileLimit = 1024000;

std::recursive_mutex gMutex;     // buffer, depth, progress text and files; never held over a dialog
int gDepth = 0;
QStringList gBuffer;             // lines without their CR LF
qint64 gBufferChars = 0;         // characters of gBuffer with a CR LF after each line
QString gStartupText;
// If tracing itself triggers another trace call on the same thread, the inner call is ignored, so
// it cannot recurse or log into a half-built line.
thread_local bool tBusy = false; // re-entry guard, per thread

QString stamp(const QDateTime& now)
{
    return FormatDateTime(QStringLiteral("dd/mm/yyyy - hh:nn:ss"), now);
}

QString shortStamp(const QDateTime& now)
{
    const TFormatSettings& f = FormatSettings();
    return FormatDateTime(f.ShortDateFormat, now) + QLatin1Char(' ') + FormatDateTime(f.LongTimeFormat, now);
}

// kind indexes marks: 0 enter, 1 leave, 2 error, 3 message, 4 error without depth. The prefix is
// one '-' per depth level followed by '>', so the first enter, which runs at depth 1 after the
// increment, starts with "->". Each non-empty field is added as NAME: "value".
QString makeLine(int kind, const QString& unit, const QString& line, const QString& routine, const QString& message)
{
    static const char* marks[] = {" - INICIADO", " - FINALIZA", " - ERRO", " - MENSAGEM", " - ERRO"};
    QString s(gDepth, QLatin1Char('-'));
    s += QLatin1Char('>');
    s += stamp(QDateTime::currentDateTime());
    s += QLatin1String(marks[kind]);
    if (!unit.isEmpty()) s += QStringLiteral(", UNIDADE: \"%1\"").arg(unit);
    if (!line.isEmpty()) s += QStringLiteral(", LINHA: \"%1\"").arg(line);
    if (!routine.isEmpty()) s += QStringLiteral(", ROTINA: \"%1\"").arg(routine);
    if (!message.isEmpty()) s += QStringLiteral(", MENSAGEM: \"%1\"").arg(message);
    return s;
}

// Drops whole lines from the front until the total fits. For example, with 102398 characters
// counted, adding a 10-character line makes 102410, so old lines are removed until the total is at
// most 102400.
void append(const QString& line)
{
    gBuffer << line;
    gBufferChars += TextLength(line) + 2;
    while (!gBuffer.isEmpty() && gBufferChars > kBufferLimit) {
        gBufferChars -= TextLength(gBuffer.first()) + 2;
        gBuffer.removeFirst();
    }
}

QString joinCrLf(const QStringList& ls) { return ls.join(QLatin1String("\r\n")); }

void dropToLimit(QStringList& ls, qint64 limit)
{
    qint64 total = 0;
    for (const auto& l : ls) total += TextLength(l) + 2;
    while (!ls.isEmpty() && total > limit) {
        total -= TextLength(ls.first()) + 2;
        ls.removeFirst();
    }
}

// The empty unit goes to "loggeral.txt". The old file text is kept and the buffer is framed by
// start and end banners that carry the same time. The result is cut to kUnitFileLimit and the file
// is rewritten as UTF-8. The buffer is cleared even if the file cannot be opened.
void dump(const QString& unit)
{
    const QString name = unit.isEmpty() ? QStringLiteral("loggeral.txt") : QStringLiteral("log_") + unit + QStringLiteral(".txt");
    const QString path = FileDirLogs() + name;
    const QDateTime now = QDateTime::currentDateTime();
    QString text;
    {
        QFile f(path);
        if (f.exists() && f.open(QIODevice::ReadOnly)) text = TextTrim(FileDecode(f.readAll()));
    }
    QStringList ls;
    if (!text.isEmpty()) ls = TextLines(text);
    ls << QStringLiteral("###### DESPEJO DE MEMÓRIA INICIADO EM ") + shortStamp(now) + QStringLiteral(" ######");
    ls << TextLines(TextTrim(joinCrLf(gBuffer)));
    ls << QStringLiteral("###### DESPEJO DE MEMÓRIA FINALIZADO EM ") + shortStamp(now) + QStringLiteral(" ######");
    dropToLimit(ls, kUnitFileLimit);
    gBuffer.clear();
    gBufferChars = 0;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write((joinCrLf(ls) + QLatin1String("\r\n")).toUtf8());
}

// When the provider is scripted, there is no application, or the caller is already on the main
// thread, the dialog runs directly; otherwise it is queued to the application's thread.
void showErrorDialog(const QString& unit, const QString& line, const QString& routine, const QString& message)
{
    QString details = QStringLiteral("Detalhes do Erro: \r\n");
    QStringList parts;
    if (!unit.isEmpty()) parts << QStringLiteral("UNIDADE: \"%1\"").arg(unit);
    if (!line.isEmpty()) parts << QStringLiteral("LINHA: \"%1\"").arg(line);
    if (!routine.isEmpty()) parts << QStringLiteral("ROTINA: \"%1\"").arg(routine);
    if (!message.isEmpty()) parts << QStringLiteral("MENSAGEM: \"%1\"").arg(message);
    details += parts.join(QLatin1String("\r\n"));
    auto provider = DialogProvider();
    QCoreApplication* app = QCoreApplication::instance();
    if (provider->Scripted() || !app || QThread::currentThread() == app->thread()) {
        DialogError(details);
    } else {
        // An error of another thread is shown on the main thread, without waiting for it.
        QMetaObject::invokeMethod(app, [details] { DialogError(details); }, Qt::QueuedConnection);
    }
}

void dispatch(int kind, const QString& unit, const QString& line, const QString& routine, const QString& message)
{
    if (tBusy) return;
    tBusy = true;
    // Resets the guard on every return path below.
    struct Clear { ~Clear() { tBusy = false; } } clear;
    if (kind == 2 || kind == 4) {
        // Errors whose text contains "operation aborted" in any case are neither logged nor shown.
        if (TextUpperCase(message).contains(QLatin1String("OPERATION ABORTED"))) return;
        if (!TraceBlocked) {
            // The lock ends before the dialog, so other threads can keep tracing while a dialog is
            // open.
            std::lock_guard lock(gMutex);
            append(makeLine(kind, unit, line, routine, message));
            // Only kind 2 lowers the depth, and never below 0; kind 4 leaves it unchanged.
            if (kind == 2) gDepth = std::max(0, gDepth - 1);
            dump(unit);
        }
        if (!TraceNoDialog) showErrorDialog(unit, line, routine, message);
        return;
    }
    if (TraceBlocked) return;
    std::lock_guard lock(gMutex);
    // An enter raises the depth before it is written and a leave lowers it after, so the two lines
    // of a pair share the same prefix.
    if (kind == 0) {
        ++gDepth;
        append(makeLine(kind, unit, line, routine, message));
    } else if (kind == 1) {
        append(makeLine(kind, unit, line, routine, message));
        gDepth = std::max(0, gDepth - 1);
    } else {
        append(makeLine(kind, unit, line, routine, message));
    }
}
}

void TraceEnter(const QString& unit, const QString& line, const QString& routine) { dispatch(0, unit, line, routine, QString()); }
void TraceLeave(const QString& unit, const QString& line, const QString& routine) { dispatch(1, unit, line, routine, QString()); }
void TraceMessage(const QString& unit, const QString& line, const QString& routine, const QString& message)
{
    dispatch(3, unit, line, routine, message);
}
void TraceError(const QString& unit, const QString& line, const QString& routine, const QString& message)
{
    dispatch(2, unit, line, routine, message);
}
void TraceErrorNoDepth(const QString& unit, const QString& line, const QString& routine, const QString& message)
{
    dispatch(4, unit, line, routine, message);
}

// Level 0 reloads the file, makes sure it ends with CR LF, and adds a banner of 50 '#'; this
// discards any unwritten progress text. Any other level continues gStartupText. Only level 2
// writes the file and clears the text. Because the old file content is included in the
// 102400-character cut, the file stays bounded.
void TraceStartupLine(const QString& text, int level)
{
    std::lock_guard lock(gMutex);
    const QDateTime now = QDateTime::currentDateTime();
    const TFormatSettings& f = FormatSettings();
    const QString date = FormatDateTime(f.ShortDateFormat, now);
    const QString time = FormatDateTime(f.LongTimeFormat, now);
    const QString path = FileDirLogs() + QStringLiteral("inicializa.txt");
    QString t;
    if (level == 0) {
        QFile file(path);
        if (file.exists() && file.open(QIODevice::ReadOnly)) t = FileDecode(file.readAll());
        if (!t.isEmpty() && !t.endsWith(QLatin1String("\r\n"))) t += QLatin1String("\r\n");
        t += QLatin1String("\r\n\r\n") + QString(50, QLatin1Char('#')) + QLatin1String("\r\n") +
             QStringLiteral("SISTEMA INICIADO EM ") + date + QStringLiteral(" - ") + time + QLatin1String("\r\n") +
             QString(50, QLatin1Char('#')) + QLatin1String("\r\n");
    } else {
        t = gStartupText;
        if (!t.isEmpty()) t += QLatin1String("\r\n");
    }
    t += date + QStringLiteral(" - ") + time + QStringLiteral(" - ") + text;
    QStringList ls = TextLines(t);
    dropToLimit(ls, kBufferLimit);
    gStartupText = TextTrim(joinCrLf(ls));
    if (level == 2) {
        const QString out = gStartupText;
        gStartupText.clear();
        if (!TextTrim(out).isEmpty()) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write((out + QLatin1String("\r\n")).toUtf8());
        }
    }
}

int TraceDepth()
{
    std::lock_guard lock(gMutex);
    return gDepth;
}

// Each line is followed by CR LF, so the length matches gBufferChars.
QString TraceBufferText()
{
    std::lock_guard lock(gMutex);
    QString out;
    for (const auto& l : gBuffer) out += l + QLatin1String("\r\n");
    return out;
}

void TraceReset()
{
    std::lock_guard lock(gMutex);
    gDepth = 0;
    gBuffer.clear();
    gBufferChars = 0;
    gStartupText.clear();
}

// The name is cut at the first dot, so "a.b.cpp" gives "a".
QString TraceUnitName(const char* file)
{
    const QString name = QFileInfo(QString::fromUtf8(file)).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// Example: "void A::f<int>(int)" is cut at '(' to "void A::f<int>", the template argument is
// removed to give "void A::f", the text after "::" is kept to give "f", and any leading '*' or '&'
// left after the last space is removed.
QString TraceRoutineName(const char* signature)
{
    QString s = QString::fromUtf8(signature);
    // Cut the parameter list (the first '(' that is not part of "operator()").
    qsizetype paren = s.indexOf(QLatin1Char('('));
    if (paren > 0) s = s.left(paren);
    // Drop template arguments at the end of the name.
    while (s.endsWith(QLatin1Char('>'))) {
        // Walks back to the '<' that matches the final '>'. If there is none, i ends at -1, the
        // name becomes empty and the loop stops.
        int depth = 0;
        qsizetype i = s.size() - 1;
        for (; i >= 0; --i) {
            if (s.at(i) == QLatin1Char('>')) ++depth;
            else if (s.at(i) == QLatin1Char('<') && --depth == 0) break;
        }
        s = s.left(std::max<qsizetype>(i, 0));
    }
    const qsizetype colon = s.lastIndexOf(QLatin1String("::"));
    if (colon >= 0) s = s.mid(colon + 2);
    const qsizetype space = s.lastIndexOf(QLatin1Char(' '));
    if (space >= 0) s = s.mid(space + 1);
    while (s.startsWith(QLatin1Char('*')) || s.startsWith(QLatin1Char('&'))) s.remove(0, 1);
    return s;
}

QString ExceptionMessage(const std::exception& e)
{
    if (auto* bv = dynamic_cast<const EBVError*>(&e)) return bv->message();
    return QString::fromUtf8(e.what());
}

namespace trace_detail {
Where::Where(const std::source_location& loc, const char* r)
    : unit(TraceUnitName(loc.file_name())), line(QString::number(loc.line())),
      routine(r ? QString::fromUtf8(r) : TraceRoutineName(loc.function_name()))
{
}

// Must be called from inside a catch handler, because it rethrows the exception currently being
// handled. EAbort is dropped; exceptions of any other type are reported as "Erro desconhecido".
void reportCurrent(const Where& w, bool withDepth)
{
    QString message;
    try {
        throw;
    } catch (const EAbort&) {
        return;   // the silent abort
    } catch (const std::exception& e) {
        message = ExceptionMessage(e);
    } catch (...) {
        message = QStringLiteral("Erro desconhecido");
    }
    if (withDepth) TraceError(w.unit, w.line, w.routine, message);
    else TraceErrorNoDepth(w.unit, w.line, w.routine, message);
}
}

// The constructor writes the enter line and the destructor writes the leave line, so depth stays
// paired even when an exception unwinds the scope.
TraceScope::TraceScope(const std::source_location& loc, const char* routine) : w_(loc, routine)
{
    TraceEnter(w_.unit, w_.line, w_.routine);
}

TraceScope::~TraceScope() { TraceLeave(w_.unit, w_.line, w_.routine); }
