/*
 * Manages the user module: a lazily created record form over USUARIO with company and employee
 * lookups, the login prompts, and the list of permission entries. Login, LoginDesenvolvedor and
 * LoginModule each prompt through askCode and look the code up in FindUser by its salted digest.
 * All three share one failure counter, and the length of the current run of failures sets a
 * growing wait. A block is a braced ID searched for inside a user's USU_PERM text. EventBlocked
 * maps each record event to such an ID, and handler, installed as the event hook by Start, also
 * guards built-in users and hashes codes on save.
 */
#include "uniDataUsuario.h"

#include "datamodule.h"
#include "formUsuLogin.h"
#include "libApplication.h"
#include "libDB.h"
#include "libDBDataset.h"
#include "libDialogSeam.h"
#include "libcrypt.h"
#include "libtrace.h"

#include <QLineEdit>

namespace {
// Empty until SetUsuarioHooks runs. Each hook is tested before it is called, so an unset hook is
// simply skipped.
TUsuarioHooks gHooks;
// The wait used between login tries; SetLoginWaiter can replace it.
TLoginWaiter gWaiter = [](std::chrono::milliseconds ms) { Delay(int(ms.count())); };
// The instance behind CaseUsuario. CaseUsuarioFree destroys it, and the next CaseUsuario call
// builds a fresh one.
std::unique_ptr<TCaseUsuario> gUsuario;

// Marks the internal master user. LoginDesenvolvedor compares USU_UUID with it, and handler
// compares USU_IDINTERNO with it when editing or deleting.
const QString kMaster = QStringLiteral("IDMASTER");

// Wraps a text as an SQL literal and doubles each single quote, so d'agua becomes 'd''agua'.
QString Quoted(QString s) { return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\''); }

// The digest a user is looked up by travels as a bound parameter.
const QString kDigestParam = QStringLiteral("BV_SENHA");

// Sets or clears the access-denied flag on the named field of module m. A name that matches no
// field is ignored.
void SetDenied(TCaseForm* m, const char* name, bool denied)
{
    if (TCaseField* f = m->FieldByName(QString::fromLatin1(name))) {
        if (denied) f->OPTIONS.Include(cfoAccessDenied);
        else f->OPTIONS.Exclude(cfoAccessDenied);
    }
}

// With no SegmentHolds hook, every condition counts as met, so every conditional entry is listed.
bool Holds(const QString& condition) { return gHooks.SegmentHolds ? gHooks.SegmentHolds(condition) : true; }
} // namespace

// Only the constructor reads MakeEmpresaLookup, so hooks must be set before the first CaseUsuario
// call for the company lookup to take effect.
void SetUsuarioHooks(TUsuarioHooks hooks) { gHooks = std::move(hooks); }
const TUsuarioHooks& UsuarioHooks() { return gHooks; }
void SetLoginWaiter(TLoginWaiter waiter)
{
    // An empty waiter restores the default Delay, so gWaiter is never empty when askCode calls it.
    gWaiter = waiter ? std::move(waiter) : TLoginWaiter([](std::chrono::milliseconds ms) { Delay(int(ms.count())); });
}

// Eight failures in a row give step 3, and 1000 << 3 is 8000 ms. Capping the step at 5 keeps the
// shift small for any failure count before the 30000 ms cap applies.
std::chrono::milliseconds LoginBackoff(int failuresInARow)
{
    if (failuresInARow < 5) return std::chrono::milliseconds(0);
    const int step = std::min(failuresInARow - 5, 5);   // 1, 2, 4, 8, 16, then 30 seconds
    return std::chrono::milliseconds(std::min(30000, 1000 << step));
}

TCaseUsuario* CaseUsuario()
{
    // Built on first use. MainDatabase 1 is the same mark CreateListPermissions uses to choose
    // modules.
    if (!gUsuario) {
        gUsuario = std::make_unique<TCaseUsuario>();
        gUsuario->MainDatabase = 1;
    }
    return gUsuario.get();
}

void CaseUsuarioFree() { gUsuario.reset(); }

// ---------------------------------------------------------------------------------------------
TCaseUsuario::TCaseUsuario()
{
    DefinitionFile = QStringLiteral("usuario.xml");
    // A MakeEmpresaLookup hook may supply the company lookup. With no hook, or when it returns
    // null, a plain form on empresa.xml is used instead.
    if (gHooks.MakeEmpresaLookup) EmpresaLookup = gHooks.MakeEmpresaLookup();
    if (!EmpresaLookup) {
        EmpresaLookup = std::make_unique<TCaseForm>();
        EmpresaLookup->DefinitionFile = QStringLiteral("empresa.xml");
    }
    FuncionarioLookup = std::make_unique<TCaseForm>();
    FuncionarioLookup->DefinitionFile = QStringLiteral("funcionario.xml");
}

// Releases the permission entries and both lookups in this destructor, before the base class
// destructor runs.
TCaseUsuario::~TCaseUsuario()
{
    Permissions.clear();
    EmpresaLookup.reset();
    FuncionarioLookup.reset();
}

