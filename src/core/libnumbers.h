#pragma once
// Shared numeric and text rules of the sales, purchasing, finance, recipe and fiscal modules:
// roundings, profit and price, compound interest, sale-item measures, quantities with a unit of
// measure, the CPF/CNPJ mask and the street and neighbourhood words of an address.
#include "libCurrency.h"
#include "libDateTime.h"

#include <QString>

// Rounds half away from zero at the decimals (negative decimals round to tens, hundreds ...),
// after dropping the floating-point noise below the fifteenth significant digit (2.675 -> 2.68).
double Arredonda(double valor, int casas);
bool ArredondaIguais(double a, double b, int casas);
// Rounds at the power of ten of the digit position (-2: two decimals): upward when the first
// dropped decimal is 5 or more, else to the nearest. Positions outside -37..37 give the value.
double ArredondaCasas(double valor, int digitos);
// Raises the fraction of a measure to the next multiple of 0.05 or 0.10 (2.99 -> 3).
double ArredondaMedida005(double valor);
double ArredondaMedida010(double valor);
// Profit percentage: mode 0 the margin on the price, mode 1 the markup on the cost.
double CalculaLucro(int modo, double custo, double preco);
// Price from cost and percentage: mode 0 the margin on the price, mode 1 the markup on the cost.
double CalculaPreco(int modo, double custo, double percentual);
// Compound interest of an amount at a monthly rate (a fraction) over the calendar months between
// the two moments; 0 when the start is after the end.
Currency JurosCompostos(Currency valor, double taxa, TDateTime inicio, TDateTime fim);
// A quantity with its unit ("500 G") multiplied by the factor and written in the best unit
// ("1 KG"). Raises EBVError when the number is unreadable.
QString MultiplicaQuantidade(const QString& texto, bool compacto, double fator);
// True when the quantity lies between the minimum (or 0,000001) and 9999999; otherwise shows the
// error and gives false.
bool ValidaQuantidade(double quantidade, double minimo);
// 14 digits as 99.999.999/9999-99, 11 as 999.999.999-99, any other count as the bare digits.
QString FormataCPFCNPJ(const QString& texto);
// The street-type word of an address line ("RODOVIA" for "ROD. BR 101"); "RUA" when none.
QString TipoLogradouro(const QString& endereco);
// The address line without its leading street-type word (the blank after it kept).
QString NomeLogradouro(const QString& endereco);
// The neighbourhood-type word of a neighbourhood name ("CHÁCARA"); "BAIRRO" when none.
QString TipoBairro(const QString& nome);
