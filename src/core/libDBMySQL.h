#pragma once
// The MySQL/MariaDB driver (the web-site databases), through the MariaDB client library. Every
// session runs with NO_BACKSLASH_ESCAPES, so the program's quoting ('' inside texts) holds.
#include "libDBDriver.h"

std::unique_ptr<TBVDriver> CreateMySQLDriver();