void TCaseUsuario::Start()
{
    // Returns at once once Started is set, so every entry point can call Start first without
    // repeating the setup.
    if (Started) return;
    if (dmDados() && dmDados()->DBManager) DBManager = dmDados()->DBManager.get();
    // Routes every record event of this module to handler, which applies the blocks and the
    // user-record rules.
    OnCaseEvent = [this](TCaseForm* sender, const QString& id, TCaseEventKind kind, int phase, TCaseItem* item) {
        handler(sender, id, kind, phase, item);
    };
    TCaseForm::Start();
    // A lookup that has no connection of its own shares this module's connection.
    for (TCaseForm* lookup : {EmpresaLookup.get(), FuncionarioLookup.get()})
        if (lookup && !lookup->DBManager) lookup->DBManager = DBManager;
    if (TCaseField* f = FieldByName(QStringLiteral("EMP_UUID"))) f->LookupModule = EmpresaLookup.get();
    if (TCaseField* f = FieldByName(QStringLiteral("FUN_UUID"))) f->LookupModule = FuncionarioLookup.get();
    if (TCaseField* f = FieldByName(QStringLiteral("USU_PERM"))) f->WIDTH = 700;
}

// ---------------------------------------------------------------------------------------------
// Login.

bool TCaseUsuario::FindUser(const QString& code)
{
    // On success the dataset is left on the found user's row, which Login, LoginDesenvolvedor and
    // LoginModule then read. An empty digest or an unknown code gives false.
    return guarded(false, [&] {
        Start();
        if (!DBManager) RaiseError(QStringLiteral("Base de dados não disponível!"));
        // The installation salt is read on each lookup. Without it no digest can be formed, so the
        // lookup ends with an error instead of a match.
        const QString salt = AccessSalt(*DBManager);
        if (salt.isEmpty()) RaiseError(QStringLiteral("Não foi possível ler a chave de segurança da instalação!"));
        const QString digest = AccessCodeDigest(code, salt);
        if (digest.isEmpty()) return false;
        const QString where = QStringLiteral("WHERE USUARIO.USU_PASSWORD = :") + kDigestParam;
        // Creates the dataset on first use, rebinds the digest parameter and reopens. It gives
        // true only when at least one row came back.
        auto openOn = [&](const QString& d) {
            if (!Dataset) CreateDataset();
            Dataset->Params().insert(kDigestParam, d);
            return OpenDataset(where) && !Dataset->IsEmpty();
        };
        // The row found by the query is compared again, in constant time, against the stored text,
        // so the comparison does not reveal how many leading characters agreed.
        if (openOn(digest)
            && ConstantTimeEquals(GetFieldValueStr(QStringLiteral("USU_PASSWORD")), digest))
            return true;
        // A row still holding the old SHA-1 text: accepted once and rewritten in the new form.
        const QString legacy = EncryptSha1(code);
        if (legacy.isEmpty()) return false;
        if (!openOn(legacy) || !ConstantTimeEquals(GetFieldValueStr(QStringLiteral("USU_PASSWORD")), legacy))
            return false;
        // The key of the old-form row, so the rewrite touches only this user.
        const QString key = GetFieldValueStr(QStringLiteral("USU_UUID"));
        {
            // The rewrite runs inside a transaction. Its WHERE clause also requires the old
            // digest, so a row changed in the meantime updates 0 rows and the method returns false
            // before Commit.
            TBVTransaction tr(DBManager->Connection);
            int rows = 0;
            if (!DBManager->ExecuteSQL(QStringLiteral("UPDATE USUARIO SET USU_PASSWORD = :NOVO "
                                                      "WHERE USU_UUID = :USU_UUID AND USU_PASSWORD = :ANTIGO"),
                                       rows,
                                       {{QStringLiteral("NOVO"), digest},
                                        {QStringLiteral("USU_UUID"), key},
                                        {QStringLiteral("ANTIGO"), legacy}})
                || rows != 1)
                return false;
            tr.Commit();
        }
        // Reopens on the new digest so the dataset again holds the user's row, now in its
        // rewritten form.
        return openOn(digest) && ConstantTimeEquals(GetFieldValueStr(QStringLiteral("USU_PASSWORD")), digest);
    });
}

bool TCaseUsuario::askCode(const QString& title, QString& code)
{
    // Shows the code prompt and writes the typed code back. It answers false when the prompt is
    // cancelled, and then there is no wait.
    TfrUsuLogin prompt;
    if (!title.isEmpty()) prompt.SetTitle(title);
    // A retry opens the prompt already filled with the previous text.
    if (!code.isEmpty()) prompt.edSenha->setText(code);
    if (!prompt.Execute()) return false;
    code = prompt.Code();
    // Repeated wrong codes: each new try waits longer.
    const auto wait = LoginBackoff(failures_);
    if (wait.count() > 0) gWaiter(wait);
    return true;
}

