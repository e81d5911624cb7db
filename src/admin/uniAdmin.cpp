#include "uniAdmin.h"

#include "uniModulos.h"

void AdminInstall()
{
    ModulosInstall();
}
