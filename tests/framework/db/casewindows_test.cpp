// The record windows over an embedded Firebird database: quick search, alert count, the edit
// window's pages, hints, save and list maintenance, and the list window's keys, sorting, layout
// file and exports.
#include "caseevents.h"
#include "firebirdtestdb.h"
#include "testsupport.h"

#include "libCase.h"
#include "libCaseFormInput.h"
#include "libCaseFormView.h"
#include "libDB.h"
#include "libDBControls.h"
#include "libDBModel.h"
#include "libInterface.h"
#include "libPopGrid.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QLabel>

namespace {
// Reads a file from the source tree's fixture folder. A failed open is recorded as a test failure
// naming the file, but the read still runs and yields an empty array, so later assertions report
// the problem.
QByteArray fixture(const QString& name)
{
    QFile f(SourceDir() + QStringLiteral("/tests/fixtures/framework/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// Runs fn on the next modal window once the event loop shows it.
void whenModal(std::function<void(QWidget*)> fn)
{
    // The zero-delay timer fires only once an event loop runs, and the modal window's own loop
    // provides one. Call this before the call that opens the window, which blocks until the window
    // closes. The ASSERT_NE only leaves the lambda, not the test.
    QTimer::singleShot(0, [fn = std::move(fn)] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        fn(w);
    });
}
} // namespace

// Each test gets a new database built from the two SQL fixture scripts, the four XML definitions
// written into Estrutura, and a started module on testelista.xml.
class CaseWindowsDbTest : public MercatorTest {
protected:
    void SetUp() override
    {
        MercatorTest::SetUp();
        qputenv("MERCATOR_NO_MAXIMIZE", "1");
        // Clears cached definitions so this test reads the XML files written below.
        CaseDefinitionClearCache();
        db_ = std::make_unique<FirebirdTestDb>();
        ASSERT_TRUE(db_->Ok()) << db_->Error().toStdString();
        m_ = &db_->Manager();
        // Each script is split on every ';' and each nonblank piece runs as one statement, so a
        // fixture script cannot hold a ';' inside a literal or a procedure body.
        for (const char* file : {"teste.sql", "testelista.sql"})
            for (const QString& stmt : QString::fromUtf8(fixture(QLatin1String(file))).split(QLatin1Char(';'))) {
                if (stmt.trimmed().isEmpty()) continue;
                ASSERT_TRUE(m_->ExecuteSQL(stmt)) << stmt.toStdString() << m_->LastError().toStdString();
            }
        for (const char* f : {"teste.xml", "testeitem.xml", "testesub.xml", "testelista.xml"})
            writeFile(QStringLiteral("Estrutura/") + QLatin1String(f), fixture(QLatin1String(f)));
        CaseWindowsInstall();
        mod_ = std::make_unique<TCaseForm>();
        mod_->DefinitionFile = QStringLiteral("testelista.xml");
        mod_->DBManager = m_;
        mod_->Start();
        ASSERT_TRUE(mod_->Started);
    }
    void TearDown() override
    {
        // Hooks are global, so clearing them here keeps a hook set in one test, such as the list
        // scope hook, out of the next. The module is destroyed before the database because m_
        // points into db_.
        SetCaseWindowMaker(nullptr);
        SetCaseListScopeHook(nullptr);
        mod_.reset();
        db_.reset();
        MercatorTest::TearDown();
    }
    void row(const QString& name, const QVariant& city, int qtde, const QString& company = QStringLiteral("A"),
             const QString& obs = QString())
    {
        // The counter is static and shared by every test in the process, so the keys keep growing
        // (U1, U2, ...) even though each test has a new database. Values are bound, so a name such
        // as O'NEIL needs no quoting.
        static int n = 0;
        ASSERT_TRUE(m_->ExecuteSQL(QStringLiteral("INSERT INTO TESTELISTA (TLI_UUID, TLI_NOME, TLI_CIDADE, TLI_QTDE, TLI_EMPRESA, TLI_OBS) "
                                                  "VALUES (:U, :N, :C, :Q, :E, :O)"),
                                   {{QStringLiteral("U"), QStringLiteral("U%1").arg(++n)},
                                    {QStringLiteral("N"), name},
                                    {QStringLiteral("C"), city},
                                    {QStringLiteral("Q"), qtde},
                                    {QStringLiteral("E"), company},
                                    {QStringLiteral("O"), obs}}))
            << m_->LastError().toStdString();
    }
    // Walks the module's dataset from the first row and leaves the cursor at the end. The names
    // are sorted so comparisons do not depend on the order of the query.
    QStringList names()
    {
        QStringList out;
        TBVDataset* ds = mod_->Dataset;
        ds->First();
        while (!ds->Eof()) {
            out << ds->FieldByName(QStringLiteral("TLI_NOME")).AsString();
            ds->Next();
        }
        out.sort();
        return out;
    }
    std::unique_ptr<FirebirdTestDb> db_;
    TBVDBManager* m_ = nullptr;
    std::unique_ptr<TCaseForm> mod_;
};

TEST_F(CaseWindowsDbTest, QuickSearchMatchesTextByLikeAndNumbersByEquality)
{
    row(QStringLiteral("O'NEIL"), QStringLiteral("RIO"), 5);
    row(QStringLiteral("ANA 123"), QStringLiteral("RIO"), 7);
    row(QStringLiteral("BIA"), QStringLiteral("RIO"), 123);
    row(QStringLiteral("CAIO"), QStringLiteral("RIO"), 9);
    // A text term is matched with LIKE against the upper-cased column, and the quote is doubled
    // inside the generated literal.
    ASSERT_TRUE(mod_->ExecuteRapidSearch(QStringLiteral("O'NEIL")));
    EXPECT_EQ(names(), QStringList{QStringLiteral("O'NEIL")});
    EXPECT_TRUE(mod_->RapidSearchWhere(QStringLiteral("O'NEIL")).contains(QStringLiteral("LIKE '%O''NEIL%'")));
    // "123" also reads as a number, so numeric columns are compared for equality. ANA 123 matches
    // by name and BIA by TLI_QTDE = 123.
    const QString digits = mod_->RapidSearchWhere(QStringLiteral("123"));
    EXPECT_TRUE(digits.contains(QStringLiteral("UPPER(TLI_NOME) LIKE '%123%'"))) << digits.toStdString();
    EXPECT_TRUE(digits.contains(QStringLiteral("TLI_QTDE = 123"))) << digits.toStdString();
    ASSERT_TRUE(mod_->ExecuteRapidSearch(QStringLiteral("123")));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("ANA 123"), QStringLiteral("BIA")}));
    // The lower-case "ia" still finds BIA, so the term is compared in upper case. CAIO holds "AI",
    // not "IA", and is not found.
    ASSERT_TRUE(mod_->ExecuteRapidSearch(QStringLiteral("ia")));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("BIA")}));
}