namespace {
// Counts the wrong codes in a row of one user module.
struct TryCounter {
    // Refers to the module's own failures_, so Login, LoginDesenvolvedor and LoginModule all add
    // to and clear the same count.
    int& failures;
    // A found user resets the run to 0; each miss adds 1.
    void Result(bool found) { failures = found ? 0 : failures + 1; }
};
} // namespace

bool TCaseUsuario::Login()
{
    return guarded(false, [&] {
        QString code;
        TryCounter counter{failures_};
        // Repeats until a code finds a user or the prompt is cancelled. code keeps the last typed
        // text between passes.
        for (;;) {
            if (!askCode(QString(), code)) return false;
            const bool found = FindUser(code);
            counter.Result(found);
            if (found) break;
            DialogError(QStringLiteral("Senha de acesso inválida!"));
        }
        // The dataset still holds the row FindUser found, and these fields become the session's
        // identity.
        UsuarioUUID = GetKeyValue();
        EmpresaUUID = GetFieldValueStr(QStringLiteral("EMP_UUID"));
        FuncionarioUUID = GetFieldValueStr(QStringLiteral("FUN_UUID"));
        UsuarioNome = GetFieldValueStr(QStringLiteral("USU_NOME"));
        UsuarioPerm = GetFieldValueStr(QStringLiteral("USU_PERM"));
        UsuarioIdInterno = GetFieldValueStr(QStringLiteral("USU_IDINTERNO"));
        if (gHooks.OpenLoggedCompany) gHooks.OpenLoggedCompany(EmpresaUUID);
        // A list that was already built is rebuilt after login. A list never built is left for
        // FindModule to build on demand.
        if (!Permissions.empty()) CreateListPermissions();
        return true;
    });
}

bool TCaseUsuario::LoginDesenvolvedor()
{
    return guarded(false, [&] {
        // A session already logged in as the master passes without a prompt.
        if (UsuarioUUID == kMaster) return true;
        QString code;
        if (!askCode(QStringLiteral("Acesso do Desenvolvedor"), code)) return false;
        const bool found = FindUser(code);
        TryCounter{failures_}.Result(found);
        if (!found) {
            DialogError(QStringLiteral("Código ou senha de acesso inválida!"));
            return false;
        }
        // A valid code that belongs to any other user answers false, without an error message.
        return GetFieldValueStr(QStringLiteral("USU_UUID")) == kMaster;
    });
}

// ---------------------------------------------------------------------------------------------
// Permissions.

bool TCaseUsuario::BlockedModulePermissions(const QString& id, const QString& list)
{
    // Case-insensitive substring test. IDs carry their braces, so {CLIENTE} is not found inside
    // {CLIENTE-ADD}, while {sis-executasql} is found in {SIS-EXECUTASQL}{SIS-IMPORTAANTIGO}.
    return list.toUpper().contains(id.toUpper());
}

bool TCaseUsuario::BlockedModule(const QString& id, bool offer)
{
    const bool blocked = BlockedModulePermissions(id, UsuarioPerm);
    // With offer set, a blocked ID can be unlocked for this one call by typing the code of a user
    // who is not blocked there.
    if (blocked && offer) return !LoginModule(id);
    return blocked;
}

bool TCaseUsuario::LoginModule(const QString& id)
{
    return guarded(false, [&] {
        bool allowed = false;
        QString code;
        if (askCode(QStringLiteral("Acesso ao Módulo/Função"), code)) {
            // FindUser moves the dataset to the typed user's row. Only that user's USU_PERM is
            // consulted, and the session fields set by Login stay as they were.
            const bool found = FindUser(code);
            TryCounter{failures_}.Result(found);
            if (found)
                allowed = !BlockedModulePermissions(id, GetFieldValueStr(QStringLiteral("USU_PERM")));
            else
                DialogError(QStringLiteral("Senha de acesso inválida!"));
        }
        // Any refusal, including a cancelled prompt, names the blocking entry. FindModule shows
        // its own error when the ID is not in the list.
        if (!allowed) {
            if (TUserAccess* entry = FindModule(id))
                DialogError(QStringLiteral("O usuário não tem permissão para acessar o módulo ou função!\r\n"
                                           "Bloqueio encontrado: \"")
                            + entry->Caption + QLatin1Char('"'));
        }
        return allowed;
    });
}

QString TCaseUsuario::GetIDForCaseAction(TCaseForm* module, TCaseAction* action)
{
    // Module CLIENTE and action ENVIAR give {CLIENTE-ENVIAR}, the same ID addModulePermissions
    // lists for that action.
    return QLatin1Char('{') + module->ID + QLatin1Char('-') + action->ID + QLatin1Char('}');
}

QString TCaseUsuario::GetIDForCaseField(TCaseForm* module, TCaseField* field)
{
    return QLatin1Char('{') + module->ID + QLatin1Char('-') + field->GetID() + QLatin1Char('}');
}

