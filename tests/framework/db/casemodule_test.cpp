// The record module on an embedded Firebird database: dataset, defaults, validations, the record
// operations under their case events, searches, delete rules, sub-details and field access, all
// driven headless through the module and its dataset.
#include "caseevents.h"
#include "firebirdtestdb.h"
#include "testsupport.h"

#include "libCase.h"
#include "libDB.h"
#include "libformat.h"
#include "libcrypt.h"
#include "libfiles.h"
#include "libinifile.h"
#include "libtrace.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

namespace {
// Reads a fixture from the source tree. A missing file records a failure and yields an empty
// array, which then fails the caller's own checks.
QByteArray fixture(const QString& name)
{
    QFile f(SourceDir() + QStringLiteral("/tests/fixtures/framework/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}
} // namespace

// Each test gets a fresh embedded Firebird database built from teste.sql. The three definitions
// are written under Estrutura/, and three modules are started from them and linked as master, item
// and sub-item. The recorder listens on the master, and windows_ acts for the edit, view and
// search windows.
class CaseDbTest : public MercatorTest {
protected:
    void SetUp() override
    {
        MercatorTest::SetUp();
        // The definition cache is cleared before any module starts, so definitions read in an
        // earlier test are not reused.
        CaseDefinitionClearCache();
        db_ = std::make_unique<FirebirdTestDb>();
        ASSERT_TRUE(db_->Ok()) << db_->Error().toStdString();
        m_ = &db_->Manager();
        // The script is split on ';', so no statement in it may hold one; empty pieces, such as
        // the one after the last ';', are skipped.
        for (const QString& stmt : QString::fromUtf8(fixture(QStringLiteral("teste.sql"))).split(QLatin1Char(';'))) {
            if (stmt.trimmed().isEmpty()) continue;
            ASSERT_TRUE(m_->ExecuteSQL(stmt)) << stmt.toStdString() << m_->LastError().toStdString();
        }
        // Written before make() below, since each module starts from its definition file name.
        for (const char* f : {"teste.xml", "testeitem.xml", "testesub.xml"})
            writeFile(QStringLiteral("Estrutura/") + QLatin1String(f), fixture(QLatin1String(f)));
        mod_ = make(QStringLiteral("teste.xml"));
        item_ = make(QStringLiteral("testeitem.xml"));
        sub_ = make(QStringLiteral("testesub.xml"));
        // Links are made before any record work, so inserts and deletes on the master reach the
        // item and sub-item modules.
        mod_->DetailLink(QStringLiteral("TESITEM"), item_.get());
        item_->DetailLink(QStringLiteral("TEISUB"), sub_.get());
        rec_.Attach(mod_.get());
    }
    void TearDown() override
    {
        // Modules go first, in reverse order of creation, because they use m_, which lives inside
        // db_.
        sub_.reset();
        item_.reset();
        mod_.reset();
        db_.reset();
        MercatorTest::TearDown();
    }
    std::unique_ptr<TCaseForm> make(const QString& file)
    {
        auto m = std::make_unique<TCaseForm>();
        m->DefinitionFile = file;
        m->DBManager = m_;
        // Every module reads its definition through m_ and must report Started.
        m->Start();
        EXPECT_TRUE(m->Started);
        return m;
    }
    // An ASSERT inside a helper ends only the helper, not the test, so later checks still run
    // after a failed statement.
    void exec(const QString& sql, const TBVParams& p = {}) { ASSERT_TRUE(m_->ExecuteSQL(sql, p)) << m_->LastError().toStdString(); }
    int count(const QString& sql) { return m_->GetValueInteger(sql); }
    // Inserts a record through the module, the edit window filling it by the script.
    bool insertWith(const std::function<void(TCaseForm*)>& fill)
    {
        // The scripted edit window fills the record and answers mrOk only when ExecuteSave
        // succeeds, so ExecuteInsert's result reflects the save.
        windows_.OnInput = [&](TCaseForm* m) {
            fill(m);
            return m->ExecuteSave() ? mrOk : mrCancel;
        };
        return mod_->ExecuteInsert();
    }

    std::unique_ptr<FirebirdTestDb> db_;
    TBVDBManager* m_ = nullptr;
    std::unique_ptr<TCaseForm> mod_, item_, sub_;
    TCaseEventRecorder rec_;
    TCaseScriptedWindows windows_;
};

TEST_F(CaseDbTest, OpenDatasetConditionsOrderAndPaging)
{
    exec(QStringLiteral("CREATE TABLE T (X INTEGER, Y INTEGER)"));
    // With X = i % 2 and Y = i % 4, the 10 rows with Y = 2 all have X = 0, and the 10 with Y = 3
    // all have X = 1.
    for (int i = 0; i < 40; ++i) exec(QStringLiteral("INSERT INTO T VALUES (:X, :Y)"), {{QStringLiteral("X"), i % 2}, {QStringLiteral("Y"), i % 4}});
    TCaseForm t;
    t.DBManager = m_;
    t.SQL = t.BaseSQL = QStringLiteral("SELECT * FROM T WHERE Y = 2 OR Y = 3");
    t.Start();
    // The base WHERE is wrapped in parentheses and ANDed with the new condition. The last two
    // arguments here are skip 20 and first 10, rendered as Firebird's FIRST/SKIP.
    const QString sql = t.BuildOpenSQL(QStringLiteral("WHERE X = 1"), QString(), false, 20, 10);
    EXPECT_TRUE(sql.startsWith(QStringLiteral("SELECT FIRST 10 SKIP 20"))) << sql.toStdString();
    EXPECT_TRUE(sql.contains(QStringLiteral("WHERE (Y = 2 OR Y = 3) AND (X = 1)"))) << sql.toStdString();
    // The top-level OR cannot leak rows: only X = 1 rows of Y 2 or 3 (Y = 3 ones: 10 of them).
    ASSERT_TRUE(t.OpenDataset(QStringLiteral("WHERE X = 1")));
    t.Dataset->FetchAll();
    EXPECT_EQ(t.Dataset->RecordCount(), 10);
    EXPECT_EQ(t.GetRecordCount(), 10);
    // X = 0 within Y 2 or 3 leaves only Y = 2 rows, so with first 5 the first row read has Y = 2
    // even in descending order.
    ASSERT_TRUE(t.OpenDataset(QStringLiteral("WHERE X = 0"), QStringLiteral("ORDER BY Y DESC"), true, 0, 5));
    t.Dataset->FetchAll();
    EXPECT_EQ(t.Dataset->RecordCount(), 5);
    EXPECT_EQ(t.Dataset->FieldByName(QStringLiteral("Y")).AsInteger(), 2);
    EXPECT_TRUE(t.SQL == t.BaseSQL);   // a call never changes SQL

    // A manager with no open connection, only the mysql protocol, shows the same condition
    // rendered with LIMIT/OFFSET instead.
    TBVDBManager my;
    my.Connection->Protocol = QStringLiteral("mysql");
    TCaseForm w;
    w.DBManager = &my;
    w.SQL = QStringLiteral("SELECT * FROM T WHERE Y = 2");
    // Started is set directly instead of calling Start.
    w.Started = true;
    const QString mysql = w.BuildOpenSQL(QStringLiteral("WHERE X = 1"), QString(), false, 20, 10);
    EXPECT_TRUE(mysql.contains(QStringLiteral("LIMIT 10 OFFSET 20"))) << mysql.toStdString();
    EXPECT_FALSE(mysql.contains(QStringLiteral("FIRST")));
    EXPECT_TRUE(mysql.contains(QStringLiteral("WHERE (Y = 2) AND (X = 1)")));

    // A failed open leaves the dataset closed and raises no phase 1.
    TCaseEventRecorder r;
    r.Attach(&t);
    dialogs_->Clear();
    // NADA is not a column, so the open fails after its phase 0, with exactly one error dialog.
    EXPECT_FALSE(t.OpenDataset(QStringLiteral("WHERE NADA = 1")));
    EXPECT_FALSE(t.Dataset->Active());
    EXPECT_TRUE(r.Has(cekOpenDataset, 0));
    EXPECT_FALSE(r.Has(cekOpenDataset, 1));
    EXPECT_EQ(dialogs_->Requests().size(), 1);
}

TEST_F(CaseDbTest, InsertAppliesDefaultsAndSavesUnderTheCaseEvents)
{
    ASSERT_TRUE(insertWith([](TCaseForm* m) {
        m->SetFieldValueStr(QStringLiteral("TES_NOME"), QStringLiteral("Ana"));
        // Masked texts are set through the fields. The stored values below are stripped of mask
        // characters, and the document's letters are upper-cased: 12.abc.345/01de-35 becomes
        // 12ABC34501DE35.
        m->FieldByName(QStringLiteral("TES_CEP"))->GetField()->SetText(QStringLiteral("12.345-678"));
        m->FieldByName(QStringLiteral("TES_FONE"))->GetField()->SetText(QStringLiteral("(11) 3234-5678"));
        m->SetFieldValueStr(QStringLiteral("TES_SITUACAO"), QStringLiteral("b"));
        m->FieldByName(QStringLiteral("TES_DOC"))->GetField()->SetText(QStringLiteral("12.abc.345/01de-35"));
        m->SetFieldValueStr(QStringLiteral("TES_GTIN"), QStringLiteral("sem gtin"));
    }));
    EXPECT_TRUE(dialogs_->Texts().isEmpty()) << dialogs_->Texts().join(QLatin1Char('|')).toStdString();
    const QStringList names = rec_.Names();
    const QStringList expectOrder = {QStringLiteral("cekInsert:0"), QStringLiteral("cekInput:0"), QStringLiteral("cekSave:0"),
                                     QStringLiteral("cekSave:1"), QStringLiteral("cekInput:1"), QStringLiteral("cekInsert:1")};
    // Each expected event must appear after the one before it, and other events may sit between
    // them. indexOf returns -1 for a missing one, which fails EXPECT_GT.
    int at = -1;
    for (const QString& e : expectOrder) {
        const int i = names.indexOf(e, at + 1);
        EXPECT_GT(i, at) << e.toStdString() << " in " << names.join(QLatin1Char(' ')).toStdString();
        at = i;
    }
    EXPECT_EQ(mod_->InProgress, 0);

    ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TESTE")), 1);
    const QString uuid = m_->GetValueString(QStringLiteral("SELECT TES_UUID FROM TESTE"));
    // Values the script never set come from the definition: an upper-case 36-character UUID, code
    // 1, S, the OBS text and Date().
    EXPECT_EQ(uuid.size(), 36);
    EXPECT_EQ(uuid, uuid.toUpper());
    EXPECT_EQ(m_->GetValueString(QStringLiteral("SELECT TES_CODIGO FROM TESTE")), QStringLiteral("1"));
    EXPECT_EQ(m_->GetValueString(QStringLiteral("SELECT TES_CEP FROM TESTE")), QStringLiteral("12345678"));
    EXPECT_EQ(m_->GetValueString(QStringLiteral("SELECT TES_FONE FROM TESTE")), QStringLiteral("1132345678"));
    EXPECT_EQ(m_->GetValueString(QStringLiteral("SELECT TES_DOC FROM TESTE")), QStringLiteral("12ABC34501DE35"));
    EXPECT_EQ(m_->GetValueString(QStringLiteral("SELECT TES_ATIVO FROM TESTE")), QStringLiteral("S"));
    EXPECT_EQ(m_->GetValueString(QStringLiteral("SELECT TES_OBS FROM TESTE")), QStringLiteral("Hora extra"));
    EXPECT_EQ(m_->GetValueDate(QStringLiteral("SELECT TES_DATA FROM TESTE")), Date());

    // Display texts through the module.
    EXPECT_EQ(mod_->GetFieldDisplayValue(QStringLiteral("TES_CEP")), QStringLiteral("12.345-678"));
    // The display mask drops the space typed after the area code.
    EXPECT_EQ(mod_->GetFieldDisplayValue(QStringLiteral("TES_FONE")), QStringLiteral("(11)3234-5678"));
    EXPECT_EQ(mod_->GetFieldDisplayValue(QStringLiteral("TES_SITUACAO")), QStringLiteral("Bloqueado"));
    EXPECT_EQ(mod_->GetFieldDisplayValue(QStringLiteral("TES_ATIVO")), QStringLiteral("SIM"));
    EXPECT_EQ(mod_->GetFieldDisplayValue(QStringLiteral("TES_DOC")), QStringLiteral("12.ABC.345/01DE-35"));
    EXPECT_EQ(mod_->GetKeyValue(), uuid);

    // The next code is MAX + 1.
    ASSERT_TRUE(insertWith([](TCaseForm* m) { m->SetFieldValueStr(QStringLiteral("TES_NOME"), QStringLiteral("Bia")); }));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TESTE WHERE TES_CODIGO = '2'")), 1);
}

TEST_F(CaseDbTest, ValidationsRefuseTheSave)
{
    // An empty record fails on the required Nome field before any save event is raised.
    ASSERT_FALSE(insertWith([](TCaseForm*) {}));
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("É necessário preencher o campo Nome!"));
    EXPECT_FALSE(rec_.Has(cekSave));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TESTE")), 0);
    EXPECT_NE(mod_->Dataset->State(), dsInsert);   // the unsaved record was dropped

    dialogs_->Clear();
    ASSERT_FALSE(insertWith([](TCaseForm* m) {
        m->SetFieldValueStr(QStringLiteral("TES_NOME"), QStringLiteral("Ana"));
        m->SetFieldValueStr(QStringLiteral("TES_DOC"), QStringLiteral("123.456.789-00"));
    }));
    EXPECT_TRUE(dialogs_->LastText().startsWith(QStringLiteral("O CPF/CNPJ preenchido é inválido!\r\nCampo: CPF/CNPJ!\r\nRetorno da validação: ")))
        << dialogs_->LastText().toStdString();

    dialogs_->Clear();
    ASSERT_FALSE(insertWith([](TCaseForm* m) {
        m->SetFieldValueStr(QStringLiteral("TES_NOME"), QStringLiteral("Ana"));
        // This GTIN differs from the accepted one below only in its last digit, the check digit.
        m->SetFieldValueStr(QStringLiteral("TES_GTIN"), QStringLiteral("7891000315508"));
    }));
    EXPECT_TRUE(dialogs_->LastText().startsWith(QStringLiteral("O gtin/ean preenchido é inválido!"))) << dialogs_->LastText().toStdString();

    dialogs_->Clear();
    ASSERT_TRUE(insertWith([](TCaseForm* m) {
        m->SetFieldValueStr(QStringLiteral("TES_NOME"), QStringLiteral("Ana"));
        m->SetFieldValueStr(QStringLiteral("TES_GTIN"), QStringLiteral("7891000315507"));
        // A valid CPF and GTIN together let the save pass with no message.
        m->SetFieldValueStr(QStringLiteral("TES_DOC"), QStringLiteral("123.456.789-09"));
    }));
    EXPECT_TRUE(dialogs_->Texts().isEmpty());
}

TEST_F(CaseDbTest, CancelledInsertAndClosedDataset)
{
    // Aborting phase 0 of cekInsert stops before the input window: no cekInput, no window shown,
    // nothing left in progress and no row written.
    rec_.AbortOn(cekInsert, 0);
    EXPECT_FALSE(insertWith([](TCaseForm* m) { m->SetFieldValueStr(QStringLiteral("TES_NOME"), QStringLiteral("Ana")); }));
    EXPECT_TRUE(dialogs_->Texts().isEmpty());
    EXPECT_FALSE(mod_->InProgressHas(cekInsert));
    EXPECT_FALSE(rec_.Has(cekInput));
    EXPECT_EQ(windows_.Shown[int(cwrInput)], 0);
    EXPECT_TRUE(mod_->Dataset->IsEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TESTE")), 0);

    // A cancelled save leaves the record in edit state, nothing posted.
    rec_.ClearAborts();
    // Only the save is aborted now. ExecuteSave returns false and the record stays in insert state
    // for the window to cancel.
    rec_.AbortOn(cekSave, 0);
    bool saved = true;
    windows_.OnInput = [&](TCaseForm* m) {
        m->SetFieldValueStr(QStringLiteral("TES_NOME"), QStringLiteral("Ana"));
        saved = m->ExecuteSave();
        EXPECT_EQ(m->Dataset->State(), dsInsert);
        return mrCancel;
    };
    EXPECT_FALSE(mod_->ExecuteInsert());
    EXPECT_FALSE(saved);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TESTE")), 0);

    // This module was never started and has no active dataset, so each operation is refused with
    // its own message and a read returns 0.
    TCaseForm closed;
    closed.DBManager = m_;
    closed.DefinitionFile = QStringLiteral("teste.xml");
    dialogs_->Clear();
    EXPECT_FALSE(closed.ExecuteEdit());
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("Nenhum registro para alterar!"));
    EXPECT_FALSE(closed.ExecuteDelete());
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("Nenhum registro para remover!"));
    EXPECT_FALSE(closed.ExecuteSave());
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("O dataset não está ativo!"));
    EXPECT_EQ(closed.GetFieldValueInt(QStringLiteral("TES_CODIGO")), 0);
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("O dataset não está ativo em Testes!"));
}

