#pragma once
// The record module: the base of every business entity. A module reads its definition file into
// its own items (fields, actions, delete rules, grid colours, reports, searches, sub-details),
// builds its dataset, raises each step as a case event to the entity's handler, and offers the
// record operations. It is usable with no window: windows are views that the window layer plugs
// in through the launcher factory below.
#include "libCaseDefinition.h"
#include "libCaseTypes.h"
#include "libDateTime.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TBVDBManager;
class TBVDataset;
class TBVDataSource;
class TBVField;
class TBVMemoryDataset;
struct TBVUpdateSQL;
class TCaseForm;

// The base of everything a case event may carry as its item.
class TCaseItem {
public:
    virtual ~TCaseItem() = default;
};

class TCaseAction : public TCaseItem, public TCaseActionDef {
public:
    bool Active = true;
    TCaseForm* Module = nullptr;
};

class TCaseDelete : public TCaseItem, public TCaseDeleteDef {
public:
    bool Active = true;
    TCaseForm* Module = nullptr;
    // True when the rule lets the module's current record be deleted; otherwise tells the user why.
    bool Autorized();
};

class TCaseGridColor : public TCaseItem, public TCaseGridColorDef {
public:
    bool Active = true;
    TCaseForm* Module = nullptr;
    // The condition's parsed parts, kept for the condition evaluator (four lists of ten texts).
    QStringList ConditionParts[4];
    void SetCondition(const QString& condition);
};

class TCaseReport : public TCaseItem, public TCaseReportDef {
public:
    bool Active = true;
    TCaseForm* Module = nullptr;
};

class TCaseSearch : public TCaseItem, public TCaseSearchDef {
public:
    bool Active = true;
    TCaseForm* Module = nullptr;
    // Opens the module on the search (its condition joined with the module's own).
    void OpenDataSet();
    // The number of records the search finds (the search's condition in place of the module's).
    int GetCount();
};

class TCaseSubdetail : public TCaseItem, public TCaseSubdetailDef {
public:
    bool Active = true;
    TCaseForm* Master = nullptr;
    TCaseForm* DetailModule = nullptr;   // attached by code (DetailLink)
    void OpenDataSet();
    // Deletes the detail rows of the master's current record (and, first, the rows of the detail
    // module's own attached sub-details), through direct statements, no case events.
    void DeleteAllRecords();
    int RecordCount();
};

class TCaseField : public TCaseItem, public TCaseFieldDef {
public:
    TCaseField();
    ~TCaseField() override;

    bool Active = true;
    TCaseForm* Module = nullptr;
    QWidget* ControlInput = nullptr;
    QWidget* ControlLabel = nullptr;
    QWidget* ControlButton = nullptr;
    int ControlInputLine = 0;
    bool ControlInputLineBreak = false;
    QWidget* ControlSearch = nullptr;
    QWidget* ControlSearch2 = nullptr;
    QWidget* ControlSearch3 = nullptr;
    TBVDataset* LookupDataset = nullptr;
    TBVDataSource* LookupDataSource = nullptr;
    TCaseForm* LookupModule = nullptr;
    std::shared_ptr<TBVMemoryDataset> LookupMemory;
    std::shared_ptr<TBVMemoryDataset> NoDBLookupMemory;
    QString OldValue;
    QVariant SearchValue1, SearchValue2;

    // Identity and column.
    QString GetID() const;
    void SetID(const QString& id);
    QString GetFieldNameDataset() const;
    TBVField* GetField() const;
    bool GetAlignment() const;
    void SetAlignment();
    int GetWidth() const;

    // Boolean format.
    QString GetBoolFormat() const;
    void SetBoolFormat(const QString& format);
    QString GetBoolFormatItem(int index) const;

    // Visibility.
    bool GetActive();
    void SetActive(bool value);
    void SetOptions(const TCaseFieldOptions& options);
    QString HiddenKey() const;   // "{" + module ID + "-" + field ID + "}"

    // Change tracking and emptiness.
    bool GetValueEdited() const;
    bool IsEmpty() const;

    // Column text handlers.
    void SetTextEvent();
    void FieldGetText(TBVField& column, QString& text, bool displayText);
    void FieldSetText(TBVField& column, const QString& text);
    void FieldChange(TBVField& column);

