/*
 * Brings the application's Firebird database up at start-up and keeps its schema in step. It
 * creates a missing database, or one left by an interrupted creation, from a command list, builds
 * audit and synchronisation triggers, applies upgrade scripts, seeds first data or copies an older
 * file, and writes the logged-user row. Global hooks (key, till, module and segment providers, the
 * data pump, the service control and the DataModuleServices table) let other modules or tests
 * supply behaviour; most fall back to a default or skip their step when unset. One TdmDados
 * registers itself in gDados, and its runStartup calls the steps in a fixed order, checking after
 * the main steps whether the program was asked to end.
 */
#include "datamodule.h"

#include "libApplication.h"
#include "libDB.h"
#include "libDialogSeam.h"
#include "libProgress.h"
#include "libText.h"
#include "libcrypt.h"
#include "libfiles.h"
#include "libfirebird.h"
#include "libinifile.h"
#include "libtrace.h"
#include "uniDataSistema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace {
// The instance dmDados() returns: set by the TdmDados constructor and cleared by its destructor
// only while it still points to that instance.
TdmDados* gDados = nullptr;

// When set, it takes priority over gLoginKeys in LoginKeys(), so keys stored by SetLoginKeys are
// then not returned.
std::function<TBVLoginKeys()> gLoginKeysProvider;
TBVLoginKeys gLoginKeys;
// Maps a FuncionarioUUID to the id of an open till session; an empty answer means none, and
// LoginDatabase then writes NULL.
std::function<QString(const QString&)> gOpenTillProvider;
// Supplies the modules whose database descriptions CreateDescriptions updates; unset means an
// empty list, so no descriptions are adjusted.
std::function<std::vector<TBVDescribedModule>()> gLiveModulesProvider;
// Asked for a segment by StartDatabase when segmento.ini gives none; an empty or blank answer
// stops the seeding.
std::function<QString()> gSegmentChooser;
// The database copy of the manager; tests may install a stand-in.
std::function<void(TBVDBManager&, TBVDBManager&)> gDataPump = [](TBVDBManager& source, TBVDBManager& target) {
    source.DataPump(target);
};

// Line separator used to join the generated trigger text.
const QString CRLF = QStringLiteral("\r\n");

// An empty text, never NULL.
QString NotNull(const QString& s) { return s.isNull() ? QString(QLatin1String("")) : s; }

// Makes an SQL string literal by doubling each single quote, e.g. O'BRIEN becomes 'O''BRIEN';
// CreateLogTriggers uses it to pass a table name to SP_LOG.
QString Quoted(QString s) { return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\''); }

// Closes a progress window however the work ends.
class ProgressScope {
public:
    // The progress window is created with the scope; the destructor checks for a null window
    // before finishing it.
    ProgressScope() : p_(CreateProgress()) {}
    // Runs on normal exit and on exceptions alike, so a failing schema step still closes its
    // window.
    ~ProgressScope() { if (p_) p_->FinishProgress(); }
    TBVProgress* operator->() { return p_.get(); }
private:
    std::unique_ptr<TBVProgress> p_;
};

// Replaces the first occurrence of 'what', letters case ignored.
QString ReplaceFirstNoCase(const QString& text, const QString& what, const QString& with)
{
    // Searching from the start, case ignored: "Base.SQL" with ".sql" and an empty replacement
    // gives "Base"; text without a match comes back unchanged.
    const int at = int(text.indexOf(what, 0, Qt::CaseInsensitive));
    if (at < 0) return text;
    return text.left(at) + with + text.mid(at + what.size());
}

// Turns a name list into clean entries: every line is trimmed and blank lines are dropped, so
// trailing line endings add no empty names.
QStringList NameLines(const QString& text)
{
    QStringList out;
    // "\r\n" is tried first so that a Windows line ending counts as one break rather than two.
    for (const QString& l : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        const QString t = l.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

// The statement that creates SISTEMADELETE, and the columns we add to it: the key fields and their
// values, so that a peer can rebuild a parameterised delete.
const QString kSistemaDeleteCreate = QStringLiteral(
    "CREATE TABLE SISTEMADELETE (SID_TABLE VARCHAR(100) NOT NULL,SID_SQL VARCHAR(300) NOT NULL,"
    "SID_DATAHORA TIMESTAMP default current_timestamp,SIS_UUID VARCHAR(36),"
    "CONSTRAINT PK_SISTEMADELETE PRIMARY KEY (SID_TABLE, SID_SQL) )");
// Added one by one in CreateSincroTriggers when a column is missing, so a table created by an
// older schema gains them without being rebuilt.
const std::pair<const char*, const char*> kSistemaDeleteExtra[] = {
    {"SID_CAMPO1", "VARCHAR(63)"}, {"SID_VALOR1", "VARCHAR(300)"},
    {"SID_CAMPO2", "VARCHAR(63)"}, {"SID_VALOR2", "VARCHAR(300)"}};

// The completion mark: CreateStructure writes its row last, and DatabaseFileIncomplete reads the
// row count to tell a finished database from an interrupted one.
const QString kMarkCreate = QStringLiteral(
    "CREATE TABLE SISTEMAESTRUTURA (SIE_UUID VARCHAR(36) NOT NULL, SIE_DATAHORA TIMESTAMP DEFAULT CURRENT_TIMESTAMP, "
    "SIE_VERSAO VARCHAR(30), CONSTRAINT PK_SISTEMAESTRUTURA PRIMARY KEY (SIE_UUID))");

}  // namespace

// Compared in TableExists calls, so it names the same table as kMarkCreate.
const char* const SchemaMarkTable = "SISTEMAESTRUTURA";
const char* const SiteArquivo = "site.ini";
const char* const AcessoArquivo = "acesso.ini";
// Returned by AcessoCodigoAdministrador when acesso.ini holds neither a new nor a stored code.
const char* const AcessoPadraoAdministrador = "ADMIN";
// Returned by AcessoCodigoMaster when acesso.ini holds neither a new nor a stored code.
const char* const AcessoPadraoMaster = "GERENCIAL";

// ---------------------------------------------------------------------------------------------
void SetLoginKeysProvider(std::function<TBVLoginKeys()> provider) { gLoginKeysProvider = std::move(provider); }
// The provider, when installed, decides the keys; otherwise the last keys stored by SetLoginKeys
// are returned.
TBVLoginKeys LoginKeys() { return gLoginKeysProvider ? gLoginKeysProvider() : gLoginKeys; }
// Stores the keys and also hands them to the user module's hook when that hook is installed.
void SetLoginKeys(const TBVLoginKeys& keys)
{
    gLoginKeys = keys;
    if (DataModuleServices().UsuarioSetLoginKeys) DataModuleServices().UsuarioSetLoginKeys(keys);
}
void SetOpenTillProvider(std::function<QString(const QString&)> provider) { gOpenTillProvider = std::move(provider); }
void SetLiveModulesProvider(std::function<std::vector<TBVDescribedModule>()> provider)
{
    gLiveModulesProvider = std::move(provider);
}
void SetSegmentChooser(std::function<QString()> chooser) { gSegmentChooser = std::move(chooser); }
void SetDataPump(std::function<void(TBVDBManager& source, TBVDBManager& target)> pump) { gDataPump = std::move(pump); }

// A function-local static built on the first call, so every caller shares and fills the same table
// of hooks.
TDataModuleServices& DataModuleServices()
{
    static TDataModuleServices services;
    return services;
}

// The settings module answers first; without it the value is read straight from AJUSTE by key, and
// a null text comes back when no data module or manager exists yet.
QString DataConfigValue(const QString& key)
{
    const TDataModuleServices& s = DataModuleServices();
    if (s.AjusteGetConfigValue) return s.AjusteGetConfigValue(key);
    TdmDados* dm = dmDados();
    if (!dm || !dm->DBManager) return QString();
    return dm->DBManager->GetValueString(QStringLiteral("SELECT AJU_VALOR FROM AJUSTE WHERE AJU_UUID = :CHAVE"),
                                         {{QStringLiteral("CHAVE"), key}});
}

// Without the settings hook only the exact text "1" counts as true; "true", " 1" or an empty value
// are false.
bool DataConfigValueBool(const QString& key)
{
    const TDataModuleServices& s = DataModuleServices();
    if (s.AjusteGetConfigValueBool) return s.AjusteGetConfigValueBool(key);
    return DataConfigValue(key) == QLatin1String("1");
}

namespace {
// Default-constructed: each empty member makes runStartup call the matching Firebird* function
// instead.
TFirebirdServiceControl gServiceControl;
}

void SetFirebirdServiceControl(TFirebirdServiceControl control) { gServiceControl = std::move(control); }

// Appends the client library name to the folder, adding a slash when needed: "/opt/app" gives
// "/opt/app/libfbclient.so.2", and an empty folder gives the bare name.
QString DataClientLibraryLocation(const QString& programFolder)
{
    QString folder = programFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    const QString full = folder + QStringLiteral("libfbclient.so.2");
    // A path with accented letters: the bare name, found by the system's search rules.
    if (TextRemoveAcentos(full) != full) return QStringLiteral("libfbclient.so.2");
    return full;
}

// Reads a count of days written with a comma as decimal mark: dots are removed as thousands marks
// and the comma becomes a dot, so "1.234,5" gives 1234.5, "30" gives 30, and "2.5" reads as 25;
// days stays 0 whenever false is returned.
bool LogApagarDias(const QString& setting, double& days)
{
    days = 0;
    QString v = TextTrim(setting);
    v.remove(QLatin1Char('.'));
    v.replace(QLatin1Char(','), QLatin1Char('.'));
    if (v.isEmpty()) return false;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d) || d <= 0) return false;
    days = d;
    return true;
}

