#pragma once
// The trace log: a bounded memory buffer of routine starts, ends, messages and errors, dumped to
// "Logs/log_<unit>.txt" when an error is caught, and the start-up progress file "inicializa.txt".
//
// Calling convention of every routine of the program:
//   traced routine:      return guarded(defaultValue, [&] { ... });
//   error-only routine:  return guardedNoDepth(defaultValue, [&] { ... });
// (void forms: guarded([&]{...}), guardedNoDepth([&]{...})). The guard traces the start and end,
// catches every exception, reports it (unit, line, routine, message) and returns the default.
// EAbort is the silent abort: never logged, never shown.
#include <QString>

#include <atomic>
#include <exception>
#include <source_location>
#include <stdexcept>
#include <string>

// The silent abort with which record-module callbacks cancel a step.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// Ordinary error of the program, with a Portuguese message.
class EBVError : public std::runtime_error {
public:
    explicit EBVError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

[[noreturn]] inline void Abort() { throw EAbort(); }
[[noreturn]] inline void RaiseError(const QString& message) { throw EBVError(message); }

// Switches (process-wide). TraceBlocked starts true: tracing is off until "log.ini" turns it on.
extern std::atomic<bool> TraceBlocked;
extern std::atomic<bool> TraceNoDialog;

void TraceEnter(const QString& unit, const QString& line, const QString& routine);
void TraceLeave(const QString& unit, const QString& line, const QString& routine);
void TraceMessage(const QString& unit, const QString& line, const QString& routine, const QString& message);
void TraceError(const QString& unit, const QString& line, const QString& routine, const QString& message);
void TraceErrorNoDepth(const QString& unit, const QString& line, const QString& routine, const QString& message);

// One line of the start-up progress file. Level 0 starts a section, 1 adds a step, 2 adds the last
// step and writes "Logs/inicializa.txt".
void TraceStartupLine(const QString& text, int level);

// Introspection for tests and the local-settings window.
int TraceDepth();
QString TraceBufferText();
void TraceReset();   // depth 0, empty buffer and progress text (tests)

// The unit written in the log: the source file's base name without folder and extension.
QString TraceUnitName(const char* file);
// The plain routine name from a compiler's function signature ("bool A::B(int)" -> "B").
QString TraceRoutineName(const char* signature);
// Message text of any exception.
QString ExceptionMessage(const std::exception& e);

namespace trace_detail {
struct Where {
    QString unit, line, routine;
    explicit Where(const std::source_location& loc, const char* routine = nullptr);
};
void reportCurrent(const Where& w, bool withDepth);   // reports std::current_exception()
}

// RAII start/end marks of a traced routine.
class TraceScope {
public:
    explicit TraceScope(const std::source_location& loc = std::source_location::current(), const char* routine = nullptr);
    ~TraceScope();
    const trace_detail::Where& where() const { return w_; }
private:
    trace_detail::Where w_;
};

// Traced routine: start and end lines, errors reported with TraceError; returns def on error.
template <class T, class F>
T guarded(T def, F&& body, const std::source_location loc = std::source_location::current())
{
    trace_detail::Where w(loc);
    try {
        TraceScope scope(loc);
        return body();
    } catch (...) {
        trace_detail::reportCurrent(w, true);
    }
    return def;
}
template <class F>
void guarded(F&& body, const std::source_location loc = std::source_location::current())
{
    trace_detail::Where w(loc);
    try {
        TraceScope scope(loc);
        body();
    } catch (...) {
        trace_detail::reportCurrent(w, true);
    }
}
// Untraced routine: only the handler, with TraceErrorNoDepth.
template <class T, class F>
T guardedNoDepth(T def, F&& body, const std::source_location loc = std::source_location::current())
{
    try {
        return body();
    } catch (...) {
        trace_detail::reportCurrent(trace_detail::Where(loc), false);
    }
    return def;
}
template <class F>
void guardedNoDepth(F&& body, const std::source_location loc = std::source_location::current())
{
    try {
        body();
    } catch (...) {
        trace_detail::reportCurrent(trace_detail::Where(loc), false);
    }
}

// Untraced routine of a unit whose log name differs from its source file's name
// ("libinternet" for libInternet.cpp): the handler reports under the given unit.
template <class T, class F>
T guardedNoDepthUnit(const char* unit, T def, F&& body, const std::source_location loc = std::source_location::current())
{
    try {
        return body();
    } catch (...) {
        trace_detail::Where w(loc);
        w.unit = QString::fromUtf8(unit);
        trace_detail::reportCurrent(w, false);
    }
    return def;
}
template <class F>
void guardedNoDepthUnit(const char* unit, F&& body, const std::source_location loc = std::source_location::current())
{
    try {
        body();
    } catch (...) {
        trace_detail::Where w(loc);
        w.unit = QString::fromUtf8(unit);
        trace_detail::reportCurrent(w, false);
    }
}
