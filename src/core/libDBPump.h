#pragma once
// Progress of the database copy (TBVDBManager::DataPump). The shell installs its progress window
// through SetDataPumpProgressFactory; without one the copy shows nothing.
#include <QString>

#include <functional>
#include <memory>

class TBVDataPumpProgress {
public:
    virtual ~TBVDataPumpProgress() = default;
    virtual void StartProgress(const QString& caption, bool withBar, int maximum) = 0;
    // New status text and bar position; lets pending window messages run.
    virtual void StatusProgress(const QString& text, int position) = 0;
    virtual void FinishProgress() = 0;
};

using TBVDataPumpProgressFactory = std::function<std::unique_ptr<TBVDataPumpProgress>()>;
// Installs the factory the copy asks for its progress (nullptr: no progress shown).
void SetDataPumpProgressFactory(TBVDataPumpProgressFactory factory);