bool TCaseUsuario::EventBlocked(TCaseForm* module, TCaseEventKind kind, TCaseItem* item, int phase)
{
    bool result = false;
    guarded([&] {
        // Only phase 0 is checked, and a null module blocks nothing.
        if (phase != 0 || !module) return;
        // Each event kind adds its suffix to this prefix; an insert on CLIENTE, for example, tests
        // {CLIENTE-ADD}.
        const QString mod = QLatin1Char('{') + module->ID;
        auto blocked = [&](const QString& id) { return BlockedModule(id, true); };
        switch (kind) {
        case cekUpdateControl:
            // Never blocks the event. It only flags an editable input field as access denied,
            // without prompting, using the same field rule by which addModulePermissions lists
            // fields.
            if (auto* f = dynamic_cast<TCaseField*>(item);
                f && f->OPTIONS.Has(cfoShowInInput) && !f->OPTIONS.Has(cfoReadOnly)) {
                if (BlockedModule(GetIDForCaseField(module, f), false)) f->OPTIONS.Include(cfoAccessDenied);
                else f->OPTIONS.Exclude(cfoAccessDenied);
            }
            return;
        case cekView:
        case cekInput: result = blocked(mod + QLatin1Char('}')); return;
        case cekInsert: result = blocked(mod + QStringLiteral("-ADD}")); return;
        case cekEdit:
        case cekEditField: result = blocked(mod + QStringLiteral("-EDT}")); return;
        case cekDelete:
            // A delete is refused by the whole-module block or by the delete-only block. The
            // second is tried only when the first passed or was unlocked, so up to two prompts can
            // appear.
            result = blocked(mod + QLatin1Char('}'));
            if (!result) result = blocked(mod + QStringLiteral("-DEL}"));
            return;
        case cekAction:
            if (auto* a = dynamic_cast<TCaseAction*>(item)) result = blocked(GetIDForCaseAction(module, a));
            return;
        case cekReport: result = blocked(mod + QStringLiteral("-REP}")); return;
        case cekExport: result = blocked(mod + QStringLiteral("-EXP}")); return;
        case cekImportFile: result = blocked(mod + QStringLiteral("-IMP}")); return;
        default: return;
        }
    });
    return result;
}

TUserAccess* TCaseUsuario::FindModule(const QString& id)
{
    return guarded(static_cast<TUserAccess*>(nullptr), [&]() -> TUserAccess* {
        // Builds the list on first use. The search runs from the end, so of two entries with one
        // ID the later one wins. A missing ID shows an error and gives null.
        if (Permissions.empty()) CreateListPermissions();
        for (auto it = Permissions.rbegin(); it != Permissions.rend(); ++it)
            if ((*it)->ID == id) return it->get();
        DialogError(QStringLiteral("Não foi possível localizar a permissão ") + id + QLatin1Char('!'));
        return nullptr;
    });
}

void TCaseUsuario::addPermission(const QString& id, const QString& caption, const QString& description,
                                 const QString& category)
{
    auto e = std::make_unique<TUserAccess>();
    e->ID = id;
    e->Caption = caption;
    e->Description = description;
    e->Category = category;
    Permissions.push_back(std::move(e));
}

