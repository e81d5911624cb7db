#pragma once
// Dates, national holidays and durations; URL and HTML text.
#include "libDateTime.h"

#include <QColor>
#include <QFont>
#include <QString>

// ---- Dates, holidays and durations

// Calendar months between two moments, with fractions: each month touched adds the part of it that
// lies between the two moments over its number of days. 0 when start is not before end.
double MesesEntreDatas(TDateTime inicio, TDateTime fim);
// True when the day of the date is a national holiday, with its name; false and an empty name
// otherwise. The time of day plays no part.
bool FeriadoNacional(TDateTime data, QString& nome);
// The movable feast of the kind in the year of the date (1 Carnival Tuesday, 2 Good Friday,
// 4 Corpus Christi, any other Easter Sunday); a whole date.
TDateTime DataFeriadoMovel(int tipo, TDateTime data);
// Easter Sunday of the year (Gauss's rule for the years 1900 to 2099, used for every year).
TDateTime DataPascoa(int ano);
// An elapsed time in days as "1 dia(s), 12 hora(s), 30 segundo(s)".
QString TempoDecorridoTexto(TDateTime tempo);
// A number of seconds as "1 dias, 1 horas, 1 minutos, 1 segundos"; empty for 0 or less.
QString SegundosTexto(qint64 segundos);
// Long month (1 to 12) and weekday (1 to 7, Sunday first) names of the regional formats; empty
// for any other number.
QString NomeMes(int mes);
QString NomeDiaSemana(int dia);

// ---- URL and HTML text

// Percent-encodes blanks, some punctuation and the Latin-1 letters as one-byte Windows-1252 codes
// ("São" gives "S%E3o"); the percent sign itself is not encoded.
QString HtmUrlEncode(const QString& texto);
// Decodes "%20" and the two-byte UTF-8 codes of U+00A1 to U+00FF (upper-case hex digits only).
QString HtmUrlDecode(const QString& texto);
// "#RRGGBB" of a colour; an invalid colour reports the error and gives an empty text.
QString HtmColorToHtm(const QColor& cor);
// The text with &, < and > escaped; with a font, wrapped in <FONT FACE COLOR> and the font's style
// tags (<B>, <I>, <U>, <S>).
QString HtmTextToHtm(const QString& texto, const QFont* fonte = nullptr, const QColor& cor = QColor(Qt::black));
