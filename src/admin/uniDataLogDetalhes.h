#pragma once
// What the three log modules share: their record-module base (read-only modules on the data
// module's connection whose handler runs the common hub and then, on the action "ADETALHES", the
// details dialog of the current row; the dialog itself is TFormLogDetalhes, uniDataLogForm.h).
#include "libCase.h"

#include <QString>

class TCaseLogBase : public TCaseForm {
public:
    explicit TCaseLogBase(const QString& definitionFile);
    // Takes the data module's manager when none was given, then loads the definition.
    void Start() override;
};

// Shows the details dialog (TFormLogDetalhes) of the module's current row.
void DetalhesLog(TCaseForm* module);

