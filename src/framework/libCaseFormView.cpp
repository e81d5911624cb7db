/*
 * The list window of a record module and the helpers it shares. TfrCaseView builds a title bar, a
 * row of top actions, a hideable side panel of rapid searches, a grid with subtotal and total
 * panels, and a row of bottom buttons. ViewStart binds a module, builds the grid columns through
 * CaseUpdateGrid and PopGrid, and fills the menus and panels from the module's searches, reports
 * and actions. Buttons and keys go through runBusy to the module's Execute methods, and the panels
 * and record count are rebuilt afterwards. CaseWindowsInstall maps window roles to window classes,
 * and CaseOpenModuleByID opens a module by its ID.
 */
#include "libCaseFormView.h"

#include "libCaseFormInput.h"
#include "libCaseStandIn.h"
#include "libDB.h"
#include "libDBControls.h"
#include "libDBModel.h"
#include "libDialogs.h"
#include "libIcons.h"
#include "libPopGrid.h"
#include "libfiles.h"
#include "libsystem.h"
#include "libformat.h"
#include "libtrace.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// The shared key routines of every window (libForms.h; its modal-result constants clash with the
// record module's, so only these two are declared here).
bool ProcessKeyDown(QWidget* control, int& key, Qt::KeyboardModifiers shift);
bool EnterAsTab(int& key);

// Shows the shared unavailable text as an information dialog.
void CaseFeatureUnavailable() { DialogInfo(CaseFeatureUnavailableText()); }

namespace {

// Strips a leading WHERE keyword, in any case, so the condition alone can be tested for emptiness.
// The keyword must be the whole string or be followed by whitespace, so a condition such as
// "WHEREABOUTS = 1" is kept whole. For example, " where A = 1 " becomes "A = 1", and "WHERE" alone
// becomes empty.
QString bareWhere(QString w)
{
    w = w.trimmed();
    if (w.startsWith(QLatin1String("WHERE"), Qt::CaseInsensitive) && (w.size() == 5 || w.at(5).isSpace()))
        w = w.mid(5).trimmed();
    return w;
}

// Maps a dataset column name back to its module field by a case-insensitive comparison. The first
// match wins, and the answer is null when no field matches.
TCaseField* fieldOfColumn(TCaseForm* module, const QString& column)
{
    for (auto& f : module->Fields)
        if (f->GetFieldNameDataset().compare(column, Qt::CaseInsensitive) == 0) return f.get();
    return nullptr;
}

// Tooltip words indexed by the result of CaseSummaryKind: 0 none, 1 count, 2 sum, 3 average, 4
// minimum, 5 maximum.
const char* kHintWords[] = {"", "Contagem", "Soma", "Média", "Menor", "Maior"};
} // namespace

// Classifies a summary expression after uppercasing it and removing all whitespace, so "max ( X )"
// still matches MAX(. The checks run in the order MAX, MIN, AVG, SUM, COUNT, so an expression with
// several aggregates takes the first one in that order. For example, "SUM(A)/COUNT(B)" gives 2. An
// expression with none of them gives 0.
int CaseSummaryKind(const QString& summary)
{
    QString s = summary.toUpper();
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    if (s.contains(QLatin1String("MAX("))) return 5;
    if (s.contains(QLatin1String("MIN("))) return 4;
    if (s.contains(QLatin1String("AVG("))) return 3;
    if (s.contains(QLatin1String("SUM("))) return 2;
    if (s.contains(QLatin1String("COUNT("))) return 1;
    return 0;
}

// Answers the ORDER BY clause for a click on a column title. Clicking a column other than the
// current first one sorts ascending by the clicked column, and clicking the same column flips its
// direction. For example, with "ORDER BY NAME", clicking NAME gives "ORDER BY NAME DESC", a second
// click gives "ORDER BY NAME", and clicking CITY gives "ORDER BY CITY". Any secondary sort columns
// are dropped.
QString CaseTitleClickOrder(const QString& currentOrder, const QString& fieldName)
{
    const QString next = QStringLiteral("ORDER BY ") + fieldName;
    // Removes the first "ORDER BY " (9 characters, trailing blank included), in any case, and
    // keeps the text up to the first blank. A list written without a blank after its comma, such
    // as "A,B", counts as one column.
    auto firstColumn = [](QString order) {
        const qsizetype at = order.indexOf(QLatin1String("ORDER BY "), 0, Qt::CaseInsensitive);
        if (at >= 0) order.remove(at, 9);
        order = order.trimmed();
        const qsizetype blank = order.indexOf(QLatin1Char(' '));
        return blank >= 0 ? order.left(blank) : order;
    };
    if (firstColumn(currentOrder).compare(firstColumn(next), Qt::CaseInsensitive) != 0) return next;
    const QStringList words = currentOrder.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The direction is read from the last word of the whole current clause, so a trailing DESC
    // makes the next order ascending.
    if (!words.isEmpty() && words.last().trimmed().toUpper() == u"DESC") return next;
    return next + QStringLiteral(" DESC");
}

