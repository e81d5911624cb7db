#pragma once
// Records what core units show on the progress window (installed as the progress factory).
#include "libProgress.h"

#include <QStringList>

#include <memory>

struct TProgressLog {
    QStringList events;   // "start:<caption>:<bar>:<max>", "status:<text>:<pos>", "finish"
    int open = 0;         // windows started and not finished
};

class TProgressRecorder {
public:
    TProgressRecorder();
    ~TProgressRecorder();
    std::shared_ptr<TProgressLog> log = std::make_shared<TProgressLog>();
};
