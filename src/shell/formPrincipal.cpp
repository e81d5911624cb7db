/*
 * Builds the window's widget tree in the constructor, after which FormCreate adds the themed title
 * bar, its popup trigger and the font tags. Each show the program requests runs FormShow from a
 * zero-delay timer. FormShow fills the status bar, recreates the module and warning buttons,
 * frames the panels, themes the module area, settles the layouts and maximizes. Every button and
 * menu item reaches its handler through a queued connection, and most handlers open a registry
 * module by name and then call RefreshSequence. Module buttons come from kModules, filtered by the
 * session and sorted by ModuleOrder; layoutModules reflows them into 3 or 4 columns on each
 * resize.
 */
#include "formPrincipal.h"

#include "datamodule.h"
#include "libForms.h"
#include "libIcons.h"
#include "libModules.h"
#include "libTheme.h"
#include "libThemeControls.h"
#include "libinifile.h"
#include "libsofthouse.h"
#include "libsystem.h"
#include "libtrace.h"
#include "uniDataSistema.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Returns a new empty child of parent with the given object name; the parent owns it.
QWidget* panel(const char* name, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

QLabel* label(const char* name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// A framed area: the outer panel, its header (BGRA panel, 39 high, with its label) and the inner panel.
void buildFrame(QWidget* outer, TBCPanel*& header, const char* headerName, QLabel*& caption, const char* labelName,
                const QString& text, QWidget*& inner, const char* innerName)
{
    // The outer layout keeps a 1-pixel margin and no gap between header and inner panel; the inner
    // panel gets stretch 1, so it takes all the height below the fixed 39-pixel header.
    auto* box = new QVBoxLayout(outer);
    box->setContentsMargins(1, 1, 1, 1);
    box->setSpacing(0);
    header = new TBCPanel(outer);
    header->setObjectName(QLatin1String(headerName));
    header->setFixedHeight(39);
    auto* hbox = new QHBoxLayout(header);
    hbox->setContentsMargins(0, 0, 0, 0);
    caption = label(labelName, text, header);
    hbox->addWidget(caption);
    inner = panel(innerName, outer);
    box->addWidget(header);
    box->addWidget(inner, 1);
}

// One module button: its number (also stored as the button's tag), the registry name passed to
// ModuleOpen, and an optional permission token checked by blocked before opening, where nullptr
// means no check.
struct ModuleRow { int number; const char* name; const char* permission; };
// Numbers 86 and 95 have no row, so ModuleName returns an empty string for them, while 78 and 96
// both open TCaseProduto; every number in ModuleOrder has a row here.
const ModuleRow kModules[] = {
    {75, "TCasePessoa", nullptr}, {76, "TCaseCaixa", nullptr}, {77, "TfrFiscal", nullptr},
    {78, "TCaseProduto", nullptr}, {79, "TCaseVenda", nullptr}, {80, "TfrEstatisticas", "{EST-ACESSO}"},
    {81, "TCaseFuncionario", nullptr}, {82, "TCaseFeriado", nullptr}, {83, "TCasePonto", nullptr},
    {84, "TCaseBancoHora", nullptr}, {85, "TCaseImovel", nullptr}, {87, "TCaseOrdemServico", nullptr},
    {88, "TCaseContrato", nullptr}, {89, "TCaseContratoParcela", nullptr}, {90, "TCaseVisita", nullptr},
    {91, "TCaseFretamento", nullptr}, {92, "TCaseLinha", nullptr}, {93, "TCaseLoca", nullptr},
    {94, "TCaseFrota", nullptr}, {96, "TCaseProduto", nullptr}, {97, "TfrPonto", "{PON-BATERPONTO}"},
    {98, "TCaseFesta", nullptr},
};

// Linear search that returns the first row with this number, or nullptr when none matches.
const ModuleRow* moduleRow(int number)
{
    for (const ModuleRow& r : kModules)
        if (r.number == number) return &r;
    return nullptr;
}

// Lays a window's contents out at once, from the window down to the innermost panels. Left to
// itself, Qt relays a window out through posted layout requests that climb one level per pass of
// the event loop, while showing a child (a new module button) lays its ancestors out on the spot
// with whatever the others hold at that moment. A paint in between (an expose of the window, a
// busy or slow event loop) then shows a mix of old and new sizes: module buttons squeezed over
// each other in an area still short of a hidden warnings panel, a header gap left by its former
// height, status labels as narrow as their empty text.
void settleLayouts(QWidget* top)
{
    // Breadth-first walk: each pass invalidates and activates the layouts of one level before
    // going down, so parents have their sizes before children are laid out inside them. Windows
    // (the popup menu, dialogs) and hidden widgets are skipped together with everything below
    // them.
    QList<QWidget*> level{top};
    while (!level.isEmpty()) {
        QList<QWidget*> next;
        for (QWidget* w : level) {
            if (QLayout* l = w->layout()) {
                l->invalidate();
                l->activate();
            }
            for (QObject* o : w->children())
                if (auto* c = qobject_cast<QWidget*>(o); c && !c->isWindow() && !c->isHidden()) next << c;
        }
        level = next;
    }
}

// A blocked permission (asked with the offer of another user's access code) ends a handler.
bool blocked(const char* permission)
{
    return MainSession().BlockedModule(QLatin1String(permission));
}
}

TfrPrincipal::TfrPrincipal(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frPrincipal"));
    setWindowTitle(QStringLiteral("Mercator"));

    // The root column runs top to bottom: the 50-high title panel, the central area taking all
    // spare height (stretch 1), and the 27-high status bar.
    auto* root = new QWidget(this);
    root->setObjectName(QStringLiteral("pnForm"));
    auto* rootBox = new QVBoxLayout(root);
    rootBox->setContentsMargins(0, 0, 0, 0);
    rootBox->setSpacing(0);
    setCentralWidget(root);

    pnTitle = new TBCPanel(root);
    pnTitle->setObjectName(QStringLiteral("pnTitle"));
    pnTitle->setFixedHeight(50);
    rootBox->addWidget(pnTitle);

    pnCentral = panel("pnCentral", root);
    rootBox->addWidget(pnCentral, 1);
    auto* centralBox = new QHBoxLayout(pnCentral);
    centralBox->setContentsMargins(0, 0, 0, 0);
    centralBox->setSpacing(0);

    // Menu column: 219 wide, 20 pixels from the left, top and bottom.
    auto* menuHolder = panel("pnMenuHolder", pnCentral);
    auto* menuHolderBox = new QVBoxLayout(menuHolder);
    menuHolderBox->setContentsMargins(20, 20, 0, 20);
    pnMenuExterno = panel("pnMenuExterno", menuHolder);
    pnMenuExterno->setFixedWidth(219);
    menuHolderBox->addWidget(pnMenuExterno);
    buildFrame(pnMenuExterno, bcMenu, "bcMenu", lbMenu, "lbMenu", QStringLiteral("MENU"), pnMenuInterno,
               "pnMenuInterno");
    auto* menuBox = new QVBoxLayout(pnMenuInterno);
    menuBox->setContentsMargins(5, 5, 5, 5);
    menuBox->setSpacing(5);
    // Each menu button is 60 high, stacked with 5-pixel gaps; the stretch added after the last
    // button keeps them at the top.
    const auto menuButton = [&](TBCMaterialDesignButton*& b, const char* name, const char* caption,
                                void (TfrPrincipal::*click)()) {
        b = new TBCMaterialDesignButton(pnMenuInterno);
        b->setObjectName(QLatin1String(name));
        b->setText(QString::fromUtf8(caption));
        b->setFixedHeight(60);
        menuBox->addWidget(b);
        // The connection is queued, so the handler runs from the event loop after the click's
        // signal emission has finished rather than inside it; the pointer to member picks the
        // handler.
        connect(b, &QAbstractButton::clicked, this, [this, click] { (this->*click)(); }, Qt::QueuedConnection);
    };
    menuButton(btEmpresa, "btEmpresa", "EMPRESAS", &TfrPrincipal::btEmpresaClick);
    menuButton(btUsuarios, "btUsuarios", "USUÁRIOS", &TfrPrincipal::btUsuariosClick);
    menuButton(btAjustesGlobais, "btAjustesGlobais", "AJUSTES GLOBAIS", &TfrPrincipal::btAjustesGlobaisClick);
    menuButton(btAjustesLocais, "btAjustesLocais", "AJUSTES LOCAIS", &TfrPrincipal::btAjustesLocaisClick);
    menuButton(btTema, "btTema", "TEMA", &TfrPrincipal::btTemaClick);
    menuButton(btLembrete, "btLembrete", "LEMBRETES", &TfrPrincipal::btLembreteClick);
    menuBox->addStretch(1);
    centralBox->addWidget(menuHolder);

    // Module buttons above, warnings below.
    pnAlinhaCentral = panel("pnAlinhaCentral", pnCentral);
    // The module and warning column takes all the width left of the menu column.
    centralBox->addWidget(pnAlinhaCentral, 1);
    auto* alignBox = new QVBoxLayout(pnAlinhaCentral);
    alignBox->setContentsMargins(20, 20, 20, 20);
    alignBox->setSpacing(20);
    pnModuloExterno = panel("pnModuloExterno", pnAlinhaCentral);
    buildFrame(pnModuloExterno, bcModulo, "bcModulo", lbModulo, "lbModulo", QStringLiteral("FUNÇÕES"),
               pnModuloInterno, "pnModuloInterno");
    // Only layoutModules places buttons in this grid; AlignTop keeps the rows at the top instead
    // of spreading them over the panel's height.
    modulesGrid_ = new QGridLayout(pnModuloInterno);
    modulesGrid_->setContentsMargins(10, 10, 10, 10);
    modulesGrid_->setSpacing(10);
    modulesGrid_->setAlignment(Qt::AlignTop);
    alignBox->addWidget(pnModuloExterno, 1);
    pnAvisoExterno = panel("pnAvisoExterno", pnAlinhaCentral);
    // Fixed height for the warnings frame. InterfaceCreateAvisos hides the frame when there are no
    // warnings, and the module frame, with stretch 1, then takes the freed height.
    pnAvisoExterno->setFixedHeight(126);
    buildFrame(pnAvisoExterno, bcAviso, "bcAviso", lbAviso, "lbAviso", QStringLiteral("AVISOS"), pnAvisoInterno,
               "pnAvisoInterno");
    avisosRow_ = new QHBoxLayout(pnAvisoInterno);
    avisosRow_->setContentsMargins(10, 10, 10, 10);
    avisosRow_->setSpacing(10);
    // This stretch must stay the last item: InterfaceCreateAviso inserts each button just before
    // it, so the buttons line up from the left in creation order.
    avisosRow_->addStretch(1);
    alignBox->addWidget(pnAvisoExterno);

    // Status bar.
    Panel3 = panel("Panel3", root);
    Panel3->setFixedHeight(27);
    rootBox->addWidget(Panel3);
    auto* statusBox = new QHBoxLayout(Panel3);
    statusBox->setContentsMargins(0, 0, 0, 0);
    statusBox->setSpacing(0);
    // Panels with stretch 0 keep to their text's width, and the one with stretch 1 takes the rest
    // of the bar; its label is right-aligned, the others left-aligned.
    const auto statusPanel = [&](QWidget*& p, const char* pname, QLabel*& l, const char* lname, int stretch) {
        p = panel(pname, Panel3);
        auto* b = new QHBoxLayout(p);
        b->setContentsMargins(3, 3, 3, 3);
        l = label(lname, QString(), p);
        l->setAlignment(Qt::AlignVCenter | (stretch ? Qt::AlignRight : Qt::AlignLeft));
        b->addWidget(l);
        statusBox->addWidget(p, stretch);
    };
    statusPanel(pnUsuario, "pnUsuario", lbUsuario, "lbUsuario", 0);
    statusPanel(pnCidade, "pnCidade", lbCidade, "lbCidade", 0);
    statusPanel(pnIP, "pnIP", lbIP, "lbIP", 0);
    statusPanel(pnTextoPromo, "pnTextoPromo", lbTextoPromo, "lbTextoPromo", 1);

    // The "   MAIS..." menu.
    PopMais = new QMenu(this);
    PopMais->setObjectName(QStringLiteral("PopMais"));
    // As with menuButton, each action reaches its handler through a queued connection.
    const auto item = [&](QAction*& a, const char* name, const char* caption, void (TfrPrincipal::*click)()) {
        a = PopMais->addAction(QString::fromUtf8(caption));
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, click] { (this->*click)(); }, Qt::QueuedConnection);
    };
    item(itSobre, "itSobre", "Sobre o Software...", &TfrPrincipal::itSobreClick);
    PopMais->addSeparator()->setObjectName(QStringLiteral("Separator1"));
    item(itemLogDB, "itemLogDB", "Log do Banco de Dados", &TfrPrincipal::itemLogDBClick);
    item(itLogSis, "itLogSis", "Log do Sistema", &TfrPrincipal::itLogSisClick);
    item(itLogSpeed, "itLogSpeed", "Log de Desempenho das Consultas", &TfrPrincipal::itLogSpeedClick);
    PopMais->addSeparator()->setObjectName(QStringLiteral("Separator2"));
    item(itRelogin, "itRelogin", "Entrar com outro usuário...", &TfrPrincipal::itReloginClick);
    item(itSQL, "itSQL", "Executar SQL", &TfrPrincipal::itSQLClick);
    item(itImporta, "itImporta", "Importar do sistema antigo...", &TfrPrincipal::itImportaClick);

    resize(1024, 700);
    // Runs last, once pnTitle, the menu buttons and the status labels it tags all exist.
    FormCreate();
}

