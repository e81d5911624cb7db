#include "uniAdmin.h"

#include "datamodule.h"
#include "formUsuLogin.h"
#include "uniDataAjuste.h"
#include "uniDataUsuario.h"
#include "uniModulos.h"

void AdminInstall()
{
    // The logged user's keys, for the logged-user row of the connection and every reader.
    SetLoginKeysProvider([] {
        TCaseUsuario* u = CaseUsuario();
        return TBVLoginKeys{u->UsuarioUUID, u->EmpresaUUID, u->FuncionarioUUID};
    });
    // The screen editor is the master user's.
    UsuLoginInstallScreenEdit([] { return CaseUsuario()->UsuarioUUID == QLatin1String("IDMASTER"); });
    ModulosInstall();
}
