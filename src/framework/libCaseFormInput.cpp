/*
 * Builds the modal record-entry window of a record module and the input controls of its fields.
 * TCaseField::CreateControlInput makes one control per field type, and UpdateControlInput binds it
 * to the module's data source or fills its unbound value. TfrCaseInput::InputStart sizes the
 * window, creates pages from field groups and places each field with MakeField; FormShow refreshes
 * lists, data links and focus every time the window appears. Focus and key events of field
 * controls pass through eventFilter to module events and KeyDown shortcuts. Save, cancel and the
 * side buttons of lookup, combo and file fields act on the module's dataset, so InputStart must
 * run before ShowModal.
 */
#include "libCaseFormInput.h"

#include "libCaseStandIn.h"
#include "libDB.h"
#include "libDBControls.h"
#include "libDialogs.h"
#include "libIcons.h"
#include "libInterface.h"
#include "libsystem.h"
#include "libtrace.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

// The shared key routines of every window (libForms.h; its modal-result constants clash with the
// record module's, so only these two are declared here).
bool ProcessKeyDown(QWidget* control, int& key, Qt::KeyboardModifiers shift);
bool EnterAsTab(int& key);

namespace {
// A function-local static, so the hook exists before first use. While it stays empty,
// AutoLookupButtonClick renames values with no scope condition.
TCaseListScopeHook& scopeHook()
{
    static TCaseListScopeHook hook;
    return hook;
}

// Tag values handed to sys_settag; UpdateControlInput adds 524288 to the label tag for a required
// field and 1048576 for a read-only one.
constexpr int kTagLabel = 16384 + 2097152;
constexpr int kTagControl = 16384;

// Either option makes a field read-only, and this one test drives enabling, read-only state, focus
// policy and whether SetControlInputFocus may pick the field.
bool readOnlyField(const TCaseField* f) { return f->OPTIONS.Has(cfoReadOnly) || f->OPTIONS.Has(cfoAccessDenied); }


// Entries are split on CR LF and empty ones are dropped, so "A\r\n\r\nB\r\n" gives A and B.
QStringList comboItems(TCaseField* f)
{
    QStringList items;
    for (const QString& s : f->GetComboInputListItens().split(QStringLiteral("\r\n")))
        if (!s.isEmpty()) items << s;
    return items;
}

// Upper-case typing for an edit (the cursor stays where it was).
void upperTyping(QLineEdit* e)
{
    // Only textEdited is watched, so text set by code is left alone. setText does not emit
    // textEdited, and the equality test stops at once when the text is already upper case. The
    // signal is then raised again with the upper text, so later listeners see what the control
    // holds.
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        const QString u = t.toUpper();
        if (u == t) return;
        // setText moves the cursor to the end, so the position is saved and restored around it.
        const int pos = e->cursorPosition();
        e->setText(u);
        e->setCursorPosition(pos);
        Q_EMIT e->textEdited(u);
    });
}

QRect workArea()
{
    QScreen* s = QGuiApplication::primaryScreen();
    // When no primary screen exists, a 1920 by 1080 area is assumed.
    return s ? s->availableGeometry() : QRect(0, 0, 1920, 1080);
}
} // namespace

void SetCaseListScopeHook(TCaseListScopeHook hook) { scopeHook() = std::move(hook); }
TCaseListScopeHook CaseListScopeHook() { return scopeHook(); }

// ---------------------------------------------------------------------------------------------
TCaseDBCheckBox::TCaseDBCheckBox(QWidget* parent) : QCheckBox(parent)
{
    // The refresh callback sets loading_ while it sets the check state, so the toggled signal this
    // causes is not written back. A null column, or any text other than ValueChecked, shows
    // unchecked.
    link_ = new TBVDataLink(this, [this] {
        loading_ = true;
        TBVField* f = link_->Field();
        setChecked(f && !f->IsNull() && f->AsString() == ValueChecked);
        loading_ = false;
    });
    // Only user toggles reach the column, written as the ValueChecked or ValueUnchecked text.
    connect(this, &QCheckBox::toggled, this, [this](bool on) {
        if (loading_) return;
        link_->Write([&](TBVField& f) { f.SetAsString(on ? ValueChecked : ValueUnchecked); });
    });
}

// ---------------------------------------------------------------------------------------------
// The field's input controls.
void TCaseField::CreateControlInput(QWidget* parent)
{
    // Search-option and image fields get no control. Label and control are made only while
    // ControlInput is null, between cekCreateControl events with 0 and 1. UpdateControlInput runs
    // on every call, so calling again only refreshes the existing control.
    guardedNoDepth([&] {
        if (FIELDTYPE == cftSearchOptions || FIELDTYPE == cftImage) return;
        if (!ControlInput) {
            const QString id = GetID();
            if (Module) Module->DoCaseEvent(id, cekCreateControl, 0, this);
            ControlLabel = new QLabel(parent);
            // The NoDB types get plain widgets that are not bound to a column; any type without a
            // case gets a line edit.
            switch (FIELDTYPE) {
            case cftBoolean: ControlInput = new TCaseDBCheckBox(parent); break;
            case cftDate:
            case cftTime: ControlInput = new TDBDateTimePicker(parent); break;
            case cftCombo: ControlInput = new TDBComboBox(parent); break;
            case cftLookup:
            case cftNoDBLookup: ControlInput = new TDBLookupComboBox(parent); break;
            case cftMemo: ControlInput = new TDBMemo(parent); break;
            case cftNumeric:
            case cftText: ControlInput = new TDBEdit(parent); break;
            case cftFrame: ControlInput = new QFrame(parent); break;
            case cftFile:
            case cftNoDBText: ControlInput = new QLineEdit(parent); break;
            case cftNoDBTime:
            case cftNoDBDate: ControlInput = new TDateTimePicker(parent); break;
            case cftNoDBBoolean: ControlInput = new QCheckBox(parent); break;
            case cftNoDBNumeric: ControlInput = new QDoubleSpinBox(parent); break;
            case cftNoDBMemo: ControlInput = new QPlainTextEdit(parent); break;
            case cftNoDBCombo: ControlInput = new QComboBox(parent); break;
            default: ControlInput = new QLineEdit(parent); break;
            }
            if (Module) Module->DoCaseEvent(id, cekCreateControl, 1, this);
        }
        UpdateControlInput();
    });
}

