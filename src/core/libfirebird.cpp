/*
 * Drives a Firebird database and a private server for this installation through the Firebird*
 * settings globals: database file, user, port, tool search path and execute mode. Backup, restore,
 * repair and compaction run gbak and gfix as separate processes with credentials in their
 * environment, restore into a ".restore" work file beside the database, check that it opens
 * through the client library, and only then swap it in. The server runs from FirebirdServerRoot
 * under the install root and is tracked through a pid file checked against the server binary plus
 * a TCP probe of the port. FileDirInit must have set the install root first, and
 * FirebirdInstallService must have written the configuration before FirebirdStartService starts
 * anything.
 */
#include "libfirebird.h"

#include "libDialogSeam.h"
#include "libText.h"
#include "libcrypt.h"
#include "libfiles.h"
#include "libinifile.h"
#include "libprocess.h"
#include "libsystem.h"
#include "libtrace.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>

#include <firebird/Interface.h>

#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

// Semicolon-separated folders searched for gbak, gfix, isql-fb and the server binary; see
// toolFolder.
QString FirebirdSearchPath;
QString FirebirdDatabase;
QString FirebirdInstance = QStringLiteral("DefaultInstance");
QString FirebirdUser = QStringLiteral("SYSDBA");
QString FirebirdProtocol = QStringLiteral("firebird");
// The one TCP port used by the private server, the liveness probe, connection strings, firewall
// rules and the services entry.
int FirebirdPort = 3067;
// Tool runs go ahead only for 0 to 3; modes 2 and 3 also write each tool's output to a log in the
// Logs folder.
int FirebirdExecuteMode = 0;
// The file FirebirdAddWindowsServiceList edits; a global so another path can be set.
QString FirebirdServicesFile = QStringLiteral("/etc/services");

namespace {

// Every liveness check compares a process's executable with this path, and FirebirdDirectory
// derives from it.
const QString kServerBinary = QStringLiteral("/usr/sbin/firebird");
const QString kSettingsFile = QStringLiteral("firebird.ini");
const QString kSettingsSection = QStringLiteral("Firebird");
// Returned when the settings file is missing or holds no stored password.
const QString kDefaultPassword = QStringLiteral("masterkey");
const QString kMsgInUse = QStringLiteral("O banco de dados está em uso, impossível executar restauração!");
const QString kMsgBackupFailed = QStringLiteral("O backup falhou, interrompendo processo!");
const QString kMsgRestoreFailed = QStringLiteral("A restauração falhou, o banco de dados original foi mantido!");
const QString kCRLF = QStringLiteral("\r\n");

// Switches of the tools; [DATABASE] and [BACKUPNAME] are the operands.
const QString kBackup = QStringLiteral("-b -v [DATABASE] [BACKUPNAME]");
const QString kBackupRepair = QStringLiteral("-b -g -v [DATABASE] [BACKUPNAME]");
// The page size of 16384 given on restore matches the one used when creating a database.
const QString kRestore = QStringLiteral("-rep -p 16384 -v [BACKUPNAME] [DATABASE]");
// gbak refuses -g (no garbage collection) on a restore: the repair restore goes without it.
const QString kRestoreRepair = QStringLiteral("-c -v -p 16384 [BACKUPNAME] [DATABASE]");
const QString kRestoreCompact = QStringLiteral("-rep -p 16384 -use_ [BACKUPNAME] [DATABASE]");
const QString kGfixCommit = QStringLiteral("-commit all [DATABASE]");
const QString kGfixMend = QStringLiteral("-mend -ignore -full [DATABASE]");

// When set, runCommand hands the firewall commands to it instead of running them.
TFirebirdCommandRunner gRunner;
// When set, replaces the effective user id test in isAdmin.
std::function<bool()> gAdminCheck;

// The hourglass for the length of a tool run.
class TWaitCursor {
public:
    // Only a GUI application has a cursor to change, so console runs skip it.
    TWaitCursor()
    {
        active_ = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
        if (active_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TWaitCursor()
    {
        if (active_) QGuiApplication::restoreOverrideCursor();
    }
private:
    bool active_ = false;
};

// Code points below 32 and 127 count as control characters.
bool hasControlChars(const QString& s)
{
    for (const QChar c : s)
        if (c.unicode() < 32 || c.unicode() == 127) return true;
    return false;
}

// A file operand of a tool: an absolute path (so it can never read as a switch) in an existing
// folder, without control characters.
void checkToolPath(const QString& path)
{
    // Only the parent folder must exist, so a backup or restore target not yet written passes.
    // "/srv/db/x.fdb" passes when /srv/db is a folder; "db/x.fdb" fails for its missing leading
    // slash.
    if (TextTrim(path).isEmpty() || !path.startsWith(QLatin1Char('/')) || hasControlChars(path)
        || !QFileInfo(QFileInfo(path).absolutePath()).isDir())
        RaiseError(QStringLiteral("Caminho inválido: \"%1\"").arg(path));
}

// Replaces what follows the name's last dot: "/srv/db/base.fdb" with ".old" gives
// "/srv/db/base.old". A name whose only dot is its first character is kept whole, so ".base" gives
// ".base.old".
QString changeExt(const QString& path, const QString& ext)
{
    const QFileInfo fi(path);
    const QString name = fi.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    return fi.path() + QLatin1Char('/') + base + ext;
}

// Words made only of plain characters stay as they are; others are single-quoted with each '
// turned into '\'', so it's becomes 'it'\''s' and an empty word becomes ''. The text is only shown
// to the user in dialogs, not run.
QString quoteForShell(const QString& arg)
{
    static const QString plain = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./:=@,+");
    bool ok = !arg.isEmpty();
    for (const QChar c : arg) ok = ok && plain.contains(c);
    if (ok) return arg;
    QString a = arg;
    a.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QLatin1Char('\'') + a + QLatin1Char('\'');
}

QString commandText(const QString& program, const QStringList& args)
{
    QStringList words{quoteForShell(program)};
    for (const QString& a : args) words << quoteForShell(a);
    return words.join(QLatin1Char(' '));
}

// Only root counts as administrator unless a check has been installed.
bool isAdmin() { return gAdminCheck ? gAdminCheck() : ::geteuid() == 0; }

// Zero means success; a failed run that still reports exit code 0 maps to -1, so a caller testing
// for 0 can't take it as success. A run is given 120000 ms.
int runCommand(const QString& program, const QStringList& args)
{
    if (gRunner) return gRunner(program, args);
    const TProcessResult r = ProcessRun(program, args, QProcessEnvironment(), QByteArray(), 120000);
    return r.ok() ? 0 : (r.exitCode == 0 ? -1 : r.exitCode);
}

// The folder the tools come from: the last item of the search path that holds Firebird tools,
// else none (the system folders).
QString toolFolder()
{
    // Every item is tested and a later match overwrites an earlier one, so "/opt/a;/opt/b" with
    // tools in both gives "/opt/b/". The break only leaves the tool loop of one folder.
    QString found;
    const QStringList items = FirebirdSearchPath.split(QLatin1Char(';'));
    for (const QString& raw : items) {
        const QString item = TextTrim(raw);
        if (item.isEmpty() || !QFileInfo(item).isDir()) continue;
        const QString folder = item.endsWith(QLatin1Char('/')) ? item : item + QLatin1Char('/');
        for (const char* tool : {"gbak", "gfix", "isql-fb", "firebird"}) {
            if (QFileInfo(folder + QLatin1String(tool)).isFile()) {
                found = folder;
                break;
            }
        }
    }
    return found;
}

// User and password reach the tools through ISC_USER and ISC_PASSWORD, so neither appears on their
// command line.
QProcessEnvironment toolEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), FirebirdUser);
    env.insert(QStringLiteral("ISC_PASSWORD"), FirebirdPassword());
    return env;
}

