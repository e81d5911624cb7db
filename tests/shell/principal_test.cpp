// The main window: module buttons of the segment, warnings, menus through the module registry,
// re-login and the status bar.
#include "formPrincipal.h"
#include "libModules.h"
#include "libTheme.h"
#include "libThemeControls.h"
#include "libinifile.h"
#include "libtrace.h"
#include "shelltest.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTest>

namespace {
// Fixture that clears the module registry before and after each test, so registrations made by one
// test never reach another; the registry is cleared after ShellTest::SetUp and before
// ShellTest::TearDown.
class PrincipalTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Cleared after the base setup, so each test starts with no module opens, module calls or
        // warning modules registered.
        ModulesReset();
    }
    void TearDown() override
    {
        ModulesReset();
        ShellTest::TearDown();
    }
    // A session whose segment shows the given module numbers.
    static TBVMainSession session(QList<int> shown)
    {
        // The session only answers SegLetra and UserName; the tests that need other callbacks fill
        // them in afterwards.
        TBVMainSession s;
        // The list is captured by value, so later changes to the caller's list do not change what
        // this session shows.
        s.SegLetra = [shown](int n) { return shown.contains(n); };
        s.UserName = [] { return QStringLiteral("MARIA"); };
        return s;
    }
    // The module numbers of the buttons, in screen order (grid position).
    static QList<int> buttons(TfrPrincipal& w)
    {
        // Pairs of (Order, Tag), so sorting puts buttons in grid order and only breaks ties by
        // module number.
        QList<QPair<int, int>> pos;
        for (auto* b : w.pnModuloInterno->findChildren<TBCButton*>(Qt::FindDirectChildrenOnly))
            pos << qMakePair(b->property("Order").toInt(), b->property("Tag").toInt());
        std::sort(pos.begin(), pos.end());
        QList<int> out;
        for (const auto& p : pos) out << p.second;
        return out;
    }
    static QStringList avisos(TfrPrincipal& w)
    {
        QStringList out;
        // Only direct children of the inner warning panel count, and they are read in child order,
        // which is the order the texts are compared in.
        for (auto* b : w.pnAvisoInterno->findChildren<TBCButton*>(Qt::FindDirectChildrenOnly)) out << b->text();
        return out;
    }
    // Only the Info requests recorded by the scripted dialog provider, in the order they were
    // made.
    QStringList infos() const { return TextsOf(*dialogs_, TDialogKind::Info); }
};

// Builds the state a registered warning module returns: whether it is enabled, the identifier used
// in the button name (btAviso + ID), the caption and the count shown in brackets.
TBVWarningState warning(bool enabled, const QString& id, const QString& name, int count)
{
    TBVWarningState s;
    s.Enabled = enabled;
    s.ID = id;
    s.FormName = name;
    s.Count = count;
    return s;
}
}

TEST_F(PrincipalTest, SegmentDecidesTheButtonsInTheirScreenOrder)
{
    // The time clock: employees, holidays, punches, hours bank and the terminal.
    SetMainSession(session({81, 82, 83, 84, 97}));
    // One window is reused, so each InterfaceCreateModules call must replace the earlier buttons
    // rather than add to them.
    TfrPrincipal w;
    w.InterfaceCreateModules();
    EXPECT_EQ(buttons(w), (QList<int>{81, 82, 83, 84, 97}));
    // Confectionery (its segment test lets 98 through); numbers are tags without theme hints.
    SetMainSession(session({75, 76, 80, 81, 98}));
    w.InterfaceCreateModules();
    // Buttons follow their Order property, not their numbers: from {75, 76, 80, 81, 98} the screen
    // order is 75, 81, 98, 76, 80.
    EXPECT_EQ(buttons(w), (QList<int>{75, 81, 98, 76, 80}));
    auto* party = w.pnModuloInterno->findChild<TBCButton*>(QStringLiteral("btModulo98"));
    ASSERT_NE(party, nullptr);
    // Module 98 still gets a button of full height, but with no caption.
    EXPECT_GE(party->minimumHeight(), 130);
    EXPECT_TRUE(party->text().isEmpty());
    // Never 86 and 95, whatever the segment says.
    SetMainSession(session({86, 95}));
    w.InterfaceCreateModules();
    // The segment allows both numbers, yet no button is built for either.
    EXPECT_TRUE(buttons(w).isEmpty());
}

