#pragma once
// The theme enumerations and the named colours shared by every window; the theme object itself is
// the theme engine of libTheme (ApplyThemeObject is the workstation's engine).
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

// The theme object is the workstation's theme engine (libTheme, included at the end).
class TBVThemeEngine;
using TBVApplyThemeObject = TBVThemeEngine;
TBVApplyThemeObject& ApplyThemeObject();

// Every user of the theme object sees the engine's members.
#include "libTheme.h"
