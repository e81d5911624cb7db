/*
 * Supplies the named theme colours and the theme object's loading, shade derivation and
 * per-control styling. LoadThemeFromFile reads a colour name and a style name from tema.ini and
 * turns them into enumeration values. SetThemeColor derives the button shades, background and font
 * colour from the chosen colour. SetThemeToControls walks a widget tree and calls
 * SetThemeToControl, which reads each control's integer "Tag" property to decide whether to skip
 * it and which font to give it. ApplyThemeObject hands out one shared theme object.
 */
#include "libInterface.h"

#include "libinifile.h"

#include <QFont>
#include <QVariant>
#include <QWidget>

namespace {
struct Rgb { int r, g, b; };
// Entry i is the colour of the TBVThemeColor whose value is i, so this table must follow the
// enumeration's order.
const Rgb kColors[] = {
    {0, 255, 255}, {0, 160, 220}, {40, 200, 240}, {32, 112, 160}, {127, 255, 212}, {255, 255, 0}, {200, 160, 40},
    {160, 140, 100}, {173, 255, 47}, {250, 250, 210}, {238, 173, 45}, {255, 191, 0}, {221, 160, 221}, {153, 102, 204},
    {255, 235, 205}, {123, 160, 91}, {240, 248, 255}, {184, 202, 212}, {70, 130, 180}, {176, 196, 222},
    {95, 158, 160}, {0, 127, 255}, {173, 216, 230}, {0, 71, 171}, {100, 149, 237}, {93, 138, 168},
    {36, 142, 255}, {244, 196, 48}, {245, 245, 220}, {128, 0, 0}, {144, 0, 32}, {65, 96, 20}, {205, 127, 50},
    {139, 87, 66}, {240, 230, 140}, {216, 191, 216}, {220, 20, 60}, {113, 47, 38}, {160, 50, 80}, {138, 0, 0},
    {210, 180, 140}, {237, 145, 33}, {222, 49, 99}, {210, 105, 30}, {128, 128, 128}, {112, 128, 144}, {47, 79, 79},
    {255, 245, 238}, {255, 127, 80}, {240, 128, 128}, {238, 232, 170}, {80, 200, 120}, {71, 20, 54}, {64, 0, 43},
    {131, 29, 28}, {75, 36, 35}, {87, 45, 100}, {35, 31, 81}, {97, 87, 49}, {255, 165, 0},
    {200, 162, 200}, {222, 184, 135}, {188, 143, 143}, {251, 236, 93}, {85, 107, 47}, {205, 133, 63},
    {255, 218, 185}, {32, 28, 31}, {255, 203, 219}, {218, 105, 161}, {233, 150, 122}, {154, 205, 50},
    {34, 139, 34}, {204, 255, 51}, {32, 178, 170}, {143, 188, 143}, {120, 134, 107}, {107, 142, 35},
    {205, 92, 92}, {115, 134, 120},
};
// Same order as TBVThemeColor: the index lookup finds here is cast straight to the enumeration.
const char* const kColorNames[] = {
    "tcAgua", "tcAzulTurquesa", "tcAzulTurquesaBrilhante", "tcAzulToquio", "tcAguaMarinha", "tcAmarelo",
    "tcAmareloBrasilis", "tcAmareloCreme", "tcAmareloEsverdeado", "tcAmareloOuroClaro", "tcAmareloQueimado",
    "tcAmbar", "tcAmeixa", "tcAmetista", "tcAmendoa", "tcAspargo", "tcAzulAlice", "tcAzulAreado", "tcAzulAco",
    "tcAzulAcoClaro", "tcAzulCadete", "tcAzulCelesteBrilhante", "tcAzulClaro", "tcAzulCobalto", "tcAzulFlorDeMilho",
    "tcAzulForcaAerea", "tcAzulTaparuere", "tcAcafrao", "tcBege", "tcBordo", "tcBorgonha", "tcBrasil", "tcBronze",
    "tcCaramelo", "tcCaqui", "tcCardo", "tcCarmesim", "tcCarmim", "tcCarmimClassico", "tcCastanhoAvermelhado",
    "tcCastanhoClaro", "tcCenoura", "tcCereja", "tcChocolate", "tcCinza", "tcCinzaArdosia", "tcCinzaArdosiaEscuro",
    "tcConcha", "tcCoral", "tcCoralClaro", "tcDouradoPalido", "tcEsmeralda", "tcFandango", "tcFlerte", "tcGrena",
    "tcGoiaba", "tcHeliotropio", "tcIris", "tcJasmine", "tcLaranja", "tcLilas", "tcMadeira", "tcMarromRosado",
    "tcMilho", "tcOlivaEscura", "tcPardo", "tcPessego", "tcQuartz", "tcRosa", "tcRosaDanacao", "tcSalmaoEscuro",
    "tcVerdeAmarelado", "tcVerdeFloresta", "tcVerdeFluorescente", "tcVerdeMarClaro", "tcVerdeMarEscuro",
    "tcVerdeMilitar", "tcVerdeOliva", "tcVermelhoIndiano", "tcXanadu",
};
const char* const kStyleNames[] = {"tcsCorPlana", "tcsGelo", "tcsPrata", "tcsEscuro"};

// A case-insensitive linear search that returns the index of the first match, or missing:
// "TCQUARTZ" finds "tcQuartz".
template <size_t N>
int lookup(const char* const (&names)[N], const QString& name, int missing)
{
    for (size_t i = 0; i < N; ++i)
        if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0) return int(i);
    return missing;
}

// Every bit of the mask must be set; with the single-bit masks used here this is a plain bit test.
bool hasTagBit(int tag, int bit) { return (tag & bit) == bit; }
}

