/*
 * Applies a colour theme to Qt widget trees: it keeps theme settings in an ini file, derives a set
 * of colours from one base colour and a style, and paints widgets by palette, font and the
 * properties of the BC/BGRA controls. Colours come from ColorToHLS/HLSToColor, which work on a
 * 0..255 hue scale, and ColorLuminance, which keeps hue and saturation but replaces lightness.
 * ThemeClassName gives each widget a class name, and treat picks a colour and font rule from that
 * name. SetThemeToControls themes a window and then walks its child widgets through
 * SetThemeToControl, recomputing the colours from ThemeColor and ThemeColorStyle on each call.
 * After StartTheme, the shared engine from ThemeEngine() re-themes windows when they are shown or
 * activated and when focus moves, and inHook_ keeps these hooks from re-entering one another.
 */
#include "libTheme.h"

#include "libThemeControls.h"
#include "libinifile.h"
#include "libsystem.h"
#include "libtrace.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QFontInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QWidget>

#include <algorithm>
#include <cmath>

// ------------------------------------------------------------------------------ enumerations

#define BV_ENUM_LIST_TBVThemeColor(X) \
    X(tcAgua, "") X(tcAzulTurquesa, "") X(tcAzulTurquesaBrilhante, "") X(tcAzulToquio, "") X(tcAguaMarinha, "") \
    X(tcAmarelo, "") X(tcAmareloBrasilis, "") X(tcAmareloCreme, "") X(tcAmareloEsverdeado, "") \
    X(tcAmareloOuroClaro, "") X(tcAmareloQueimado, "") X(tcAmbar, "") X(tcAmeixa, "") X(tcAmetista, "") \
    X(tcAmendoa, "") X(tcAspargo, "") X(tcAzulAlice, "") X(tcAzulAreado, "") X(tcAzulAco, "") X(tcAzulAcoClaro, "") \
    X(tcAzulCadete, "") X(tcAzulCelesteBrilhante, "") X(tcAzulClaro, "") X(tcAzulCobalto, "") \
    X(tcAzulFlorDeMilho, "") X(tcAzulForcaAerea, "") X(tcAzulTaparuere, "") X(tcAcafrao, "") X(tcBege, "") \
    X(tcBordo, "") X(tcBorgonha, "") X(tcBrasil, "") X(tcBronze, "") X(tcCaramelo, "") X(tcCaqui, "") \
    X(tcCardo, "") X(tcCarmesim, "") X(tcCarmim, "") X(tcCarmimClassico, "") X(tcCastanhoAvermelhado, "") \
    X(tcCastanhoClaro, "") X(tcCenoura, "") X(tcCereja, "") X(tcChocolate, "") X(tcCinza, "") \
    X(tcCinzaArdosia, "") X(tcCinzaArdosiaEscuro, "") X(tcConcha, "") X(tcCoral, "") X(tcCoralClaro, "") \
    X(tcDouradoPalido, "") X(tcEsmeralda, "") X(tcFandango, "") X(tcFlerte, "") X(tcGrena, "") X(tcGoiaba, "") \
    X(tcHeliotropio, "") X(tcIris, "") X(tcJasmine, "") X(tcLaranja, "") \
    X(tcLilas, "") X(tcMadeira, "") X(tcMarromRosado, "") X(tcMilho, "") X(tcOlivaEscura, "") X(tcPardo, "") \
    X(tcPessego, "") X(tcQuartz, "") X(tcRosa, "") X(tcRosaDanacao, "") X(tcSalmaoEscuro, "") \
    X(tcVerdeAmarelado, "") X(tcVerdeFloresta, "") X(tcVerdeFluorescente, "") X(tcVerdeMarClaro, "") \
    X(tcVerdeMarEscuro, "") X(tcVerdeMilitar, "") X(tcVerdeOliva, "") X(tcVermelhoIndiano, "") X(tcXanadu, "")
#define BV_ENUM_LIST_TBVThemeColorStyle(X) X(tcsCorPlana, "") X(tcsGelo, "") X(tcsPrata, "") X(tcsEscuro, "")
// fontEx relies on this order: trNormal comes first and the three black-shadow values come before
// the white ones, so a single <= trSombraPretaGrande test picks the shadow colour.
#define BV_ENUM_LIST_TBVThemeFont(X) \
    X(trNormal, "") X(trSombraPretaPequena, "") X(trSombraPretaMedia, "") X(trSombraPretaGrande, "") \
    X(trSombraBrancaPequena, "") X(trSombraBrancaMedia, "") X(trSombraBrancaGrande, "")
// The ordinal of each value indexes the radius table in setBCRounding, and the four cut values
// must stay last because of the >= trCorteEsquerdoInferior test there.
#define BV_ENUM_LIST_TBVThemeRound(X) \
    X(trSemCurva, "") X(trCurvaPequena, "") X(trCurvaMedia, "") X(trCurvaGrande, "") \
    X(trCorteEsquerdoInferior, "") X(trCorteEsquerdoSuperior, "") X(trCorteDireitoInferior, "") \
    X(trCorteDireitoSuperior, "")
// The ordinal of each value indexes the width and light tables in setBCBorder, so adding or
// reordering values needs matching table entries.
#define BV_ENUM_LIST_TBVThemeBorder(X) \
    X(tboSemBorda, "") X(tboBordaExterna, "") X(tboBordaLuz, "") X(tboBordaExternaLarga, "") \
    X(tboBordaLuzLarga, "") X(tboBordasLargas, "")
// The ordinal of each value indexes the point table in setBCBackground. tbPlano and tbDuo1 are
// handled before that lookup, and the table has no entry past the last Linear value.
#define BV_ENUM_LIST_TBVThemeBackground(X) \
    X(tbPlano, "") X(tbRadial1, "") X(tbRadial2, "") X(tbRadial3, "") X(tbRadial4, "") X(tbRadial5, "") \
    X(tbRadial6, "") X(tbRadial7, "") X(tbRefletido1, "") X(tbRefletido2, "") X(tbRefletido3, "") \
    X(tbRefletido4, "") X(tbRefletido5, "") X(tbRefletido6, "") X(tbRefletido7, "") X(tbRefletido8, "") \
    X(tbAngular1, "") X(tbAngular2, "") X(tbAngular3, "") X(tbAngular4, "") X(tbDiamante1, "") \
    X(tbDiamante2, "") X(tbDiamante3, "") X(tbDiamante4, "") X(tbDiamante5, "") X(tbDiamante6, "") \
    X(tbDiamante7, "") X(tbDiamante8, "") X(tbLinear1, "") X(tbLinear2, "") X(tbLinear3, "") X(tbLinear4, "") \
    X(tbLinear5, "") X(tbDuo1, "")

