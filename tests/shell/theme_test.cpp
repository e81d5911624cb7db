// The theme engine: palette, tag hints, class treatments, title bar, theme dialog, painted controls.
#include "formTema.h"
#include "libTheme.h"
#include "libThemeControls.h"
#include "libTitleBar.h"
#include "libinifile.h"
#include "libsystem.h"
#include "shelltest.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QVBoxLayout>

namespace {
// Uses the ShellTest setup and teardown unchanged.
class ThemeTest : public ShellTest {};

QColor rgb(int r, int g, int b) { return QColor(r, g, b); }

// Q_OBJECT gives this class its own meta-object name, which ThemeClassName turns into "TMYEDIT";
// it needs the theme_test.moc include at the end of the file.
class TMyEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
};
}

TEST_F(ThemeTest, DefaultsWithoutThemeFileAreQuartzInIce)
{
    // A theme file left by another test would change every default checked below.
    ASSERT_FALSE(IniExists(QStringLiteral("tema.ini")));
    TBVThemeEngine t;
    t.LoadThemeFromFile();
    EXPECT_EQ(t.ThemeColor, tcQuartz);
    EXPECT_EQ(t.ThemeColorStyle, tcsGelo);
    EXPECT_EQ(t.ThemeFont, trSombraBrancaGrande);
    EXPECT_EQ(t.ThemeRound, trCurvaMedia);
    EXPECT_EQ(t.ThemeBorder, tboBordaLuz);
    EXPECT_EQ(t.ThemeBackground, tbDiamante7);
    EXPECT_EQ(t.ThemeBackgroundPanel, tbLinear3);
    // The individual colours exist only after SetThemeColor derives them from the colour and
    // style: the ice style gives an almost white background with black text.
    t.SetThemeColor(t.ThemeColor, t.ThemeColorStyle);
    EXPECT_EQ(t.BackColor, rgb(252, 252, 252));
    EXPECT_EQ(t.NormalEndColor, rgb(252, 252, 252));
    EXPECT_EQ(t.FontColor, rgb(0, 0, 0));
    EXPECT_EQ(t.FocusFontColor, rgb(0, 0, 0));
    EXPECT_EQ(t.BCFontColor, rgb(0, 0, 0));

    // The dark style gives a 48-grey background with white text, whatever the base colour.
    t.SetThemeColor(tcXanadu, tcsEscuro);
    EXPECT_EQ(t.BackColor, rgb(48, 48, 48));
    EXPECT_EQ(t.NormalEndColor, rgb(48, 48, 48));
    EXPECT_EQ(t.FontColor, rgb(255, 255, 255));
    EXPECT_EQ(t.FocusFontColor, rgb(255, 255, 255));
    EXPECT_EQ(t.BCFontColor, rgb(255, 255, 255));
}

TEST_F(ThemeTest, ColorLuminanceHoldsThePercentageAndKeepsTheHue)
{
    for (TBVThemeColor c : {tcAgua, tcBordo, tcXanadu, tcQuartz, tcAmarelo}) {
        // Percentages outside 0..100 saturate: 150 gives white and -5 gives black for every colour
        // tried.
        EXPECT_EQ(ColorLuminance(ThemeColorRGB(c), 150), rgb(255, 255, 255)) << int(c);
        EXPECT_EQ(ColorLuminance(ThemeColorRGB(c), -5), rgb(0, 0, 0)) << int(c);
    }
    // L(50): 127.5 truncated.
    EXPECT_EQ(ColorLuminance(rgb(128, 128, 128), 50), rgb(127, 127, 127));
    int h = 0, l = 0, s = 0;
    // Red at 50 percent keeps hue 0 and full saturation; only the lightness changes.
    ColorToHLS(ColorLuminance(rgb(255, 0, 0), 50), h, l, s);
    EXPECT_EQ(h, 0);
    EXPECT_NEAR(l, 127, 1);
    EXPECT_EQ(s, 255);
    // The hue runs 0..255 in sectors of 42.5: pure green at 85, pure blue at 170.
    ColorToHLS(rgb(0, 255, 0), h, l, s);
    EXPECT_EQ(h, 85);
    ColorToHLS(rgb(0, 0, 255), h, l, s);
    EXPECT_EQ(h, 170);
    // Lightness 127 yields a channel of 254, not 255.
    EXPECT_EQ(HLSToColor(170, 127, 255), rgb(0, 0, 254));
    EXPECT_EQ(HLSToColor(85, 127, 255), rgb(0, 254, 0));
}