void TCaseField::UpdateControlInput()
{
    // Does nothing before CreateControlInput has run. Each cast in the switch relies on the
    // control having been made for the same FIELDTYPE, and the whole update runs between
    // cekUpdateControl events with 0 and 1.
    guardedNoDepth([&] {
        if (FIELDTYPE == cftSearchOptions || !ControlInput) return;
        const QString id = GetID();
        if (Module) Module->DoCaseEvent(id, cekUpdateControl, 0, this);
        TBVDataSource* source = Module ? Module->DataSource : nullptr;
        const QString column = GetFieldNameDataset();
        const bool ro = readOnlyField(this);
        if (auto* l = qobject_cast<QLabel*>(ControlLabel)) {
            // A required, read-only field ends up with kTagLabel + 524288 + 1048576.
            int tag = kTagLabel;
            if (OPTIONS.Has(cfoRequired)) tag += 524288;
            if (ro) tag += 1048576;
            sys_settag(l, tag);
            l->setText(DISPLAYNAME + QLatin1Char(':'));
            l->setObjectName(QStringLiteral("lb") + id);
            l->setVisible(true);
        }
        sys_settag(ControlInput, kTagControl);
        ControlInput->setObjectName(QStringLiteral("ct") + id);
        // Data source first, then column; without a Module the link gets a null source.
        auto bindTo = [&](TBVDataLink* link) {
            link->SetDataSource(source);
            link->SetDataField(column);
        };
        // A HEIGHT of zero or less gives 70 pixels, so HEIGHT 0 gives 70 and HEIGHT 120 gives 120.
        auto memoHeight = [&] { return HEIGHT < 1 ? 70 : HEIGHT; };
        switch (FIELDTYPE) {
        case cftBoolean: {
            auto* c = static_cast<TCaseDBCheckBox*>(ControlInput);
            c->ValueChecked = GetBoolFormatItem(1);
            c->ValueUnchecked = GetBoolFormatItem(0);
            c->setText(QStringLiteral("SIM"));
            bindTo(c->Link());
            break;
        }
        case cftDate:
        case cftTime: {
            auto* c = static_cast<TDBDateTimePicker*>(ControlInput);
            if (FIELDTYPE == cftDate) c->SetKind(dtkDate);
            else {
                c->SetKind(dtkTime);
                // Compared in upper case, so "hh:nn" or "HH:MM" shows hours and minutes; any other
                // format, empty included, also shows seconds.
                const QString f = EDITFORMAT.toUpper();
                c->setDisplayFormat(f == u"HH:NN" || f == u"HH:MM" ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss"));
            }
            bindTo(c->Link());
            break;
        }
        case cftCombo: {
            auto* c = static_cast<TDBComboBox*>(ControlInput);
            // The link is detached while the item list is replaced and bound again afterwards, so
            // the new items are in place before the column's value is shown.
            c->Link()->SetDataSource(nullptr);
            c->setEditable(OPTIONS.Has(cfoListEditable));
            c->SetItems(comboItems(this));
            bindTo(c->Link());
            c->setEnabled(!ro);
            if (c->isEditable() && OPTIONS.Has(cfoUpperCase) && c->lineEdit()) upperTyping(c->lineEdit());
            break;
        }
        case cftLookup: {
            auto* c = static_cast<TDBLookupComboBox*>(ControlInput);
            c->Link()->SetDataSource(nullptr);
            // With a key column, the lookup list comes from a dataset that is closed and reopened
            // so it shows current rows. Without one, it comes from an in-memory list with
            // DAT_KEYFIELD and DAT_VIEWFIELD columns.
            if (!LISTFIELDKEY.isEmpty()) {
                CreateLookupDataset();
                UpdateLookupDataset();
                if (LookupDataset) {
                    LookupDataset->Close();
                    LookupDataset->Open();
                }
                c->SetListSource(LookupDataSource, LISTFIELDKEY, LISTFIELDVIEW);
            } else {
                CreateLookupMemory();
                UpdateLookupMemory();
                c->SetListSource(LookupDataSource, QStringLiteral("DAT_KEYFIELD"), QStringLiteral("DAT_VIEWFIELD"));
            }
            bindTo(c->Link());
            c->setEnabled(!ro);
            break;
        }
        case cftMemo: {
            auto* c = static_cast<TDBMemo*>(ControlInput);
            c->setFixedHeight(memoHeight());
            c->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            bindTo(c->Link());
            break;
        }
        case cftNumeric:
        case cftText: {
            auto* c = static_cast<TDBEdit*>(ControlInput);
            bindTo(c->Link());
            if (FIELDTYPE == cftText) {
                // The property marks the edit, so repeated updates connect the upper-case handler
                // only once.
                if (OPTIONS.Has(cfoUpperCase) && !c->property("upperTyping").toBool()) {
                    upperTyping(c);
                    c->setProperty("upperTyping", true);
                }
                c->setEchoMode(OPTIONS.Has(cfoPassword) ? QLineEdit::Password : QLineEdit::Normal);
            }
            break;
        }
        case cftFrame:
            ControlInput->setEnabled(!ro);
            ControlInput->setFixedHeight(memoHeight());
            break;
        // The edit never shows the file's bytes, only whether the column holds any; it stays
        // enabled but read-only, and the side buttons change the content.
        case cftFile: {
            auto* c = static_cast<QLineEdit*>(ControlInput);
            c->setEnabled(true);
            c->setReadOnly(true);
            TBVField* col = GetField();
            c->setText(!col || col->IsNull() ? QStringLiteral("NENHUM ARQUIVO CARREGADO") : QStringLiteral("ARQUIVO CARREGADO"));
            break;
        }
        // Unbound types read their value through GetNoDBValue after the widget is set up.
        case cftNoDBText:
            ControlInput->setEnabled(!ro);
            GetNoDBValue();
            break;
        case cftNoDBTime:
        case cftNoDBDate: {
            auto* c = static_cast<TDateTimePicker*>(ControlInput);
            c->SetKind(FIELDTYPE == cftNoDBDate ? dtkDate : dtkTime);
            GetNoDBValue();
            break;
        }
        case cftNoDBBoolean:
            static_cast<QCheckBox*>(ControlInput)->setText(QStringLiteral("SIM"));
            GetNoDBValue();
            break;
        case cftNoDBNumeric: {
            auto* c = static_cast<QDoubleSpinBox*>(ControlInput);
            TBVField* col = GetField();
            // Two decimals only when the column is a float, currency or BCD type; a missing column
            // gives whole numbers.
            const bool decimals = col && (col->DataType() == ftFloat || col->DataType() == ftCurrency || col->DataType() == ftBCD ||
                                          col->DataType() == ftFMTBcd);
            c->setDecimals(decimals ? 2 : 0);
            c->setRange(-1e12, 1e12);
            GetNoDBValue();
            break;
        }
        case cftNoDBMemo:
            ControlInput->setFixedHeight(memoHeight());
            GetNoDBValue();
            break;
        case cftNoDBCombo: {
            auto* c = static_cast<QComboBox*>(ControlInput);
            c->clear();
            c->setEditable(OPTIONS.Has(cfoListEditable));
            c->addItems(comboItems(this));
            c->setEnabled(!ro);
            GetNoDBValue();
            break;
        }
        case cftNoDBLookup: {
            auto* c = static_cast<TDBLookupComboBox*>(ControlInput);
            CreateNoDBLookupMemory();
            // Without the in-memory dataset, the lookup keeps no list and no binding, but is still
            // enabled or disabled and filled by GetNoDBValue.
            if (NoDBLookupMemory) {
                CreateLookupMemory();
                UpdateLookupMemory();
                c->SetListSource(LookupDataSource, QStringLiteral("DAT_KEYFIELD"), QStringLiteral("DAT_VIEWFIELD"));
                c->Link()->SetDataSource(NoDBLookupMemory->DataSource.get());
                c->Link()->SetDataField(QStringLiteral("DAT_KEYFIELD"));
            }
            c->setEnabled(!ro);
            GetNoDBValue();
            break;
        }
        default: break;
        }
        // Read-only fields take no tab stop.
        if (auto* e = qobject_cast<QLineEdit*>(ControlInput); e && FIELDTYPE != cftFile) e->setReadOnly(ro);
        // These run after the switch and override it: line edits other than file fields, plain
        // text edits and spin boxes become read-only, and check boxes are disabled.
        if (auto* e = qobject_cast<QPlainTextEdit*>(ControlInput)) e->setReadOnly(ro);
        if (auto* e = qobject_cast<QAbstractSpinBox*>(ControlInput)) e->setReadOnly(ro);
        if (auto* e = qobject_cast<QCheckBox*>(ControlInput)) e->setEnabled(!ro);
        ControlInput->setFocusPolicy(ro ? Qt::NoFocus : Qt::StrongFocus);
        if (Module) Module->DoCaseEvent(id, cekUpdateControl, 1, this);
    });
}

bool TCaseField::SetControlInputFocus()
{
    // Returns false for a field that is not shown in input, is inactive, is read-only or has no
    // control. Returns true only when focus was actually requested.
    return guardedNoDepth(false, [&] {
        if (!OPTIONS.Has(cfoShowInInput) || !GetActive() || readOnlyField(this) || !ControlInput) return false;
        // The page holding the control becomes the active page.
        for (QWidget* w = ControlInput->parentWidget(); w; w = w->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
                // Only the nearest tab widget above the control is switched, to the page that
                // contains it.
                for (int i = 0; i < tabs->count(); ++i)
                    if (tabs->widget(i)->isAncestorOf(ControlInput)) tabs->setCurrentIndex(i);
                break;
            }
        // This check comes after the page switch, so a disabled control still brings its page
        // forward but reports false.
        if (!ControlInput->isEnabled() || ControlInput->focusPolicy() == Qt::NoFocus) return false;
        ControlInput->setFocus(Qt::OtherFocusReason);
        return true;
    });
}

// ---------------------------------------------------------------------------------------------
TfrCaseInput::TfrCaseInput(QWidget* parent) : QDialog(parent)
{
    // Stacked top to bottom: title, then the image panel beside the scrolling data panel, then the
    // hint panel, then the button row.
    setObjectName(QStringLiteral("frCaseInput"));
    setModal(true);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    pnTitle = new QLabel(this);
    pnTitle->setObjectName(QStringLiteral("pnTitle"));
    pnTitle->setFixedHeight(50);
    pnTitle->setAlignment(Qt::AlignCenter);
    sys_settag(pnTitle, 2048 + 2097152);
    root->addWidget(pnTitle);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    pnImage = new QWidget(this);
    pnImage->setObjectName(QStringLiteral("pnImage"));
    pnImage->setFixedWidth(212);
    auto* il = new QVBoxLayout(pnImage);
    imFoto = new TImage(pnImage);
    imFoto->setObjectName(QStringLiteral("imFoto"));
    imFoto->setFixedSize(200, 300);
    il->addWidget(imFoto);
    // Each image button is 98 pixels wide, so two fit side by side in the 212-pixel panel.
    auto imageButton = [&](QPushButton*& b, const char* name, const char* caption, int icon) {
        b = new QPushButton(QString::fromUtf8(caption), pnImage);
        b->setObjectName(QLatin1String(name));
        b->setFixedWidth(98);
        sys_settag(b, 8192);
        IconLoad(b, icon);
        // The image frame comes with the record images; until then the buttons say so.
        connect(b, &QPushButton::clicked, this, [] { CaseFeatureUnavailable(); });
    };
    auto* row1 = new QHBoxLayout;
    imageButton(btImgAbre, "btImgAbre", "ABRE", 64);
    imageButton(btImgApaga, "btImgApaga", "APAGA", 28);
    row1->addWidget(btImgAbre);
    row1->addWidget(btImgApaga);
    auto* row2 = new QHBoxLayout;
    imageButton(btImgNet, "btImgNet", "BUSCA", 4);
    imageButton(btImgSalva, "btImgSalva", "SALVA", 26);
    row2->addWidget(btImgNet);
    row2->addWidget(btImgSalva);
    il->addLayout(row1);
    il->addLayout(row2);
    il->addStretch();
    middle->addWidget(pnImage);
    // The fields of a window without pages stand on pnData; a scroll box keeps the lowest ones
    // reachable on a short screen.
    auto* dataScroll = new QScrollArea(this);
    dataScroll->setObjectName(QStringLiteral("sbData"));
    dataScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dataScroll->setWidgetResizable(true);
    dataScroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent; setWidget hands it to the scroll area.
    pnData = new QWidget;
    pnData->setObjectName(QStringLiteral("pnData"));
    pnData->setLayout(new QVBoxLayout);
    pnData->layout()->setContentsMargins(0, 0, 0, 0);
    dataScroll->setWidget(pnData);
    middle->addWidget(dataScroll, 1);
    root->addLayout(middle, 1);

    pnDica = new QWidget(this);
    pnDica->setObjectName(QStringLiteral("pnDica"));
    pnDica->setFixedHeight(58);
    auto* dl = new QVBoxLayout(pnDica);
    dl->setContentsMargins(5, 5, 5, 5);
    lbDica = new QLabel(pnDica);
    lbDica->setObjectName(QStringLiteral("lbDica"));
    lbDica->setAlignment(Qt::AlignCenter);
    lbDica->setWordWrap(true);
    sys_settag(lbDica, 16384);
    dl->addWidget(lbDica);
    root->addWidget(pnDica);

    pnButtons = new QWidget(this);
    pnButtons->setObjectName(QStringLiteral("pnButtons"));
    pnButtons->setFixedHeight(60);
    auto* bl = new QHBoxLayout(pnButtons);
    bl->setContentsMargins(3, 3, 3, 3);
    bl->addStretch();
    auto button = [&](QPushButton*& b, const char* name, const char* caption, int icon) {
        b = new QPushButton(QString::fromUtf8(caption), pnButtons);
        b->setObjectName(QLatin1String(name));
        b->setFixedWidth(180);
        // Neither auto-default nor focusable, so Enter in a field is never taken as a button press
        // and reaches KeyDown instead.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        sys_settag(b, 8192);
        IconLoad(b, icon);
        bl->addWidget(b);
    };
    button(btSalva, "btSalva", "SALVA F2", 26);
    button(btSalvaInclui, "btSalvaInclui", "SALVA E INCLUI F9", 26);
    button(btCancela, "btCancela", "CANCELA ESC", 25);
    root->addWidget(pnButtons);
    connect(btSalva, &QPushButton::clicked, this, [this] { btSalvaClick(); });
    connect(btSalvaInclui, &QPushButton::clicked, this, [this] { btSalvaIncluiClick(); });
    connect(btCancela, &QPushButton::clicked, this, [this] { btCancelaClick(); });

    // Entries named "-" become separators; each action keeps its name so KeyDown can trigger it by
    // F7, F8 or F12.
    PopMais = new QMenu(this);
    PopMais->setObjectName(QStringLiteral("PopMais"));
    const std::pair<const char*, const char*> items[] = {
        {"itCopiar", "Copiar campos deste cadastro (F7)"}, {"itColar", "Colar campos copiados antes (F8)"}, {"-", ""},
        {"itLocalizar", "Localizar/Focar Campo... (F12)"}, {"-", ""}, {"itReportDoc", "Gerar relatório com documentação dos campos..."}};
    for (const auto& [name, caption] : items) {
        if (QLatin1String(name) == QLatin1String("-")) {
            PopMais->addSeparator();
            continue;
        }
        QAction* a = PopMais->addAction(QString::fromUtf8(caption));
        a->setObjectName(QLatin1String(name));
        // Copy and paste of fields, the find-field dialog and the field documentation come later.
        connect(a, &QAction::triggered, this, [] { CaseFeatureUnavailable(); });
    }
    // Null when the theme engine has not started.
    TitleBar = CaseWindowTitleBar(this, QString(), PopMais);
    // Only the window itself is filtered here; InputStart installs the filter on the children once
    // the field controls exist.
    installEventFilter(this);
}

TfrCaseInput::~TfrCaseInput() = default;

void TfrCaseInput::AddPage(const QString& name, int kind)
{
    // Captions are trimmed and upper-cased, and a blank group makes no page. The tab widget is
    // created on the first non-blank caption, so a form without groups never has one.
    const QString caption = name.trimmed().toUpper();
    if (caption.isEmpty()) return;
    if (!PageControl) {
        PageControl = new QTabWidget(pnData);
        PageControl->setObjectName(QStringLiteral("PageControl"));
        pnData->layout()->addWidget(PageControl);
        // Each page change raises cekPageChange with 0 and then 1, passing the tab text and the
        // module.
        connect(PageControl, &QTabWidget::currentChanged, this, [this](int i) {
            guardedNoDepth([&] {
                if (!Module || i < 0) return;
                Module->DoCaseEvent(PageControl->tabText(i), cekPageChange, 0, Module);
                Module->DoCaseEvent(PageControl->tabText(i), cekPageChange, 1, Module);
            });
        });
    }
    // A caption already present, compared without regard to case, adds nothing.
    if (FindPage(caption)) return;
    auto* sheet = new QWidget;
    // Only kind 1 gets the scroll area and inner panel that PageContainer returns. A page of any
    // other kind yields no container, and its fields go to pnData.
    sheet->setProperty("tag", kind);
    sheet->setObjectName(QStringLiteral("ts") + QString::number(PageControl->count()));
    if (kind == 1) {
        auto* l = new QVBoxLayout(sheet);
        l->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new QScrollArea(sheet);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* panel = new QWidget;
        panel->setObjectName(QStringLiteral("pnPage"));
        scroll->setWidget(panel);
        l->addWidget(scroll);
    }
    PageControl->addTab(sheet, caption);
}

QWidget* TfrCaseInput::FindPage(const QString& name) const
{
    // Both sides are trimmed and upper-cased, so "geral " finds the page "GERAL".
    if (!PageControl) return nullptr;
    for (int i = 0; i < PageControl->count(); ++i)
        if (PageControl->tabText(i).toUpper() == name.trimmed().toUpper()) return PageControl->widget(i);
    return nullptr;
}

QWidget* TfrCaseInput::PageContainer(const QString& name) const
{
    QWidget* page = FindPage(name);
    if (!page) return nullptr;
    auto* scroll = page->findChild<QScrollArea*>();
    return scroll ? scroll->widget() : nullptr;
}

void TfrCaseInput::InputStart(TCaseForm* module)
{
    guardedNoDepth([&] {
        // Module must be set before anything else; every step below and every later handler reads
        // it.
        Module = module;
        // Width: the widest row at 1.6 times the fields' widths.
        int width = 0, row = 0;
        // Fields add to the current row until one asks for a line break. Each adds 1.6 times its
        // width, so widths 100 and 150 on one row give 160 + 240 = 400.
        for (auto& f : Module->Fields) {
            if (!f->OPTIONS.Has(cfoShowInInput) || !f->GetActive()) continue;
            if (f->GetControlInputLineBreak()) row = 0;
            row += int(std::nearbyint(f->GetWidth() * 1.6));
            width = std::max(width, row);
        }
        if (!Module->IMAGEFIELD.isEmpty()) width += 212;
        const QRect area = workArea();
        // Clamped to the screen and then raised to at least 700, so 400 becomes 700 and 700 wins
        // even on a narrower screen.
        width = std::max(std::min(width, area.width()), 700);
        setFixedWidth(width);
        formWidth_ = width;
        setWindowTitle(Module->FORMNAME);
        pnTitle->setText(QStringLiteral("Cadastro de ") + Module->FORMNAME);
        CaseWindowTitleCaption(this, Module->FORMNAME);
        pnImage->setVisible(!Module->IMAGEFIELD.isEmpty());
        bool blank = false;
        // Each active field's group becomes a page, in field order.
        for (auto& f : Module->Fields) {
            if (!f->GetActive()) continue;
            AddPage(f->GROUP, 1);
            if (f->GROUP.trimmed().isEmpty()) blank = true;
        }
        // Blank groups get "Geral" only when other pages exist; AddPage stores it as GERAL, which
        // is the name MakeField looks up.
        if (PageControl && blank) AddPage(QStringLiteral("Geral"), 1);
        // Sub-detail and image pages come with their frames; until then they are not shown.
        for (auto& f : Module->Fields) MakeField(f.get());
        // Runs after all controls are created, so focus and key events of every existing child
        // pass through eventFilter.
        for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
        // Title 50, buttons 60 and hint 58 are added to the lowest control, plus 110 when there
        // are four or more pages and 70 otherwise. A bottom of 400 with two pages gives 638, which
        // is then clamped to the screen and kept at least 300.
        int height = ControlsBottom + pnTitle->height() + pnButtons->height() + pnDica->height() +
                     ((PageControl ? PageControl->count() : 0) >= 4 ? 110 : 70);
        height = std::max(std::min(height, area.height()), 300);
        setFixedHeight(height);
    });
}

QPushButton* TfrCaseInput::fieldButton(TCaseField* field, QWidget* control, const QString& name, int icon, int fromRight,
                                       void (TfrCaseInput::*click)(QWidget*))
{
    // Parented to the control's container, flat and 30 by 30. It never takes focus and carries the
    // field's ID in fieldID for the click handlers.
    auto* b = new QPushButton(control->parentWidget());
    b->setObjectName(name);
    b->setFlat(true);
    b->setFixedSize(30, 30);
    b->setToolTip(field->GetID());
    b->setProperty("fieldID", field->GetID());
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    IconLoad(b, icon);
    // fromRight is negative, so the button sits past the control's right edge. With -2, -34 and
    // -66 the three buttons land at right + 2, right + 34 and right + 66, filling the 96 pixels
    // the caller cut from the control.
    b->move(control->x() + control->width() - fromRight, control->y() - 2);
    // The handler receives the button itself and finds the field again through its fieldID
    // property.
    connect(b, &QPushButton::clicked, this, [this, b, click] { guardedNoDepth([&] { (this->*click)(b); }); });
    return b;
}

void TfrCaseInput::MakeField(TCaseField* field)
{
    // A field that is hidden from input or inactive gets no control at all.
    if (!field->OPTIONS.Has(cfoShowInInput) || !field->GetActive()) return;
    const QString group = field->GROUP.trimmed().isEmpty() ? QStringLiteral("GERAL") : field->GROUP.trimmed();
    QWidget* container = PageContainer(group);
    if (!container) container = pnData;
    // The image panel's width is subtracted whenever the module has an image field, even before
    // the panel is shown.
    const int available = formWidth_ - (pnImage->isVisibleTo(this) || !Module->IMAGEFIELD.isEmpty() ? pnImage->width() : 0);
    int top = RowTop;
    // Fields share the current row's top until one asks for a line break. A break starts 4 pixels
    // below the lowest widget already in the container, or at 5 when it is empty.
    if (field->GetControlInputLineBreak()) {
        top = 5;
        for (QObject* o : container->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow()) top = std::max(top, w->y() + w->height() + 4);
    }
    RowTop = top;
    int left = field->GetControlLeft(available);
    int width = field->GetControlWidth(available);
    // A left of 3 becomes 10, and the width shrinks by the same 10.
    if (left < 10) {
        left = 10;
        width -= 10;
    }
    // Keeps 30 pixels clear on the right; with 700 available, left 500 and width 250, the width
    // becomes 170.
    if (left + width > available - 30) width = available - left - 30;
    field->CreateControlInput(container);
    // Fields for which CreateControlInput makes nothing, such as images and search options, are
    // skipped.
    if (!field->ControlLabel && !field->ControlInput) return;
    if (field->ControlLabel) {
        // The label takes 17 pixels, and the control starts 2 pixels below it.
        field->ControlLabel->setGeometry(left, top, width, 17);
        field->ControlLabel->show();
        top += field->ControlLabel->height() + 2;
    }
    QWidget* c = field->ControlInput;
    if (!c) return;
    // eventFilter and controlEnter find the field through helpKeyword; only controls with it raise
    // enter and exit events.
    c->setProperty("helpKeyword", field->GetID());
    c->setToolTip(field->GetHint());
    // Controls given a fixed height, such as memos and frames, keep it; the rest take their size
    // hint, but no less than 26.
    const int h = c->maximumHeight() < QWIDGETSIZE_MAX ? c->maximumHeight() : std::max(c->sizeHint().height(), 26);
    c->setGeometry(left, top, width, h);
    c->show();
    // Growing the container's minimum height lets its scroll area reach the lowest control.
    container->setMinimumHeight(std::max(container->minimumHeight(), c->y() + c->height() + 5));
    ControlsBottom = std::max(ControlsBottom, c->y() + c->height());
    const QString id = field->GetID();
    // The branches are exclusive: a show-button field gets one button, a lookup with a module gets
    // one, a combo with a list table and view column gets add, edit and delete, and a file field
    // gets open, save and erase. Only the single-button cases store it in ControlButton.
    if (field->OPTIONS.Has(cfoShowButton)) {
        c->resize(c->width() - 32, c->height());
        field->ControlButton = fieldButton(field, c, QStringLiteral("bt1") + id, 13, -2, &TfrCaseInput::FieldButtonClick);
    } else if (field->FIELDTYPE == cftLookup && field->LookupModule) {
        c->resize(c->width() - 32, c->height());
        field->ControlButton = fieldButton(field, c, QStringLiteral("bt1") + id, 5, -2, &TfrCaseInput::LookupButtonClick);
    } else if ((field->FIELDTYPE == cftCombo || field->FIELDTYPE == cftNoDBCombo) && !field->LISTFIELDVIEW.isEmpty() &&
               !field->LISTTABLENAME.isEmpty()) {
        c->resize(c->width() - 96, c->height());
        fieldButton(field, c, QStringLiteral("btAdd_") + id, 7, -2, &TfrCaseInput::AutoLookupButtonClick);
        fieldButton(field, c, QStringLiteral("btEdit_") + id, 9, -34, &TfrCaseInput::AutoLookupButtonClick);
        fieldButton(field, c, QStringLiteral("btDel_") + id, 11, -66, &TfrCaseInput::AutoLookupButtonClick);
    } else if (field->FIELDTYPE == cftFile) {
        c->resize(c->width() - 96, c->height());
        fieldButton(field, c, QStringLiteral("btOpen_") + id, 74, -2, &TfrCaseInput::FileButtonClick);
        fieldButton(field, c, QStringLiteral("btSave_") + id, 38, -34, &TfrCaseInput::FileButtonClick);
        fieldButton(field, c, QStringLiteral("btErase_") + id, 37, -66, &TfrCaseInput::FileButtonClick);
    }
}

void TfrCaseInput::RefreshInput(const QString& focusField, bool hideSaveInsert)
{
    // Only stored here; FormShow reads both values the next time the window is shown.
    FocusFieldName = focusField;
    HideSaveInsert = hideSaveInsert;
}

void TfrCaseInput::DisableCancel(bool flag) { btCancela->setEnabled(!flag); }

TCaseModalResult TfrCaseInput::ShowModal()
{
    // Clearing the result first keeps a code from an earlier run from leaking into this one.
    setResult(0);
    const int r = exec();
    // done(1) from save maps to mrOk and done(6) from save-and-insert to mrYes; cancel's done(2),
    // and any other code, map to mrCancel.
    return r == 1 ? mrOk : r == 6 ? mrYes : mrCancel;
}

void TfrCaseInput::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow runs on every show, so a reused window refreshes its lists, values and focus each
    // time.
    FormShow();
}

