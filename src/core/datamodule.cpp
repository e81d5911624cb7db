#include "datamodule.h"

#include "libtrace.h"

namespace {
TdmDados* gDados = nullptr;
}

TdmDados* dmDados() { return gDados; }

TdmDados::TdmDados(QObject* parent) : QObject(parent)
{
    gDados = this;
    DataModuleCreate();
}

TdmDados::~TdmDados()
{
    if (gDados == this) gDados = nullptr;
}

void TdmDados::Terminate(int exitCode)
{
    terminated_ = true;
    exitCode_ = exitCode;
}

void TdmDados::DataModuleCreate()
{
    guarded([] {
        // The database start-up sequence runs here.
    });
}