TEST_F(ThemeTest, ThemeFileKeepsIdentifierNamesAndFallsBackToTheFirstValue)
{
    // An unknown name falls back to the first value, tcAgua, and an empty one to tcsCorPlana; the
    // name in lower case is still matched to trCurvaGrande.
    IniSaveString(QStringLiteral("tema.ini"), QStringLiteral("tema"), QStringLiteral("themecolor"), QStringLiteral("tcRoxo"));
    IniSaveString(QStringLiteral("tema.ini"), QStringLiteral("tema"), QStringLiteral("themecolorstyle"), QString());
    IniSaveString(QStringLiteral("tema.ini"), QStringLiteral("tema"), QStringLiteral("themeround"), QStringLiteral("trcurvagrande"));
    TBVThemeEngine t;
    t.LoadThemeFromFile();
    EXPECT_EQ(t.ThemeColor, tcAgua);
    EXPECT_EQ(t.ThemeColorStyle, tcsCorPlana);
    EXPECT_EQ(t.ThemeRound, trCurvaGrande);
    EXPECT_EQ(t.ThemeBorder, tboBordaLuz);   // missing key: its default

    t.ThemeColor = tcCoralClaro;
    t.ThemeBackgroundPanel = tbDuo1;
    // Saving writes exactly seven keys, each value in the identifier's own spelling; the panel
    // background key has an underscore.
    t.SaveThemeToFile();
    QSettings ini(IniFilePath(QStringLiteral("tema.ini")), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("tema"));
    EXPECT_EQ(ini.childKeys().size(), 7);
    EXPECT_EQ(ini.value(QStringLiteral("themecolor")).toString(), QStringLiteral("tcCoralClaro"));
    EXPECT_EQ(ini.value(QStringLiteral("themecolorstyle")).toString(), QStringLiteral("tcsCorPlana"));
    EXPECT_EQ(ini.value(QStringLiteral("themebackground_panel")).toString(), QStringLiteral("tbDuo1"));
}

