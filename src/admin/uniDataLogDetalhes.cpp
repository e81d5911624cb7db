/*
 * Sets up the shared log-module base: definition file, main database 1 and a handler that runs the
 * common hub, then opens the details dialog on the action ADETALHES.
 */
#include "uniDataLogDetalhes.h"

#include "datamodule.h"
#include "libtrace.h"
#include "uniDataLogRun.h"
#include "uniTrataEvento.h"

TCaseLogBase::TCaseLogBase(const QString& definitionFile)
{
    DefinitionFile = definitionFile;
    MainDatabase = 1;
    OnCaseEvent = [](TCaseForm* sender, const QString& id, TCaseEventKind kind, int phase, TCaseItem* item) {
        if (TrataEvento(sender, id, kind, phase, item)) Abort();
        if (kind == cekAction && phase == 0) {
            auto* action = dynamic_cast<TCaseAction*>(item);
            if (action && action->ID.compare(QLatin1String("ADETALHES"), Qt::CaseInsensitive) == 0) DetalhesLog(sender);
        }
    };
}

void TCaseLogBase::Start()
{
    if (!DBManager && dmDados()) DBManager = dmDados()->DBManager.get();
    TCaseForm::Start();
}

void DetalhesLog(TCaseForm* module)
{
    guardedNoDepth([&] {
        if (!module) return;
        // The callback reads the named field's display or raw text from the module's current row.
        ExecuteLogDetalhes(module, module->ID, [module](const QString& name, bool display) {
            return display ? module->GetFieldDisplayValue(name) : module->GetFieldValueStr(name);
        });
    });
}
