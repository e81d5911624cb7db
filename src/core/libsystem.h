#pragma once
// Small system services used by windows everywhere: the tag flags of a control, the clipboard,
// printers, the computer's name and addresses, the firewall tool, the screen's work area, the
// start-up entry and the system's version.
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>

class QWidget;

// Tag flags: a control's Tag is its dynamic property "Tag" (int), read by the theme engine.
bool sys_tagcheck(int tag, int flags);
int sys_tagflags(std::initializer_list<int> values);
int sys_tagflags(const QList<int>& values);
void sys_tagcontrols(const QList<QWidget*>& containers);
int sys_tag(const QWidget* control);            // the control's Tag (0 when none)
void sys_settag(QWidget* control, int tag);

// Clipboard (plain text).
void sys_copytoclipboard(const QString& text);
QString sys_pastefromclipboard();

// Printers. The list comes from a provider: CUPS in the program, a filled list in tests.
struct TSystemPrinter {
    QString name;
    QString port;        // the device URI
    bool shared = false;
    QString shareName;   // the name the printer is shared under (CUPS: its own name)
};
class TBVPrinterProvider {
public:
    virtual ~TBVPrinterProvider() = default;
    virtual QList<TSystemPrinter> Printers() = 0;
};
class TBVListPrinterProvider : public TBVPrinterProvider {
public:
    QList<TSystemPrinter> list;
    QList<TSystemPrinter> Printers() override { return list; }
};
void SetPrinterProvider(std::shared_ptr<TBVPrinterProvider> provider);   // null: CUPS

int sys_printerindex(const QString& name);
bool sys_printernameexists(const QString& name);
bool sys_printerexists(int index);
QString sys_printername(int index);
QString sys_printerport(int index);
QString sys_printernetname(int index);

// Machine and system.
QString sys_computername();       // the host name, at most 15 characters
QString sys_netip();              // the non-loopback IPv4 addresses joined by " / "
QString sys_firewallexe();        // ufw, else nft, found in SystemSearchPath; "" when missing
void sys_limittomaximize(QWidget* form);
// The start-up entry: an XDG autostart launcher "<value name>.desktop" in SystemAutostartDir.
void sys_autostart(bool add, const QString& valueName, const QString& parameters);
bool sys_autostartactive(const QString& valueName);
// The system's pretty name, or with asNumber its "major.minor" version (from os-release).
QString sys_osversion(bool asNumber);

// Where the functions above look (tests point them elsewhere).
extern QStringList SystemSearchPath;    // folders of system tools
extern QString SystemAutostartDir;      // "/etc/xdg/autostart/"
extern QString SystemOsReleaseFile;     // "/etc/os-release"