TEST_F(CaseDbTest, DeleteRulesQuestionAndDetails)
{
    // Inserts a master through the module and two items under it, each with one sub-item, and
    // returns the master's key; two masters give 4 items and 4 sub-items.
    auto masterWithDetails = [&](const QString& name) {
        EXPECT_TRUE(insertWith([&](TCaseForm* m) { m->SetFieldValueStr(QStringLiteral("TES_NOME"), name); }));
        const QString key = mod_->GetKeyValue();
        for (int i = 0; i < 2; ++i) {
            const QString item = name + QString::number(i);
            exec(QStringLiteral("INSERT INTO TESTEITEM VALUES (:I, :M, 'x')"), {{QStringLiteral("I"), item}, {QStringLiteral("M"), key}});
            exec(QStringLiteral("INSERT INTO TESTESUB VALUES (:S, :I)"), {{QStringLiteral("S"), item + QStringLiteral("s")}, {QStringLiteral("I"), item}});
        }
        return key;
    };
    const QString other = masterWithDetails(QStringLiteral("OUTRO"));
    // ANA is inserted last, so it is the current record the deletes below act on.
    const QString key = masterWithDetails(QStringLiteral("ANA"));
    ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TESTESUB")), 4);

    // A referring row: refused with the rule's module name.
    exec(QStringLiteral("INSERT INTO TESTEVENDA VALUES ('V1', :K)"), {{QStringLiteral("K"), key}});
    rec_.Clear();
    dialogs_->Clear();
    EXPECT_FALSE(mod_->ExecuteDelete());
    EXPECT_EQ(dialogs_->LastText(),
              QStringLiteral("Existem registros vinculados a este no módulo \"Vendas\", não é possível remover este registro!"));
    // With the rule's MODULENAME cleared, the message drops the module part.
    mod_->Deletes[0]->MODULENAME.clear();
    EXPECT_FALSE(mod_->ExecuteDelete());
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("Existem registros vinculados a este, não é possível remover este registro!"));
    exec(QStringLiteral("DELETE FROM TESTEVENDA"));

    // Answering no deletes nothing and raises no cekDelete.
    dialogs_->Clear();
    // The queued answer is read by the confirmation question.
    dialogs_->Queue(false);
    EXPECT_FALSE(mod_->ExecuteDelete());
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("Deseja remover este registro?"));
    EXPECT_FALSE(rec_.Has(cekDelete));

    // A master delete that fails keeps the details.
    exec(QStringLiteral("CREATE EXCEPTION E_TRAVADO 'Registro travado'"));
    // The trigger makes the master delete of ANA fail after the user confirms, so the counts below
    // show the details surviving it.
    exec(QStringLiteral("CREATE TRIGGER TESTE_TRAVA FOR TESTE BEFORE DELETE AS BEGIN IF (OLD.TES_NOME = 'ANA') THEN EXCEPTION E_TRAVADO; END"));
    dialogs_->Queue(true);
    EXPECT_FALSE(mod_->ExecuteDelete());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TESTEITEM")), 4);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TESTESUB")), 4);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TESTE")), 2);
    EXPECT_FALSE(rec_.Has(cekDelete, 1));
    EXPECT_FALSE(mod_->InProgressHas(cekDelete));
    exec(QStringLiteral("DROP TRIGGER TESTE_TRAVA"));

    // Deleting the master removes its details at every level, and only its own.
    mod_->Dataset->Refresh();
    ASSERT_TRUE(mod_->Dataset->Locate(QStringLiteral("TES_UUID"), key));
    dialogs_->Queue(true);
    EXPECT_TRUE(mod_->ExecuteDelete());
    EXPECT_TRUE(rec_.Has(cekDelete, 0));
    EXPECT_TRUE(rec_.Has(cekDelete, 1));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TESTE")), 1);
    // Only ANA's 2 items and 2 sub-items go; the survivors all belong to the other master.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TESTEITEM")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TESTESUB")), 2);
    EXPECT_EQ(m_->GetValueString(QStringLiteral("SELECT DISTINCT TES_UUID FROM TESTEITEM")), other);
}

