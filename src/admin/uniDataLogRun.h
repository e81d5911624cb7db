#pragma once
// The entry of the log details dialog that needs neither the record framework's header nor the
// dialog base's (the two name modal results differently).
#include <QString>

#include <functional>

class TCaseForm;

// Runs the details dialog for a log module's ID, the row's texts read through the hook (display
// text, or stored text when display is false).
void ExecuteLogDetalhes(TCaseForm* module, const QString& id, const std::function<QString(const QString& fieldName, bool display)>& value);
