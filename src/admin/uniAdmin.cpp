#include "uniAdmin.h"

void AdminInstall()
{
}
