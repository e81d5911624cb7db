#pragma once
// The workstation's default page format of printed reports (rptInteira until the workstation
// settings set it at start-up).
#include "libEnumTypes.h"

TBVReportPageType DefaultPageType();
void SetDefaultPageTypeValue(TBVReportPageType pageType);