// These registrations provide the name conversions that loadKey and saveKey use for tema.ini, so
// renaming an enumerator changes the stored text, and settings saved under the old name load as
// the first value.
BV_ENUM_REGISTER(TBVThemeColor, BV_ENUM_LIST_TBVThemeColor, TBVEnumTextKind::NamesOnly)
BV_ENUM_REGISTER(TBVThemeColorStyle, BV_ENUM_LIST_TBVThemeColorStyle, TBVEnumTextKind::NamesOnly)
BV_ENUM_REGISTER(TBVThemeFont, BV_ENUM_LIST_TBVThemeFont, TBVEnumTextKind::NamesOnly)
BV_ENUM_REGISTER(TBVThemeRound, BV_ENUM_LIST_TBVThemeRound, TBVEnumTextKind::NamesOnly)
BV_ENUM_REGISTER(TBVThemeBorder, BV_ENUM_LIST_TBVThemeBorder, TBVEnumTextKind::NamesOnly)
BV_ENUM_REGISTER(TBVThemeBackground, BV_ENUM_LIST_TBVThemeBackground, TBVEnumTextKind::NamesOnly)

// ------------------------------------------------------------------------------ colours

void ColorToHLS(const QColor& color, int& h, int& l, int& s)
{
    // Converts RGB to hue, lightness and saturation, each on 0..255, with six hue sectors of 42.5.
    // For example, pure red (255,0,0) gives h=0, l=127, s=255, and pure blue gives h=170.
    const int r = color.red(), g = color.green(), b = color.blue();
    // delta is zero for any grey, which leaves hue at 0 and forces saturation to 0 below.
    const int mn = std::min({r, g, b}), mx = std::max({r, g, b}), delta = mx - mn;
    h = 0;
    if (delta > 0) {
        double hd;
        // The branch order matters when two channels tie for the maximum: blue is checked first,
        // then green. Red as the maximum with g < b wraps near 255; for (255,0,128) that gives 255
        // - 42.5*128/255 ≈ 234.
        if (mx == b) hd = 170 + 42.5 * (r - g) / delta;
        else if (mx == g) hd = 85 + 42.5 * (b - r) / delta;
        else if (g >= b) hd = 42.5 * (g - b) / delta;
        else hd = 255 + 42.5 * (g - b) / delta;
        // The % 256 folds a value that rounds to 256 back to 0, so hue stays within 0..255.
        h = int(std::lround(hd)) % 256;
    }
    l = (mx + mn) / 2;
    // With l==0 the colour is black and the formula would divide by zero, so saturation is set to
    // 0 directly.
    if (l == 0 || delta == 0) s = 0;
    else if (l <= 127) s = int(std::lround(255.0 * delta / (mx + mn)));
    else s = int(std::lround(255.0 * delta / (510 - mx - mn)));
    // Rounding can push the quotient just past 255; the clamp keeps s in range.
    s = std::clamp(s, 0, 255);
}

// Inverse of ColorToHLS on the same 0..255 scales, using the usual chroma/x/m construction. For
// example, h=170, l=127, s=255 gives hue 4.0 and chroma ≈ 0.996, which yields (0,0,254).
QColor HLSToColor(int h, int l, int s)
{
    // Inputs are clamped first, so out-of-range arguments saturate instead of producing invalid
    // channels.
    h = std::clamp(h, 0, 255);
    l = std::clamp(l, 0, 255);
    s = std::clamp(s, 0, 255);
    // Zero saturation is a grey whose channels all equal the lightness.
    if (s == 0) return QColor(l, l, l);
    const double L = l / 255.0, S = s / 255.0;
    const double hue = 6.0 * h / 255.0;   // sectors of 42.5
    const double chroma = (1 - std::abs(2 * L - 1)) * S;
    const double x = chroma * (1 - std::abs(std::fmod(hue, 2.0) - 1));
    const double m = L - chroma / 2;
    double r = 0, g = 0, b = 0;
    // h=255 gives hue exactly 6.0; min(5, …) sends it to the last sector, where x is 0, so the
    // result is pure red, as at h=0.
    switch (std::min(5, int(hue))) {
    case 0: r = chroma; g = x; break;
    case 1: r = x; g = chroma; break;
    case 2: g = chroma; b = x; break;
    case 3: g = x; b = chroma; break;
    case 4: r = x; b = chroma; break;
    default: r = chroma; b = x; break;
    }
    // m lifts all channels to the target lightness, and the clamp absorbs rounding past 0 or 255.
    auto ch = [m](double v) { return std::clamp(int(std::lround((v + m) * 255)), 0, 255); };
    return QColor(ch(r), ch(g), ch(b));
}

// Keeps the hue and saturation of color and sets lightness to percent of 255. For example, 90
// gives l=229 and 50 gives l=127. A grey input stays grey because its saturation is 0.
QColor ColorLuminance(const QColor& color, int percent)
{
    int h = 0, l = 0, s = 0;
    ColorToHLS(color, h, l, s);
    percent = std::clamp(percent, 0, 100);
    // Integer division truncates, so 70 becomes 178, not 178.5.
    l = percent * 255 / 100;
    return HLSToColor(h, l, s);
}

// ------------------------------------------------------------------------------ tags

QString GetFontName(int tag)
{
    // A tag with tagMono gets the fixed-width face and every other tag the proportional one.
    // ThemeFontSubstitutions maps both names.
    return sys_tagcheck(tag, tagMono) ? QStringLiteral("Courier New") : QStringLiteral("Arial");
}

