/*
 * Lets the user change the seven settings of a TBVThemeEngine in drop-down lists, applying each
 * choice to the active window at once, saving on confirmation and undoing everything on cancel.
 * Personalize makes the form on the stack, points theme at itself and calls Execute, which
 * snapshots the seven current values before the form runs. CreateControls builds one list per
 * setting, and each list reports its changes to ComboChange, which writes the one matching setting
 * and redraws. Canceled copies the snapshot back, so the snapshot must be taken before any list
 * can change the theme.
 */
#include "formTema.h"

#include "libtrace.h"

#include <QComboBox>

void TFormTheme::Execute()
{
    guardedNoDepthUnit("libforms", [&] {
        if (!theme) return;
        // The copy must happen before ExecuteForm, because ComboChange writes straight into the
        // theme and Canceled has only these saved values to go back to.
        SavedThemeColor = theme->ThemeColor;
        SavedThemeColorStyle = theme->ThemeColorStyle;
        SavedThemeFont = theme->ThemeFont;
        SavedThemeBorder = theme->ThemeBorder;
        SavedThemeBackground = theme->ThemeBackground;
        SavedThemeBackgroundPanel = theme->ThemeBackgroundPanel;
        SavedThemeRound = theme->ThemeRound;
        ExecuteForm(QStringLiteral("Selecionar Tema"), 450, false, false);
    });
}

namespace {
// Adds one combo of the enum type T to the form, filled with T's translated names and set to
// current, and routes each later change to ComboChange under the combo's name.
template <class T>
void addList(TFormTheme& form, const QString& name, const QString& caption, int position, T current)
{
    auto* combo = qobject_cast<QComboBox*>(form.FormAddControl(name, caption, position, QString(), QStringLiteral("TComboBox")));
    if (!combo) return;
    // The translated list is one string with CRLF between names; SkipEmptyParts drops the empty
    // piece a trailing CRLF would leave.
    combo->addItems(TBVEnumHelper<T>::EnumToTranslatedList().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
    // When current's translated text is not among the items, findText gives -1 and the combo
    // starts with no selection.
    combo->setCurrentIndex(combo->findText(TBVEnumHelper<T>::EnumToTranslated(current)));
    // A cleared selection (index below zero) is sent as an empty text, which ComboChange ignores,
    // so the theme keeps its last value.
    QObject::connect(combo, &QComboBox::currentTextChanged, combo,
                     [&form, name, combo](const QString&) { form.ComboChange(name, combo->currentIndex() < 0 ? QString() : combo->currentText()); });
}
}

void TFormTheme::CreateControls()
{
    if (!theme) return;
    addList(*this, QStringLiteral("cbthemecolor"), QStringLiteral("Opções de cores:"), 0, theme->ThemeColor);
    addList(*this, QStringLiteral("cbthemecolorstyle"), QStringLiteral("Estilos de cor:"), 1, theme->ThemeColorStyle);
    addList(*this, QStringLiteral("cbthemefont"), QStringLiteral("Opções de fonte/sombra:"), 2, theme->ThemeFont);
    addList(*this, QStringLiteral("cbthemebackground"), QStringLiteral("Opções de fundo:"), 1, theme->ThemeBackground);
    addList(*this, QStringLiteral("cbthemebackgroundpanel"), QStringLiteral("Opções de fundo do Painel:"), 2,
            theme->ThemeBackgroundPanel);
    addList(*this, QStringLiteral("cbthemeborder"), QStringLiteral("Opções de borda:"), 1, theme->ThemeBorder);
    addList(*this, QStringLiteral("cbthemeround"), QStringLiteral("Opções de contorno:"), 2, theme->ThemeRound);
}

void TFormTheme::ComboChange(const QString& name, const QString& text)
{
    guardedNoDepthUnit("libforms", [&] {
        if (!theme || text.isEmpty()) return;
        // Each list name sets exactly one theme field; both background lists share the
        // TBVThemeBackground type but write different fields.
        if (name == QLatin1String("cbthemecolor")) theme->ThemeColor = TBVEnumHelper<TBVThemeColor>::TranslatedToEnum(text);
        else if (name == QLatin1String("cbthemecolorstyle"))
            theme->ThemeColorStyle = TBVEnumHelper<TBVThemeColorStyle>::TranslatedToEnum(text);
        else if (name == QLatin1String("cbthemefont")) theme->ThemeFont = TBVEnumHelper<TBVThemeFont>::TranslatedToEnum(text);
        else if (name == QLatin1String("cbthemebackground"))
            theme->ThemeBackground = TBVEnumHelper<TBVThemeBackground>::TranslatedToEnum(text);
        else if (name == QLatin1String("cbthemebackgroundpanel"))
            theme->ThemeBackgroundPanel = TBVEnumHelper<TBVThemeBackground>::TranslatedToEnum(text);
        else if (name == QLatin1String("cbthemeborder")) theme->ThemeBorder = TBVEnumHelper<TBVThemeBorder>::TranslatedToEnum(text);
        else if (name == QLatin1String("cbthemeround")) theme->ThemeRound = TBVEnumHelper<TBVThemeRound>::TranslatedToEnum(text);
        else return;
        // Reached only after a known list name set a field, so an unknown name causes no redraw.
        theme->UpdateActiveForm();
    });
}

void TFormTheme::Confirmed()
{
    // Saving is the only work on confirmation; the values are already in the theme from
    // ComboChange.
    if (theme) theme->SaveThemeToFile();
}

void TFormTheme::Canceled()
{
    // Restores all seven fields from the snapshot taken in Execute, then redraws the active window
    // with them.
    if (!theme) return;
    theme->ThemeColor = SavedThemeColor;
    theme->ThemeColorStyle = SavedThemeColorStyle;
    theme->ThemeFont = SavedThemeFont;
    theme->ThemeBorder = SavedThemeBorder;
    theme->ThemeBackground = SavedThemeBackground;
    theme->ThemeBackgroundPanel = SavedThemeBackgroundPanel;
    theme->ThemeRound = SavedThemeRound;
    theme->UpdateActiveForm();
}

void TBVThemeEngine::Personalize()
{
    // The form lives only inside this call, and its theme pointer refers to this engine for that
    // whole time.
    guardedNoDepth([&] {
        TFormTheme form;
        form.theme = this;
        form.Execute();
    });
}
