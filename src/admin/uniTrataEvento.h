#pragma once
// The common record event hub (the data module's TrataEvento): every record module's handler,
// except the users module's, hands each event here first and cancels the step with the silent
// abort when the hub answers true. Installed into the record framework by AdminInstall.
//
// The hub reaches the modules it applies through the hooks of TTrataEventoServices; each owner
// installs its own (users, settings, company, segments, till, payment methods). A hook left empty
// answers as the system does without that module: nobody blocked, settings empty, no sharing,
// no segment change, no till session to open, records free of payment locks, no special payment
// filter.
#include "libCase.h"

#include <QString>

#include <functional>

class TCaseLogSpeed;

struct TTrataEventoServices {
    // Permissions (users module): true refuses the step.
    std::function<bool(TCaseForm* module, TCaseEventKind kind, int phase, TCaseItem* item)> EventBlocked;
    // Settings of the whole database (settings module).
    std::function<QString(const QString& key)> GetConfigValue;
    std::function<bool(const QString& key)> GetConfigValueBool;
    // Company sharing and the company module itself (company module).
    std::function<void(TCaseForm* module, TCaseEventKind kind, int phase, TCaseItem* item)> AdjustCompartilha;
    std::function<TCaseForm*()> EmpresaModule;
    // The business segment's view of a module (segments).
    std::function<void(TCaseForm* module)> SegApplyCase;
    // Till sessions: whether the module's records belong to a till session (without the hook: the
    // module is not "PDV" and one of its fields is a PDV_UUID column), and the rule that leads a
    // user who must work with an open till to open one.
    std::function<bool(TCaseForm* module)> TemPDV;
    std::function<void()> TestaPDVAberto;
    // Payments: whether the current record may be changed or deleted; the special payment methods
    // filter of the logged user and its removal from a list statement.
    std::function<bool(TCaseForm* module)> PagamentoPodeAlterarExcluir;
    std::function<QString()> BloqFormasEspeciais;
    std::function<QString(const QString& sql)> RemoveFormasEspeciais;
    // The audit row writer (TCaseLogSIS::AddLog when empty) and the query-speed log module (none:
    // dataset openings are not timed).
    std::function<void(const QString& operation, const QString& module, const QString& details)> AddLog;
    TCaseLogSpeed* LogSpeed = nullptr;
};

// The hub's hooks (one set for the program).
TTrataEventoServices& TrataEventoServices();

// The hub. True cancels the step.
bool TrataEvento(TCaseForm* module, const QString& id, TCaseEventKind kind, int phase, TCaseItem* item);

// The ID of the module whose dataset opening is being timed (empty when none).
QString SpeedLogModuleID();

// The special payment methods filter as the payments module writes it.
extern const char* const FormasEspeciaisFiltro;   // " AND ( FORMAPAGA.FOR_ESPECIAL = 0 )"
