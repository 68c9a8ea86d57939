#include "maskedit/engine/MaskEnvironment.h"

#include <QRegularExpression>

namespace velmira {

MaskLocale MaskLocale::English() {
  MaskLocale l;
  l.monthNames = {"January", "February", "March",     "April",   "May",      "June",
                  "July",    "August",   "September", "October", "November", "December"};
  l.monthAbbreviations = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  l.dayNames = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  l.dayAbbreviations = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  l.textLocale = QLocale(QLocale::English, QLocale::UnitedStates);
  return l;
}

namespace {
// The first character of a separator text, or the fallback when the locale gives none.
QChar FirstChar(const QString& s, QChar fallback) { return s.isEmpty() ? fallback : s.at(0); }
}  // namespace

MaskLocale MaskLocale::FromQLocale(const QLocale& locale) {
  MaskLocale l;
  for (int i = 1; i <= 12; ++i) {
    l.monthNames << locale.monthName(i, QLocale::LongFormat);
    l.monthAbbreviations << locale.monthName(i, QLocale::ShortFormat);
  }
  for (int i = 1; i <= 7; ++i) {
    l.dayNames << locale.dayName(i, QLocale::LongFormat);
    l.dayAbbreviations << locale.dayName(i, QLocale::ShortFormat);
  }
  l.decimalSeparator = FirstChar(locale.decimalPoint(), QLatin1Char('.'));
  l.groupSeparator = FirstChar(locale.groupSeparator(), QLatin1Char(','));
  if (l.groupSeparator == l.decimalSeparator) l.groupSeparator = QChar();

  // A two-digit year in the short date would not read back as the same date.
  QString date = locale.dateFormat(QLocale::ShortFormat);
  static const QRegularExpression shortYear(QStringLiteral("(?<!y)yy(?!y)"));
  date.replace(shortYear, QStringLiteral("yyyy"));
  l.shortDateFormat = date;
  // The long time format carries the seconds; the time zone has no place in an entry.
  QString time = locale.timeFormat(QLocale::LongFormat);
  static const QRegularExpression zone(QStringLiteral("\\s*t+\\s*"));
  time.replace(zone, QStringLiteral(" "));
  l.timeFormat = time.trimmed();
  l.textLocale = locale;
  return l;
}

MaskEnvironment MaskEnvironment::System() {
  MaskEnvironment env;
  env.locale = MaskLocale::FromQLocale(QLocale::system());
  return env;
}

}  // namespace velmira
