/*
 * Implements the record module's shared registries, its item accessors, the text conversions
 * between stored and shown values, the window launchers and the module's lifecycle. The
 * live-module list, event hub, personal hook, hidden-field list and window maker are
 * function-local statics reached only through the setters and getters here. Launchers obtain
 * windows from the window maker; without one they hold no window, and their Execute reports Cancel
 * or false. Most TCaseForm methods run inside guardedNoDepth and call ensureStarted first, so the
 * definition file is read and the dataset built before any item lookup. ExecuteView, ExecuteInput
 * and ExecuteSearch raise a phase 0 case event before the window and a phase 1 event after it.
 */
#include "libCase.h"

#include "libDialogSeam.h"
#include "libcrypt.h"
#include "libformat.h"
#include "libinifile.h"
#include "libnumbers.h"
#include "libtrace.h"
#include "libvalid.h"

#include <QWidget>

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Globals: the live modules, the hooks, the hidden-field list, the window maker.
namespace {
// Filled by the TCaseForm constructor and emptied by CaseModuleListRemove; a function-local static
// is built on first use, so it exists before the first module registers.
std::vector<TCaseForm*>& liveModules()
{
    static std::vector<TCaseForm*> list;
    return list;
}
// What CaseTrataEvento forwards to; an empty function until SetCaseEventHub installs one.
TCaseEventHub& eventHub()
{
    static TCaseEventHub hub;
    return hub;
}
// Called by DoCaseEvent at phase 0 of view, input and report events, only when installed.
TCasePersonalHook& personalHook()
{
    static TCasePersonalHook hook;
    return hook;
}
// Concatenated "{module-field}" keys; GetActive and SetActive test them by plain substring search.
QString& hiddenFields()
{
    static QString list;
    return list;
}
// Read by makeWindow; while empty, every launcher is left without a window.
TCaseWindowMaker& windowMaker()
{
    static TCaseWindowMaker maker;
    return maker;
}

// Keeps ASCII digits only, e.g. "12.345-678" becomes "12345678".
QString digitsOf(const QString& s)
{
    QString d;
    for (QChar c : s)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d += c;
    return d;
}

// Letters and digits in capitals: the stored form of a CPF or of a (possibly alphanumeric) CNPJ.
QString documentOf(const QString& s)
{
    // Keeps each ASCII letter or digit, letters in capitals: "ab.12-c" becomes "AB12C"; accented
    // letters fall outside 'A'..'Z' and are dropped.
    QString d;
    for (QChar c : s)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('Z')))
            d += c.toUpper();
    return d;
}
} // namespace

const std::vector<TCaseForm*>& CaseModuleList() { return liveModules(); }
void SetCaseEventHub(TCaseEventHub hub) { eventHub() = std::move(hub); }
// With no hub installed the answer is false, so no step is cancelled.
bool CaseTrataEvento(TCaseForm* module, const QString& id, TCaseEventKind kind, int phase, TCaseItem* item)
{
    return eventHub() ? eventHub()(module, id, kind, phase, item) : false;
}
void SetCasePersonalHook(TCasePersonalHook hook) { personalHook() = std::move(hook); }
QString CaseHiddenFields() { return hiddenFields(); }
void SetCaseHiddenFields(const QString& list) { hiddenFields() = list; }
void SetCaseWindowMaker(TCaseWindowMaker maker) { windowMaker() = std::move(maker); }
TCaseWindowMaker CaseWindowMaker() { return windowMaker(); }

