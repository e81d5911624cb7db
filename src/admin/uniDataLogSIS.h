#pragma once
// The system log (table LOGSIS): one row per user operation, written through AddLog by the record
// event hub.
#include "uniDataLogDetalhes.h"

class TCaseLogSIS : public TCaseLogBase {
public:
    TCaseLogSIS();
    // Inserts one LOGSIS row for the logged company on the data module's connection, the details
    // prefixed by "IP: " + the workstation's address + CR LF. Reports its own errors and returns.
    static void AddLog(const QString& operation, const QString& module, const QString& details);
};

TCaseLogSIS* CaseLogSIS();
