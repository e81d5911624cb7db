#pragma once
// The database audit log (table LOGDB): one row per change of a record, written by the database's
// own audit triggers, never by the program; viewed through this module.
#include "uniDataLogDetalhes.h"

class TCaseLogDB : public TCaseLogBase {
public:
    TCaseLogDB();
};

// The program-wide instance (made on first use).
TCaseLogDB* CaseLogDB();
