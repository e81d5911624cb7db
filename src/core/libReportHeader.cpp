#include "libReportHeader.h"

#include <mutex>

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
}

TBVReportHeaderValues ReportHeaderValues()
{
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