    // Lists and lookups.
    QString GetComboInputListItens();
    bool ItemInCombo(const QString& text) const;
    void InsertItemCombo(const QString& text);
    void CreateLookupMemory();
    void UpdateLookupMemory();
    void CreateNoDBLookupMemory();
    void CreateLookupDataset();
    void UpdateLookupDataset();
    bool OpenLookupDataset();
    // Item of LISTITEMS shown for a stored value (letter case ignored); the value when none.
    QString ListItemOf(const QString& value) const;

    // Fields without a database column.
    void GetNoDBValue();
    void SetNoDBValue();

    QString GetDisplayValue();
    QString GetSummaryClear() const;

    // Input controls and hints (the edit window's rows; libCaseFormInput.cpp, libCaseView.cpp).
    void CreateControlInput(QWidget* parent);
    void UpdateControlInput();
    bool SetControlInputFocus();
    int GetControlInputLine();
    bool GetControlInputLineBreak();
    int GetControlLeft(int rowWidth);
    int GetControlWidth(int rowWidth) const;
    QString GetHint() const;

private:
    std::shared_ptr<TBVDataset> lookupQuery_;
    std::shared_ptr<TBVDataSource> lookupSource_;
};

// Display text of a stored text by the field's type and options, without the column's number
// and date formats (the steps that need no database): lists, booleans, postal code, CPF/CNPJ,
// telephone. The column's own formatting comes before it.
QString CaseFieldTextForDisplay(const TCaseFieldDef& field, const QString& text);
// The value a DEFAULTVALUE gives: today's date for "data", "current_date" and "date", the current
// time for "hora", "current_time" and "time" (only when the whole default is the keyword, letter
// case and surrounding blanks ignored); any other default as written.
QString CaseDefaultValueText(const QString& defaultValue);
// The value written into the column for a typed text (enciphered for cfoCrypto).
QString CaseFieldTextForStore(const TCaseFieldDef& field, const QString& typed);

// The window launchers. The list, edit and search windows are plugged in by the window layer
// through a maker; with no maker (headless use) a launcher's window closes at once with Cancel.
enum class TCaseModalResult { mrNone, mrOk, mrCancel, mrYes };
using enum TCaseModalResult;
enum class TCaseWindowRole { cwrView, cwrInput, cwrSearch };
using enum TCaseWindowRole;

class TCaseWindow {
public:
    virtual ~TCaseWindow() = default;
    virtual void StartWindow(TCaseForm* module) { (void)module; }
    virtual TCaseModalResult ShowModal() = 0;
    // Edit window: refresh the input controls, the focus field and the save-and-insert flag.
    virtual void RefreshInput(const QString& focusField, bool hideSaveInsert) { (void)focusField; (void)hideSaveInsert; }
    virtual void DisableCancel(bool flag) { (void)flag; }
    // Search window: the WHERE text it built.
    virtual QString SearchWhere() const { return QString(); }
    // List window: the bookmarks of the selected rows.
    virtual QList<qint64> SelectedRecords() const { return {}; }
};
using TCaseWindowMaker = std::function<std::unique_ptr<TCaseWindow>(TCaseWindowRole role, TCaseForm* module)>;
void SetCaseWindowMaker(TCaseWindowMaker maker);
TCaseWindowMaker CaseWindowMaker();

class TCaseFormInput {
public:
    bool HideSaveInsert = false;
    QString FocusField;
    TCaseForm* Module = nullptr;
    std::unique_ptr<TCaseWindow> Window;
    void Start(TCaseForm* module);
    // True when the window closed with OK or Yes; SaveAndInsert tells Yes.
    bool Execute();
    void Finish();
    void DisableCancel(bool flag);
    bool SaveAndInsert = false;
};

class TCaseFormSearch {
public:
    TCaseForm* Module = nullptr;
    std::unique_ptr<TCaseWindow> Window;
    void Start(TCaseForm* module);
    bool Execute();
    void Finish();
};

class TCaseFormView {
public:
    TCaseForm* Module = nullptr;
    std::unique_ptr<TCaseWindow> Window;
    void Start(TCaseForm* module);
    bool Execute();
    void Finish();
};

// The entity's event handler.
using TCaseEvent = std::function<void(TCaseForm* sender, const QString& id, TCaseEventKind kind, int phase, TCaseItem* item)>;

// InProgress bits.
int CaseEventBit(TCaseEventKind kind);   // 0 for kinds without a bit

class TCaseForm : public TCaseItem {
public:
    TCaseForm();
    ~TCaseForm() override;
    TCaseForm(const TCaseForm&) = delete;
    TCaseForm& operator=(const TCaseForm&) = delete;