QColor ThemeColorRGB(TBVThemeColor color)
{
    const int i = int(color);
    // A value outside the table gives black instead of reading past the array.
    if (i < 0 || i >= int(std::size(kColors))) return QColor(0, 0, 0);
    return QColor(kColors[i].r, kColors[i].g, kColors[i].b);
}

TBVApplyThemeObject& ApplyThemeObject()
{
    // Created on first call; every caller shares this one instance.
    static TBVApplyThemeObject theme;
    return theme;
}

int ControlTag(const QWidget* control)
{
    // A missing or non-numeric property reads as 0, which SetThemeToControl takes as a control
    // with no marks.
    return control ? control->property("Tag").toInt() : 0;
}

void SetControlTag(QWidget* control, int tag)
{
    if (control) control->setProperty("Tag", tag);
}

void TBVApplyThemeObject::LoadThemeFromFile()
{
    const QString ini = QStringLiteral("tema.ini");
    const QString color = IniLoadString(ini, QStringLiteral("tema"), QStringLiteral("themecolor"), QStringLiteral("tcQuartz"));
    const QString style = IniLoadString(ini, QStringLiteral("tema"), QStringLiteral("themecolorstyle"), QStringLiteral("tcsGelo"));
    // The ini default applies only when the key is absent; a name that is present but unknown
    // falls back to index 0, tcAgua or tcsCorPlana.
    ThemeColor = TBVThemeColor(lookup(kColorNames, color, 0));
    ThemeColorStyle = TBVThemeColorStyle(lookup(kStyleNames, style, 0));
}

void TBVApplyThemeObject::SetThemeColor(TBVThemeColor color, TBVThemeColorStyle style)
{
    const QColor base = ThemeColorRGB(color);
    Tone1Color = base;
    // Normal buttons run from a lighter shade to the base; clicked ones run between two darker
    // shades, darker(140) being the darker of the two.
    NormalStartColor = base.lighter(120);
    NormalEndColor = base;
    ClickedStartColor = base.darker(120);
    ClickedEndColor = base.darker(140);
    switch (style) {
    case tcsGelo: BackColor = QColor(252, 252, 252); break;
    case tcsPrata: BackColor = QColor(210, 210, 210); break;
    case tcsEscuro: BackColor = QColor(48, 48, 48); break;
    // Only the flat style derives its background from the chosen colour; the other styles use
    // fixed grey levels.
    case tcsCorPlana: BackColor = base.lighter(180); break;
    }
    // Only the dark style gets white text; every other style gets black.
    FontColor = style == tcsEscuro ? QColor(Qt::white) : QColor(Qt::black);
}

void TBVApplyThemeObject::SetThemeToControl(QWidget* control)
{
    if (!control) return;
    const int tag = ControlTag(control);
    // Without ForceTheme, a control with bit 0x10000 or 0x20000 keeps its look; bit 0x40000 skips
    // it even when ForceTheme is set.
    if (!ForceTheme && (hasTagBit(tag, 0x10000) || hasTagBit(tag, 0x20000))) return;
    if (hasTagBit(tag, 0x40000)) return;
    // Font marks: the smallest size wins; bold, italic, fixed pitch.
    int size = 10;
    bool sized = false;
    const std::pair<int, int> sizes[] = {{0x8000, 9}, {0x4000, 10}, {0x2000, 12}, {0x1000, 16}, {0x800, 20}};
    // The pairs are tried in order and the first bit found wins: tag 0x9000 (0x8000 and 0x1000)
    // gives 9 pt, not 16.
    for (const auto& [bit, pt] : sizes)
        if (!sized && hasTagBit(tag, bit)) { size = pt; sized = true; }
    // Tag 0 keeps the control's own font; any nonzero tag rewrites it, so tag 0x10 with no size
    // bit still gets 10 pt, not bold, not italic.
    if (tag != 0) {
        QFont f = control->font();
        f.setPointSize(size);
        // Bit 0x400000 clears bold and sets italic, so the two bits together never give bold
        // italic.
        f.setBold(hasTagBit(tag, 0x200000) && !hasTagBit(tag, 0x400000));
        f.setItalic(hasTagBit(tag, 0x400000));
        if (hasTagBit(tag, 0x800000)) f.setFamily(QStringLiteral("Courier New"));
        control->setFont(f);
    }
    // A control named pnTitle recomputes the shades from the current ThemeColor and
    // ThemeColorStyle, overwriting any earlier SetThemeColor result, before painting its
    // background with Tone1Color.
    if (control->objectName() == QLatin1String("pnTitle")) {
        SetThemeColor(ThemeColor, ThemeColorStyle);
        control->setAutoFillBackground(true);
        QPalette pal = control->palette();
        pal.setColor(QPalette::Window, Tone1Color);
        pal.setColor(QPalette::WindowText, Qt::white);
        control->setPalette(pal);
    }
}

void TBVApplyThemeObject::SetThemeToControls(QWidget* control)
{
    if (!control) return;
    // Without ForceTheme, bit 0x20000 prunes the whole subtree here, while 0x10000 skips only the
    // control itself and its children are still themed.
    if (!ForceTheme && hasTagBit(ControlTag(control), 0x20000)) return;
    SetThemeToControl(control);
    // The recursion visits QWidget children only; other child objects are skipped.
    for (QObject* child : control->children())
        if (auto* w = qobject_cast<QWidget*>(child)) SetThemeToControls(w);
}

void TBVApplyThemeObject::TitleBarCreate(QWidget*, const QString&, bool) {}
void TBVApplyThemeObject::TitleBarUpdate(QWidget*) {}
void TBVApplyThemeObject::StartTheme() {}
void TBVApplyThemeObject::EndTheme() {}
