#pragma once
// The query-speed log (table LOGSPEED): one row per timed query (module, statement, seconds).
#include "libDateTime.h"
#include "uniDataLogDetalhes.h"

class TBVDataset;

class TCaseLogSpeed : public TCaseLogBase {
public:
    TCaseLogSpeed();
    bool Timing = false;
    TDateTime StartTime = 0;
    // The stopwatch holds one start at a time: a second start restarts it; EndLogTime answers the
    // seconds since the start and stops it, 0 when it was not started.
    void StartLogTime();
    double EndLogTime();
    // One LOGSPEED row: the name, the statement with every single quote turned into a double quote,
    // and the seconds. The dataset form takes the dataset's statement (nothing without a dataset);
    // the module form the module's FORMNAME and dataset. Each reports its own errors and returns.
    void GeraLog(const QString& name, const QString& statement, double seconds);
    void GeraLog(const QString& name, TBVDataset* dataset, double seconds);
    void GeraLog(TCaseForm* module, double seconds);
};

TCaseLogSpeed* CaseLogSpeed();
