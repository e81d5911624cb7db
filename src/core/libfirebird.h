#pragma once
// Firebird server settings and management. The settings are process-wide values written by the
// program block before anything else runs.
#include <QString>

extern QString FirebirdSearchPath;   // candidate server folders, ";"-separated
extern QString FirebirdDatabase;     // full path of the database file
extern QString FirebirdInstance;     // "DefaultInstance" until the program block sets "BVGEST"
extern QString FirebirdUser;         // "SYSDBA"
extern QString FirebirdProtocol;     // "firebird"
extern int FirebirdPort;             // 3067
extern int FirebirdExecuteMode;      // 0

// The administrator password: a protected workstation setting (never shown, logged or written
// to a lasting file in the clear).
QString FirebirdPassword();