void TfrCaseInput::FormShow()
{
    guardedNoDepth([&] {
        if (!Module) return;
        btCancela->setEnabled(true);
        // Save-and-insert needs the module's insert button and must not be hidden by RefreshInput.
        const bool saveInsert = Module->VISIBLEBUTTONS.Has(cfbInsert) && !HideSaveInsert;
        btSalvaInclui->setVisible(saveInsert);
        btSalvaInclui->setEnabled(saveInsert);
        btSalva->setVisible(true);
        // The window widens by 20 pixels once, when the controls reach within 40 pixels of
        // pnData's bottom.
        if (ControlsBottom > pnData->height() - 40 && !Widened) {
            setFixedWidth(width() + 20);
            Widened = true;
        }
        pnImage->setVisible(!Module->IMAGEFIELD.isEmpty());
        if (!Module->IMAGEFIELD.isEmpty() && Module->Dataset && Module->Dataset->Active())
            LoadImageFromField(imFoto, Module->Dataset->FindField(Module->IMAGEFIELD), Module->MiniatureImageFile(200));
        if (PageControl) {
            PageControl->setCurrentIndex(0);
            PageControl->tabBar()->setVisible(PageControl->count() > 0);
        }
        // Combo and lookup lists are rebuilt from their sources on each show, so rows added
        // elsewhere appear.
        for (auto& f : Module->Fields)
            if (f->GetActive() && (f->FIELDTYPE == cftCombo || f->FIELDTYPE == cftLookup || f->FIELDTYPE == cftNoDBCombo))
                f->UpdateControlInput();
        // The record's values as they are now (the defaults were written after the last refresh).
        for (TBVDataLink* link : findChildren<TBVDataLink*>()) link->Refresh();
        bool focused = false;
        // The requested field gets focus first; otherwise the first field in module order that
        // accepts focus gets it.
        if (!FocusFieldName.isEmpty())
            if (TCaseField* f = Module->FieldByName(FocusFieldName)) focused = f->SetControlInputFocus();
        for (auto& f : Module->Fields) {
            if (focused) break;
            focused = f->SetControlInputFocus();
        }
    });
}

