/*
 * Exercises the libsystem helpers through the MercatorTest fixture: tag flags on widgets, a
 * printer list fed from a test provider, the machine name and IPv4 addresses, the clipboard, the
 * OS version read from an os-release file, desktop autostart entries and window size limits.
 * Several helpers read process-wide settings (the printer provider, the autostart folder and the
 * os-release path). Tests point these at the fixture's temporary root, so SystemTest puts them
 * back after each test.
 */
#include "testsupport.h"

#include "libfiles.h"
#include "libsystem.h"

#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace {

class SystemTest : public MercatorTest {
protected:
    // Puts back the printer provider and the two system paths, since a later test would otherwise
    // read the redirected values.
    void TearDown() override
    {
        SetPrinterProvider(nullptr);
        SystemAutostartDir = QStringLiteral("/etc/xdg/autostart/");
        SystemOsReleaseFile = QStringLiteral("/etc/os-release");
        MercatorTest::TearDown();
    }
    // Installs a provider holding the given list as the source for the sys_printer* calls. It
    // returns the provider so a test can keep a handle on it.
    std::shared_ptr<TBVListPrinterProvider> fillPrinters(const QList<TSystemPrinter>& list)
    {
        auto p = std::make_shared<TBVListPrinterProvider>();
        p->list = list;
        SetPrinterProvider(p);
        return p;
    }
};

TEST_F(SystemTest, TagFlags)
{
    // 2048 is 0x800, so the combined flags are 0x800 | 0x200000 = 0x200800 = 2099200; an empty
    // list gives 0.
    EXPECT_EQ(sys_tagflags({2048, 0x200000}), 2099200);
    EXPECT_EQ(sys_tagflags(QList<int>{}), 0);
    EXPECT_TRUE(sys_tagcheck(0x2000, 0x2000));
    EXPECT_TRUE(sys_tagcheck(0x202000, 0x200000));
    // In these cases a tag passes only when it is positive and holds every bit of the mask. A zero
    // mask accepts 5 but not 0, -1 fails even though it has all bits, and 0x2000 lacks the
    // 0x200000 bit of 0x202000.
    EXPECT_TRUE(sys_tagcheck(5, 0));
    EXPECT_FALSE(sys_tagcheck(0, 0));
    EXPECT_FALSE(sys_tagcheck(-1, 0x2000));
    EXPECT_FALSE(sys_tagcheck(0x2000, 0x202000));
}

TEST_F(SystemTest, TagControlsWalksEveryLevel)
{
    QWidget panel;
    sys_settag(&panel, 77);
    auto* label = new QLabel(&panel);
    auto* group = new QGroupBox(&panel);
    auto* edit = new QLineEdit(group);
    auto* inner = new QLabel(group);
    // The null entry in the list is skipped. The walk reaches widgets nested in the group box,
    // giving labels 0x202000 and the other controls 0x2000, while the panel keeps the 77 it was
    // given.
    sys_tagcontrols({&panel, nullptr});
    EXPECT_EQ(sys_tag(&panel), 77);
    EXPECT_EQ(sys_tag(label), 0x202000);
    EXPECT_EQ(sys_tag(group), 0x2000);
    EXPECT_EQ(sys_tag(edit), 0x2000);
    EXPECT_EQ(sys_tag(inner), 0x202000);
    // The tag is stored in the widget's "Tag" dynamic property.
    EXPECT_EQ(label->property("Tag").toInt(), 0x202000);
}

TEST_F(SystemTest, Printers)
{
    // Only the second printer has the flag set and a share name, which matters for
    // sys_printernetname below.
    fillPrinters({{QStringLiteral("EPSON TM-T20"), QStringLiteral("usb://EPSON/TM-T20"), false, QString()},
                  {QStringLiteral("Laser Escritório"), QStringLiteral("socket://10.0.0.9:9100"), true, QStringLiteral("LASER")}});
    // The lookup ignores case and surrounding spaces and returns a 0-based index, or -1.
    EXPECT_EQ(sys_printerindex(QStringLiteral("  laser escritório ")), 1);
    EXPECT_EQ(sys_printerindex(QStringLiteral("nenhuma")), -1);
    EXPECT_TRUE(sys_printernameexists(QStringLiteral("epson tm-t20")));
    EXPECT_FALSE(sys_printerexists(-1));
    EXPECT_FALSE(sys_printerexists(2));
    EXPECT_TRUE(sys_printerexists(1));
    EXPECT_EQ(sys_printername(0), QStringLiteral("EPSON TM-T20"));
    // An index out of range gives this fixed text rather than an error; sys_printerport gives an
    // empty string instead.
    EXPECT_EQ(sys_printername(2), QStringLiteral("impressora inválida"));
    EXPECT_EQ(sys_printername(-1), QStringLiteral("impressora inválida"));
    EXPECT_EQ(sys_printerport(1), QStringLiteral("socket://10.0.0.9:9100"));
    EXPECT_EQ(sys_printerport(5), QString());
    EXPECT_EQ(sys_printernetname(0), QString());
    // A shared printer is reported as \\computer\share, built from sys_computername().
    EXPECT_EQ(sys_printernetname(1), QStringLiteral("\\\\") + sys_computername() + QStringLiteral("\\LASER"));

    // After an empty list is installed, index 0 is invalid too.
    fillPrinters({});
    EXPECT_FALSE(sys_printerexists(0));
    EXPECT_EQ(sys_printername(0), QStringLiteral("impressora inválida"));
}

