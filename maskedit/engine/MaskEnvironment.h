#pragma once
// What the mask engine takes from its surroundings: the user's regional settings (month and day
// names, number separators, how a date is written as plain text) and the clock. Both are handed
// in, so that the control uses the system's and the tests a fixed English locale and a fixed day.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>

namespace velmira {

struct MaskLocale {
  QStringList monthNames;          // January first, twelve names
  QStringList monthAbbreviations;  // "Jan", ...
  QStringList dayNames;            // Monday first, seven names
  QStringList dayAbbreviations;    // "Mon", ...
  QChar decimalSeparator = QLatin1Char('.');
  QChar groupSeparator = QLatin1Char(',');
  // How a date and a time of day are written as plain text (QDate/QTime format strings, the
  // numbers and names of textLocale). The year is always written in full so that the text
  // reads back as the same date.
  QString shortDateFormat = QStringLiteral("M/d/yyyy");
  QString timeFormat = QStringLiteral("h:mm:ss AP");
  QLocale textLocale = QLocale::c();

  // English names, "." and ",", month/day/year dates: the regional settings of the tests.
  static MaskLocale English();
  // The regional settings of a Qt locale (the system's for the control).
  static MaskLocale FromQLocale(const QLocale& locale);
};

struct MaskEnvironment {
  MaskLocale locale = MaskLocale::English();
  // The present local date and time; the system clock when not set.
  std::function<QDateTime()> now;

  QDateTime Now() const { return now ? now() : QDateTime::currentDateTime(); }

  // The system's regional settings and clock.
  static MaskEnvironment System();
};

}  // namespace velmira