TEST_F(PrincipalTest, ButtonsPerLineFollowTheAreaWidth)
{
    // Pairs of (area width, expected columns): 780 and narrower give 3, 910 and wider give 4, and
    // 2000 shows the count stops at 4; a width of 0 still gives 3.
    const QList<QPair<int, int>> cases = {{780, 3}, {1040, 4}, {2000, 4}, {500, 3}, {910, 4}, {0, 3}};
    for (const auto& [width, columns] : cases) EXPECT_EQ(TfrPrincipal::ModuleColumns(width), columns) << width;
}

TEST_F(PrincipalTest, MissingModuleAnswersThatItIsNotInThisVersion)
{
    SetMainSession(session({75, 76}));
    TfrPrincipal w;
    w.InterfaceCreateModules();
    int opened = 0;
    // Module 76 is bound to the TCaseCaixa entry, so clicking its button runs this callback once
    // and shows no message.
    RegisterModuleOpen(QStringLiteral("TCaseCaixa"), [&] { ++opened; });
    // ModuleClick works from the sender widget, so the test passes the button found by its object
    // name.
    w.ModuleClick(w.pnModuloInterno->findChild<QWidget*>(QStringLiteral("btModulo76")));
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(infos().isEmpty());
    w.ModuleClick(w.pnModuloInterno->findChild<QWidget*>(QStringLiteral("btModulo75")));
    // Module 75 has no registered open, so the click shows exactly this one Info message instead.
    EXPECT_EQ(infos(), QStringList{QStringLiteral("Este módulo ainda não está disponível nesta versão!")});
    // A missing call does nothing; a registered one runs.
    ModuleCall(QStringLiteral("PontoEmAtraso"));
    // The count stays at one: calling an unregistered name adds no dialog.
    EXPECT_EQ(infos().size(), 1);
}

TEST_F(PrincipalTest, WarningsShowModulesWithAlertsInOrderAndHideWhenSwitchedOff)
{
    SetMainSession(session({75}));
    QStringList counted;
    // Each callback records its name, which shows the order in which the window queries the
    // warning modules.
    RegisterWarningModule(QStringLiteral("TCasePessoa"), [&] {
        counted << QStringLiteral("TCasePessoa");
        return warning(true, QStringLiteral("PESSOA"), QStringLiteral("PESSOAS"), 1);
    });
    RegisterWarningModule(QStringLiteral("TCaseLembrete"), [&] {
        counted << QStringLiteral("TCaseLembrete");
        return warning(true, QStringLiteral("LEMBRETE"), QStringLiteral("LEMBRETES"), 12);
    });
    // A disabled module and an enabled one with a zero count must both leave no button.
    RegisterWarningModule(QStringLiteral("TCaseNfe"), [&] { return warning(false, QStringLiteral("NFE"), QStringLiteral("NF-E"), 0); });
    RegisterWarningModule(QStringLiteral("TCaseCaixa"), [&] { return warning(true, QStringLiteral("CAIXA"), QStringLiteral("CAIXA"), 0); });
    // The registry lists 31 warning modules whether or not they were registered here.
    EXPECT_EQ(WarningModuleNames().size(), 31);
    TfrPrincipal w;
    w.InterfaceCreateAvisos();
    // Only the enabled modules with a count above zero appear, as "FORMNAME (count)", and
    // lembretes comes before pessoas although pessoas was registered first.
    EXPECT_EQ(avisos(w), (QStringList{QStringLiteral("LEMBRETES (12)"), QStringLiteral("PESSOAS (1)")}));
    // Queries follow the registry's own order, not the registration order; the modules that get no
    // button are not recorded because their callbacks do not record.
    EXPECT_EQ(counted, (QStringList{QStringLiteral("TCaseLembrete"), QStringLiteral("TCasePessoa")}));
    // With at least one button, the outer warning panel is shown.
    EXPECT_FALSE(w.pnAvisoExterno->isHidden());

    // A click opens the module of the button's identifier and rebuilds with fresh counts.
    int opened = 0;
    RegisterModuleOpen(QStringLiteral("TCasePessoa"), [&] { ++opened; });
    // Re-registering replaces the lembretes callback, now with a zero count, so the rebuild after
    // the click must drop its button.
    RegisterWarningModule(QStringLiteral("TCaseLembrete"), [&] { return warning(true, QStringLiteral("LEMBRETE"), QStringLiteral("LEMBRETES"), 0); });
    // The button name is btAviso followed by the state's ID; the click opens the matching module
    // and then rebuilds the buttons with the new counts.
    w.AvisoClick(w.pnAvisoInterno->findChild<QWidget*>(QStringLiteral("btAvisoPESSOA")));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(avisos(w), QStringList{QStringLiteral("PESSOAS (1)")});

    // The desativa_avisos flag in diversos.ini switches warnings off: the next rebuild leaves no
    // buttons and hides the outer panel.
    IniSaveBool(QStringLiteral("diversos.ini"), QStringLiteral("avisos"), QStringLiteral("desativa_avisos"), true);
    w.InterfaceCreateAvisos();
    EXPECT_TRUE(avisos(w).isEmpty());
    EXPECT_TRUE(w.pnAvisoExterno->isHidden());
}