// Builds the grid columns from the active fields that have either grid option. Fields with
// cfoShowInGridDefault are visible, and the others are added hidden, so the PopGrid column list
// can still offer them. Column i, names[i] and fields[i] all refer to the same field.
void CaseUpdateGrid(TCaseForm* module, TDBGrid* grid, TBVPopGrid* popGrid)
{
    guardedNoDepth([&] {
        if (!module || !grid) return;
        QStringList names, titles;
        std::vector<TCaseField*> fields;
        for (auto& f : module->Fields) {
            if (!f->GetActive() || !(f->OPTIONS.Has(cfoShowInGridDefault) || f->OPTIONS.Has(cfoShowInGrid))) continue;
            names << f->GetFieldNameDataset();
            titles << f->DISPLAYNAME;
            fields.push_back(f.get());
        }
        // The model takes its columns in the order of names, so the index i below addresses the
        // same field in the grid and in PopGrid.
        grid->Model()->SetColumnFields(names, titles);
        // The PopGrid columns are cleared first, so calling this again does not duplicate them.
        if (popGrid) popGrid->Columns.clear();
        for (int i = 0; i < int(fields.size()); ++i) {
            TCaseField* f = fields[size_t(i)];
            const bool visible = f->OPTIONS.Has(cfoShowInGridDefault);
            const int width = f->GetWidth();
            grid->setColumnHidden(i, !visible);
            grid->setColumnWidth(i, width);
            if (popGrid) {
                TBVPopGridColumn* c = popGrid->AddColumn();
                c->FieldName = names[i];
                c->Index = i;
                c->Width = width;
                c->Visible = visible;
                c->Column = i;
            }
        }
        grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    });
}

// Rebuilds a totals panel with one label per visible grid column, each as wide as its column, so
// the labels line up under the grid. For each field with a SUMMARY, one aggregate query is derived
// from the dataset's own SQL. When selectedOnly is set, that query can be narrowed to the selected
// rows.
void CaseUpdateCounterPanel(TCaseForm* module, TDBGrid* grid, QWidget* panel, bool selectedOnly)
{
    guardedNoDepth([&] {
        if (!module || !grid || !panel) return;
        // The panel stays hidden while it is rebuilt, and its final visibility is set at the end.
        panel->hide();
        // The old labels are deleted first, and the loop that follows drops any layout items still
        // left, so each call starts from an empty row.
        const auto old = panel->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        for (auto it = old.rbegin(); it != old.rend(); ++it) delete *it;
        auto* layout = qobject_cast<QHBoxLayout*>(panel->layout());
        if (!layout) {
            layout = new QHBoxLayout(panel);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
        }
        while (QLayoutItem* item = layout->takeAt(0)) delete item;
        TBVDataset* ds = module->Dataset;
        QHeaderView* h = grid->horizontalHeader();
        QLabel* last = nullptr;
        bool shown = false;
        // Walks the header by visual position and maps each position to its logical column, so the
        // labels follow the columns after the user has moved them.
        for (int v = 0; v < h->count(); ++v) {
            const int col = h->logicalIndex(v);
            // Hidden and zero-width columns get no label, which keeps the labels aligned with what
            // the grid draws.
            if (grid->isColumnHidden(col) || grid->columnWidth(col) <= 0) continue;
            TBVField* column = grid->Model()->FieldOfColumn(col);
            TCaseField* f = column ? fieldOfColumn(module, column->FieldName()) : nullptr;
            if (!f) continue;
            // A label starts as "-". It keeps that text when there is no summary or when its query
            // fails.
            auto* label = new QLabel(QStringLiteral("-"), panel);
            label->setObjectName(QStringLiteral("lbTotal_") + f->GetID());
            label->setFixedWidth(grid->columnWidth(col));
            label->setFont(grid->font());
            layout->addWidget(label);
            last = label;
            // With no open dataset, no summary or no database manager, the label stays "-" and
            // does not count toward showing the panel.
            if (!ds || !ds->Active() || f->SUMMARY.trimmed().isEmpty() || !module->DBManager) continue;
            // Reuses the dataset's query with its SELECT replaced by the summary aliased TOTAL.
            // ORDER BY and GROUP BY are cleared so one aggregate row comes back. WHERE is kept, so
            // the total matches the current search.
            auto sql = module->DBManager->ExtractSQL(ds->SQL());
            sql->SelectClause = QStringLiteral("SELECT ") + f->SUMMARY + QStringLiteral(" AS TOTAL");
            sql->OrderByClause.clear();
            sql->GroupByClause.clear();
            // The parameters are copied, so the SELKEY values added below never reach the
            // dataset's own parameters.
            TBVParams params = ds->Params();
            const QModelIndexList rows = grid->selectionModel() ? grid->selectionModel()->selectedRows() : QModelIndexList();
            // The query is narrowed only for a selected-rows panel with more than one row selected
            // and a single key column. For example, rows with ID 7 and 9 give "ID = :SELKEY0 OR ID
            // = :SELKEY1", with the values read from the dataset at those rows.
            if (selectedOnly && rows.size() > 1 && module->GetKeyCount() == 1) {
                const QString key = module->GetKeyList().front();
                TBVField* keyColumn = ds->FindField(key);
                QStringList conditions;
                int n = 0;
                for (const QModelIndex& r : rows) {
                    if (!keyColumn) break;
                    const QString name = QStringLiteral("SELKEY%1").arg(n++);
                    conditions << key + QStringLiteral(" = :") + name;
                    params.insert(name, ds->RawValueAt(r.row(), keyColumn->Index()));
                }
                // When the current clause has no condition, a fresh WHERE is written. Otherwise
                // the OR list is put in parentheses and joined with AND, so it can only narrow the
                // search. For example, "WHERE ACTIVE = 1" becomes "WHERE ACTIVE = 1 AND (ID =
                // :SELKEY0 OR ID = :SELKEY1)".
                const QString own = bareWhere(sql->WhereClause);
                sql->WhereClause = own.isEmpty() ? QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" OR "))
                                                 : sql->WhereClause + QStringLiteral(" AND (") + conditions.join(QStringLiteral(" OR ")) + QLatin1Char(')');
            }
            // This is set before the query runs, so a failed query still lets the panel show.
            shown = true;
            bool ok = false;
            const double value = module->DBManager->GetTotalValue(module->DBManager->CombineSQL(*sql), params, &ok);
            // On failure the database error is shown and this label keeps "-". The remaining
            // columns are still computed.
            if (!ok) {
                DialogError(module->DBManager->LastError());
                continue;
            }
            const int kind = CaseSummaryKind(f->SUMMARY);
            // The default caption rounds to the nearest integer, with halves away from zero, so
            // 12.5 shows as 13. COUNT summaries keep this form.
            QString caption = QString::number(std::llround(value));
            if (!f->SUMMARY.toUpper().contains(QLatin1String("COUNT("))) {
                // The value is read as a date or time only for MIN and MAX (kind 4 or above). A
                // SUM or AVG over dates stays a rounded number.
                if (f->FIELDTYPE == cftDate && kind >= 4) caption = FormatDateTime(QStringLiteral("dd/mm/yyyy"), TDateTime(value));
                else if (f->FIELDTYPE == cftTime && kind >= 4) caption = FormatDateTime(QStringLiteral("hh:nn:ss"), TDateTime(value));
                else if (f->FIELDTYPE == cftNumeric) {
                    // Currency shows two decimals, and percent shows up to two decimals plus '%'.
                    // Any other number uses the field's display format, or up to six decimals when
                    // that format is empty.
                    if (f->OPTIONS.Has(cfoCurrency)) caption = FormatFloat(QStringLiteral(",0.00"), value);
                    else if (f->OPTIONS.Has(cfoPercent)) caption = FormatFloat(QStringLiteral(",0.##"), value) + QLatin1Char('%');
                    else caption = FormatFloat(f->DISPLAYFORMAT.isEmpty() ? QStringLiteral(",0.######") : f->DISPLAYFORMAT, value);
                }
            }
            label->setText(caption);
            // For example, a SUM summary shows a tooltip of "Soma do campo ", then the field's
            // display name, ": " and the caption.
            label->setToolTip(QString::fromUtf8(kHintWords[kind]) + QStringLiteral(" do campo ") + f->DISPLAYNAME + QStringLiteral(": ") + caption);
        }
        // The last label is freed from its fixed width. Its minimum becomes its current width, its
        // maximum is unlimited, and stretch 1 lets it fill the rest of the panel.
        if (last) {
            last->setMinimumWidth(last->width());
            last->setMaximumWidth(QWIDGETSIZE_MAX);
            layout->setStretchFactor(last, 1);
        }
        // The panel shows only when at least one total query was attempted.
        panel->setVisible(shown);
    });
}

