#pragma once
// The progress window as the core sees it. Core units open one through ProgressWindowCreate(); the shell
// installs a factory that makes the real small progress window, tests install a recorder. With
// no factory installed the window is headless (does nothing), as in the services mode.
#include <QString>

#include <functional>
#include <memory>

class TBVProgressWindow {
public:
    virtual ~TBVProgressWindow() = default;
    // Shows the window with the caption and, when asked, a bar from 0 to max.
    virtual void StartProgress(const QString& caption, bool bar, int max) = 0;
    // Puts the text into the label and moves the bar; pending window messages run.
    virtual void StatusProgress(const QString& text, int position) = 0;
    // Closes the window when one is open.
    virtual void FinishProgress() = 0;
};

using TBVProgressWindowFactory = std::function<std::unique_ptr<TBVProgressWindow>()>;
void SetProgressWindowFactory(TBVProgressWindowFactory factory);   // an empty factory restores the headless one
std::unique_ptr<TBVProgressWindow> ProgressWindowCreate();

// Closes the window on scope exit, also after an error.
class TBVProgressScope {
public:
    TBVProgressScope(const QString& caption, bool bar, int max) : w_(ProgressWindowCreate())
    {
        w_->StartProgress(caption, bar, max);
    }
    ~TBVProgressScope() { finish(); }
    void status(const QString& text, int position) { if (w_ && open_) w_->StatusProgress(text, position); }
    void finish()
    {
        if (w_ && open_) w_->FinishProgress();
        open_ = false;
    }
    TBVProgressScope(const TBVProgressScope&) = delete;
    TBVProgressScope& operator=(const TBVProgressScope&) = delete;
private:
    std::unique_ptr<TBVProgressWindow> w_;
    bool open_ = true;
};