namespace {
// An initial access code: a new code typed in the clear under "Novo" + key is taken once and kept
// enciphered under the key; without either, the default.
QString AcessoCodigo(const QString& key, const char* def)
{
    // For key "administrador" the new code is read from "NovoAdministrador" in section ACESSO of
    // acesso.ini.
    const QString file = QString::fromLatin1(AcessoArquivo);
    const QString section = QStringLiteral("ACESSO");
    const QString typedKey = QStringLiteral("Novo") + key.left(1).toUpper() + key.mid(1);
    const QString typed = IniLoadString(file, section, typedKey, QString());
    // A freshly typed code is stored enciphered under the plain key, its clear entry is dropped
    // and the file is made readable and writable by its owner only, so the clear text is taken
    // only once.
    if (!typed.isEmpty()) {
        IniSaveString(file, section, key, Encrypt(typed));
        IniDropValue(file, section, typedKey);
        QFile::setPermissions(IniFilePath(file), QFile::ReadOwner | QFile::WriteOwner);
        return typed;
    }
    // Without a new code the stored value is deciphered; when nothing is stored the built-in
    // default is returned.
    const QString stored = IniLoadString(file, section, key, QString());
    if (stored.isEmpty()) return QString::fromLatin1(def);
    return Decrypt(stored);
}
}  // namespace

QString AcessoCodigoAdministrador() { return AcessoCodigo(QStringLiteral("administrador"), AcessoPadraoAdministrador); }
QString AcessoCodigoMaster() { return AcessoCodigo(QStringLiteral("master"), AcessoPadraoMaster); }

// Rewrites the whole of acesso.ini with just the ACESSO section holding both enciphered codes, so
// any other entries in that file are replaced.
void AcessoSalvarCodigos(const QString& administrador, const QString& master)
{
    const QByteArray text = QByteArrayLiteral("[ACESSO]\n") + "administrador=" + Encrypt(administrador).toUtf8()
                            + "\nmaster=" + Encrypt(master).toUtf8() + "\n";
    IniWriteRaw(IniFilePath(QString::fromLatin1(AcessoArquivo)), text, true);
}

// The machine counts as the database server when either servidor.ini or servidor.txt is in the
// configuration folder; false is the fallback handed to guarded.
bool data_servidor()
{
    return guarded(false, [&] {
        return QFileInfo::exists(FileDirConfigura() + QStringLiteral("servidor.ini"))
               || QFileInfo::exists(FileDirConfigura() + QStringLiteral("servidor.txt"));
    });
}

// ---------------------------------------------------------------------------------------------
QStringList SchemaCommandLines(const QString& listText)
{
    // Keeps only lines whose first four characters are "SCR:" or "CMD:", any letter case,
    // unchanged and in order; comments, blank lines and other kinds are dropped.
    QStringList out;
    for (const QString& line : listText.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        const QString kind = TextUpperCase(TextCopy(line, 1, 4));
        if (kind == QLatin1String("SCR:") || kind == QLatin1String("CMD:")) out << line;
    }
    return out;
}

// Builds the progress text for a script line: "sql\tabelas.SQL" loses its folder and the first
// ".sql" and gives Executando script "tabelas".
QString SchemaScriptStatus(const QString& argument)
{
    QString name = argument;
    // Whichever separator comes last wins, so both forward and back slashes are handled; -1 means
    // neither is present and the name is kept whole.
    const int slash = int(std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))));
    if (slash >= 0) name = name.mid(slash + 1);
    name = ReplaceFirstNoCase(name, QStringLiteral(".sql"), QString());
    return QStringLiteral("Executando script \"") + name + QLatin1Char('"');
}

// Turns a schema statement into Portuguese progress text, each phrase replaced once in order:
// "CREATE ASCENDING INDEX IX_A ON PESSOA (NOME);" becomes "CRIANDO ÍNDICE IX_A EM PESSOA (NOME)",
// and "SET GENERATOR G TO 10;" becomes "ATRIBUINDO VALOR AO GERADOR G PARA 10".
QString SchemaCommandStatus(const QString& statement)
{
    QString s = statement;
    s = ReplaceFirstNoCase(s, QStringLiteral("CREATE ASCENDING INDEX"), QStringLiteral("CRIANDO ÍNDICE"));
    s = ReplaceFirstNoCase(s, QStringLiteral(" ON "), QStringLiteral(" EM "));
    s = ReplaceFirstNoCase(s, QStringLiteral("CREATE GENERATOR"), QStringLiteral("CRIANDO GERADOR"));
    s = ReplaceFirstNoCase(s, QStringLiteral("SET GENERATOR"), QStringLiteral("ATRIBUINDO VALOR AO GERADOR"));
    s = ReplaceFirstNoCase(s, QStringLiteral(" TO "), QStringLiteral(" PARA "));
    s = ReplaceFirstNoCase(s, QStringLiteral(";"), QString());
    return s;
}