TEST_F(PrincipalTest, WarningErrorEndsTheRebuildKeepingEarlierButtons)
{
    RegisterWarningModule(QStringLiteral("TCaseLembrete"), [] { return warning(true, QStringLiteral("LEMBRETE"), QStringLiteral("LEMBRETES"), 2); });
    // This module raises an error in place of returning a state; lembretes comes before it and
    // pessoas after it, so the expectation below shows the rebuild stops at the error but keeps
    // the buttons already made.
    RegisterWarningModule(QStringLiteral("TCaseIbpt"), []() -> TBVWarningState { RaiseError(QStringLiteral("falhou")); });
    RegisterWarningModule(QStringLiteral("TCasePessoa"), [] { return warning(true, QStringLiteral("PESSOA"), QStringLiteral("PESSOAS"), 1); });
    TfrPrincipal w;
    w.InterfaceCreateAvisos();
    EXPECT_EQ(avisos(w), QStringList{QStringLiteral("LEMBRETES (2)")});
}

TEST_F(PrincipalTest, GuardedEntriesAskThePermissionBeforeOpening)
{
    QStringList asked;
    bool block = true;
    TBVMainSession s = session({75, 80});
    // BlockedModule records each permission identifier asked for; returning true refuses the
    // entry.
    s.BlockedModule = [&](const QString& id) { asked << id; return block; };
    SetMainSession(s);
    QStringList opened;
    for (const char* name : {"TExecSQL", "TfrImportaAntigo", "TfrEstatisticas", "TCaseAjuste", "TfrAjustesLocais"})
        RegisterModuleOpen(QLatin1String(name), [&opened, name] { opened << QLatin1String(name); });
    int refreshes = 0;
    // Counts warning rebuilds through the one registered warning module, so any refresh after an
    // opening shows up here.
    RegisterWarningModule(QStringLiteral("TCasePessoa"), [&] { ++refreshes; return TBVWarningState(); });
    TfrPrincipal w;
    w.InterfaceCreateModules();
    w.itSQLClick();
    w.itImportaClick();
    w.btAjustesGlobaisClick();
    w.btAjustesLocaisClick();
    // Module 80 is guarded by a permission of its own before it opens TfrEstatisticas.
    w.ModuleClick(w.pnModuloInterno->findChild<QWidget*>(QStringLiteral("btModulo80")));
    // Each entry asks its own identifier once, in the order the handlers ran; with every answer
    // refused, nothing opens.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("{SIS-EXECUTASQL}"), QStringLiteral("{SIS-IMPORTAANTIGO}"),
                                  QStringLiteral("{AJU-GLOBAL}"), QStringLiteral("{AJU-LOCAL}"),
                                  QStringLiteral("{EST-ACESSO}")}));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(refreshes, 0);   // a blocked permission ends the handler without the refresh

    // With permissions granted, both the SQL entry and module 80 open, and together they lead to
    // exactly one warning rebuild.
    block = false;
    w.itSQLClick();
    w.ModuleClick(w.pnModuloInterno->findChild<QWidget*>(QStringLiteral("btModulo80")));
    EXPECT_EQ(opened, (QStringList{QStringLiteral("TExecSQL"), QStringLiteral("TfrEstatisticas")}));
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(infos().isEmpty());
}

