/*
 * Keeps one process-wide registry of callbacks keyed by name: windows to open, calls to make and
 * providers of warning states, plus the main window's session callbacks. The register functions
 * store a non-empty function or remove the name when given an empty one. The lookup functions copy
 * the stored function before calling it. Every session callback left empty is filled with a
 * default when the session is set or first read, and ModulesReset replaces the whole registry.
 */
#include "libModules.h"

#include "libDialogSeam.h"

#include <QHash>

namespace {
struct Registry {
    QHash<QString, std::function<void()>> opens;
    QHash<QString, std::function<void()>> calls;
    QHash<QString, std::function<TBVWarningState()>> warnings;
    TBVMainSession session;
};

Registry& registry()
{
    static Registry r;
    return r;
}

// Only empty members get a default; members the caller set are kept as given.
TBVMainSession withDefaults(TBVMainSession s)
{
    // The default answers true only for 75, 76, 80 and 81: SegLetra(77) is false.
    if (!s.SegLetra) s.SegLetra = [](int n) { return n == 75 || n == 76 || n == 80 || n == 81; };
    if (!s.UserName) s.UserName = [] { return QString(); };
    if (!s.CompanyCity) s.CompanyCity = [](QString& city, QString& uf) { city.clear(); uf.clear(); };
    if (!s.Login) s.Login = [] { return false; };
    if (!s.AfterLogin) s.AfterLogin = [] {};
    if (!s.BlockedModule) s.BlockedModule = [](const QString&) { return false; };
    return s;
}
}

QString ModuleMissingText()
{
    return QStringLiteral("Este módulo ainda não está disponível nesta versão!");
}

void RegisterModuleOpen(const QString& name, std::function<void()> open)
{
    // An empty function unregisters the name, so a later ModuleOpen shows the missing-module text
    // again.
    if (open) registry().opens.insert(name, std::move(open));
    else registry().opens.remove(name);
}

bool ModuleRegistered(const QString& name)
{
    return registry().opens.contains(name);
}

void ModuleOpen(const QString& name)
{
    const auto it = registry().opens.constFind(name);
    if (it == registry().opens.constEnd()) {
        // The missing-module notice goes through DialogInfo, so a scripted dialog provider answers
        // it too.
        DialogInfo(ModuleMissingText());
        return;
    }
    const std::function<void()> open = it.value();   // a copy: the call may register again
    open();
}

void RegisterModuleCall(const QString& name, std::function<void()> call)
{
    if (call) registry().calls.insert(name, std::move(call));
    else registry().calls.remove(name);
}

void ModuleCall(const QString& name)
{
    const auto it = registry().calls.constFind(name);
    // Unlike ModuleOpen, an unknown call returns without any message.
    if (it == registry().calls.constEnd()) return;
    const std::function<void()> call = it.value();
    call();
}

void RegisterWarningModule(const QString& name, std::function<TBVWarningState()> state)
{
    if (state) registry().warnings.insert(name, std::move(state));
    else registry().warnings.remove(name);
}

bool WarningModuleRegistered(const QString& name)
{
    return registry().warnings.contains(name);
}

const QStringList& WarningModuleNames()
{
    // Built once on first use; it lists the names whether or not they are registered, so callers
    // pair it with WarningModuleState.
    static const QStringList names = {
        QStringLiteral("TCaseLembrete"), QStringLiteral("TCaseIbpt"), QStringLiteral("TCaseMdfe"),
        QStringLiteral("TCaseCfe"), QStringLiteral("TCaseCte"), QStringLiteral("TCaseNfe"),
        QStringLiteral("TCaseRMA"), QStringLiteral("TCaseVisita"), QStringLiteral("TCaseLiga"),
        QStringLiteral("TCaseBoleto"), QStringLiteral("TCasePDV"), QStringLiteral("TCaseCaixa"),
        QStringLiteral("TCaseConsultaProdutoCompraEntrega"), QStringLiteral("TCaseConsultaVendaEntrega"),
        QStringLiteral("TCaseContratoParcela"), QStringLiteral("TCaseContrato"), QStringLiteral("TCaseFretamento"),
        QStringLiteral("TCaseOrdemServico"), QStringLiteral("TCaseLoca"), QStringLiteral("TCaseFesta"),
        QStringLiteral("TCaseFrotaPneu"), QStringLiteral("TCaseFrotaServico"), QStringLiteral("TCaseFrotaCusto"),
        QStringLiteral("TCaseProdutoProduzido"), QStringLiteral("TCaseProdutoLote"), QStringLiteral("TCaseProduto"),
        QStringLiteral("TCaseProdutoCompra"), QStringLiteral("TCaseImovel"), QStringLiteral("TCaseFuncionario"),
        QStringLiteral("TCasePessoaEquipamento"), QStringLiteral("TCasePessoa"),
    };
    return names;
}

TBVWarningState WarningModuleState(const QString& name)
{
    const auto it = registry().warnings.constFind(name);
    // A missing name gives a default-constructed state: Enabled false, Count 0, empty texts.
    if (it == registry().warnings.constEnd()) return {};
    const std::function<TBVWarningState()> state = it.value();
    return state();
}

void SetMainSession(const TBVMainSession& session)
{
    // Stored with its defaults filled, so every member can be called afterwards.
    registry().session = withDefaults(session);
}

const TBVMainSession& MainSession()
{
    Registry& r = registry();
    // An empty SegLetra means the session never passed through withDefaults (at start or after
    // ModulesReset); the defaults are filled on this first read.
    if (!r.session.SegLetra) r.session = withDefaults(r.session);
    return r.session;
}

void ModulesReset()
{
    // Assigning a fresh Registry empties all three maps and the session; the next MainSession then
    // restores the defaults.
    registry() = Registry();
}