TEST_F(CaseDbTest, SearchesSubdetailsAndLinkedModules)
{
    // A1 and A2 get situation A, B1 gets B, and A2 is made inactive.
    for (const char* n : {"A1", "A2", "B1"})
        ASSERT_TRUE(insertWith([&](TCaseForm* m) {
            m->SetFieldValueStr(QStringLiteral("TES_NOME"), QLatin1String(n));
            m->SetFieldValueStr(QStringLiteral("TES_SITUACAO"), QString(QLatin1Char(n[0])));
            if (n[1] == '2') m->SetFieldValueStr(QStringLiteral("TES_ATIVO"), QStringLiteral("N"));
        }));
    // The module narrowed to situation A; the search counts what its list shows.
    mod_->SQL = QStringLiteral("SELECT * FROM TESTE WHERE TES_SITUACAO = 'A'");
    TCaseSearch* s = mod_->Searches[0].get();
    // The narrowed SQL keeps A1 and A2, and the search leaves one of them; the opened list shows
    // that same single row.
    EXPECT_EQ(s->GetCount(), 1);
    s->OpenDataSet();
    mod_->Dataset->FetchAll();
    EXPECT_EQ(mod_->Dataset->RecordCount(), 1);
    EXPECT_EQ(mod_->SearchDescription, QStringLiteral("Ativos"));
    // Restored so later steps open the full table.
    mod_->SQL = mod_->BaseSQL;

    // Sub-detail rows of the current master.
    ASSERT_TRUE(mod_->OpenDataset(QStringLiteral("WHERE TES_NOME = 'A1'")));
    const QString key = mod_->GetKeyValue();
    exec(QStringLiteral("INSERT INTO TESTEITEM VALUES ('I1', :M, 'x')"), {{QStringLiteral("M"), key}});
    // This item belongs to another master key and must not show.
    exec(QStringLiteral("INSERT INTO TESTEITEM VALUES ('I2', 'outro', 'y')"));
    TCaseSubdetail* d = mod_->Subdetails[0].get();
    d->OpenDataSet();
    item_->Dataset->FetchAll();
    EXPECT_EQ(item_->Dataset->RecordCount(), 1);

    // A live module whose lookup points here holds the delete back, whatever its ID looks like
    // beside the IDs of this module's details.
    item_->ID = QStringLiteral("XVEN");
    TCaseForm ven;
    ven.DBManager = m_;
    ven.ID = QStringLiteral("VEN");
    ven.FORMNAME = QStringLiteral("Vendas");
    ven.TABLENAME = QStringLiteral("TESTEVENDA");
    ven.KEYFIELD = QStringLiteral("VEN_UUID");
    ven.Started = true;
    TCaseField* k = ven.AddField();
    k->FIELDNAME = QStringLiteral("VEN_UUID");
    TCaseField* l = ven.AddField();
    l->FIELDNAME = l->LISTFIELDKEY = QStringLiteral("TES_UUID");
    l->FIELDTYPE = cftLookup;
    l->LISTSQL = QStringLiteral("SELECT TES_UUID, TES_NOME FROM TESTE");
    // No sale row refers to the master yet, so nothing holds it back. After the insert, the
    // hand-built module is the one found.
    EXPECT_EQ(mod_->FindVinculos(), nullptr);
    exec(QStringLiteral("INSERT INTO TESTEVENDA VALUES ('V1', :K)"), {{QStringLiteral("K"), key}});
    EXPECT_EQ(mod_->FindVinculos(), &ven);
    // Delete rules are cleared so the refusal below can come only from the lookup check, worded
    // with ven's FORMNAME.
    mod_->Deletes.clear();
    dialogs_->Clear();
    EXPECT_FALSE(mod_->ExecuteDelete());
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("Existem registros vinculados a este no módulo \"Vendas\", não é possível remover este registro!"));
}

