#include "uniModulos.h"

#include "libCase.h"
#include "libModules.h"

// What the main window waits for (registered by the units that build them, through
// ModulosRegisterCase, RegisterModuleOpen, RegisterModuleCall and SetMainSession):
// - the session: segment test by module number, logged user's name, company city, Login,
//   LoginDatabase with the company's report header, BlockedModule with another user's code;
// - the record modules of the menu column and the popup menu: TCaseEmpresa, TCaseUsuario,
//   TCaseAjuste (closes its dataset first), TCaseLembrete, TCaseLogDB, TCaseLogSIS, TCaseLogSpeed;
// - the windows: TfrAjustesLocais, TFormSobre, TExecSQL, TfrImportaAntigo, TfrFiscal,
//   TfrEstatisticas, TfrPonto;
// - the record modules of the module buttons and the 31 warning modules (WarningModuleNames);
// - the calls PontoEmAtraso, TestaPDVAberto and ContratoParcelaGeral (clears the instalment
//   module's one-contract flag).
void ModulosInstall()
{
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
