/*
 * Installs a progress factory whose windows write each call into one shared TProgressLog instead
 * of showing anything; the recorder removes the factory when destroyed.
 */
#include "progressrecorder.h"

namespace {
class TRecordingWindow : public TBVProgress {
public:
    explicit TRecordingWindow(std::shared_ptr<TProgressLog> log) : log_(std::move(log)) {}
    void StartProgress(const QString& caption, bool bar, int max) override
    {
        ++log_->open;
        // For example StartProgress("Import", true, 10) logs "start:Import:1:10".
        log_->events << QStringLiteral("start:%1:%2:%3").arg(caption).arg(bar ? 1 : 0).arg(max);
    }
    void StatusProgress(const QString& text, int pos) override
    {
        log_->events << QStringLiteral("status:%1:%2").arg(text).arg(pos);
    }
    void FinishProgress() override
    {
        --log_->open;
        log_->events << QStringLiteral("finish");
    }
    int GetAtualPosition() const override { return 0; }
private:
    std::shared_ptr<TProgressLog> log_;
};
}

TProgressRecorder::TProgressRecorder()
{
    // The factory holds its own shared pointer, so windows keep the log alive.
    auto l = log;
    SetProgressFactory([l] { return std::make_unique<TRecordingWindow>(l); });
}

TProgressRecorder::~TProgressRecorder() { SetProgressFactory(nullptr); }
