// The permission test of record events through the event hub, the offer of another user's code,
// and the permission catalogue, on a seeded database with a small "VENDA" module.
#include "usuario_support.h"

#include "formPrincipal.h"
#include "libModules.h"
#include "uniModulos.h"

namespace {
// Definition of the "VENDA" module over the FUNCIONARIO table, with three fields and one action;
// the catalogue test reads its field options and its action's DISPLAYTEXT.
const char* const kVenda = R"(<?xml version="1.0" encoding="UTF-8"?>
<FORM>
  <FORMNAME>Vendas</FORMNAME><ID>VENDA</ID><TABLENAME>FUNCIONARIO</TABLENAME><KEYFIELD>FUN_UUID</KEYFIELD>
  <SQL>SELECT * FROM FUNCIONARIO</SQL>
  <VISIBLEBUTTONS>cfbInsert;cfbEdit;cfbDelete;</VISIBLEBUTTONS>
  <FIELDLIST>
    <ITEM><FIELDNAME>FUN_UUID</FIELDNAME><DISPLAYNAME>Chave</DISPLAYNAME><FIELDTYPE>cftText</FIELDTYPE><OPTIONS>cfoCreateUUID;</OPTIONS></ITEM>
    <ITEM><FIELDNAME>FUN_NOME</FIELDNAME><DISPLAYNAME>Nome</DISPLAYNAME><FIELDTYPE>cftText</FIELDTYPE><OPTIONS>cfoShowInInput;</OPTIONS></ITEM>
    <ITEM><FIELDNAME>FUN_CPF</FIELDNAME><DISPLAYNAME>CPF</DISPLAYNAME><FIELDTYPE>cftText</FIELDTYPE><OPTIONS>cfoShowInInput;cfoReadOnly;</OPTIONS></ITEM>
  </FIELDLIST>
  <ACTIONLIST><ITEM><ID>AGERAR</ID><DISPLAYTEXT>Gerar</DISPLAYTEXT></ITEM></ACTIONLIST>
</FORM>)";
} // namespace

// Fixture on the seeded database, with the "VENDA" definition written beside the users' files;
// each test gets the started user module as the logged user, and a started "VENDA" module whose
// record events are checked against that user's permissions.
class PermissaoDbTest : public UsuarioDbTest {
protected:
    void SetUp() override
    {
        UsuarioDbTest::SetUp();
        // Written before the module's Start, so the file named in DefinitionFile is already in the
        // install root when the module starts.
        writeFile(QStringLiteral("Estrutura/venda.xml"), kVenda);
        u_ = CaseUsuario();
        u_->Start();
        // A key unlike any seeded user's, so the tests can tell that the logged user stays
        // untouched after another user's code is typed at the prompt.
        u_->UsuarioUUID = QStringLiteral("LOGADO");
        venda_ = std::make_unique<TCaseForm>();
        venda_->DefinitionFile = QStringLiteral("venda.xml");
        venda_->DBManager = &db();
        venda_->MainDatabase = 1;
        venda_->Start();
        ASSERT_TRUE(venda_->Started);
        // The hub receives (module, id, kind, phase, item), while EventBlocked takes (module,
        // kind, item, phase); from here until the base tear-down clears the hub, every module's
        // record events reach the user module's check.
        SetCaseEventHub([](TCaseForm* m, const QString&, TCaseEventKind k, int phase, TCaseItem* item) {
            return CaseUsuario()->EventBlocked(m, k, item, phase);
        });
        // A true answer from CaseTrataEvento calls Abort; the tests see this as ExecuteView or
        // ExecuteDelete answering false.
        venda_->OnCaseEvent = [](TCaseForm* m, const QString& id, TCaseEventKind k, int phase, TCaseItem* item) {
            if (CaseTrataEvento(m, id, k, phase, item)) Abort();
        };
    }
    void TearDown() override
    {
        // Freed before the base tear-down, which frees the user module and clears the hub that
        // this module's events went through.
        venda_.reset();
        UsuarioDbTest::TearDown();
    }
    // Permission IDs in catalogue order, so a test can filter them by prefix and check both their
    // order and the last entry.
    QStringList ids() const
    {
        QStringList out;
        for (const auto& e : u_->Permissions) out << e->ID;
        return out;
    }
    TCaseUsuario* u_ = nullptr;
    std::unique_ptr<TCaseForm> venda_;
    // Counts the windows the modules show, by role; the first test reads the count for the view
    // role.
    TCaseScriptedWindows windows_;
};