TEST_F(ThemeTest, TagHintsChooseFontAndColours)
{
    // With no tag the size is 10; the summed tags give 9 and 16.
    EXPECT_EQ(GetFontSize(0), 10);
    EXPECT_EQ(GetFontSize(8192 + 32768), 9);
    EXPECT_EQ(GetFontSize(2048 + 4096), 16);
    bool bold = false, italic = false;
    // This pair of tags gives italic without bold.
    GetFontStyle(2097152 + 4194304, bold, italic);
    EXPECT_TRUE(italic);
    EXPECT_FALSE(bold);
    // Adding 1048576 to 524288 changes the colour from light red to silver, and the passed-in
    // default is not used in either case.
    EXPECT_EQ(GetFontColor(524288 + 1048576, rgb(1, 2, 3)), rgb(192, 192, 192));
    EXPECT_EQ(GetFontColor(524288, rgb(1, 2, 3)), rgb(255, 91, 91));

    QWidget form;
    auto* edit = new QLineEdit(&form);
    // These tags make the edit Arial 12 bold.
    sys_settag(edit, 8192 + 2097152);
    auto* mono = new QLabel(QStringLiteral("x"), &form);
    sys_settag(mono, 8388608);
    auto* never = new QLineEdit(&form);
    // A control tagged 262144 is left with its own font and no palette of its own.
    sys_settag(never, 262144);
    const QFont neverFont = never->font();
    auto* other = new TMyEdit(&form);

    TBVThemeEngine t;
    t.ThemeColor = tcBordo;
    t.ThemeColorStyle = tcsPrata;
    t.ForceTheme = true;
    // Applies the theme directly to the form's controls; the engine is not started.
    t.SetThemeToControls(&form, false);
    EXPECT_EQ(edit->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(edit->font().pointSize(), 12);
    EXPECT_TRUE(edit->font().bold());
    EXPECT_EQ(edit->palette().color(QPalette::Text), t.FontColor);
    EXPECT_EQ(edit->palette().color(QPalette::Base), t.InputColor);
    EXPECT_EQ(mono->font().family(), QStringLiteral("Courier New"));
    // Both render with the metric-compatible Liberation faces.
    ThemeFontSubstitutions();
    EXPECT_EQ(QFontInfo(edit->font()).family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(QFontInfo(mono->font()).family(), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(never->font(), neverFont);
    // A zero resolve mask means no palette role was set on the widget.
    EXPECT_EQ(never->palette().resolveMask(), 0u);   // no colour of its own
    EXPECT_EQ(ThemeClassName(other), QStringLiteral("TMYEDIT"));
    // A control of an unknown class gets no palette of its own.
    EXPECT_EQ(other->palette().resolveMask(), 0u);
    // Ordinary theming leaves tags alone.
    EXPECT_EQ(sys_tag(edit), 8192 + 2097152);
    EXPECT_EQ(sys_tag(never), 262144);

    // Focused: the focus colours.
    form.show();
    QApplication::setActiveWindow(&form);
    edit->setFocus();
    QApplication::processEvents();
    // The focus checks run only if the window system actually gave the edit focus.
    if (QApplication::focusWidget() == edit) {
        t.SetThemeToControl(edit, false);
        EXPECT_EQ(edit->palette().color(QPalette::Text), t.FocusFontColor);
        EXPECT_EQ(edit->palette().color(QPalette::Base), t.InputFocusColor);
    }
}

TEST_F(ThemeTest, ControlThemeOfItsOwnSurvivesReactivation)
{
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* panel = new QFrame(&form);
    sys_settag(panel, 8192);
    auto* inner = new QLabel(QStringLiteral("x"), panel);
    auto* edit = new QLineEdit(&form);
    layout->addWidget(panel);
    layout->addWidget(edit);
    // SetControlTheme paints the panel with the coral colour's ice background and sets its tag to
    // 131072.
    SetControlTheme(panel, tcCoralClaro);
    EXPECT_EQ(sys_tag(panel), 131072);
    const QColor own = panel->palette().color(QPalette::Window);
    TBVThemeEngine check;
    check.SetThemeColor(tcCoralClaro, tcsGelo);
    EXPECT_EQ(own, check.BackColor);

    // The global engine is started, so its hooks take part when focus changes.
    TBVThemeEngine& g = ThemeEngine();
    g.LoadThemeFromFile();
    g.StartTheme();
    form.show();
    QApplication::setActiveWindow(&form);
    QApplication::processEvents();
    g.UpdateActiveForm();
    g.SetThemeToControls(&form, false);
    // The panel keeps its own colour under the global theme, and its tag is not reset.
    EXPECT_EQ(panel->palette().color(QPalette::Window), own);
    EXPECT_EQ(inner->palette().resolveMask(), 0u);   // the panel's children are left alone too
    EXPECT_EQ(sys_tag(panel), 131072);
    // The hooks re-theme on focus changes without re-entering themselves.
    edit->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(panel->palette().color(QPalette::Window), own);
    // EndTheme clears Started.
    g.EndTheme();
    EXPECT_FALSE(g.Started);
}

TEST_F(ThemeTest, FixedDialogGetsATitleBarWithOnlyClose)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLineEdit(&dialog));
    dialog.setFixedSize(300, 200);
    TBVThemeEngine t;
    // Before a bar exists, the label lookup finds nothing.
    EXPECT_EQ(TBVThemeEngine::TitleBarFindLabel(&dialog), nullptr);
    // The false argument leaves out the plus button; because the dialog has a fixed size, close is
    // its only window button.
    QWidget* bar = t.TitleBarCreate(&dialog, QStringLiteral("Título"), false);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->objectName(), QStringLiteral("pnTitlePanel"));
    EXPECT_EQ(TBVThemeEngine::TitleBarFind(&dialog), bar);
    // The bar is 35 pixels high and carries tag 262144, which themed passes leave alone.
    EXPECT_EQ(bar->height(), 35);
    EXPECT_EQ(sys_tag(bar), 262144);
    auto* label = qobject_cast<QLabel*>(TBVThemeEngine::TitleBarFindLabel(&dialog));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Título"));
    EXPECT_EQ(label->font().pointSize(), 12);
    EXPECT_TRUE(label->font().bold());
    EXPECT_NE(bar->findChild<QWidget*>(QStringLiteral("btTitleClose")), nullptr);
    EXPECT_EQ(bar->findChild<QWidget*>(QStringLiteral("btTitleMinimize")), nullptr);
    EXPECT_EQ(bar->findChild<QWidget*>(QStringLiteral("btTitleMaximize")), nullptr);
    // TitleBarFindButton finds the plus button, so it finds nothing here.
    EXPECT_EQ(TBVThemeEngine::TitleBarFindButton(&dialog), nullptr);
    // The bar replaces the system frame, so the dialog becomes frameless.
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));

    // A sizeable window gets all three, in order, and the "MAIS..." button when asked for.
    QWidget window;
    new QVBoxLayout(&window);
    QWidget* bar2 = t.TitleBarCreate(&window, QStringLiteral("Janela"), true);
    QStringList names;
    // Child order is the left-to-right order: label, plus, minimise, maximise, close.
    for (QObject* o : bar2->children())
        if (o->isWidgetType()) names << o->objectName();
    EXPECT_EQ(names, (QStringList{QStringLiteral("lbTitleLabel"), QStringLiteral("btTitlePlus"), QStringLiteral("btTitleMinimize"),
                                  QStringLiteral("btTitleMaximize"), QStringLiteral("btTitleClose")}));

    // Theming paints the bar but never themes its parts as controls.
    t.LoadThemeFromFile();
    t.SetThemeToControls(&window, false);
    EXPECT_EQ(bar2->palette().color(QPalette::Window), t.NormalStartColor);
    // The plus button and the label keep the tags the bar gave them; only the bar and the label's
    // text colour are themed.
    EXPECT_EQ(sys_tag(TBVThemeEngine::TitleBarFindButton(&window)), 131072);
    EXPECT_EQ(sys_tag(TBVThemeEngine::TitleBarFindLabel(&window)), 262144);
    EXPECT_EQ(TBVThemeEngine::TitleBarFindLabel(&window)->palette().color(QPalette::WindowText), t.FontColor);

    // Dragging a maximised window does not move it; a normal one moves by the offset.
    window.resize(400, 300);
    window.move(50, 60);
    window.show();
    QApplication::setActiveWindow(&window);
    // Pressing at (10, 10) and moving to (30, 15) is an offset of (20, 5), moving the window from
    // (50, 60) to (70, 65).
    t.TitleBarMouseDown(bar2, int(Qt::LeftButton), 10, 10);
    t.TitleBarMouseMove(bar2, 30, 15);
    t.TitleBarMouseUp();
    EXPECT_EQ(window.pos(), QPoint(70, 65));
}

