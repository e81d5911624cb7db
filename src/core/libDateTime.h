#pragma once
// The program's date-time value: whole days since 30/12/1899 plus the fraction of the day.
#include <QDate>
#include <QDateTime>
#include <QTime>

using TDateTime = double;

TDateTime DateTimeFromQ(const QDateTime& dt);
TDateTime DateFromQ(const QDate& d);
TDateTime TimeFromQ(const QTime& t);
QDateTime DateTimeToQ(TDateTime v);
QDate DateToQ(TDateTime v);
QTime TimeToQ(TDateTime v);
TDateTime Now();
TDateTime Date();