TEST_F(PrincipalTest, ReloginCancelledKeepsEverythingAndAcceptedRebuilds)
{
    QString user = QStringLiteral("MARIA");
    QList<int> shown = {75, 76};
    bool accept = false;
    QStringList steps;
    TBVMainSession s;
    // Captured by reference, so changing user and shown later changes what the next rebuild sees.
    s.SegLetra = [&](int n) { return shown.contains(n); };
    s.UserName = [&] { return user; };
    s.CompanyCity = [](QString& city, QString& uf) { city = QStringLiteral("CURITIBA"); uf = QStringLiteral("PR"); };
    s.Login = [&] { steps << QStringLiteral("Login"); return accept; };
    s.AfterLogin = [&] { steps << QStringLiteral("AfterLogin"); };
    SetMainSession(s);
    RegisterModuleCall(QStringLiteral("PontoEmAtraso"), [&] { steps << QStringLiteral("PontoEmAtraso"); });
    // Abort ends the sequence with no message, which the empty dialog list at the end confirms.
    RegisterModuleCall(QStringLiteral("TestaPDVAberto"), [&] { steps << QStringLiteral("TestaPDVAberto"); Abort(); });
    TfrPrincipal w;
    w.InterfaceSetStatus();
    w.InterfaceCreateModules();
    // Status labels end in " | " as a separator; the city label shows "city/UF" and keeps the same
    // text without the separator as its tooltip.
    EXPECT_EQ(w.lbUsuario->text(), QStringLiteral("MARIA | "));
    EXPECT_EQ(w.lbCidade->text(), QStringLiteral("CURITIBA/PR | "));
    EXPECT_EQ(w.lbCidade->toolTip(), QStringLiteral("CURITIBA/PR"));
    // Only the prefix of the network label is fixed, since the address depends on the machine.
    EXPECT_TRUE(w.lbIP->text().startsWith(QStringLiteral("REDE: ")));

    user = QStringLiteral("JOÃO");
    shown = {81};
    w.itReloginClick();
    // A refused login calls only Login: the user label and the buttons stay as before, even though
    // user and shown have changed.
    EXPECT_EQ(steps, QStringList{QStringLiteral("Login")});
    EXPECT_EQ(w.lbUsuario->text(), QStringLiteral("MARIA | "));
    EXPECT_EQ(buttons(w), (QList<int>{75, 76}));

    accept = true;
    steps.clear();
    w.itReloginClick();
    // An accepted login runs AfterLogin and then the two registered calls in this order, and
    // rebuilds the status and the buttons for the new user and segment.
    EXPECT_EQ(steps, (QStringList{QStringLiteral("Login"), QStringLiteral("AfterLogin"), QStringLiteral("PontoEmAtraso"),
                                  QStringLiteral("TestaPDVAberto")}));
    EXPECT_EQ(w.lbUsuario->text(), QStringLiteral("JOÃO | "));
    EXPECT_EQ(buttons(w), QList<int>{81});
    EXPECT_TRUE(dialogs_->Requests().isEmpty());   // the silent abort shows nothing
}

TEST_F(PrincipalTest, CompanyWithoutCityLeavesTheCityLabelEmpty)
{
    TBVMainSession s = session({});
    // A city made only of spaces counts as no city, so the label stays empty even with a UF.
    s.CompanyCity = [](QString& city, QString& uf) { city = QStringLiteral("   "); uf = QStringLiteral("SP"); };
    SetMainSession(s);
    TfrPrincipal w;
    w.InterfaceSetStatus();
    EXPECT_EQ(w.lbCidade->text(), QString());
    EXPECT_EQ(w.lbUsuario->text(), QStringLiteral("MARIA | "));
}

TEST_F(PrincipalTest, WindowHasItsAreasMenusAndTitleBar)
{
    TfrPrincipal w;
    // Every named area, button and label of the main window must exist as a child widget.
    for (const char* name : {"pnTitle", "Panel3", "pnCentral", "pnMenuExterno", "bcMenu", "pnMenuInterno",
                             "pnAlinhaCentral", "pnModuloExterno", "bcModulo", "pnModuloInterno", "pnAvisoExterno",
                             "bcAviso", "pnAvisoInterno", "btEmpresa", "btUsuarios", "btAjustesGlobais",
                             "btAjustesLocais", "btTema", "btLembrete", "lbUsuario", "lbCidade", "lbIP", "lbTextoPromo",
                             "pnTitlePanel", "btTitlePlus", "btTitleClose"})
        EXPECT_NE(w.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    QStringList items;
    // Separators are written as "-" so the whole menu, order included, is compared in one list.
    for (QAction* a : w.PopMais->actions()) items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items, (QStringList{QStringLiteral("Sobre o Software..."), QStringLiteral("-"),
                                  QStringLiteral("Log do Banco de Dados"), QStringLiteral("Log do Sistema"),
                                  QStringLiteral("Log de Desempenho das Consultas"), QStringLiteral("-"),
                                  QStringLiteral("Entrar com outro usuário..."), QStringLiteral("Executar SQL"),
                                  QStringLiteral("Importar do sistema antigo...")}));
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("lbModulo"))->text(), QStringLiteral("FUNÇÕES"));
    // The exact tag values are fixed; a tag can be a sum of several values.
    EXPECT_EQ(w.pnTitle->property("Tag").toInt(), 2048 + 2097152);
    EXPECT_EQ(w.btTema->property("Tag").toInt(), 8192);
    EXPECT_EQ(w.lbIP->property("Tag").toInt(), 32768);
    // TitleButton refers to the plus button of the title bar.
    EXPECT_EQ(w.TitleButton, w.findChild<QWidget*>(QStringLiteral("btTitlePlus")));
}