// ---------------------------------------------------------------------------------------------
TfrCaseView::TfrCaseView(QWidget* parent) : QDialog(parent)
{
    // The window is built top to bottom: title, actions row, a middle row with the side panel and
    // the data stack, then the bottom buttons. pnMsg floats over all of these and is positioned by
    // hand.
    setObjectName(QStringLiteral("frCaseView"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    pnTitle = new QLabel(this);
    pnTitle->setObjectName(QStringLiteral("pnTitle"));
    pnTitle->setFixedHeight(50);
    pnTitle->setAlignment(Qt::AlignCenter);
    sys_settag(pnTitle, 2048 + 2097152);
    auto* tl = new QHBoxLayout(pnTitle);
    tl->setContentsMargins(0, 0, 10, 0);
    tl->addStretch();
    // The right side of the title shows the current search description.
    lbVisualSQL = new QLabel(pnTitle);
    lbVisualSQL->setObjectName(QStringLiteral("lbVisualSQL"));
    lbVisualSQL->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    sys_settag(lbVisualSQL, 16384);
    tl->addWidget(lbVisualSQL, 0, Qt::AlignBottom);
    root->addWidget(pnTitle);

    pnActions = new QWidget(this);
    pnActions->setObjectName(QStringLiteral("pnActions"));
    pnActions->setFixedHeight(60);
    auto* al = new QHBoxLayout(pnActions);
    al->setContentsMargins(3, 3, 3, 3);
    // This button toggles the side panel. Its width matches the 196-pixel width of pnSearch.
    btPesquisaRapida = new QPushButton(QStringLiteral("PESQUISA RÁPIDA"), pnActions);
    btPesquisaRapida->setObjectName(QStringLiteral("btPesquisaRapida"));
    btPesquisaRapida->setFixedWidth(196);
    al->addWidget(btPesquisaRapida);
    // Holds one button per top action, and ViewPanelActions rebuilds it.
    pnActionsInside = new QWidget(pnActions);
    pnActionsInside->setObjectName(QStringLiteral("pnActionsInside"));
    new QHBoxLayout(pnActionsInside);
    pnActionsInside->layout()->setContentsMargins(0, 0, 0, 0);
    al->addWidget(pnActionsInside);
    al->addStretch();
    btAviso = new QToolButton(pnActions);
    btAviso->setObjectName(QStringLiteral("btAviso"));
    btAviso->setFixedWidth(160);
    btAviso->setPopupMode(QToolButton::InstantPopup);
    btAviso->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    al->addWidget(btAviso);
    root->addWidget(pnActions);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    pnSearch = new QWidget(this);
    pnSearch->setObjectName(QStringLiteral("pnSearch"));
    pnSearch->setFixedWidth(196);
    auto* sl = new QVBoxLayout(pnSearch);
    sl->setContentsMargins(0, 0, 0, 0);
    // The inner widget's QVBoxLayout holds the rapid search buttons, and ViewPanelSearch clears
    // and refills it.
    sbSearch = new QScrollArea(pnSearch);
    sbSearch->setObjectName(QStringLiteral("sbSearch"));
    sbSearch->setWidgetResizable(true);
    auto* sbInner = new QWidget;
    new QVBoxLayout(sbInner);
    sbSearch->setWidget(sbInner);
    sl->addWidget(sbSearch);
    middle->addWidget(pnSearch);

    pnDados = new QWidget(this);
    pnDados->setObjectName(QStringLiteral("pnDados"));
    auto* dl = new QVBoxLayout(pnDados);
    dl->setContentsMargins(2, 0, 0, 0);
    // The stack has npFotos at page 0 and npLista at page 1. ViewNotebook selects page 1.
    nbDados = new QStackedWidget(pnDados);
    nbDados->setObjectName(QStringLiteral("nbDados"));
    auto* npFotos = new QWidget;
    npFotos->setObjectName(QStringLiteral("npFotos"));
    auto* npLista = new QWidget;
    npLista->setObjectName(QStringLiteral("npLista"));
    nbDados->addWidget(npFotos);
    nbDados->addWidget(npLista);
    auto* ll = new QVBoxLayout(npLista);
    ll->setContentsMargins(10, 10, 10, 10);
    // Extended selection allows the several selected rows that drive pnSubTotais. With no edit
    // triggers, the grid itself cannot edit, and changes go through ALTERA.
    grView = new TDBGrid(npLista);
    grView->setObjectName(QStringLiteral("grView"));
    grView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grView->setTextElideMode(Qt::ElideRight);
    grView->setWordWrap(false);
    // Clickable headers feed grViewTitleClick, which re-sorts the query.
    grView->horizontalHeader()->setSectionsClickable(true);
    grView->horizontalHeader()->setHighlightSections(false);
    sys_settag(grView, 16384);
    ll->addWidget(grView, 1);
    // pnSubTotais shows the totals of the selected rows and pnTotais the totals of all rows. Both
    // sit under the grid.
    pnSubTotais = new QWidget(npLista);
    pnSubTotais->setObjectName(QStringLiteral("pnSubTotais"));
    pnSubTotais->setFixedHeight(26);
    sys_settag(pnSubTotais, 16384 + 2097152 + 524288);
    ll->addWidget(pnSubTotais);
    pnTotais = new QWidget(npLista);
    pnTotais->setObjectName(QStringLiteral("pnTotais"));
    pnTotais->setFixedHeight(26);
    sys_settag(pnTotais, 16384 + 2097152);
    ll->addWidget(pnTotais);
    dl->addWidget(nbDados);
    middle->addWidget(pnDados, 1);
    root->addLayout(middle, 1);

    pnButtons = new QWidget(this);
    pnButtons->setObjectName(QStringLiteral("pnButtons"));
    pnButtons->setFixedHeight(60);
    auto* bl = new QHBoxLayout(pnButtons);
    bl->setContentsMargins(3, 3, 3, 3);
    // Makes a fixed-size button that never takes focus and is not auto-default, so keyboard focus
    // stays where it was.
    auto push = [&](QPushButton*& b, const char* name, const char* caption, int icon) {
        b = new QPushButton(QString::fromUtf8(caption), pnButtons);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(142, 52);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        sys_settag(b, 8192);
        IconLoad(b, icon);
        bl->addWidget(b);
    };
    // Makes a tool button whose menu opens at once on click. The menus themselves are attached
    // further down.
    auto drop = [&](QToolButton*& b, const char* name, const char* caption, int icon) {
        b = new QToolButton(pnButtons);
        b->setObjectName(QLatin1String(name));
        b->setText(QString::fromUtf8(caption));
        b->setFixedSize(142, 52);
        b->setFocusPolicy(Qt::NoFocus);
        b->setPopupMode(QToolButton::InstantPopup);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        sys_settag(b, 8192);
        IconLoad(b, icon);
        bl->addWidget(b);
    };
    // The captions name the keys that KeyDown maps to these buttons.
    push(btPesquisa, "btPesquisa", "PESQUISA F2", 4);
    push(btAdiciona, "btAdiciona", "ADICIONA F3", 6);
    push(btAltera, "btAltera", "ALTERA F4", 8);
    push(btExclui, "btExclui", "EXCLUI F5", 10);
    drop(btImprime, "btImprime", "IMPRIME F6", 21);
    drop(btAcao, "btAcao", "AÇÃO F7", 12);
    push(btFecha, "btFecha", "FECHA ESC", 27);
    bl->addStretch();
    root->addWidget(pnButtons);
    sys_settag(btPesquisaRapida, 8192);
    sys_settag(btAviso, 8192);
    IconLoad(btPesquisaRapida, 4);
    IconLoad(btAviso, 14);

    // pnMsg is a child of the dialog but sits in no layout, so it overlays the grid. resizeEvent
    // and ViewMensagem keep it centred.
    pnMsg = new QWidget(this);
    pnMsg->setObjectName(QStringLiteral("pnMsg"));
    pnMsg->setFixedSize(376, 170);
    pnMsg->setAutoFillBackground(true);
    auto* ml = new QVBoxLayout(pnMsg);
    ml->setContentsMargins(10, 10, 10, 10);
    lbMsg = new QLabel(pnMsg);
    lbMsg->setObjectName(QStringLiteral("lbMsg"));
    lbMsg->setAlignment(Qt::AlignCenter);
    lbMsg->setWordWrap(true);
    sys_settag(lbMsg, 8192 + 2097152);
    ml->addWidget(lbMsg);

    PopAviso = new QMenu(this);
    PopAviso->setObjectName(QStringLiteral("PopAviso"));
    PopImprime = new QMenu(this);
    PopImprime->setObjectName(QStringLiteral("PopImprime"));
    PopAcao = new QMenu(this);
    PopAcao->setObjectName(QStringLiteral("PopAcao"));
    PopMais = new QMenu(this);
    PopMais->setObjectName(QStringLiteral("PopMais"));
    btAviso->setMenu(PopAviso);
    btImprime->setMenu(PopImprime);
    btAcao->setMenu(PopAcao);
    // TitleBar is null when the theme draws no title bars, and its "MAIS" button opens PopMais.
    TitleBar = CaseWindowTitleBar(this, QString(), PopMais);

    connect(btPesquisa, &QPushButton::clicked, this, [this] { btPesquisaClick(); });
    connect(btAdiciona, &QPushButton::clicked, this, [this] { btAdicionaClick(); });
    connect(btAltera, &QPushButton::clicked, this, [this] { btAlteraClick(); });
    connect(btExclui, &QPushButton::clicked, this, [this] { btExcluiClick(); });
    connect(btFecha, &QPushButton::clicked, this, [this] { btFechaClick(); });
    connect(btPesquisaRapida, &QPushButton::clicked, this, [this] { btPesquisaRapidaClick(); });
    connect(grView->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { grViewTitleClick(c); });
    // A double-click acts as ALTERA only while that button is shown and enabled.
    connect(grView, &QAbstractItemView::doubleClicked, this, [this] {
        if (btAltera->isVisible() && btAltera->isEnabled()) btAltera->click();
    });
    connect(grView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { grViewSelectionChanged(); });

    pnSubTotais->hide();
    lbVisualSQL->clear();
    ViewMensagem(QStringLiteral("Clique em \"PESQUISAR\" para localizar uma informação ou comece a digitar para uma pesquisa rápida."), true);
    // Both the window and the grid are filtered, so key presses reach eventFilter from either one.
    installEventFilter(this);
    grView->installEventFilter(this);
    // This is the size before the first show, which maximizes the window.
    resize(1000, 700);
}

TfrCaseView::~TfrCaseView()
{
    // The grid is detached from PopGrid before PopGrid is destroyed with the other members.
    if (PopGrid) PopGrid->SetGrid(nullptr);
}

// The order of steps matters. The data source comes first, and the per-module PopGrid (file
// "grid_<ID>.ini") gets its columns from CaseUpdateGrid before LoadGrid applies the saved layout.
// ViewPanelTop runs after the menus and panels whose visibility it reads.
void TfrCaseView::ViewStart(TCaseForm* module)
{
    guardedNoDepth([&] {
        Module = module;
        grView->SetDataSource(Module->DataSource);
        PopGrid = std::make_unique<TBVPopGrid>();
        PopGrid->FileName = QStringLiteral("grid_") + Module->ID + QStringLiteral(".ini");
        PopGrid->SetGrid(grView);
        CaseUpdateGrid(Module, grView, PopGrid.get());
        PopGrid->LoadGrid();
        PopGrid->CreateMenu();
        setWindowTitle(Module->FORMNAME);
        pnTitle->setText(Module->FORMNAME);
        CaseWindowTitleCaption(this, Module->FORMNAME);
        ViewMenuAviso();
        ViewMenuImprime();
        ViewMenuAcao();
        ViewMenuMais();
        ViewPanelActions();
        ViewPanelSearch();
        ViewVisibleButtons();
        ViewPanelTop();
        ViewNotebook();
        // An already open dataset is reopened, so the grid fetches again with the new columns.
        if (Module->Dataset && Module->Dataset->Active()) {
            Module->Dataset->Close();
            Module->Dataset->Open();
        }
        // The message is hidden only when there are records to show.
        if (!MostraMensagem()) ViewMensagem(QString(), false);
        UpdateCaptionRecords();
    });
}

TCaseModalResult TfrCaseView::ShowModal()
{
    // Runs the dialog's event loop and answers mrOk however the window was closed.
    exec();
    return mrOk;
}

void TfrCaseView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // On the first show only, the window is maximized unless the environment variable shown is
    // set.
    if (!activated_) {
        activated_ = true;
        if (!qEnvironmentVariableIsSet("MERCATOR_NO_MAXIMIZE")) setWindowState(windowState() | Qt::WindowMaximized);
    }
    guardedNoDepth([&] {
        // TotalsDone keeps later shows from running the total queries again. Later refreshes go
        // through refreshTotals.
        if (!TotalsDone) {
            TotalsDone = true;
            CaseUpdateCounterPanel(Module, grView, pnTotais, false);
        }
        ViewNotebook();
    });
}

void TfrCaseView::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Centres the message panel. For example, a 1000×700 window puts the 376×170 panel at (312,
    // 265).
    pnMsg->move(int(std::lround((width() - pnMsg->width()) / 2.0)), int(std::lround((height() - pnMsg->height()) / 2.0)));
    pnMsg->raise();
}

void TfrCaseView::closeEvent(QCloseEvent* event)
{
    guardedNoDepth([&] {
        // The grid layout is saved on both ways out, here and in reject.
        if (PopGrid) PopGrid->SaveGrid();
    });
    QDialog::closeEvent(event);
}

void TfrCaseView::reject()
{
    guardedNoDepth([&] {
        if (PopGrid) PopGrid->SaveGrid();
    });
    QDialog::reject();
}

bool TfrCaseView::MostraMensagem()
{
    // True when there is no module, no dataset, a closed dataset or an empty one.
    return !Module || !Module->Dataset || !Module->Dataset->Active() || Module->Dataset->IsEmpty();
}

void TfrCaseView::ViewMensagem(const QString& text, bool show)
{
    lbMsg->setText(text);
    pnMsg->setVisible(show);
    pnMsg->move(int(std::lround((width() - pnMsg->width()) / 2.0)), int(std::lround((height() - pnMsg->height()) / 2.0)));
    pnMsg->raise();
    // Only a visible window processes pending non-input events and repaints. This lets the message
    // appear before a long query blocks the event loop.
    if (show && isVisible()) {
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        repaint();
    }
}

void TfrCaseView::UpdateCaptionRecords()
{
    guardedNoDepth([&] {
        if (!Module) return;
        // For example, this gives "Clientes - 42 registro(s) encontrado(s)".
        captionRecords_ = Module->FORMNAME + QStringLiteral(" - ") + QString::number(Module->GetRecordCount()) +
                          QStringLiteral(" registro(s) encontrado(s)");
        CaseWindowTitleCaption(this, captionRecords_);
        Q_EMIT CaptionRecordsChanged(captionRecords_);
    });
}

// Rebuilds the alert menu from the active alert searches, each with its current count. The button
// hides when there are no entries or when the counts add up to zero. For example, counts 0 and 3
// show "AVISOS (3)", while counts that are all 0 hide the button even though entries exist.
void TfrCaseView::ViewMenuAviso()
{
    guardedNoDepth([&] {
        PopAviso->clear();
        int total = 0;
        for (auto& s : Module->Searches) {
            if (!s->Active || s->SEARCHTYPE != cstAlert) continue;
            const int n = s->GetCount();
            total += n;
            QAction* a = PopAviso->addAction(s->DISPLAYTEXT + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')'));
            a->setObjectName(QStringLiteral("search_") + s->ID);
            IconLoad(a, 29);
            connect(a, &QAction::triggered, this, [this, a] { ExecuteClick(a); });
        }
        btAviso->setVisible(!PopAviso->actions().isEmpty() && total >= 1);
        btAviso->setText(QStringLiteral("AVISOS (") + QString::number(total) + QLatin1Char(')'));
    });
}

