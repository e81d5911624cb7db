#pragma once
// The Firebird driver: the client library's own object interface (libfbclient). A blank host
// opens the database file with the embedded engine; otherwise "host/port:path" on a server.
#include "libDBDriver.h"
#include "libDateTime.h"

std::unique_ptr<TBVDriver> CreateFirebirdDriver();

// Firebird's day numbers (days since 17/11/1858) and times (1/10000 s of the day) to and from
// the program's date-time value.
TDateTime FirebirdToDateTime(int days, unsigned time);
void FirebirdFromDateTime(TDateTime value, int& days, unsigned& time);
