/*
 * Holds the installed progress window factory under a mutex. ProgressWindowCreate calls that
 * factory and falls back to a window that does nothing when no factory is set or the factory
 * returns null.
 */
#include "libProgressSeam.h"

#include <mutex>

namespace {
class THeadlessProgress : public TBVProgressWindow {
public:
    void StartProgress(const QString&, bool, int) override {}
    void StatusProgress(const QString&, int) override {}
    void FinishProgress() override {}
};

std::mutex gMutex;
TBVProgressWindowFactory gFactory;
}

void SetProgressWindowFactory(TBVProgressWindowFactory factory)
{
    std::lock_guard lock(gMutex);
    gFactory = std::move(factory);
}

std::unique_ptr<TBVProgressWindow> ProgressWindowCreate()
{
    // The factory is copied under the lock and called after the lock is released.
    TBVProgressWindowFactory f;
    {
        std::lock_guard lock(gMutex);
        f = gFactory;
    }
    if (f) {
        if (auto w = f()) return w;
    }
    return std::make_unique<THeadlessProgress>();
}