// Lists the active reports, and the print button hides when there are none.
void TfrCaseView::ViewMenuImprime()
{
    guardedNoDepth([&] {
        PopImprime->clear();
        for (auto& r : Module->Reports) {
            if (!r->Active) continue;
            QAction* a = PopImprime->addAction(r->REPORTNAME);
            a->setObjectName(QStringLiteral("report_") + r->ID);
            IconLoad(a, 29);
            connect(a, &QAction::triggered, this, [this, a] { ExecuteClick(a); });
        }
        btImprime->setVisible(!PopImprime->actions().isEmpty());
    });
}

// Lists only the active bottom actions. Top actions become buttons in ViewPanelActions.
void TfrCaseView::ViewMenuAcao()
{
    guardedNoDepth([&] {
        PopAcao->clear();
        for (auto& act : Module->Actions) {
            if (!act->Active || act->ACTIONTYPE != catBottom) continue;
            QAction* a = PopAcao->addAction(act->DISPLAYTEXT);
            a->setObjectName(QStringLiteral("action_") + act->ID);
            IconLoad(a, 29);
            connect(a, &QAction::triggered, this, [this, a] { ExecuteClick(a); });
        }
        btAcao->setVisible(!PopAcao->actions().isEmpty());
    });
}

void TfrCaseView::ViewMenuMais()
{
    // The list's extra commands are not built yet: the menu stays empty.
    PopMais->clear();
}