// An empty or wildcard bind address means no single address to aim at, so the loopback address is
// used to reach the server.
QString serverHost()
{
    const QString bind = FirebirdBindAddress();
    if (bind.isEmpty() || bind == QLatin1String("0.0.0.0") || bind == QLatin1String("*")) return QStringLiteral("127.0.0.1");
    return bind;
}

// True when a TCP connection opens within timeoutMs; abort drops it at once without a graceful
// close.
bool portAnswers(const QString& host, int port, int timeoutMs)
{
    QTcpSocket s;
    s.connectToHost(host, quint16(port));
    const bool ok = s.waitForConnected(timeoutMs);
    s.abort();
    return ok;
}

QString pidFile() { return FirebirdServerRoot() + QStringLiteral("firebird.pid"); }

// 0 when the pid file can't be read or holds no number.
qint64 serverPid()
{
    QFile f(pidFile());
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return QString::fromLatin1(f.readAll()).trimmed().toLongLong();
}

// An id counts only when its executable resolves to the server binary, so a stale pid file naming
// a reused process id is not taken for the server.
bool serverAlive(qint64 pid)
{
    if (pid <= 0) return false;
    const QString exe = ProcessExePath(pid);
    return !exe.isEmpty() && QFileInfo(exe).canonicalFilePath() == QFileInfo(kServerBinary).canonicalFilePath();
}

