/*
 * Machine-level services for the forms: tag flags kept in a "Tag" property of widgets, clipboard,
 * printers, host name and addresses, firewall tool, screen limits, autostart entries and the OS
 * release. Printer queries go through a shared provider, created on first use as a CUPS one unless
 * SetPrinterProvider installed another, and each query fetches a fresh list, so an index refers to
 * that moment's order. Autostart entries are .desktop files in SystemAutostartDir named after the
 * value name.
 */
#include "libsystem.h"

#include "libText.h"
#include "libfiles.h"
#include "libinifile.h"
#include "libprocess.h"
#include "libtrace.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QLabel>
#include <QMutex>
#include <QNetworkInterface>
#include <QScreen>
#include <QWidget>

#include <cups/cups.h>

// Folders sys_firewallexe tries, in this order.
QStringList SystemSearchPath = {QStringLiteral("/usr/sbin/"), QStringLiteral("/sbin/"), QStringLiteral("/usr/bin/"),
                                QStringLiteral("/bin/")};
QString SystemAutostartDir = QStringLiteral("/etc/xdg/autostart/");
QString SystemOsReleaseFile = QStringLiteral("/etc/os-release");

namespace {

constexpr int kTagDefault = 0x2000;
constexpr int kTagBold = 0x200000;

class TCupsPrinterProvider : public TBVPrinterProvider {
public:
    QList<TSystemPrinter> Printers() override
    {
        QList<TSystemPrinter> list;
        cups_dest_t* dests = nullptr;
        // The list filled here must be released with cupsFreeDests; n is 0 when CUPS gives
        // nothing, leaving the list empty.
        const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        for (int i = 0; i < n; ++i) {
            const cups_dest_t& d = dests[i];
            if (d.instance) continue;   // instances are option sets of one printer
            TSystemPrinter p;
            p.name = QString::fromUtf8(d.name);
            if (const char* uri = cupsGetOption("device-uri", d.num_options, d.options)) p.port = QString::fromUtf8(uri);
            const char* shared = cupsGetOption("printer-is-shared", d.num_options, d.options);
            // CUPS gives the option as the text "true" or "false"; a missing option counts as not
            // shared. A shared printer uses its queue name as share name.
            p.shared = shared && qstrcmp(shared, "true") == 0;
            if (p.shared) p.shareName = p.name;
            list.append(p);
        }
        cupsFreeDests(n, dests);
        return list;
    }
};

QMutex gPrinterMutex;
std::shared_ptr<TBVPrinterProvider> gPrinterProvider;

QList<TSystemPrinter> printers()
{
    // The provider is copied under the mutex and used outside it, so SetPrinterProvider can
    // replace it meanwhile without destroying the one in use, and the lock is not held while CUPS
    // answers.
    std::shared_ptr<TBVPrinterProvider> provider;
    {
        QMutexLocker lock(&gPrinterMutex);
        if (!gPrinterProvider) gPrinterProvider = std::make_shared<TCupsPrinterProvider>();
        provider = gPrinterProvider;
    }
    return provider->Printers();
}

void tagTree(QWidget* parent)
{
    const QList<QWidget*> children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* w : children) {
        // Labels get both flags, other widgets only kTagDefault, replacing any tag they had; the
        // recursion reaches every descendant.
        sys_settag(w, qobject_cast<QLabel*>(w) ? kTagDefault + kTagBold : kTagDefault);
        tagTree(w);
    }
}

QString osReleaseValue(const QString& text, const QString& key)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (!line.startsWith(key + QLatin1Char('='))) continue;
        QString v = line.mid(key.size() + 1).trimmed();
        // Matching quotes of either kind are stripped: NAME="Debian GNU/Linux" gives Debian
        // GNU/Linux. Only the first line of the key counts.
        if (v.size() >= 2 && (v.startsWith(QLatin1Char('"')) || v.startsWith(QLatin1Char('\''))) && v.endsWith(v.at(0)))
            v = v.mid(1, v.size() - 2);
        v.replace(QLatin1String("\\\""), QLatin1String("\""));
        return v;
    }
    return QString();
}

QString desktopFile(const QString& valueName)
{
    // The name becomes a file name, so blanks, slashes and a leading dot are refused: "a/b" or
    // "../x" would point outside the autostart folder.
    if (TextTrim(valueName).isEmpty() || valueName.contains(QLatin1Char('/')) || valueName.startsWith(QLatin1Char('.')))
        RaiseError(QStringLiteral("Nome de inicialização inválido: \"%1\"").arg(valueName));
    for (const QChar c : valueName)
        if (c.unicode() < 32) RaiseError(QStringLiteral("Nome de inicialização inválido: \"%1\"").arg(valueName));
    QString dir = SystemAutostartDir;
    // A folder set without its slash still joins: "/etc/xdg/autostart" and "app" give
    // "/etc/xdg/autostart/app.desktop".
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir + valueName + QLatin1String(".desktop");
}

