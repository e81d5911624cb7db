#pragma once
// Progress of long work, reachable from every layer. Core code (a database copy, an import ...)
// asks CreateProgress() for a reporter and drives it with Start/Status/Finish; the shell installs
// the progress window as the implementation. Without the shell, and on threads other than the
// main one, the reporter only records its calls (ProgressLog), which tests read.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TBVProgress {
public:
    virtual ~TBVProgress() = default;
    // Shows the progress with a caption and, when withBar, a bar running from 0 to maximum.
    virtual void StartProgress(const QString& caption, bool withBar, int maximum) = 0;
    // New status text and bar position; lets pending window messages run.
    virtual void StatusProgress(const QString& text, int position) = 0;
    // Closes the progress (harmless when it is not open).
    virtual void FinishProgress() = 0;
    // The bar's position, 0 when there is no bar.
    virtual int GetAtualPosition() const = 0;
};

// The recording reporter: appends "START <caption> <max>", "STATUS <text> <position>" and
// "FINISH" lines to the process-wide progress log.
class TBVRecordingProgress : public TBVProgress {
public:
    void StartProgress(const QString& caption, bool withBar, int maximum) override;
    void StatusProgress(const QString& text, int position) override;
    void FinishProgress() override;
    int GetAtualPosition() const override { return bar_ ? position_ : 0; }
private:
    bool bar_ = false;
    int position_ = 0;
};

using TBVProgressFactory = std::function<std::unique_ptr<TBVProgress>()>;
// Installs the factory used by CreateProgress (nullptr restores the recording reporter).
void SetProgressFactory(TBVProgressFactory factory);
// A new reporter from the installed factory; a recording one off the main thread.
std::unique_ptr<TBVProgress> CreateProgress();

// The process-wide log of the recording reporters (thread-safe).
QStringList ProgressLog();
void ProgressLogClear();

// A progress shown for the life of a scope: started by the constructor, finished by finish() or at
// the end of the scope, also when an error leaves it.
class TBVProgressScope {
public:
    TBVProgressScope(const QString& caption, bool withBar, int maximum) : p_(CreateProgress())
    {
        if (p_) p_->StartProgress(caption, withBar, maximum);
    }
    ~TBVProgressScope() { finish(); }
    void status(const QString& text, int position)
    {
        if (p_ && open_) p_->StatusProgress(text, position);
    }
    void finish()
    {
        if (p_ && open_) p_->FinishProgress();
        open_ = false;
    }
    TBVProgressScope(const TBVProgressScope&) = delete;
    TBVProgressScope& operator=(const TBVProgressScope&) = delete;
private:
    std::unique_ptr<TBVProgress> p_;
    bool open_ = true;
};