namespace {
// Opening of every synchronisation trigger: named TR_<table>_SINCRO, firing before insert, update
// and delete at position 9998, with the two variables that hold the delete record.
QStringList SincroHead(const QString& table)
{
    return {QStringLiteral("RECREATE TRIGGER TR_") + table + QStringLiteral("_SINCRO FOR ") + table,
            QStringLiteral("ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 9998"),
            QStringLiteral("AS"),
            QStringLiteral("DECLARE VARIABLE VSID_SQL VARCHAR(300);"),
            QStringLiteral("DECLARE VARIABLE VSID_TABLE VARCHAR(100);")};
}
QStringList SincroDeclareBegin()
{
    return {QStringLiteral("DECLARE VARIABLE VSIS_UUID VARCHAR(36);"),
            QStringLiteral("DECLARE VARIABLE VULO_SINCRONIZANDO INTEGER;"),
            QStringLiteral("BEGIN")};
}
// The generated trigger ends at once while USUARIOLOGADO flags a synchronisation, so rows written
// by the synchroniser are neither stamped nor recorded as deletes.
QStringList SincroReadState(const QString& table)
{
    return {QStringLiteral("  SELECT FIRST 1 COALESCE(ULO_SINCRONIZANDO,0) FROM USUARIOLOGADO INTO :VULO_SINCRONIZANDO;"),
            QStringLiteral("  IF (VULO_SINCRONIZANDO = 1) THEN"),
            QStringLiteral("    EXIT;"),
            QStringLiteral("  SELECT FIRST 1 SIS_UUID FROM SISTEMA INTO :VSIS_UUID;"),
            QStringLiteral("  VSID_TABLE = '") + table + QStringLiteral("';")};
}
// Inserts and updates get a fresh SINCRO_DATAHORA; the delete branch stays open for the key
// handling the callers append and close.
QStringList SincroStampAndDelete()
{
    return {QStringLiteral("  /* se estiver inserindo ou atualizando, atualiza a data e hora do registro */"),
            QStringLiteral("  IF ((INSERTING) OR (UPDATING)) THEN"),
            QStringLiteral("  BEGIN"),
            QStringLiteral("    NEW.SINCRO_DATAHORA = CURRENT_TIMESTAMP;"),
            QStringLiteral("  END"),
            QStringLiteral("  /* se estiver removendo, insere na tabema SISTEMADELETE */"),
            QStringLiteral("  IF (DELETING) THEN"),
            QStringLiteral("  BEGIN"),
            QStringLiteral("    /* captura valor da chave primária, removendo aspa simples, se houver */")};
}
// Emits a PSQL assignment that copies OLD.<key> into the variable while rewriting its single
// quotes (ASCII 39), so the value can sit inside the quoted literal added by SincroQuote.
QString SincroEscape(const QString& var, const QString& key)
{
    return QStringLiteral("    ") + var + QStringLiteral(" = REPLACE(OLD.") + key
           + QStringLiteral(", ASCII_CHAR(39), ''' || ASCII_CHAR(39) || ''');");
}
// Emits an assignment wrapping the variable in single quotes; in the generated PSQL '''' is a
// one-quote literal.
QString SincroQuote(const QString& var)
{
    return QStringLiteral("    ") + var + QStringLiteral(" = '''' || ") + var + QStringLiteral(" || '''';");
}
}  // namespace

// Trigger for a one-field key: deleting a PESSOA row whose PES_UUID is A1 records SID_TABLE PESSOA
// and SID_SQL "WHERE PES_UUID = 'A1'", plus the field name and raw value in SID_CAMPO1 and
// SID_VALOR1.
QString SincroTriggerText(const QString& table, const QString& key)
{
    QStringList l = SincroHead(table);
    l << SincroDeclareBegin();
    l << QStringLiteral("  /* se estiver sincronizando interrompe */");
    l << SincroReadState(table);
    l << SincroStampAndDelete();
    l << SincroEscape(QStringLiteral("VSID_SQL"), key);
    l << QStringLiteral("    /* a chave é textual, adiciona aspas */");
    l << SincroQuote(QStringLiteral("VSID_SQL"));
    l << QStringLiteral("    /* monta o sql completo */");
    // The generated PSQL puts the quoted value after the fixed "WHERE <key> = " prefix to form the
    // stored condition.
    l << QStringLiteral("    VSID_SQL = 'WHERE ") + key + QStringLiteral(" = ' || VSID_SQL;");
    // The key field and its value also go in as data, for a parameterised delete on a peer.
    l << QStringLiteral("    UPDATE OR INSERT INTO SISTEMADELETE (SID_TABLE, SID_SQL, SIS_UUID, SID_CAMPO1, SID_VALOR1) "
                        "VALUES (:VSID_TABLE, :VSID_SQL, :VSIS_UUID, '")
             + key + QStringLiteral("', OLD.") + key + QStringLiteral(");");
    l << QStringLiteral("  END") << QStringLiteral("END");
    return l.join(CRLF);
}

// Trigger for a two-field key: the condition becomes "WHERE K1 = 'x' AND K2 = 'y'", and both field
// names and raw values are stored for a peer.
QString SincroTriggerText(const QString& table, const QString& key1, const QString& key2)
{
    QStringList l = SincroHead(table);
    // Wide enough for a quoted key value (the SQL text of the key is 300 characters too).
    l << QStringLiteral("DECLARE VARIABLE VFIELD1 VARCHAR(300);") << QStringLiteral("DECLARE VARIABLE VFIELD2 VARCHAR(300);");
    l << SincroDeclareBegin();
    l << SincroReadState(table);
    // VSID_SQL starts empty here, before the insert and update paths that do not set it.
    l << QStringLiteral("  VSID_SQL = '';");
    l << SincroStampAndDelete();
    l << SincroEscape(QStringLiteral("VFIELD1"), key1);
    l << QStringLiteral("    /* a chave é textual, adiciona aspas */");
    l << SincroQuote(QStringLiteral("VFIELD1"));
    l << QStringLiteral("    /* captura valor da chave primária, removendo aspa simples, se houver */");
    l << SincroEscape(QStringLiteral("VFIELD2"), key2);
    l << QStringLiteral("    /* a chave é textual, adiciona aspas */");
    l << SincroQuote(QStringLiteral("VFIELD2"));
    l << QStringLiteral("    /* monta o sql completo */");
    l << QStringLiteral("    VSID_SQL = 'WHERE ") + key1 + QStringLiteral(" = ' || VFIELD1 || ' AND ") + key2
             + QStringLiteral(" = '|| VFIELD2;");
    // With no MATCHING clause the insert falls back on the primary key (SID_TABLE, SID_SQL), so a
    // repeated delete of the same key updates one row instead of adding another.
    l << QStringLiteral("    UPDATE OR INSERT INTO SISTEMADELETE (SID_TABLE, SID_SQL, SIS_UUID, SID_CAMPO1, SID_VALOR1, "
                        "SID_CAMPO2, SID_VALOR2) VALUES (:VSID_TABLE, :VSID_SQL, :VSIS_UUID, '")
             + key1 + QStringLiteral("', OLD.") + key1 + QStringLiteral(", '") + key2 + QStringLiteral("', OLD.") + key2
             + QStringLiteral(");");
    l << QStringLiteral("  END") << QStringLiteral("END");
    return l.join(CRLF);
}

// Tables that never get a synchronisation trigger; CreateSincroTriggers compares names after
// trimming and upper-casing, and drops any earlier trigger on them before skipping.
const QStringList& SincroExcludedTables()
{
    static const QStringList names = {
        QStringLiteral("SISTEMA"), QStringLiteral("SISTEMADELETE"), QStringLiteral("AJUSTE"), QStringLiteral("SEMAFORO"),
        QStringLiteral("FISCALNUMERO"), QStringLiteral("IMPORTA"), QStringLiteral("LOGDB"), QStringLiteral("LOGSIS"),
        QStringLiteral("LOGSPEED"), QStringLiteral("LOGDFE"), QStringLiteral("PDVLOG"), QStringLiteral("USUARIOLOGADO")};
    return names;
}

