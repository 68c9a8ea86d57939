#pragma once
// The date values of the control: a double-precision count of days, day 0 being 30 December 1899
// at midnight, with the time of day as the fraction. Before day 0 the whole part counts back and
// the fraction still counts forward from midnight (-1.25 is 29 December 1899, 06:00).

#include <QDate>
#include <QDateTime>

namespace velmira {

struct DateParts {
  QDate date;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The date value of a calendar date (valid, year 100 to 9999) and a time of day.
double ToOleDate(const QDate& date, int hour, int minute, int second);
double ToOleDate(const QDateTime& dateTime);

// The calendar date and time of day of a date value, to the nearest second; false for a value
// outside the years 100 to 9999 or not finite.
bool FromOleDate(double value, DateParts* parts);

}  // namespace velmira
