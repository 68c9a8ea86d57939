/*
 * Formats a number for the settings store and strips the zero before its point.
 */
#include "printing/PrintSettingsText.h"

#include <charconv>
#include <cmath>

namespace printing {

QString StoredNumber(double value) {
  if (!std::isfinite(value)) return QString::number(value);
  // Negative zero also compares equal to 0, so it gets no minus sign.
  if (value == 0) return QStringLiteral("0");
  char buf[400];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  QString text = QString::fromLatin1(buf, int(r.ptr - buf));
  if (text.startsWith(QLatin1String("0."))) text.remove(0, 1);
  else if (text.startsWith(QLatin1String("-0."))) text.remove(1, 1);
  return text;
}

}  // namespace printing
