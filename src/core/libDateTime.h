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

// Calendar helpers over the date-time value (Gregorian calendar; the fraction is the time of day).
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
void DecodeDate(TDateTime v, int& year, int& month, int& day);
void DecodeTime(TDateTime v, int& hour, int& minute, int& second, int& msec);
int DaysInAMonth(int year, int month);
// The whole date of a value: its time of day dropped.
TDateTime DateOf(TDateTime v);