// "{VENDA}" blocks the whole module for the logged user, so each ExecuteView opens the access
// prompt and takes the next queued answer.
TEST_F(PermissaoDbTest, BlockedModuleOpensWithAnotherUsersCodeAndTheLoggedUserStays)
{
    u_->UsuarioPerm = QStringLiteral("{VENDA}");
    type(QStringLiteral("ADMIN"));   // the administrator blocks nothing
    EXPECT_TRUE(venda_->ExecuteView());
    EXPECT_EQ(windows_.Shown[int(cwrView)], 1);
    EXPECT_EQ(dialogs_->Requests().first().caption, QStringLiteral("Acesso ao Módulo/Função"));
    EXPECT_EQ(u_->UsuarioUUID, QStringLiteral("LOGADO"));
    EXPECT_EQ(u_->UsuarioPerm, QStringLiteral("{VENDA}"));

    dialogs_->Clear();
    // A cancelled prompt refuses the view, so the view count stays at 1, and the message names the
    // caption of the entry that blocked it.
    dialogs_->QueueCancel();
    EXPECT_FALSE(venda_->ExecuteView());
    EXPECT_EQ(windows_.Shown[int(cwrView)], 1);
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("O usuário não tem permissão para acessar o módulo ou função!\r\n"
                                                   "Bloqueio encontrado: \"Bloquear Controle de Vendas\""));

    // A lender who is blocked too does not open it.
    exec(QStringLiteral("UPDATE USUARIO SET USU_PERM = '{venda}' WHERE USU_UUID = 'IDDEFAULT'"));
    // The administrator row now holds the entry in lower case, and the view is still refused, so
    // the entry match ignores letter case; "{venda-del}" in the next test shows the same.
    type(QStringLiteral("ADMIN"));
    EXPECT_FALSE(venda_->ExecuteView());
}

TEST_F(PermissaoDbTest, DeleteTestsTheModuleFirstThenItsDeleteEntry)
{
    // A record nothing links to.
    exec(QStringLiteral("INSERT INTO FUNCIONARIO (FUN_UUID, FUN_NOME) VALUES ('F2', 'SOLTO')"));
    // Opens only the new row, so the delete below can reach F2 and nothing else.
    ASSERT_TRUE(venda_->OpenDataset(QStringLiteral("WHERE FUN_UUID = 'F2'")));
    // The module entry itself is not held, so the check passes on to the delete entry, which is
    // held here in lower case.
    u_->UsuarioPerm = QStringLiteral("{venda-del}");
    dialogs_->Queue(true);   // "remove it?"
    dialogs_->QueueCancel();   // the prompt
    EXPECT_FALSE(venda_->ExecuteDelete());
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("O usuário não tem permissão para acessar o módulo ou função!\r\n"
                                                   "Bloqueio encontrado: \"Bloquear Exclusão de Vendas\""));
    // Two rows, the seeded employee and F2, so the refused delete removed nothing.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM FUNCIONARIO")), 2);
    // Phase 1 never asks; an unknown kind answers false.
    EXPECT_FALSE(u_->EventBlocked(venda_.get(), cekDelete, nullptr, 1));
    // Phase 0 with a kind that has no permission entry.
    EXPECT_FALSE(u_->EventBlocked(venda_.get(), cekDatasetOpen, nullptr, 0));
}

TEST_F(PermissaoDbTest, BlockedFieldBecomesAccessDenied)
{
    TCaseField* nome = venda_->FieldByName(QStringLiteral("FUN_NOME"));
    u_->UsuarioPerm = QStringLiteral("{VENDA-FUN_NOME}");
    // A field entry does not block the event: the check answers false and marks the field with
    // cfoAccessDenied instead.
    EXPECT_FALSE(u_->EventBlocked(venda_.get(), cekUpdateControl, nome, 0));
    EXPECT_TRUE(nome->OPTIONS.Has(cfoAccessDenied));
    u_->UsuarioPerm.clear();
    // The flag follows the permission held at each call, so an empty permission string removes it
    // again.
    u_->EventBlocked(venda_.get(), cekUpdateControl, nome, 0);
    EXPECT_FALSE(nome->OPTIONS.Has(cfoAccessDenied));
}

