#pragma once
// The registry through which the main window reaches the modules, windows and calls of the layers
// above the shell. Each layer registers what it has built when the program starts (AdminInstall and
// the installers of the other layers); what is not registered yet answers as a module that this
// version does not have:
// - a module or window opened by name and missing: the information "Este módulo ainda não está
//   disponível nesta versão!";
// - a warning module missing: skipped, not counted;
// - a call missing: nothing happens.
#include <QString>
#include <QStringList>

#include <functional>

// The text shown when a module of the main window is not in this version.
QString ModuleMissingText();

// Opens a record module's list window or a window by its class name ("TCasePessoa", "TfrFiscal",
// "TExecSQL", "TFormSobre" ...). A missing one shows ModuleMissingText.
void RegisterModuleOpen(const QString& name, std::function<void()> open);
bool ModuleRegistered(const QString& name);
void ModuleOpen(const QString& name);

// Calls of other layers that the main window makes at fixed steps ("PontoEmAtraso",
// "TestaPDVAberto", "ContratoParcelaGeral" ...). A missing call does nothing; an error or the
// silent abort of the call travels to the caller.
void RegisterModuleCall(const QString& name, std::function<void()> call);
void ModuleCall(const QString& name);

// What a warning module tells the panel: whether it is enabled in the current segment (after
// starting it and applying the segment), and, when it is, its identifier, its display name and the
// count of its alert rows (after the company-sharing adjustment of its list window).
struct TBVWarningState {
    bool Enabled = false;
    QString ID;
    QString FormName;
    int Count = 0;
};
void RegisterWarningModule(const QString& name, std::function<TBVWarningState()> state);
bool WarningModuleRegistered(const QString& name);
// The 31 modules that may raise a warning, in the order the panel examines them.
const QStringList& WarningModuleNames();
// The state of one registered warning module; Enabled false for a missing one.
TBVWarningState WarningModuleState(const QString& name);

// The session the main window shows: the logged user, its company and segment, the login and the
// permission test. Installed by the administration layer; the defaults stand while it is missing.
struct TBVMainSession {
    // Whether the module button with this number (75 to 98) exists in the current segment.
    // Default: the buttons of every segment but the time clock (75, 76, 80, 81).
    std::function<bool(int)> SegLetra;
    // The logged user's name. Default: empty.
    std::function<QString()> UserName;
    // The logged company's city and state (EMP_ENDMUN, EMP_ENDUF), after making it current.
    // Default: both empty.
    std::function<void(QString& city, QString& uf)> CompanyCity;
    // Asks for a login; false when cancelled. Default: false (nothing changes).
    std::function<bool()> Login;
    // After a new login: records the user in the database and reloads the company's report header.
    // Default: nothing.
    std::function<void()> AfterLogin;
    // True when the permission is blocked for the logged user and no other user's access code
    // released it. Default: false.
    std::function<bool(const QString& permission)> BlockedModule;
};
void SetMainSession(const TBVMainSession& session);
const TBVMainSession& MainSession();

// Forgets every registration and the session (tests).
void ModulesReset();