int GetFontSize(int tag)
{
    int size = 10;
    // Every entry is tested and a later match overwrites an earlier one, so the smallest flagged
    // size wins. For example, tagFont20 together with tagFont12 gives 12. With no flag the size
    // stays 10.
    const std::pair<int, int> sizes[] = {{tagFont20, 20}, {tagFont16, 16}, {tagFont12, 12}, {tagFont10, 10}, {tagFont9, 9}};
    for (const auto& [bit, pt] : sizes)
        if (sys_tagcheck(tag, bit)) size = pt;
    return size;
}

void GetFontStyle(int tag, bool& bold, bool& italic)
{
    // Italic takes precedence: a tag with both tagItalic and tagBold reports italic only.
    italic = sys_tagcheck(tag, tagItalic);
    bold = !italic && sys_tagcheck(tag, tagBold);
}

QColor GetFontColor(int tag, const QColor& offered)
{
    // tagSilver is tested before tagRed, so it wins when both are set. With neither flag the
    // caller's colour is returned unchanged.
    if (sys_tagcheck(tag, tagSilver)) return QColor(192, 192, 192);
    if (sys_tagcheck(tag, tagRed)) return QColor(255, 91, 91);
    return offered;
}

// Returns the upper-case class name that treat matches on. A non-empty "ClassName" property
// overrides everything. A Qt class listed in the table maps to its entry, and any other
// meta-object class name is returned upper-cased as it is. A null widget gives an empty string,
// which no rule in treat matches.
QString ThemeClassName(const QWidget* control)
{
    if (!control) return QString();
    const QVariant given = control->property("ClassName");
    if (given.isValid() && !given.toString().isEmpty()) return given.toString().toUpper();
    static const QHash<QString, QString> qtNames = {
        {QStringLiteral("QLineEdit"), QStringLiteral("TEDIT")},
        {QStringLiteral("QPlainTextEdit"), QStringLiteral("TMEMO")},
        {QStringLiteral("QTextEdit"), QStringLiteral("TMEMO")},
        {QStringLiteral("QComboBox"), QStringLiteral("TCOMBOBOX")},
        {QStringLiteral("QListWidget"), QStringLiteral("TLISTBOX")},
        {QStringLiteral("QListView"), QStringLiteral("TLISTBOX")},
        {QStringLiteral("QTreeWidget"), QStringLiteral("TTREEVIEW")},
        {QStringLiteral("QTreeView"), QStringLiteral("TTREEVIEW")},
        {QStringLiteral("QSpinBox"), QStringLiteral("TSPINEDIT")},
        {QStringLiteral("QDoubleSpinBox"), QStringLiteral("TFLOATSPINEDIT")},
        {QStringLiteral("QDateEdit"), QStringLiteral("TDATETIMEPICKER")},
        {QStringLiteral("QDateTimeEdit"), QStringLiteral("TDATETIMEPICKER")},
        {QStringLiteral("QTimeEdit"), QStringLiteral("TDATETIMEPICKER")},
        {QStringLiteral("QPushButton"), QStringLiteral("TBUTTON")},
        {QStringLiteral("QToolButton"), QStringLiteral("TSPEEDBUTTON")},
        {QStringLiteral("QGroupBox"), QStringLiteral("TGROUPBOX")},
        {QStringLiteral("QStatusBar"), QStringLiteral("TSTATUSBAR")},
        {QStringLiteral("QToolBar"), QStringLiteral("TTOOLBAR")},
        {QStringLiteral("QTabBar"), QStringLiteral("TTABCONTROL")},
        {QStringLiteral("QCheckBox"), QStringLiteral("TCHECKBOX")},
        {QStringLiteral("QRadioButton"), QStringLiteral("TRADIOBUTTON")},
        {QStringLiteral("QLabel"), QStringLiteral("TLABEL")},
        {QStringLiteral("QScrollBar"), QStringLiteral("TSCROLLBAR")},
        {QStringLiteral("QFrame"), QStringLiteral("TPANEL")},
        {QStringLiteral("QScrollArea"), QStringLiteral("TSCROLLBOX")},
        {QStringLiteral("QTabWidget"), QStringLiteral("TPAGECONTROL")},
        {QStringLiteral("QTableView"), QStringLiteral("TDBGRID")},
        {QStringLiteral("QTableWidget"), QStringLiteral("TDBGRID")},
    };
    // The lookup uses the exact meta-object class name, so a subclass of a listed Qt class that
    // declares its own meta-object is not mapped through this table.
    const QString own = QString::fromLatin1(control->metaObject()->className());
    return qtNames.value(own, own).toUpper();
}

// ------------------------------------------------------------------------------ engine

TBVThemeEngine::TBVThemeEngine() = default;

// Removes the application hooks only if StartTheme installed them. A local engine that was never
// started, such as the one in SetControlTheme, skips this.
TBVThemeEngine::~TBVThemeEngine()
{
    if (Started) EndTheme();
}

// A function-local static: the engine is created on the first call and then shared by every
// caller.
TBVThemeEngine& ThemeEngine()
{
    static TBVThemeEngine engine;
    return engine;
}