TEST_F(SystemTest, MachineNameAndAddresses)
{
    // The name is capped at 15 characters.
    EXPECT_LE(sys_computername().size(), 15);
    EXPECT_FALSE(sys_computername().isEmpty());
    const QString ips = sys_netip();
    // A machine may have no address, so an empty result is accepted. Otherwise the addresses are
    // joined by " / " and each must be a non-loopback IPv4 address.
    if (!ips.isEmpty()) {
        for (const QString& ip : ips.split(QStringLiteral(" / "))) {
            QHostAddress a;
            ASSERT_TRUE(a.setAddress(ip)) << ip.toStdString();
            EXPECT_EQ(a.protocol(), QAbstractSocket::IPv4Protocol);
            EXPECT_FALSE(a.isLoopback());
        }
    }
}

TEST_F(SystemTest, ClipboardRoundTrip)
{
    sys_copytoclipboard(QStringLiteral("Ação 1"));
    EXPECT_EQ(sys_pastefromclipboard(), QStringLiteral("Ação 1"));
}

TEST_F(SystemTest, OsVersionFromOsRelease)
{
    SystemOsReleaseFile = rootPath(QStringLiteral("os-release"));
    writeFile(QStringLiteral("os-release"), "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nVERSION_ID=\"12\"\n");
    EXPECT_EQ(sys_osversion(false), QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
    // A bare VERSION_ID of 12 gains a minor part and becomes 12.0, while 22.04 is returned as is;
    // both double and single quotes are stripped.
    EXPECT_EQ(sys_osversion(true), QStringLiteral("12.0"));
    writeFile(QStringLiteral("os-release"), "PRETTY_NAME='Ubuntu 22.04.3 LTS'\nVERSION_ID=22.04\n");
    EXPECT_EQ(sys_osversion(true), QStringLiteral("22.04"));
    EXPECT_EQ(sys_osversion(false), QStringLiteral("Ubuntu 22.04.3 LTS"));
    SystemOsReleaseFile = rootPath(QStringLiteral("missing"));
    // A missing file gives an empty string rather than an error.
    EXPECT_EQ(sys_osversion(true), QString());
}

TEST_F(SystemTest, AutostartEntry)
{
    SystemAutostartDir = rootPath(QStringLiteral("autostart/"));
    // Writing a placeholder makes the redirected autostart folder exist before any entry is
    // written.
    writeFile(QStringLiteral("autostart/.keep"), "");
    const QString file = rootPath(QStringLiteral("autostart/Mercator.desktop"));
    EXPECT_FALSE(sys_autostartactive(QStringLiteral("Mercator")));
    sys_autostart(true, QStringLiteral("Mercator"), QStringLiteral("TOOLS AUTO DELAY=60"));
    EXPECT_TRUE(sys_autostartactive(QStringLiteral("Mercator")));
    QString text = QString::fromUtf8(readFile(QStringLiteral("autostart/Mercator.desktop")));
    // The Exec line is the executable path, then a space and the arguments; with no arguments
    // (next case) no trailing space is written.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=") + FileExePath() + QStringLiteral(" TOOLS AUTO DELAY=60\n"))) << text.toStdString();

    sys_autostart(true, QStringLiteral("Mercator_ponto"), QString());
    text = QString::fromUtf8(readFile(QStringLiteral("autostart/Mercator_ponto.desktop")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=") + FileExePath() + QStringLiteral("\n"))) << text.toStdString();

    sys_autostart(false, QStringLiteral("Mercator"), QString());
    EXPECT_FALSE(QFileInfo::exists(file));
    sys_autostart(false, QStringLiteral("Mercator"), QString());   // no value: no error
    EXPECT_TRUE(dialogs_->Texts().isEmpty());

    // A name can never leave the folder.
    sys_autostart(true, QStringLiteral("../escape"), QString());
    // The entry must not appear one level up, in the test root.
    EXPECT_FALSE(QFileInfo::exists(rootPath(QStringLiteral("escape.desktop"))));
}

TEST_F(SystemTest, LimitToMaximize)
{
    // A null widget must be accepted.
    sys_limittomaximize(nullptr);
    QWidget w;
    sys_limittomaximize(&w);
    // Both maximum sizes must end below Qt's unbounded default.
    EXPECT_LT(w.maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_LT(w.maximumHeight(), QWIDGETSIZE_MAX);
}

}   // namespace