// ------------------------------------------------------------------------------ form events

void TfrPrincipal::FormCreate()
{
    guarded([&] {
        sys_limittomaximize(this);
        TitleBar = ApplyThemeObject().TitleBarCreate(this, QString(), true);
        if (TitleBar) setMenuWidget(TitleBar);   // across the top, above the contents
        TitleButton = TBVThemeEngine::TitleBarFindButton(this);
        if (auto* plus = qobject_cast<QAbstractButton*>(TitleButton)) {
            // The popup only exists when the theme returns a button. The QPointer makes a click do
            // nothing once the button is gone; otherwise PopMais opens below the button's
            // bottom-left corner, mapped to screen coordinates.
            QPointer<QAbstractButton> guard(plus);
            connect(plus, &QAbstractButton::clicked, this, [this, guard] {
                if (guard) PopMais->popup(guard->mapToGlobal(QPoint(0, guard->height())));
            });
        }
        pnTitle->Caption = soft_titulo();
        pnTitle->update();
        sys_settag(pnTitle, sys_tagflags({tagFont20, tagBold}));
        // Font tags for the menu buttons and status labels; InterfaceSetStatus applies the label
        // tags again on every status refresh.
        for (QWidget* b : {static_cast<QWidget*>(btEmpresa), static_cast<QWidget*>(btUsuarios),
                           static_cast<QWidget*>(btAjustesGlobais), static_cast<QWidget*>(btAjustesLocais),
                           static_cast<QWidget*>(btTema), static_cast<QWidget*>(btLembrete)})
            sys_settag(b, tagFont12);
        for (QLabel* l : {lbUsuario, lbCidade, lbIP, lbTextoPromo}) sys_settag(l, tagFont9);
    });
}

