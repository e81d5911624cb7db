#pragma once
// The theme object. Until the theme engine lands, loading and the hooks do nothing.
#include <QString>

class QWidget;

class TBVApplyThemeObject {
public:
    bool ThemeActive = false;
    void LoadThemeFromFile();
    void StartTheme();
    void EndTheme();
};

TBVApplyThemeObject& ApplyThemeObject();