void TfrCaseInput::moveFocusAndBack()
{
    // A control with a pending change writes it to its column.
    QWidget* w = QApplication::focusWidget();
    // The nearest TDBEdit at or above the focused widget writes its pending text to the column.
    for (QWidget* p = w; p; p = p->parentWidget())
        if (auto* e = qobject_cast<TDBEdit*>(p)) {
            e->UpdateRecord();
            break;
        }
    // Focus leaves the control and comes back only when it belongs to this window, so focus-loss
    // handlers run.
    if (w && w->window() == this) {
        focusNextChild();
        w->setFocus(Qt::OtherFocusReason);
    }
}

void TfrCaseInput::save(int result)
{
    // Busy blocks re-entry while a save is running, for example a second F2. The Clear guard
    // resets it even when an exception leaves the lambda.
    if (Busy) return;
    Busy = true;
    struct Clear { bool& b; ~Clear() { b = false; } } clear{Busy};
    guardedNoDepth([&] {
        moveFocusAndBack();
        // When ExecuteSave fails, the window stays open with the record still in edit.
        if (Module->ExecuteSave()) done(result);
    });
}

void TfrCaseInput::btSalvaClick() { save(1); }
void TfrCaseInput::btSalvaIncluiClick() { save(6); }

void TfrCaseInput::btCancelaClick()
{
    guardedNoDepth([&] {
        // The pending edit is cancelled between cekCancel events with 0 and 1.
        Module->DoCaseEvent(Module->ID, cekCancel, 0, Module);
        if (Module->Dataset && Module->Dataset->Active()) Module->Dataset->Cancel();
        Module->DoCaseEvent(Module->ID, cekCancel, 1, Module);
        // With fewer than two records, the dataset is reopened through the database manager before
        // the window closes with 2.
        if (Module->GetRecordCount() < 2 && Module->DBManager && Module->Dataset) Module->DBManager->ReopenDataset(Module->Dataset);
        done(2);
    });
}

