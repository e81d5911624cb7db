#pragma once
// The details dialog of a log row, "Detalhes da Operação": read-only controls chosen by the log
// module's ID. Kept apart from the record framework's header (both name modal results); the
// module's values reach it through the Value hook.
#include "libForms.h"

#include <QString>

#include <functional>

class TCaseForm;

class TFormLogDetalhes : public TFormPadrao {
public:
    explicit TFormLogDetalhes(TCaseForm* module) : Module(module) {}
    TCaseForm* Module = nullptr;   // not owned
    QString ModuleID;
    // A field's text of the current row: its display text, or its stored text when display is false.
    std::function<QString(const QString& fieldName, bool display)> Value;
    void CreateControls() override;
    void Execute();
};