// Tables that get no audit trigger, split on single spaces; CreateLogTriggers compares names
// exactly as given here, letter case included.
const QStringList& LogExcludedTables()
{
    static const QStringList names = QStringLiteral(
        "BAIRRO CAIXACATEGORIA CAIXACENTRO CAIXACONTA CAIXAFORMA CARGO CONTRATOCATEGORIA CONTRATOSTATUS ESCOLARIDADE "
        "ESTADO ESTADOCIVIL FESTACOR FESTAMIDIA FESTASTATUS FESTATEMA FESTATIPO FRETAMENTOCATEGORIA FROTACATEGORIA "
        "FROTACUSTOCATEGORIA FROTADESPESACATEGORIA FROTAMARCA FROTAMODELO FROTAPNEUBORRACHA FROTAPNEUCATEGORIA "
        "FROTAPNEUCONSTRUCAO FROTAPNEUDESENHO FROTAPNEUDIMENSAO FROTAPNEULONA FROTAPNEUMARCA FROTAPNEUMODELO "
        "FROTAPNEUPERIMETRO FROTAPNEUPOSICAO FROTASAIDACATEGORIA FROTASERVICOSTATUS FROTATIPOVEICULO "
        "IMOVELCARACTERISTICA IMOVELCATEGORIA IMOVELTIPO LIGACATEGORIA LINHACATEGORIA LINHAINSTITUICAO "
        "LINHAITINERARIO LINHALINHA ORDEMSERVICOSTATUSSTATUS PESSOACATEGORIA PESSOACLASSIFICA PESSOAMENSAGEMSTATUS "
        "PRODUTOCATEGORIA PRODUTOFABRICANTE PRODUTOSETOR PRODUTOTOQUECATEG PRODUTOUNIDADE DOCEMITIDO FROTAKM IBPT "
        "IMPORTA LEMBRETE LOGDB LOGSIS LOGSPEED LOGDFE PDVLOG PRODUTOESTOQUE PRODUTOEMPRESA SEMAFORO SISTEMA "
        "SISTEMADELETE USUARIOLOGADO").split(QLatin1Char(' '));
    return names;
}

// ---------------------------------------------------------------------------------------------
TdmDados* dmDados() { return gDados; }

// Registers itself in gDados before anything else, so code reached during start-up can find the
// module through dmDados(); with runStartup false the object is built without running the start-up
// sequence.
TdmDados::TdmDados(QObject* parent, bool runStartup)
    : QObject(parent), zConnection(std::make_shared<TBVConnection>()), zSite(std::make_shared<TBVConnection>())
{
    gDados = this;
    // The logged-user row belongs to the connection: written again after every connect.
    zConnection->AfterConnect = [this] { LoginDatabase(); };
    zConnection->ClientCodepage = QStringLiteral("UTF8");
    zConnection->Protocol = QStringLiteral("firebird");
    zSite->ClientCodepage = QStringLiteral("utf8");
    zSite->Protocol = QStringLiteral("mysql");
    // The whole start-up sequence runs inside the constructor, so the object is complete only
    // after it returns.
    if (runStartup) DataModuleCreate();
}

// The managers go first; AfterConnect is cleared because the connection is shared and its callback
// captures this, so a later connect must not reach a destroyed module.
TdmDados::~TdmDados()
{
    DataModuleDestroy();
    zConnection->AfterConnect = nullptr;
    if (zSite->Connected()) zSite->Disconnect();
    if (zConnection->Connected()) zConnection->Disconnect();
    // Cleared only if no newer module has taken the global slot.
    if (gDados == this) gDados = nullptr;
}

void TdmDados::DataModuleDestroy()
{
    DBManager.reset();
    SiteManager.reset();
}

bool TdmDados::IsDev()
{
    // Development mode is marked by the presence of dev.ini; false is the fallback handed to
    // guarded.
    return guarded(false, [&] { return IniExists(QStringLiteral("dev.ini")); });
}

// Reference count for the site connection: each open adds one and each close takes one away; the
// first open connects and the return to zero disconnects, so open, open, close leaves it
// connected.
void TdmDados::ConexaoSite(bool open)
{
    guarded([&] {
        SiteRefCount += open ? 1 : -1;
        if (SiteRefCount == 0 && zSite->Connected())
            zSite->Disconnect();
        else if (SiteRefCount > 0 && !zSite->Connected())
            zSite->Connect();
    });
}

// Reads section "site" of site.ini into a new MySQL manager that shares zSite; the stored password
// is deciphered only when present.
void TdmDados::CreateSiteManager()
{
    guarded([&] {
        const QString file = QString::fromLatin1(SiteArquivo);
        const QString section = QStringLiteral("site");
        auto m = std::make_unique<TBVDBManager>();
        m->Connection = zSite;
        m->Protocol = QStringLiteral("mysql");
        // Kept for the settings: the MariaDB client library is linked in.
        m->LibraryLocation = QStringLiteral("libmariadb.so.3");
        m->Port = IniLoadInteger(file, section, QStringLiteral("Port"), 0);
        m->HostName = IniLoadString(file, section, QStringLiteral("Host"), QString());
        m->Database = IniLoadString(file, section, QStringLiteral("Database"), QString());
        m->User = IniLoadString(file, section, QStringLiteral("User"), QString());
        const QString password = IniLoadString(file, section, QStringLiteral("Password"), QString());
        m->Password = password.isEmpty() ? QString() : Decrypt(password);
        m->ApplyConfigMySQL();
        // Assigned only after every setting is applied, so a failure inside leaves the previous
        // SiteManager in place.
        SiteManager = std::move(m);
    });
}

// Deletes old log rows after the user logs in: cfgLogApagarDias drives LOGDB, LOGSIS and LOGSPEED,
// and cfgLogApagarDiasComandas drives PDVLOG.
void TdmDados::CleanLogs()
{
    guarded([&] {
        // One setting's clean-up; a bad value keeps the logs, an error never ends the start-up.
        auto clean = [&](const QString& key, const std::vector<std::pair<QString, QString>>& tables) {
            guardedNoDepth([&] {
                const QString value = DataConfigValue(key);
                // The value "0" keeps the logs without any trace message.
                if (value == QLatin1String("0")) return;
                double days = 0;
                if (!LogApagarDias(value, days)) {
                    TraceMessage(QStringLiteral("datamodule"), QString(), QStringLiteral("CleanLogs"),
                                 QStringLiteral("valor \"") + value + QStringLiteral("\" de ") + key
                                     + QStringLiteral(" não é um número de dias maior que zero; logs mantidos"));
                    return;
                }
                for (const auto& [table, column] : tables) {
                    TraceStartupLine(QStringLiteral("efetuando limpeza de ") + table, 1);
                    // With cfgLogApagarDias set to 30, LOGDB loses every row whose LOD_DATA is
                    // earlier than CURRENT_DATE - 30; the day count is bound as a parameter, not
                    // written into the text.
                    DBManager->ExecuteSQL(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + column
                                              + QStringLiteral(" < CURRENT_DATE - CAST(:DIAS AS DOUBLE PRECISION)"),
                                          {{QStringLiteral("DIAS"), days}});
                }
            });
        };
        TraceStartupLine(QStringLiteral("efetuando limpeza de logs"), 1);
        clean(QStringLiteral("cfgLogApagarDias"), {{QStringLiteral("LOGDB"), QStringLiteral("LOD_DATA")},
                                                   {QStringLiteral("LOGSIS"), QStringLiteral("LOS_DATA")},
                                                   {QStringLiteral("LOGSPEED"), QStringLiteral("LOS_DATA")}});
        clean(QStringLiteral("cfgLogApagarDiasComandas"), {{QStringLiteral("PDVLOG"), QStringLiteral("PDL_DATA")}});
    });
}

// Asks the application to end and records the exit code; runStartup and DataModuleCreate read
// terminated_ to stop the sequence.
void TdmDados::Terminate(int exitCode)
{
    ApplicationTerminate();
    terminated_ = true;
    exitCode_ = exitCode;
}