void TfrCaseInput::reject()
{
    // Escape and close requests cancel only while the cancel button is visible and enabled, so
    // DisableCancel(true) also blocks Escape.
    if (btCancela->isVisible() && btCancela->isEnabled()) btCancelaClick();
}

void TfrCaseInput::closeEvent(QCloseEvent* event)
{
    // Closing is allowed after a save, with result 1 or 6, or while cancel is enabled; a pending
    // edit is cancelled first.
    if (result() == 1 || result() == 6 || btCancela->isEnabled()) {
        guardedNoDepth([&] {
            if (Module && Module->Dataset && Module->Dataset->Active() && Module->DatasetInEdit()) Module->Dataset->Cancel();
        });
        event->accept();
    } else {
        event->ignore();
    }
}

TCaseField* TfrCaseInput::GetFieldByControl(QWidget* control)
{
    TCaseField* found = nullptr;
    if (!Module) return nullptr;
    // Walks up from the control and checks every field at each level, so the inner line edit of a
    // combo maps to its combo's field.
    for (QWidget* w = control; w && !found; w = w->parentWidget())
        for (auto& f : Module->Fields)
            if (f->ControlInput == w) found = f.get();
    return found;
}

void TfrCaseInput::controlEnter(QWidget* control)
{
    guardedNoDepth([&] {
        // The field's hint, kept as the tooltip, is shown in lbDica between the cekControlEnter
        // events with 0 and 1.
        const int at = Module->FindByID(control->property("helpKeyword").toString(), 2);
        TCaseField* f = at >= 0 ? Module->Fields[size_t(at)].get() : nullptr;
        if (f) Module->DoCaseEvent(f->GetID(), cekControlEnter, 0, f);
        lbDica->setText(control->toolTip());
        if (f) Module->DoCaseEvent(f->GetID(), cekControlEnter, 1, f);
        // Only the nearest scroll area scrolls, to bring the control into view.
        for (QWidget* p = control->parentWidget(); p; p = p->parentWidget())
            if (auto* s = qobject_cast<QScrollArea*>(p)) {
                s->ensureWidgetVisible(control);
                break;
            }
    });
}