// The system's Firebird library folder (intl/, plugins/, firebird.msg).
QString systemFirebirdLib()
{
    // Tries /usr/lib/<each subfolder>/firebird/3.0/ and then /usr/lib/firebird/3.0/; the first
    // holding firebird.msg wins.
    QStringList candidates;
    for (const QString& arch : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        candidates << QStringLiteral("/usr/lib/%1/firebird/3.0/").arg(arch);
    candidates << QStringLiteral("/usr/lib/firebird/3.0/");
    for (const QString& c : candidates)
        if (QFileInfo(c + QStringLiteral("firebird.msg")).isFile()) return c;
    return QString();
}

// The plain text of a Firebird status vector.
QString statusText(Firebird::IStatus* status)
{
    // Longer messages are cut to fit this 2048-byte buffer.
    char buffer[2048];
    Firebird::IMaster* master = Firebird::fb_get_master_interface();
    master->getUtilInterface()->formatStatus(buffer, sizeof buffer, status);
    return QString::fromUtf8(buffer);
}

// A connection of the client library for the few checks of this unit.
class TFbAttachment {
public:
    // The throwing status wrapper turns any error a call reports into FbException; each method
    // catches it and raises the formatted text through RaiseError.
    TFbAttachment() : master_(Firebird::fb_get_master_interface()), status_(master_->getStatus()) {}
    // Closes first, because close still uses the status object that dispose then frees.
    ~TFbAttachment()
    {
        close();
        status_.dispose();
    }
    // Builds a parameter block with user and password and attaches through the dispatcher; the
    // database text may be a plain path or a "host/port:path" string.
    void attach(const QString& database)
    {
        try {
            Firebird::IUtil* util = master_->getUtilInterface();
            Firebird::IXpbBuilder* dpb = util->getXpbBuilder(&status_, Firebird::IXpbBuilder::DPB, nullptr, 0);
            dpb->insertString(&status_, isc_dpb_user_name, FirebirdUser.toUtf8().constData());
            dpb->insertString(&status_, isc_dpb_password, FirebirdPassword().toUtf8().constData());
            Firebird::IProvider* provider = master_->getDispatcher();
            att_ = provider->attachDatabase(&status_, database.toUtf8().constData(), dpb->getBufferLength(&status_),
                                            dpb->getBuffer(&status_));
            provider->release();
            dpb->dispose();
        } catch (const Firebird::FbException& e) {
            RaiseError(statusText(e.getStatus()));
        }
    }
    // Runs a complete CREATE DATABASE statement in dialect 3 and keeps the new attachment, so
    // later calls work on that database.
    void create(const QString& statement)
    {
        try {
            const QByteArray sql = statement.toUtf8();
            att_ = master_->getUtilInterface()->executeCreateDatabase(&status_, unsigned(sql.size()), sql.constData(), 3, nullptr);
        } catch (const Firebird::FbException& e) {
            RaiseError(statusText(e.getStatus()));
        }
    }
    // Runs a one-value query in its own transaction and gives its value, or 0 when it is NULL. The
    // +1 on the type marks the column nullable; the value and its 16-bit null flag are copied out
    // of the message buffer at the offsets the metadata reports.
    qint64 count(const char* sql)
    {
        Firebird::IMetadataBuilder* builder = nullptr;
        Firebird::IMessageMetadata* meta = nullptr;
        try {
            // One nullable BIGINT column.
            builder = master_->getMetadataBuilder(&status_, 1);
            builder->setType(&status_, 0, SQL_INT64 + 1);
            builder->setLength(&status_, 0, sizeof(qint64));
            builder->setScale(&status_, 0, 0);
            meta = builder->getMetadata(&status_);
            builder->release();
            builder = nullptr;
            QByteArray buffer(int(meta->getMessageLength(&status_)), '\0');
            const unsigned valueAt = meta->getOffset(&status_, 0);
            const unsigned nullAt = meta->getNullOffset(&status_, 0);
            // If execute or commit throws, tra_ stays set and close rolls that transaction back.
            tra_ = att_->startTransaction(&status_, 0, nullptr);
            att_->execute(&status_, tra_, 0, sql, 3, nullptr, nullptr, meta, buffer.data());
            tra_->commit(&status_);
            tra_ = nullptr;
            meta->release();
            meta = nullptr;
            qint64 value = 0;
            std::memcpy(&value, buffer.constData() + valueAt, sizeof value);
            qint16 isNull = 0;
            std::memcpy(&isNull, buffer.constData() + nullAt, sizeof isNull);
            return isNull ? 0 : value;
        } catch (const Firebird::FbException& e) {
            if (builder) builder->release();
            if (meta) meta->release();
            RaiseError(statusText(e.getStatus()));
        }
    }
    // Same transaction handling as count, for a statement without a result.
    void execute(const char* sql)
    {
        try {
            tra_ = att_->startTransaction(&status_, 0, nullptr);
            att_->execute(&status_, tra_, 0, sql, 3, nullptr, nullptr, nullptr, nullptr);
            tra_->commit(&status_);
            tra_ = nullptr;
        } catch (const Firebird::FbException& e) {
            RaiseError(statusText(e.getStatus()));
        }
    }
    // The transaction pointer is cleared before rollback so a throwing rollback is not retried; a
    // failing detach falls back to release so the interface is still let go. Errors are swallowed
    // here because close also runs from the destructor.
    void close()
    {
        if (!att_) return;
        try {
            if (tra_) {
                Firebird::ITransaction* t = tra_;
                tra_ = nullptr;
                t->rollback(&status_);
            }
        } catch (const Firebird::FbException&) {
        }
        try {
            att_->detach(&status_);
        } catch (const Firebird::FbException&) {
            att_->release();
        }
        att_ = nullptr;
    }
private:
    Firebird::IMaster* master_;
    Firebird::ThrowStatusWrapper status_;
    // Null until attach or create succeeds; close returns at once while it is null.
    Firebird::IAttachment* att_ = nullptr;
    Firebird::ITransaction* tra_ = nullptr;
};

// True when the database file opens and answers a query on its system tables.
bool databaseOpens(const QString& fileName)
{
    return guardedNoDepth(false, [&] {
        TFbAttachment att;
        // Through FirebirdDatabaseString the check goes through the server while it is running,
        // otherwise straight to the file.
        att.attach(FirebirdDatabaseString(fileName));
        return att.count("SELECT COUNT(*) FROM RDB$RELATIONS") > 0;
    });
}

// Fills a template for one run: every word is a switch or one operand.
QStringList fillTemplate(const QString& parameters, const QString& databaseFile, const QString& backupName)
{
    QStringList args;
    const QStringList words = parameters.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& w : words) {
        if (w.compare(QLatin1String("[DATABASE]"), Qt::CaseInsensitive) == 0) {
            checkToolPath(databaseFile);
            args << FirebirdDatabaseString(databaseFile);
        } else if (w.compare(QLatin1String("[BACKUPNAME]"), Qt::CaseInsensitive) == 0) {
            checkToolPath(backupName);
            args << backupName;
        } else {
            args << w;   // a switch or its value, from the program's own templates
        }
    }
    return args;
}

// Runs gbak or gfix by the execute mode. True when the tool ran and ended well.
bool runTool(const QString& tool, const QStringList& args)
{
    const int mode = FirebirdExecuteMode;
    // Any other mode fails the run at once, before the tool is looked up.
    if (mode < 0 || mode > 3) return false;
    TWaitCursor cursor;
    const QString program = FirebirdToolPath(tool);
    if (program.isEmpty()) {
        TraceMessage(QStringLiteral("libfirebird"), QString(), QStringLiteral("runTool"),
                     QStringLiteral("Ferramenta não encontrada: %1").arg(tool));
        return false;
    }
    const TProcessResult r = ProcessRun(program, args, toolEnvironment());
    if (mode == 2 || mode == 3) {
        // The log is replaced, not appended, on every run: Logs/gbak.log keeps only the latest
        // gbak output.
        const QString log = FileDirLogs() + tool + QStringLiteral(".log");
        QFile::remove(log);
        FileWrite(log, QString::fromUtf8(r.output + r.errorOutput));
    }
    bool ok = r.ok();
    // gfix reports damage in its output and still exits 0.
    if (ok && QString::fromUtf8(r.output + r.errorOutput).contains(QLatin1String("Summary of validation errors")))
        ok = false;
    if (!ok)
        TraceMessage(QStringLiteral("libfirebird"), QString(), QStringLiteral("runTool"),
                     QStringLiteral("%1 terminou com erro (código %2)").arg(tool).arg(r.exitCode));
    return ok;
}

bool gbak(const QString& parameters, const QString& databaseFile, const QString& backupName)
{
    return runTool(QStringLiteral("gbak"), fillTemplate(parameters, databaseFile, backupName));
}

