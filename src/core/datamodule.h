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
class TBVConnection;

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
// What the start-up sequence calls of the modules above the core: the users module (login and
// logged keys), the settings of the whole database, printing, the company, the certificate check
// and the till sessions. Each member is installed by the module that owns it (AdminInstall and the
// like, before the data module is created); tests install doubles. An empty member answers as
// noted beside it.
struct TDataModuleServices {
    // TCaseUsuario.Login: the access-code window until a user is found (true, the logged keys
    // filled) or the user gives up (false: the program ends with exit code 0).
    // Not installed: the main and point-of-sale modes end fail-closed (exit code 1).
    std::function<bool()> UsuarioLogin;
    // The logged user's keys written by the start-up into the users module (the services mode
    // sets "IDDEFAULT" three times). Not installed: SetLoginKeys keeps them in the core.
    std::function<void(const TBVLoginKeys&)> UsuarioSetLoginKeys;
    // TCaseAjuste.GetConfigValue(key): the stored value of a setting of the whole database.
    // Not installed: AJU_VALOR of table AJUSTE where AJU_UUID is the key ("" without a row).
    std::function<QString(const QString& key)> AjusteGetConfigValue;
    // TCaseAjuste.GetConfigValueBool(key). Not installed: the stored value is "1".
    std::function<bool(const QString& key)> AjusteGetConfigValueBool;
    // TCaseAjuste.SetDefaultValues: writes the settings catalogue "ajustes.xml" into AJUSTE.
    // Not installed: nothing.
    std::function<void()> AjusteSetDefaultValues;
    // TCaseAjuste.ApplyAllAjustes: applies every stored setting to the running program.
    // Not installed: nothing.
    std::function<void()> AjusteApplyAllAjustes;
    // SetDefaultPageType: the default report page format from the workstation's printing
    // settings. Not installed: nothing (the program block installs the printing unit's).
    std::function<void()> SetDefaultPageType;
    // TCaseEmpresa.AdjustReport: the logged company's logo and report header lines.
    // Not installed: nothing.
    std::function<void()> EmpresaAdjustReport;
    // TCaseEmpresa.GetCertFileName: the logged company's certificate settings file name.
    // Not installed: "" (and no certificate check).
    std::function<QString()> EmpresaGetCertFileName;
    // AcbrCertificadoValidade(file, flag): warns of a certificate expiring within a month, errs on
    // an expired one. The start-up passes true as the flag. Not installed: nothing.
    std::function<void(const QString& certFileName, bool flag)> AcbrCertificadoValidade;
    // TCasePDV.TestaPDVAberto: leads a user who must work with an open till to open one; false
    // (or the data module terminated) when the program must end with exit code 0.
    // Not installed: true.
    std::function<bool()> PDVTestaPDVAberto;
};
TDataModuleServices& DataModuleServices();
// The settings as the start-up reads them (the installed getters, else the defaults above).
QString DataConfigValue(const QString& key);
bool DataConfigValueBool(const QString& key);

// The Firebird server steps of the start-up on the server machine; a member left empty is the
// real one of the server management unit (libfirebird). Tests install stand-ins.
struct TFirebirdServiceControl {
    std::function<bool()> Running;
    std::function<void()> Uninstall;
    std::function<void()> Install;
    std::function<void()> Start;
};
void SetFirebirdServiceControl(TFirebirdServiceControl control);

// The site database (the online shop's MySQL): "Configura/site.ini", section [site], keys Host,
// Database, User, Password (cipher text, as in "conexao.ini") and Port (0: the client's default,
// 3306).
extern const char* const SiteArquivo;   // "site.ini"

// The client library name kept in the connection settings (the library is linked in): the
// program folder + "libfbclient.so.2", or the bare name when the path holds accented letters.
QString DataClientLibraryLocation(const QString& programFolder);

// The days of a log clean-up setting ("cfgLogApagarDias"): "." removed, "," taken as the decimal
// point. False (the logs are kept) for an empty value, one that is not a number, and zero or below.
bool LogApagarDias(const QString& setting, double& days);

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

    // The start-up sequence by start mode (run by the constructor; tests run it on a module made
    // without it). It ends with Terminated() set when the program must end: exit code 0 for the
    // orderly stops, 1 when it failed before a login completed (fail-closed).
    void DataModuleCreate();
    // True once the start mode's login completed (a user logged in; the services mode and the
    // authorised time-clock mode have none and count as done).
    bool LoginCompleted() const { return loginCompleted_; }

    // The program's database connection and the online shop's; both live as long as the module.
    // Every connect of zConnection writes the logged-user row again (LoginDatabase).
    std::shared_ptr<TBVConnection> zConnection;
    std::shared_ptr<TBVConnection> zSite;
    // The manager of the program's database (owned).
    std::unique_ptr<TBVDBManager> DBManager;
    // The manager of the site database; made at the end of the main and point-of-sale start-up.
    std::unique_ptr<TBVDBManager> SiteManager;
    // Set by CreateDatabase when it created the database file during this start.
    bool DatabaseCreated = false;
    // Open users of the site connection.
    int SiteRefCount = 0;
    // The record module whose dataset opening is being timed for the query-speed log.
    QString SpeedLogModuleID;

    // A developer installation ("dev.ini" in "Configura/").
    bool IsDev();
    // Adds (true) or removes (false) one user of the site connection, then connects it when it has
    // users and disconnects it when it has none. Errors are reported, never raised.
    void ConexaoSite(bool open);
    // The site manager over zSite with the settings of "site.ini", not connected.
    void CreateSiteManager();
    // Deletes the rows of the logs older than the days of "cfgLogApagarDias" (LOGDB, LOGSIS,
    // LOGSPEED) and "cfgLogApagarDiasComandas" (PDVLOG). Never stops the start-up.
    void CleanLogs();
    // Frees DBManager, then SiteManager.
    void DataModuleDestroy();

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
    void runStartup();
    void failClosed();
    bool terminated_ = false;
    bool loginCompleted_ = false;
    int exitCode_ = 0;
};

// The program's data module (null before the program block creates it).
TdmDados* dmDados();