void TCaseUsuario::addModulePermissions(TCaseForm* module, bool simple)
{
    // The module is started and adjusted by the ApplySegment hook before Enabled is read, so a
    // module the hook disables gets no entries.
    if (!module->Started) module->Start();
    if (gHooks.ApplySegment) gHooks.ApplySegment(module);
    if (!module->Enabled) return;
    const QString T = module->FORMNAME;
    const QString I = QLatin1Char('{') + module->ID;
    addPermission(I + QLatin1Char('}'), QStringLiteral("Bloquear Controle de ") + T,
                  QStringLiteral("Impede a inclusão, alteração e exclusão de ") + T + QStringLiteral(" no sistema"), T);
    // A simple module gets only its whole-module block.
    if (simple) return;
    const QString notAccess = QStringLiteral(" no sistema, mas não restringe acesso ao módulo");
    if (module->VISIBLEBUTTONS.Has(cfbInsert))
        addPermission(I + QStringLiteral("-ADD}"), QStringLiteral("Bloquear Inclusão de ") + T,
                      QStringLiteral("Impede a inclusão de ") + T + notAccess, T);
    if (module->VISIBLEBUTTONS.Has(cfbEdit))
        addPermission(I + QStringLiteral("-EDT}"), QStringLiteral("Bloquear Alteração de ") + T,
                      QStringLiteral("Impede a alteração de ") + T + notAccess, T);
    if (module->VISIBLEBUTTONS.Has(cfbDelete))
        addPermission(I + QStringLiteral("-DEL}"), QStringLiteral("Bloquear Exclusão de ") + T,
                      QStringLiteral("Impede a exclusão de ") + T + notAccess, T);
    if (!module->Reports.empty())
        addPermission(I + QStringLiteral("-REP}"), QStringLiteral("Bloquear Impressão de Relatórios em ") + T,
                      QStringLiteral("Impede a impressão de relatórios no controle de ") + T
                          + QStringLiteral(", mas não restringe acesso ao módulo"),
                      T);
    // The export and import entries follow the insert button; they have no buttons of their own.
    if (module->VISIBLEBUTTONS.Has(cfbInsert)) {
        addPermission(I + QStringLiteral("-EXP}"), QStringLiteral("Bloquear Exportação de ") + T,
                      QStringLiteral("Impede a exportação de ") + T + QStringLiteral(" no sistema"), T);
        addPermission(I + QStringLiteral("-IMP}"), QStringLiteral("Bloquear Importação de ") + T,
                      QStringLiteral("Impede a importação de ") + T + QStringLiteral(" no sistema"), T);
    }
    // One entry per active action, and below it one per active, editable input field, with IDs
    // from GetIDForCaseAction and GetIDForCaseField.
    for (const auto& a : module->Actions) {
        if (!a->Active) continue;
        const QString D = QLatin1Char('"') + a->DISPLAYTEXT + QLatin1Char('"');
        addPermission(GetIDForCaseAction(module, a.get()), T + QStringLiteral(" - Bloquear Acesso à Ação ") + D,
                      QStringLiteral("Impede que a ação/operação ") + D + QStringLiteral(" seja executada."), T);
    }
    for (const auto& f : module->Fields) {
        if (!f->GetActive() || !f->OPTIONS.Has(cfoShowInInput) || f->OPTIONS.Has(cfoReadOnly)) continue;
        const QString N = f->DISPLAYNAME;
        addPermission(GetIDForCaseField(module, f.get()), T + QStringLiteral(" - Bloquear Acesso ao Campo ") + N,
                      QStringLiteral("Impede a alteração do campo ") + N + QStringLiteral(", mas não restringe acesso ao módulo"),
                      T);
    }
}

