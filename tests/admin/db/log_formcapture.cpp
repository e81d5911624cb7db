/*
 * Installs a script that answers every code-built dialog with true, counting shows and recording
 * the caption and each control's name and text; null removes it.
 */
#include "log_formcapture.h"

#include "libForms.h"

void LogCaptureForms(TLogFormCapture* capture)
{
    if (!capture) {
        SetFormPadraoScript(nullptr);
        return;
    }
    SetFormPadraoScript([capture](TFormPadrao& form) {
        ++capture->Shown;
        capture->Caption = form.Caption();
        capture->Names.clear();
        capture->Values.clear();
        for (const auto& c : form.Controls()) {
            capture->Names << c.Name;
            capture->Values << form.GetValueStr(c.Name);
        }
        return QVariant(true);
    });
}
