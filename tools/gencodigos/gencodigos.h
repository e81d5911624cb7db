#pragma once
// Builds the code tables shipped in "Configura/" from the public code lists:
//   ibge/estados.csv (uf;codigo_uf;nome;regiao) and ibge/municipios.csv (uf;codigo_uf;codigo_municipio;nome)
//     -> municipios_ibge.ini: [UF_<uf>] COD_IBGE=<codigo_uf>, [UF<codigo_uf>-<normalised name>] COD_IBGE=<code>
//   bacen/paises.csv (codigo;nome) -> paises_bacen.ini: [<nome>] CODIGO=<codigo>
// Municipality names are normalised with the routine the program looks them up with. Fails, with
// the reason in `error`, on a malformed row or when two names of one state normalise alike.
#include <QByteArray>
#include <QString>

bool GeraMunicipiosIbge(const QByteArray& estadosCsv, const QByteArray& municipiosCsv, QByteArray& ini, QString& error);
bool GeraPaisesBacen(const QByteArray& paisesCsv, QByteArray& ini, QString& error);
// Reads <dataDir>/ibge and <dataDir>/bacen and writes both files into outDir.
bool GeraTabelasCodigos(const QString& dataDir, const QString& outDir, QString& error);