namespace {
// Every key is read from and written to this file and section; load and save must use the same key
// strings.
const QString kIni = QStringLiteral("tema.ini");
const QString kSection = QStringLiteral("tema");

template <class T>
T loadKey(const QString& key, T def)
{
    // A missing key takes the default; an empty or unknown name the enumeration's first value.
    const QString missing = QStringLiteral("\x01missing");
    // The sentinel lets a key that is absent from the file be told apart from one stored as an
    // empty string; only the absent case takes def.
    const QString v = IniLoadString(kIni, kSection, key, missing);
    if (v == missing) return def;
    return TBVEnumHelper<T>::StringToEnum(v);
}

template <class T>
void saveKey(const QString& key, T value)
{
    IniSaveString(kIni, kSection, key, TBVEnumHelper<T>::EnumToString(value));
}

// Sets Window, Base and Button together, so plain containers, input fields and buttons all show
// the colour. setAutoFillBackground is needed for a plain QWidget to paint its Window colour at
// all.
void setBack(QWidget* w, const QColor& c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    pal.setColor(QPalette::Base, c);
    pal.setColor(QPalette::Button, c);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

const QColor kIce(252, 252, 252), kSilver(210, 210, 210), kDark(48, 48, 48);
}

// Each key falls back to its own default when absent, so a missing tema.ini yields a complete
// theme.
void TBVThemeEngine::LoadThemeFromFile()
{
    guardedNoDepth([&] {
        ThemeColor = loadKey(QStringLiteral("themecolor"), tcQuartz);
        ThemeColorStyle = loadKey(QStringLiteral("themecolorstyle"), tcsGelo);
        ThemeFont = loadKey(QStringLiteral("themefont"), trSombraBrancaGrande);
        ThemeRound = loadKey(QStringLiteral("themeround"), trCurvaMedia);
        ThemeBorder = loadKey(QStringLiteral("themeborder"), tboBordaLuz);
        ThemeBackground = loadKey(QStringLiteral("themebackground"), tbDiamante7);
        ThemeBackgroundPanel = loadKey(QStringLiteral("themebackground_panel"), tbLinear3);
    });
}

// Writes all seven keys whatever their values, so a later LoadThemeFromFile reads back exactly
// this state.
void TBVThemeEngine::SaveThemeToFile()
{
    guardedNoDepth([&] {
        saveKey(QStringLiteral("themecolor"), ThemeColor);
        saveKey(QStringLiteral("themecolorstyle"), ThemeColorStyle);
        saveKey(QStringLiteral("themefont"), ThemeFont);
        saveKey(QStringLiteral("themeround"), ThemeRound);
        saveKey(QStringLiteral("themeborder"), ThemeBorder);
        saveKey(QStringLiteral("themebackground"), ThemeBackground);
        saveKey(QStringLiteral("themebackground_panel"), ThemeBackgroundPanel);
    });
}

// Derives every theme colour field from the base colour and a style. L(n) keeps the base hue and
// saturation at lightness n%; for example, L(90) sets lightness 229. A style outside the four
// cases leaves all fields as they were.
void TBVThemeEngine::SetThemeColor(TBVThemeColor color, TBVThemeColorStyle style)
{
    const QColor base = ThemeColorRGB(color);
    auto L = [&](int n) { return ColorLuminance(base, n); };
    const QColor black(0, 0, 0), white(255, 255, 255);
    switch (style) {
    case tcsCorPlana:
        BCFontColor = black;
        Tone1Color = L(90); Tone2Color = L(70); Tone3Color = L(50);
        // In this style the gradient ends are taken from the tone colours rather than from the
        // base, so their lightness is set again from Tone1/2/3.
        NormalStartColor = ColorLuminance(Tone1Color, 60); NormalEndColor = ColorLuminance(Tone1Color, 90);
        HoverStartColor = ColorLuminance(Tone2Color, 40); HoverEndColor = ColorLuminance(Tone2Color, 70);
        ClickedStartColor = ColorLuminance(Tone3Color, 30); ClickedEndColor = ColorLuminance(Tone3Color, 60);
        BackColor = L(90); BorderColor = L(30); InputColor = L(75); InputFocusColor = L(40);
        FontColor = black; FocusFontColor = white;
        break;
    case tcsGelo:
        BCFontColor = black;
        Tone1Color = L(70); Tone2Color = L(90); Tone3Color = L(50);
        // In the styles other than the first, the gradient end and BackColor are fixed neutral
        // constants, and only the start colours follow the base colour.
        NormalStartColor = L(70); NormalEndColor = kIce;
        HoverStartColor = L(60); HoverEndColor = L(90);
        ClickedStartColor = L(40); ClickedEndColor = L(70);
        // InputColor here is a lightness change of the fixed neutral, so it carries no hue. The
        // same holds in the next two styles.
        BackColor = kIce; BorderColor = L(40); InputColor = ColorLuminance(kIce, 90); InputFocusColor = L(80);
        FontColor = black; FocusFontColor = black;
        break;
    case tcsPrata:
        BCFontColor = black;
        Tone1Color = L(50); Tone2Color = L(70); Tone3Color = L(30);
        NormalStartColor = L(40); NormalEndColor = kSilver;
        HoverStartColor = L(40); HoverEndColor = L(80);
        ClickedStartColor = L(30); ClickedEndColor = L(50);
        BackColor = kSilver; BorderColor = L(30); InputColor = ColorLuminance(kSilver, 60); InputFocusColor = L(40);
        FontColor = black; FocusFontColor = white;
        break;
    case tcsEscuro:
        BCFontColor = white;
        Tone1Color = L(30); Tone2Color = L(50); Tone3Color = L(10);
        NormalStartColor = L(50); NormalEndColor = kDark;
        HoverStartColor = L(70); HoverEndColor = L(30);
        ClickedStartColor = L(40); ClickedEndColor = L(10);
        BackColor = kDark; BorderColor = L(30); InputColor = ColorLuminance(kDark, 40); InputFocusColor = L(30);
        FontColor = white; FocusFontColor = white;
        break;
    }
}

// A control counts as focused when it is the focus widget or shares a non-empty objectName with
// it, so several widgets with the same name can all show focus colours. Widgets with empty names
// match only by identity.
bool TBVThemeEngine::ControlFocused(const QWidget* control) const
{
    if (!control) return false;
    const QWidget* focus = QApplication::focusWidget();
    if (!focus) return false;
    if (focus == control) return true;
    return !control->objectName().isEmpty() && focus->objectName() == control->objectName();
}

void TBVThemeEngine::SetControlFont(QWidget* control, int tag, bool focused, bool colorsOnly)
{
    if (!control) return;
    // The tag's silver or red flags override the focus and normal text colour.
    const QColor color = GetFontColor(tag, focused ? FocusFontColor : FontColor);
    QPalette pal = control->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    pal.setColor(QPalette::ButtonText, color);
    control->setPalette(pal);
    // A colours-only call stops here and leaves family, size and style untouched. This is how
    // focus changes repaint without touching fonts.
    if (colorsOnly) return;
    QFont f = control->font();
    f.setFamily(GetFontName(tag));
    f.setPointSize(GetFontSize(tag));
    bool bold = false, italic = false;
    GetFontStyle(tag, bold, italic);
    // Bold and italic are only ever switched on here, so a font that is already bold stays bold
    // even when the tag lacks tagBold.
    if (bold) f.setBold(true);
    if (italic) f.setItalic(true);
    control->setFont(f);
}

namespace {
// Builds the TBCFont used by the BC controls: always bold with fine antialiasing, one point larger
// than GetFontSize, and a shadow for every ThemeFont except trNormal.
TBCFont fontEx(const TBVThemeEngine& t, int tag)
{
    TBCFont f;
    f.FontColor = t.BCFontColor;
    f.Shadow = t.ThemeFont != trNormal;
    f.FineAntialiasing = true;
    f.Bold = true;
    f.Height = GetFontSize(tag) + 1;
    f.Name = GetFontName(tag);
    if (f.Shadow) {
        const bool black = t.ThemeFont <= trSombraPretaGrande;
        f.ShadowColor = black ? QColor(0, 0, 0) : QColor(255, 255, 255);
        f.ShadowOffsetX = 1;
        f.ShadowOffsetY = 1;
        const int r = int(t.ThemeFont);
        // The small, medium and large variants of either shadow colour give radius 1, 3 and 5.
        f.ShadowRadius = (r == trSombraPretaPequena || r == trSombraBrancaPequena) ? 1
                         : (r == trSombraPretaMedia || r == trSombraBrancaMedia) ? 3 : 5;
    }
    return f;
}

// Sets only the style, gradient types, points and Gradient1EndPercent; the colours come from
// setBCGradientColors. Because the two helpers write different fields, they can be called in
// either order.
void setBCBackground(TBCBackground& b, TBVThemeBackground pattern)
{
    // A plain background needs only the colour style; gradient fields keep whatever they held.
    if (pattern == tbPlano) {
        b.Style = bbsColor;
        return;
    }
    struct P { TBCGradientType type; double x1, y1, x2, y2; };
    // Entry 0 fills the tbPlano slot so that the enumeration's ordinal can index the table
    // directly.
    static const P table[] = {
        {gtLinear, 0, 0, 0, 0},   // tbPlano, unused
        {gtRadial, 100, 100, 100, 0}, {gtRadial, 100, 100, 0, 0}, {gtRadial, 100, 50, 100, 100},
        {gtRadial, 100, 0, 100, 70}, {gtRadial, 85, 0, 10, 100}, {gtRadial, 50, 50, 0, 100},
        {gtRadial, 20, 50, 28, 10},
        {gtReflected, 50, 0, 100, 100}, {gtReflected, 60, 100, 100, 0}, {gtReflected, 30, 30, 0, 100},
        {gtReflected, 50, 100, 100, 100}, {gtReflected, 10, 0, 0, 30}, {gtReflected, 50, 50, 50, 100},
        {gtReflected, 70, 60, 60, 100}, {gtReflected, 50, 0, 0, 100},
        {gtAngular, 0, 20, 20, 100}, {gtAngular, 26, 100, 0, 0}, {gtAngular, 69, 0, 95, 100}, {gtAngular, 0, 80, 10, 80},
        {gtAngular, 100, 0, 50, 0}, {gtDiamond, 100, 50, 50, 100}, {gtDiamond, 100, 0, 80, 60},
        {gtDiamond, 80, 50, 75, 85}, {gtDiamond, 50, 100, 100, 100}, {gtDiamond, 50, 90, 100, 40},
        {gtDiamond, 50, 0, 100, 50}, {gtDiamond, 0, 100, 100, 100},
        {gtLinear, 100, 50, 100, 0}, {gtLinear, 0, 0, 50, 100}, {gtLinear, 0, 0, 0, 100}, {gtLinear, 0, 0, 0, 50},
        {gtLinear, 0, 60, 0, 90},
    };
    b.Style = bbsGradient;
    // tbDuo1 is past the end of the table. It uses two linear gradients, with the second using the
    // first's points swapped, and the first ending at 50.
    if (pattern == tbDuo1) {
        b.Gradient1EndPercent = 50;
        b.Gradient1.GradientType = gtLinear;
        b.Gradient1.Point1Percent = QPointF(0, 10);
        b.Gradient1.Point2Percent = QPointF(0, 90);
        b.Gradient2.GradientType = gtLinear;
        b.Gradient2.Point1Percent = QPointF(0, 90);
        b.Gradient2.Point2Percent = QPointF(0, 10);
        return;
    }
    const P& p = table[int(pattern)];
    b.Gradient1EndPercent = 100;
    b.Gradient1.GradientType = p.type;
    b.Gradient1.Point1Percent = QPointF(p.x1, p.y1);
    b.Gradient1.Point2Percent = QPointF(p.x2, p.y2);
}

void setBCGradientColors(TBCBackground& b, const QColor& color, const QColor& start, const QColor& end)
{
    b.Color = color;
    b.Gradient1.StartColor = start;
    b.Gradient1.EndColor = end;
    b.Gradient2.StartColor = start;
    b.Gradient2.EndColor = end;
}

// Radius comes from the ordinal: 0, 4, 8 and 12 for the curve values and 12 for the cut values.
// Bevel flags are written only for a cut value, so switching back to a curve value leaves earlier
// bevel flags as they were.
void setBCRounding(TBCRounding& r, TBVThemeRound round)
{
    static const int radius[] = {0, 4, 8, 12, 12, 12, 12, 12};
    r.RoundX = r.RoundY = radius[int(round)];
    if (round >= trCorteEsquerdoInferior) {
        r.BevelBottomLeft = round == trCorteEsquerdoInferior;
        r.BevelTopLeft = round == trCorteEsquerdoSuperior;
        r.BevelBottomRight = round == trCorteDireitoInferior;
        r.BevelTopRight = round == trCorteDireitoSuperior;
    }
}

void setBCBorder(TBCBorder& b, TBVThemeBorder border, const QColor& color)
{
    // Both arrays are indexed by the border ordinal. For example, tboBordaLuzLarga gives Width 1
    // and LightWidth 2. Solid is false only for tboSemBorda.
    static const int width[] = {0, 1, 1, 2, 1, 2}, light[] = {0, 0, 1, 0, 2, 2};
    b.Solid = border != tboSemBorda;
    b.Color = color;
    b.LightColor = QColor(255, 255, 255);
    b.Width = width[int(border)];
    b.LightWidth = light[int(border)];
}
}

// Copies the theme's TBCFont into whichever BC control type the widget is. Other types keep their
// fonts but are still repainted. A null control fails every cast and skips the update.
void TBVThemeEngine::SetControlFontEx(QWidget* control, int tag)
{
    guardedNoDepth([&] {
        const TBCFont f = fontEx(*this, tag);
        if (auto* p = qobject_cast<TBCPanel*>(control)) p->FontEx = f;
        else if (auto* l = qobject_cast<TBCLabel*>(control)) l->FontEx = f;
        else if (auto* b = qobject_cast<TBCButton*>(control)) {
            // A button carries one font per state, so all three get the same font.
            b->StateNormal.FontEx = b->StateHover.FontEx = b->StateClicked.FontEx = f;
        } else if (auto* r = qobject_cast<TBCRadialProgressBar*>(control)) r->FontEx = f;
        else if (auto* t = qobject_cast<TBCTrackbarUpdown*>(control)) t->FontEx = f;
        if (control) control->update();
    });
}

// Applies the colour and font rule chosen by the class name. Names in no list are left untouched.
// In the BC branches, a widget whose class name matches but whose cast fails is also left
// untouched.
void TBVThemeEngine::treat(QWidget* c, const QString& cls, bool colorsOnly)
{
    const int tag = sys_tag(c);
    const bool focused = ControlFocused(c);
    auto is = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (cls == QLatin1String(n)) return true;
        return false;
    };
    // Container and button-like classes take the background colour, plus focus font colours when
    // focused.
    if (is({"TBUTTON", "TGROUPBOX", "TRADIOGROUP", "TCHECKGROUP", "TBITBTN", "TSPEEDBUTTON", "TSTATICTEXT",
            "TSTATUSBAR", "TTOOLBAR", "TCOOLBAR", "TTABCONTROL", "THEADERCONTROL", "TDBNAVIGATOR", "TDBTEXT",
            "TDBRADIOGROUP", "TDBGROUPBOX", "TCOLORBUTTON", "TBCPAPERPANEL", "TBCIMAGEBUTTON", "TBCXBUTTON",
            "TBCSVGBUTTON", "TBGRARESIZESPEEDBUTTON", "TBGRASPEEDBUTTON", "TCOLORSPEEDBUTTON", "TBGRATHEMEBUTTON",
            "TBCTOOLBAR"})) {
        setBack(c, BackColor);
        SetControlFont(c, tag, focused, colorsOnly);
    } else if (is({"TFRAME", "TEXTENDEDNOTEBOOK", "TEXTENDEDTABCONTROL"})) {
        setBack(c, BackColor);
        SetControlFont(c, tag, false, colorsOnly);
    } else if (is({"TEDIT", "TMEMO", "TTOGGLEBOX", "TLISTBOX", "TCOMBOBOX", "TCOLORBOX", "TCOLORLISTBOX",
                   "TVALUELISTEDITOR", "TTREEVIEW", "TLISTVIEW", "TDATETIMEPICKER", "TDBEDIT", "TDBMEMO",
                   "TDBLISTBOX", "TDBCOMBOBOX", "TDBLOOKUPLISTBOX", "TDBLOOKUPCOMBOBOX", "TDBCALENDAR",
                   "TDBDATETIMEPICKER", "TSPINEDIT", "TFLOATSPINEDIT", "TCALENDAR", "TFILELISTBOX",
                   "TFILTERCOMBOBOX", "TCOMBOBOXEX", "TCHECKCOMBOBOX", "TSHELLTREEVIEW", "TSHELLLISTVIEW",
                   "TDIVIDERBEVEL", "TLVLGRAPHCONTROL", "TBCCOMBOBOX", "TBCLISTBOX", "TBCPAPERLISTBOX"})) {
        // Input-like classes switch both background and text colour with focus.
        setBack(c, focused ? InputFocusColor : InputColor);
        SetControlFont(c, tag, focused, colorsOnly);
    } else if (is({"TCHECKBOX", "TRADIOBUTTON", "TDBCHECKBOX", "TCHECKLISTBOX", "TCHECKBOXTHEMED",
                   "TBGRATHEMECHECKBOX", "TBGRATHEMERADIOBUTTON"})) {
        setBack(c, focused ? InputFocusColor : BackColor);
        SetControlFont(c, tag, focused, colorsOnly);
    } else if (is({"TLABEL"})) {
        SetControlFont(c, tag, focused, colorsOnly);
    } else if (is({"TSCROLLBAR"})) {
        setBack(c, BackColor);
    } else if (is({"TPANEL"})) {
        setBack(c, BackColor);
        SetControlFont(c, tag, focused, colorsOnly);
        // The frame shape is a layout change, so it is applied only on a full pass.
        if (!colorsOnly)
            if (auto* f = qobject_cast<QFrame*>(c)) f->setFrameShape(QFrame::NoFrame);
    } else if (is({"TSCROLLBOX"})) {
        setBack(c, BackColor);
        SetControlFont(c, tag, false, colorsOnly);
        if (auto* sa = qobject_cast<QScrollArea*>(c)) {
            // The scrolled content widget is a separate widget with its own palette, so it gets
            // the background explicitly.
            if (sa->widget()) setBack(sa->widget(), BackColor);
            if (!colorsOnly) sa->setFrameShape(QFrame::NoFrame);
        }
    } else if (is({"TPAGECONTROL"})) {
        setBack(c, BackColor);
        SetControlFont(c, tag, focused, colorsOnly);
        // Each page is coloured here because a page widget is not a direct child of the tab widget
        // and may not be reached by the tree walk.
        if (auto* tw = qobject_cast<QTabWidget*>(c))
            for (int i = 0; i < tw->count(); ++i) {
                setBack(tw->widget(i), BackColor);
                SetControlFont(tw->widget(i), tag, false, colorsOnly);
            }
    } else if (is({"TDBGRID"})) {
        QPalette pal = c->palette();
        pal.setColor(QPalette::Base, BackColor);
        pal.setColor(QPalette::Window, BackColor);
        // The alternating rows use the input colour against the background, and headers use the
        // focus colours so they stand apart from the rows.
        pal.setColor(QPalette::AlternateBase, InputColor);
        c->setPalette(pal);
        SetControlFont(c, tag, focused, colorsOnly);
        if (auto* tv = qobject_cast<QTableView*>(c)) {
            tv->setAlternatingRowColors(true);
            for (QHeaderView* h : {tv->horizontalHeader(), tv->verticalHeader()}) {
                QPalette hp = h->palette();
                hp.setColor(QPalette::Button, InputFocusColor);
                hp.setColor(QPalette::Window, InputFocusColor);
                hp.setColor(QPalette::ButtonText, FocusFontColor);
                h->setPalette(hp);
            }
        }
    } else if (is({"TBCPANEL"})) {
        auto* p = qobject_cast<TBCPanel*>(c);
        if (!p) return;
        setBCGradientColors(p->Background, Tone1Color, NormalStartColor, NormalEndColor);
        setBCBackground(p->Background, ThemeBackgroundPanel);
        SetControlFont(c, tag, false, colorsOnly);
        // SetControlFontEx runs after SetControlFont so that the BC font, with its shadow, is also
        // set for this panel.
        SetControlFontEx(c, tag);
        p->BevelInner = p->BevelOuter = false;
        p->update();
    } else if (is({"TBCBUTTON", "TBCBUTTONFOCUS"})) {
        auto* b = qobject_cast<TBCButton*>(c);
        if (!b) return;
        SetControlFont(c, tag, false, colorsOnly);
        struct S { TBCButtonState* st; QColor a, z; };
        for (const S& s : {S{&b->StateNormal, NormalStartColor, NormalEndColor}, S{&b->StateHover, HoverStartColor, HoverEndColor},
                           S{&b->StateClicked, ClickedStartColor, ClickedEndColor}}) {
            setBCBackground(s.st->Background, ThemeBackground);
            setBCGradientColors(s.st->Background, Tone1Color, s.a, s.z);
            // Each state is rebuilt in full: pattern, gradient colours, BC font and border. Only
            // the gradient colours differ between states.
            s.st->FontEx = fontEx(*this, tag);
            setBCBorder(s.st->Border, ThemeBorder, BorderColor);
        }
        setBCRounding(b->Rounding, ThemeRound);
        b->update();
    } else if (is({"TBCLABEL"})) {
        auto* l = qobject_cast<TBCLabel*>(c);
        if (!l) return;
        l->Background.Style = bbsColor;
        l->Background.Color = BackColor;
        SetControlFont(c, tag, focused, colorsOnly);
        SetControlFontEx(c, tag);
    } else if (is({"TBCMATERIALDESIGNBUTTON"})) {
        auto* m = qobject_cast<TBCMaterialDesignButton*>(c);
        if (!m) return;
        SetControlFont(c, tag, focused, colorsOnly);
        m->RoundBorders = 10;
        m->ShadowSize = 2;
        m->NormalColor = InputColor;
        m->NormalColorEffect = InputFocusColor;
        // A black shadow would be lost on the light backgrounds of the first two styles, so those
        // use a 50% lightness of BackColor.
        m->ShadowColor = (ThemeColorStyle == tcsCorPlana || ThemeColorStyle == tcsGelo) ? ColorLuminance(BackColor, 50)
                                                                                       : QColor(0, 0, 0);
        TBCFont f = fontEx(*this, tag);
        f.FontColor = GetFontColor(tag, focused ? FocusFontColor : FontColor);
        f.Height = GetFontSize(tag) + 1;
        m->TextFont = f;
        m->update();
    } else if (is({"TBCRADIALPROGRESSBAR"})) {
        auto* r = qobject_cast<TBCRadialProgressBar*>(c);
        if (!r) return;
        r->BackgroundColor = BackColor;
        r->LineBkgColor = InputColor;
        r->LineColor = InputFocusColor;
        SetControlFont(c, tag, false, colorsOnly);
        // The text colour is set even on a colours-only pass, while the shadow settings below
        // change only on a full pass.
        r->FontEx.FontColor = GetFontColor(tag, FontColor);
        if (!colorsOnly) {
            const TBCFont f = fontEx(*this, tag);
            r->FontEx.Shadow = f.Shadow;
            r->FontEx.ShadowColor = f.ShadowColor;
            r->FontEx.ShadowRadius = f.ShadowRadius;
        }
        r->update();
    } else if (is({"TBGRAFLASHPROGRESSBAR"})) {
        auto* f = qobject_cast<TBGRAFlashProgressBar*>(c);
        if (!f) return;
        f->BackgroundColor = InputColor;
        f->BarColor = InputFocusColor;
        f->BackgroundRandomize = false;
        SetControlFont(c, tag, false, colorsOnly);
        f->update();
    } else if (is({"TBCTRACKBARUPDOWN"})) {
        auto* t = qobject_cast<TBCTrackbarUpdown*>(c);
        if (!t) return;
        t->BackgroundColor = focused ? InputFocusColor : InputColor;
        t->ForeColor = BCFontColor;
        SetControlFont(c, tag, focused, colorsOnly);
        setBCBackground(t->ButtonBackground, ThemeBackground);
        setBCGradientColors(t->ButtonBackground, Tone1Color, NormalStartColor, NormalEndColor);
        setBCBorder(t->Border, ThemeBorder, BorderColor);
        setBCRounding(t->Rounding, ThemeRound);
        t->update();
    }
}

