#pragma once
// The users of the system (table USUARIO) and the login state of the running program. A user is
// identified only by an access code; the code is kept as a slow salted digest (AccessCodeDigest in
// libcrypt.h) and a user is found by the digest of the typed code. The program-wide instance
// (CaseUsuario()) also answers the permission test of every subsystem (BlockedModule) and of every
// record event (EventBlocked), and owns the permission catalogue shown by the permission editor.
//
// Permission identifiers are texts in braces: "{" + module ID + "}", "{MOD-ADD}", "{MOD-EDT}",
// "{MOD-DEL}", "{MOD-REP}", "{MOD-EXP}", "{MOD-IMP}", "{MOD-<action ID>}", "{MOD-<field ID>}" and the
// special ones ("{AJU-GLOBAL}", "{PDV-ACAO-GAVETA}" ...). A user's USU_PERM lists the blocked ones one
// after the other; an identifier is blocked when it occurs in that text, letter case ignored.
#include "libCase.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// One entry of the permission catalogue.
class TUserAccess {
public:
    QString Caption;       // "Bloquear ..."
    QString Description;   // "Impede ..."
    QString Category;      // a module's FORMNAME, or a fixed group ("Outras", "Caixa" ...)
    QString ID;            // the permission identifier
};

// What users need of the company and segment modules, installed by them (AdminInstall). Until they
// are installed: the company step does nothing, every segment condition holds and no module is
// adapted to the segment.
struct TUsuarioHooks {
    // Makes the logged company current and sets the current segment from its EMP_SEGMENTO (an empty
    // or unknown name gives the first segment). Called at each successful login.
    std::function<void(const QString& empresaUUID)> OpenLoggedCompany;
    // The company module used as the lookup of EMP_UUID (owned by the user module).
    std::function<std::unique_ptr<TCaseForm>()> MakeEmpresaLookup;
    // A segment test of the catalogue: "seg_pessoas", "seg_imobiliaria", "seg_formapaga",
    // "seg_vendas", "seg_financeiro", or "seg_letra:<button>" (e.g. "seg_letra:97").
    std::function<bool(const QString& condition)> SegmentHolds;
    // Adapts a module to the current segment (its enabled flag and items).
    std::function<void(TCaseForm* module)> ApplySegment;
};
void SetUsuarioHooks(TUsuarioHooks hooks);
const TUsuarioHooks& UsuarioHooks();

// The wait before a new try after repeated wrong codes: after five wrong codes in a row, each new
// try waits 1, 2, 4 ... up to 30 seconds. The waiter is injectable (tests record the waits instead
// of sleeping); the default keeps the windows alive while it waits.
using TLoginWaiter = std::function<void(std::chrono::milliseconds)>;
void SetLoginWaiter(TLoginWaiter waiter);
// The wait that comes before the next try after the given number of wrong codes in a row.
std::chrono::milliseconds LoginBackoff(int failuresInARow);

class TCaseUsuario : public TCaseForm {
public:
    TCaseUsuario();
    ~TCaseUsuario() override;

    std::unique_ptr<TCaseForm> EmpresaLookup;
    std::unique_ptr<TCaseForm> FuncionarioLookup;   // the employees module ("funcionario.xml")
    std::vector<std::unique_ptr<TUserAccess>> Permissions;

    // Login state (written only by Login and by the services mode).
    QString UsuarioUUID;
    QString EmpresaUUID;
    QString FuncionarioUUID;
    QString UsuarioNome;
    QString UsuarioPerm;
    QString UsuarioIdInterno;

    void Start() override;

    // The login dialog loop: true when a user was found and the login state filled; false when the
    // user cancelled.
    bool Login();
    // Opens the dataset on the user of this access code; true when found (the current record).
    // A row still holding the old SHA-1 text of the code is accepted once and rewritten.
    bool FindUser(const QString& code);
    // Developer access: true for the master user, or after the master's code.
    bool LoginDesenvolvedor();

    // Permissions.
    bool BlockedModule(const QString& id, bool offer);
    static bool BlockedModulePermissions(const QString& id, const QString& list);
    bool LoginModule(const QString& id);
    bool EventBlocked(TCaseForm* module, TCaseEventKind kind, TCaseItem* item, int phase);
    static QString GetIDForCaseAction(TCaseForm* module, TCaseAction* action);
    static QString GetIDForCaseField(TCaseForm* module, TCaseField* field);
    void CreateListPermissions();
    TUserAccess* FindModule(const QString& id);

    // Wrong codes in a row (the back-off counter; a found user resets it).
    int FailuresInARow() const { return failures_; }

private:
    void handler(TCaseForm* sender, const QString& id, TCaseEventKind kind, int phase, TCaseItem* item);
    void addModulePermissions(TCaseForm* module, bool simple);
    void addPermission(const QString& id, const QString& caption, const QString& description, const QString& category);
    // Shows the prompt (after the back-off wait); the typed code, or false when cancelled.
    bool askCode(const QString& title, QString& code);
    int failures_ = 0;
};

// The program-wide instance (made on first use, MainDatabase 1).
TCaseUsuario* CaseUsuario();
// Frees the program-wide instance (program end, tests).
void CaseUsuarioFree();
