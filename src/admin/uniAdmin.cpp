#include "uniAdmin.h"

#include "uniDataLogSIS.h"
#include "uniDataLogSpeed.h"
#include "uniTrataEvento.h"

void AdminInstall()
{
    // The record event hub and the logs it writes.
    TrataEventoServices().LogSpeed = CaseLogSpeed();
    SetCaseEventHub(&TrataEvento);
}