TEST_F(CaseDbTest, FieldAccessCipherSizeAndRecordText)
{
    ASSERT_TRUE(insertWith([](TCaseForm* m) {
        m->SetFieldValueStr(QStringLiteral("TES_NOME"), QStringLiteral("Ana"));
        m->SetFieldValueStr(QStringLiteral("TES_SENHA"), QStringLiteral("segredo"));
        m->SetFieldValueStr(QStringLiteral("TES_SIGLA"), QStringLiteral("ABCDEFGHIJ"));
        m->SetFieldValueFloat(QStringLiteral("TES_VALOR"), 12.5);
    }));
    // Of the ten letters given, only the first five are stored.
    EXPECT_EQ(m_->GetValueString(QStringLiteral("SELECT TES_SIGLA FROM TESTE")), QStringLiteral("ABCDE"));
    // The password is stored enciphered but read back in plain text through the module.
    const QString stored = m_->GetValueString(QStringLiteral("SELECT TES_SENHA FROM TESTE"));
    EXPECT_FALSE(stored.isEmpty());
    EXPECT_NE(stored, QStringLiteral("segredo"));
    EXPECT_EQ(mod_->GetFieldValueStr(QStringLiteral("TES_SENHA")), QStringLiteral("segredo"));
    EXPECT_DOUBLE_EQ(mod_->GetFieldValueFloat(QStringLiteral("TES_VALOR")), 12.5);
    // The currency field displays R$ with a comma decimal; its edit text has no symbol.
    EXPECT_EQ(mod_->FieldByName(QStringLiteral("TES_VALOR"))->GetField()->DisplayText(), QStringLiteral("R$ 12,50"));
    EXPECT_EQ(mod_->FieldByName(QStringLiteral("TES_VALOR"))->GetField()->Text(), QStringLiteral("12,50"));

    // The record text keeps secrets out.
    const QString details = mod_->GetRecordDetails();
    EXPECT_TRUE(details.contains(QStringLiteral("\r\nNome = Ana"))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("\r\nSenha = ********")));
    EXPECT_FALSE(details.contains(QStringLiteral("segredo")));

    // An enciphered value too long for its column is refused, not cut.
    mod_->Dataset->Edit();
    dialogs_->Clear();
    // Fifty characters, once enciphered, are refused with a message, and the earlier value stays.
    mod_->SetFieldValueStr(QStringLiteral("TES_SENHA"), QString(50, QLatin1Char('x')));
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("O valor do campo Senha é longo demais para ser gravado cifrado!"));
    EXPECT_EQ(mod_->GetFieldValueStr(QStringLiteral("TES_SENHA")), QStringLiteral("segredo"));
    mod_->Dataset->Cancel();

    // Unknown names and the change tests.
    dialogs_->Clear();
    // An unknown field reads as 0, and the message names both the field and the module.
    EXPECT_EQ(mod_->GetFieldValueInt(QStringLiteral("NADA")), 0);
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("Não foi possível encontrar o campo NADA em Testes!"));
    mod_->Dataset->Edit();
    // Right after Edit nothing has changed: InputEdited is false and CompareValues reports
    // TES_NOME equal to its old value. After the set, both results flip.
    EXPECT_FALSE(mod_->InputEdited());
    EXPECT_TRUE(mod_->CompareValues({QStringLiteral("TES_NOME")}));
    mod_->SetFieldValueStr(QStringLiteral("TES_NOME"), QStringLiteral("Bia"));
    EXPECT_TRUE(mod_->InputEdited());
    EXPECT_FALSE(mod_->CompareValues({QStringLiteral("TES_NOME")}));
    // Placeholders match field names regardless of case and take the current value.
    EXPECT_EQ(mod_->ReplaceFieldToValue(QStringLiteral("Olá [tes_nome]!")), QStringLiteral("Olá Bia!"));
    mod_->Dataset->Cancel();
}

