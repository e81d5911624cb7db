#pragma once
// The database manager: the one object through which the program reaches a database. It keeps
// the connection settings ("conexao.ini"), connects (asking for the server when it must), makes
// queries and table queries with their generated statements, runs statements, answers single
// values and handles SELECT texts. Values travel as bound parameters (":NAME"); the literal forms
// of FieldToSql serve the texts that must be plain SQL.
#include "libDBDataset.h"
#include "libDBDriver.h"
#include "libDialogSeam.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <vector>

class QComboBox;

// ---------------------------------------------------------------------------------------------
// Column description of a table query.
enum TBVFieldDefOption { fdoCurrency = 1, fdoCalculated = 2, fdoInternalCalc = 4 };

class TBVFieldDef {
public:
    QString FieldName;
    QString FieldAlias;
    QString DisplayLabel;
    QString TableName;
    QString DisplayFormat;
    QString EditFormat;
    int Options = 0;   // TBVFieldDefOption flags
};

class TBVFieldDefList {
public:
    int Add(const TBVFieldDef& def)
    {
        items_.push_back(def);
        return int(items_.size()) - 1;
    }
    int Count() const { return int(items_.size()); }
    const TBVFieldDef& operator[](int i) const { return items_.at(size_t(i)); }
    TBVFieldDef& operator[](int i) { return items_.at(size_t(i)); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<TBVFieldDef> items_;
};

// A SELECT text split into its clauses (each with its keyword, trimmed; absent = empty).
class TBVSelectSQL {
public:
    QString SelectClause;
    QString FromClause;
    QString WhereClause;
    QString OrderByClause;
    QString HavingClause;
    QString GroupByClause;
};

// ---------------------------------------------------------------------------------------------
class TBVDBManager {
public:
    TBVDBManager();
    ~TBVDBManager();

    // The connection the settings are copied into; shared by the manager's clones.
    std::shared_ptr<TBVConnection> Connection;
    QString Database;
    QString HostName = QStringLiteral("127.0.0.1");
    bool Server = false;
    QString LibraryLocation;
    QString Password;
    int Port = 0;
    QString Protocol;
    QString User;

    // The last operation's failure (empty when it ran); also logged and shown by the error report.
    QString LastError() const { return lastError_; }
    bool LastFailed() const { return failed_; }

    // -- connection --
    bool IsMySql();
    bool IsFirebird();
    void ApplyConfigFirebird();
    void ApplyConfigMySQL();
    // Connects with "conexao.ini", asking through TFormConexao when needed (mode 0: only when
    // needed, server box alone; 2: always, every setting; other: always, server box alone).
    void Connect(int mode);
    // Creates the database file of the settings (Firebird, UTF8) and leaves it connected.
    bool CreateDatabase();
    void LoadConnectionIni();   // reads "conexao.ini" when it exists
    void SaveConnectionIni();   // writes every key, the password enciphered

    // -- queries --
    std::unique_ptr<TBVDataset> CreateQuery(const QString& sql, bool createFields = true, const TBVParams& params = {});
    // A table query: the query over 'sql' with insert, update, delete and refresh statements for
    // the columns of 'table' in 'fields', found by the key columns named in 'keys'.
    std::unique_ptr<TBVDataset> CreateQuery(const TBVFieldDefList& fields, const QString& keys, const QString& table,
                                            const QString& sql);
    void AddCalcFieldStr(TBVDataset* dataset, const QString& name, int size);
    void AddCalcFieldFloat(TBVDataset* dataset, const QString& name);
    bool ApplyPost(TBVDataset* dataset);
    bool ApplyDelete(TBVDataset* dataset);

    bool ExecuteSQL(const QString& sql, const TBVParams& params = {});
    bool ExecuteSQL(const QString& sql, int& rowsAffected, const TBVParams& params = {});
    bool ExecuteSQLParamImage(const QString& sql, const QString& paramName, TFieldType blobType, const QByteArray& data);

