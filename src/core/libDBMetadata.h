#pragma once
// Helpers shared by the operations of the database manager (libDB.cpp, libDBMetadata.cpp,
// libDBPump.cpp). The operations themselves are members of TBVDBManager (libDB.h).
#include "libtrace.h"

#include <QString>

#include <source_location>

namespace db_detail {

// Error-only guard of the database unit: reports under the unit "libdb" with the routine's name,
// keeps the message in the manager's last error and answers the default.
template <class T, class F>
T metaGuard(T def, F&& body, QString* lastError, bool* failed,
            const std::source_location loc = std::source_location::current())
{
    if (lastError) lastError->clear();
    if (failed) *failed = false;
    try {
        return body();
    } catch (...) {
        QString message;
        try {
            throw;
        } catch (const std::exception& e) {
            message = ExceptionMessage(e);
        } catch (...) {
            message = QStringLiteral("Erro desconhecido");
        }
        if (lastError) *lastError = message;
        if (failed) *failed = true;
        trace_detail::Where w(loc);
        w.unit = QStringLiteral("libdb");
        trace_detail::reportCurrent(w, false);
    }
    return def;
}

// A name from the system tables as a quoted SQL identifier (exact case, inner quotes doubled).
QString QuoteIdentifier(const QString& name);

}   // namespace db_detail