// Themes one widget, but never a window. SetThemeToControls paints windows. ForceTheme overrides
// tagNoTheme and tagNoThemeTree but not tagNeverTheme.
void TBVThemeEngine::SetThemeToControl(QWidget* control, bool colorsOnly)
{
    guardedNoDepth([&] {
        if (!control) return;
        const int tag = sys_tag(control);
        if (!ForceTheme && (sys_tagcheck(tag, tagNoThemeTree) || sys_tagcheck(tag, tagNoTheme))) return;
        if (sys_tagcheck(tag, tagNeverTheme)) return;
        if (control->isWindow()) return;
        // The colours are recomputed on every call, so a change to ThemeColor or ThemeColorStyle
        // takes effect on the next themed widget without an extra step.
        SetThemeColor(ThemeColor, ThemeColorStyle);
        const QString cls = ThemeClassName(control);
        guardedNoDepth([&] { treat(control, cls, colorsOnly); });
    });
}

// Themes a window's own background, then every non-window child, and descends into children that
// hold widgets. A tagNoThemeTree widget stops the descent unless ForceTheme is set. tagNoTheme and
// tagNeverTheme skip only the widget itself, and its children are still visited.
void TBVThemeEngine::SetThemeToControls(QWidget* control, bool colorsOnly)
{
    guardedNoDepth([&] {
        if (!control) return;
        if (sys_tagcheck(sys_tag(control), tagNoThemeTree) && !ForceTheme) return;
        SetThemeColor(ThemeColor, ThemeColorStyle);
        if (control->isWindow()) {
            TitleBarUpdate(control);
            // When a title bar is found, the window takes the bar's colour rather than BackColor.
            if (QWidget* bar = TitleBarFind(control)) {
                setBack(control, bar->palette().color(QPalette::Window));
                QPalette pal = control->palette();
                pal.setColor(QPalette::WindowText, FontColor);
                control->setPalette(pal);
                // A thin frame in the bar's colour around the laid-out contents.
                if (QLayout* l = control->layout()) l->setContentsMargins(2, 2, 2, 2);
            } else {
                setBack(control, BackColor);
                QPalette pal = control->palette();
                pal.setColor(QPalette::WindowText, FontColor);
                control->setPalette(pal);
            }
        }
        // The loop runs over a copy of the child list, so children added or removed while theming
        // do not disturb the iteration.
        const QObjectList kids = control->children();
        for (QObject* o : kids) {
            auto* child = qobject_cast<QWidget*>(o);
            if (!child || child->isWindow()) continue;
            SetThemeToControl(child, colorsOnly);
            bool hasKids = false;
            for (QObject* k : child->children())
                if (qobject_cast<QWidget*>(k)) { hasKids = true; break; }
            // The recursion always passes false, so below the first level a colours-only pass also
            // resets fonts.
            if (hasKids) SetThemeToControls(child, false);
        }
    });
}