bool gfix(const QString& parameters, const QString& databaseFile)
{
    return runTool(QStringLiteral("gfix"), fillTemplate(parameters, databaseFile, QString()));
}

// Restores the backup into a work file beside the database and opens it. The work file's path
// on success; on failure nothing is left and the user is told.
QString restoreChecked(const QString& backupName, const QString& parameters)
{
    // Named after the live database, not the backup, so the work file sits in the database's
    // folder and the final rename stays within that folder.
    const QString work = changeExt(FirebirdDatabase, QStringLiteral(".restore"));
    QFile::remove(work);
    // Each step runs only when the one before held: the backup is a file, gbak succeeds, the work
    // file appears, and it opens with at least one row in RDB$RELATIONS.
    const bool ok = QFileInfo(backupName).isFile() && gbak(parameters, work, backupName) && QFileInfo(work).isFile()
                    && databaseOpens(work);
    if (!ok) {
        QFile::remove(work);
        DialogError(kMsgRestoreFailed);
        return QString();
    }
    return work;
}

// Repair and compact: backup, checked restore into a work file, then the swap with ".old".
bool rebuild(bool repair, qint64& sizeBefore, qint64& sizeAfter)
{
    // Nothing is renamed until a checked work file exists, and the live file moves to ".old" only
    // after any stale ".old" is gone. On success the ".fbk" and ".old" files stay behind;
    // sizeAfter stays 0 on any failure.
    const QString db = FirebirdDatabase;
    checkToolPath(db);
    if (FileInUse(db)) {
        DialogError(kMsgInUse);
        return false;
    }
    sizeBefore = FileSearchSize(db);
    sizeAfter = 0;
    const QString old = changeExt(db, QStringLiteral(".old"));
    const QString fbk = changeExt(db, QStringLiteral(".fbk"));

    // The gfix results are not checked; the backup below decides whether the run goes on.
    if (repair) {
        gfix(kGfixCommit, db);
        gfix(kGfixMend, db);
    }
    // A backup left by an earlier run must not pass for this one.
    if (QFileInfo::exists(fbk) && !QFile::remove(fbk)) {
        DialogError(QStringLiteral("Falha apagando ") + fbk + QStringLiteral("!") + kCRLF + QStringLiteral("Interrompendo processo!"));
        return false;
    }
    if (!gbak(repair ? kBackupRepair : kBackup, db, fbk) || !QFileInfo(fbk).isFile()) {
        DialogError(kMsgBackupFailed);
        return false;
    }
    const QString work = restoreChecked(fbk, repair ? kRestoreRepair : kRestoreCompact);
    if (work.isEmpty()) return false;

    if (QFileInfo::exists(old) && !QFile::remove(old)) {
        QFile::remove(work);
        DialogError(QStringLiteral("Falha apagando ") + old + QStringLiteral("!") + kCRLF + QStringLiteral("Interrompendo processo!"));
        return false;
    }
    if (!QFile::rename(db, old)) {
        QFile::remove(work);
        QFile::remove(fbk);
        DialogError(QStringLiteral("Falha ao renomear ") + db + QStringLiteral(" para ") + old + QStringLiteral("!") + kCRLF
                    + QStringLiteral("Interrompendo processo!"));
        return false;
    }
    // When the work file can't take the database's name, the original is moved back from ".old".
    if (!QFile::rename(work, db)) {
        QFile::remove(work);
        QFile::rename(old, db);
        DialogError(kMsgRestoreFailed);
        return false;
    }
    sizeAfter = FileSearchSize(db);
    return QFileInfo(db).isFile();
}

// The creation mode applies only to a new file, so chmod also narrows an existing one to owner
// read and write.
void ensureOwnerOnly(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    ::chmod(native.constData(), 0600);
}

void writeServerFile(const QString& path, const QString& text)
{
    if (!IniWriteRaw(path, text.toUtf8())) RaiseError(QStringLiteral("Não foi possível gravar o arquivo \"%1\"").arg(path));
}

// Any file or link already at that name is removed first; QFile::link makes a symbolic link.
void replaceLink(const QString& link, const QString& target)
{
    QFile::remove(link);
    if (!QFile::link(target, link)) RaiseError(QStringLiteral("Não foi possível criar o link \"%1\"").arg(link));
}

// The machine's own IPv4 networks ("192.168.0.0/24").
QStringList ownSubnets()
{
    // Interfaces that are down or loopback are skipped, and each network is listed once.
    QStringList nets;
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        if (!(nic.flags() & QNetworkInterface::IsUp) || (nic.flags() & QNetworkInterface::IsLoopBack)) continue;
        for (const QNetworkAddressEntry& e : nic.addressEntries()) {
            if (e.ip().protocol() != QAbstractSocket::IPv4Protocol || e.ip().isLoopback()) continue;
            const int len = e.prefixLength();
            if (len < 0 || len > 32) continue;
            const quint32 mask = len == 0 ? 0 : ~quint32(0) << (32 - len);
            const QString net = QHostAddress(e.ip().toIPv4Address() & mask).toString() + QLatin1Char('/') + QString::number(len);
            if (!nets.contains(net)) nets << net;
        }
    }
    return nets;
}

}   // namespace

// -------------------------------------------------------------------------------------------------
// Settings

QString FirebirdPassword()
{
    // Without a settings file the default is stored, enciphered, and returned. The file is
    // narrowed to owner-only on every read; an empty stored value also gives the default, without
    // writing it.
    return guardedNoDepth(kDefaultPassword, [&] {
        const QString path = IniFilePath(kSettingsFile);
        if (!QFileInfo::exists(path)) {
            FirebirdSetPassword(kDefaultPassword);
            return kDefaultPassword;
        }
        ::chmod(QFile::encodeName(path).constData(), 0600);
        // A new password typed by the administrator under "NovaSenha" is taken once and kept
        // enciphered under "Senha".
        const QString typed = IniLoadString(kSettingsFile, kSettingsSection, QStringLiteral("NovaSenha"), QString());
        if (!typed.isEmpty()) {
            FirebirdSetPassword(typed);
            IniDropValue(kSettingsFile, kSettingsSection, QStringLiteral("NovaSenha"));
            return typed;
        }
        const QString stored = IniLoadString(kSettingsFile, kSettingsSection, QStringLiteral("Senha"), QString());
        if (stored.isEmpty()) return kDefaultPassword;
        return Decrypt(stored);
    });
}

