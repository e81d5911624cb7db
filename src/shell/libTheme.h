#pragma once
// The theme engine: the workstation theme ("tema.ini"), the named colours, the sixteen-colour
// palette derived from a colour and a colour style, the tag hints of control theming, the class
// treatments, the screen hooks and the custom title bar of windows without a system frame.
//
// The theme enumerations are those of the theme object (libInterface); they are registered with
// the enumeration helper here so that "tema.ini" stores identifier names.
#include "libEnum.h"
#include "libInterface.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;
class QFont;

enum TBVThemeRound {
    trSemCurva, trCurvaPequena, trCurvaMedia, trCurvaGrande, trCorteEsquerdoInferior, trCorteEsquerdoSuperior,
    trCorteDireitoInferior, trCorteDireitoSuperior,
};
enum TBVThemeBorder { tboSemBorda, tboBordaExterna, tboBordaLuz, tboBordaExternaLarga, tboBordaLuzLarga, tboBordasLargas };

BV_ENUM_TRAITS(TBVThemeColor)
BV_ENUM_TRAITS(TBVThemeColorStyle)
BV_ENUM_TRAITS(TBVThemeFont)
BV_ENUM_TRAITS(TBVThemeRound)
BV_ENUM_TRAITS(TBVThemeBorder)
BV_ENUM_TRAITS(TBVThemeBackground)

// Tag hints of control theming.
constexpr int tagFont20 = 2048, tagFont16 = 4096, tagFont12 = 8192, tagFont10 = 16384, tagFont9 = 32768;
constexpr int tagNoTheme = 65536, tagNoThemeTree = 131072, tagNeverTheme = 262144;
constexpr int tagRed = 524288, tagSilver = 1048576, tagBold = 2097152, tagItalic = 4194304, tagMono = 8388608;

// The lightness / hue / saturation conversion of the graphics utilities: three values 0..255,
// the hue in six sectors of 42.5.
void ColorToHLS(const QColor& color, int& h, int& l, int& s);
QColor HLSToColor(int h, int l, int s);
// The colour with its lightness replaced by Percent (held between 0 and 100) of 255, truncated.
QColor ColorLuminance(const QColor& color, int percent);
// The red, green and blue of a named colour: ThemeColorRGB (libInterface).

// Font of a tag.
QString GetFontName(int tag);
int GetFontSize(int tag);
// Bold and italic of a tag: italic alone wins over bold.
void GetFontStyle(int tag, bool& bold, bool& italic);
QColor GetFontColor(int tag, const QColor& offered);

// The class name of the toolkit that a widget stands for, in upper case ("TEDIT" for a line edit,
// the class's own name for the themed controls). Exact: a class derived under another name gives
// its own name and matches no treatment.
QString ThemeClassName(const QWidget* control);

class TBVThemeEngine : public QObject {
    Q_OBJECT
public:
    TBVThemeEngine();
    ~TBVThemeEngine() override;

    bool Started = false;
    QColor BCFontColor, Tone1Color, Tone2Color, Tone3Color, NormalStartColor, NormalEndColor, HoverStartColor,
        HoverEndColor, ClickedStartColor, ClickedEndColor, BackColor, BorderColor, InputColor, InputFocusColor,
        FontColor, FocusFontColor;
    bool Dragging = false;
    int DragX = 0, DragY = 0;
    TBVThemeColor ThemeColor = tcAgua;
    TBVThemeColorStyle ThemeColorStyle = tcsCorPlana;
    TBVThemeFont ThemeFont = trNormal;
    TBVThemeRound ThemeRound = trSemCurva;
    TBVThemeBorder ThemeBorder = tboSemBorda;
    TBVThemeBackground ThemeBackground = tbPlano;
    TBVThemeBackground ThemeBackgroundPanel = tbPlano;
    bool ForceTheme = false;

    void LoadThemeFromFile();
    void SaveThemeToFile();
    void SetThemeColor(TBVThemeColor color, TBVThemeColorStyle style);

    void SetThemeToControl(QWidget* control, bool colorsOnly = false);
    void SetThemeToControls(QWidget* control, bool colorsOnly = false);
    void StartTheme();
    void EndTheme();
    void UpdateActiveForm();
    void ActiveFormChange();
    void ActiveControlChange();
    bool ControlFocused(const QWidget* control) const;
    // Font of a plain control: colours always, name, size and style unless colours only.
    void SetControlFont(QWidget* control, int tag, bool focused, bool colorsOnly);
    // The text settings of a themed (painted) control.
    void SetControlFontEx(QWidget* control, int tag);
    // Runs the theme choice dialog on this theme.
    void Personalize();

    // Custom title bar (libTitleBar).
    QWidget* TitleBarCreate(QWidget* form, const QString& caption, bool plusButton);
    static QWidget* TitleBarFind(const QWidget* form);
    static QWidget* TitleBarFindButton(const QWidget* form);
    static QWidget* TitleBarFindLabel(const QWidget* form);
    void TitleBarUpdate(QWidget* form);
    void TitleBarClose();
    void TitleBarMaximize();
    void TitleBarMinimize();
    void TitleBarMouseDown(QWidget* control, int button, int x, int y);
    void TitleBarMouseMove(QWidget* control, int x, int y);
    void TitleBarMouseUp();
protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
private:
    void treat(QWidget* control, const QString& cls, bool colorsOnly);
    bool inHook_ = false;
    QPointer<QWidget> lastFocus_;
    QMetaObject::Connection focusConn_;
};

// Arial and Courier New render with Liberation Sans and Liberation Mono (StartTheme installs it).
void ThemeFontSubstitutions();

// The workstation's theme engine.
TBVThemeEngine& ThemeEngine();

// Paints Control in its own colour and marks it (tag 131072) so that the global theme leaves it alone.
void SetControlTheme(QWidget* control, TBVThemeColor color);