    // Single values of the first column of the first row; no row or NULL answers 0 / "".
    // 'ok' (when given) tells whether the statement ran.
    int GetValueInteger(const QString& sql, const TBVParams& params = {}, bool* ok = nullptr);
    TDateTime GetValueDate(const QString& sql, const TBVParams& params = {}, bool* ok = nullptr);
    TDateTime GetValueTime(const QString& sql, const TBVParams& params = {}, bool* ok = nullptr);
    TDateTime GetValueDatetime(const QString& sql, const TBVParams& params = {}, bool* ok = nullptr);
    QString GetValueString(const QString& sql, const TBVParams& params = {}, bool* ok = nullptr);
    double GetValueNumber(const QString& sql, const TBVParams& params = {}, bool* ok = nullptr);
    double GetTotalValue(const QString& sql, const TBVParams& params = {}, bool* ok = nullptr);
    // The exact value of a NUMERIC column (no rounding through a double).
    TBVNumeric GetValueNumeric(const QString& sql, const TBVParams& params = {}, bool* ok = nullptr);
    QString GetFieldListValues(const QString& sql, const TBVParams& params = {}, bool* ok = nullptr);
    QString GetSQLFromDataset(TBVDataset* dataset);
    void SetSQLToDataset(TBVDataset* dataset, const QString& sql);

    // -- SQL text --
    std::unique_ptr<TBVSelectSQL> ExtractSQL(const QString& sql);
    QString CombineSQL(const TBVSelectSQL& select);
    QString AddConditionToSQL(const QString& sql, const QString& condition);
    int RecordCount(const QString& from);
    int RecordCountFromDataset(TBVDataset* dataset, const QString& fieldName);
    int AutoIncrementField(const QString& fieldName, const QString& tableName, int maxLength);

    // -- metadata, triggers, generators, server clock and record copy (libDBMetadata.cpp) --
    // Name lists: one trimmed name a line, each followed by CR LF. Names are compared exactly
    // as stored (upper case for unquoted names).
    QString GetTableNames();
    QString GetFieldNames(const QString& tableName);
    QString GetKeyFieldNames(const QString& tableName);   // primary key columns, in key order
    QString GetGeneratorNames();
    bool TableExists(const QString& tableName);
    bool FieldExists(const QString& fieldName, const QString& tableName);
    bool TriggerExists(const QString& triggerName);
    // Switches the user table triggers of a table (all tables when empty) off, remembering which
    // were active, or on again, restoring exactly those (all of them without a record).
    void EnableTriggers(bool active, const QString& tableName = QString());
    qint64 IncGenerator(const QString& generatorName, qint64 increment);
    TDateTime CurrentDate();
    TDateTime CurrentTime();
    void ReopenDataset(TBVDataset* dataset);
    QString UpdateOrInsert(TBVDataset* dataset, const QStringList& excluded = {});
    QString CloneRecordToStr(TBVDataset* dataset, const QStringList& excluded = {});
    void CloneStrToRecord(TBVDataset* dataset, const QStringList& excluded, const QString& text);
    QString GetFieldValuesFromDataset(TBVDataset* dataset);