// The settings file is made owner-only before the enciphered password is written into it.
void FirebirdSetPassword(const QString& password)
{
    guardedNoDepth([&] {
        ensureOwnerOnly(IniFilePath(kSettingsFile));
        IniSaveString(kSettingsFile, kSettingsSection, QStringLiteral("Senha"), Encrypt(password));
    });
}

QString FirebirdBindAddress()
{
    return guardedNoDepth(QString(), [&] {
        const QString v = TextTrim(IniLoadString(kSettingsFile, kSettingsSection, QStringLiteral("RemoteBindAddress"), QString()));
        if (v.isEmpty()) return QString();
        // Only an address or a host name may reach the server's configuration.
        for (const QChar c : v)
            if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char(':')))
                RaiseError(QStringLiteral("Endereço do servidor inválido: \"%1\"").arg(v));
        return v;
    });
}

// Port, execute mode, the services file path and the installed hooks keep their values; with
// FirebirdUser empty, the user check in FirebirdInstallService raises.
void FirebirdClearSettings()
{
    FirebirdSearchPath.clear();
    FirebirdDatabase.clear();
    FirebirdInstance.clear();
    FirebirdUser.clear();
    FirebirdProtocol.clear();
}

void SetFirebirdCommandRunner(TFirebirdCommandRunner runner) { gRunner = std::move(runner); }
void SetFirebirdAdminCheck(std::function<bool()> check) { gAdminCheck = std::move(check); }

// -------------------------------------------------------------------------------------------------
// Where things are

QString FirebirdDirectory()
{
    // "/usr/sbin/" when the server binary exists, else empty.
    return guardedNoDepth(QString(), [&] {
        return QFileInfo(kServerBinary).isFile() ? QFileInfo(kServerBinary).path() + QLatin1Char('/') : QString();
    });
}

QString FirebirdExecutable()
{
    return guardedNoDepth(QString(), [&] {
        const QString dir = FirebirdDirectory();
        if (dir.isEmpty()) return QString();
        const QString exe = dir + QStringLiteral("firebird");
        return QFileInfo(exe).isFile() ? exe : dir;
    });
}

bool FirebirdInstalled()
{
    // True only when the executable path names an existing file.
    return guardedNoDepth(false, [&] {
        const QString exe = FirebirdExecutable();
        return !exe.isEmpty() && QFileInfo(exe).isFile();
    });
}

QString FirebirdToolPath(const QString& tool)
{
    // With a tool folder from the search path, only that folder is tried; otherwise /usr/bin/ then
    // /usr/sbin/. The file must be executable; its absolute path is returned, or empty.
    return guardedNoDepth(QString(), [&] {
        const QString folder = toolFolder();
        const QStringList folders = folder.isEmpty() ? QStringList{QStringLiteral("/usr/bin/"), QStringLiteral("/usr/sbin/")}
                                                     : QStringList{folder};
        for (const QString& f : folders) {
            const QFileInfo fi(f + tool);
            if (fi.isFile() && fi.isExecutable()) return fi.absoluteFilePath();
        }
        return QString();
    });
}

// Raises until FileDirInit or FileDirInitRoot has set the install root; "<root>Firebird/" is
// created on each call.
QString FirebirdServerRoot()
{
    const QString root = FileDirRootPath();
    if (root.isEmpty()) RaiseError(QStringLiteral("Pasta de instalação não definida"));
    const QString dir = root + QStringLiteral("Firebird/");
    QDir().mkpath(dir);
    return dir;
}

bool FirebirdRunning()
{
    // Both must hold: the pid file names a live server binary, and the port accepts a connection
    // within 3000 ms.
    return guardedNoDepth(false, [&] {
        return serverAlive(serverPid()) && portAnswers(serverHost(), FirebirdPort, 3000);
    });
}

QString FirebirdDatabaseString(const QString& fileName)
{
    if (FirebirdRunning()) return serverHost() + QLatin1Char('/') + QString::number(FirebirdPort) + QLatin1Char(':') + fileName;
    return fileName;
}

QString FirebirdVersion()
{
    return guardedNoDepth(QString(), [&] {
        if (!FirebirdInstalled()) return QString();
        // Runs the server binary with "-z" under a 30000 ms limit and keeps the first line after "
        // version ", or the first line of all output when that marker is missing.
        const TProcessResult r = ProcessRun(FirebirdExecutable(), {QStringLiteral("-z")}, QProcessEnvironment(), QByteArray(), 30000);
        const QString text = QString::fromUtf8(r.output + r.errorOutput).trimmed();
        const QString marker = QStringLiteral(" version ");
        const int at = text.indexOf(marker);
        const QString line = at >= 0 ? text.mid(at + marker.size()) : text;
        return line.section(QLatin1Char('\n'), 0, 0).trimmed();
    });
}

// -------------------------------------------------------------------------------------------------
// Tools

bool FirebirdGBAK(const QString& backupName, const QString& parameters)
{
    // The database operand is always FirebirdDatabase; fillTemplate checks both paths.
    return guardedNoDepth(false, [&] { return gbak(parameters, FirebirdDatabase, backupName); });
}

bool FirebirdGFIX(const QString& parameters)
{
    return guardedNoDepth(false, [&] { return gfix(parameters, FirebirdDatabase); });
}

void FirebirdBackup(const QString& backupName)
{
    // The tool's result is dropped, so a caller learns nothing of a failed backup.
    guardedNoDepth([&] { FirebirdGBAK(backupName, kBackup); });
}