TEST_F(PrincipalTest, WindowIsLaidOutWhenItsFirstContentsAreInPlaceInEveryColourStyle)
{
    // The shop segment's seven buttons (three rows), no warnings; the workstation's theme file
    // with the dark style (the ice style is what a missing file gives).
    TBVMainSession s = session({75, 76, 77, 78, 79, 80, 81});
    s.UserName = [] { return QStringLiteral("ADMINISTRADOR"); };
    SetMainSession(s);
    TBVThemeEngine& theme = ApplyThemeObject();
    // The theme engine is global, so its started state is saved and restored after the loop.
    const bool started = theme.Started;
    for (const char* style : {"tcsGelo", "tcsEscuro"}) {
        SCOPED_TRACE(style);
        // The colour style is written to tema.ini and loaded, so each pass lays out the window
        // under a different style.
        IniSaveString(QStringLiteral("tema.ini"), QStringLiteral("tema"), QStringLiteral("themecolorstyle"),
                      QLatin1String(style));
        theme.LoadThemeFromFile();
        theme.StartTheme();
        TfrPrincipal w;
        w.show();
        const auto laidOut = [&](const char* when) {
            SCOPED_TRACE(when);
            // The headers sit on their button areas, with no strip of a former header height.
            EXPECT_EQ(w.pnModuloInterno->y(), w.bcModulo->geometry().bottom() + 1);
            EXPECT_EQ(w.pnMenuInterno->y(), w.bcMenu->geometry().bottom() + 1);
            // Without warnings the module area reaches 20 pixels above the bottom of its panel.
            EXPECT_TRUE(w.pnAvisoExterno->isHidden());
            // With warnings hidden, the module panel's bottom edge sits 20 pixels above the bottom
            // of pnAlinhaCentral.
            EXPECT_EQ(w.pnModuloExterno->geometry().bottom() + 1, w.pnAlinhaCentral->height() - 20);
            // Buttons at their full height, 10 pixels apart, inside their area, none over another.
            const QList<TBCButton*> bs = w.pnModuloInterno->findChildren<TBCButton*>(Qt::FindDirectChildrenOnly);
            ASSERT_EQ(bs.size(), 7);
            for (TBCButton* a : bs) {
                EXPECT_GE(a->height(), 130) << a->objectName().toStdString();
                EXPECT_TRUE(w.pnModuloInterno->rect().contains(a->geometry())) << a->objectName().toStdString();
                for (TBCButton* b : bs)
                    if (a != b)
                        EXPECT_FALSE(a->geometry().adjusted(-5, -5, 4, 4).intersects(b->geometry()))
                            << a->objectName().toStdString() << " " << b->objectName().toStdString();
            }
            // The status labels are as wide as their texts.
            for (QLabel* l : {w.lbUsuario, w.lbIP})
                EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << l->text().toStdString();
        };
        // What the first paint after FormShow shows, before any queued layout request is handled...
        w.FormShow();
        // Checked at once after FormShow, so the layout must already be right without relying on
        // events still queued.
        laidOut("right after FormShow");
        // ...and what stays once the event loop has run.
        QTest::qWait(50);
        laidOut("after the event loop");
        theme.EndTheme();
    }
    // The theme file is removed and reloaded, putting the defaults back; the theme is started
    // again only if it was running before the test.
    QFile::remove(IniFilePath(QStringLiteral("tema.ini")));
    theme.LoadThemeFromFile();
    if (started) theme.StartTheme();
}
