#include "uniModulos.h"

#include "datamodule.h"
#include "libCase.h"
#include "libDBDataset.h"
#include "libModules.h"
#include "uniDataAjuste.h"
#include "uniDataUsuario.h"

// What the main window still waits for (registered here as the units that build them arrive,
// through ModulosRegisterCase, RegisterModuleOpen, RegisterModuleCall and the session):
// - the session: the segment test by module number (seg_letra), the company city (OpenLogged,
//   EMP_ENDMUN, EMP_ENDUF) and the company's report header after a new login (AdjustReport);
// - the record modules of the menu column and the popup menu: TCaseEmpresa, TCaseLembrete,
//   TCaseLogDB, TCaseLogSIS, TCaseLogSpeed;
// - the windows: TfrAjustesLocais, TFormSobre, TExecSQL, TfrImportaAntigo, TfrFiscal,
//   TfrEstatisticas, TfrPonto;
// - the record modules of the module buttons and the 31 warning modules (WarningModuleNames);
// - the calls PontoEmAtraso, TestaPDVAberto and ContratoParcelaGeral (clears the instalment
//   module's one-contract flag).
void ModulosInstall()
{
    TBVMainSession s;
    s.UserName = [] { return CaseUsuario()->UsuarioNome; };
    s.Login = [] { return CaseUsuario()->Login(); };
    s.AfterLogin = [] {
        if (TdmDados* dm = dmDados()) dm->LoginDatabase();
    };
    s.BlockedModule = [](const QString& id) { return CaseUsuario()->BlockedModule(id, true); };
    SetMainSession(s);

    ModulosRegisterCase(QStringLiteral("TCaseUsuario"), [] { return static_cast<TCaseForm*>(CaseUsuario()); });
    // The global settings are read again each time their list opens.
    RegisterModuleOpen(QStringLiteral("TCaseAjuste"), [] {
        TCaseAjuste* a = CaseAjuste();
        if (a->Dataset) a->Dataset->Close();
        a->ExecuteView();
    });
}

void ModulosRegisterCase(const QString& name, std::function<TCaseForm*()> instance,
                         std::function<void(TCaseForm*)> segment, std::function<int(TCaseForm*)> alertCount)
{
    if (!instance) return;
    RegisterModuleOpen(name, [instance] {
        if (TCaseForm* m = instance()) m->ExecuteView();
    });
    if (!alertCount) return;
    RegisterWarningModule(name, [instance, segment, alertCount] {
        TBVWarningState st;
        TCaseForm* m = instance();
        if (!m) return st;
        m->Start();
        if (segment) segment(m);
        st.Enabled = m->Enabled;
        if (!st.Enabled) return st;
        st.ID = m->ID;
        st.FormName = m->FORMNAME;
        st.Count = alertCount(m);
        return st;
    });
}