TEST_F(PermissaoDbTest, CatalogueHoldsModuleEntriesAndTheSpecialsOfTheSegment)
{
    QStringList segmentsAsked;
    // Records every segment test the catalogue asks about and refuses only "seg_vendas", so the
    // entries that need that test drop out.
    SetUsuarioHooks({.SegmentHolds = [&](const QString& c) {
        segmentsAsked << c;
        return c != QLatin1String("seg_vendas");
    }});
    u_->CreateListPermissions();
    const QStringList all = ids();
    const QStringList venda = all.filter(QStringLiteral("{VENDA"));
    // Order is the module, then ADD, EDT, DEL, EXP, IMP, then one entry per action and per field;
    // of the three fields only FUN_NOME gets one, since FUN_UUID lacks cfoShowInInput and FUN_CPF
    // is read-only.
    EXPECT_EQ(venda, (QStringList{QStringLiteral("{VENDA}"), QStringLiteral("{VENDA-ADD}"), QStringLiteral("{VENDA-EDT}"),
                                  QStringLiteral("{VENDA-DEL}"), QStringLiteral("{VENDA-EXP}"), QStringLiteral("{VENDA-IMP}"),
                                  QStringLiteral("{VENDA-AGERAR}"), QStringLiteral("{VENDA-FUN_NOME}")}));
    EXPECT_EQ(all.filter(QStringLiteral("{USUARIO")), QStringList{QStringLiteral("{USUARIO}")});   // a simple module
    // With "seg_vendas" refused, there are no "{PDV-" entries and no "{VEN-LIMITEDESCONTO}", while
    // "{PES-INATIVOS}" stays.
    EXPECT_TRUE(all.filter(QStringLiteral("{PDV-")).isEmpty());
    EXPECT_FALSE(all.contains(QStringLiteral("{VEN-LIMITEDESCONTO}")));
    EXPECT_TRUE(all.contains(QStringLiteral("{PES-INATIVOS}")));
    EXPECT_EQ(all.last(), QStringLiteral("{CAI-VINCULO}"));
    EXPECT_TRUE(segmentsAsked.contains(QStringLiteral("seg_letra:97")));
    const TUserAccess* acao = u_->FindModule(QStringLiteral("{VENDA-AGERAR}"));
    ASSERT_NE(acao, nullptr);
    // The caption is the FORMNAME, then " - Bloquear Acesso à Ação ", then the action's
    // DISPLAYTEXT in quotes; the category is the FORMNAME.
    EXPECT_EQ(acao->Caption, QStringLiteral("Vendas - Bloquear Acesso à Ação \"Gerar\""));
    EXPECT_EQ(acao->Category, QStringLiteral("Vendas"));

    SetUsuarioHooks({});
    // With the hook cleared, the rebuilt catalogue holds all 28 "{PDV-" entries.
    u_->CreateListPermissions();
    EXPECT_EQ(ids().filter(QStringLiteral("{PDV-")).size(), 28);
    EXPECT_EQ(u_->FindModule(QStringLiteral("{NADA}")), nullptr);
    // An unknown ID answers nullptr and shows a message that names it.
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("Não foi possível localizar a permissão {NADA}!"));
}

TEST_F(PermissaoDbTest, ConsoleAndLegacyImportAreOtherPermissionsBlockedForANewUser)
{
    u_->CreateListPermissions();
    const struct { const char* id; const char* caption; const char* description; } entries[] = {
        {"{SIS-EXECUTASQL}", "Bloquear acesso ao console SQL",
         "Impede que o usuário execute comandos SQL diretamente no banco de dados."},
        {"{SIS-IMPORTAANTIGO}", "Bloquear importação do sistema antigo",
         "Impede o acesso à importação de dados do sistema antigo."},
    };
    for (const auto& e : entries) {
        const TUserAccess* a = u_->FindModule(QString::fromUtf8(e.id));
        ASSERT_NE(a, nullptr) << e.id;
        EXPECT_EQ(a->Caption, QString::fromUtf8(e.caption));
        EXPECT_EQ(a->Description, QString::fromUtf8(e.description));
        EXPECT_EQ(a->Category, QStringLiteral("Outras"));
    }
    // A new user's row starts with both blocked.
    ASSERT_TRUE(u_->OpenDataset(QStringLiteral("WHERE 1 = 0")));
    // "1 = 0" opened an empty dataset, so Append gives a fresh row filled only with defaults;
    // Cancel drops it unsaved.
    u_->Dataset->Append();
    EXPECT_EQ(u_->GetFieldValueStr(QStringLiteral("USU_PERM")), QStringLiteral("{SIS-EXECUTASQL}{SIS-IMPORTAANTIGO}"));
    u_->Dataset->Cancel();
    // Blocked for the logged user: asked for another user's code; the administrator releases it.
    u_->UsuarioPerm = QStringLiteral("{SIS-EXECUTASQL}{SIS-IMPORTAANTIGO}");
    type(QStringLiteral("ADMIN"));
    // Both entries are held; with the administrator code typed, the check answers false (not
    // blocked), and with a cancelled prompt it answers true.
    EXPECT_FALSE(u_->BlockedModule(QStringLiteral("{SIS-EXECUTASQL}"), true));
    dialogs_->QueueCancel();
    EXPECT_TRUE(u_->BlockedModule(QStringLiteral("{SIS-IMPORTAANTIGO}"), true));
}

TEST_F(PermissaoDbTest, ExecutarSqlAsksForAnotherUsersCodeBeforeOpening)
{
    // Installs the modules so the main window's SQL item can reach "TExecSQL"; the registered open
    // only counts how often it is called.
    ModulosInstall();
    int opened = 0;
    RegisterModuleOpen(QStringLiteral("TExecSQL"), [&] { ++opened; });
    u_->UsuarioPerm = QStringLiteral("{SIS-EXECUTASQL}{SIS-IMPORTAANTIGO}");
    {
        // Scoped, so the main window is destroyed before ModulesReset.
        TfrPrincipal w;
        dialogs_->QueueCancel();
        w.itSQLClick();
        EXPECT_EQ(opened, 0);
        EXPECT_EQ(dialogs_->Requests().first().caption, QStringLiteral("Acesso ao Módulo/Função"));
        type(QStringLiteral("ADMIN"));
        w.itSQLClick();
        EXPECT_EQ(opened, 1);
    }
    ModulesReset();
}