TEST_F(CaseDbTest, AutoIncrementTakesTheNextCodeOnAConflict)
{
    // The current code is 1 when the window opens. A row saved meanwhile with code 1 makes the
    // save take 2 and tell the user.
    windows_.OnInput = [&](TCaseForm* m) {
        m->SetFieldValueStr(QStringLiteral("TES_NOME"), QStringLiteral("Ana"));
        // Another workstation saves code 1 while this record shows it.
        EXPECT_EQ(m->GetFieldValueStr(QStringLiteral("TES_CODIGO")), QStringLiteral("1"));
        exec(QStringLiteral("INSERT INTO TESTE (TES_UUID, TES_CODIGO, TES_NOME) VALUES ('OUTRA', '1', 'Outra')"));
        const bool ok = m->ExecuteSave();
        // On failure, the tail of the trace buffer is printed to show why.
        if (!ok) ADD_FAILURE() << TraceBufferText().right(3000).toStdString();
        return ok ? mrOk : mrCancel;
    };
    ASSERT_TRUE(mod_->ExecuteInsert()) << dialogs_->Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TESTE WHERE TES_NOME = 'Ana' AND TES_CODIGO = '2'")), 1);
    EXPECT_TRUE(dialogs_->LastText().contains(QStringLiteral("gravado com o código 2"))) << dialogs_->LastText().toStdString();
}

