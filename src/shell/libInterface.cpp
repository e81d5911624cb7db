#include "libInterface.h"

TBVApplyThemeObject& ApplyThemeObject()
{
    static TBVApplyThemeObject theme;
    return theme;
}

void TBVApplyThemeObject::LoadThemeFromFile() {}
void TBVApplyThemeObject::StartTheme() {}
void TBVApplyThemeObject::EndTheme() {}
