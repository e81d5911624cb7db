/*
 * Hands out progress reporters and keeps the process-wide log of recording ones; the factory and
 * the log share gMutex.
 */
#include "libProgress.h"

#include <QCoreApplication>
#include <QThread>

#include <mutex>

namespace {
std::mutex gMutex;
TBVProgressFactory gFactory;
QStringList gLog;

void logLine(const QString& line)
{
    std::lock_guard lock(gMutex);
    gLog << line;
}
}

void TBVRecordingProgress::StartProgress(const QString& caption, bool withBar, int maximum)
{
    bar_ = withBar;
    position_ = 0;
    // The maximum is logged only for a bar, and 0 otherwise.
    logLine(QStringLiteral("START %1 %2").arg(caption).arg(withBar ? maximum : 0));
}

void TBVRecordingProgress::StatusProgress(const QString& text, int position)
{
    // Without a bar the position is logged but not kept, so GetAtualPosition stays 0.
    if (bar_) position_ = position;
    logLine(QStringLiteral("STATUS %1 %2").arg(text).arg(position));
}

void TBVRecordingProgress::FinishProgress() { logLine(QStringLiteral("FINISH")); }

void SetProgressFactory(TBVProgressFactory factory)
{
    std::lock_guard lock(gMutex);
    gFactory = std::move(factory);
}

std::unique_ptr<TBVProgress> CreateProgress()
{
    // The factory is copied under the lock and called outside it; a null result also falls back to
    // recording.
    TBVProgressFactory factory;
    {
        std::lock_guard lock(gMutex);
        factory = gFactory;
    }
    QCoreApplication* app = QCoreApplication::instance();
    const bool mainThread = app && QThread::currentThread() == app->thread();
    if (factory && mainThread)
        if (auto p = factory()) return p;
    return std::make_unique<TBVRecordingProgress>();
}

QStringList ProgressLog()
{
    std::lock_guard lock(gMutex);
    // Returns a copy, so the log can keep growing while the caller reads it.
    return gLog;
}

void ProgressLogClear()
{
    std::lock_guard lock(gMutex);
    gLog.clear();
}
