#pragma once
// The program's entry to the record windows (kept apart from the record module's header, so the
// program block can include it beside the shell's window routines).
#include <QString>
#include <QStringList>

class TBVDBManager;

// Installs the list and edit windows as the module windows (the search window stays a stand-in).
void CaseWindowsInstall();
// The developer start word "ABRIR=<ID>" among the program's arguments: the module ID, or empty.
QString CaseOpenArgument(const QStringList& arguments);
// Opens the list window of the module with this ID: a live module, else one made from the
// definition file of "Estrutura/" whose ID it is. False (after telling the user) when none.
bool CaseOpenModuleByID(const QString& id, TBVDBManager* manager);