void TfrCaseInput::controlExit(QWidget* control)
{
    guardedNoDepth([&] {
        // Focus lost to another window, such as a lookup or message dialog, raises no exit event.
        if (QApplication::activeWindow() != this) return;
        const int at = Module->FindByID(control->property("helpKeyword").toString(), 2);
        if (at < 0) return;
        TCaseField* f = Module->Fields[size_t(at)].get();
        Module->DoCaseEvent(f->GetID(), cekControlExit, 0, f);
        Module->DoCaseEvent(f->GetID(), cekControlExit, 1, f);
    });
}

bool TfrCaseInput::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    // Widgets of other windows are left to the default handling.
    if (!w || w->window() != this) return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn && !w->property("helpKeyword").toString().isEmpty()) controlEnter(w);
    if (event->type() == QEvent::FocusOut && !w->property("helpKeyword").toString().isEmpty()) controlExit(w);
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Inner widgets (the line edit of a combo) hand the key to their parent: handle it once.
        if (k->spontaneous() || w == QApplication::focusWidget()) {
            // A key is handled only when it comes straight from the system or reaches the focused
            // widget itself. A key resent to a parent is not processed twice, and a true result
            // consumes it.
            if (KeyDown(k->key(), k->modifiers())) return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrCaseInput::keyPressEvent(QKeyEvent* event)
{
    // Escape goes straight to reject, so it obeys the same cancel-button check.
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfrCaseInput::KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    return guardedNoDepth(false, [&] {
        QWidget* active = QApplication::focusWidget();
        int k = key;
        // The shared routine may consume the key or rewrite k before the window's own shortcuts
        // see it.
        if (ProcessKeyDown(active, k, modifiers)) return true;
        // The key is consumed even when the button is hidden or disabled, so F9 does nothing when
        // save-and-insert is hidden.
        auto click = [](QPushButton* b) {
            if (b->isVisible() && b->isEnabled()) b->click();
            return true;
        };
        // Menu actions are found by object name; the key is consumed even when no action matches.
        auto menuItem = [&](const char* name) {
            for (QAction* a : PopMais->actions())
                if (a->objectName() == QLatin1String(name)) a->trigger();
            return true;
        };
        TCaseField* field = active ? GetFieldByControl(active) : nullptr;
        switch (k) {
        case Qt::Key_Escape: return click(btCancela);
        case Qt::Key_F2: return click(btSalva);
        case Qt::Key_F9: return click(btSalvaInclui);
        case Qt::Key_F7: return menuItem("itCopiar");
        case Qt::Key_F8: return menuItem("itColar");
        case Qt::Key_F12: return menuItem("itLocalizar");
        case Qt::Key_Insert:
            // After a successful insert in the lookup's module, the list is reopened and the new
            // record's key is copied into this field's column.
            if (field && field->FIELDTYPE == cftLookup && field->LookupModule) {
                if (field->LookupModule->ExecuteInsert()) {
                    if (field->LookupDataset) {
                        field->LookupDataset->Close();
                        field->LookupDataset->Open();
                    }
                    if (TBVField* c = field->GetField())
                        if (TBVField* key = field->LookupModule->Dataset->FindField(field->LISTFIELDKEY))
                            c->SetAsString(key->AsString());
                    field->UpdateControlInput();
                }
                return true;
            }
            // Insert clicks the field's single button when it has one; otherwise the key is passed
            // on.
            if (field && field->OPTIONS.Has(cfoShowButton) && field->ControlButton) {
                if (auto* b = qobject_cast<QPushButton*>(field->ControlButton)) b->click();
                return true;
            }
            return false;
        case Qt::Key_Plus:
            // Only the plus key of the numeric keypad opens the lookup; the main keyboard's plus
            // is typed as usual.
            if ((modifiers & Qt::KeypadModifier) && field && field->FIELDTYPE == cftLookup && field->LookupModule) {
                LookupButtonClick(field->ControlButton);
                return true;
            }
            return false;
        case Qt::Key_F3:
            // Pending text is committed first. After the lookup record is edited, the list is
            // reopened so the changed text shows.
            if (field && field->FIELDTYPE == cftLookup && field->LookupModule) {
                moveFocusAndBack();
                if (field->OpenLookupDataset() && field->LookupModule->ExecuteEdit(QString(), false)) {
                    if (field->LookupDataset) {
                        field->LookupDataset->Close();
                        field->LookupDataset->Open();
                    }
                    field->UpdateControlInput();
                }
                return true;
            }
            return false;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            if (!active) return false;
            // In a memo, Enter stays a line break.
            if (qobject_cast<QPlainTextEdit*>(active) || qobject_cast<QPlainTextEdit*>(active->parentWidget())) return false;
            // Enter in the last control of its container saves.
            TCaseField* last = nullptr;
            // The last field is the last one in module order whose control shares this control's
            // container. Enter there saves; anywhere else it moves on as Tab.
            QWidget* container = field && field->ControlInput ? field->ControlInput->parentWidget() : nullptr;
            if (container)
                for (auto& f : Module->Fields)
                    if (f->ControlInput && f->ControlInput->parentWidget() == container) last = f.get();
            if (field && last == field) {
                click(btSalva);
                return true;
            }
            int e = k;
            return EnterAsTab(e);
        }
        default: return false;
        }
    });
}