QString TfrPrincipal::TitleText()
{
    // Until the data module has its database there is no version to ask for.
    const TdmDados* dm = dmDados();
    const QString version = dm && dm->DBManager ? SisVersaoStr() : QString();
    // Without a database the version part is empty, so the text runs from the software name
    // through " / versão " straight to " / SERVIDOR" or " / TERMINAL", then " / " and the system
    // version.
    return soft_software() + QStringLiteral(" / versão ") + version +
           (data_servidor() ? QStringLiteral(" / SERVIDOR") : QStringLiteral(" / TERMINAL")) + QStringLiteral(" / ") +
           sys_osversion(false);
}

void TfrPrincipal::FormShow()
{
    guarded([&] {
        // The title bar label is found through the theme engine and is left unchanged if it is not
        // a QLabel.
        if (auto* l = qobject_cast<QLabel*>(TBVThemeEngine::TitleBarFindLabel(this))) l->setText(TitleText());
        InterfaceSetStatus();
        // Buttons are created before framing and settling, so InterfaceAdjustPanels and
        // settleLayouts work on the final set; settling comes after theming so whatever theming
        // changes is laid out in the same pass.
        InterfaceCreateModules();
        InterfaceCreateAvisos();
        InterfaceAdjustPanels();
        ApplyThemeObject().SetThemeToControls(pnModuloInterno, false);
        settleLayouts(this);
        // Maximized is added to the existing state flags instead of replacing them.
        setWindowState(windowState() | Qt::WindowMaximized);
        ModuleCall(QStringLiteral("PontoEmAtraso"));
    });
}