TEST_F(CaseDbTest, DatasetEventsAreNotificationsOnly)
{
    for (const char* n : {"A", "B", "C"})
        ASSERT_TRUE(insertWith([&](TCaseForm* m) { m->SetFieldValueStr(QStringLiteral("TES_NOME"), QLatin1String(n)); }));
    // Ordered by name, the dataset sits on A; one Next moves it to B.
    ASSERT_TRUE(mod_->OpenDataset(QString(), QStringLiteral("ORDER BY TES_NOME")));
    rec_.Clear();
    mod_->Dataset->Next();
    // One step raises phase 0 of cekDatasetScroll twice and phase 1 never.
    EXPECT_EQ(rec_.Count(cekDatasetScroll, 0), 2);
    EXPECT_EQ(rec_.Count(cekDatasetScroll, 1), 0);
    // A handler cannot cancel a dataset step.
    rec_.AbortOn(cekDatasetEdit, 0);
    mod_->Dataset->Edit();
    EXPECT_EQ(mod_->Dataset->State(), dsEdit);
    // The edit still went ahead on B, the row after Next.
    EXPECT_EQ(mod_->FieldByName(QStringLiteral("TES_NOME"))->OldValue, QStringLiteral("B"));
    mod_->Dataset->Cancel();
    EXPECT_TRUE(dialogs_->Texts().isEmpty());
}