// The executable as the first word of an Exec line: quoted when it holds reserved characters.
QString execWord(const QString& path)
{
    // Any blank, quote, backslash or shell-special character forces quoting; inside the quotes
    // backslash goes first, so the escapes added after it are not doubled: /opt/my app/x becomes
    // "/opt/my app/x".
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    bool quote = false;
    for (const QChar c : path) quote = quote || reserved.contains(c);
    QString p = path;
    if (quote) {
        p.replace(QLatin1String("\\"), QLatin1String("\\\\"));
        p.replace(QLatin1String("\""), QLatin1String("\\\""));
        p.replace(QLatin1String("`"), QLatin1String("\\`"));
        p.replace(QLatin1String("$"), QLatin1String("\\$"));
        p = QLatin1Char('"') + p + QLatin1Char('"');
    }
    return p;
}

}   // namespace

// ---------------------------------------------------------------------------------------------
// Tag flags

bool sys_tagcheck(int tag, int flags)
{
    // Every bit of flags must be set and tags below 1 never match: tag 5 with flags 1 is true,
    // with flags 3 false, since bit 2 is missing.
    return tag >= 1 && (tag & flags) == flags;
}

int sys_tagflags(std::initializer_list<int> values)
{
    int r = 0;
    for (int v : values) r |= v;
    return r;
}

int sys_tagflags(const QList<int>& values)
{
    int r = 0;
    for (int v : values) r |= v;
    return r;
}

int sys_tag(const QWidget* control)
{
    // A null widget, or one without the property, answers 0.
    return control ? control->property("Tag").toInt() : 0;
}

void sys_settag(QWidget* control, int tag)
{
    if (control) control->setProperty("Tag", tag);
}

void sys_tagcontrols(const QList<QWidget*>& containers)
{
    for (QWidget* c : containers)
        if (c) tagTree(c);
}

// ---------------------------------------------------------------------------------------------
// Clipboard

void sys_copytoclipboard(const QString& text)
{
    guardedNoDepth([&] {
        // Without a QGuiApplication, as in a console run, there is no clipboard and the error is
        // raised before it is touched.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) RaiseError(QStringLiteral("Área de transferência indisponível"));
        QGuiApplication::clipboard()->setText(text);
    });
}

QString sys_pastefromclipboard()
{
    return guardedNoDepth(QString(), [&] {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) RaiseError(QStringLiteral("Área de transferência indisponível"));
        return QGuiApplication::clipboard()->text();
    });
}

// ---------------------------------------------------------------------------------------------
// Printers

void SetPrinterProvider(std::shared_ptr<TBVPrinterProvider> provider)
{
    // Later queries use the new provider; one already running keeps its copy of the old provider
    // to the end.
    QMutexLocker lock(&gPrinterMutex);
    gPrinterProvider = std::move(provider);
}

int sys_printerindex(const QString& name)
{
    return guardedNoDepth(-1, [&] {
        // Names compare trimmed and upper-cased, so " hp " finds "HP"; the first match's position
        // is returned.
        const QString wanted = TextUpperCase(TextTrim(name));
        const QList<TSystemPrinter> list = printers();
        for (int i = 0; i < list.size(); ++i)
            if (TextUpperCase(TextTrim(list.at(i).name)) == wanted) return i;
        return -1;
    });
}

bool sys_printernameexists(const QString& name)
{
    return sys_printerindex(name) >= 0;
}

bool sys_printerexists(int index)
{
    return guardedNoDepth(false, [&] {
        const QList<TSystemPrinter> list = printers();
        return index >= 0 && index < list.size() && !list.at(index).name.isEmpty();
    });
}

QString sys_printername(int index)
{
    return guardedNoDepth(QString(), [&] {
        const QList<TSystemPrinter> list = printers();
        if (index >= 0 && index < list.size() && !list.at(index).name.isEmpty()) return list.at(index).name;
        // Out of range or unnamed gives the text "impressora inválida", not empty as the port and
        // net name queries give.
        return QStringLiteral("impressora inválida");
    });
}

QString sys_printerport(int index)
{
    return guardedNoDepth(QString(), [&] {
        const QList<TSystemPrinter> list = printers();
        if (index < 0 || index >= list.size() || list.at(index).name.isEmpty()) return QString();
        return list.at(index).port;
    });
}

QString sys_printernetname(int index)
{
    return guardedNoDepth(QString(), [&] {
        const QList<TSystemPrinter> list = printers();
        if (index < 0 || index >= list.size() || list.at(index).name.isEmpty()) return QString();
        const TSystemPrinter& p = list.at(index);
        if (!p.shared || TextTrim(p.shareName).isEmpty()) return QString();
        // Host "caixa01" and share "HP" give \\caixa01\HP.
        return QStringLiteral("\\\\") + sys_computername() + QLatin1Char('\\') + p.shareName;
    });
}

