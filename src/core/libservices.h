#pragma once
// System services: asked of systemd where it runs the machine. Without systemd every service
// answers "not running" and no program path, without an error report.
#include <QString>

// True when the unit "<name>.service" exists and is active.
bool ServiceRunning(const QString& serviceName);
// The program path registered for the service, its quoting removed (see ServiceCommandPath).
QString ServiceFileName(const QString& serviceName);

// The program path of a registered command line: when it holds a double quote, everything up to
// and including the first one is dropped, then everything from the next one on. An unquoted
// command is answered as it is, switches included.
QString ServiceCommandPath(const QString& commandLine);
// True when systemd manages this machine.
bool ServiceManagerPresent();