TEST_F(CaseDbTest, LinksExternalDataLookupsAndComments)
{
    ASSERT_TRUE(insertWith([](TCaseForm* m) { m->SetFieldValueStr(QStringLiteral("TES_NOME"), QStringLiteral("Ana")); }));
    const QString key = mod_->GetKeyValue();
    exec(QStringLiteral("INSERT INTO TESTEITEM VALUES ('I1', :M, 'x')"), {{QStringLiteral("M"), key}});
    exec(QStringLiteral("INSERT INTO TESTEITEM VALUES ('I2', 'outro', 'y')"));

    // OpenFormLink shows only this record's rows and restores the other module afterwards.
    TCaseForm other;
    other.DBManager = m_;
    other.DefinitionFile = QStringLiteral("testeitem.xml");
    int rows = -1;
    QString defaultSeen;
    windows_.OnView = [&](TCaseForm* m) {
        m->Dataset->FetchAll();
        rows = m->Dataset->RecordCount();
        defaultSeen = m->FieldByName(QStringLiteral("TES_UUID"))->DEFAULTVALUE;
        EXPECT_EQ(m->FORMNAME, QStringLiteral("Itens de Teste - Ana"));
        EXPECT_EQ(m->Master, mod_.get());
        return mrOk;
    };
    // While the view runs, the item module is narrowed to this master's rows, its name gets a
    // suffix, Master is set and the key becomes the TES_UUID default. The checks after the call
    // show each of these restored.
    mod_->OpenFormLink(&other, QString(), QStringLiteral("TES_UUID"), QStringLiteral("Ana"));
    // Of the two items, only I1 belongs to this master.
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(defaultSeen, key);
    EXPECT_EQ(other.SQL, QStringLiteral("SELECT * FROM TESTEITEM"));
    EXPECT_EQ(other.BaseSQL, other.SQL);
    EXPECT_EQ(other.FORMNAME, QStringLiteral("Itens de Teste"));
    EXPECT_EQ(other.Master, nullptr);
    EXPECT_TRUE(other.FieldByName(QStringLiteral("TES_UUID"))->DEFAULTVALUE.isEmpty());

    // CreateFormLink keeps its condition; each call adds one more.
    mod_->CreateFormLink(&other, QStringLiteral("TES_UUID"));
    mod_->CreateFormLink(&other, QStringLiteral("TES_UUID"));
    EXPECT_EQ(other.SQL.count(QStringLiteral("TESTEITEM.TES_UUID = ")), 2);
    EXPECT_EQ(other.Master, mod_.get());

    // Copying values between modules.
    ASSERT_TRUE(other.OpenDataset());
    other.Dataset->Edit();
    // With false, the source name is copied into TEI_NOME as is.
    other.GetExternalData({QStringLiteral("TEI_NOME")}, false, mod_.get(), {QStringLiteral("TES_NOME")});
    EXPECT_EQ(other.GetFieldValueStr(QStringLiteral("TEI_NOME")), QStringLiteral("Ana"));
    other.GetExternalData({QStringLiteral("TEI_NOME")}, true, mod_.get(), {QStringLiteral("TES_UUID")});
    EXPECT_EQ(other.GetFieldValueStr(QStringLiteral("TEI_NOME")), QStringLiteral("Ana"));   // not empty: kept
    other.Dataset->Cancel();
    mod_->Dataset->Edit();
    mod_->SetFieldValueStr(QStringLiteral("TES_NOME"), QStringLiteral("Bia"));
    // The value pushed into the item module reaches row I1 in the database, even though the
    // master's own edit is then cancelled.
    mod_->SetExternalData({QStringLiteral("TES_NOME"), QStringLiteral("TES_CEP")}, true, &other,
                          {QStringLiteral("TEI_NOME"), QStringLiteral("TEI_UUID")});
    mod_->Dataset->Cancel();
    EXPECT_EQ(m_->GetValueString(QStringLiteral("SELECT TEI_NOME FROM TESTEITEM WHERE TEI_UUID = 'I1'")), QStringLiteral("Bia"));

    // A lookup over a statement: the shown column, with the key bound; the current record stays
    // selectable when the list's condition leaves it out.
    TCaseField* look = other.FieldByName(QStringLiteral("TES_UUID"));
    look->FIELDTYPE = cftLookup;
    look->LISTFIELDKEY = QStringLiteral("TES_UUID");
    look->LISTFIELDVIEW = QStringLiteral("TES_NOME");
    look->LISTSQL = QStringLiteral("SELECT TES_UUID, TES_NOME FROM TESTE WHERE TES_NOME <> 'x'");
    // The shown column comes from LISTSQL with the current key bound.
    EXPECT_EQ(other.GetFieldDisplayValue(QStringLiteral("TES_UUID")), QStringLiteral("Ana"));
    look->LISTSQL = QStringLiteral("SELECT TES_UUID, TES_NOME FROM TESTE WHERE TES_NOME = 'ninguem'");
    // When the list condition excludes the current key, there is nothing to show.
    EXPECT_EQ(other.GetFieldDisplayValue(QStringLiteral("TES_UUID")), QString());
    // Even so, the lookup list keeps the current record, giving 1 row, until
    // LISTFORCESELECTEDRECORD is turned off.
    look->UpdateLookupDataset();
    ASSERT_NE(look->LookupDataset, nullptr);
    look->LookupDataset->FetchAll();
    EXPECT_EQ(look->LookupDataset->RecordCount(), 1);
    look->LISTFORCESELECTEDRECORD = false;
    look->UpdateLookupDataset();
    EXPECT_TRUE(look->LookupDataset->IsEmpty());

    // Database comments of the main module.
    mod_->UpdateDBDescriptions();
    EXPECT_EQ(m_->GetValueString(QStringLiteral("SELECT RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TESTE'")),
              QStringLiteral("Testes"));
    EXPECT_EQ(m_->GetValueString(QStringLiteral("SELECT RDB$DESCRIPTION FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'TESTE' "
                                                "AND RDB$FIELD_NAME = 'TES_CODIGO'")),
              QStringLiteral("Código"));
}