// Deletes the previous buttons, then adds one fixed-width button per active top action. The inner
// panel shows only if at least one such action exists.
void TfrCaseView::ViewPanelActions()
{
    guardedNoDepth([&] {
        pnActionsInside->hide();
        for (QPushButton* b : pnActionsInside->findChildren<QPushButton*>()) delete b;
        for (auto& act : Module->Actions) {
            if (!act->Active || act->ACTIONTYPE != catTop) continue;
            pnActionsInside->show();
            auto* b = new QPushButton(act->DISPLAYTEXT, pnActionsInside);
            b->setObjectName(QStringLiteral("action_") + act->ID);
            b->setFixedWidth(150);
            b->setToolTip(act->HINT);
            b->setFocusPolicy(Qt::NoFocus);
            sys_settag(b, 8192);
            IconLoad(b, 12);
            pnActionsInside->layout()->addWidget(b);
            connect(b, &QPushButton::clicked, this, [this, b] { ExecuteClick(b); });
        }
    });
}

// Clears the old buttons and layout items, including the previous stretch. It then adds one
// 45-pixel button per active rapid search, followed by a stretch that keeps them at the top. The
// quick search button shows only when some exist, and the side panel always starts hidden.
void TfrCaseView::ViewPanelSearch()
{
    guardedNoDepth([&] {
        QWidget* inner = sbSearch->widget();
        for (QPushButton* b : inner->findChildren<QPushButton*>()) delete b;
        auto* l = static_cast<QVBoxLayout*>(inner->layout());
        while (QLayoutItem* item = l->takeAt(0)) delete item;
        l->setContentsMargins(7, 7, 3, 3);
        int n = 0;
        for (auto& s : Module->Searches) {
            if (!s->Active || s->SEARCHTYPE != cstRapid) continue;
            auto* b = new QPushButton(s->DISPLAYTEXT + QStringLiteral(" (") + QString::number(s->GetCount()) + QLatin1Char(')'), inner);
            b->setObjectName(QStringLiteral("search_") + s->ID);
            b->setFixedHeight(45);
            b->setFocusPolicy(Qt::NoFocus);
            sys_settag(b, 8192);
            l->addWidget(b);
            connect(b, &QPushButton::clicked, this, [this, b] { ExecuteClick(b); });
            ++n;
        }
        l->addStretch();
        btPesquisaRapida->setVisible(n > 0);
        pnSearch->hide();
    });
}

