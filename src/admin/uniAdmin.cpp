#include "uniAdmin.h"

#include "datamodule.h"
#include "formUsuLogin.h"
#include "uniDataAjuste.h"
#include "uniDataEmpresa.h"
#include "uniDataLogSIS.h"
#include "uniDataLogSpeed.h"
#include "uniDataUsuario.h"
#include "uniSegmentos.h"
#include "uniTrataEvento.h"

#include <QCoreApplication>

void AdminInstall()
{
    // The logged user's keys, for the logged-user row of the connection and every reader.
    SetLoginKeysProvider([] {
        TCaseUsuario* u = CaseUsuario();
        return TBVLoginKeys{u->UsuarioUUID, u->EmpresaUUID, u->FuncionarioUUID};
    });
    // The screen editor is the master user's.
    UsuLoginInstallScreenEdit([] { return CaseUsuario()->UsuarioUUID == QLatin1String("IDMASTER"); });

    // Company and segments: the segment of a new database is asked through the segment chooser;
    // the company module is freed when the message loop ends, before the data module goes.
    SetSegmentChooser([] { return seg_selecionar(); });
    if (auto* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { CaseEmpresaFree(); });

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
}