void TfrPrincipal::FormActivate()
{
    // Reframes on every activation; InterfaceAdjustPanels itself ignores a call made while one is
    // still running.
    InterfaceAdjustPanels();
}

void TfrPrincipal::FormResize()
{
    // The column count depends on the module area's width, so each resize may move the buttons
    // between 3 and 4 columns.
    guarded([&] { layoutModules(); });
}

void TfrPrincipal::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored; only shows the program requests rebuild the contents.
    if (event->spontaneous()) return;
    // After the window is on screen, so that a question of the late-punch alert shows over it.
    QTimer::singleShot(0, this, [this] { FormShow(); });
}

void TfrPrincipal::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TfrPrincipal::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Runs only when the window gains activation, not when it loses it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TfrPrincipal::keyPressEvent(QKeyEvent* event)
{
    bool handled = false;
    guardedNoDepth([&] {
        int key = event->key();
        // The key counts as handled when ProcessKeyDown reports it or when key is 0 after the
        // call; otherwise the base class gets the event.
        handled = ProcessKeyDown(focusWidget(), key, event->modifiers()) || key == 0;
    });
    if (!handled) QMainWindow::keyPressEvent(event);
}

// ------------------------------------------------------------------------------ menu column

void TfrPrincipal::RefreshSequence()
{
    // Leaves the module buttons as they are and rebuilds only the warnings, then reframes,
    // rethemes the module area and settles the layouts, like the tail of FormShow.
    guarded([&] {
        InterfaceCreateAvisos();
        InterfaceAdjustPanels();
        ApplyThemeObject().SetThemeToControls(pnModuloInterno, false);
        settleLayouts(this);
    });
}