// Runs the start-up sequence and decides how it ended: a termination or a completed login ends
// quietly, anything else shows one error dialog and closes the program with exit code 1.
void TdmDados::DataModuleCreate()
{
    loginCompleted_ = false;
    bool errorShown = false;
    guarded([&] {
        try {
            runStartup();
        } catch (const EAbort&) {
            // An abort is rethrown without being counted as an error already shown.
            throw;
        } catch (...) {
            // Counted as shown unless TraceNoDialog is set, so the generic dialog below is not
            // added on top of it.
            errorShown = !TraceNoDialog;
            throw;
        }
    });
    // Catches an end of the program requested through the application without Terminate having
    // been called.
    if (!terminated_ && ApplicationTerminated()) Terminate(0);
    if (terminated_ || loginCompleted_) return;
    // The services mode has no login: a failure ends the sequence and its window opens all the same.
    if (StartModeFromArguments() == TStartMode::Tools) return;
    if (!errorShown)
        DialogError(QStringLiteral("Não foi possível concluir a inicialização do sistema, ele será encerrado!"));
    failClosed();
}

// Traces the interruption and ends the program with exit code 1.
void TdmDados::failClosed()
{
    TraceStartupLine(QStringLiteral("erro: inicialização interrompida"), 2);
    Terminate(1);
}

// The start-up order: server service, database file, connection, schema, first data, version
// upgrade, settings, then login by start mode and the work that needs a logged-in user.
void TdmDados::runStartup()
{
    const TDataModuleServices& services = DataModuleServices();
    auto line = [](const QString& text) { TraceStartupLine(text, 1); };
    // True when a step asked the program to end.
    auto stopped = [&] {
        if (!terminated_ && ApplicationTerminated()) Terminate(0);
        return terminated_;
    };

    // 1. The Firebird server of the server machine.
    if (data_servidor()) {
        // Each service-control hook is used when set, otherwise the matching Firebird function.
        const bool running = gServiceControl.Running ? gServiceControl.Running() : FirebirdRunning();
        if (!running) {
            line(QStringLiteral("instalando serviço do firebird..."));
            // The service is removed, installed again and started only when the server is not
            // already running.
            gServiceControl.Uninstall ? gServiceControl.Uninstall() : FirebirdUninstallService();
            gServiceControl.Install ? gServiceControl.Install() : FirebirdInstallService();
            gServiceControl.Start ? gServiceControl.Start() : FirebirdStartService();
        }
    }
    // 2.
    line(QStringLiteral("cria base de dados - CreateDatabase"));
    CreateDatabase();
    // 3.
    line(QStringLiteral("abrindo conexão com a base de dados"));
    // A fresh manager on the shared connection; its Server flag follows the machine's role from
    // data_servidor.
    DBManager = std::make_unique<TBVDBManager>();
    DBManager->Connection = zConnection;
    DBManager->Database = FirebirdDatabase;
    DBManager->LibraryLocation = DataClientLibraryLocation(QCoreApplication::applicationDirPath());
    DBManager->Server = data_servidor();
    DBManager->Connect(0);
    if (stopped()) return;
    // Checked after the stop test, so a connection cut short by a termination request raises no
    // error.
    if (!zConnection->Connected()) RaiseError(QStringLiteral("Não foi possível conectar à base de dados!"));
    // 4.
    line(QStringLiteral("cria estrutura da base de dados - CreateStructure"));
    // Does nothing unless CreateDatabase made a new file in this run.
    CreateStructure();
    // 5. First data: the copy of "OLD.FDB" or the seed.
    if (!FirstData()) {
        if (!terminated_) Terminate(0);
        return;
    }
    if (stopped()) return;
    // 6-8. Version.
    line(QStringLiteral("corrigindo problemas de versão - SisCorrige"));
    SisCorrige();
    line(QStringLiteral("atualiza base de dados - UpdateDatabase"));
    UpdateDatabase();
    line(QStringLiteral("verificando se está atualizado - SisPodeExecutar"));
    SisPodeExecutar();
    if (stopped()) return;
    // 9-11. Settings.
    line(QStringLiteral("carrega configurações (ajustes.xml)"));
    if (services.AjusteSetDefaultValues) services.AjusteSetDefaultValues();
    line(QStringLiteral("aplica configurações"));
    if (services.AjusteApplyAllAjustes) services.AjusteApplyAllAjustes();
    line(QStringLiteral("aplica configurações locais"));
    if (services.SetDefaultPageType) services.SetDefaultPageType();
    if (stopped()) return;
    // 12. By start mode.
    const TStartMode mode = StartModeFromArguments();
    // Ponto mode needs cfgPontoRapido: it skips the user login, log clean-up, LoginDatabase and
    // the remaining steps, and counts as a completed login.
    if (mode == TStartMode::Ponto) {
        if (!DataConfigValueBool(QStringLiteral("cfgPontoRapido"))) {
            TraceStartupLine(QStringLiteral("erro: ponto rápido não autorizado!"), 2);
            DialogError(QStringLiteral("O sistema foi iniciado em modo \"Ponto Rápido\", porém não foi autorizado o uso deste "
                                       "modo nas configurações, por isso será interrompido!"));
            Terminate(0);
            return;
        }
        loginCompleted_ = true;
        return;
    }
    if (mode == TStartMode::Tools) {
        const QString id = QStringLiteral("IDDEFAULT");
        // All three key values are set to IDDEFAULT, so LoginDatabase writes a logged-user row
        // without a real user.
        SetLoginKeys({id, id, id});
        line(QStringLiteral("aplicando login ao banco de dados"));
        LoginDatabase();
        loginCompleted_ = true;
        return;
    }
    // 13. The login of the main and point-of-sale modes.
    line(QStringLiteral("login de usuário"));
    // Main and point-of-sale modes cannot go on without the user module's login hook.
    if (!services.UsuarioLogin) RaiseError(QStringLiteral("O login de usuário não está disponível nesta versão do sistema!"));
    // A false answer from the login hook ends the program with code 0.
    if (!services.UsuarioLogin()) {
        if (!terminated_) Terminate(0);
        return;
    }
    if (stopped()) return;
    // Set before the later steps, so an error from here on no longer makes DataModuleCreate show
    // the generic dialog and close the program.
    loginCompleted_ = true;
    // 14-15.
    CleanLogs();
    // 16.
    line(QStringLiteral("aplicando login ao banco de dados"));
    LoginDatabase();
    // 17.
    line(QStringLiteral("ajustando relatórios"));
    if (services.EmpresaAdjustReport) services.EmpresaAdjustReport();
    // 18-19.
    line(QStringLiteral("calculado faltas dos últimos 30 dias"));
    // Runs the absence check from thirty days ago up to yesterday.
    DBManager->ExecuteSQL(QStringLiteral("EXECUTE PROCEDURE SP_CHECKFALTADIA(CURRENT_DATE-30, CURRENT_DATE-1)"));
    line(QStringLiteral("recalculando juros dos contratos"));
    DBManager->ExecuteSQL(QStringLiteral("EXECUTE PROCEDURE SP_CONTRATOPARCELA_ATUALIZA"));
    // 20.
    line(QStringLiteral("verificando validade do certificado"));
    // The certificate is checked only when both hooks exist and the company gives a non-blank file
    // name.
    if (services.EmpresaGetCertFileName && services.AcbrCertificadoValidade) {
        const QString certFile = services.EmpresaGetCertFileName();
        if (!TextTrim(certFile).isEmpty()) services.AcbrCertificadoValidade(certFile, true);
    }
    // 21.
    line(QStringLiteral("testando se o pdv está aberto"));
    // A false answer from the till check ends the program with code 0.
    if (services.PDVTestaPDVAberto && !services.PDVTestaPDVAberto()) {
        if (!terminated_) Terminate(0);
        return;
    }
    if (stopped()) return;
    // 22. The site manager; its connection opens on demand (ConexaoSite).
    CreateSiteManager();
}

