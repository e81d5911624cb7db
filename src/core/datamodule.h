#pragma once
// The data module: created by the program block before any window; its creation runs the whole
// database start-up of the chosen mode. It owns the database manager of the program's database and
// the database steps of the start-up: creation of the file and its schema, first data, upgrades,
// the synchronisation and audit triggers and the logged-user row of the connection.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TBVDBManager;

// ---------------------------------------------------------------------------------------------
// What the database steps need from modules above the core. Each is installed by the module that
// owns it (users, till sessions, record framework, segments); tests install doubles.

// The logged user's keys (the program-wide users module); all empty before any login.
struct TBVLoginKeys {
    QString UsuarioUUID;
    QString EmpresaUUID;
    QString FuncionarioUUID;
};
void SetLoginKeysProvider(std::function<TBVLoginKeys()> provider);
TBVLoginKeys LoginKeys();
// The services mode has no login: it registers these keys ("IDDEFAULT").
void SetLoginKeys(const TBVLoginKeys& keys);

// The key of the employee's open till session (the till module), empty when none is open.
void SetOpenTillProvider(std::function<QString(const QString& funcionarioUUID)> provider);

// One live record module as the descriptions step sees it.
struct TBVDescribedModule {
    bool MainInstance = false;                     // the program-wide instance of its kind
    std::function<void()> Start;                   // loads the definition once
    std::function<QString()> FormName;             // FORMNAME, after Start
    std::function<void()> UpdateDBDescriptions;    // COMMENT ON TABLE / COLUMN from the definition
};
void SetLiveModulesProvider(std::function<std::vector<TBVDescribedModule>()> provider);

// The segment chooser ("Criar Nova Empresa" / "Selecione o Segmento:"): the identifier name of
// the chosen segment, empty when cancelled. Without one installed the answer is empty.
void SetSegmentChooser(std::function<QString()> chooser);

// The database copy (DataPump of the database manager) that takes the data of "OLD.FDB" over:
// every table both databases have, target triggers off, then the generators. Installed by the
// database-copy unit; without it the copy reports that it is not available.
void SetDataPump(std::function<void(TBVDBManager& source, TBVDBManager& target)> pump);

// ---------------------------------------------------------------------------------------------
// Installation settings: the initial access codes of the first administrator and of the master
// user "IDMASTER". File "Configura/acesso.ini" (owner-only), section "ACESSO", keys "administrador"
// and "master", values in the program's cipher text (Encrypt). A code written in the clear under
// "NovoAdministrador" or "NovoMaster" is taken at its first read and kept enciphered. Missing file
// or key: the defaults.
extern const char* const AcessoArquivo;          // "acesso.ini"
extern const char* const AcessoPadraoAdministrador;   // "ADMIN"
extern const char* const AcessoPadraoMaster;          // "GERENCIAL"
QString AcessoCodigoAdministrador();
QString AcessoCodigoMaster();
void AcessoSalvarCodigos(const QString& administrador, const QString& master);

// True when this workstation holds the database ("servidor.ini" or "servidor.txt" in "Configura/").
bool data_servidor();

// ---------------------------------------------------------------------------------------------
// Schema texts (exposed for the tests).

// The lines of "COMMAND_LIST.txt" that run: those whose first four characters, upper-cased, are
// "SCR:" or "CMD:"; in file order.
QStringList SchemaCommandLines(const QString& listText);
// Progress status of a "SCR:" line's argument and of a "CMD:" statement.
QString SchemaScriptStatus(const QString& argument);
QString SchemaCommandStatus(const QString& statement);
// The synchronisation trigger of a table with one or two key fields.
QString SincroTriggerText(const QString& table, const QString& key);
QString SincroTriggerText(const QString& table, const QString& key1, const QString& key2);
// The tables without synchronisation column and trigger (SISTEMA gets the column) and the tables
// without audit trigger.
const QStringList& SincroExcludedTables();
const QStringList& LogExcludedTables();
// The completion mark of a new schema: table and its creating statement.
extern const char* const SchemaMarkTable;   // "SISTEMAESTRUTURA"

// Whether the company table holds rows.
enum class TDatabaseEmptiness { Empty, NotEmpty, Unknown };

class TdmDados : public QObject {
    Q_OBJECT
public:
    // runStartup false: a data module without the start-up sequence (tools and tests), whose
    // manager the caller sets.
    explicit TdmDados(QObject* parent = nullptr, bool runStartup = true);
    ~TdmDados() override;

    // Set when the start-up sequence asked the program to end (exit code in ExitCode).
    bool Terminated() const { return terminated_; }
    int ExitCode() const { return exitCode_; }
    void Terminate(int exitCode);

    // The manager of the program's database (owned).
    std::unique_ptr<TBVDBManager> DBManager;
    // Set by CreateDatabase when it created the database file during this start.
    bool DatabaseCreated = false;

    // Creation: the missing database file on the server machine (a file left without the
    // completion mark is renamed "<name>.incompleto" and created again), then its schema.
    void CreateDatabase();
    void CreateStructure();
    // Synchronisation and audit triggers, column descriptions, logged-user row.
    void CreateSincroTriggers();
    void CreateLogTriggers();
    void CreateDescriptions();
    void LoginDatabase();
    // Pending update scripts of "Update/".
    void UpdateDatabase();
    // First data.
    TDatabaseEmptiness DatabaseEmptiness();
    bool DatabaseIsEmpty();
    // Seeds an empty database through SP_STARTDATABASE. False when the start-up must stop: no
    // segment was had (exit code 0), or the seed failed (the message shown, Terminate(1)).
    bool StartDatabase();
    // Copies all data of "OLD.FDB" beside the database file into the database.
    void CopyOldDatabase();
    // The first-data step of the start-up: nothing for a database with a company; the copy from
    // "OLD.FDB" when it exists; else StartDatabase. False when the start-up must stop (exit code in
    // ExitCode).
    bool FirstData();

private:
    void DataModuleCreate();
    bool terminated_ = false;
    int exitCode_ = 0;
};

// The program's data module (null before the program block creates it).
TdmDados* dmDados();
