/*
 * Keeps the program's command-line words in one list set by the program block, and reads the start
 * mode and the start delay from it, matching words without regard to case. Delay waits by elapsed
 * time while still processing events. The application object catches exceptions that escape event
 * delivery. An atomic flag records the request to end the program.
 */
#include "libApplication.h"

#include "libText.h"
#include "libtrace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>

namespace {
QStringList gArgs;
}

void ApplicationSetArguments(const QStringList& args) { gArgs = args; }
QStringList ApplicationArguments() { return gArgs; }

bool FindParam(const QString& name)
{
    return guardedNoDepth(false, [&] {
        const QString want = TextUpperCase(name);
        for (const QString& a : gArgs)
            if (TextUpperCase(a) == want) return true;
        return false;
    });
}

void Delay(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // The time is read before the pass, so Delay(0) still processes events once.
        const qint64 passStart = timer.elapsed();
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
        QThread::msleep(1);
        if (passStart >= milliseconds) break;
    }
}

TStartMode StartModeFromArguments()
{
    // Checked in this order, so "PONTO PDV" starts the time-clock mode.
    if (FindParam(QStringLiteral("PONTO"))) return TStartMode::Ponto;
    if (FindParam(QStringLiteral("PDV"))) return TStartMode::PDV;
    if (FindParam(QStringLiteral("TOOLS"))) return TStartMode::Tools;
    return TStartMode::Principal;
}

int StartDelayFromArguments(QString* invalid)
{
    int seconds = 0;
    if (invalid) invalid->clear();
    for (const QString& a : gArgs) {
        if (TextUpperCase(TextCopy(a, 1, 6)) != QLatin1String("DELAY=")) continue;
        // "delay= 12" gives 12. "DELAY=x" gives 0 with invalid "x", until a later valid value
        // clears it.
        const QString rest = TextTrim(TextCopy(a, 7, TextLength(a)));
        bool ok = false;
        const int v = rest.toInt(&ok);
        if (ok) {
            seconds = v;
            if (invalid) invalid->clear();
        } else {
            seconds = 0;
            if (invalid) *invalid = rest;
        }
    }
    return seconds;
}

bool TBVApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        trace_detail::reportCurrent(trace_detail::Where(std::source_location::current(), "ApplicationProperties1Exception"), false);
    }
    // Reached only after an exception was reported: the event counts as unhandled.
    return false;
}

namespace {
std::atomic<bool> gTerminated{false};
}

void ApplicationTerminate()
{
    gTerminated = true;
}

bool ApplicationTerminated() { return gTerminated; }
void ApplicationResetTerminated() { gTerminated = false; }
