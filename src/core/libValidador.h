#pragma once
// Check-digit validators of Brazilian tax numbers and bar codes, shared by every subsystem.
// Each answers an empty text when the value is valid, otherwise a Portuguese reason that callers
// show after "Retorno da validação: ".
#include <QString>

// A CPF (11 digits) or a CNPJ (14 characters: 12 letters or digits, then 2 check digits; each
// character counts as its ASCII code minus 48, so the numeric CNPJ is the special case of digits
// only). Formatting characters (".", "/", "-", blanks) are ignored; letters are taken in capitals.
QString ValidarCNPJouCPF(const QString& documento);
QString ValidarCPF(const QString& documento);
QString ValidarCNPJ(const QString& documento);

// A GTIN (EAN-8, UPC-A/GTIN-12, EAN-13 or GTIN-14) with its mod-10 check digit.
QString ValidarGTIN(const QString& gtin);
