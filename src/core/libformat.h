#pragma once
// Regional formats: one object loaded at start-up (Brazilian defaults, whatever the system locale),
// overridden per workstation by "Configura/formatos.ini"; and the program's own format routines,
// which follow the classic pattern letters ("dd/mm/yyyy hh:nn:ss", ",0.00", "0 bytes").
#include "libDateTime.h"

#include <QChar>
#include <QString>
#include <QStringList>

struct TFormatSettings {
    QString CurrencyString;
    quint8 CurrencyFormat = 0;
    quint8 NegCurrFormat = 0;
    quint8 CurrencyDecimals = 2;
    QChar DecimalSeparator;
    QChar ThousandSeparator;
    QChar ListSeparator;
    QChar DateSeparator;
    QString ShortDateFormat;
    QString LongDateFormat;
    QChar TimeSeparator;
    QString TimeAMString;
    QString TimePMString;
    QString ShortTimeFormat;
    QString LongTimeFormat;
    quint16 TwoDigitYearCenturyWindow = 50;
    QStringList ShortMonthNames, LongMonthNames;   // 12 each
    QStringList ShortDayNames, LongDayNames;       // 7 each, Sunday first

    static TFormatSettings Brazilian();
};

// The program-wide settings (read freely; changed only at start-up and by tests).
TFormatSettings& FormatSettings();
void FormatSetBrazilian();   // restores the Brazilian defaults

// Reads "formatos.ini" [formatos] over the current settings. An empty separator keeps the
// previous value (a blank separator would make every amount and date unreadable).
void FormatCarregar();

// Classic date-time patterns: d dd ddd dddd m mm mmm mmmm (m after h = minutes) yy yyyy h hh n nn
// s ss z zzz am/pm a/p ampm c ddddd dddddd t tt, "/" and ":" the separators, '...' "..." literal.
QString FormatDateTime(const QString& pattern, TDateTime value, const TFormatSettings& fs = FormatSettings());
QString FormatDateTime(const QString& pattern, const QDateTime& value, const TFormatSettings& fs = FormatSettings());
QString DateToStr(TDateTime v);
QString TimeToStr(TDateTime v);
QString DateTimeToStr(TDateTime v);
// Parses a date, time or date-time in the short date / long time formats; false when unreadable.
bool TryStrToDate(const QString& s, TDateTime& out, const TFormatSettings& fs = FormatSettings());
bool TryStrToTime(const QString& s, TDateTime& out, const TFormatSettings& fs = FormatSettings());
bool TryStrToDateTime(const QString& s, TDateTime& out, const TFormatSettings& fs = FormatSettings());

// Classic number patterns: "0", "#", ".", ",", "E+00", literal text, ";" sections.
// Rounds half away from zero at the pattern's decimals.
QString FormatFloat(const QString& pattern, double value, const TFormatSettings& fs = FormatSettings());
// Shortest text that reads back to the same double, with the regional decimal separator.
QString FloatToStr(double value, const TFormatSettings& fs = FormatSettings());
bool TryStrToFloat(const QString& s, double& out, const TFormatSettings& fs = FormatSettings());
double StrToFloatDef(const QString& s, double def, const TFormatSettings& fs = FormatSettings());
bool TryStrToInt(const QString& s, qint64& out);
int StrToIntDef(const QString& s, int def);