    // -- database copy and cloned connections (libDBPump.cpp) --
    // Copies every table of this database (or the one named) into the target's same tables.
    void DataPump(TBVDBManager& target, const QString& tableName = QString());
    // A manager over the same connection object with every setting copied (null on failure).
    static std::unique_ptr<TBVDBManager> CloneDatamanager(const TBVDBManager& manager);
    // A new, unconnected connection with every setting of the given one (null on failure).
    static std::shared_ptr<TBVConnection> CloneConnection(const TBVConnection& connection);

private:
    friend class TFormConexao;
    template <class T, class F>
    T guard(T def, F&& body, bool* ok, const std::source_location loc = std::source_location::current());
    template <class T>
    T getValue(const QString& sql, const TBVParams& params, bool* ok, T def,
               const std::function<T(TBVField&)>& read, const std::source_location loc = std::source_location::current());
    bool runDialog(int mode);
    TBVConnection& applyCommonConfig();
    QString lastError_;
    bool failed_ = false;
    // Active state of each trigger switched off by EnableTriggers, by trigger name.
    QHash<QString, bool> triggerStates_;
};

// ---------------------------------------------------------------------------------------------
// Field conversions and formats.
QString FieldToSql(TBVField* field);
bool FieldAsString(TBVField* field);
bool FieldAsDate(TBVField* field);
bool FieldAsTime(TBVField* field);
bool FieldAsTimeStamp(TBVField* field);
bool FieldAsNumber(TBVField* field);
bool FieldAsLongint(TBVField* field);
bool FieldAsQuoted(TBVField* field);
bool FieldAsImage(TBVField* field);
bool FieldAsDateTimeType(TBVField* field);
bool FieldAsNumberType(TBVField* field);
bool FieldAsLongintType(TBVField* field);
QString GetFieldEditFormat(TBVField* field);
void SetFieldEditFormat(TBVField* field, const QString& format);
QString GetFieldDisplayFormat(TBVField* field);
void SetFieldDisplayFormat(TBVField* field, const QString& format);
bool GetFieldCurrency(TBVField* field);
void SetFieldCurrency(TBVField* field, bool value);

// ---------------------------------------------------------------------------------------------
// The connection dialog. Shown through the dialog seam (kind Input, name "TFormConexao"): the
// request's values are the shown boxes by control name, its text their captions one a line; the
// answer is a map of the boxes' values (OK) or nothing (Cancel).
struct TFormConexaoControl {
    QString Name;
    QString Caption;
    QString ClassName = QStringLiteral("TEdit");
    bool Visible = true;
    bool DigitsOnly = false;
    QChar PasswordChar;
    QString Value;
};

class TFormConexao {
public:
    TBVDBManager* Manager = nullptr;
    int Mode = 0;
    static constexpr int Width = 400;
    static QString Title() { return QStringLiteral("Conexão com o Banco de Dados"); }
    static QString OkKey() { return QStringLiteral("F2"); }
    static QString CancelKey() { return QStringLiteral("Esc"); }

    bool Execute(int mode);
    void CreateControls();
    // Every value is checked before any is stored; a refused one names its box.
    bool ValidForm(const QVariantMap& values);
    void Confirmed(const QVariantMap& values);
    void Canceled() {}
    const std::vector<TFormConexaoControl>& Controls() const { return controls_; }

private:
    QVariant showWindow(const TDialogRequest& req);
    std::vector<TFormConexaoControl> controls_;
};

// ---------------------------------------------------------------------------------------------
// Memory dataset: a dataset without a query, with its data source.
class TBVMemoryDataset {
public:
    TBVMemoryDataset() = default;
    ~TBVMemoryDataset();
    std::unique_ptr<TBVDataset> Dataset;
    std::unique_ptr<TBVDataSource> DataSource;

    void Start();
    TFieldDef* AddField(const QString& name, TFieldType type, int size);
    void Open();
    void Empty();
    void Finish();
};

// Binds a combo box to a list dataset (the list field shown) and writes the chosen row's key
// into a field of a key store row (never posted).
class TBVLookupComboBinder;

// Memory lookup: a combo box over a list query whose chosen key is read back.
class TMemoryLookup {
public:
    TMemoryLookup();
    ~TMemoryLookup();
    void CreateLookup(TBVDBManager* manager, QComboBox* combo, const QString& listField, const QString& keyField,
                      const QString& sql);
    QString GetLookupValue();
    void DestroyLookup();

    TBVDataset* ListQuery() const { return listQuery_.get(); }
    TBVMemoryDataset* KeyStore() const { return keyStore_.get(); }

private:
    std::unique_ptr<TBVDataset> listQuery_;
    std::unique_ptr<TBVDataSource> listSource_;
    std::unique_ptr<TBVMemoryDataset> keyStore_;
    std::unique_ptr<TBVLookupComboBinder> binder_;
    QString keyField_;
};