void TfrPrincipal::btEmpresaClick()
{
    guarded([&] {
        ModuleOpen(QStringLiteral("TCaseEmpresa"));
        RefreshSequence();
    });
}

void TfrPrincipal::btUsuariosClick()
{
    guarded([&] { ModuleOpen(QStringLiteral("TCaseUsuario")); });
}

void TfrPrincipal::btAjustesGlobaisClick()
{
    guarded([&] {
        if (blocked("{AJU-GLOBAL}")) return;
        ModuleOpen(QStringLiteral("TCaseAjuste"));
    });
}

void TfrPrincipal::btAjustesLocaisClick()
{
    guarded([&] {
        // A refused permission also skips RefreshSequence, because the return leaves the whole
        // lambda.
        if (blocked("{AJU-LOCAL}")) return;
        ModuleOpen(QStringLiteral("TfrAjustesLocais"));
        RefreshSequence();
    });
}

void TfrPrincipal::btTemaClick()
{
    guarded([&] { ApplyThemeObject().Personalize(); });
}

void TfrPrincipal::btLembreteClick()
{
    guarded([&] {
        ModuleOpen(QStringLiteral("TCaseLembrete"));
        RefreshSequence();
    });
}

void TfrPrincipal::itSobreClick()
{
    guarded([&] { ModuleOpen(QStringLiteral("TFormSobre")); });
}