TEST_F(CaseDbTest, ListAndSearchWindowsHeadless)
{
    for (const char* n : {"Ana", "Bia"})
        ASSERT_TRUE(insertWith([&](TCaseForm* m) { m->SetFieldValueStr(QStringLiteral("TES_NOME"), QLatin1String(n)); }));
    // A kept search is applied again when the list opens.
    IniSaveBool(QStringLiteral("autosearch.ini"), QStringLiteral("TES"), QStringLiteral("SALVAR"), true);
    IniSaveString(QStringLiteral("autosearch.ini"), QStringLiteral("TES"), QStringLiteral("SQL"),
                  EncryptDouble(QStringLiteral("WHERE TES_NOME = 'Bia'")));
    int shownRows = -1;
    windows_.OnView = [&](TCaseForm* m) {
        EXPECT_TRUE(m->InProgressHas(cekView));
        // View is set only while the window is up and cekView is in progress.
        EXPECT_NE(m->View, nullptr);
        m->Dataset->FetchAll();
        shownRows = m->Dataset->RecordCount();
        return mrOk;
    };
    rec_.Clear();
    EXPECT_TRUE(mod_->ExecuteView());
    EXPECT_EQ(shownRows, 1);
    EXPECT_EQ(mod_->View, nullptr);
    EXPECT_FALSE(mod_->InProgressHas(cekView));
    EXPECT_EQ(rec_.Names().first(), QStringLiteral("cekView:0"));
    EXPECT_EQ(rec_.Names().last(), QStringLiteral("cekView:1"));

    // The search window's condition opens the dataset; a cancelled search changes nothing.
    windows_.SearchWhere = QStringLiteral("WHERE TES_NOME = 'Ana'");
    windows_.OnSearch = [](TCaseForm*) { return mrOk; };
    EXPECT_TRUE(mod_->ExecuteSearch());
    EXPECT_EQ(mod_->GetFieldValueStr(QStringLiteral("TES_NOME")), QStringLiteral("Ana"));
    windows_.OnSearch = [](TCaseForm*) { return mrCancel; };
    // A cancelled search returns false but still raises phase 1.
    EXPECT_FALSE(mod_->ExecuteSearch());
    EXPECT_TRUE(rec_.Has(cekSearch, 1));

    // A disabled module does nothing.
    mod_->Enabled = false;
    EXPECT_FALSE(mod_->ExecuteView());
    EXPECT_FALSE(mod_->ExecuteInsert());
}

TEST_F(CaseDbTest, TimeFieldsDropSecondsAndReadOnlyModules)
{
    ASSERT_TRUE(insertWith([](TCaseForm* m) {
        m->SetFieldValueStr(QStringLiteral("TES_NOME"), QStringLiteral("Ana"));
        // Seconds and milliseconds are dropped on save: 10:20:30.500 is stored as 10:20:00.
        m->SetFieldValueDT(QStringLiteral("TES_HORA"), TimeFromQ(QTime(10, 20, 30, 500)));
    }));
    EXPECT_EQ(TimeToQ(m_->GetValueTime(QStringLiteral("SELECT TES_HORA FROM TESTE"))), QTime(10, 20, 0));

    // A module without buttons is read-only: a plain query, only the calculated-fields event.
    writeFile(QStringLiteral("Estrutura/consulta.xml"),
              "<FORM><ID>CON</ID><SQL>SELECT TES_NOME, TES_VALOR FROM TESTE</SQL><FIELDLIST>"
              "<ITEM><FIELDNAME>TES_VALOR</FIELDNAME><FIELDTYPE>cftNumeric</FIELDTYPE><OPTIONS>cfoCurrency;</OPTIONS></ITEM>"
              "</FIELDLIST></FORM>");
    auto ro = make(QStringLiteral("consulta.xml"));
    TCaseEventRecorder r;
    r.Attach(ro.get());
    // Without buttons there is no UpdateSQL, so the dataset is a plain query.
    EXPECT_EQ(ro->UpdateSQL, nullptr);
    ASSERT_TRUE(ro->OpenDataset());
    ro->Dataset->Next();
    // Opening and scrolling raise none of the dataset events, only phase 1 of cekOpenDataset.
    EXPECT_FALSE(r.Has(cekDatasetOpen));
    EXPECT_FALSE(r.Has(cekDatasetScroll));
    EXPECT_TRUE(r.Has(cekOpenDataset, 1));
    EXPECT_FALSE(GetFieldDisplayFormat(ro->FieldByName(QStringLiteral("TES_VALOR"))->GetField()).isEmpty());
}

TEST_F(CaseDbTest, MiniatureAndPostalCodePrompt)
{
    ASSERT_TRUE(insertWith([](TCaseForm* m) { m->SetFieldValueStr(QStringLiteral("TES_NOME"), QStringLiteral("Ana")); }));
    EXPECT_EQ(mod_->MiniatureImageFile(100), QString());   // no image yet
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    // A 400x300 PNG is written straight into the record's column.
    exec(QStringLiteral("UPDATE TESTE SET TES_FOTO = :F"), {{QStringLiteral("F"), png}});
    ASSERT_TRUE(mod_->OpenDataset());
    const QString mini = mod_->MiniatureImageFile(100);
    ASSERT_FALSE(mini.isEmpty());
    // The miniature is written to the temp folder, named by module ID and record key, scaled to
    // width 100.
    EXPECT_EQ(mini, FileDirTemp() + QStringLiteral("TES_") + mod_->GetKeyValue() + QStringLiteral("_mini.png"));
    ASSERT_TRUE(QFile::exists(mini));
    EXPECT_EQ(QImage(mini).width(), 100);
    EXPECT_EQ(mod_->MiniatureImageFile(300), mini);   // found, not made again
    mod_->DeleteMiniatureImageFile();
    EXPECT_FALSE(QFile::exists(mini));

    // The postal-code prompt cancelled: nothing changes.
    mod_->Dataset->Edit();
    dialogs_->Clear();
    // The queued cancel answers the postal-code prompt, the only dialog raised, and the field
    // stays empty.
    dialogs_->QueueCancel();
    mod_->ConsultarCep(QString(), QString(), QStringLiteral("TES_CEP"), QString(), QString(), QString());
    ASSERT_EQ(dialogs_->Requests().size(), 1);
    EXPECT_EQ(dialogs_->Requests().first().caption.toUpper(), QStringLiteral("CONSULTAR CEP"));
    EXPECT_TRUE(mod_->GetFieldValueStr(QStringLiteral("TES_CEP")).isEmpty());
    mod_->Dataset->Cancel();
}