void TfrCaseInput::FieldButtonClick(QWidget* button)
{
    // The button does nothing itself; module code handles the cekFieldButton events with 0 and 1.
    const int at = Module->FindByID(button->property("fieldID").toString(), 2);
    if (at < 0) return;
    TCaseField* f = Module->Fields[size_t(at)].get();
    Module->DoCaseEvent(f->GetID(), cekFieldButton, 0, f);
    Module->DoCaseEvent(f->GetID(), cekFieldButton, 1, f);
}

void TfrCaseInput::LookupButtonClick(QWidget* button)
{
    guardedNoDepth([&] {
        // Keypad plus passes ControlButton, which may be null; the empty ID then finds no field.
        const int at = Module->FindByID(button ? button->property("fieldID").toString() : QString(), 2);
        if (at < 0) return;
        TCaseField* f = Module->Fields[size_t(at)].get();
        if (!f->LookupModule) return;
        f->OpenLookupDataset();
        // Nothing changes unless the lookup module's view reports a choice.
        if (!f->LookupModule->ExecuteView()) return;
        if (f->LookupDataset) {
            f->LookupDataset->Close();
            f->LookupDataset->Open();
        }
        TBVField* key = f->LookupModule->Dataset ? f->LookupModule->Dataset->FindField(f->LISTFIELDKEY) : nullptr;
        // A chosen non-null key is copied into the column, putting the record into edit first.
        if (key && !key->IsNull())
            if (TBVField* c = f->GetField()) {
                if (!Module->DatasetInEdit()) Module->Dataset->Edit();
                c->SetAsString(key->AsString());
            }
        f->UpdateControlInput();
    });
}

void TfrCaseInput::AutoLookupButtonClick(QWidget* button)
{
    const QString name = button->objectName();
    const int at = Module->FindByID(button->property("fieldID").toString(), 2);
    if (at < 0) return;
    TCaseField* f = Module->Fields[size_t(at)].get();
    // Does nothing for an inactive field, a field without access, or a module without a database
    // manager.
    if (!f->GetActive() || f->OPTIONS.Has(cfoAccessDenied)) return;
    TBVDBManager* db = Module->DBManager;
    if (!db) return;
    const QString display = f->DISPLAYNAME, upper = f->DISPLAYNAME.toUpper();
    // The field's own table, or the module's table when it is blank, is where records using the
    // value live; LISTTABLENAME holds the list itself.
    const QString table = f->TABLENAME.trimmed().isEmpty() ? Module->TABLENAME : f->TABLENAME;
    // Raises with the manager's last error, or with the statement when there is none.
    auto fail = [&](const QString& sql) { RaiseError(db->LastError().isEmpty() ? sql : db->LastError()); };
    auto run = [&](const QString& sql, const TBVParams& params) {
        if (!db->ExecuteSQL(sql, params)) fail(sql);
    };
    // An empty value clears the column; unbound combos also reload their shown value from it.
    auto setColumn = [&](const QString& value) {
        TBVField* c = f->GetField();
        if (!c) return;
        if (!Module->DatasetInEdit()) Module->Dataset->Edit();
        if (value.isEmpty()) c->Clear();
        else c->SetAsString(value);
        if (f->FIELDTYPE == cftNoDBCombo) f->GetNoDBValue();
    };
    auto currentText = [&] {
        TBVField* c = f->GetField();
        return c && !c->IsNull() ? c->AsString() : QString();
    };
    // Add rejects blank text, and rejects a value already in the list after optional upper-casing.
    // It then writes the value to the list table, reloads the items and selects the new value.
    if (name.startsWith(QLatin1String("btAdd_"))) {
        QString value;
        if (!DialogInputString(QStringLiteral("Incluir Valor"), display, QString(), value)) return;
        if (value.trimmed().isEmpty()) {
            DialogError(QStringLiteral("É necessário digitar um(a) ") + display + QStringLiteral(" para adicionar!"));
            return;
        }
        if (f->OPTIONS.Has(cfoUpperCase)) value = value.toUpper();
        if (f->ItemInCombo(value)) {
            DialogError(QStringLiteral("Este item já está na lista, impossível adicionar!"));
            return;
        }
        run(QStringLiteral("UPDATE OR INSERT INTO ") + f->LISTTABLENAME + QStringLiteral(" ( ") + f->LISTFIELDVIEW +
                QStringLiteral(" ) VALUES ( :VALOR )"),
            {{QStringLiteral("VALOR"), value}});
        f->UpdateControlInput();
        setColumn(value);
        DialogInfo(QStringLiteral("Valor de ") + display + QStringLiteral(" inserido(a) com sucesso!"));
    } else if (name.startsWith(QLatin1String("btEdit_"))) {
        const QString old = currentText();
        if (old.trimmed().isEmpty()) {
            DialogError(QStringLiteral("Nenhum valor selecionado!"));
            return;
        }
        QString value;
        if (!DialogInputString(QStringLiteral("Alterar Valor"), display, old, value)) return;
        if (value.trimmed().isEmpty()) {
            DialogError(QStringLiteral("É necessário digitar um(a) ") + display + QStringLiteral(" para adicionar!"));
            return;
        }
        if (f->OPTIONS.Has(cfoUpperCase)) value = value.toUpper();
        // When the new text already exists, renaming would merge two values, so the user must
        // confirm.
        const bool merge = f->ItemInCombo(value);
        if (merge && !DialogQuestionWarn(QStringLiteral("Já existe um(a) ") + upper + QLatin1Char(' ') + value +
                                         QStringLiteral(" no sistema. Se você prosseguir todos os lançamentos do(a) ") + upper +
                                         QLatin1Char(' ') + old +
                                         QStringLiteral(" serão alterados e ficarão misturados com os já existentes, e este "
                                                        "procedimento não poderá ser desfeito. Tem certeza que deseja prosseguir?")))
            return;
        const TBVParams params{{QStringLiteral("NOVO"), value}, {QStringLiteral("ANTIGO"), old}};
        // The records of the field's own table change first, within what the logged company may see.
        const QString scope = scopeHook() ? scopeHook()(Module, table) : QString();
        QString update = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + f->FIELDNAME + QStringLiteral(" = :NOVO WHERE ") +
                         f->FIELDNAME + QStringLiteral(" = :ANTIGO");
        if (!scope.trimmed().isEmpty()) update += QStringLiteral(" AND (") + scope + QLatin1Char(')');
        run(update, params);
        // With a scope, records outside it may still use the old value. If any remain after the
        // update, the old value stays in the list.
        bool keepOld = false;
        if (!scope.trimmed().isEmpty()) {
            bool ok = false;
            const double left = db->GetTotalValue(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") +
                                                      f->FIELDNAME + QStringLiteral(" = :ANTIGO"),
                                                  {{QStringLiteral("ANTIGO"), old}}, &ok);
            if (!ok) fail(QString());
            keepOld = left > 0;
        }
        // For example, renaming A to B when B is new and no scope applies updates the list row in
        // place. If B already exists, A is deleted unless others still use it. If others still use
        // A, B is inserted beside it.
        if (merge) {
            if (!keepOld)
                run(QStringLiteral("DELETE FROM ") + f->LISTTABLENAME + QStringLiteral(" WHERE ") + f->LISTFIELDVIEW +
                        QStringLiteral(" = :ANTIGO"),
                    {{QStringLiteral("ANTIGO"), old}});
        } else if (keepOld) {
            run(QStringLiteral("UPDATE OR INSERT INTO ") + f->LISTTABLENAME + QStringLiteral(" ( ") + f->LISTFIELDVIEW +
                    QStringLiteral(" ) VALUES ( :NOVO )"),
                {{QStringLiteral("NOVO"), value}});
        } else {
            run(QStringLiteral("UPDATE ") + f->LISTTABLENAME + QStringLiteral(" SET ") + f->LISTFIELDVIEW +
                    QStringLiteral(" = :NOVO WHERE ") + f->LISTFIELDVIEW + QStringLiteral(" = :ANTIGO"),
                params);
        }
        f->UpdateControlInput();
        setColumn(value);
        DialogInfo(QStringLiteral("Valor de ") + display + QStringLiteral(" alterado(a) com sucesso!"));
        if (keepOld) DialogInfo(QStringLiteral("O valor antigo continua em uso por outras empresas e foi mantido na lista."));
    } else if (name.startsWith(QLatin1String("btDel_"))) {
        const QString value = currentText();
        if (value.trimmed().isEmpty()) {
            DialogError(QStringLiteral("Nenhum valor selecionado!"));
            return;
        }
        // Counts records using the value, excluding the current record when the module has a
        // single key field with a value, so the record being edited never blocks removal of its
        // own value.
        QString sql = QStringLiteral("SELECT COUNT(") + f->FIELDNAME + QStringLiteral(") AS TOTAL FROM ") + table +
                      QStringLiteral(" WHERE ") + f->FIELDNAME + QStringLiteral(" = :VALOR");
        TBVParams params{{QStringLiteral("VALOR"), value}};
        if (Module->GetKeyCount() == 1)
            if (TCaseField* key = Module->GetKeyField(); key && key->GetField() && !key->GetField()->IsNull()) {
                sql += QStringLiteral(" AND ") + key->FIELDNAME + QStringLiteral(" <> :CHAVE");
                params.insert(QStringLiteral("CHAVE"), key->GetField()->Value());
            }
        bool ok = false;
        const double used = db->GetTotalValue(sql, params, &ok);
        if (!ok) fail(sql);
        if (used > 0) {
            DialogError(QStringLiteral("Este(a) ") + upper + QStringLiteral(" já está em uso, impossível remover!"));
            return;
        }
        if (!DialogQuestionWarn(QStringLiteral("Deseja remover este(a) ") + upper + QStringLiteral("?"))) return;
        run(QStringLiteral("DELETE FROM ") + f->LISTTABLENAME + QStringLiteral(" WHERE ") + f->LISTFIELDVIEW + QStringLiteral(" = :VALOR"),
            {{QStringLiteral("VALOR"), value}});
        // The column is cleared before the list reloads, so the combo does not show the removed
        // value.
        setColumn(QString());
        f->UpdateControlInput();
        DialogInfo(QStringLiteral("Valor de ") + display + QStringLiteral(" removido(a) com sucesso!"));
    }
}

