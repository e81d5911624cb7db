#include "uniAdmin.h"

#include "datamodule.h"
#include "uniDataEmpresa.h"
#include "uniSegmentos.h"

#include <QCoreApplication>

void AdminInstall()
{
    // Company and segments: the segment of a new database is asked through the segment chooser;
    // the company module is freed when the message loop ends, before the data module goes.
    SetSegmentChooser([] { return seg_selecionar(); });
    if (auto* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { CaseEmpresaFree(); });
}
