#pragma once
// The registrations of the modules, windows and calls that the main window reaches through the
// shell's module registry (libModules), and of the session it shows.
#include <QString>

#include <functional>

class TCaseForm;

// Registers everything built so far. Called once by AdminInstall.
void ModulosInstall();

// Registers a global record module under its class name: the main window opens its list window
// (ExecuteView). When alertCount is given the module also takes part in the warnings panel:
// started, adjusted to the segment (segment), and, when enabled, counted (alertCount after the
// company-sharing adjustment of its list window, which the counter applies).
void ModulosRegisterCase(const QString& name, std::function<TCaseForm*()> instance,
                         std::function<void(TCaseForm*)> segment = {},
                         std::function<int(TCaseForm*)> alertCount = {});
