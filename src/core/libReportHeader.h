#pragma once
// The company header printed on top of every page report and receipt: the logo file, four header
// lines and their alignment. The values are written after each login (and when the settings are
// applied) into one program-wide holder; every report job copies them when it is created, so a job
// running on a service thread never sees them change half-way.
#include "libEnum.h"

#include <QString>

#define BV_ENUM_LIST_TBVReportHeader(X) \
    X(rhLeft, "") \
    X(rhCenter, "") \
    X(rhRight, "")
BV_ENUM_DECLARE(TBVReportHeader, BV_ENUM_LIST_TBVReportHeader)

struct TBVReportHeaderValues {
    QString ReportLogoFile;
    QString ReportHeader1;
    QString ReportHeader2;
    QString ReportHeader3;
    QString ReportHeader4;
    TBVReportHeader ReportHeaderAlign = TBVReportHeader::rhLeft;
};

// A copy of the current values (thread-safe).
TBVReportHeaderValues ReportHeaderValues();
// Replaces all values (thread-safe).
void SetReportHeaderValues(const TBVReportHeaderValues& values);
// Sets only the alignment (the setting "cfgReportCab"); an empty name leaves it unchanged.
void SetReportHeaderAlign(const QString& identifierName);
// Empties the values (program end, tests).
void ClearReportHeaderValues();

// A thread of its own (a services request working for another company) may hold its own copy:
// while it is set, ReportHeaderValues() on that thread answers it. Cleared with the Clear form.
void SetThreadReportHeaderValues(const TBVReportHeaderValues& values);
void ClearThreadReportHeaderValues();

// The logo file of the printed forms of the fiscal documents (the same file as the report logo,
// set together with it after each login).
QString FiscalLogoFile();
void SetFiscalLogoFile(const QString& fileName);
