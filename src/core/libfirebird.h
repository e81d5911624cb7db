#pragma once
// Firebird server settings and management. The settings are process-wide values written by the
// program block before anything else runs.
//
// The server is Debian's Firebird 3 server (/usr/sbin/firebird) run by the program itself from a
// private server root, the install root's "Firebird/" folder: its own firebird.conf (port
// FirebirdPort), security database and lock folder. The tools (gbak, gfix, isql-fb) run from
// argument vectors and receive the administrator's credentials through their environment.
#include <QString>
#include <QStringList>

#include <functional>

extern QString FirebirdSearchPath;   // candidate tool folders, ";"-separated
extern QString FirebirdDatabase;     // full path of the database file
extern QString FirebirdInstance;     // "DefaultInstance" until the program block sets "BVGEST"
extern QString FirebirdUser;         // "SYSDBA"
extern QString FirebirdProtocol;     // "firebird"
extern int FirebirdPort;             // 3067 (tests set a free port)
extern int FirebirdExecuteMode;      // 0

// The administrator password: a protected workstation setting kept enciphered in the owner-only
// file "Configura/firebird.ini" (section [Firebird], key Senha), "masterkey" until changed. A
// password written in the clear under the key NovaSenha is taken at the next read, enciphered
// into Senha and removed; the next install of the server (with the server stopped) sets it there.
QString FirebirdPassword();
void FirebirdSetPassword(const QString& password);
// The address the server listens on (setting [Firebird] RemoteBindAddress; empty = all).
QString FirebirdBindAddress();

// Where things are.
QString FirebirdDirectory();    // the server's folder ("/usr/sbin/"); "" when not installed
QString FirebirdExecutable();   // the server binary
bool FirebirdInstalled();
bool FirebirdRunning();         // the program's server answers on FirebirdPort
QString FirebirdVersion();      // "LI-V3.0.11.33637 Firebird 3.0"
QString FirebirdToolPath(const QString& tool);   // gbak, gfix, isql-fb ...; "" when missing
QString FirebirdServerRoot();   // the private server root, the install root's "Firebird/"
// The database string of the tools and of connections on this machine: "127.0.0.1/<port>:<file>"
// while the program's server runs, else the plain file (the embedded engine).
QString FirebirdDatabaseString(const QString& fileName);

// Tools. The templates are the switches and the operands [DATABASE] and [BACKUPNAME]; they run
// according to FirebirdExecuteMode. True when the tool ran and ended well.
bool FirebirdGBAK(const QString& backupName, const QString& parameters);
bool FirebirdGFIX(const QString& parameters);
void FirebirdBackup(const QString& backupName);
bool FirebirdRestore(const QString& backupName);
bool FirebirdCorrect(qint64& sizeBefore, qint64& sizeAfter);
bool FirebirdCompact(qint64& sizeBefore, qint64& sizeAfter);

// The server "service": the private server process.
void FirebirdInstallService();
void FirebirdUninstallService();
void FirebirdStartService();
void FirebirdStopService();

// System integration.
void FirebirdFirewall();
void FirebirdAddWindowsServiceList();
extern QString FirebirdServicesFile;   // "/etc/services"

void FirebirdExecuteScript(const QString& scriptName);
void FirebirdCreateDatabase();

// Test seams: the runner of the firewall commands and the administrator test.
using TFirebirdCommandRunner = std::function<int(const QString& program, const QStringList& arguments)>;
void SetFirebirdCommandRunner(TFirebirdCommandRunner runner);    // null: run for real
void SetFirebirdAdminCheck(std::function<bool()> isAdmin);       // null: effective uid 0

// At program end: the text settings are cleared.
void FirebirdClearSettings();