bool FirebirdRestore(const QString& backupName)
{
    return guardedNoDepth(false, [&] {
        // Unlike rebuild, no ".old" copy is kept: the checked work file replaces the database
        // directly.
        const QString db = FirebirdDatabase;
        checkToolPath(db);
        if (FileInUse(db)) {
            DialogError(kMsgInUse);
            return false;
        }
        // Tested here because restoreChecked would otherwise show a restore-failed dialog for an
        // unusable mode.
        if (FirebirdExecuteMode < 0 || FirebirdExecuteMode > 3) return false;
        const QString work = restoreChecked(backupName, kRestore);
        if (work.isEmpty()) return false;
        // rename() replaces the live file in one step.
        if (::rename(QFile::encodeName(work).constData(), QFile::encodeName(db).constData()) != 0) {
            QFile::remove(work);
            DialogError(kMsgRestoreFailed);
            return false;
        }
        return true;
    });
}

bool FirebirdCorrect(qint64& sizeBefore, qint64& sizeAfter)
{
    // Repair: gfix commit and mend, a backup without garbage collection, a restore with the repair
    // template into the work file, then the swap.
    return guardedNoDepth(false, [&] { return rebuild(true, sizeBefore, sizeAfter); });
}

bool FirebirdCompact(qint64& sizeBefore, qint64& sizeAfter)
{
    // Compaction: a plain backup and a restore with the compact template, then the swap.
    return guardedNoDepth(false, [&] { return rebuild(false, sizeBefore, sizeAfter); });
}

// -------------------------------------------------------------------------------------------------
// The server process

void FirebirdInstallService()
{
    // Writes the private server's configuration, links the system's intl, plugins and firebird.msg
    // into the server root, then creates or updates the administrator in security3.fdb. The
    // configuration files are rewritten on every call.
    guardedNoDepth([&] {
        if (!FirebirdInstalled()) {
            DialogError(QStringLiteral("O arquivo \"") + kServerBinary + QStringLiteral("\" não foi encontrado, interrompendo!"));
            return;
        }
        const QString root = FirebirdServerRoot();
        // A "#", a double quote or a control character in the root would change the meaning of the
        // configuration lines it is written into.
        if (hasControlChars(root) || root.contains(QLatin1Char('#')) || root.contains(QLatin1Char('"')))
            RaiseError(QStringLiteral("Pasta do servidor inválida: \"%1\"").arg(root));
        const QString lib = systemFirebirdLib();
        if (lib.isEmpty()) RaiseError(QStringLiteral("Bibliotecas do Firebird não encontradas"));
        QDir().mkpath(root + QStringLiteral("lock"));
        const QString security = root + QStringLiteral("security3.fdb");

        QString conf = QStringLiteral("# Private server of this installation: rewritten at every install.\n"
                                      "RemoteServicePort = %1\n"
                                      "SecurityDatabase = %2\n"
                                      "UdfAccess = None\n")
                           .arg(FirebirdPort)
                           .arg(security);
        // The bind line is written only when a bind address is set.
        const QString bind = FirebirdBindAddress();
        if (!bind.isEmpty()) conf += QStringLiteral("RemoteBindAddress = %1\n").arg(bind);
        writeServerFile(root + QStringLiteral("firebird.conf"), conf);
        writeServerFile(root + QStringLiteral("databases.conf"),
                        QStringLiteral("security.db = %1\n{\n\tRemoteAccess = false\n}\n").arg(security));
        writeServerFile(root + QStringLiteral("plugins.conf"),
                        QStringLiteral("Plugin = UDR {\n\tModule = $(dir_plugins)/udr_engine\n\tConfig = UDR_config\n}\n\n"
                                       "Config = UDR_config {\n\tpath = $(dir_plugins)/udr\n}\n"));
        replaceLink(root + QStringLiteral("intl"), lib + QStringLiteral("intl"));
        replaceLink(root + QStringLiteral("plugins"), lib + QStringLiteral("plugins"));
        replaceLink(root + QStringLiteral("firebird.msg"), lib + QStringLiteral("firebird.msg"));

        // The security database holds the administrator's password: created when missing, and
        // brought up to the setting otherwise (not while the running server holds it). The embedded
        // engine of isql does the work; the password travels on its standard input only.
        const bool exists = QFileInfo::exists(security);
        if (exists && serverAlive(serverPid())) return;
        // The user name goes into the SQL unquoted, so it must be a plain identifier: a letter
        // followed by up to 62 letters, digits, "_" or "$".
        static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
        if (!identifier.match(FirebirdUser).hasMatch()) RaiseError(QStringLiteral("Usuário inválido: \"%1\"").arg(FirebirdUser));
        const QString isql = FirebirdToolPath(QStringLiteral("isql-fb"));
        if (isql.isEmpty()) RaiseError(QStringLiteral("O arquivo \"isql-fb\" não foi encontrado, interrompendo!"));
        // FIREBIRD points the engine at the private root and its configuration, with the lock
        // folder under it; ISC_PASSWORD is dropped so only the script carries the password.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FIREBIRD"), root);
        env.insert(QStringLiteral("FIREBIRD_LOCK"), root + QStringLiteral("lock"));
        env.insert(QStringLiteral("ISC_USER"), FirebirdUser);
        env.remove(QStringLiteral("ISC_PASSWORD"));
        QString password = FirebirdPassword();
        // Single quotes are doubled for the SQL string literals.
        password.replace(QLatin1String("'"), QLatin1String("''"));
        QString sec = security;
        sec.replace(QLatin1String("'"), QLatin1String("''"));
        // CREATE DATABASE when the file is new and CONNECT otherwise; CREATE OR ALTER USER then
        // sets the password either way.
        const QString script = QStringLiteral("%1 '%2';\nCREATE OR ALTER USER %3 PASSWORD '%4' USING PLUGIN Srp;\nCOMMIT;\nEXIT;\n")
                                   .arg(exists ? QStringLiteral("CONNECT") : QStringLiteral("CREATE DATABASE"), sec, FirebirdUser, password);
        // -bail stops at the first failing statement so the failure shows in the result.
        const TProcessResult r = ProcessRun(isql, {QStringLiteral("-q"), QStringLiteral("-bail")}, env, script.toUtf8(), 120000);
        if (!r.ok() || !QFileInfo::exists(security)) {
            // Only a security database created by this run is removed on failure; an existing one
            // is kept.
            if (!exists) QFile::remove(security);
            RaiseError(QStringLiteral("Falha ao gravar a senha no banco de segurança do servidor Firebird"));
        }
    });
}