TEST_F(CaseWindowsDbTest, AlertCountIsOneStatementWithinTheModulesCondition)
{
    // A row with QTDE 500 or 900 trips the first alert, a null city trips the second, and E is
    // left out by the module's company condition.
    row(QStringLiteral("A"), QStringLiteral("RIO"), 500);              // alert 1
    row(QStringLiteral("B"), QVariant(), 1);                           // alert 2
    row(QStringLiteral("C"), QVariant(), 900);                         // both
    row(QStringLiteral("D"), QStringLiteral("RIO"), 1);                // none
    row(QStringLiteral("E"), QVariant(), 900, QStringLiteral("FORA")); // outside the module's condition
    const QString sql = mod_->AlertCountSQL();
    EXPECT_EQ(sql.count(QStringLiteral("SELECT")), 1);
    EXPECT_TRUE(sql.contains(QStringLiteral("TLI_EMPRESA <> 'FORA'"))) << sql.toStdString();
    // Counts distinct rows that trip any alert: A, B and C, which makes 3 even though C trips
    // both.
    EXPECT_EQ(mod_->GetAlertCount(), 3);
    // The list window's alert button sums the count of each alert and hides at zero.
    TfrCaseView view;
    view.ViewStart(mod_.get());
    // The button adds the per-alert counts instead: the first alert has A and C, the second has B
    // and C, so 2 + 2 = 4.
    EXPECT_EQ(view.btAviso->text(), QStringLiteral("AVISOS (4)"));
    EXPECT_FALSE(view.btAviso->isHidden());
    // After the delete only E remains, and it lies outside the condition, so the count drops to
    // zero. Refreshing the menu then hides the button.
    ASSERT_TRUE(m_->ExecuteSQL(QStringLiteral("DELETE FROM TESTELISTA WHERE TLI_EMPRESA <> 'FORA'")));
    EXPECT_EQ(mod_->GetAlertCount(), 0);
    view.ViewMenuAviso();
    EXPECT_TRUE(view.btAviso->isHidden());
}