TEST_F(ThemeTest, ThemeDialogCancelRestoresAndOkWritesTheSevenKeys)
{
    TBVThemeEngine t;
    t.LoadThemeFromFile();
    // Combos are found by control name and set by the identifier text, as the dialog lists them.
    auto change = [](TFormPadrao& f) {
        auto* combo = qobject_cast<QComboBox*>(f.GetControl(QStringLiteral("cbthemecolor")));
        if (combo) combo->setCurrentText(QStringLiteral("tcBordo"));
        auto* panel = qobject_cast<QComboBox*>(f.GetControl(QStringLiteral("cbthemebackgroundpanel")));
        if (panel) panel->setCurrentText(QStringLiteral("tbRadial2"));
    };
    TBVThemeColor seen = tcAgua;
    // The script runs while the dialog is open: it reads the theme being edited, which already has
    // the new colour, and returning false cancels.
    SetFormPadraoScript([&](TFormPadrao& f) {
        change(f);
        seen = static_cast<TFormTheme&>(f).theme->ThemeColor;
        return QVariant(false);
    });
    t.Personalize();
    EXPECT_EQ(seen, tcBordo);   // applied at once
    // After a cancel the engine is back to its loaded values and no file was written.
    EXPECT_EQ(t.ThemeColor, tcQuartz);
    EXPECT_EQ(t.ThemeBackgroundPanel, tbLinear3);
    EXPECT_FALSE(IniExists(QStringLiteral("tema.ini")));

    SetFormPadraoScript([&](TFormPadrao& f) {
        EXPECT_EQ(f.Caption(), QStringLiteral("Selecionar Tema"));
        change(f);
        return QVariant(true);
    });
    // Returning true accepts: the changed fields are kept, the others stay as loaded, and all
    // seven keys are written.
    t.Personalize();
    EXPECT_EQ(t.ThemeColor, tcBordo);
    EXPECT_EQ(t.ThemeBackground, tbDiamante7);
    EXPECT_EQ(t.ThemeBackgroundPanel, tbRadial2);
    QSettings ini(IniFilePath(QStringLiteral("tema.ini")), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("tema"));
    EXPECT_EQ(ini.childKeys().size(), 7);
    EXPECT_EQ(ini.value(QStringLiteral("themecolor")).toString(), QStringLiteral("tcBordo"));
    EXPECT_EQ(ini.value(QStringLiteral("themecolorstyle")).toString(), QStringLiteral("tcsGelo"));
    EXPECT_EQ(ini.value(QStringLiteral("themefont")).toString(), QStringLiteral("trSombraBrancaGrande"));
    EXPECT_EQ(ini.value(QStringLiteral("themeround")).toString(), QStringLiteral("trCurvaMedia"));
    EXPECT_EQ(ini.value(QStringLiteral("themeborder")).toString(), QStringLiteral("tboBordaLuz"));
    EXPECT_EQ(ini.value(QStringLiteral("themebackground")).toString(), QStringLiteral("tbDiamante7"));
    EXPECT_EQ(ini.value(QStringLiteral("themebackground_panel")).toString(), QStringLiteral("tbRadial2"));
}