// Removes the configuration files and links written at install; security3.fdb and the lock folder
// stay. The pid file is kept while the server still runs, so FirebirdStopService can find it.
void FirebirdUninstallService()
{
    guardedNoDepth([&] {
        const QString root = FirebirdServerRoot();
        for (const char* name : {"firebird.conf", "databases.conf", "plugins.conf", "intl", "plugins", "firebird.msg"})
            QFile::remove(root + QLatin1String(name));
        if (!serverAlive(serverPid())) QFile::remove(pidFile());
    });
}

void FirebirdStartService()
{
    guardedNoDepth([&] {
        // An already running server ends the call quietly; missing install files, a live server
        // that doesn't answer, or a port held by another program each raise.
        if (FirebirdRunning()) return;
        const QString root = FirebirdServerRoot();
        if (!QFileInfo::exists(root + QStringLiteral("firebird.conf")) || !QFileInfo::exists(root + QStringLiteral("security3.fdb")))
            RaiseError(QStringLiteral("O servidor Firebird não está instalado em \"%1\"").arg(root));
        if (serverAlive(serverPid())) RaiseError(QStringLiteral("O servidor Firebird não responde na porta %1").arg(FirebirdPort));
        if (portAnswers(serverHost(), FirebirdPort, 1000))
            RaiseError(QStringLiteral("A porta %1 já está em uso por outro programa").arg(FirebirdPort));

        // A new session of its own: the server outlives the program and serves the other workstations.
        QProcess p;
        // ISC_USER and ISC_PASSWORD are removed so the server inherits no credentials.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FIREBIRD"), root);
        env.insert(QStringLiteral("FIREBIRD_LOCK"), root + QStringLiteral("lock"));
        env.remove(QStringLiteral("ISC_USER"));
        env.remove(QStringLiteral("ISC_PASSWORD"));
        p.setProcessEnvironment(env);
        p.setProgram(FirebirdExecutable());
        p.setWorkingDirectory(root);
        p.setStandardInputFile(QProcess::nullDevice());
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        qint64 pid = 0;
        // The pid from the detached start goes into the pid file that serverPid reads later.
        if (!p.startDetached(&pid) || pid <= 0) RaiseError(QStringLiteral("Não foi possível iniciar o servidor Firebird"));
        writeServerFile(pidFile(), QString::number(pid) + QLatin1Char('\n'));

        // Up to 150 rounds of a 200 ms probe and a 100 ms pause, about 45 s at most, ending early
        // if the process dies. A server that never answers is killed and its pid file removed
        // before the error.
        for (int i = 0; i < 150; ++i) {
            if (!serverAlive(pid)) break;
            if (portAnswers(serverHost(), FirebirdPort, 200)) return;
            QThread::msleep(100);
        }
        if (serverAlive(pid)) ::kill(pid_t(pid), SIGKILL);
        QFile::remove(pidFile());
        RaiseError(QStringLiteral("O servidor Firebird não iniciou na porta %1").arg(FirebirdPort));
    });
}

void FirebirdStopService()
{
    guardedNoDepth([&] {
        const qint64 pid = serverPid();
        // Only the server binary is ever signalled, never whatever process now holds that id.
        if (!serverAlive(pid)) {
            QFile::remove(pidFile());
            return;
        }
        ::kill(pid_t(pid), SIGTERM);
        // SIGTERM, then up to 100 checks 100 ms apart, about 10 s; a server still alive gets
        // SIGKILL and up to 5 s more. The pid file is removed only once the process is gone.
        for (int i = 0; i < 100 && serverAlive(pid); ++i) QThread::msleep(100);
        if (serverAlive(pid)) {
            ::kill(pid_t(pid), SIGKILL);
            for (int i = 0; i < 50 && serverAlive(pid); ++i) QThread::msleep(100);
        }
        if (serverAlive(pid)) RaiseError(QStringLiteral("O servidor Firebird não parou (processo %1)").arg(pid));
        QFile::remove(pidFile());
    });
}

// -------------------------------------------------------------------------------------------------
// System integration

void FirebirdFirewall()
{
    guardedNoDepth([&] {
        const QString exe = sys_firewallexe();
        if (exe.isEmpty()) {
            DialogError(QStringLiteral("Impossível localizar \"\", interrompendo processo!"));
            return;
        }
        const QStringList nets = ownSubnets();
        if (nets.isEmpty()) {
            DialogError(QStringLiteral("Nenhuma rede IPv4 encontrada neste computador, interrompendo processo!"));
            return;
        }
        const QString port = QString::number(FirebirdPort);
        // ufw syntax when the tool's file is named ufw, otherwise nft rule syntax for an inet
        // filter input chain; one rule per own subnet, letting TCP reach the port.
        const bool ufw = QFileInfo(exe).fileName() == QLatin1String("ufw");
        QList<QStringList> commands;
        for (const QString& net : nets) {
            if (ufw)
                commands << QStringList{QStringLiteral("allow"), QStringLiteral("proto"), QStringLiteral("tcp"), QStringLiteral("from"), net,
                                        QStringLiteral("to"), QStringLiteral("any"), QStringLiteral("port"), port,
                                        QStringLiteral("comment"), QStringLiteral("Firebird ") + port};
            else
                commands << QStringList{QStringLiteral("add"), QStringLiteral("rule"), QStringLiteral("inet"), QStringLiteral("filter"),
                                        QStringLiteral("input"), QStringLiteral("ip"), QStringLiteral("saddr"), net,
                                        QStringLiteral("tcp"), QStringLiteral("dport"), port, QStringLiteral("accept"),
                                        QStringLiteral("comment"), QStringLiteral("\"Firebird %1\"").arg(port)};
        }
        // Without administrator rights nothing runs: the quoted commands are shown for the user to
        // run by hand.
        if (!isAdmin()) {
            QStringList lines;
            for (const QStringList& c : commands) lines << commandText(exe, c);
            DialogInfo(QStringLiteral("Execute como administrador:") + kCRLF + lines.join(kCRLF));
            return;
        }
        for (const QStringList& c : commands) {
            // Stops at the first failing command; rules already added stay.
            if (runCommand(exe, c) != 0) {
                DialogError(QStringLiteral("Falha ao executar: ") + commandText(exe, c));
                return;
            }
        }
    });
}

