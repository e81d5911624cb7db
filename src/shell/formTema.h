#pragma once
// "Selecionar Tema": the seven parts of the workstation theme in seven drop-down lists, each
// choice applied at once to the active window; OK writes "tema.ini", Cancel restores the theme.
#include "libForms.h"
#include "libTheme.h"

class TFormTheme : public TFormPadrao {
public:
    TBVThemeEngine* theme = nullptr;
    TBVThemeColor SavedThemeColor = tcAgua;
    TBVThemeColorStyle SavedThemeColorStyle = tcsCorPlana;
    TBVThemeFont SavedThemeFont = trNormal;
    TBVThemeBorder SavedThemeBorder = tboSemBorda;
    TBVThemeBackground SavedThemeBackground = tbPlano;
    TBVThemeBackground SavedThemeBackgroundPanel = tbPlano;
    TBVThemeRound SavedThemeRound = trSemCurva;

    TFormTheme() { DialogName = QStringLiteral("TFormTheme"); }
    void Execute();
    bool ValidForm() override { return true; }
    void CreateControls() override;
    void Confirmed() override;
    void Canceled() override;
    // The change of one list (by the list's name and its text).
    void ComboChange(const QString& name, const QString& text);
};
