#pragma once
// Captures the code-built dialogs the log modules show (kept in its own unit: the dialog base and
// the record framework name modal results differently).
#include <QString>
#include <QStringList>

struct TLogFormCapture {
    QString Caption;
    QStringList Names;    // the controls, in order
    QStringList Values;   // their texts, in the same order
    int Shown = 0;
};
// Installs the capture (answers every dialog with OK); nullptr removes it.
void LogCaptureForms(TLogFormCapture* capture);