// Each kind gets its own power of two so InProgress can hold several kinds at once; 16 belongs to
// no kind here, and unlisted kinds give 0, which sets and clears nothing.
int CaseEventBit(TCaseEventKind kind)
{
    switch (kind) {
    case cekView: return 1;
    case cekInput: return 2;
    case cekInsert: return 4;
    case cekEdit: return 8;
    case cekSave: return 32;
    case cekReport: return 64;
    case cekAction: return 128;
    case cekSearch: return 256;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Items.
void TCaseGridColor::SetCondition(const QString& condition)
{
    // The cached parts are emptied so none from the previous condition survive the change.
    CONDITION = condition;
    for (auto& p : ConditionParts) p.clear();
}

TCaseField::TCaseField() = default;

// The view's name, when set, wins over the table column name.
QString TCaseField::GetFieldNameDataset() const { return FIELDNAMEVIEW.isEmpty() ? FIELDNAME : FIELDNAMEVIEW; }

// A blank ID falls back to the dataset name at each call; SetID instead stores the fallback, so a
// later rename of the column does not change that ID.
QString TCaseField::GetID() const { return ID.trimmed().isEmpty() ? GetFieldNameDataset() : ID; }

void TCaseField::SetID(const QString& id) { ID = id.trimmed().isEmpty() ? GetFieldNameDataset() : id; }

// True only for numeric fields that are not auto-increment.
bool TCaseField::GetAlignment() const { return FIELDTYPE == cftNumeric && !OPTIONS.Has(cfoAutoIncrement); }

QString TCaseField::GetBoolFormat() const
{
    // A blank format reads as "0;1;-;", so GetBoolFormatItem always has items to split.
    return BOOLFORMAT.trimmed().isEmpty() ? QStringLiteral("0;1;-;") : BOOLFORMAT;
}

void TCaseField::SetBoolFormat(const QString& format)
{
    BOOLFORMAT = format.trimmed().isEmpty() ? QStringLiteral("0;1;-;") : format;
}

// Example: "N;S" gains a ";" to become "N;S;", splits into "N", "S", "" (size 3), so indices 0 and
// 1 are valid and index 2 or -1 gives an empty text.
QString TCaseField::GetBoolFormatItem(int index) const
{
    QString f = GetBoolFormat();
    if (!f.endsWith(QLatin1Char(';'))) f += QLatin1Char(';');
    const QStringList items = f.split(QLatin1Char(';'));
    // The part after the last ";" is not an item.
    return index >= 0 && index < items.size() - 1 ? items.at(index) : QString();
}

// Module "CLI" and field ID "NOME" give "{CLI-NOME}"; a field with no module gives "{-NOME}".
QString TCaseField::HiddenKey() const
{
    return QLatin1Char('{') + (Module ? Module->ID : QString()) + QLatin1Char('-') + GetID() + QLatin1Char('}');
}

bool TCaseField::GetActive()
{
    // Once the key is found Active is written false and stays false, even if the key later leaves
    // the list, until SetActive(true) runs; that write is why the getter is not const.
    if (Active && hiddenFields().contains(HiddenKey())) Active = false;
    return Active;
}

void TCaseField::SetActive(bool value)
{
    // A hidden field can never be switched on.
    if (value && hiddenFields().contains(HiddenKey())) value = false;
    if (value == Active) return;
    Active = value;
    // Visibility changes the rows of the fields after this one, so every field's ControlInputLine,
    // the row RecalcControlPos assigns, is zeroed.
    if (Module)
        for (auto& f : Module->Fields) f->ControlInputLine = 0;
}

void TCaseField::SetOptions(const TCaseFieldOptions& options)
{
    if (options == OPTIONS) return;
    OPTIONS = options;
    // Options such as cfoShowInInput affect the layout too, so the rows are zeroed the same way.
    if (Module)
        for (auto& f : Module->Fields) f->ControlInputLine = 0;
}

QString TCaseField::ListItemOf(const QString& value) const
{
    if (LISTITEMS.isEmpty() || LISTVALUES.isEmpty()) return value;
    for (int i = 0; i < LISTVALUES.size(); ++i)
        if (LISTVALUES.at(i).compare(value, Qt::CaseInsensitive) == 0) return i < LISTITEMS.size() ? LISTITEMS.at(i) : value;
    return value;
}

QString TCaseField::GetSummaryClear() const
{
    return guardedNoDepth(QString(), [&] {
        QString s = SUMMARY.trimmed();
        if (s.isEmpty()) return s;
        // Blanks go before the CAST test; a CAST gives the text between the first "(" and the
        // first ")AS", or everything after "(" when no ")AS" follows it.
        s.remove(QLatin1Char(' '));
        if (s.startsWith(QLatin1String("CAST"), Qt::CaseInsensitive)) {
            const int open = s.indexOf(QLatin1Char('('));
            const int end = s.indexOf(QLatin1String(")AS"), 0, Qt::CaseInsensitive);
            if (open >= 0 && end > open) return s.mid(open + 1, end - open - 1);
            if (open >= 0) return s.mid(open + 1);
        }
        return s;
    });
}

QString CaseFieldTextForDisplay(const TCaseFieldDef& field, const QString& text)
{
    // The steps run in order, each on the previous step's result: list item, boolean word, postal
    // code, CPF/CNPJ, telephone.
    QString t = text;
    // Fixed list: the stored value's item.
    if (!field.LISTITEMS.isEmpty() && !field.LISTVALUES.isEmpty()) {
        for (int i = 0; i < field.LISTVALUES.size(); ++i)
            if (field.LISTVALUES.at(i).compare(t, Qt::CaseInsensitive) == 0) {
                if (i < field.LISTITEMS.size()) t = field.LISTITEMS.at(i);
                break;
            }
    }
    if (field.FIELDTYPE == cftBoolean && !t.isEmpty()) {
        // A throwaway TCaseField lends its GetBoolFormatItem, so a blank BOOLFORMAT maps "0" to
        // "NÃO" and "1" to "SIM".
        TCaseField probe;
        probe.BOOLFORMAT = field.BOOLFORMAT;
        if (t == probe.GetBoolFormatItem(0)) t = QStringLiteral("NÃO");
        else if (t == probe.GetBoolFormatItem(1)) t = QStringLiteral("SIM");
    }
    if (field.OPTIONS.Has(cfoCEP) && !t.isEmpty()) {
        // "12345678" gets "." at 2 to become "12.345678", then, being longer than 6, "-" at 6 to
        // become "12.345-678".
        t = digitsOf(t);
        if (t.size() > 2) t.insert(2, QLatin1Char('.'));
        if (t.size() > 6) t.insert(6, QLatin1Char('-'));
    }
    if (field.OPTIONS.Has(cfoCnpjCpf) && !t.isEmpty()) t = FormataCPFCNPJ(t);
    if (field.OPTIONS.Has(cfoFone) && !t.isEmpty()) t = val_telefone(t, true);
    return t;
}

QString CaseFieldTextForStore(const TCaseFieldDef& field, const QString& typed)
{
    QString v = typed;
    if (!typed.isEmpty()) {
        // Telephone and postal code are stored as digits; CNPJ/CPF as capitals and digits.
        if (field.OPTIONS.Has(cfoFone) || field.OPTIONS.Has(cfoCEP)) v = digitsOf(typed);
        // A CNPJ may be alphanumeric: its letters stay.
        else if (field.OPTIONS.Has(cfoCnpjCpf)) v = documentOf(typed);
    }
    const QChar dec = FormatSettings().DecimalSeparator;
    auto keep = [&](const QString& chars) {
        QString out;
        for (QChar c : v)
            if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || chars.contains(c)) out += c;
        v = out;
    };
    // Numbers keep digits, "-" and the locale's decimal separator, so with "," as separator
    // "1.234,56" becomes "1234,56"; dates and times keep digits and their own separator.
    if (field.FIELDTYPE == cftNumeric) keep(QStringLiteral("-") + dec);
    else if (field.FIELDTYPE == cftDate) keep(QString(FormatSettings().DateSeparator));
    else if (field.FIELDTYPE == cftTime) keep(QString(FormatSettings().TimeSeparator));
    // Enciphering comes last, on the already filtered text; an empty value stays empty.
    if (field.OPTIONS.Has(cfoCrypto) && !v.isEmpty()) v = EncryptDouble(v);
    return v;
}

// ---------------------------------------------------------------------------------------------
// Launchers.
namespace {
std::unique_ptr<TCaseWindow> makeWindow(TCaseWindowRole role, TCaseForm* module)
{
    // No maker installed means no window, which Start and Execute treat as headless.
    return windowMaker() ? windowMaker()(role, module) : nullptr;
}
} // namespace

void TCaseFormInput::Start(TCaseForm* module)
{
    Module = module;
    // The window is made and started once per launcher; RefreshInput runs on every Start.
    if (!Window) {
        Window = makeWindow(cwrInput, module);
        if (Window) Window->StartWindow(module);
    }
    if (Window) Window->RefreshInput(FocusField, HideSaveInsert);
}

bool TCaseFormInput::Execute()
{
    // Cleared first, so an early failure or a Cancel never leaves a stale save-and-insert request.
    SaveAndInsert = false;
    if (!Module || !Module->Dataset) {
        DialogError(QStringLiteral("O dataset não foi inicializado!"));
        return false;
    }
    if (!Module->DatasetInEdit()) {
        DialogError(QStringLiteral("O registro não está em edição!"));
        return false;
    }
    // Without a window the result is Cancel, so Execute returns false.
    const TCaseModalResult r = Window ? Window->ShowModal() : mrCancel;
    SaveAndInsert = r == mrYes;
    return r == mrOk || r == mrYes;
}

void TCaseFormInput::Finish()
{
    // The window goes first; then no field keeps pointers to its input, label or button controls.
    Window.reset();
    if (Module)
        for (auto& f : Module->Fields) {
            f->ControlInput = nullptr;
            f->ControlLabel = nullptr;
            f->ControlButton = nullptr;
        }
}

void TCaseFormInput::DisableCancel(bool flag)
{
    if (Window) Window->DisableCancel(flag);
}

void TCaseFormSearch::Start(TCaseForm* module)
{
    Module = module;
    if (!Window) {
        Window = makeWindow(cwrSearch, module);
        if (Window) Window->StartWindow(module);
    }
}

bool TCaseFormSearch::Execute()
{
    if (!Module || !Module->Dataset) {
        DialogError(QStringLiteral("O dataset não foi inicializado!"));
        return false;
    }
    // Only OK opens the dataset, with the window's WHERE joined to the module's own (replaceWhere
    // false).
    if (!Window || Window->ShowModal() != mrOk) return false;
    Module->OpenDataset(Window->SearchWhere(), QString(), false);
    return true;
}

void TCaseFormSearch::Finish()
{
    Window.reset();
    if (Module)
        for (auto& f : Module->Fields) f->ControlSearch = f->ControlSearch2 = f->ControlSearch3 = nullptr;
}

void TCaseFormView::Start(TCaseForm* module)
{
    Module = module;
    if (!Window) {
        Window = makeWindow(cwrView, module);
        if (Window) Window->StartWindow(module);
    }
    // A search the user chose to keep is applied again.
    if (IniLoadBool(QStringLiteral("autosearch.ini"), module->ID, QStringLiteral("SALVAR"), false)) {
        const QString saved = IniLoadString(QStringLiteral("autosearch.ini"), module->ID, QStringLiteral("SQL"), QString());
        module->OpenDataset(DecryptDouble(saved), QString(), false);
    }
}

bool TCaseFormView::Execute()
{
    if (!Module || !Module->Dataset) {
        DialogError(QStringLiteral("O dataset não foi inicializado!"));
        return false;
    }
    // Returns true whatever the window's result, and also when there is no window.
    if (Window) Window->ShowModal();
    return true;
}

void TCaseFormView::Finish() { Window.reset(); }

// ---------------------------------------------------------------------------------------------
// The module.
TCaseForm::TCaseForm() : Input(std::make_unique<TCaseFormInput>()), Search(std::make_unique<TCaseFormSearch>())
{
    // Every constructed module joins the live list; CaseModuleListRemove takes it out again.
    liveModules().push_back(this);
}

void CaseModuleListRemove(TCaseForm* module)
{
    auto& list = liveModules();
    // Only the first occurrence is removed; a module not in the list is ignored.
    auto it = std::find(list.begin(), list.end(), module);
    if (it != list.end()) list.erase(it);
}

void TCaseForm::ensureStarted()
{
    if (!Started) Start();
}

void TCaseForm::Start()
{
    guardedNoDepth([&] {
        // Started is set only after CreateDataset, so if loading throws the module stays unstarted
        // and the next call tries again.
        if (Started) return;
        const QString file = CaseDefinitionFind(DefinitionFile);
        // With no definition file found, the dataset is still built from whatever items the module
        // already has.
        if (!file.isEmpty()) LoadFromFile(file);
        CreateDataset();
        Started = true;
    });
}

void TCaseForm::LoadFromFile(const QString& fileName)
{
    const TCaseDefinitionResult r = CaseDefinitionLoad(fileName);
    // A partly read definition is still applied before the error is raised.
    if (r.Definition) LoadDefinition(*r.Definition);
    if (!r.Error.isEmpty()) RaiseError(r.Error);
}

void TCaseForm::LoadDefinition(const TCaseFormDef& def)
{
    // Only a form definition touches the module; then every item list is emptied, and keyField_ is
    // reset because it pointed into the old Fields.
    if (!def.IsForm) return;
    Actions.clear();
    Deletes.clear();
    Fields.clear();
    GridColors.clear();
    Reports.clear();
    Searches.clear();
    Subdetails.clear();
    keyField_ = nullptr;
    auto has = [&](const char* name) { return def.Present.contains(QLatin1String(name)); };
    // Properties are overwritten only when the definition names them; otherwise the current value
    // stays.
    if (has("FORMNAME")) FORMNAME = def.FORMNAME;
    if (has("ID")) ID = def.ID;
    if (has("IMAGEFIELD")) IMAGEFIELD = def.IMAGEFIELD;
    if (has("IMAGEDISPLAYFIELD")) IMAGEDISPLAYFIELD = def.IMAGEDISPLAYFIELD;
    if (has("KEYFIELD")) KEYFIELD = def.KEYFIELD;
    if (has("OPTIONS")) OPTIONS = def.OPTIONS;
    if (has("SQL")) {
        SQL = def.SQL;
        BaseSQL = def.BaseSQL;
    }
    if (has("TABLENAME")) TABLENAME = def.TABLENAME;
    if (has("VISIBLEBUTTONS")) VISIBLEBUTTONS = def.VISIBLEBUTTONS;
    // Each item goes through its Add method, so Module is set; only the definition part is then
    // assigned, leaving Module and Active as they are.
    for (const auto& d : def.Actions) static_cast<TCaseActionDef&>(*AddAction()) = d;
    for (const auto& d : def.Deletes) static_cast<TCaseDeleteDef&>(*AddDelete()) = d;
    for (const auto& d : def.Fields) static_cast<TCaseFieldDef&>(*AddField()) = d;
    for (const auto& d : def.GridColors) static_cast<TCaseGridColorDef&>(*AddGridColor()) = d;
    for (const auto& d : def.Reports) static_cast<TCaseReportDef&>(*AddReport()) = d;
    for (const auto& d : def.Searches) static_cast<TCaseSearchDef&>(*AddSearch()) = d;
    for (const auto& d : def.Subdetails) static_cast<TCaseSubdetailDef&>(*AddSubdetail()) = d;
}

TCaseAction* TCaseForm::AddAction()
{
    Actions.push_back(std::make_unique<TCaseAction>());
    Actions.back()->Module = this;
    return Actions.back().get();
}

TCaseDelete* TCaseForm::AddDelete()
{
    Deletes.push_back(std::make_unique<TCaseDelete>());
    Deletes.back()->Module = this;
    return Deletes.back().get();
}

TCaseField* TCaseForm::AddField()
{
    Fields.push_back(std::make_unique<TCaseField>());
    Fields.back()->Module = this;
    return Fields.back().get();
}

TCaseGridColor* TCaseForm::AddGridColor()
{
    GridColors.push_back(std::make_unique<TCaseGridColor>());
    GridColors.back()->Module = this;
    return GridColors.back().get();
}

TCaseReport* TCaseForm::AddReport()
{
    Reports.push_back(std::make_unique<TCaseReport>());
    Reports.back()->Module = this;
    return Reports.back().get();
}

TCaseSearch* TCaseForm::AddSearch()
{
    Searches.push_back(std::make_unique<TCaseSearch>());
    Searches.back()->Module = this;
    return Searches.back().get();
}

TCaseSubdetail* TCaseForm::AddSubdetail(TCaseForm* detail)
{
    // The detail is started before linking, and Master is set on both the detail and the new
    // sub-detail.
    if (detail) {
        detail->Start();
        detail->Master = this;
    }
    Subdetails.push_back(std::make_unique<TCaseSubdetail>());
    Subdetails.back()->Master = this;
    Subdetails.back()->DetailModule = detail;
    return Subdetails.back().get();
}

int TCaseForm::IndexFieldByName(const QString& name)
{
    return guardedNoDepth(-1, [&] {
        ensureStarted();
        // Exact, case-sensitive match on either the column or the view name; the first match wins.
        for (size_t i = 0; i < Fields.size(); ++i)
            if (Fields[i]->FIELDNAME == name || Fields[i]->FIELDNAMEVIEW == name) return int(i);
        return -1;
    });
}

TCaseField* TCaseForm::FieldByName(const QString& name)
{
    return guardedNoDepth(static_cast<TCaseField*>(nullptr), [&]() -> TCaseField* {
        const int i = IndexFieldByName(name);
        return i >= 0 ? Fields[size_t(i)].get() : nullptr;
    });
}

int TCaseForm::FindByID(const QString& id, int kind)
{
    return guardedNoDepth(-1, [&] {
        ensureStarted();
        // Kind numbers: 0 actions, 1 deletes, 2 fields (by GetID), 3 grid colours, 4 reports, 5
        // searches, 6 sub-details.
        auto find = [&](const auto& list, auto idOf) {
            for (size_t i = 0; i < list.size(); ++i)
                if (idOf(*list[i]) == id) return int(i);
            return -1;
        };
        auto plain = [](const auto& item) { return item.ID; };
        switch (kind) {
        case 0: return find(Actions, plain);
        case 1: return find(Deletes, plain);
        case 2: return find(Fields, [](const TCaseField& f) { return f.GetID(); });
        case 3: return find(GridColors, plain);
        case 4: return find(Reports, plain);
        case 5: return find(Searches, plain);
        case 6: return find(Subdetails, plain);
        default: return -1;
        }
    });
}

TCaseSubdetail* TCaseForm::FindSubModule(const QString& id)
{
    return guardedNoDepth(static_cast<TCaseSubdetail*>(nullptr), [&]() -> TCaseSubdetail* {
        ensureStarted();
        // Depth first: each detail module is started as it is reached, and it matches by the
        // sub-detail's own ID or by its detail module's ID.
        for (auto& s : Subdetails) {
            if (s->DetailModule) s->DetailModule->Start();
            if (s->ID == id || (s->DetailModule && s->DetailModule->ID == id)) return s.get();
            if (s->DetailModule)
                if (TCaseSubdetail* deeper = s->DetailModule->FindSubModule(id)) return deeper;
        }
        return nullptr;
    });
}

void TCaseForm::DetailLink(const QString& id, TCaseForm* detail)
{
    guardedNoDepth([&] {
        // The detail is started before its sub-detail entry is looked up.
        if (detail) detail->Start();
        const int i = FindByID(id, 6);
        if (i < 0) RaiseError(QStringLiteral("Sub-detalhe %1 não encontrado em %2").arg(id, FORMNAME));
        Subdetails[size_t(i)]->DetailModule = detail;
        if (detail) detail->Master = this;
    });
}

void TCaseForm::DoCaseEvent(const QString& id, TCaseEventKind kind, int phase, TCaseItem* item)
{
    // The personal overrides apply before the in-progress bit is set and before the handler sees
    // the event.
    if ((kind == cekView || kind == cekInput || kind == cekReport) && phase == 0 && personalHook()) personalHook()(this);
    const int bit = CaseEventBit(kind);
    // Phase 0 sets the kind's bit and phase 1 clears it; other phases leave InProgress untouched.
    if (phase == 0) InProgress |= bit;
    else if (phase == 1) InProgress &= ~bit;
    if (!OnCaseEvent) return;
    try {
        OnCaseEvent(this, id, kind, phase, item);
    } catch (...) {
        // A step cancelled before it began is no longer in progress.
        if (phase == 0) InProgress &= ~bit;
        throw;
    }
}

bool TCaseForm::ExecuteView()
{
    return guardedNoDepth(false, [&] {
        if (!Enabled) return false;
        ensureStarted();
        DoCaseEvent(ID, cekView, 0, this);
        if (!Dataset) CreateDataset();
        auto launcher = std::make_unique<TCaseFormView>();
        // View points at the launcher only while it runs, so GetSelectedRecords reaches the
        // window; both exit paths reset it.
        View = launcher.get();
        bool result = false;
        try {
            launcher->Start(this);
            result = launcher->Execute();
        } catch (...) {
            launcher->Finish();
            View = nullptr;
            throw;
        }
        launcher->Finish();
        View = nullptr;
        // The phase 1 event fires only when the window returned normally.
        DoCaseEvent(ID, cekView, 1, this);
        return result;
    });
}

bool TCaseForm::ExecuteInput(const QString& focusField, bool hideSaveInsert)
{
    return guardedNoDepth(false, [&] {
        if (!Enabled) return false;
        ensureStarted();
        DoCaseEvent(ID, cekInput, 0, this);
        Input->HideSaveInsert = hideSaveInsert;
        Input->FocusField = focusField;
        Input->Start(this);
        SetDefaultValues();
        const bool result = Input->Execute();
        InProgress &= ~CaseEventBit(cekInput);
        DoCaseEvent(ID, cekInput, 1, this);
        // A Yes close (save and insert) chains straight into ExecuteInsert, whose result is
        // returned.
        if (result && Input->SaveAndInsert) return ExecuteInsert();
        return result;
    });
}

bool TCaseForm::ExecuteSearch()
{
    return guardedNoDepth(false, [&] {
        ensureStarted();
        // Unlike view and input, the search window is started before the phase 0 event.
        Search->Start(this);
        DoCaseEvent(ID, cekSearch, 0, this);
        const bool result = Search->Execute();
        DoCaseEvent(ID, cekSearch, 1, this);
        return result;
    });
}

QList<qint64> TCaseForm::GetSelectedRecords()
{
    return guardedNoDepth(QList<qint64>(), [&] {
        return View && View->Window ? View->Window->SelectedRecords() : QList<qint64>();
    });
}

int TCaseForm::GetKeyCount() const
{
    // "COD;EMP" gains a ";" and counts 2; "COD" and "COD;" both count 1; a blank KEYFIELD counts
    // 0.
    if (KEYFIELD.trimmed().isEmpty()) return 0;
    QString k = KEYFIELD;
    if (!k.endsWith(QLatin1Char(';'))) k += QLatin1Char(';');
    return int(k.count(QLatin1Char(';')));
}

QStringList TCaseForm::GetKeyList() const
{
    const int n = GetKeyCount();
    // No key gives a one-element list holding an empty name, which GetKeyFieldList turns into one
    // null.
    if (n == 0) return {QString()};
    return KEYFIELD.split(QLatin1Char(';')).mid(0, n);
}

std::vector<TCaseField*> TCaseForm::GetKeyFieldList()
{
    std::vector<TCaseField*> out;
    for (const QString& k : GetKeyList()) out.push_back(k.isEmpty() ? nullptr : FieldByName(k));
    return out;
}

TCaseField* TCaseForm::GetKeyField()
{
    return guardedNoDepth(static_cast<TCaseField*>(nullptr), [&]() -> TCaseField* {
        ensureStarted();
        if (GetKeyCount() == 0) return nullptr;
        // A composite key answers with its first field, looked up each time; a single key is
        // cached in keyField_.
        if (GetKeyCount() > 1) return GetKeyFieldList().front();
        if (!keyField_) keyField_ = FieldByName(GetKeyList().front());
        return keyField_;
    });
}

void TCaseForm::RecalcControlPos()
{
    guardedNoDepth([&] {
        // Rows restart at 1 on each change of group (letter case ignored); a WINDOWPERCENT of 0
        // takes a whole row. Shares 50, 50, 60 in one group give rows 1, 1 and 2, and the first
        // and third fields carry the line break.
        QString group = QStringLiteral("----");
        int used = 100, row = 0;
        for (auto& f : Fields) {
            f->ControlInputLine = 0;
            f->ControlInputLineBreak = false;
            if (!f->GetActive() || !f->OPTIONS.Has(cfoShowInInput)) continue;
            if (f->GROUP.compare(group, Qt::CaseInsensitive) != 0) {
                group = f->GROUP;
                row = 0;
                used = 100;
            }
            const int share = f->WINDOWPERCENT == 0 ? 100 : f->WINDOWPERCENT;
            if (used > 99 || used + share > 100) {
                ++row;
                f->ControlInputLineBreak = true;
                used = 0;
            }
            used += share;
            f->ControlInputLine = row;
        }
    });
}

void TCaseForm::EnableInputControls(const QString& name, bool enabled)
{
    guardedNoDepth([&] {
        ensureStarted();
        TCaseField* f = FieldByName(name);
        // An unknown name shows an error dialog and changes nothing; only controls that exist are
        // switched.
        if (!f) {
            DialogError(QStringLiteral("Não foi possível encontrar o campo ") + name + QStringLiteral(" em ") + FORMNAME + QStringLiteral("!"));
            return;
        }
        if (f->ControlInput) f->ControlInput->setEnabled(enabled);
        if (f->ControlLabel) f->ControlLabel->setEnabled(enabled);
    });
}