void TfrCaseView::ViewPanelTop()
{
    bool any = false;
    // isVisibleTo is checked against pnActions, so the result holds even before the window is on
    // screen, when isVisible would be false.
    for (QWidget* w : {static_cast<QWidget*>(btPesquisaRapida), pnActionsInside, static_cast<QWidget*>(btAviso)})
        any = any || w->isVisibleTo(pnActions);
    pnActions->setVisible(any);
}

void TfrCaseView::ViewVisibleButtons()
{
    // The search button shows when any field has cfoShowInSearch. The other three combine their
    // current visibility with VISIBLEBUTTONS, so a button hidden once stays hidden on later calls.
    bool search = false;
    for (auto& f : Module->Fields) search = search || f->OPTIONS.Has(cfoShowInSearch);
    btPesquisa->setVisible(search);
    btAdiciona->setVisible(btAdiciona->isVisibleTo(pnButtons) && Module->VISIBLEBUTTONS.Has(cfbInsert));
    btAltera->setVisible(btAltera->isVisibleTo(pnButtons) && Module->VISIBLEBUTTONS.Has(cfbEdit));
    btExclui->setVisible(btExclui->isVisibleTo(pnButtons) && Module->VISIBLEBUTTONS.Has(cfbDelete));
}

void TfrCaseView::ViewNotebook()
{
    // The picture grid comes later: the list page is shown.
    nbDados->setCurrentIndex(1);
}

