#include "libfirebird.h"

QString FirebirdSearchPath;
QString FirebirdDatabase;
QString FirebirdInstance = QStringLiteral("DefaultInstance");
QString FirebirdUser = QStringLiteral("SYSDBA");
QString FirebirdProtocol = QStringLiteral("firebird");
int FirebirdPort = 3067;
int FirebirdExecuteMode = 0;

QString FirebirdPassword() { return QStringLiteral("masterkey"); }
