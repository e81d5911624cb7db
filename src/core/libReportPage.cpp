/*
 * Holds the default page type as an atomic int that any thread may read or set.
 */
#include "libReportPage.h"

#include <atomic>

namespace {
std::atomic<int> gDefault{int(TBVReportPageType::rptInteira)};
}

TBVReportPageType DefaultPageType() { return TBVReportPageType(gDefault.load()); }
void SetDefaultPageTypeValue(TBVReportPageType pageType) { gDefault = int(pageType); }
