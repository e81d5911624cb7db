// The record event hub on a database from the real scripts: its rules in order, with doubles for
// the modules it calls.
#include "caseevents.h"
#include "libDB.h"
#include "libsystem.h"
#include "schemadb.h"
#include "uniDataLogSpeed.h"
#include "uniDataUsuario.h"
#include "uniTrataEvento.h"

#include <QDir>

namespace {
// Form definition written to Estrutura/hubproduto.xml for every test. Each field carries an option
// some test exercises: PRO_SENHA is cfoCrypto and must appear masked in audit details, PRO_FIXO is
// cfoReadOnly, PRO_SIGLA is cfoUpperCase with default xy, PRO_HORA has its own edit format, and
// FOR_UUID is a lookup whose LISTSQL the hub rewrites. EMP_UUID and FUN_UUID are plain fields the
// hub fills from the login keys.
const char* const kDefinition =
    "<FORM><FORMNAME>Produtos do Hub</FORMNAME><ID>PRODUTO</ID><TABLENAME>HUBPRODUTO</TABLENAME><KEYFIELD>PRO_UUID</KEYFIELD>"
    "<SQL>SELECT * FROM HUBPRODUTO</SQL><VISIBLEBUTTONS>cfbInsert;cfbEdit;cfbDelete;</VISIBLEBUTTONS><FIELDLIST>"
    "<ITEM><FIELDNAME>PRO_UUID</FIELDNAME><DISPLAYNAME>Chave</DISPLAYNAME><FIELDTYPE>cftText</FIELDTYPE><OPTIONS>cfoCreateUUID;</OPTIONS></ITEM>"
    "<ITEM><FIELDNAME>PRO_NOME</FIELDNAME><DISPLAYNAME>Nome</DISPLAYNAME><FIELDTYPE>cftText</FIELDTYPE><OPTIONS>cfoShowInInput;</OPTIONS></ITEM>"
    "<ITEM><FIELDNAME>PRO_SIGLA</FIELDNAME><DISPLAYNAME>Sigla</DISPLAYNAME><FIELDTYPE>cftText</FIELDTYPE><DEFAULTVALUE>xy</DEFAULTVALUE><OPTIONS>cfoShowInInput;cfoUpperCase;</OPTIONS></ITEM>"
    "<ITEM><FIELDNAME>PRO_FIXO</FIELDNAME><DISPLAYNAME>Fixo</DISPLAYNAME><FIELDTYPE>cftText</FIELDTYPE><DEFAULTVALUE>F</DEFAULTVALUE><OPTIONS>cfoShowInInput;cfoReadOnly;</OPTIONS></ITEM>"
    "<ITEM><FIELDNAME>PRO_SENHA</FIELDNAME><DISPLAYNAME>Senha</DISPLAYNAME><FIELDTYPE>cftText</FIELDTYPE><OPTIONS>cfoShowInInput;cfoCrypto;</OPTIONS></ITEM>"
    "<ITEM><FIELDNAME>PRO_HORA</FIELDNAME><DISPLAYNAME>Hora</DISPLAYNAME><FIELDTYPE>cftTime</FIELDTYPE><EDITFORMAT>hh:nn:ss</EDITFORMAT><OPTIONS>cfoShowInInput;</OPTIONS></ITEM>"
    "<ITEM><FIELDNAME>FOR_UUID</FIELDNAME><DISPLAYNAME>Forma de Pagamento</DISPLAYNAME><FIELDTYPE>cftLookup</FIELDTYPE>"
    "<LISTSQL>SELECT FOR_UUID, FOR_NOME FROM FORMAPAGA WHERE FOR_ATIVO = 1 AND ( FORMAPAGA.FOR_ESPECIAL = 0 )</LISTSQL><OPTIONS>cfoShowInInput;</OPTIONS></ITEM>"
    "<ITEM><FIELDNAME>EMP_UUID</FIELDNAME><DISPLAYNAME>Empresa</DISPLAYNAME><FIELDTYPE>cftText</FIELDTYPE><OPTIONS></OPTIONS></ITEM>"
    "<ITEM><FIELDNAME>FUN_UUID</FIELDNAME><DISPLAYNAME>Funcionário</DISPLAYNAME><FIELDTYPE>cftText</FIELDTYPE><OPTIONS></OPTIONS></ITEM>"
    "</FIELDLIST></FORM>";

// Exact text the hub shows when PagamentoPodeAlterarExcluir answers false; the financial lock test
// compares it in full with the last dialog text, so it must match to the character.
const QString kMensagemFinanceiro =
    QStringLiteral("O usuário não está autorizado para alterar ou excluir registros que possuem lançamentos financeiros vinculados!\r\n"
                   "Estes lançamentos incluem o fluxo de caixa, caixa do funcionário, boleto e saldo devedor dos clientes.");

// Schema database plus the HUBPRODUTO table and its definition, with the hub's service doubles and
// login keys reset before and after each test.
class HubDbTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        // The base setup runs first because the table is created on the connection it opens and
        // the definition is written under the root it prepares.
        SchemaDbTest::SetUp();
        // The columns match the fields of kDefinition one for one, so opening the dataset and
        // inserting find every field the definition names.
        ASSERT_TRUE(db().ExecuteSQL(QStringLiteral(
            "CREATE TABLE HUBPRODUTO (PRO_UUID VARCHAR(36) NOT NULL PRIMARY KEY, PRO_NOME VARCHAR(100), PRO_SIGLA VARCHAR(10), "
            "PRO_FIXO VARCHAR(10), PRO_SENHA VARCHAR(200), PRO_HORA TIME, FOR_UUID VARCHAR(36), EMP_UUID VARCHAR(36), FUN_UUID VARCHAR(36))")));
        writeFile(QStringLiteral("Estrutura/hubproduto.xml"), kDefinition);
        // Each test starts with no doubles installed and then sets only the ones its rule needs.
        TrataEventoServices() = {};
        // These keys are what the hub copies into EMP_UUID and FUN_UUID of new records and what
        // audit rows store as the company.
        SetLoginKeysProvider([] { return TBVLoginKeys{QStringLiteral("USU1"), QStringLiteral("EMP1"), QStringLiteral("FUN1")}; });
    }
    void TearDown() override
    {
        // Cleared again because several doubles capture locals of the test body, such as the user
        // or a counter, which are gone after the test.
        TrataEventoServices() = {};
        SetLoginKeysProvider(nullptr);
        // Puts back the state in which trace lines are not written; GuardedRulesFailClosed turns
        // it off while it checks the trace files.
        TraceBlocked = true;
        SchemaDbTest::TearDown();
    }
    // A record module whose handler hands each event to the hub first, as every entity's does.
    std::unique_ptr<TCaseForm> make(const QString& id)
    {
        auto m = std::make_unique<TCaseForm>();
        m->DefinitionFile = QStringLiteral("hubproduto.xml");
        m->DBManager = &db();
        // A true answer from TrataEvento means the step is refused; the handler turns it into
        // Abort() so the framework stops the step.
        m->OnCaseEvent = [](TCaseForm* sender, const QString& eventID, TCaseEventKind kind, int phase, TCaseItem* item) {
            if (TrataEvento(sender, eventID, kind, phase, item)) Abort();
        };
        m->Start();
        // Set after Start so the ID given here is the one the hub sees. Tests reuse the one
        // definition under other IDs, such as AJUSTE, PESSOA or EMPRESA, to reach module-specific
        // rules.
        m->ID = id;
        return m;
    }
    int logRows(const QString& where = QString())
    {
        // Counts LOGSIS audit rows. A non-empty condition is appended after WHERE, as in
        // "LOS_OPERACAO = 'ACESSAR'".
        return db().GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM LOGSIS") + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
    }
    QString value(const QString& sql) { return db().GetValueString(sql); }
    // The trace files written since the folder was emptied.
    QString logText()
    {
        QString out;
        const QDir dir(rootPath(QStringLiteral("Logs")));
        // Concatenates every file in Logs. Callers delete the folder first, so the text holds only
        // the trace of the call under test.
        for (const QString& f : dir.entryList(QDir::Files)) out += QString::fromUtf8(readFile(QStringLiteral("Logs/") + f));
        return out;
    }
    // Installs config doubles answering from the map. A missing key yields an empty string, and
    // the boolean form is true only for the exact value "1".
    static void settings(const QMap<QString, QString>& values)
    {
        TrataEventoServices().GetConfigValue = [values](const QString& key) { return values.value(key); };
        TrataEventoServices().GetConfigValueBool = [values](const QString& key) { return values.value(key) == QLatin1String("1"); };
    }
};
} // namespace