void TCaseUsuario::CreateListPermissions()
{
    guarded([&] {
        // Rebuilt from scratch on each call, so entries never pile up across repeated logins.
        Permissions.clear();
        static const QStringList skipped = {QStringLiteral("PDVTOTAL"), QStringLiteral("PRODUTOEMPRESA")};
        static const QStringList simples = {
            QStringLiteral("AJUSTE"), QStringLiteral("COMANDABLOQUEIO"), QStringLiteral("DOCEMITIDO"), QStringLiteral("ETIQUETA"),
            QStringLiteral("ETIQUETALAYOUT"), QStringLiteral("IBPT"), QStringLiteral("LOGDB"), QStringLiteral("LOGDFE"),
            QStringLiteral("PDVCANCELA"), QStringLiteral("PDVLOG"), QStringLiteral("USUARIO"), QStringLiteral("XMLHISTORICO")};
        // A copy: starting a module may create others.
        const std::vector<TCaseForm*> modules = CaseModuleList();
        // Only modules with MainDatabase 1 are listed. Skipped modules are still started, since
        // the skip check comes after Start.
        for (TCaseForm* m : modules) {
            if (!m || m->MainDatabase != 1) continue;
            if (!m->Started) m->Start();
            if (skipped.contains(m->ID)) continue;
            addModulePermissions(m, simples.contains(m->ID));
        }
        struct Special {
            const char* id;
            const char* condition;   // empty: always
            const char* caption;
            const char* description;
        };
        const QString outras = QStringLiteral("Outras");
        static const Special others[] = {
            {"{LEM-VINCULADOS}", "", "Bloquear acesso ao cadastro de lembretes vinculados a outros funcionários",
             "Impede o acesso ao cadastro de lembretes vinculados a outros funcionários."},
            {"{PES-INATIVOS}", "seg_pessoas", "Bloquear acesso ao cadastro de clientes e fornecedores inativos",
             "Impede o acesso ao cadastro de clientes e fornecedores inativos, mas não impede ve-los noutros módulos"},
            {"{PES-VINCULADOS}", "seg_pessoas", "Bloquear acesso ao cadastro de clientes vinculados a outros funcionários",
             "Impede o acesso ao cadastro de clientes vinculados a outros funcionários, de suas ligações e visitas, mas não "
             "impede ve-los e selecioná-los em outros módulos."},
            {"{IMO-VINCULADOS}", "seg_imobiliaria", "Bloquear acesso ao cadastro de imóveis vinculados a outros funcionários",
             "Impede o acesso ao cadastro de imóveis vinculados a outros funcionários, mas não impede ve-los e selecioná-los "
             "em outros módulos."},
            {"{VIS-VINCULADOS}", "seg_imobiliaria", "Bloquear acesso ao cadastro de visitas vinculadas a outros funcionários",
             "Impede o acesso ao cadastro de visitas vinculadas a outros funcionários."},
            {"{LIG-VINCULADOS}", "seg_pessoas", "Bloquear acesso ao cadastro de ligações vinculadas a outros funcionários",
             "Impede o acesso ao cadastro de ligações vinculadas a outros funcionários."},
            {"{PON-BATERPONTO}", "seg_letra:97", "Bloquear acesso à função registrar ponto",
             "Impede que o usuário tenha acesso à função \"Registrar Ponto\" na tela principal, mas não impede a função "
             "ponto rápido e nem o acesso ao controle de pontos"},
            {"{PON-FORMAESPECIAL}", "seg_formapaga", "Bloquear uso de formas marcadas como especiais",
             "Impede que o usuário selecione formas de pagamento consideradas especiais, de forma que possa limitar as "
             "formas que ele pode usar"},
            {"{VEN-LIMITEDESCONTO}", "seg_vendas", "Bloquear vendas com desconto acima do limite",
             "Impede que o usuário conceda desconto acima do limite estipulado nas configurações"},
        };
        // An empty condition always adds the entry; otherwise the SegmentHolds hook decides.
        for (const Special& s : others)
            if (!*s.condition || Holds(QString::fromLatin1(s.condition)))
                addPermission(QString::fromUtf8(s.id), QString::fromUtf8(s.caption), QString::fromUtf8(s.description), outras);

        // The point-of-sale buttons: a button's caption gives the description unless one is given.
        struct Pdv {
            const char* id;
            const char* caption;
            const char* button;        // caption of the button, or null
            const char* description;   // given description, or null
        };
        static const Pdv pdv[] = {
            {"{PDV-ACAO-MAISMENOS}", "Bloquear alteração direta da quantidade", nullptr,
             "Impede que um funcionário clique nos botões \"+\" e \"-\" (alterar quantidade)."},
            {"{PDV-ACAO-FUNCOES}", "Bloquear acesso as funções", "FUNÇÕES", nullptr},
            {"{PDV-ACAO-RETAGUARDA}", "Bloquear acesso ao retaguarda", "RETAGUARDA", nullptr},
            {"{PDV-ACAO-KIT}", "Bloquear inclusão de kits", "ADICIONAR KIT", nullptr},
            {"{PDV-ACAO-AGRUPAR}", "Bloquear agrupamento de produtos", "AGRUPAR PRODUTOS", nullptr},
            {"{PDV-ACAO-ALTERAPRODUTO}", "Bloquear alteração do produto", "ALTERA PRODUTO", nullptr},
            {"{PDV-ACAO-ALTERACOMANDA}", "Bloquear alteração da comanda", "ALTERA COMANDA", nullptr},
            {"{PDV-ACAO-PIZZA}", "Bloquear montagem de pizza", "MONTAR PIZZA", nullptr},
            {"{PDV-ACAO-TRANSFERE}", "Bloquear transferência de produtos entre comandas", "TRANSFERIR PRODUTO DE COMANDA", nullptr},
            {"{PDV-ACAO-ABRECOMANDA}", "Bloquear abertura de comandas", nullptr,
             "Impede que um funcionário abra uma comanda no PDV, porém não se aplica a comanda padrão."},
            {"{PDV-ACAO-CANCELA}", "Bloquear exclusão ou cancelamento de movimentos no PDV", nullptr,
             "Impede que um funcionário consiga cancelar uma comanda, seus produtos, uma NFC-e ou um CF-e pelo botão CANCELAR."},
            {"{PDV-ACAO-CLIENTE}", "Bloquear acesso a troca de cliente / consulta de cliente", "CLIENTE", nullptr},
            {"{PDV-ACAO-PRECO}", "Bloquear acesso a consulta de preços", "CONSULTAR PREÇO", nullptr},
            {"{PDV-ACAO-FINANCEIRO}", "Bloquear acesso ao módulo financeiro", "FINANCEIRO", nullptr},
            {"{PDV-ACAO-FUNCIONARIO}", "Bloquear acesso a troca de funcionário / consulta de funcionário", "FUNCIONÁRIO", nullptr},
            {"{PDV-ACAO-GAVETA}", "Bloquear acesso a gaveta", "GAVETA", nullptr},
            {"{PDV-ACAO-GERCOMANDAS}", "Bloquear acesso a tela de gestão de comandas", "GERENCIAR COMANDAS", nullptr},
            {"{PDV-ACAO-IMPRIMIR}", "Bloquear acesso as funções de impressão", "IMPRIMIR", nullptr},
            {"{PDV-ACAO-TEF}", "Bloquear acesso as funções de integração tef", "INTEGRAÇÃO TEF", nullptr},
            {"{PDV-ACAO-ABREPDV}", "Bloquear acesso a função de abertura e fechamento de PDV", "ABERTURA/FECHAMENTO DE PDV", nullptr},
            {"{PDV-ACAO-BLOQUEIO}", "Bloquear acesso a função que bloqueia/desbloqueia o PDV", "BLOQUEAR/DESBLOQUEAR", nullptr},
            {"{PDV-ACAO-ENTREGA}", "Bloquear acesso ao controle de entregas pelo PDV", "ENTREGAS", nullptr},
            {"{PDV-ACAO-CONTINGENCIA}", "Bloquear ativação rápida da contingência da NFC-e",
             "ATIVAR/DESATIVAR CONTINGÊNCIA DA NFC-E", nullptr},
            {"{PDV-ACAO-NFE}", "Bloquear acesso ao módulo de nota eletrônica pelo PDV", "NOTA ELETRÔNICA", nullptr},
            {"{PDV-ACAO-CFE}", "Bloquear acesso ao módulo de cupom fiscal eletrônico pelo PDV", "SAT CF-E", nullptr},
            {"{PDV-ACAO-FECHAVENDA}", "Bloquear fechamento de venda no PDV", "FECHA VENDA", nullptr},
            {"{PDV-ADICIONAL-COMANDAFUNCIONADIO}", "Bloquear manipulação de comandas de outros funcionários", nullptr,
             "Impede que um funcionário acesse e manipule a comanda que pertence a outro."},
            {"{PDV-ADICIONAL-ABRECAIXAINICIA}", "Bloquear abertura do caixa ao entrar no PDV", nullptr,
             "Impede que um funcionário consiga abrir o caixa ao entrar no pdv com ele fechado."},
        };
        // The point-of-sale entries appear only when seg_vendas holds, and all of them share one
        // category.
        if (Holds(QStringLiteral("seg_vendas"))) {
            const QString cat = QStringLiteral("PONTO DE VENDA - PDV");
            for (const Pdv& p : pdv) {
                // KIT has no description, so its entry reads "Impede que um funcionário clique no
                // botão ADICIONAR KIT."
                const QString d = p.description ? QString::fromUtf8(p.description)
                                                : QStringLiteral("Impede que um funcionário clique no botão ")
                                                      + QString::fromUtf8(p.button) + QLatin1Char('.');
                addPermission(QString::fromUtf8(p.id), QString::fromUtf8(p.caption), d, cat);
            }
        }

        static const Special further[] = {
            {"{AJU-GLOBAL}", "", "Bloquear acesso aos ajustes globais",
             "Impede o acesso à função de ajustes globais da tela principal, onde ficar armazenadas algumas configurações "
             "do sistema."},
            {"{AJU-LOCAL}", "", "Bloquear acesso aos ajustes locais",
             "Impede o acesso à função de ajustes locais da tela principal, onde ficar armazenadas algumas configurações "
             "locais do sistema."},
            {"{SIS-EXECUTASQL}", "", "Bloquear acesso ao console SQL",
             "Impede que o usuário execute comandos SQL diretamente no banco de dados."},
            {"{SIS-IMPORTAANTIGO}", "", "Bloquear importação do sistema antigo",
             "Impede o acesso à importação de dados do sistema antigo."},
            {"{EST-ACESSO}", "seg_letra:80", "Bloquear acesso às consultas e estatísticas",
             "Impede que o usuário acesse o módulo de consultas e estatísticas"},
            {"{FIS-DIMOB}", "", "Bloquear acesso ao DIMOB", "Impede o acesso ao módulo para gerar arquivo do DIMOB."},
            {"{FIS-CARNE}", "", "Bloquear acesso ao CARNÊ LEÃO", "Impede o acesso à função que gera o arquivo do Carnê Leão."},
            {"{CAI-DESPESAS}", "seg_financeiro", "Bloquear acesso às despesas/débitos no financeiro",
             "Impede que o usuário consiga visualizar débitos no financeiro/fluxo de caixa, mas não o impede de lançar"},
            {"{CAI-RECEITAS}", "seg_financeiro", "Bloquear acesso às receitas/créditos no financeiro",
             "Impede que o usuário consiga visualizar créditos no financeiro/fluxo de caixa, mas não o impede de lançar"},
            {"{CAI-VINCULO}", "seg_financeiro", "Bloquear alterações e exclusões de lançamentos com vínculo financeiro",
             "Este bloqueio impede que o usuário possa alterar ou excluir lançamentos que geraram movimentos no financeiro"},
        };
        // Parallel to further: entry i takes category i, so both arrays must keep the same order
        // and the same length, ten each.
        static const char* categories[] = {"Outras", "Outras", "Outras", "Outras", "Consultas e Estatísticas", "Fiscal", "Fiscal",
                                           "Caixa", "Caixa", "Caixa"};
        for (size_t i = 0; i < std::size(further); ++i) {
            const Special& s = further[i];
            if (!*s.condition || Holds(QString::fromLatin1(s.condition)))
                addPermission(QString::fromUtf8(s.id), QString::fromUtf8(s.caption), QString::fromUtf8(s.description),
                              QString::fromUtf8(categories[i]));
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Event handler.

void TCaseUsuario::handler(TCaseForm* sender, const QString& id, TCaseEventKind kind, int phase, TCaseItem* item)
{
    (void)id;
    // The block check runs first for every event, and Abort is called when the event is refused.
    if (EventBlocked(sender, kind, item, phase)) Abort();
    // Events with no sender act on this module itself.
    TCaseForm* m = sender ? sender : this;
    switch (kind) {
    case cekInsert:
        // New users start with the company and employee fields editable.
        if (phase == 0) {
            SetDenied(m, "EMP_UUID", false);
            SetDenied(m, "FUN_UUID", false);
        }
        break;
    case cekEdit:
        if (phase == 0) {
            const QString interno = m->GetFieldValueStr(QStringLiteral("USU_IDINTERNO"));
            if (interno == kMaster) {
                DialogError(QStringLiteral("O usuário \"MASTER\" é criado internamente para gestão e não pode ser "
                                           "alterado ou removido!"));
                Abort();
            }
            // Any non-blank internal ID marks a built-in user whose company and employee cannot be
            // changed.
            const bool builtIn = !interno.trimmed().isEmpty();
            SetDenied(m, "EMP_UUID", builtIn);
            SetDenied(m, "FUN_UUID", builtIn);
        }
        break;
    case cekDelete:
        if (phase == 0) {
            const QVariant interno = m->GetFieldValue(QStringLiteral("USU_IDINTERNO"));
            if (interno.toString() == kMaster) {
                DialogError(QStringLiteral("O usuário \"Brivanta\" é criado internamente para gestão e não pode ser "
                                           "alterado ou removido!"));
                Abort();
            }
            // Any non-null internal ID refuses deletion, even a blank one, while the edit rule
            // trims the text first.
            if (!interno.isNull()) {
                DialogError(QStringLiteral("Este usuário é utilizado como \"padrão\" pelo sistema e, por isso, não pode "
                                           "ser removido!"));
                Abort();
            }
        }
        break;
    case cekSave:
        if (phase == 0) {
            TCaseField* f = m->FieldByName(QStringLiteral("USU_PASSWORD"));
            const QString value = m->GetFieldValueStr(QStringLiteral("USU_PASSWORD"));
            // A form without the field, or a blank code, skips every check below.
            if (!f || value.trimmed().isEmpty()) break;
            const bool changed = f->GetValueEdited();
            QString legacy;
            if (changed) {
                // Only the digest of a typed code reaches the database.
                const QString salt = AccessSalt(*m->DBManager);
                if (salt.isEmpty()) RaiseError(QStringLiteral("Não foi possível ler a chave de segurança da instalação!"));
                const QString digest = AccessCodeDigest(value, salt);
                // An empty digest stops the save before the field is overwritten.
                if (digest.isEmpty()) Abort();
                legacy = EncryptSha1(value);
                m->SetFieldValueStr(QStringLiteral("USU_PASSWORD"), digest);
            }
            const QString stored = m->GetFieldValueStr(QStringLiteral("USU_PASSWORD"));
            // The number of rows allowed to hold the code: 0 for a new code, or 1 for an unchanged
            // one, which is this user's own row. An unchanged code counted 2 means another user
            // shares it.
            const int n = changed ? 0 : 1;
            // A code still stored in the old form belongs to its user too.
            const double total = m->DBManager->GetTotalValue(
                QStringLiteral("SELECT COUNT(USU_UUID) FROM USUARIO WHERE USU_PASSWORD = :P OR USU_PASSWORD = :L"),
                {{QStringLiteral("P"), stored}, {QStringLiteral("L"), legacy.isEmpty() ? stored : legacy}});
            if (total > n) {
                // Puts the typed code back so the field does not show the digest after the
                // refusal.
                if (changed) m->SetFieldValueStr(QStringLiteral("USU_PASSWORD"), value);
                DialogError(QStringLiteral("Foi identificado outro usuário com o mesmo código ou senha de acesso, por favor, "
                                           "utilize outra senha!"));
                Abort();
            }
        }
        break;
    case cekControlEnter:
        if (phase == 0) {
            // On entering the employee field, its list is narrowed to active employees of the
            // row's current company and then reloaded.
            if (auto* f = dynamic_cast<TCaseField*>(item); f && f->FIELDNAME == QLatin1String("FUN_UUID")) {
                f->LISTSQL = QStringLiteral("SELECT FUN_UUID, FUN_NOME FROM FUNCIONARIO WHERE FUN_ATIVO = 1 AND "
                                            "FUNCIONARIO.EMP_UUID = ")
                             + Quoted(m->GetFieldValueStr(QStringLiteral("EMP_UUID")));
                f->UpdateLookupDataset();
            }
        }
        break;
    case cekDatasetInsert:
        if (phase == 1) {
            // In phase 1 a new row takes the session's company.
            m->SetFieldValueStr(QStringLiteral("EMP_UUID"), EmpresaUUID);
            // The SQL console and the legacy import start blocked; an administrator can clear them.
            m->SetFieldValueStr(QStringLiteral("USU_PERM"), QStringLiteral("{SIS-EXECUTASQL}{SIS-IMPORTAANTIGO}"));
        }
        break;
    default: break;
    }
}