    std::vector<std::unique_ptr<TCaseAction>> Actions;
    bool Enabled = true;
    bool MassChange = false;
    TBVDBManager* DBManager = nullptr;
    TBVDataset* Dataset = nullptr;
    TBVUpdateSQL* UpdateSQL = nullptr;
    TBVDataSource* DataSource = nullptr;
    std::vector<std::unique_ptr<TCaseDelete>> Deletes;
    std::vector<std::unique_ptr<TCaseField>> Fields;
    QString DefinitionFile;
    std::unique_ptr<TCaseFormInput> Input;
    QString FORMNAME;
    std::unique_ptr<TCaseFormSearch> Search;
    TCaseFormView* View = nullptr;
    std::vector<std::unique_ptr<TCaseGridColor>> GridColors;
    QString ID, IMAGEFIELD, IMAGEDISPLAYFIELD;
    bool Importing = false;
    QString ImportFormat;
    QString KEYFIELD;
    TCaseForm* Master = nullptr;
    TCaseEvent OnCaseEvent;
    TDateTime LastOpenStart = 0;
    TDateTime LastOpenDuration = 0;
    TCaseFormOptions OPTIONS;
    std::vector<std::unique_ptr<TCaseReport>> Reports;
    std::vector<std::unique_ptr<TCaseSearch>> Searches;
    bool Started = false;
    std::vector<std::unique_ptr<TCaseSubdetail>> Subdetails;
    QString SQL, BaseSQL;
    int InProgress = 0;
    QString TABLENAME;
    int MainDatabase = 0;
    TCaseFormButtons VISIBLEBUTTONS;
    QString SearchDescription;

    // Reads the definition and builds the dataset, once. Entities override it.
    virtual void Start();
    // Reads one definition file into the module's items (raises on a file that cannot be read).
    void LoadFromFile(const QString& fileName);
    // Copies a definition into the module's items, emptying the lists first.
    void LoadDefinition(const TCaseFormDef& def);

    // Items.
    TCaseAction* AddAction();
    TCaseDelete* AddDelete();
    TCaseField* AddField();
    TCaseGridColor* AddGridColor();
    TCaseReport* AddReport();
    TCaseSearch* AddSearch();
    TCaseSubdetail* AddSubdetail(TCaseForm* detail = nullptr);
    int IndexFieldByName(const QString& name);
    TCaseField* FieldByName(const QString& name);
    int FindByID(const QString& id, int kind);
    TCaseSubdetail* FindSubModule(const QString& id);
    void DetailLink(const QString& id, TCaseForm* detail);

    // Windows.
    bool ExecuteView();
    bool ExecuteInput(const QString& focusField = QString(), bool hideSaveInsert = false);
    bool ExecuteSearch();
    QList<qint64> GetSelectedRecords();

    // Quick search, alerts (libCaseView.cpp).
    // Opens the dataset on the rows where any searchable field matches the text; false (dataset
    // untouched) when no field could be matched.
    bool ExecuteRapidSearch(const QString& text, const QString& orderBy = QString(), const QString& extra = QString());
    // The rows that meet any active alert search, within the module's own condition: one COUNT(*).
    int GetAlertCount();
    // The COUNT(*) statement GetAlertCount runs (empty when the module has no active alert).
    QString AlertCountSQL();
    // The WHERE text ExecuteRapidSearch opens with (empty when no field could be matched).
    QString RapidSearchWhere(const QString& text);

    // Events.
    void DoCaseEvent(const QString& id, TCaseEventKind kind, int phase, TCaseItem* item);
    bool InProgressHas(TCaseEventKind kind) const { return (InProgress & CaseEventBit(kind)) != 0; }

    // Dataset and keys.
    void CreateDataset();
    bool OpenDataset(const QString& where = QString(), const QString& orderBy = QString(), bool replaceWhere = false,
                     int skip = 0, int rows = 0);
    // The statement OpenDataset would run (no database needed beyond the manager's SQL splitter).
    QString BuildOpenSQL(const QString& where, const QString& orderBy, bool replaceWhere, int skip, int rows);
    int GetRecordCount();
    // The dataset is open and in insert or edit state.
    bool DatasetInEdit() const;
    int GetKeyCount() const;
    QStringList GetKeyList() const;
    std::vector<TCaseField*> GetKeyFieldList();
    TCaseField* GetKeyField();
    QString GetKeyValue();

