#include "uniAdmin.h"

#include "datamodule.h"
#include "formUsuLogin.h"
#include "libCaseFormInput.h"
#include "uniDataAjuste.h"
#include "uniDataEmpresa.h"
#include "uniDataLogSIS.h"
#include "uniDataLogSpeed.h"
#include "uniDataUsuario.h"
#include "uniModulos.h"
#include "uniSegmentos.h"
#include "uniTrataEvento.h"

#include <QCoreApplication>

namespace {
// The segment tests the permission catalogue asks by name.
bool SegmentHolds(const QString& condition)
{
    if (condition.startsWith(QLatin1String("seg_letra:"))) return seg_letra(condition.mid(10).toInt());
    if (condition == QLatin1String("seg_pessoas")) return seg_pessoas();
    if (condition == QLatin1String("seg_imobiliaria")) return seg_imobiliaria();
    if (condition == QLatin1String("seg_formapaga")) return seg_formapaga();
    if (condition == QLatin1String("seg_vendas")) return seg_vendas();
    if (condition == QLatin1String("seg_financeiro")) return seg_financeiro();
    return true;
}
void AdminFree()
{
    CaseUsuarioFree();
    CaseAjusteFree();
    CaseEmpresaFree();
}
} // namespace

void AdminInstall()
{
    // Company and segments: the segment of a new database is asked through the segment chooser;
    // the company module is freed when the message loop ends, before the data module goes.
    SetSegmentChooser([] { return seg_selecionar(); });
    if (auto* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { CaseEmpresaFree(); });

    // Users: the logged user's keys for the logged-user row and every reader; the company made
    // current and the segment set at each login; the screen editor is the master user's.
    SetLoginKeysProvider([] {
        TCaseUsuario* u = CaseUsuario();
        return TBVLoginKeys{u->UsuarioUUID, u->EmpresaUUID, u->FuncionarioUUID};
    });
    SetUsuarioHooks({.OpenLoggedCompany =
                         [](const QString&) {
                             TCaseEmpresa* e = CaseEmpresa();
                             e->OpenLogged();
                             SetSegmentoAtualNome(e->GetFieldValueStr(QStringLiteral("EMP_SEGMENTO")));
                         },
                     .MakeEmpresaLookup = [] { return std::unique_ptr<TCaseForm>(std::make_unique<TCaseEmpresa>()); },
                     .SegmentHolds = SegmentHolds,
                     .ApplySegment = [](TCaseForm* m) { seg_applycase(m); }});
    UsuLoginInstallScreenEdit([] { return CaseUsuario()->UsuarioUUID == QLatin1String("IDMASTER"); });

    // The start-up's login and settings.
    TDataModuleServices& s = DataModuleServices();
    s.UsuarioLogin = [] { return CaseUsuario()->Login(); };
    s.UsuarioSetLoginKeys = [](const TBVLoginKeys& keys) {
        TCaseUsuario* u = CaseUsuario();
        u->UsuarioUUID = keys.UsuarioUUID;
        u->EmpresaUUID = keys.EmpresaUUID;
        u->FuncionarioUUID = keys.FuncionarioUUID;
        u->UsuarioNome.clear();
        u->UsuarioPerm.clear();
        u->UsuarioIdInterno.clear();
    };
    s.AjusteGetConfigValue = [](const QString& key) { return CaseAjuste()->GetConfigValue(key); };
    s.AjusteGetConfigValueBool = [](const QString& key) { return CaseAjuste()->GetConfigValueBool(key); };
    s.AjusteSetDefaultValues = [] { CaseAjuste()->SetDefaultValues(); };
    s.AjusteApplyAllAjustes = [] { CaseAjuste()->ApplyAllAjustes(); };
    s.EmpresaAdjustReport = [] { CaseEmpresa()->AdjustReport(); };
    s.EmpresaGetCertFileName = [] { return CaseEmpresa()->GetCertFileName(); };
    // A list value renamed or merged in an edit window changes only the rows the logged company sees.
    SetCaseListScopeHook([](TCaseForm* module, const QString&) { return EmpresaCondicaoCompartilha(module); });
    // The program-wide modules go before the application object (and the data module it owns),
    // also when the start-up ends the program before the message loop runs.
    qAddPostRoutine(AdminFree);

    // The record event hub, the modules it applies and the logs it writes. The till and the
    // payment methods have no module yet: their hooks stay empty (the hub's defaults).
    TTrataEventoServices& hub = TrataEventoServices();
    hub.EventBlocked = [](TCaseForm* module, TCaseEventKind kind, int phase, TCaseItem* item) {
        return CaseUsuario()->EventBlocked(module, kind, item, phase);
    };
    hub.GetConfigValue = [](const QString& key) { return CaseAjuste()->GetConfigValue(key); };
    hub.GetConfigValueBool = [](const QString& key) { return CaseAjuste()->GetConfigValueBool(key); };
    hub.AdjustCompartilha = [](TCaseForm* module, TCaseEventKind kind, int phase, TCaseItem* item) {
        CaseEmpresa()->AdjustCompartilha(module, kind, item, phase);
    };
    hub.EmpresaModule = [] { return static_cast<TCaseForm*>(CaseEmpresa()); };
    hub.SegApplyCase = [](TCaseForm* module) { seg_applycase(module); };
    hub.LogSpeed = CaseLogSpeed();
    SetCaseEventHub(&TrataEvento);

    // The table and column descriptions come from the live record modules; the program-wide
    // instance of each kind carries the mark MainDatabase = 1. The program-wide instances are made
    // on first use, so this layer's editable ones are made here first (the logs are read-only
    // lists, which have no descriptions).
    SetLiveModulesProvider([] {
        CaseUsuario();
        CaseAjuste();
        CaseEmpresa();
        std::vector<TBVDescribedModule> out;
        for (TCaseForm* m : CaseModuleList()) {
            if (!m) continue;
            out.push_back({m->MainDatabase == 1, [m] { m->Start(); }, [m] { return m->FORMNAME; },
                           [m] { m->UpdateDBDescriptions(); }});
        }
        return out;
    });

    // The main window's session and the registry of modules.
    ModulosInstall();
}
