#pragma once
// The theme object. This is a stand-in with the members that the dialogs, forms and frames call:
// it reads the colour and the colour style from "tema.ini", applies the font marks of the control
// tags and paints only the title panel ("pnTitle") in the theme colour. The theme engine replaces it.
#include <QColor>
#include <QString>

class QWidget;

enum TBVThemeColor {
    tcAgua, tcAzulTurquesa, tcAzulTurquesaBrilhante, tcAzulToquio, tcAguaMarinha, tcAmarelo, tcAmareloBrasilis,
    tcAmareloCreme, tcAmareloEsverdeado, tcAmareloOuroClaro, tcAmareloQueimado, tcAmbar, tcAmeixa, tcAmetista,
    tcAmendoa, tcAspargo, tcAzulAlice, tcAzulAreado, tcAzulAco, tcAzulAcoClaro,
    tcAzulCadete, tcAzulCelesteBrilhante, tcAzulClaro, tcAzulCobalto, tcAzulFlorDeMilho, tcAzulForcaAerea,
    tcAzulTaparuere, tcAcafrao, tcBege, tcBordo, tcBorgonha, tcBrasil, tcBronze, tcCaramelo, tcCaqui, tcCardo,
    tcCarmesim, tcCarmim, tcCarmimClassico, tcCastanhoAvermelhado,
    tcCastanhoClaro, tcCenoura, tcCereja, tcChocolate, tcCinza, tcCinzaArdosia, tcCinzaArdosiaEscuro, tcConcha,
    tcCoral, tcCoralClaro, tcDouradoPalido, tcEsmeralda, tcFandango, tcFlerte, tcGrena, tcGoiaba, tcHeliotropio,
    tcIris, tcJasmine, tcLaranja,
    tcLilas, tcMadeira, tcMarromRosado, tcMilho, tcOlivaEscura, tcPardo, tcPessego, tcQuartz, tcRosa, tcRosaDanacao,
    tcSalmaoEscuro, tcVerdeAmarelado, tcVerdeFloresta, tcVerdeFluorescente, tcVerdeMarClaro, tcVerdeMarEscuro,
    tcVerdeMilitar, tcVerdeOliva, tcVermelhoIndiano, tcXanadu,
};
enum TBVThemeColorStyle { tcsCorPlana, tcsGelo, tcsPrata, tcsEscuro };
enum TBVThemeFont {
    trNormal, trSombraPretaPequena, trSombraPretaMedia, trSombraPretaGrande, trSombraBrancaPequena,
    trSombraBrancaMedia, trSombraBrancaGrande,
};
enum TBVThemeBackground {
    tbPlano, tbRadial1, tbRadial2, tbRadial3, tbRadial4, tbRadial5, tbRadial6, tbRadial7, tbRefletido1,
    tbRefletido2, tbRefletido3, tbRefletido4, tbRefletido5, tbRefletido6, tbRefletido7, tbRefletido8, tbAngular1,
    tbAngular2, tbAngular3, tbAngular4, tbDiamante1, tbDiamante2, tbDiamante3, tbDiamante4, tbDiamante5,
    tbDiamante6, tbDiamante7, tbDiamante8, tbLinear1, tbLinear2, tbLinear3, tbLinear4, tbLinear5, tbDuo1,
};

// The red, green and blue of a named colour.
QColor ThemeColorRGB(TBVThemeColor color);

class TBVApplyThemeObject {
public:
    bool Started = false;        // the screen hooks are installed
    bool ThemeActive = false;
    QColor Tone1Color, NormalStartColor, NormalEndColor, ClickedStartColor, ClickedEndColor, BackColor, FontColor;
    TBVThemeColor ThemeColor = tcAgua;
    TBVThemeColorStyle ThemeColorStyle = tcsCorPlana;
    TBVThemeFont ThemeFont = trNormal;
    TBVThemeBackground ThemeBackground = tbPlano;
    TBVThemeBackground ThemeBackgroundPanel = tbPlano;
    bool ForceTheme = false;

    // Reads "tema.ini" section "tema" (colour and colour style in this stand-in).
    void LoadThemeFromFile();
    // Computes the palette of a colour and a style.
    void SetThemeColor(TBVThemeColor color, TBVThemeColorStyle style);
    // Themes one control, or a control and everything inside it, by their "Tag" marks.
    void SetThemeToControl(QWidget* control);
    void SetThemeToControls(QWidget* control);
    // The custom title bar (drawn by the theme engine; nothing in this stand-in).
    void TitleBarCreate(QWidget* form, const QString& title, bool flag);
    void TitleBarUpdate(QWidget* form);
    void StartTheme();
    void EndTheme();
};

TBVApplyThemeObject& ApplyThemeObject();

// The control tag: the Qt dynamic property "Tag" (int), 0 when unset.
int ControlTag(const QWidget* control);
void SetControlTag(QWidget* control, int tag);