// ---------------------------------------------------------------------------------------------
// Creation of the database and its schema.

namespace {

// Whether an existing database file was left by an interrupted creation: it has no completion mark
// and holds no company. Any doubt (the file cannot be opened or read) answers false: the file is
// never touched then.
bool DatabaseFileIncomplete(const QString& fileName)
{
    // Opens the file with a private probe manager; every failure inside answers false, so the
    // caller never moves the file on doubt.
    return guardedNoDepth(false, [&] {
        // The file is opened with the embedded engine, else through the local server.
        TBVDBManager probe;
        probe.Database = fileName;
        probe.Server = true;
        bool connected = false;
        // The empty host name is tried first, then the local address; the first that connects is
        // kept.
        for (const QString& host : {QString(), QStringLiteral("127.0.0.1")}) {
            probe.HostName = host;
            probe.ApplyConfigFirebird();
            try {
                probe.Connection->Connect();
                connected = true;
                break;
            } catch (const std::exception&) {
            }
        }
        if (!connected) return false;
        // Disconnects the probe on every return below.
        struct Close {
            TBVDBManager& m;
            ~Close() { m.Connection->Disconnect(); }
        } close{probe};
        bool ok = true;
        // With the mark table present, any mark row or a failed count means the file is complete
        // or unknown, and it is kept.
        if (probe.TableExists(QString::fromLatin1(SchemaMarkTable))) {
            const int marks = probe.GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM SISTEMAESTRUTURA"), {}, &ok);
            if (!ok || marks > 0) return false;
        }
        // Without the mark, a file that holds a company is still never touched.
        if (!probe.TableExists(QStringLiteral("EMPRESA"))) return true;
        const int companies = probe.GetValueInteger(QStringLiteral("SELECT COUNT(*) FROM EMPRESA"), {}, &ok);
        return ok && companies == 0;
    });
}

}  // namespace

// Only the server machine creates the database; an existing complete file is left alone, and
// DatabaseCreated tells CreateStructure whether to build the schema.
void TdmDados::CreateDatabase()
{
    guarded([&] {
        DatabaseCreated = false;
        if (!data_servidor()) return;
        const QString db = FirebirdDatabase;
        if (QFileInfo::exists(db)) {
            if (!DatabaseFileIncomplete(db)) return;
            // Keep the interrupted file aside, never over an older one.
            QString aside = db + QStringLiteral(".incompleto");
            for (int n = 1; QFileInfo::exists(aside); ++n) aside = db + QStringLiteral(".incompleto.") + QString::number(n);
            if (!QFile::rename(db, aside))
                RaiseError(QStringLiteral("Não foi possível renomear a base de dados incompleta ") + db + QStringLiteral("!"));
            TraceMessage(QStringLiteral("datamodule"), QString(), QStringLiteral("CreateDatabase"),
                         QStringLiteral("base de dados incompleta renomeada para ") + aside);
        }
        FirebirdCreateDatabase();
        // True only when the engine actually left the file in place.
        DatabaseCreated = QFileInfo::exists(db);
    });
}

// Builds the schema of a newly created database from COMMAND_LIST.txt, then descriptions and
// triggers, and writes the completion mark last, so an interruption anywhere before it leaves a
// file that the next start renames and creates again.
void TdmDados::CreateStructure()
{
    guarded([&] {
        if (!DatabaseCreated) return;
        TBVDBManager& m = *DBManager;
        const QString listPath = FileDirSQL() + QStringLiteral("COMMAND_LIST.txt");
        if (!QFileInfo::exists(listPath))
            RaiseError(QStringLiteral("O arquivo ") + listPath + QStringLiteral(" não foi encontrado!"));
        const QStringList lines = SchemaCommandLines(FileRead(listPath));
        {
            ProgressScope progress;
            progress->StartProgress(QStringLiteral("CRIANDO BASE DE DADOS"), true, int(lines.size()));
            int counter = 0;
            for (const QString& line : lines) {
                // Split at the first colon only, so "CMD: SET GENERATOR G TO 1;" gives kind "CMD"
                // and the whole statement as argument, colons inside it included.
                const int colon = int(line.indexOf(QLatin1Char(':')));
                const QString kind = TextUpperCase(line.left(colon));
                const QString argument = TextTrim(line.mid(colon + 1));
                if (kind == QLatin1String("SCR")) {
                    progress->StatusProgress(SchemaScriptStatus(argument), counter++);
                    const QString path = FileDirSQL() + argument;
                    // A missing script file shows an error and the remaining lines still run.
                    if (QFileInfo::exists(path))
                        m.ExecuteSQL(FileRead(path));
                    else
                        DialogError(QStringLiteral("O arquivo ") + path + QStringLiteral(" não foi encontrado!"));
                } else if (kind == QLatin1String("CMD")) {
                    progress->StatusProgress(SchemaCommandStatus(argument), counter++);
                    m.ExecuteSQL(argument);
                }
            }
        }
        CreateDescriptions();
        CreateLogTriggers();
        CreateSincroTriggers();
        // The completion mark: the creation ran to its end.
        if (!m.TableExists(QString::fromLatin1(SchemaMarkTable))) m.ExecuteSQL(kMarkCreate);
        // Matching on SIE_UUID keeps a single row 'ESTRUTURA', updated with the program version
        // whenever the schema is rebuilt.
        m.ExecuteSQL(QStringLiteral("UPDATE OR INSERT INTO SISTEMAESTRUTURA (SIE_UUID, SIE_DATAHORA, SIE_VERSAO) "
                                    "VALUES ('ESTRUTURA', CURRENT_TIMESTAMP, :VERSAO) MATCHING (SIE_UUID)"),
                     {{QStringLiteral("VERSAO"), SisVersaoProgramaStr()}});
    });
}

// ---------------------------------------------------------------------------------------------
// Synchronisation and audit triggers, descriptions, logged-user row.

