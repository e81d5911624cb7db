/*
 * Builds the database audit log module from logdb.xml, with one lazily made instance.
 */
#include "uniDataLogDB.h"

#include <memory>

TCaseLogDB::TCaseLogDB() : TCaseLogBase(QStringLiteral("logdb.xml")) {}

TCaseLogDB* CaseLogDB()
{
    static std::unique_ptr<TCaseLogDB> instance = std::make_unique<TCaseLogDB>();
    return instance.get();
}