TEST_F(CaseWindowsDbTest, EditWindowPagesByGroup)
{
    TfrCaseInput w;
    w.InputStart(mod_.get());
    ASSERT_NE(w.PageControl, nullptr);
    ASSERT_EQ(w.PageControl->count(), 2);
    EXPECT_EQ(w.PageControl->tabText(0), QStringLiteral("DADOS"));
    EXPECT_EQ(w.PageControl->tabText(1), QStringLiteral("GERAL"));
    // "Dados", "dados" and "DADOS" share the first page.
    QWidget* dados = w.PageContainer(QStringLiteral("DADOS"));
    for (const char* name : {"ctTLI_NOME", "ctTLI_CIDADE", "ctTLI_QTDE", "lbTLI_NOME"})
        EXPECT_NE(dados->findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    EXPECT_NE(w.PageContainer(QStringLiteral("GERAL"))->findChild<QWidget*>(QStringLiteral("ctTLI_OBS")), nullptr);
    // A field with list maintenance gets an add button named btAdd_ followed by the field name.
    EXPECT_NE(w.findChild<QWidget*>(QStringLiteral("btAdd_TLI_CIDADE")), nullptr);
    // The expected hint joins a required-field sentence and a 60-character length sentence, each
    // preceded by a space.
    EXPECT_EQ(mod_->FieldByName(QStringLiteral("TLI_NOME"))->GetHint(),
              QStringLiteral(" Este campo deve ser preenchido obrigatoriamente. Este campo permite até 60 caracteres (incluindo espaços)."));
    // No groups (and no sub-detail pages): no page control.
    TCaseForm plain;
    plain.DefinitionFile = QStringLiteral("teste.xml");
    plain.DBManager = m_;
    plain.Start();
    TfrCaseInput w2;
    w2.InputStart(&plain);
    EXPECT_EQ(w2.PageControl, nullptr);
    // Without a page control, the controls sit directly on pnData.
    EXPECT_NE(w2.pnData->findChild<QWidget*>(QStringLiteral("ctTES_NOME")), nullptr);
}

TEST_F(CaseWindowsDbTest, SaveClickedTwiceSavesOnceAndEnterInTheLastControlSaves)
{
    int saves = 0;
    TfrCaseInput* window = nullptr;
    // Counts phase 0 of each save and clicks save again while that save is still running. A count
    // of one shows that the nested click does not start a second save. window is set by the modal
    // callback before any save can fire.
    mod_->OnCaseEvent = [&](TCaseForm*, const QString&, TCaseEventKind kind, int phase, TCaseItem*) {
        if (kind == cekSave && phase == 0) {
            ++saves;
            window->btSalva->click();   // a second click while the first save runs
        }
    };
    // Fills the required name and clicks save. This closes the window and lets the blocked
    // ExecuteInsert return true.
    whenModal([&](QWidget* w) {
        window = qobject_cast<TfrCaseInput*>(w);
        ASSERT_NE(window, nullptr);
        mod_->SetFieldValueStr(QStringLiteral("TLI_NOME"), QStringLiteral("PRIMEIRO"));
        window->btSalva->click();
    });
    ASSERT_TRUE(mod_->ExecuteInsert());
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(m_->GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM TESTELISTA WHERE TLI_NOME = 'PRIMEIRO'")), 1);

    saves = 0;
    mod_->OnCaseEvent = [&](TCaseForm*, const QString&, TCaseEventKind kind, int phase, TCaseItem*) {
        if (kind == cekSave && phase == 0) ++saves;
    };
    whenModal([&](QWidget* w) {
        auto* input = qobject_cast<TfrCaseInput*>(w);
        mod_->SetFieldValueStr(QStringLiteral("TLI_NOME"), QStringLiteral("SEGUNDO"));
        // Enter in the first control of the page moves on; in the last one it saves.
        QWidget* first = mod_->FieldByName(QStringLiteral("TLI_NOME"))->ControlInput;
        QWidget* last = mod_->FieldByName(QStringLiteral("TLI_QTDE"))->ControlInput;
        first->setFocus();
        // Enter is handled on the first control but only moves on, so no save has happened yet.
        EXPECT_TRUE(input->KeyDown(Qt::Key_Return, Qt::NoModifier));
        EXPECT_EQ(saves, 0);
        last->setFocus();
        // processEvents applies the focus change before the check. If focus did not arrive, cancel
        // closes the window so the blocked ExecuteInsert can return.
        QApplication::processEvents();
        if (QApplication::focusWidget() != last) {
            ADD_FAILURE() << "no focus on the last control";
            input->btCancela->click();
            return;
        }
        input->KeyDown(Qt::Key_Return, Qt::NoModifier);
    });
    ASSERT_TRUE(mod_->ExecuteInsert());
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(m_->GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM TESTELISTA WHERE TLI_NOME = 'SEGUNDO'")), 1);
}

TEST_F(CaseWindowsDbTest, ListMaintenanceOfAComboTable)
{
    ASSERT_TRUE(m_->ExecuteSQL(QStringLiteral("INSERT INTO TESTECIDADE (CID_NOME) VALUES ('RIO')")));
    ASSERT_TRUE(m_->ExecuteSQL(QStringLiteral("INSERT INTO TESTECIDADE (CID_NOME) VALUES ('SAO PAULO')")));
    row(QStringLiteral("A"), QStringLiteral("RIO"), 1, QStringLiteral("A"));
    row(QStringLiteral("B"), QStringLiteral("RIO"), 1, QStringLiteral("B"));
    TfrCaseInput w;
    w.InputStart(mod_.get());
    ASSERT_TRUE(mod_->OpenDataset());
    // Append gives the field setters a record in insert state. Cancel at the end discards it.
    mod_->Dataset->Append();
    w.FormShow();
    auto button = [&](const char* name) { return w.findChild<QPushButton*>(QLatin1String(name)); };
    // Adding an item the list holds.
    dialogs_->Queue(QVariantMap{{QStringLiteral("ctinput"), QStringLiteral("RIO")}});
    // RIO is already in TESTECIDADE, so the add is refused with a message.
    w.AutoLookupButtonClick(button("btAdd_TLI_CIDADE"));
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("Este item já está na lista, impossível adicionar!"));
    // A new item: bound, so a quote is only a character.
    dialogs_->Queue(QVariantMap{{QStringLiteral("ctinput"), QStringLiteral("D'AVILA")}});
    w.AutoLookupButtonClick(button("btAdd_TLI_CIDADE"));
    EXPECT_EQ(m_->GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM TESTECIDADE WHERE CID_NOME = 'D''AVILA'")), 1);
    EXPECT_EQ(mod_->GetFieldValueStr(QStringLiteral("TLI_CIDADE")), QStringLiteral("D'AVILA"));
    // Deleting a value in use.
    mod_->SetFieldValueStr(QStringLiteral("TLI_CIDADE"), QStringLiteral("RIO"));
    w.AutoLookupButtonClick(button("btDel_TLI_CIDADE"));
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("Este(a) CIDADE já está em uso, impossível remover!"));
    EXPECT_EQ(m_->GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM TESTECIDADE WHERE CID_NOME = 'RIO'")), 1);
    // A rename seen only by company A: B's row keeps the old value, which stays in the list.
    SetCaseListScopeHook([](TCaseForm*, const QString&) { return QStringLiteral("TLI_EMPRESA = 'A'"); });
    dialogs_->Queue(QVariantMap{{QStringLiteral("ctinput"), QStringLiteral("NITEROI")}});
    w.AutoLookupButtonClick(button("btEdit_TLI_CIDADE"));
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("O valor antigo continua em uso por outras empresas e foi mantido na lista."));
    EXPECT_EQ(m_->GetValueString(QStringLiteral("SELECT TLI_CIDADE FROM TESTELISTA WHERE TLI_EMPRESA = 'A'")), QStringLiteral("NITEROI"));
    EXPECT_EQ(m_->GetValueString(QStringLiteral("SELECT TLI_CIDADE FROM TESTELISTA WHERE TLI_EMPRESA = 'B'")), QStringLiteral("RIO"));
    EXPECT_EQ(m_->GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM TESTECIDADE WHERE CID_NOME IN ('RIO', 'NITEROI')")), 2);
    // With no filter a merge changes every row and removes the old item.
    SetCaseListScopeHook(nullptr);
    mod_->SetFieldValueStr(QStringLiteral("TLI_CIDADE"), QStringLiteral("RIO"));
    dialogs_->Queue(QVariantMap{{QStringLiteral("ctinput"), QStringLiteral("SAO PAULO")}});
    // Renaming RIO to SAO PAULO, which is already an item, asks for confirmation, and the queued
    // true answers it. Only B still has RIO, so one row changes and RIO leaves the list.
    dialogs_->Queue(true);
    w.AutoLookupButtonClick(button("btEdit_TLI_CIDADE"));
    EXPECT_EQ(m_->GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM TESTELISTA WHERE TLI_CIDADE = 'SAO PAULO'")), 1);
    EXPECT_EQ(m_->GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM TESTECIDADE WHERE CID_NOME = 'RIO'")), 0);
    mod_->Dataset->Cancel();
}

TEST_F(CaseWindowsDbTest, ListWindowQuickSearchSortingLayoutAndExport)
{
    // ANA's note holds '<', ';' and double quotes to exercise the escaping in the exports.
    row(QStringLiteral("ANA"), QStringLiteral("RIO"), 3, QStringLiteral("A"), QStringLiteral("a < b; \"x\""));
    row(QStringLiteral("BIA"), QStringLiteral("RIO"), 4);
    row(QStringLiteral("CAIO"), QStringLiteral("RIO"), 5);
    ASSERT_TRUE(mod_->OpenDataset());
    auto view = std::make_unique<TfrCaseView>();
    view->ViewStart(mod_.get());
    view->show();
    EXPECT_EQ(view->CaptionRecords(), QStringLiteral("Lista - 3 registro(s) encontrado(s)"));
    // Typing "a" opens the quick search holding "a".
    dialogs_->Queue(QVariantMap{{QStringLiteral("ctinput"), QStringLiteral("i")}});
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(view->grView, &key);
    const TDialogRequest asked = dialogs_->Requests().last();
    EXPECT_EQ(asked.caption, QStringLiteral("Pesquisa Rápida"));
    EXPECT_EQ(asked.values.value(QStringLiteral("ctinput")).toString(), QStringLiteral("a"));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("BIA"), QStringLiteral("CAIO")}));
    EXPECT_EQ(view->lbVisualSQL->text(), QStringLiteral("Pesquisa rápida por \"i\""));
    // "ç" and "-" open nothing.
    const int before = dialogs_->Requests().size();
    QKeyEvent dash(QEvent::KeyPress, Qt::Key_Minus, Qt::NoModifier, QStringLiteral("-"));
    QApplication::sendEvent(view->grView, &dash);
    EXPECT_EQ(dialogs_->Requests().size(), before);
    // Totals of all rows by the database.
    auto* total = view->pnTotais->findChild<QLabel*>(QStringLiteral("lbTotal_TLI_QTDE"));
    ASSERT_NE(total, nullptr);
    // The total covers BIA's 4 plus CAIO's 5, which is 9.
    EXPECT_EQ(total->text(), QStringLiteral("9"));   // the rows the quick search left
    // Two selected rows of a one-key module show their own totals.
    ASSERT_TRUE(mod_->OpenDataset());
    // With one row selected the subtotal panel stays hidden, and a second selected row shows it.
    view->grView->selectRow(0);
    EXPECT_TRUE(view->pnSubTotais->isHidden());
    view->grView->selectionModel()->select(view->grView->model()->index(1, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_FALSE(view->pnSubTotais->isHidden());
    auto* sub = view->pnSubTotais->findChild<QLabel*>(QStringLiteral("lbTotal_TLI_QTDE"));
    ASSERT_NE(sub, nullptr);
    // 7 is ANA's 3 plus BIA's 4, the first two rows after the dataset is reopened.
    EXPECT_EQ(sub->text(), QStringLiteral("7"));
    EXPECT_EQ(sub->toolTip(), QStringLiteral("Soma do campo Quantidade: 7"));
    // Without the edit button F4 and a double click do nothing.
    int edits = 0;
    mod_->OnCaseEvent = [&](TCaseForm*, const QString&, TCaseEventKind kind, int phase, TCaseItem*) {
        if (kind == cekEdit && phase == 0) ++edits;
    };
    // With btAltera hidden, neither F4 nor a double click reaches phase 0 of an edit.
    view->btAltera->hide();
    view->KeyDown(Qt::Key_F4);
    Q_EMIT view->grView->doubleClicked(view->grView->model()->index(0, 0));
    EXPECT_EQ(edits, 0);
    mod_->OnCaseEvent = nullptr;
    // Sorting by the title: ascending, descending, ascending.
    ASSERT_TRUE(mod_->OpenDataset());
    // Column 0 is TLI_NOME. Three clicks cycle ascending, descending and ascending, so the first
    // row reads ANA, CAIO, ANA.
    const int nome = 0;
    QStringList seen;
    for (int i = 0; i < 3; ++i) {
        view->grViewTitleClick(nome);
        mod_->Dataset->First();
        seen << mod_->Dataset->FieldByName(QStringLiteral("TLI_NOME")).AsString();
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("ANA"), QStringLiteral("CAIO"), QStringLiteral("ANA")}));
    // Exports.
    const QStringList xml = view->PopGrid->ExportLines(QStringLiteral("XML"));
    EXPECT_TRUE(xml.contains(QStringLiteral("<dados>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<registro>")));
    // The '<' in ANA's note is written as &lt; in the XML export.
    EXPECT_TRUE(xml.join(QString()).contains(QStringLiteral("&lt;")));
    const QStringList csv = view->PopGrid->ExportLines(QStringLiteral("CSV"));
    // The header uses display names, each followed by ';', and the hidden TLI_EMPRESA is left out.
    // A value holding ';' or quotes is wrapped in quotes, with the inner quotes doubled.
    EXPECT_EQ(csv.first(), QStringLiteral("Nome;Cidade;Quantidade;Observação;"));
    EXPECT_TRUE(csv.contains(QStringLiteral("ANA;RIO;3;\"a < b; \"\"x\"\"\";"))) << csv.join(QLatin1Char('|')).toStdString();
    const QString file = rootPath(QStringLiteral("lista.htm"));
    // The "result" entry answers the save-file dialog with the target path.
    dialogs_->Queue(QVariantMap{{QStringLiteral("result"), file}});
    EXPECT_TRUE(view->PopGrid->GridExport(QStringLiteral("htm")));
    EXPECT_TRUE(QFile::exists(file));
    // Closing writes the layout file, one section per column.
    view->close();
    // Closing writes Configura/grid_TLI.ini with CRLF line ends. The hidden TLI_EMPRESA section is
    // still written, with visible=0.
    const QString ini = QString::fromUtf8(readFile(QStringLiteral("Configura/grid_TLI.ini")));
    EXPECT_TRUE(ini.startsWith(QStringLiteral("[TLI_NOME]\r\nvisible=1\r\nwidth="))) << ini.toStdString();
    EXPECT_TRUE(ini.contains(QStringLiteral("[TLI_EMPRESA]\r\nvisible=0\r\n")));
    EXPECT_TRUE(ini.contains(QStringLiteral("index=4")));
}

TEST_F(CaseWindowsDbTest, ThemedTitleBarsShowTheRecordCounterAndTheMoreMenu)
{
    row(QStringLiteral("ANA"), QStringLiteral("RIO"), 3);
    row(QStringLiteral("BIA"), QStringLiteral("RIO"), 4);
    row(QStringLiteral("CAIO"), QStringLiteral("RIO"), 5);
    ASSERT_TRUE(mod_->OpenDataset());
    // Without the theme's title bars there is no label and nothing is written.
    {
        // Without the theme, the view builds no title bar.
        TfrCaseView plain;
        plain.ViewStart(mod_.get());
        EXPECT_EQ(plain.TitleBar, nullptr);
    }
    ApplyThemeObject().StartTheme();
    // The guard ends the theme even when an ASSERT below returns early.
    struct EndTheme {
        ~EndTheme() { ApplyThemeObject().EndTheme(); }
    } endTheme;
    TfrCaseView view;
    // The title bar exists as soon as the view is built under the theme, before ViewStart.
    ASSERT_NE(view.TitleBar, nullptr);
    view.ViewStart(mod_.get());
    auto* label = view.TitleBar->findChild<QLabel*>(QStringLiteral("lbTitleLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Lista - 3 registro(s) encontrado(s)"));
    EXPECT_NE(view.TitleBar->findChild<QWidget*>(QStringLiteral("btTitlePlus")), nullptr);
    // The edit window's bar carries the module's name.
    TfrCaseInput input;
    ASSERT_NE(input.TitleBar, nullptr);
    input.StartWindow(mod_.get());
    auto* inputLabel = input.TitleBar->findChild<QLabel*>(QStringLiteral("lbTitleLabel"));
    ASSERT_NE(inputLabel, nullptr);
    // The edit window's label shows the module name alone, without the record count that the list
    // view's label carries.
    EXPECT_EQ(inputLabel->text(), QStringLiteral("Lista"));
}
