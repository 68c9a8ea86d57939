#pragma once
// Numbers as the entry reads and writes them: the test whether a text is a number, the number
// text of a value (the general conversion of a double to text) and the formatting of a value
// through a numeric mask pattern. Everything goes by the injected regional settings, never by the
// C library's locale, which a Qt application sets from the environment.

#include <QString>
#include <optional>

#include "maskedit/engine/MaskEnvironment.h"

namespace velmira {

// The value of a numeric text: blanks around it, an optional sign, digits with group separators
// and at most one decimal separator (also leading or trailing, as in .5 or 12.), and an optional
// exponent. No value for anything else, for a lone sign or separator, and for a number beyond
// the range of a double.
std::optional<double> ParseNumber(const QString& text, const MaskLocale& locale);

inline bool IsNumeric(const QString& text, const MaskLocale& locale) {
  return ParseNumber(text, locale).has_value();
}

// The number text of a value: at most 15 significant digits, no leading zeros, no trailing
// decimal zeros, no separator for whole numbers, "-" for negative numbers, never a sign on
// zero; very large and very small magnitudes in exponent form ("1E+20").
QString NumberText(double value, const MaskLocale& locale);

// The same digits, always written out in positional form, whatever the magnitude. The numeric
// mask check counts places on this form, where an exponent cannot hide them.
QString PlainNumberText(double value, const MaskLocale& locale);

// Formats a value through a numeric pattern of "#" positions and at most one ".": rounded, from
// its 15-significant-digit decimal form, to as many decimals as there are "#" after the "."
// (halves away from zero); integer digits without leading zeros and never cut; the decimal
// separator and the decimals without trailing zeros when the pattern has a ".". Other characters
// of the pattern are ignored. 123.456 through "##.##" gives "123.46", 12 gives "12.", 0.5 ".5".
QString FormatNumberPattern(double value, const QString& pattern, const MaskLocale& locale);

}  // namespace velmira