void TfrPrincipal::itemLogDBClick()
{
    guarded([&] { ModuleOpen(QStringLiteral("TCaseLogDB")); });
}

void TfrPrincipal::itLogSisClick()
{
    guarded([&] { ModuleOpen(QStringLiteral("TCaseLogSIS")); });
}

void TfrPrincipal::itLogSpeedClick()
{
    guarded([&] { ModuleOpen(QStringLiteral("TCaseLogSpeed")); });
}

void TfrPrincipal::itReloginClick()
{
    guarded([&] {
        // When Login returns false the window stays as it was. A new login repeats FormShow's
        // rebuild for the new user, leaving out the title text and maximizing.
        if (!MainSession().Login()) return;
        MainSession().AfterLogin();
        InterfaceSetStatus();
        InterfaceCreateModules();
        InterfaceCreateAvisos();
        InterfaceAdjustPanels();
        ApplyThemeObject().SetThemeToControls(pnModuloInterno, false);
        settleLayouts(this);
        ModuleCall(QStringLiteral("PontoEmAtraso"));
        ModuleCall(QStringLiteral("TestaPDVAberto"));   // its silent abort ends the handler
    });
}

void TfrPrincipal::itSQLClick()
{
    guarded([&] {
        if (blocked("{SIS-EXECUTASQL}")) return;
        ModuleOpen(QStringLiteral("TExecSQL"));
    });
}

void TfrPrincipal::itImportaClick()
{
    guarded([&] {
        if (blocked("{SIS-IMPORTAANTIGO}")) return;
        ModuleOpen(QStringLiteral("TfrImportaAntigo"));
        RefreshSequence();
    });
}

// ------------------------------------------------------------------------------ status and frames

void TfrPrincipal::InterfaceSetStatus()
{
    guarded([&] {
        QString city, uf;
        MainSession().CompanyCity(city, uf);
        for (QLabel* l : {lbUsuario, lbCidade, lbIP, lbTextoPromo}) sys_settag(l, tagFont9);
        lbUsuario->setText(MainSession().UserName());
        // A blank city, such as "  ", gives an empty label, so no separator is added to it below;
        // otherwise the label reads city/UF.
        lbCidade->setText(city.trimmed().isEmpty() ? QString() : city + QLatin1Char('/') + uf);
        lbIP->setText(QStringLiteral("REDE: ") + sys_netip());
        lbTextoPromo->setText(soft_textopromocional());
        // Tooltips are copied before the separators are appended, so they hold the bare texts.
        for (QLabel* l : {lbUsuario, lbCidade, lbIP, lbTextoPromo}) l->setToolTip(l->text());
        // The user label always ends in " | "; the city label gets one only when it has text.
        lbUsuario->setText(lbUsuario->text() + QStringLiteral(" | "));
        if (!lbCidade->text().isEmpty()) lbCidade->setText(lbCidade->text() + QStringLiteral(" | "));
    });
}

void TfrPrincipal::InterfaceAdjustPanels()
{
    // Reentrancy guard: a call made while another is still running returns at once without framing
    // anything.
    if (adjusting_) return;
    adjusting_ = true;
    guarded([&] {
        MakeFrame(true, pnMenuExterno, pnMenuInterno, bcMenu, lbMenu, tcAgua, false);
        MakeFrame(true, pnModuloExterno, pnModuloInterno, bcModulo, lbModulo, tcAgua, false);
        MakeFrame(false, pnAvisoExterno, pnAvisoInterno, bcAviso, lbAviso, tcCoralClaro, true);
        // The inner warnings panel is shown only when it has at least one child widget; its layout
        // is also a child but is not a QWidget, so it does not count.
        bool any = false;
        for (QObject* o : pnAvisoInterno->children())
            if (qobject_cast<QWidget*>(o)) any = true;
        pnAvisoInterno->setVisible(any);
        settleLayouts(this);
    });
    adjusting_ = false;
}