void ThemeFontSubstitutions()
{
    // The fonts that windows name render with their metric-compatible free faces.
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
}

// Installs the hooks once. It does nothing before a QApplication exists, and a second call does
// nothing while Started is true. Font substitutions are registered before any widget is themed.
void TBVThemeEngine::StartTheme()
{
    guardedNoDepth([&] {
        if (Started || !qApp) return;
        ThemeFontSubstitutions();
        qApp->installEventFilter(this);
        // A focus change to no widget (for example, when the application loses focus) does not
        // re-theme.
        focusConn_ = QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now) ActiveControlChange();
        });
        Started = true;
    });
}

// Removes both hooks without checking Started, so it can be called when they were never installed.
void TBVThemeEngine::EndTheme()
{
    guardedNoDepth([&] {
        if (qApp) qApp->removeEventFilter(this);
        QObject::disconnect(focusConn_);
        Started = false;
    });
}

// Always forwards to the base filter, so theming never consumes an event.
bool TBVThemeEngine::eventFilter(QObject* watched, QEvent* event)
{
    // A window is themed as it opens, also where it never becomes the active one (no window manager).
    if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() &&
        static_cast<QWidget*>(watched)->windowType() != Qt::ToolTip &&
        static_cast<QWidget*>(watched)->windowType() != Qt::Popup && !inHook_) {
        inHook_ = true;
        guardedNoDepth([&] { SetThemeToControls(static_cast<QWidget*>(watched), false); });
        inHook_ = false;
    }
    // Only the window that is now active triggers a pass. ActiveFormChange applies its own
    // re-entry check.
    if (event->type() == QEvent::WindowActivate && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow() && static_cast<QWidget*>(watched) == QApplication::activeWindow())
        ActiveFormChange();
    return QObject::eventFilter(watched, event);
}