// Each gradient kind rendered black to white on 100 x 100; grey levels at corners and centre.
TEST_F(ThemeTest, GradientPatternsRenderTheirCornersAndCentre)
{
    // Expected grey levels at the four corners and the centre for one pattern.
    struct Case { TBVThemeBackground pattern; int tl, tr, bl, br, centre; };
    const Case cases[] = {
        {tbLinear3, 0, 0, 255, 255, 128},          // top to bottom
        {tbRadial6, 255, 255, 255, 255, 0},        // from the centre, radius to a corner
        {tbRefletido6, 255, 255, 255, 255, 0},     // mirrored about the middle line
        {tbDiamante8, 255, 255, 0, 255, 255},      // diamond around the bottom-left corner
        {tbDiamante1, 0, 255, 32, 64, 32},         // angular around the top-right corner
        {tbDuo1, 0, 0, 0, 0, 255},                 // two halves meeting in the end colour
        {tbPlano, 77, 77, 77, 77, 77},
    };
    for (const Case& c : cases) {
        QWidget host;
        TBCPanel panel(&host);
        panel.resize(100, 100);
        TBVThemeEngine t;
        t.ForceTheme = true;
        t.ThemeBackgroundPanel = c.pattern;
        // Theming puts the pattern into the panel's background; the colours are then forced to
        // black and white so the rendered grey levels can be measured.
        t.SetThemeToControl(&panel, false);
        panel.Background.Color = rgb(77, 77, 77);
        panel.Background.Gradient1.StartColor = panel.Background.Gradient2.StartColor = rgb(0, 0, 0);
        panel.Background.Gradient1.EndColor = panel.Background.Gradient2.EndColor = rgb(255, 255, 255);
        const QImage img = RenderBCBackground(QSize(100, 100), panel.Background);
        // Start and end colours are grey, so the green channel stands for the grey level.
        auto grey = [&](int x, int y) { return qGreen(img.pixel(x, y)); };
        // Tolerance for rounding and for the ends of a gradient.
        const int tol = 14;
        SCOPED_TRACE(TBVEnumHelper<TBVThemeBackground>::EnumToString(c.pattern).toStdString());
        // The top-left and top-right corners are not checked for the angular pattern.
        if (c.tl >= 0 && c.pattern != tbDiamante1) EXPECT_NEAR(grey(0, 0), c.tl, tol);
        EXPECT_NEAR(grey(0, 99), c.bl, tol);
        EXPECT_NEAR(grey(99, 99), c.br, tol);
        EXPECT_NEAR(grey(50, 50), c.centre, tol);
        if (c.pattern != tbDiamante1) EXPECT_NEAR(grey(99, 0), c.tr, tol);
    }
    // The duo's halves meet in the end colour; the middle of the top half is mid grey.
    TBCBackground duo;
    duo.Style = bbsGradient;
    // The first gradient covers the top half and the second, reversed, covers the bottom, so both
    // reach white where they meet near row 49.
    duo.Gradient1EndPercent = 50;
    duo.Gradient1 = {rgb(0, 0, 0), rgb(255, 255, 255), gtLinear, QPointF(0, 10), QPointF(0, 90)};
    duo.Gradient2 = {rgb(0, 0, 0), rgb(255, 255, 255), gtLinear, QPointF(0, 90), QPointF(0, 10)};
    const QImage img = RenderBCBackground(QSize(100, 100), duo);
    EXPECT_NEAR(qGreen(img.pixel(10, 49)), 255, 14);
    // Row 25 is midway through the top half, giving about 128.
    EXPECT_NEAR(qGreen(img.pixel(10, 25)), 128, 14);
}

