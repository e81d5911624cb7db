#pragma once
// Country names and their codes in the central bank's country table, read from "paises_bacen.ini"
// in the settings folder: one section per country name with the key "CODIGO".
#include <QString>

// All country names, sorted without regard to case or accents, each followed by a line break.
QString BacenPaisesNomes();
QString BacenCodigoPais(const QString& pais);
int BacenCodigoPaisInt(const QString& pais);
