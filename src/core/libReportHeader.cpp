/*
 * Keeps the report header values and the fiscal logo file name in function-local statics that
 * share one mutex. Readers get copies. A thread-local copy, when one is set, answers
 * ReportHeaderValues on its own thread without taking the lock. The setters always write the
 * shared values, never the thread's copy.
 */
#include "libReportHeader.h"

#include <mutex>
#include <optional>

BV_ENUM_REGISTER(TBVReportHeader, BV_ENUM_LIST_TBVReportHeader, TBVEnumTextKind::NamesOnly)

namespace {
std::mutex& headerMutex()
{
    static std::mutex m;
    return m;
}
TBVReportHeaderValues& headerValues()
{
    static TBVReportHeaderValues v;
    return v;
}
QString& fiscalLogo()
{
    static QString f;
    return f;
}
// Each thread has its own copy, so setting it on one thread never changes what other threads read.
thread_local std::optional<TBVReportHeaderValues> threadValues;
}

TBVReportHeaderValues ReportHeaderValues()
{
    // The thread's own copy takes precedence. It is read without the mutex because only this
    // thread touches it.
    if (threadValues) return *threadValues;
    std::lock_guard lock(headerMutex());
    return headerValues();
}

void SetReportHeaderValues(const TBVReportHeaderValues& values)
{
    std::lock_guard lock(headerMutex());
    headerValues() = values;
}

void SetReportHeaderAlign(const QString& identifierName)
{
    if (identifierName.trimmed().isEmpty())
        return;
    const auto align = TBVEnumHelper<TBVReportHeader>::StringToEnum(identifierName.trimmed());
    std::lock_guard lock(headerMutex());
    headerValues().ReportHeaderAlign = align;
}

void ClearReportHeaderValues()
{
    std::lock_guard lock(headerMutex());
    headerValues() = TBVReportHeaderValues();
}

void SetThreadReportHeaderValues(const TBVReportHeaderValues& values) { threadValues = values; }

void ClearThreadReportHeaderValues() { threadValues.reset(); }

QString FiscalLogoFile()
{
    std::lock_guard lock(headerMutex());
    return fiscalLogo();
}

void SetFiscalLogoFile(const QString& fileName)
{
    std::lock_guard lock(headerMutex());
    fiscalLogo() = fileName;
}
