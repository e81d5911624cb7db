#pragma once
// IBGE codes of the Brazilian states and municipalities, read from "municipios_ibge.ini" in the
// settings folder: a section "UF_<abbreviation>" per state and "UF<state code>-<normalised name>"
// per municipality, each with the key "COD_IBGE".
#include <QString>

QString IbgeCodigoUF(const QString& uf);
int IbgeCodigoUFInt(const QString& uf);
// The state "EX" (abroad) gives "9999999" without reading the file.
QString IbgeCodigoMunicipio(const QString& municipio, const QString& uf);
int IbgeCodigoMunicipioInt(const QString& municipio, const QString& uf);

// A municipality name as the file keys it: accents removed, every character other than A-Z, a-z,
// 0-9, blank, comma, hyphen and full stop dropped, trimmed and upper-cased ("Santa Bárbara d'Oeste"
// gives "SANTA BARBARA DOESTE"). The generator of the file uses the same routine.
QString IbgeNomeNormalizado(const QString& municipio);