void FirebirdAddWindowsServiceList()
{
    guardedNoDepth([&] {
        // Toggles the entry: adds a "gds_db" line for the port when none is found and removes the
        // first one found otherwise, each only after the user agrees.
        const QString path = FirebirdServicesFile;
        QFile f(path);
        if (!f.exists()) {
            DialogError(QStringLiteral("Arquivo \"") + path + QStringLiteral("\" não encontrado!"));
            return;
        }
        if (::access(QFile::encodeName(path).constData(), W_OK) != 0) {
            DialogError(QStringLiteral("Sem permissão para gravar o arquivo \"") + path + QStringLiteral("\"!"));
            return;
        }
        if (!f.open(QIODevice::ReadOnly)) RaiseError(QStringLiteral("Não foi possível ler o arquivo \"%1\"").arg(path));
        const QByteArray content = f.readAll();
        f.close();

        // Lines as byte ranges, each with its own line end: everything not touched stays as it was.
        const QString port = QString::number(FirebirdPort);
        qsizetype found = -1, foundLen = 0;
        // The first line holding both "gds_db" and the port text is taken; its range includes its
        // own line end, so removing it leaves the other lines and their endings untouched.
        for (qsizetype start = 0; start < content.size();) {
            qsizetype end = content.indexOf('\n', start);
            const qsizetype next = end < 0 ? content.size() : end + 1;
            const QString line = QString::fromUtf8(content.mid(start, next - start));
            if (TextPos(QStringLiteral("gds_db"), line) > 0 && TextPos(port, line) > 0) {
                found = start;
                foundLen = next - start;
                break;
            }
            start = next;
        }
        QByteArray out;
        if (found < 0) {
            if (!DialogQuestion(QStringLiteral("Deseja adicionar o serviço do Firebird e sua porta na lista de serviços do Windows?")))
                return;
            out = content;
            // A missing final newline is added first so the new entry starts on its own line.
            if (!out.isEmpty() && !out.endsWith('\n')) out += '\n';
            // The entry reads "gds_db", 11 blanks, the port with "/tcp", 23 blanks, then the
            // comment.
            out += (QStringLiteral("gds_db") + QString(11, QLatin1Char(' ')) + port + QStringLiteral("/tcp") + QString(23, QLatin1Char(' '))
                    + QStringLiteral("# Serviço Firebird\n"))
                       .toUtf8();
        } else {
            if (!DialogQuestionWarn(QStringLiteral("O serviço do Firebird já foi configurado anteriormente, deseja remover ele da lista?")))
                return;
            out = content.left(found) + content.mid(found + foundLen);
        }
        if (!IniWriteRaw(path, out)) RaiseError(QStringLiteral("Não foi possível gravar o arquivo \"%1\"").arg(path));
        DialogInfo(QStringLiteral("Concluído com sucesso!"));
    });
}

void FirebirdExecuteScript(const QString& scriptName)
{
    guardedNoDepth([&] {
        // On a missing tool the message names the search-path folder, or /usr/bin/ when there is
        // none.
        const QString isql = FirebirdToolPath(QStringLiteral("isql-fb"));
        if (isql.isEmpty()) {
            const QString folder = toolFolder();
            DialogError(QStringLiteral("O arquivo ") + (folder.isEmpty() ? QStringLiteral("/usr/bin/") : folder)
                        + QStringLiteral("isql-fb não foi encontrado, interrompendo processo!"));
            return;
        }
        checkToolPath(scriptName);
        if (!QFileInfo(scriptName).isFile()) RaiseError(QStringLiteral("Arquivo \"%1\" não encontrado").arg(scriptName));
        // The script path goes in as the -input operand; credentials come through the environment.
        const TProcessResult r = ProcessRun(isql, {QStringLiteral("-q"), QStringLiteral("-input"), scriptName}, toolEnvironment());
        if (!r.ok()) RaiseError(QStringLiteral("isql-fb terminou com erro (código %1)").arg(r.exitCode));
    });
}

void FirebirdCreateDatabase()
{
    guardedNoDepth([&] {
        const QString db = FirebirdDatabase;
        checkToolPath(db);
        // Wraps a value as an SQL string literal with inner quotes doubled: it's becomes 'it''s'.
        auto quoted = [](QString s) { return QLatin1Char('\'') + s.replace(QLatin1String("'"), QLatin1String("''")) + QLatin1Char('\''); };
        // The statement lives in memory only: no script file holds the password.
        const QString sql = QStringLiteral("CREATE DATABASE ") + quoted(FirebirdDatabaseString(db)) + QStringLiteral(" USER ")
                            + quoted(FirebirdUser) + QStringLiteral(" PASSWORD ") + quoted(FirebirdPassword())
                            + QStringLiteral(" PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8 COLLATION UNICODE_CI_AI");
        TFbAttachment att;
        att.create(sql);
        // When no row shows UNICODE_CI_AI as the UTF8 default collation, it is set here on the new
        // database.
        if (att.count("SELECT COUNT(*) FROM RDB$CHARACTER_SETS WHERE RDB$CHARACTER_SET_NAME = 'UTF8' "
                      "AND RDB$DEFAULT_COLLATE_NAME = 'UNICODE_CI_AI'") == 0)
            att.execute("ALTER CHARACTER SET UTF8 SET DEFAULT COLLATION UNICODE_CI_AI");
        // Closed explicitly; the destructor would also close it.
        att.close();
    });
}