TEST_F(HubDbTest, BlockedEditIsRefusedUnloggedAndSaveIsAudited)
{
    const QStringList blocked{QStringLiteral("{PRODUTO-EDT}")};
    // Blocks only phase 0 of edit and edit-field events, and only for modules whose ID appears as
    // "{ID-EDT}" in the list, here PRODUTO.
    TrataEventoServices().EventBlocked = [blocked](TCaseForm* m, TCaseEventKind kind, int phase, TCaseItem*) {
        return phase == 0 && (kind == cekEdit || kind == cekEditField) && blocked.contains(QStringLiteral("{") + m->ID + QStringLiteral("-EDT}"));
    };
    auto m = make(QStringLiteral("PRODUTO"));
    // The blocked edit is refused and writes no ALTERAR row, so the permission check runs before
    // the audit rule.
    EXPECT_TRUE(TrataEvento(m.get(), m->ID, cekEdit, 0, m.get()));
    EXPECT_EQ(logRows(), 0);

    ASSERT_TRUE(m->OpenDataset());
    m->Dataset->Insert();
    m->SetFieldValueStr(QStringLiteral("PRO_NOME"), QStringLiteral("Caneta 'azul'"));
    m->SetFieldValueStr(QStringLiteral("PRO_SENHA"), QStringLiteral("segredo"));
    // Save at phase 1 is not blocked and is audited once as SALVAR under the form's FORMNAME.
    EXPECT_FALSE(TrataEvento(m.get(), m->ID, cekSave, 1, m.get()));
    ASSERT_EQ(logRows(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT LOS_OPERACAO FROM LOGSIS")), QStringLiteral("SALVAR"));
    EXPECT_EQ(value(QStringLiteral("SELECT LOS_MODULO FROM LOGSIS")), QStringLiteral("Produtos do Hub"));
    const QString details = value(QStringLiteral("SELECT LOS_DETALHES FROM LOGSIS"));
    // The details are the IP line, the save header and the record details, with no extra
    // separator.
    EXPECT_EQ(details, QStringLiteral("IP: ") + sys_netip() + QStringLiteral("\r\nSALVOU O CADASTRO \r\nDETALHES DO REGISTRO:\r\n") +
                           m->GetRecordDetails());
    EXPECT_TRUE(details.contains(QStringLiteral("Nome = Caneta 'azul'")));
    // The cfoCrypto field is listed with asterisks, and the typed password appears nowhere, while
    // the single quotes in the name are kept.
    EXPECT_TRUE(details.contains(QStringLiteral("Senha = ********")));
    EXPECT_FALSE(details.contains(QStringLiteral("segredo")));
}

// The same check goes through the real TCaseUsuario, whose EventBlocked takes the item before the
// phase.
TEST_F(HubDbTest, UsersModulePermissionTestAsInstalled)
{
    TCaseUsuario usuario;
    usuario.UsuarioUUID = QStringLiteral("USU1");
    usuario.UsuarioPerm = QStringLiteral("{PRODUTO-EDT}");
    TrataEventoServices().EventBlocked = [&usuario](TCaseForm* module, TCaseEventKind kind, int phase, TCaseItem* item) {
        return usuario.EventBlocked(module, kind, item, phase);
    };
    auto m = make(QStringLiteral("PRODUTO"));
    EXPECT_TRUE(TrataEvento(m.get(), m->ID, cekEdit, 0, m.get()));
    EXPECT_EQ(logRows(), 0);
    // The same permission string leaves viewing free, and the view is audited as ACESSAR.
    EXPECT_FALSE(TrataEvento(m.get(), m->ID, cekView, 0, m.get()));
    EXPECT_EQ(logRows(QStringLiteral("LOS_OPERACAO = 'ACESSAR'")), 1);
}

TEST_F(HubDbTest, AuditRowsOfTheAuditedEvents)
{
    auto m = make(QStringLiteral("PRODUTO"));
    TCaseAction action;
    action.DISPLAYTEXT = QStringLiteral("Reajustar");
    action.HINT = QStringLiteral("Reajusta os preços");
    TCaseReport report;
    report.REPORTNAME = QStringLiteral("Lista de Produtos");
    TCaseField* nome = m->FieldByName(QStringLiteral("PRO_NOME"));
    ASSERT_TRUE(m->OpenDataset());
    m->Dataset->Insert();
    m->SetFieldValueStr(QStringLiteral("PRO_NOME"), QStringLiteral("Lápis"));

    struct Case {
        TCaseEventKind kind;
        int phase;
        TCaseItem* item;
        QString operation;   // empty: no row
        QString details;     // after the IP line
    };
    // Taken once after PRO_NOME is set, so every case that expects record details compares against
    // the same text.
    const QString rec = m->GetRecordDetails();
    // View is audited only at phase 0 and save not at phase 0; it is audited at phase 1, as the
    // first test shows. Edit-field uses the field's DISPLAYNAME and new value, while action and
    // report rows use the texts of the item passed.
    const Case cases[] = {
        {cekView, 0, m.get(), "ACESSAR", "REALIZOU ACESSO AO MÓDULO"},
        {cekView, 1, m.get(), "", ""},
        {cekSearch, 1, m.get(), "PESQUISAR", "FEZ UMA PESQUISA NO MÓDULO NO MÓDULO"},
        {cekExport, 1, m.get(), "EXPORTAR", "USOU A FUNÇÃO DE EXPORTAR DADOS DO MÓDULO"},
        {cekImportRecords, 1, m.get(), "IMPORTAR", "USOU A FUNÇÃO DE IMPORTAR DADOS MÓDULO: "},
        {cekInsert, 0, m.get(), "ADICIONAR", "INICIOU A INSERÇÃO DE UM NOVO CADASTRO"},
        {cekEdit, 0, m.get(), "ALTERAR", "INICIOU A ALTERAÇÃO DE UM CADASTRO \r\nDETALHES DO CADASTRO:\r\n" + rec},
        {cekDelete, 0, m.get(), "EXCLUIR", "EXCLUIU UM CADASTRO \r\nDETALHES DO REGISTRO:\r\n" + rec},
        {cekSave, 0, m.get(), "", ""},
        {cekCancel, 0, m.get(), "CANCELAR", "CANCELOU ALTERAÇÕES NO CADASTRO\r\nDETALHES DO REGISTRO:\r\n" + rec},
        {cekEditField, 1, nome,
         "ALTERAR CAMPOS DE VÁRIOS CADASTROS",
         "USOU A FUNÇÃO QUE ALTERA OS VALORES DE UM CAMPO EM VÁRIOS CADASTROS \r\nCAMPO ALTERADO:Nome\r\nNOVO VALOR: Lápis"},
        {cekAction, 0, &action, "AÇÃO", "EXECUTOU UMA AÇÃO / OPERAÇÃO DO MÓDULO\r\nAÇÃO: Reajustar\r\nDESCRIÇÃO: Reajusta os preços"},
        {cekReport, 0, &report, "RELATÓRIO", "IMPRIMIU UM RELATÓRIO NO MÓDULO\r\nRELATÓRIO: Lista de Produtos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TBVEnumHelper<TCaseEventKind>::EnumToString(c.kind).toStdString());
        // Emptying LOGSIS before each event lets the count and the single-row SELECTs see only
        // this event's row.
        ASSERT_TRUE(db().ExecuteSQL(QStringLiteral("DELETE FROM LOGSIS")));
        // Every audited event is let through, so the result is always false.
        EXPECT_FALSE(TrataEvento(m.get(), m->ID, c.kind, c.phase, c.item));
        if (c.operation.isEmpty()) {
            EXPECT_EQ(logRows(), 0);
            continue;
        }
        ASSERT_EQ(logRows(), 1);
        EXPECT_EQ(value(QStringLiteral("SELECT LOS_OPERACAO FROM LOGSIS")), c.operation);
        EXPECT_EQ(value(QStringLiteral("SELECT LOS_DETALHES FROM LOGSIS")), QStringLiteral("IP: ") + sys_netip() + QStringLiteral("\r\n") + c.details);
    }
}

TEST_F(HubDbTest, GuardedRulesFailClosed)
{
    auto m = make(QStringLiteral("PRODUTO"));
    auto& s = TrataEventoServices();
    struct Case {
        const char* name;
        // Receives a callback that fails and wires it into the one service double behind that
        // rule.
        std::function<void(std::function<void()>)> install;
        TCaseEventKind kind;
    };
    const Case cases[] = {
        {"permissions", [&](auto fail) { s.EventBlocked = [fail](TCaseForm*, TCaseEventKind, int, TCaseItem*) { fail(); return false; }; }, cekView},
        {"payments", [&](auto fail) { s.PagamentoPodeAlterarExcluir = [fail](TCaseForm*) { fail(); return true; }; }, cekDelete},
        {"sharing", [&](auto fail) { s.AdjustCompartilha = [fail](TCaseForm*, TCaseEventKind, int, TCaseItem*) { fail(); }; }, cekSearch},
        {"till", [&](auto fail) {
             // TemPDV answers true so the hub goes on to TestaPDVAberto, the double that fails.
             s.TemPDV = [](TCaseForm*) { return true; };
             s.TestaPDVAberto = [fail] { fail(); };
         }, cekInsert},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset so a double from the previous case does not fire before this case's rule.
        TrataEventoServices() = {};
        // An internal error refuses the step and leaves a trace line.
        c.install([] { RaiseError(QStringLiteral("falha interna do teste")); });
        // Traces are allowed here so the error path can be checked in the Logs files.
        TraceBlocked = false;
        QDir(rootPath(QStringLiteral("Logs"))).removeRecursively();
        // A raised error inside the rule refuses the step; the trace names TrataEvento and carries
        // the error text.
        EXPECT_TRUE(TrataEvento(m.get(), m->ID, c.kind, 0, m.get()));
        EXPECT_TRUE(logText().contains(QStringLiteral("TrataEvento")));
        EXPECT_TRUE(logText().contains(QStringLiteral("falha interna do teste")));
        // A silent abort refuses it without a trace.
        c.install([] { Abort(); });
        QDir(rootPath(QStringLiteral("Logs"))).removeRecursively();
        EXPECT_TRUE(TrataEvento(m.get(), m->ID, c.kind, 0, m.get()));
        EXPECT_TRUE(logText().isEmpty());
        TraceBlocked = true;
    }
    // None of the refused steps wrote an audit row.
    EXPECT_EQ(logRows(), 0);

    // An error in a later rule is reported and lets the step go on.
    TrataEventoServices() = {};
    TrataEventoServices().SegApplyCase = [](TCaseForm*) { RaiseError(QStringLiteral("segmento com defeito")); };
    // A raising segment rule is reported, yet the view goes on, so not every rule fails closed.
    EXPECT_FALSE(TrataEvento(m.get(), m->ID, cekView, 0, m.get()));
}

TEST_F(HubDbTest, FailingAuditInsertLetsTheSaveThrough)
{
    auto m = make(QStringLiteral("PRODUTO"));
    // Without LOGSIS every audit insert fails, which is how the save path is checked for tolerance
    // of the audit.
    ASSERT_TRUE(db().ExecuteSQL(QStringLiteral("DROP TABLE LOGSIS")));
    TCaseScriptedWindows windows;
    // The scripted input window fills the name and saves. It answers OK only when the save
    // succeeded, so ExecuteInsert reports the save's outcome.
    windows.OnInput = [](TCaseForm* module) {
        module->SetFieldValueStr(QStringLiteral("PRO_NOME"), QStringLiteral("Borracha"));
        return module->ExecuteSave() ? mrOk : mrCancel;
    };
    // On failure the dialog texts are printed to show what went wrong.
    EXPECT_TRUE(m->ExecuteInsert()) << dialogs_->Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(db().GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM HUBPRODUTO WHERE PRO_NOME = 'Borracha'")), 1);
    // The failed audit insert surfaced as a dialog mentioning LOGSIS, yet the record above was
    // stored.
    EXPECT_TRUE(dialogs_->Texts().join(QLatin1Char('|')).contains(QStringLiteral("LOGSIS")));   // the insert did fail
    // The new record took the logged company's and employee's keys.
    EXPECT_EQ(value(QStringLiteral("SELECT EMP_UUID FROM HUBPRODUTO")), QStringLiteral("EMP1"));
    EXPECT_EQ(value(QStringLiteral("SELECT FUN_UUID FROM HUBPRODUTO")), QStringLiteral("FUN1"));
}

TEST_F(HubDbTest, FinancialLockRefusesEditAndDeleteWithTheMessage)
{
    auto m = make(QStringLiteral("PRODUTO"));
    // The payments double always answers that the record cannot be changed.
    TrataEventoServices().PagamentoPodeAlterarExcluir = [](TCaseForm*) { return false; };
    for (TCaseEventKind kind : {cekEdit, cekDelete}) {
        dialogs_->Clear();
        // Both edit and delete at phase 0 are refused, and each shows the financial message.
        EXPECT_TRUE(TrataEvento(m.get(), m->ID, kind, 0, m.get()));
        EXPECT_EQ(dialogs_->LastText(), kMensagemFinanceiro);
    }
    // Phase 1 of the edit is not checked against payments and passes.
    EXPECT_FALSE(TrataEvento(m.get(), m->ID, cekEdit, 1, m.get()));
    // Refused steps and the phase 1 edit leave no audit row.
    EXPECT_EQ(logRows(), 0);
}

TEST_F(HubDbTest, DefaultValuesFromTheSetting)
{
    // Each line has the form name=value, split at the first '='. Trace: "  pro_nome=ABC=1" matches
    // PRO_NOME despite the spaces and case and sets "ABC=1". "PRO_FIXO=Z" has no effect on a
    // read-only field. "sigla=ab" matches the DISPLAYNAME Sigla and becomes AB through
    // cfoUpperCase.
    settings({{QStringLiteral("cfgValorPadrao"),
               QStringLiteral("  pro_nome=ABC=1\r\nsem igual\r\n =x\r\n PRO_FIXO=Z\r\nPRO_FIXO=Z\r\nsigla=ab")}});
    auto m = make(QStringLiteral("PRODUTO"));
    EXPECT_FALSE(TrataEvento(m.get(), m->ID, cekView, 0, m.get()));
    EXPECT_EQ(m->FieldByName(QStringLiteral("PRO_NOME"))->DEFAULTVALUE, QStringLiteral("ABC=1"));
    EXPECT_EQ(m->FieldByName(QStringLiteral("PRO_FIXO"))->DEFAULTVALUE, QStringLiteral("F"));    // read-only
    EXPECT_EQ(m->FieldByName(QStringLiteral("PRO_SIGLA"))->DEFAULTVALUE, QStringLiteral("AB"));  // by DISPLAYNAME, upper case

    auto ajuste = make(QStringLiteral("AJUSTE"));
    // With the same setting still installed, the AJUSTE module at cekInput keeps the definition's
    // defaults: empty for PRO_NOME and xy for PRO_SIGLA.
    EXPECT_FALSE(TrataEvento(ajuste.get(), ajuste->ID, cekInput, 0, ajuste.get()));
    EXPECT_EQ(ajuste->FieldByName(QStringLiteral("PRO_NOME"))->DEFAULTVALUE, QString());
    EXPECT_EQ(ajuste->FieldByName(QStringLiteral("PRO_SIGLA"))->DEFAULTVALUE, QStringLiteral("xy"));
}

TEST_F(HubDbTest, CompanyAndEmployeeKeysOfNewRecords)
{
    struct Case {
        const char* id;
        const char* empresa;
        const char* funcionario;
    };
    // PRODUTO takes both keys. PESSOA and LEMBRETE take only the company, and EMPRESA only the
    // employee.
    for (const Case& c : {Case{"PRODUTO", "EMP1", "FUN1"}, Case{"PESSOA", "EMP1", ""}, Case{"EMPRESA", "", "FUN1"},
                          Case{"LEMBRETE", "EMP1", ""}}) {
        SCOPED_TRACE(c.id);
        auto m = make(QString::fromLatin1(c.id));
        ASSERT_TRUE(m->OpenDataset());
        m->Dataset->Insert();   // raises cekDatasetInsert
        EXPECT_EQ(m->GetFieldValueStr(QStringLiteral("EMP_UUID")), QString::fromLatin1(c.empresa));
        EXPECT_EQ(m->GetFieldValueStr(QStringLiteral("FUN_UUID")), QString::fromLatin1(c.funcionario));
        m->Dataset->Cancel();
    }
    // A key already given stays.
    auto m = make(QStringLiteral("PRODUTO"));
    ASSERT_TRUE(m->OpenDataset());
    m->Dataset->Insert();
    // A company key set before the defaults event is not overwritten by the login key.
    m->SetFieldValueStr(QStringLiteral("EMP_UUID"), QStringLiteral("OUTRA"));
    EXPECT_FALSE(TrataEvento(m.get(), m->ID, cekDefaultValues, 1, m.get()));
    EXPECT_EQ(m->GetFieldValueStr(QStringLiteral("EMP_UUID")), QStringLiteral("OUTRA"));
}

TEST_F(HubDbTest, TimeFormatsAndPaymentFilterExceptInTheSettingsModule)
{
    settings({{QStringLiteral("cfgMascaraHorarios"), QStringLiteral("mhHHNN")}, {QStringLiteral("cfgFormatoHorarios"), QStringLiteral("mhHHNN")}});
    // The double returns the variable by reference, so clearing filter later changes what the hub
    // reads.
    QString filter = QString::fromLatin1(FormasEspeciaisFiltro);
    TrataEventoServices().BloqFormasEspeciais = [&filter] { return filter; };
    auto m = make(QStringLiteral("PRODUTO"));
    auto ajuste = make(QStringLiteral("AJUSTE"));
    // Both modules get the same view and update-control events, so any difference below comes from
    // the module.
    for (auto* mod : {m.get(), ajuste.get()}) {
        ASSERT_TRUE(mod->OpenDataset());
        EXPECT_FALSE(TrataEvento(mod, mod->ID, cekView, 0, mod));
        EXPECT_FALSE(TrataEvento(mod, mod->ID, cekUpdateControl, 0, mod->FieldByName(QStringLiteral("PRO_HORA"))));
        EXPECT_FALSE(TrataEvento(mod, mod->ID, cekUpdateControl, 0, mod->FieldByName(QStringLiteral("FOR_UUID"))));
    }
    // In PRODUTO the mask setting becomes the edit format and the format setting becomes the
    // field's display format; AJUSTE keeps the definition's hh:nn:ss.
    EXPECT_EQ(m->FieldByName(QStringLiteral("PRO_HORA"))->EDITFORMAT, QStringLiteral("HH:NN"));
    EXPECT_EQ(GetFieldDisplayFormat(m->FieldByName(QStringLiteral("PRO_HORA"))->GetField()), QStringLiteral("HH:NN"));
    EXPECT_EQ(ajuste->FieldByName(QStringLiteral("PRO_HORA"))->EDITFORMAT, QStringLiteral("hh:nn:ss"));
    EXPECT_NE(GetFieldDisplayFormat(ajuste->FieldByName(QStringLiteral("PRO_HORA"))->GetField()), QStringLiteral("HH:NN"));
    const QString base = QStringLiteral("SELECT FOR_UUID, FOR_NOME FROM FORMAPAGA WHERE FOR_ATIVO = 1");
    // The definition's parenthesised FOR_ESPECIAL clause is not kept: the expected text is the
    // base query followed by the filter.
    EXPECT_EQ(m->FieldByName(QStringLiteral("FOR_UUID"))->LISTSQL, base + filter);   // once, not twice
    EXPECT_EQ(ajuste->FieldByName(QStringLiteral("FOR_UUID"))->LISTSQL, base + filter);   // as read

    // A user free to use special methods: the filter goes.
    filter.clear();
    settings({});
    EXPECT_FALSE(TrataEvento(m.get(), m->ID, cekUpdateControl, 0, m->FieldByName(QStringLiteral("FOR_UUID"))));
    EXPECT_EQ(m->FieldByName(QStringLiteral("FOR_UUID"))->LISTSQL, base);
    EXPECT_FALSE(TrataEvento(m.get(), m->ID, cekUpdateControl, 0, m->FieldByName(QStringLiteral("PRO_HORA"))));
    EXPECT_EQ(m->FieldByName(QStringLiteral("PRO_HORA"))->EDITFORMAT, QString());
    EXPECT_FALSE(TrataEvento(m.get(), m->ID, cekView, 0, m.get()));
    EXPECT_EQ(GetFieldDisplayFormat(m->FieldByName(QStringLiteral("PRO_HORA"))->GetField()), QStringLiteral("HH:NN:SS"));
}

TEST_F(HubDbTest, SegmentAndCompanyRulesOfImports)
{
    auto m = make(QStringLiteral("PRODUTO"));
    TCaseForm empresa;
    int segment = 0;
    TrataEventoServices().EmpresaModule = [&empresa] { return &empresa; };
    TrataEventoServices().SegApplyCase = [&segment](TCaseForm*) { ++segment; };
    // Of these four calls only two reach SegApplyCase.
    for (auto [kind, phase] : {std::pair{cekView, 0}, {cekInput, 0}, {cekView, 1}, {cekEdit, 0}})
        EXPECT_FALSE(TrataEvento(m.get(), m->ID, kind, phase, m.get()));
    EXPECT_EQ(segment, 2);

    TCaseField* emp = m->FieldByName(QStringLiteral("EMP_UUID"));
    struct Case {
        const char* format;
        const char* importaEmpresa;
        bool applies;
    };
    // A CSV import always applies the company rules. An XML import applies them only when
    // cfgImportaEmpresa is "1".
    for (const Case& c : {Case{"CSV", "0", true}, Case{"XML", "0", false}, Case{"XML", "1", true}}) {
        SCOPED_TRACE(std::string(c.format) + c.importaEmpresa);
        settings({{QStringLiteral("cfgImportaEmpresa"), QString::fromLatin1(c.importaEmpresa)}});
        m->ImportFormat = QString::fromLatin1(c.format);
        // Phase 0 of the file import disables the company module when the rules apply, and phase 1
        // re-enables it.
        EXPECT_FALSE(TrataEvento(m.get(), m->ID, cekImportFile, 0, m.get()));
        EXPECT_EQ(empresa.Enabled, !c.applies);
        // During the record import EMP_UUID is marked cfoCalculated, and phase 1 removes the mark
        // in every case.
        EXPECT_FALSE(TrataEvento(m.get(), m->ID, cekImportRecords, 0, m.get()));
        EXPECT_EQ(emp->OPTIONS.Has(cfoCalculated), c.applies);
        EXPECT_FALSE(TrataEvento(m.get(), m->ID, cekImportRecords, 1, m.get()));
        EXPECT_FALSE(emp->OPTIONS.Has(cfoCalculated));
        EXPECT_FALSE(TrataEvento(m.get(), m->ID, cekImportFile, 1, m.get()));
        EXPECT_TRUE(empresa.Enabled);
    }
}

TEST_F(HubDbTest, OpeningAnEditableModulesListIsTimedWhenTheSpeedLogIsOn)
{
    TCaseLogSpeed speed;
    speed.DBManager = &db();
    auto m = make(QStringLiteral("PRODUTO"));
    TCaseScriptedWindows windows;
    // The view window opens the dataset itself, so the opening happens inside ExecuteView, where
    // the hub times it.
    windows.OnView = [](TCaseForm* module) {
        module->OpenDataset();
        return mrOk;
    };
    auto speedRows = [&] { return db().GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM LOGSPEED")); };

    // With no LogSpeed service the opening is not timed and LOGSPEED stays empty.
    EXPECT_TRUE(m->ExecuteView());   // speed log off
    EXPECT_EQ(speedRows(), 0);

    TrataEventoServices().LogSpeed = &speed;
    EXPECT_TRUE(m->ExecuteView());
    ASSERT_EQ(speedRows(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT LOS_MODULO FROM LOGSPEED")), QStringLiteral("Produtos do Hub"));
    EXPECT_TRUE(value(QStringLiteral("SELECT LOS_SQL FROM LOGSPEED")).contains(QStringLiteral("FROM HUBPRODUTO")));
    // After the row is written, the timed module's ID is cleared and the stopwatch stopped, so the
    // next opening starts fresh.
    EXPECT_TRUE(SpeedLogModuleID().isEmpty());
    EXPECT_FALSE(speed.Timing);

    // Overlapping openings: only the one that opened last is timed.
    ASSERT_TRUE(db().ExecuteSQL(QStringLiteral("DELETE FROM LOGSPEED")));
    auto other = make(QStringLiteral("OUTRO"));
    other->FORMNAME = QStringLiteral("Outro Módulo");
    // The second module needs a dataset of its own for its timing to be written.
    other->CreateDataset();
    EXPECT_FALSE(TrataEvento(m.get(), m->ID, cekDatasetOpen, 0, m.get()));
    // The later opening takes over the timing, so only that module's close writes a row, and the
    // first module's close finds nothing to log.
    EXPECT_FALSE(TrataEvento(other.get(), other->ID, cekDatasetOpen, 0, other.get()));
    EXPECT_FALSE(TrataEvento(other.get(), other->ID, cekDatasetOpen, 1, other.get()));
    EXPECT_FALSE(TrataEvento(m.get(), m->ID, cekDatasetOpen, 1, m.get()));
    ASSERT_EQ(speedRows(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT LOS_MODULO FROM LOGSPEED")), QStringLiteral("Outro Módulo"));
}
