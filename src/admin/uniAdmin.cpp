#include "uniAdmin.h"

#include "datamodule.h"
#include "formUsuLogin.h"
#include "uniDataAjuste.h"
#include "uniDataLogSIS.h"
#include "uniDataLogSpeed.h"
#include "uniDataUsuario.h"
#include "uniTrataEvento.h"

void AdminInstall()
{
    // The logged user's keys, for the logged-user row of the connection and every reader.
    SetLoginKeysProvider([] {
        TCaseUsuario* u = CaseUsuario();
        return TBVLoginKeys{u->UsuarioUUID, u->EmpresaUUID, u->FuncionarioUUID};
    });
    // The screen editor is the master user's.
    UsuLoginInstallScreenEdit([] { return CaseUsuario()->UsuarioUUID == QLatin1String("IDMASTER"); });

    // The record event hub, the modules it applies and the logs it writes.
    TTrataEventoServices& hub = TrataEventoServices();
    hub.EventBlocked = [](TCaseForm* module, TCaseEventKind kind, int phase, TCaseItem* item) {
        return CaseUsuario()->EventBlocked(module, kind, item, phase);
    };
    hub.GetConfigValue = [](const QString& key) { return CaseAjuste()->GetConfigValue(key); };
    hub.GetConfigValueBool = [](const QString& key) { return CaseAjuste()->GetConfigValueBool(key); };
    hub.LogSpeed = CaseLogSpeed();
    SetCaseEventHub(&TrataEvento);
}
