#include "uniModulos.h"

#include "datamodule.h"
#include "libCase.h"
#include "libDBDataset.h"
#include "libModules.h"
#include "uniDataAjuste.h"
#include "uniDataEmpresa.h"
#include "uniDataLogDB.h"
#include "uniDataLogSIS.h"
#include "uniDataLogSpeed.h"
#include "uniDataUsuario.h"
#include "uniSegmentos.h"

// What the main window still waits for (registered here as the units that build them arrive,
// through ModulosRegisterCase, RegisterModuleOpen and RegisterModuleCall):
// - the record module of the reminders: TCaseLembrete;
// - the windows: TfrAjustesLocais, TFormSobre, TExecSQL, TfrImportaAntigo, TfrFiscal,
//   TfrEstatisticas, TfrPonto;
// - the record modules of the module buttons and the 31 warning modules (WarningModuleNames);
// - the calls PontoEmAtraso, TestaPDVAberto and ContratoParcelaGeral (clears the instalment
//   module's one-contract flag).
void ModulosInstall()
{
    TBVMainSession s;
    s.SegLetra = [](int number) { return seg_letra(number); };
    s.UserName = [] { return CaseUsuario()->UsuarioNome; };
    s.CompanyCity = [](QString& city, QString& uf) {
        TCaseEmpresa* e = CaseEmpresa();
        e->OpenLogged();
        city = e->GetFieldValueStr(QStringLiteral("EMP_ENDMUN"));
        uf = e->GetFieldValueStr(QStringLiteral("EMP_ENDUF"));
    };
    s.Login = [] { return CaseUsuario()->Login(); };
    s.AfterLogin = [] {
        if (TdmDados* dm = dmDados()) dm->LoginDatabase();
        CaseEmpresa()->AdjustReport();
    };
    s.BlockedModule = [](const QString& id) { return CaseUsuario()->BlockedModule(id, true); };
    SetMainSession(s);

    ModulosRegisterCase(QStringLiteral("TCaseUsuario"), [] { return static_cast<TCaseForm*>(CaseUsuario()); });
    ModulosRegisterCase(QStringLiteral("TCaseEmpresa"), [] { return static_cast<TCaseForm*>(CaseEmpresa()); });
    ModulosRegisterCase(QStringLiteral("TCaseLogDB"), [] { return static_cast<TCaseForm*>(CaseLogDB()); });
    ModulosRegisterCase(QStringLiteral("TCaseLogSIS"), [] { return static_cast<TCaseForm*>(CaseLogSIS()); });
    ModulosRegisterCase(QStringLiteral("TCaseLogSpeed"), [] { return static_cast<TCaseForm*>(CaseLogSpeed()); });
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