void TfrCaseView::ExecuteClick(QObject* sender)
{
    (void)sender;
    // The commands of searches, alerts, actions and reports come with the list window commands.
    guardedNoDepth([&] { CaseFeatureUnavailable(); });
}

void TfrCaseView::runBusy(const std::function<void()>& fn)
{
    // Ignores a command while another one is running. Clear resets Busy when the scope ends, so
    // Busy is cleared even if fn leaves by an exception.
    if (Busy) return;
    Busy = true;
    struct Clear { bool& b; ~Clear() { b = false; } } clear{Busy};
    guardedNoDepth([&] { fn(); });
}

void TfrCaseView::refreshTotals()
{
    // The caller's Hide guard removes the message afterwards.
    ViewMensagem(QStringLiteral("Atualizando totais..."), true);
    CaseUpdateCounterPanel(Module, grView, pnTotais, false);
    UpdateCaptionRecords();
}

void TfrCaseView::btAdicionaClick()
{
    // After an insert, the rapid search and alert counts are rebuilt. ViewPanelTop then reads
    // their new visibility, and the caption is recounted.
    runBusy([&] {
        Module->ExecuteInsert();
        ViewPanelSearch();
        ViewMenuAviso();
        ViewPanelTop();
        UpdateCaptionRecords();
        ViewMensagem(QString(), false);
    });
}

void TfrCaseView::btAlteraClick()
{
    // Rebuilds the counts after an edit, but leaves the record caption as it was.
    runBusy([&] {
        Module->ExecuteEdit(QString(), false);
        ViewPanelSearch();
        ViewMenuAviso();
        ViewPanelTop();
    });
}

void TfrCaseView::btExcluiClick()
{
    // After a delete, the counts and the record caption are both rebuilt.
    runBusy([&] {
        Module->ExecuteDelete();
        ViewPanelSearch();
        ViewMenuAviso();
        ViewPanelTop();
        UpdateCaptionRecords();
    });
}

void TfrCaseView::btPesquisaClick()
{
    runBusy([&] {
        // Hide clears the message on every exit. When ExecuteSearch answers false, the description
        // and totals are left as they were.
        struct Hide { TfrCaseView* v; ~Hide() { v->ViewMensagem(QString(), false); } } hide{this};
        ViewMensagem(QStringLiteral("Pesquisando, por favor aguarde..."), true);
        if (!Module->ExecuteSearch()) return;
        // An empty search description shows as "TUDO".
        lbVisualSQL->setText(QStringLiteral("Pesquisa: ") + (Module->SearchDescription.isEmpty() ? QStringLiteral("TUDO") : Module->SearchDescription));
        refreshTotals();
    });
}

void TfrCaseView::btFechaClick() { close(); }

void TfrCaseView::btPesquisaRapidaClick()
{
    pnSearch->setVisible(!pnSearch->isVisible());
    // The data panel's left margin is 2 while the side panel is hidden and 0 while it is shown.
    pnDados->layout()->setContentsMargins(pnSearch->isVisible() ? 0 : 2, 0, 0, 0);
}

// The typed character becomes the initial text of the input dialog. Cancelling does nothing, and
// the module option can switch the feature off entirely.
void TfrCaseView::RapidSearchKey(const QString& typed)
{
    guardedNoDepth([&] {
        if (!Module || Module->OPTIONS.Has(cfooDisableRapidSearch)) return;
        QString text;
        if (!DialogInputStringNoSelect(QStringLiteral("Pesquisa Rápida"), QStringLiteral("Digite o texto para pesquisar:"), typed, text))
            return;
        Module->SearchDescription = QStringLiteral("Pesquisa rápida por \"") + text + QLatin1Char('"');
        lbVisualSQL->setText(Module->SearchDescription);
        struct Hide { TfrCaseView* v; ~Hide() { v->ViewMensagem(QString(), false); } } hide{this};
        ViewMensagem(QStringLiteral("Pesquisando, por favor aguarde..."), true);
        Module->ExecuteRapidSearch(text);
        refreshTotals();
    });
}

// Ignores the click without an open dataset or database manager, or when the column's field is not
// of kind fkData. Otherwise the dataset's SQL is rewritten with the new ORDER BY, between closing
// the dataset and reopening it.
void TfrCaseView::grViewTitleClick(int column)
{
    guardedNoDepth([&] {
        TBVDataset* ds = Module ? Module->Dataset : nullptr;
        if (!ds || !ds->Active() || !Module->DBManager) return;
        TBVField* f = grView->Model()->FieldOfColumn(column);
        if (!f || f->FieldKind() != fkData) return;
        TBVDBManager* db = Module->DBManager;
        auto sql = db->ExtractSQL(db->GetSQLFromDataset(ds));
        sql->OrderByClause = CaseTitleClickOrder(sql->OrderByClause, f->FieldName());
        const QString text = db->CombineSQL(*sql);
        ds->Close();
        db->SetSQLToDataset(ds, text);
        ds->Open();
    });
}