// ---------------------------------------------------------------------------------------------
// Machine and system

QString sys_computername()
{
    // Cut to 15 characters: "estacao-caixa-principal" gives "estacao-caixa-p".
    return guardedNoDepth(QString(), [&] { return QHostInfo::localHostName().left(15); });
}

QString sys_netip()
{
    return guardedNoDepth(QString(), [&] {
        QStringList ips;
        const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface& nic : all) {
            if (!(nic.flags() & QNetworkInterface::IsUp) || (nic.flags() & QNetworkInterface::IsLoopBack)) continue;
            for (const QNetworkAddressEntry& e : nic.addressEntries()) {
                const QHostAddress a = e.ip();
                if (a.protocol() != QAbstractSocket::IPv4Protocol || a.isLoopback()) continue;
                const QString text = a.toString();
                if (!ips.contains(text)) ips.append(text);
            }
        }
        return ips.join(QStringLiteral(" / "));
    });
}

QString sys_firewallexe()
{
    return guardedNoDepth(QString(), [&] {
        // ufw is looked for in every folder before nft is tried.
        for (const QString& tool : {QStringLiteral("ufw"), QStringLiteral("nft")}) {
            for (const QString& folder : SystemSearchPath) {
                if (TextTrim(folder).isEmpty()) continue;
                const QFileInfo fi(QDir(folder).filePath(tool));
                if (fi.isFile() && fi.isExecutable()) return fi.absoluteFilePath();
            }
        }
        return QString();
    });
}

void sys_limittomaximize(QWidget* form)
{
    guardedNoDepth([&] {
        if (!form) return;
        QScreen* screen = form->screen();
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        // The available area leaves out panels; only the maximum size is limited, the current size
        // is left as it is.
        const QRect area = screen->availableGeometry();
        form->setMaximumHeight(area.height());
        form->setMaximumWidth(area.width());
    });
}

void sys_autostart(bool add, const QString& valueName, const QString& parameters)
{
    guardedNoDepth([&] {
        const QString path = desktopFile(valueName);
        if (!add) {
            // Removing an entry that does not exist is not an error.
            if (QFileInfo::exists(path) && !QFile::remove(path))
                RaiseError(QStringLiteral("Sem permissão para remover \"%1\"").arg(path));
            return;
        }
        // The folder is never created; a missing one is reported.
        if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
            RaiseError(QStringLiteral("Pasta de inicialização \"%1\" não encontrada").arg(QFileInfo(path).absolutePath()));
        QString exec = TextTrim(execWord(FileExePath()) + QLatin1Char(' ') + parameters);
        // In an Exec value % starts a field code, so each literal % is doubled; line breaks would
        // end the key, so they become blanks, as in Name.
        exec.replace(QLatin1Char('%'), QLatin1String("%%"));
        exec.replace(QLatin1Char('\n'), QLatin1Char(' '));
        exec.replace(QLatin1Char('\r'), QLatin1Char(' '));
        QString name = valueName;
        const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nTerminal=false\n")
                                 .arg(name.replace(QLatin1Char('\n'), QLatin1Char(' ')), exec);
        if (!IniWriteRaw(path, text.toUtf8()))
            RaiseError(QStringLiteral("Sem permissão para gravar \"%1\"").arg(path));
    });
}

bool sys_autostartactive(const QString& valueName)
{
    // Only the file's presence is checked, not its contents.
    return guardedNoDepth(false, [&] { return QFileInfo(desktopFile(valueName)).isFile(); });
}

QString sys_osversion(bool asNumber)
{
    return guardedNoDepth(QString(), [&] {
        QFile f(SystemOsReleaseFile);
        if (!f.open(QIODevice::ReadOnly)) RaiseError(QStringLiteral("Arquivo \"%1\" não encontrado").arg(SystemOsReleaseFile));
        const QString text = QString::fromUtf8(f.readAll());
        if (!asNumber) {
            const QString pretty = osReleaseValue(text, QStringLiteral("PRETTY_NAME"));
            // PRETTY_NAME is preferred; NAME is used when it is missing or empty.
            return pretty.isEmpty() ? osReleaseValue(text, QStringLiteral("NAME")) : pretty;
        }
        // Cut to major.minor, minor 0 when absent: "22.04.3" gives "22.04", "12" gives "12.0"; no
        // VERSION_ID leaves one empty part and an empty answer.
        const QStringList parts = osReleaseValue(text, QStringLiteral("VERSION_ID")).split(QLatin1Char('.'));
        if (parts.first().isEmpty()) return QString();
        return parts.first() + QLatin1Char('.') + (parts.size() > 1 && !parts.at(1).isEmpty() ? parts.at(1) : QStringLiteral("0"));
    });
}
