#pragma once
// Text utilities. Positions and counts are Unicode code points of the text, 1-based (a surrogate
// pair is one character). None of these routines reports an error: arguments outside the usual
// range give the results written beside each one. All are stateless and may run on any thread.
#include "libDateTime.h"

#include <QString>
#include <QStringList>

// ---- Character-aware basics
int TextLength(const QString& s);
// The characters from position index on, at most count of them; empty when count <= 0, index < 1
// or index beyond the last character.
QString TextCopy(const QString& s, int index, int count);
// Position of the first occurrence of sub (exact comparison); 0 when absent or when sub is empty.
int TextPos(const QString& sub, const QString& s);
QString TextUpperCase(const QString& s);
QString TextLowerCase(const QString& s);
// Removes characters with codes up to 32 at both ends.
QString TextTrim(const QString& s);
// The lines of a text as a string list reads them (CR LF, LF or CR; no empty line after a final break).
QStringList TextLines(const QString& s);
// Removes count characters of s from position start on. Nothing changes when start < 1, start is
// beyond the last character or count is 0; a negative or too large count removes to the end.
void TextDelete(QString& s, int start, int count);
// Inserts source before the character at position pos of s (length + 1 appends); a position below 1
// or above length + 1 changes nothing.
void TextInsert(const QString& source, QString& s, int pos);

// ---- Formatting and tools
// The part of s between the first startMarker and the endMarker that follows it.
QString TextBetween(const QString& s, const QString& startMarker, const QString& endMarker);
// One-line postal address: "Rua A, 10, Centro - Curitiba/PR - CEP: 80000-000".
QString TextEndereco(const QString& logradouro, const QString& numero, const QString& complemento,
                     const QString& bairro, const QString& cidade, const QString& uf, const QString& cep);
// Title case; words of one or two letters followed by a space stay in lower case.
QString TextCapitalize(const QString& s);
// s cut or padded with fill to exactly length characters. side 0 fills on the right, 1 on the
// left, 2 on both (the extra one on the left). An empty fill or another side only cuts.
QString TextPad(const QString& s, int length, int side, const QString& fill);
// Latin-1 accented letters replaced by their plain letters (Ñ, ß and the like stay).
QString TextRemoveAcentos(const QString& s);
// s with every character removed that is not listed in charSet; only ASCII characters of the set
// count, so a character outside ASCII is always removed.
QString TextFilter(const QString& s, const QString& charSet);
// A whole number in words ("mil e duzentos e trinta e quatro"); empty for n <= 0 or n >= 10^15.
QString TextNumeroExtenso(qint64 n);
// A date in words. form 0: "dia cinco (05), do mês de março (03), de dois mil e vinte e quatro
// (2024)"; form 1: the long date format; form 2: "ao(s) cinco dia(s) do mês de março do ano de ...".
// Any other form gives an empty text.
QString TextDataExtenso(int form, TDateTime date);
// A value in words: the whole part, or with money set an amount of reais and centavos (the value
// rounded to two decimals, halves away from zero).
QString TextValorExtenso(double value, bool money);
// Splits a scale-label barcode by its mask (P code, Q value, A skipped; switches "$" price, "#"
// three decimals, "D" keep trailing zeros of the code, "E" keep leading zeros). A barcode whose
// length differs from the mask's positions, or whose value positions do not hold digits, gives an
// empty code and zero quantity and price. Without "$" the price is left unchanged.
void TextCodigoBalanca(const QString& barcode, const QString& mask, QString& code, double& quantity, double& price);
// True when s equals one of the items exactly.
bool TextInArray(const QString& s, const QStringList& items);
// A new random UUID in upper-case hexadecimal: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", or 36
// characters without the braces when withoutBraces is set (the form of new record keys).
QString TextUUID(bool withoutBraces);
// The text split at every delimiter and nowhere else; an item beginning with a double quote is read
// as a quoted item (a doubled quote inside stands for one). An empty text gives no item; a text
// ending in the delimiter gives a last empty item.
QStringList TextToList(const QString& s, QChar delimiter);
// Non-overlapping occurrences of sub in s counted from the left; 0 for an empty sub.
int TextCount(const QString& s, const QString& sub);
// The first count characters, followed by "..." when the trimmed text and the trimmed cut differ.
QString TextTruncate(const QString& s, int count);