void TdmDados::CreateSincroTriggers()
{
    // Prepares the delete log table and its extra columns, gives every eligible table a
    // SINCRO_DATAHORA column and a sync trigger, then removes the SISTEMACHANGE and SISTEMACHECK
    // objects.
    guarded([&] {
        TBVDBManager& m = *DBManager;
        if (!m.TableExists(QStringLiteral("SISTEMADELETE"))) m.ExecuteSQL(kSistemaDeleteCreate);
        for (const auto& [column, type] : kSistemaDeleteExtra) {
            if (!m.FieldExists(QString::fromLatin1(column), QStringLiteral("SISTEMADELETE")))
                m.ExecuteSQL(QStringLiteral("ALTER TABLE SISTEMADELETE ADD ") + QString::fromLatin1(column) + QLatin1Char(' ')
                             + QString::fromLatin1(type));
        }
        // SISTEMA is excluded from triggers but still gets the column, stamped now for its
        // existing rows.
        if (!m.FieldExists(QStringLiteral("SINCRO_DATAHORA"), QStringLiteral("SISTEMA"))) {
            m.ExecuteSQL(QStringLiteral("ALTER TABLE SISTEMA ADD SINCRO_DATAHORA TIMESTAMP default current_timestamp"));
            m.ExecuteSQL(QStringLiteral("UPDATE SISTEMA SET SINCRO_DATAHORA = CURRENT_TIMESTAMP"));
        }
        const QStringList tables = NameLines(m.GetTableNames());
        {
            ProgressScope progress;
            progress->StartProgress(QStringLiteral("CRIANDO TRIGGERS PARA SINCRONIZAÇÃO"), true, int(tables.size()));
            for (int i = 0; i < tables.size(); ++i) {
                const QString& t = tables[i];
                progress->StatusProgress(QStringLiteral("Processando tabela ") + t, i + 1);
                const QString trigger = QStringLiteral("TR_") + t + QStringLiteral("_SINCRO");
                // The drop comes before the exclusion test, so excluded tables lose any trigger
                // left from earlier.
                if (m.TriggerExists(trigger)) m.ExecuteSQL(QStringLiteral("DROP TRIGGER ") + trigger);
                if (SincroExcludedTables().contains(TextUpperCase(TextTrim(t)))) continue;
                if (!m.FieldExists(QStringLiteral("SINCRO_DATAHORA"), t)) {
                    // The table's triggers are off while the column is added and filled, so the
                    // mass update fires none of them; Reenable turns them back on even when a
                    // statement throws.
                    m.EnableTriggers(false, t);
                    struct Reenable {
                        TBVDBManager& m;
                        const QString& t;
                        ~Reenable() { m.EnableTriggers(true, t); }
                    } reenable{m, t};
                    m.ExecuteSQL(QStringLiteral("ALTER TABLE ") + t
                                 + QStringLiteral(" ADD SINCRO_DATAHORA TIMESTAMP default current_timestamp"));
                    m.ExecuteSQL(QStringLiteral("COMMENT ON COLUMN ") + t
                                 + QStringLiteral(".SINCRO_DATAHORA IS 'DATA/HORA ÚLTIMA ALTERAÇÃO'"));
                    m.ExecuteSQL(QStringLiteral("UPDATE ") + t + QStringLiteral(" SET SINCRO_DATAHORA = CURRENT_TIMESTAMP"));
                }
                // Tables whose key has no field or more than two fields get no sync trigger; their
                // old one is already dropped.
                const QStringList keys = NameLines(m.GetKeyFieldNames(t));
                if (keys.size() == 1)
                    m.ExecuteSQL(SincroTriggerText(t, keys[0]));
                else if (keys.size() == 2)
                    m.ExecuteSQL(SincroTriggerText(t, keys[0], keys[1]));
            }
        }
        if (m.TriggerExists(QStringLiteral("TR_SISTEMACHANGE_PRIORIDADE")))
            m.ExecuteSQL(QStringLiteral("DROP TRIGGER TR_SISTEMACHANGE_PRIORIDADE"));
        if (m.TriggerExists(QStringLiteral("TR_SISTEMACHANGE_DUPLICATE")))
            m.ExecuteSQL(QStringLiteral("DROP TRIGGER TR_SISTEMACHANGE_DUPLICATE"));
        if (m.TableExists(QStringLiteral("SISTEMACHANGE"))) {
            // The procedure is dropped before the table it refers to, as Firebird refuses to drop
            // a table that a procedure still uses.
            m.ExecuteSQL(QStringLiteral("DROP PROCEDURE SP_SISTEMACHANGE"));
            m.ExecuteSQL(QStringLiteral("DROP TABLE SISTEMACHANGE"));
        }
        if (m.TableExists(QStringLiteral("SISTEMACHECK"))) m.ExecuteSQL(QStringLiteral("DROP TABLE SISTEMACHECK"));
    });
}

// For each table both audit trigger names in use, LOG_<t> and TR_<t>_LOGDB, are dropped; tables
// not excluded then get the PSQL text that SP_LOG returns for them, executed as is.
void TdmDados::CreateLogTriggers()
{
    guarded([&] {
        TBVDBManager& m = *DBManager;
        const QStringList tables = NameLines(m.GetTableNames());
        ProgressScope progress;
        progress->StartProgress(QStringLiteral("CRIANDO TRIGGERS PARA LOGS"), true, int(tables.size()));
        for (int i = 0; i < tables.size(); ++i) {
            const QString& t = tables[i];
            progress->StatusProgress(QStringLiteral("Processando tabela ") + t, i + 1);
            if (m.TriggerExists(QStringLiteral("LOG_") + t)) m.ExecuteSQL(QStringLiteral("DROP TRIGGER LOG_") + t);
            if (m.TriggerExists(QStringLiteral("TR_") + t + QStringLiteral("_LOGDB")))
                m.ExecuteSQL(QStringLiteral("DROP TRIGGER TR_") + t + QStringLiteral("_LOGDB"));
            if (LogExcludedTables().contains(t)) continue;
            m.ExecuteSQL(m.GetValueString(QStringLiteral("SELECT PSQL FROM SP_LOG(") + Quoted(t) + QStringLiteral(")")));
        }
    });
}

// Modules lacking a main instance, Start or UpdateDBDescriptions are skipped; the others are
// started before their descriptions are written, with the form name shown in the progress window.
void TdmDados::CreateDescriptions()
{
    guarded([&] {
        const std::vector<TBVDescribedModule> modules = gLiveModulesProvider ? gLiveModulesProvider()
                                                                             : std::vector<TBVDescribedModule>();
        ProgressScope progress;
        progress->StartProgress(QStringLiteral("AJUSTANDO DESCRIÇÕES"), true, int(modules.size()));
        for (size_t i = 0; i < modules.size(); ++i) {
            const TBVDescribedModule& mod = modules[i];
            progress->StatusProgress(QStringLiteral("Ajustando descrições..."), int(i) + 1);
            if (!mod.MainInstance || !mod.Start || !mod.UpdateDBDescriptions) continue;
            mod.Start();
            progress->StatusProgress(QStringLiteral("Ajustando descrições em ") + (mod.FormName ? mod.FormName() : QString())
                                         + QStringLiteral(" ..."),
                                     int(i) + 1);
            mod.UpdateDBDescriptions();
        }
    });
}

// Replaces the single USUARIOLOGADO row with the current keys; it does nothing while the user id
// is blank.
void TdmDados::LoginDatabase()
{
    guarded([&] {
        const TBVLoginKeys keys = LoginKeys();
        if (TextTrim(keys.UsuarioUUID).isEmpty()) return;
        QVariant till;   // NULL unless the employee has an open till session
        if (!keys.FuncionarioUUID.isEmpty() && gOpenTillProvider) {
            const QString t = gOpenTillProvider(keys.FuncionarioUUID);
            if (!t.isEmpty()) till = t;
        }
        // Company and employee go in as empty text when null, whereas PDV_UUID stays NULL when no
        // till is open.
        TBVDBManager& m = *DBManager;
        // One unit of work: the row is replaced, or left as it was.
        TBVTransaction tr(m.Connection);
        // Each failure returns before Commit, so the transaction is not committed and the earlier
        // row is kept.
        if (!m.ExecuteSQL(QStringLiteral("DELETE FROM USUARIOLOGADO"))) return;
        if (!m.ExecuteSQL(QStringLiteral("INSERT INTO USUARIOLOGADO (USU_UUID, EMP_UUID, FUN_UUID, PDV_UUID) "
                                         "VALUES (:USU_UUID, :EMP_UUID, :FUN_UUID, :PDV_UUID)"),
                          {{QStringLiteral("USU_UUID"), keys.UsuarioUUID},
                           {QStringLiteral("EMP_UUID"), NotNull(keys.EmpresaUUID)},
                           {QStringLiteral("FUN_UUID"), NotNull(keys.FuncionarioUUID)},
                           {QStringLiteral("PDV_UUID"), till}}))
            return;
        tr.Commit();
    });
}

// ---------------------------------------------------------------------------------------------
// Upgrades.