void TfrCaseInput::FileButtonClick(QWidget* button)
{
    const QString name = button->objectName();
    const int at = Module->FindByID(button->property("fieldID").toString(), 2);
    if (at < 0) return;
    TCaseField* f = Module->Fields[size_t(at)].get();
    // The prefix of the button's name picks open, save or erase; inactive fields, fields without
    // access and fields without a column are ignored.
    if (!f->GetActive() || f->OPTIONS.Has(cfoAccessDenied)) return;
    TBVField* c = f->GetField();
    if (!c) return;
    const QString filter = QStringLiteral("Todos os arquivos (*.*)|*.*"), ext = QStringLiteral("*.*");
    if (name.startsWith(QLatin1String("btOpen_"))) {
        QString file;
        DialogOpen(filter, ext, file);
        // A cancelled dialog or a file that does not exist leaves the column as it was.
        if (file.isEmpty() || !QFileInfo::exists(file)) return;
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) RaiseError(QStringLiteral("Não foi possível ler o arquivo ") + file);
        if (!Module->DatasetInEdit()) Module->Dataset->Edit();
        // The whole file goes into the column as bytes, after the record enters edit.
        c->SetAsBytes(in.readAll());
        f->UpdateControlInput();
    } else if (name.startsWith(QLatin1String("btSave_"))) {
        QString file;
        DialogSave(filter, ext, QString(), QString(), file);
        if (file.isEmpty()) return;
        // The column's bytes are written only after any overwrite is confirmed.
        if (QFileInfo::exists(file) && !DialogQuestionWarn(QStringLiteral("O arquivo ") + file + QStringLiteral(" já existe, deseja substituir?")))
            return;
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly)) RaiseError(QStringLiteral("Não foi possível gravar o arquivo ") + file);
        out.write(c->AsBytes());
    } else if (name.startsWith(QLatin1String("btErase_"))) {
        if (!Module->DatasetInEdit()) Module->Dataset->Edit();
        c->Clear();
        f->UpdateControlInput();
    }
}

QWidget* CaseWindowTitleBar(QWidget* window, const QString& caption, QMenu* mais)
{
    // Returns null without a window or before the theme engine has started.
    if (!window || !ApplyThemeObject().Started) return nullptr;
    QWidget* bar = ApplyThemeObject().TitleBarCreate(window, caption, true);
    if (auto* plus = qobject_cast<QAbstractButton*>(TBVThemeEngine::TitleBarFindButton(window)); plus && mais) {
        // The guards make the click do nothing once the button or the menu is gone; the menu opens
        // just below the button.
        QPointer<QAbstractButton> guard(plus);
        QPointer<QMenu> menu(mais);
        QObject::connect(plus, &QAbstractButton::clicked, window, [guard, menu] {
            if (guard && menu) menu->popup(guard->mapToGlobal(QPoint(0, guard->height())));
        });
    }
    return bar;
}

void CaseWindowTitleCaption(QWidget* window, const QString& caption)
{
    // Does nothing when the theme has made no title label for the window.
    if (auto* label = qobject_cast<QLabel*>(TBVThemeEngine::TitleBarFindLabel(window))) label->setText(caption);
}