void TfrCaseView::grViewSelectionChanged()
{
    guardedNoDepth([&] {
        const int selected = grView->selectionModel()->selectedRows().size();
        // Subtotals need two or more selected rows and a single key column, the same conditions
        // under which CaseUpdateCounterPanel narrows its query. Otherwise the panel is hidden.
        const bool show = selected >= 2 && Module && Module->GetKeyCount() == 1;
        if (show) CaseUpdateCounterPanel(Module, grView, pnSubTotais, true);
        pnSubTotais->setVisible(show);
    });
}

// Answers 1-based row numbers in ascending order. For example, selecting rows 4 and 0 gives [1,
// 5].
QList<qint64> TfrCaseView::SelectedRecords() const
{
    QList<qint64> out;
    for (const QModelIndex& i : grView->selectionModel()->selectedRows()) out << i.row() + 1;
    std::sort(out.begin(), out.end());
    return out;
}

// Each listed key counts as handled even when its button is hidden or disabled. For example, F3 in
// a module without insert does nothing and goes no further. A menu opens at the top-left corner of
// its button.
bool TfrCaseView::KeyDown(int key)
{
    auto click = [](QAbstractButton* b) {
        if (b->isVisible() && b->isEnabled()) b->click();
        return true;
    };
    auto drop = [](QToolButton* b) {
        if (b->isVisible() && b->isEnabled() && b->menu()) b->menu()->popup(b->mapToGlobal(QPoint(0, 0)));
        return true;
    };
    switch (key) {
    case Qt::Key_Escape: return click(btFecha);
    case Qt::Key_F2: return click(btPesquisa);
    case Qt::Key_F3: return click(btAdiciona);
    case Qt::Key_F4: return click(btAltera);
    case Qt::Key_F5: return click(btExclui);
    case Qt::Key_F6: return drop(btImprime);
    case Qt::Key_F7: return drop(btAcao);
    default: return false;
    }
}

// Keys are tried in order: the shared ProcessKeyDown first, which can change key through its
// reference, then the window's own keys. Finally, a single ASCII letter or digit opens the rapid
// search with that character.
bool TfrCaseView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == this || watched == grView)) {
        auto* k = static_cast<QKeyEvent*>(event);
        bool consumed = false;
        guardedNoDepth([&] {
            int key = k->key();
            if (ProcessKeyDown(grView, key, k->modifiers())) {
                consumed = true;
                return;
            }
            if (KeyDown(key)) {
                consumed = true;
                return;
            }
            const QString t = k->text();
            // Ctrl and Alt combinations are excluded. Shift is allowed, so uppercase letters count
            // too.
            if (t.size() == 1 && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                const QChar c = t.at(0);
                if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) {
                    consumed = true;
                    RapidSearchKey(t);
                }
            }
        });
        if (consumed) return true;
    }
    // Events that were not handled go on to the base filter.
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
namespace {
// The search window comes later; meanwhile F2 says so.
class TCaseSearchStandIn : public TCaseWindow {
public:
    TCaseModalResult ShowModal() override
    {
        CaseFeatureUnavailable();
        return mrCancel;
    }
};
} // namespace

void CaseWindowsInstall()
{
    // Registers a maker that returns a new window for each role and ignores the module argument.
    // The caller owns the window through the unique_ptr, and a role not listed gives null.
    SetCaseWindowMaker([](TCaseWindowRole role, TCaseForm*) -> std::unique_ptr<TCaseWindow> {
        switch (role) {
        case cwrView: return std::make_unique<TfrCaseView>();
        case cwrInput: return std::make_unique<TfrCaseInput>();
        case cwrSearch: return std::make_unique<TCaseSearchStandIn>();
        }
        return nullptr;
    });
}

// Answers the text after the first argument starting with "ABRIR=" in any case, trimmed. For
// example, "abrir= CLI " gives "CLI", and with no such argument the answer is empty.
QString CaseOpenArgument(const QStringList& arguments)
{
    for (const QString& a : arguments)
        if (a.startsWith(QLatin1String("ABRIR="), Qt::CaseInsensitive)) return a.mid(6).trimmed();
    return QString();
}

// Looks through the running modules first. Otherwise it scans the structure directory's XML files
// in name order until a definition's ID matches. That module lives only for this call: it is
// started and its view runs while it exists. With no match, an error dialog is shown and the
// answer is false.
bool CaseOpenModuleByID(const QString& id, TBVDBManager* manager)
{
    return guardedNoDepth(false, [&] {
        for (TCaseForm* m : CaseModuleList())
            if (m->ID.compare(id, Qt::CaseInsensitive) == 0) return m->ExecuteView();
        const QDir dir(FileDirEstrutura());
        for (const QString& name : dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name)) {
            // Each file's definition is loaded just to compare its ID, and a file that yields no
            // definition is skipped.
            const TCaseDefinitionResult r = CaseDefinitionLoad(dir.filePath(name));
            if (!r.Definition || r.Definition->ID.compare(id, Qt::CaseInsensitive) != 0) continue;
            TCaseForm module;
            // DefinitionFile receives the bare file name, not the full path.
            module.DefinitionFile = name;
            module.DBManager = manager;
            module.Start();
            return module.ExecuteView();
        }
        DialogError(QStringLiteral("Nenhum módulo com o identificador ") + id + QStringLiteral(" foi encontrado!"));
        return false;
    });
}