void TdmDados::UpdateDatabase()
{
    // Runs only when update.sql is in the update folder; only the server machine applies scripts,
    // while other machines just remove the marker.
    guarded([&] {
        const QString marker = FileDirUpdate() + QStringLiteral("update.sql");
        if (!QFileInfo::exists(marker)) return;
        const bool server = data_servidor();
        if (server) {
            const QString autosearch = FileDirConfigura() + QStringLiteral("autosearch.ini");
            if (QFileInfo::exists(autosearch)) QFile::remove(autosearch);
            // Files run in the order SisUpdateFiles gives; with the database at build 100 and the
            // program at 105, files for builds 101 and 103 run and are stamped, while 107 is
            // skipped and deleted.
            const QStringList files = SisUpdateFiles(FileDirUpdate());
            TBVDBManager& m = *DBManager;
            bool failed = false;
            {
                ProgressScope progress;
                progress->StartProgress(QStringLiteral("ATUALIZANDO BASE DE DADOS"), true, int(files.size()));
                for (int i = 0; i < files.size() && !failed; ++i) {
                    const QString name = QFileInfo(files[i]).fileName();
                    int v1 = 0, v2 = 0, build = 0;
                    SisUpdateFileName(name, v1, v2, build);
                    const int current = SisVersaoNum(3);
                    if (current < build && build <= SisVersaoPrograma3) {
                        progress->StatusProgress(QStringLiteral("processando ") + name, i + 1);
                        for (const QString& statement : SisUpdateStatements(FileRead(files[i]))) {
                            // The first failing statement stops the loop, and no later file runs.
                            if (!m.ExecuteSQL(statement)) {
                                failed = true;
                                break;
                            }
                        }
                        // A script that did not run to its end is not stamped: the next start tries again.
                        if (!failed && !SisUpdateVersaoDB(v1, v2, build)) failed = true;
                    } else {
                        progress->StatusProgress(QStringLiteral("pulando ") + name, i + 1);
                        if (build > SisVersaoPrograma3) QFile::remove(files[i]);
                    }
                }
            }
            if (failed) {
                TraceMessage(QStringLiteral("datamodule"), QString(), QStringLiteral("UpdateDatabase"),
                             QStringLiteral("atualização interrompida; update.sql mantido para a próxima inicialização"));
                return;
            }
            // When the final stamp fails, update.sql is kept too.
            if (!SisUpdateVersaoDB(0, 0, 0)) return;
        }
        QFile::remove(marker);
        // After a successful upgrade on the server, descriptions and triggers are rebuilt to
        // follow the new schema.
        if (server) {
            CreateDescriptions();
            CreateLogTriggers();
            CreateSincroTriggers();
        }
    });
}

// ---------------------------------------------------------------------------------------------
// First data.

TDatabaseEmptiness TdmDados::DatabaseEmptiness()
{
    // Counts the companies: zero means Empty, a failed count or an error means Unknown.
    return guarded(TDatabaseEmptiness::Unknown, [&] {
        bool ok = false;
        const double n = DBManager->GetTotalValue(QStringLiteral("SELECT COUNT(EMP_UUID) FROM EMPRESA"), {}, &ok);
        if (!ok) return TDatabaseEmptiness::Unknown;
        return n == 0 ? TDatabaseEmptiness::Empty : TDatabaseEmptiness::NotEmpty;
    });
}

bool TdmDados::DatabaseIsEmpty() { return DatabaseEmptiness() == TDatabaseEmptiness::Empty; }

// Seeds an empty database through SP_STARTDATABASE; a non-empty one passes, and an unknown state
// or a failed seeding ends the program with code 1.
bool TdmDados::StartDatabase()
{
    return guarded(true, [&] {
        const TDatabaseEmptiness state = DatabaseEmptiness();
        if (state == TDatabaseEmptiness::NotEmpty) return true;
        if (state == TDatabaseEmptiness::Unknown) {
            DialogError(QStringLiteral("Não foi possível verificar se a base de dados está vazia, a inicialização foi interrompida!"));
            Terminate(1);
            return false;
        }
        QString segmento;
        // The segment comes from segmento.ini (section PADRAO) and, when blank, from the chooser;
        // a blank answer returns false without Terminate.
        if (IniExists(QStringLiteral("segmento.ini")))
            segmento = IniLoadString(QStringLiteral("segmento.ini"), QStringLiteral("PADRAO"), QStringLiteral("segmento"), QString());
        if (TextTrim(segmento).isEmpty()) {
            segmento = gSegmentChooser ? gSegmentChooser() : QString();
            if (TextTrim(segmento).isEmpty()) return false;
        }
        // The access codes go in as digests made with the installation's salt (stored first).
        const QString salt = AccessSalt(*DBManager);
        // An empty salt skips the procedure and counts as a failed seeding.
        const bool seeded = !salt.isEmpty() && DBManager->ExecuteSQL(
            QStringLiteral("EXECUTE PROCEDURE SP_STARTDATABASE(:SEGMENTO, :SENHA1, :SENHA2)"),
            {{QStringLiteral("SEGMENTO"), segmento},
             {QStringLiteral("SENHA1"), AccessCodeDigest(AcessoCodigoAdministrador(), salt)},
             {QStringLiteral("SENHA2"), AccessCodeDigest(AcessoCodigoMaster(), salt)}});
        if (!seeded) {
            // Never stamped: the next start finds the database empty and tries again.
            DialogError(QStringLiteral("Falha ao iniciar a base de dados, a inicialização foi interrompida!\r\n")
                        + DBManager->LastError());
            Terminate(1);
            return false;
        }
        // The version stamp is written only after a successful seeding.
        SisUpdateVersaoDB(0, 0, 0);
        return true;
    });
}

// Copies OLD.FDB from the database folder through a second manager holding the same connection
// settings; Close disconnects it on every exit.
void TdmDados::CopyOldDatabase()
{
    guarded([&] {
        // A second manager with its own connection, on the old file.
        TBVDBManager source;
        source.Database = QFileInfo(DBManager->Database).absolutePath() + QStringLiteral("/OLD.FDB");
        source.HostName = DBManager->HostName;
        source.Server = DBManager->Server;
        source.LibraryLocation = DBManager->LibraryLocation;
        source.Password = DBManager->Password;
        source.Port = DBManager->Port;
        source.Protocol = DBManager->Protocol;
        source.User = DBManager->User;
        source.ApplyConfigFirebird();
        source.Connection->Connect();
        struct Close {
            TBVDBManager& m;
            ~Close() { m.Connection->Disconnect(); }
        } close{source};
        // Checked after the old file is opened, so an unset pump raises with the source already
        // connected.
        if (!gDataPump) RaiseError(QStringLiteral("A cópia de base de dados não está disponível nesta versão!"));
        gDataPump(source, *DBManager);
    });
}

// Decides the first data: a non-empty database passes, an unknown state ends the program with code
// 1, OLD.FDB is copied when present, otherwise StartDatabase seeds it.
bool TdmDados::FirstData()
{
    return guarded(false, [&] {
        TraceStartupLine(QStringLiteral("verifica se a base está vazia - DatabaseIsEmpty"), 1);
        const TDatabaseEmptiness state = DatabaseEmptiness();
        if (state == TDatabaseEmptiness::NotEmpty) return true;
        if (state == TDatabaseEmptiness::Unknown) {
            DialogError(QStringLiteral("Não foi possível verificar se a base de dados está vazia, a inicialização foi interrompida!"));
            Terminate(1);
            return false;
        }
        TraceStartupLine(QStringLiteral("verifica existência de base antiga"), 1);
        if (QFileInfo::exists(QFileInfo(DBManager->Database).absolutePath() + QStringLiteral("/OLD.FDB"))) {
            TraceStartupLine(QStringLiteral("base antiga existe, iniciando data pump"), 1);
            CopyOldDatabase();
            return true;
        }
        TraceStartupLine(QStringLiteral("base antiga não existe, inicializando nova base de dados - StartDatabase"), 1);
        if (StartDatabase()) return true;
        // A seeding stopped without a termination, such as no segment chosen, ends the program
        // with code 0.
        if (!terminated_) Terminate(0);
        return false;
    });
}