// ------------------------------------------------------------------------------ module buttons

const QList<int>& TfrPrincipal::ModuleOrder()
{
    // Built once. Each number's index here becomes its button's Order property, which
    // layoutModules sorts by.
    static const QList<int> order = {75, 78, 96, 81, 94, 82, 83, 84, 97, 85, 79, 98, 87, 88, 89, 90, 91, 92, 93, 76, 77, 80};
    return order;
}

QString TfrPrincipal::ModuleName(int number)
{
    const ModuleRow* r = moduleRow(number);
    // Empty for numbers with no row in kModules.
    return r ? QLatin1String(r->name) : QString();
}

int TfrPrincipal::ModuleColumns(int width)
{
    const int n = int(std::nearbyint(double(width) / 260.0));   // the default rounding: halves to even
    // With an area width of 650, 650/260 = 2.5 rounds to 2 and is raised to 3; 910/260 = 3.5
    // rounds to 4; 1170/260 = 4.5 rounds to 4; any width from 1300 up is capped at 4.
    return qBound(3, n, 4);
}

void TfrPrincipal::layoutModules()
{
    // Returns until the constructor has created the grid.
    if (!modulesGrid_) return;
    QList<QWidget*> buttons;
    // Every child widget of the module area is treated as a button.
    for (QObject* o : pnModuloInterno->children())
        if (auto* w = qobject_cast<QWidget*>(o)) buttons << w;
    // The stable sort keeps creation order among equal Order values; a widget without the property
    // counts as 0.
    std::stable_sort(buttons.begin(), buttons.end(), [](QWidget* a, QWidget* b) {
        return a->property("Order").toInt() < b->property("Order").toInt();
    });
    const int columns = ModuleColumns(pnModuloInterno->width());
    // All buttons leave the grid before any is placed, so no cell keeps a button from the previous
    // column count.
    for (QWidget* w : buttons) modulesGrid_->removeWidget(w);
    // Only the columns in use share the width equally; with 3 columns the fourth gets stretch 0.
    for (int c = 0; c < 4; ++c) modulesGrid_->setColumnStretch(c, c < columns ? 1 : 0);
    // Buttons fill the grid row by row: with 4 columns, the 22nd button (i = 21) lands at row 5,
    // column 1.
    for (int i = 0; i < buttons.size(); ++i) modulesGrid_->addWidget(buttons[i], i / columns, i % columns);
    pnModuloInterno->setProperty("Columns", columns);
}

void TfrPrincipal::InterfaceFreeButtons()
{
    DestroyChildControls(pnModuloInterno);
}

void TfrPrincipal::InterfaceCreateModules()
{
    guarded([&] {
        // The old buttons go first, so repeated calls from FormShow and from a relogin do not
        // stack duplicates.
        InterfaceFreeButtons();
        for (int n : ModuleOrder()) InterfaceCreateModule(n);
        layoutModules();
    });
}

void TfrPrincipal::InterfaceCreateModule(int number)
{
    guarded([&] {
        // A number that the session's SegLetra rejects gets no button.
        if (!MainSession().SegLetra(number)) return;
        auto* b = new TBCButton(pnModuloInterno);
        b->setObjectName(QStringLiteral("btModulo%1").arg(number));
        b->setText(QString());
        b->setMinimumHeight(130);
        b->setIconSize(QSize(128, 96));
        // The tag holds the module number that ModuleClick reads back.
        sys_settag(b, number);
        // Order is the number's index in ModuleOrder, or -1 for a number not in it.
        b->setProperty("Order", int(ModuleOrder().indexOf(number)));
        IconLoad(b, number);
        // Set again after IconLoad, so the button ends with a 128×96 icon whatever IconLoad left.
        b->setIconSize(QSize(128, 96));
        connect(b, &QAbstractButton::clicked, this, [this, b] { ModuleClick(b); }, Qt::QueuedConnection);
        // A child created under a parent that is already shown stays hidden until it is shown
        // explicitly.
        b->show();
        layoutModules();
    });
}

