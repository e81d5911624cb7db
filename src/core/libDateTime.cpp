/*
 * Converts between Qt date and time types and the program's day-count double, whose whole part
 * counts days from the fixed epoch and whose fraction is the time of day over 86,400,000 ms.
 * Invalid Qt input encodes as 0.0, the epoch itself, and every calendar helper passes through
 * these conversions.
 */
#include "libDateTime.h"

#include <cmath>

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
}

TDateTime DateFromQ(const QDate& d) { return d.isValid() ? double(kEpoch.daysTo(d)) : 0.0; }

TDateTime TimeFromQ(const QTime& t) { return t.isValid() ? t.msecsSinceStartOfDay() / kMsPerDay : 0.0; }

TDateTime DateTimeFromQ(const QDateTime& dt)
{
    if (!dt.isValid()) return 0.0;
    const double d = DateFromQ(dt.date());
    const double f = TimeFromQ(dt.time());
    return d >= 0 ? d + f : d - f;   // negative days carry the fraction away from zero
}

QDate DateToQ(TDateTime v) { return kEpoch.addDays(qint64(std::trunc(v))); }

QTime TimeToQ(TDateTime v)
{
    // The absolute value pairs with DateTimeFromQ: -1.25 decodes as day -1 (29/12/1899) at 06:00.
    double frac = std::fabs(v - std::trunc(v));
    qint64 ms = qint64(std::llround(frac * kMsPerDay));
    // A fraction just under 1 can round to a full day of milliseconds; clamping keeps 23:59:59.999
    // instead of an invalid time.
    if (ms >= qint64(kMsPerDay)) ms = qint64(kMsPerDay) - 1;
    return QTime::fromMSecsSinceStartOfDay(int(ms));
}

QDateTime DateTimeToQ(TDateTime v) { return QDateTime(DateToQ(v), TimeToQ(v)); }

TDateTime Now() { return DateTimeFromQ(QDateTime::currentDateTime()); }
TDateTime Date() { return DateFromQ(QDate::currentDate()); }

TDateTime EncodeDate(int year, int month, int day) { return DateFromQ(QDate(year, month, day)); }

TDateTime EncodeTime(int hour, int minute, int second, int msec) { return TimeFromQ(QTime(hour, minute, second, msec)); }

void DecodeDate(TDateTime v, int& year, int& month, int& day)
{
    const QDate d = DateToQ(v);
    year = d.year();
    month = d.month();
    day = d.day();
}

void DecodeTime(TDateTime v, int& hour, int& minute, int& second, int& msec)
{
    const QTime t = TimeToQ(v);
    hour = t.hour();
    minute = t.minute();
    second = t.second();
    msec = t.msec();
}

int DaysInAMonth(int year, int month) { return QDate(year, month, 1).daysInMonth(); }

TDateTime DateOf(TDateTime v) { return std::trunc(v); }