// Re-themes the active window on request, with the same re-entry check as the hooks.
void TBVThemeEngine::UpdateActiveForm()
{
    ActiveFormChange();
}

void TBVThemeEngine::ActiveFormChange()
{
    // Theming changes palettes and fonts only; the guard keeps a hook from re-entering itself.
    if (inHook_) return;
    inHook_ = true;
    guardedNoDepth([&] {
        if (QWidget* form = QApplication::activeWindow()) SetThemeToControls(form, false);
    });
    inHook_ = false;
}

// The colours-only pass over the form comes first, so the previously focused control loses its
// focus colours. The focused control is then themed in full. In the reverse order the form pass
// would overwrite the new focus colours.
void TBVThemeEngine::ActiveControlChange()
{
    if (inHook_) return;
    inHook_ = true;
    guardedNoDepth([&] {
        QWidget* focus = QApplication::focusWidget();
        if (!focus) return;
        if (QWidget* form = QApplication::activeWindow()) SetThemeToControls(form, true);
        SetThemeToControl(focus, false);
    });
    inHook_ = false;
}

// Themes one widget with the saved settings but a given colour, using a throwaway engine that is
// never started. It then marks the widget tagNoThemeTree, so later tree passes that do not force
// theming leave it and its children with this colour.
void SetControlTheme(QWidget* control, TBVThemeColor color)
{
    guardedNoDepth([&] {
        if (!control) return;
        TBVThemeEngine theme;
        theme.LoadThemeFromFile();
        // Forcing the theme lets the widget be recoloured even if it already carries tagNoTheme or
        // tagNoThemeTree from an earlier call.
        theme.ForceTheme = true;
        theme.ThemeColor = color;
        theme.SetThemeToControl(control, false);
        sys_settag(control, tagNoThemeTree);
    });
}