void TfrPrincipal::ModuleClick(QObject* sender)
{
    guarded([&] {
        auto* w = qobject_cast<QWidget*>(sender);
        if (!w) return;
        const int number = sys_tag(w);
        if (const ModuleRow* r = moduleRow(number)) {
            // When the row has a permission it is checked first, and a refusal returns without
            // refreshing.
            if (r->permission && blocked(r->permission)) return;
            if (number == 89) ModuleCall(QStringLiteral("ContratoParcelaGeral"));
            ModuleOpen(QLatin1String(r->name));
        }
        // Also reached for a number with no row, which opens nothing.
        RefreshSequence();
    });
}

// ------------------------------------------------------------------------------ warnings

void TfrPrincipal::InterfaceFreeAviso()
{
    DestroyChildControls(pnAvisoInterno);
}

void TfrPrincipal::InterfaceCreateAvisos()
{
    guarded([&] {
        InterfaceFreeAviso();
        // The map is cleared along with the buttons, so it only holds identifiers of the buttons
        // about to be created.
        avisoModules_.clear();
        guarded([&] {
            // When this ini flag is true, no warning is queried and the frame ends up hidden
            // below.
            if (IniLoadBool(QStringLiteral("diversos.ini"), QStringLiteral("avisos"), QStringLiteral("desativa_avisos"), false))
                return;
            for (const QString& name : WarningModuleNames()) {
                if (!WarningModuleRegistered(name)) continue;
                const TBVWarningState st = WarningModuleState(name);
                // Unregistered or disabled warnings, and those with a count of zero or less, get
                // no button.
                if (!st.Enabled || st.Count <= 0) continue;
                // With a repeated identifier the later name replaces the earlier one, so both
                // buttons open the later module.
                avisoModules_.insert(st.ID, name);
                // For a form name "X" with a count of 3, the caption reads "X (3)".
                InterfaceCreateAviso(st.FormName + QStringLiteral(" (") + QString::number(st.Count) + QLatin1Char(')'), st.ID);
            }
        });
        bool any = false;
        for (QObject* o : pnAvisoInterno->children())
            if (qobject_cast<QWidget*>(o)) any = true;
        // This hides the whole warnings frame; InterfaceAdjustPanels separately hides the inner
        // panel.
        pnAvisoExterno->setVisible(any);
    });
}

void TfrPrincipal::InterfaceCreateAviso(const QString& caption, const QString& id)
{
    guarded([&] {
        auto* b = new TBCButton(pnAvisoInterno);
        b->setObjectName(QStringLiteral("btAviso") + id);
        b->setText(caption);
        b->setProperty("HelpKeyword", id);
        // The width is the caption's pixel advance in the button's font plus 30.
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(caption) + 30);
        avisosRow_->insertWidget(avisosRow_->count() - 1, b);   // before the closing stretch
        // Clicks are queued, so the QPointer check drops a click whose button was destroyed by a
        // rebuild in the meantime.
        QPointer<TBCButton> guard(b);
        connect(b, &QAbstractButton::clicked, this, [this, guard] {
            if (guard) AvisoClick(guard);
        }, Qt::QueuedConnection);
    });
}

void TfrPrincipal::AvisoClick(QObject* sender)
{
    guarded([&] {
        if (!sender) return;
        // The identifier comes from the HelpKeyword property set when the button was created.
        const QString id = sender->property("HelpKeyword").toString();
        // An identifier not in the map opens nothing, but the refresh still runs.
        if (const auto it = avisoModules_.constFind(id); it != avisoModules_.constEnd()) ModuleOpen(it.value());
        RefreshSequence();
    });
}
