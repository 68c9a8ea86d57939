/*
 * Converts between calendar dates with a time of day and day counts held in a double. Both
 * directions shift by the Julian day number of day 0 and handle the time as a fraction of 86400
 * seconds.
 */
#include "maskedit/engine/OleDate.h"

#include <cmath>

namespace velmira {

namespace {
constexpr qint64 kDayZeroJulian = 2415019;  // 30 December 1899
constexpr double kFirstDay = -657434;       // 1 January 100
constexpr double kEndDay = 2958466;         // 1 January 10000
}  // namespace

double ToOleDate(const QDate& date, int hour, int minute, int second) {
  const double day = static_cast<double>(date.toJulianDay() - kDayZeroJulian);
  const double time = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  // Before day 0 the time is subtracted: day -1 at 06:00 is -1.25.
  return day < 0 ? day - time : day + time;
}

double ToOleDate(const QDateTime& dateTime) {
  const QTime t = dateTime.time();
  return ToOleDate(dateTime.date(), t.hour(), t.minute(), t.second());
}

bool FromOleDate(double value, DateParts* parts) {
  // The lower limit lies one day further down because times on the first day make the value
  // smaller: -657434.75 is still that day, at 18:00.
  if (!std::isfinite(value) || value <= kFirstDay - 1 || value >= kEndDay) return false;
  double whole = std::trunc(value);
  qint64 day = static_cast<qint64>(whole);
  qint64 seconds = std::llround(std::fabs(value - whole) * 86400.0);
  if (seconds >= 86400) {  // rounds up to the next midnight
    seconds = 0;
    day += 1;
  }
  const QDate date = QDate::fromJulianDay(day + kDayZeroJulian);
  // Rounding up on the last day can reach year 10000, which the range test above does not catch.
  if (!date.isValid() || date.year() < 100 || date.year() > 9999) return false;
  parts->date = date;
  parts->hour = static_cast<int>(seconds / 3600);
  parts->minute = static_cast<int>(seconds / 60 % 60);
  parts->second = static_cast<int>(seconds % 60);
  return true;
}

}  // namespace velmira