TEST_F(ThemeTest, PaintedControlsTakeTheirTreatmentByClassName)
{
    QWidget form;
    auto* button = new TBCButton(&form);
    auto* label = new TBCLabel(&form);
    auto* material = new TBCMaterialDesignButton(&form);
    auto* radial = new TBCRadialProgressBar(&form);
    auto* flash = new TBGRAFlashProgressBar(&form);
    auto* track = new TBCTrackbarUpdown(&form);
    EXPECT_EQ(ThemeClassName(button), QStringLiteral("TBCBUTTON"));
    EXPECT_EQ(ThemeClassName(track), QStringLiteral("TBCTRACKBARUPDOWN"));
    EXPECT_EQ(ThemeClassName(flash), QStringLiteral("TBGRAFLASHPROGRESSBAR"));

    TBVThemeEngine t;
    t.LoadThemeFromFile();
    // The top-right cut gives a rounding of 12 with only the top-right corner bevelled; wide
    // borders give width 2 and light width 2; the medium black shadow gives radius 3.
    t.ThemeRound = trCorteDireitoSuperior;
    t.ThemeBorder = tboBordasLargas;
    t.ThemeFont = trSombraPretaMedia;
    t.SetThemeToControls(&form, false);
    EXPECT_EQ(button->StateHover.Background.Gradient1.StartColor, t.HoverStartColor);
    EXPECT_EQ(button->StateClicked.Background.Gradient2.EndColor, t.ClickedEndColor);
    // The normal state's gradient is a diamond, taken from the loaded background pattern.
    EXPECT_EQ(button->StateNormal.Background.Gradient1.GradientType, gtDiamond);
    EXPECT_EQ(button->Rounding.RoundX, 12);
    EXPECT_TRUE(button->Rounding.BevelTopRight);
    EXPECT_FALSE(button->Rounding.BevelTopLeft);
    EXPECT_EQ(button->StateNormal.Border.Width, 2);
    EXPECT_EQ(button->StateNormal.Border.LightWidth, 2);
    EXPECT_TRUE(button->StateNormal.FontEx.Shadow);
    EXPECT_EQ(button->StateNormal.FontEx.ShadowRadius, 3);
    EXPECT_EQ(button->StateNormal.FontEx.ShadowColor, rgb(0, 0, 0));
    EXPECT_EQ(label->Background.Color, t.BackColor);
    EXPECT_EQ(material->NormalColor, t.InputColor);
    // The material button's shadow is the background colour at 50 percent lightness.
    EXPECT_EQ(material->ShadowColor, ColorLuminance(t.BackColor, 50));
    EXPECT_EQ(radial->LineColor, t.InputFocusColor);
    EXPECT_FALSE(flash->BackgroundRandomize);
    EXPECT_EQ(track->ForeColor, t.BCFontColor);

    // Every control paints without fault, a bevelled corner leaving the corner pixel unpainted.
    button->resize(80, 30);
    button->setText(QStringLiteral("SALVA F2"));
    QImage shot(80, 30, QImage::Format_ARGB32);
    shot.fill(Qt::transparent);
    button->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    // With the top-right corner bevelled, the corner pixel stays transparent while the centre is
    // painted.
    EXPECT_EQ(qAlpha(shot.pixel(79, 0)), 0);
    EXPECT_GT(qAlpha(shot.pixel(40, 15)), 0);
    // The other controls are only rendered, to show that painting them does not fail.
    for (QWidget* w : std::initializer_list<QWidget*>{label, material, radial, flash, track}) {
        w->resize(100, 40);
        QImage img(100, 40, QImage::Format_ARGB32);
        w->render(&img);
    }
    const int before = track->Value;
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(track, &up);
    // Key Up raises the trackbar's value by one.
    EXPECT_EQ(track->Value, before + 1);
}

#include "theme_test.moc"
