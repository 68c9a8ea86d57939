#pragma once
// The date mask language: reading a text through a date mask (ParseDateText) and writing a date
// through one (FormatDate). Tokens are runs of D, M, Y, H and S in either case; "AMPM" and
// "AM/PM" stand for the designator; every other character is a literal.

#include <QString>

#include "maskedit/engine/MaskEnvironment.h"

namespace velmira {

struct DateParse {
  // False when the text contradicts the mask; true while it can still grow into an entry.
  bool consistent = true;
  // The date and time the text names, 0 when it names none (incomplete, impossible, all zero).
  double date = 0;
};

// True when s is not empty and holds nothing but the digits "0" to "9".
bool IsAllDigits(const QString& s);

// Reads text against a date mask. Names are the locale's, the two-digit year window is placed
// around the current year of the environment's clock.
DateParse ParseDateText(const QString& text, const QString& mask, const MaskEnvironment& env);

// Writes a date value through a date mask, each token in the form in which ParseDateText reads
// it; other characters are written unchanged, as are runs of token letters that name no field.
// An empty mask gives the date text. Raises the overflow error for a date outside the years 100
// to 9999.
QString FormatDate(double date, const QString& mask, const MaskLocale& locale);

// The date text of a date value: the short date, followed by the time of day when it is not
// midnight; a date on day 0 gives the time alone. Raises the overflow error like FormatDate.
QString DateText(double date, const MaskLocale& locale);

}  // namespace velmira