    // Values and record operations.
    void SetDefaultValues();
    void SetNoDBValues();
    bool ExecuteInsert();
    bool ExecuteEdit(const QString& focusField = QString(), bool hideSaveInsert = false);
    bool ExecuteDelete();
    bool ExecuteSave();
    bool ValidateRequiredFields();
    bool CompareValues(const QStringList& names);
    bool InputEdited(const QStringList& names = {});
    void CaptureOldValues();
    TCaseForm* FindVinculos();

    // Field access.
    QVariant GetFieldValue(const QString& name);
    void SetFieldValue(const QString& name, const QVariant& value);
    QString GetFieldDisplayValue(const QString& name);
    QString GetFieldValueStr(const QString& name);
    void SetFieldValueStr(const QString& name, const QString& value);
    double GetFieldValueFloat(const QString& name);
    void SetFieldValueFloat(const QString& name, double value);
    int GetFieldValueInt(const QString& name);
    void SetFieldValueInt(const QString& name, int value);
    TDateTime GetFieldValueDT(const QString& name);
    void SetFieldValueDT(const QString& name, TDateTime value);
    void EnableInputControls(const QString& name, bool enabled);

    // Links and record utilities.
    void OpenFormLink(TCaseForm* other, const QString& where, const QString& linkField, const QString& captionSuffix);
    void CreateFormLink(TCaseForm* other, const QString& linkField);
    void GetExternalData(const QStringList& names, bool onlyEmpty, TCaseForm* source, const QStringList& sourceNames);
    void SetExternalData(const QStringList& names, bool onlyChanged, TCaseForm* target, const QStringList& targetNames);
    QString GetRecordDetails();
    QString GetFieldDisplayList(const QStringList& names, const QString& separator);
    QString ReplaceFieldToValue(const QString& text);
    bool GroupIsEmpty(const QString& group);
    void RecalcControlPos();
    void UpdateDBDescriptions();
    // The record's image reduced to a miniature in "Temp/" (made once, found afterwards).
    QString MiniatureImageFile(int width);
    void DeleteMiniatureImageFile();
    // Fills the address of the current record from a postal-code lookup; any name may be empty.
    void ConsultarCep(const QString& street, const QString& complement, const QString& cep, const QString& state,
                      const QString& city, const QString& district);

    // Dataset event bridge.
    void DatasetBeforeOpen();
    void DatasetAfterOpen();
    void DatasetBeforeClose();
    void DatasetAfterClose();
    void DatasetBeforeScroll();
    void DatasetBeforeInsert();
    void DatasetAfterInsert();
    void DatasetBeforeEdit();
    void DatasetAfterEdit();
    void DatasetBeforeDelete();
    void DatasetAfterDelete();
    void DatasetBeforePost();
    void DatasetAfterPost();
    void DatasetBeforeCancel();
    void DatasetAfterCancel();
    void DatasetCalcFields();

    // The first error of each kind in field access (dataset closed, no such field, no column).
    TBVField* ColumnOf(const QString& name, TCaseField** field = nullptr);

protected:
    void ensureStarted();
    void datasetEvent(TCaseEventKind kind, int phase);

private:
    void deleteRecordWithDetails(const QString& key);
    std::shared_ptr<TBVDataset> dataset_;
    std::shared_ptr<TBVDataSource> dataSource_;
    TCaseField* keyField_ = nullptr;
};

// The live modules, in creation order.
const std::vector<TCaseForm*>& CaseModuleList();

// The common event hub of every entity handler (the data module's TrataEvento): answers true when
// the step must be cancelled. Until the hub is installed it answers false.
using TCaseEventHub = std::function<bool(TCaseForm* module, const QString& id, TCaseEventKind kind, int phase, TCaseItem* item)>;
void SetCaseEventHub(TCaseEventHub hub);
bool CaseTrataEvento(TCaseForm* module, const QString& id, TCaseEventKind kind, int phase, TCaseItem* item);

// The personal display overrides ("personal_case.xml"), applied before cekView, cekInput and
// cekReport phase 0. None until installed.
using TCasePersonalHook = std::function<void(TCaseForm* module)>;
void SetCasePersonalHook(TCasePersonalHook hook);

// The global hidden-field list: concatenated keys "{<module ID>-<field ID>}".
QString CaseHiddenFields();
void SetCaseHiddenFields(const QString& list);
