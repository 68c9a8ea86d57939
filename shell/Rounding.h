#pragma once
// Number conversions shared by the whole program. Rounding happens only here: halves go to the
// even neighbour in RoundHalfEven (conversions to whole numbers), and away from zero in the
// display patterns of FormatNumber ("0.0", "#,##0").

#include <QString>
#include <optional>

// Rounds to the nearest whole number, halves to the even neighbour (0.5 -> 0, 1.5 -> 2).
double RoundHalfEven(double value);

// Rounds to a 32-bit whole number, halves to even; throws the overflow error outside the range.
int RoundToLong(double value);
// Same for 16-bit.
int16_t RoundToInteger(double value);

// The number a text begins with: leading blanks skipped, optional sign, digits, a "." as the
// decimal separator whatever the locale, and an optional exponent. 0 when none.
double LeadingNumber(const QString& text);

// True when the whole text (blanks around it allowed) is a decimal number.
bool IsNumericText(const QString& text);

// Formats a number by a display pattern of "0", "#", "," and "."; halves away from zero.
// "0.0" -> one decimal, "#,##0" -> thousands separators, "###,###,##0" likewise.
QString FormatNumber(double value, const QString& pattern);

// FormatNumber of numerator / divisor, the rounding decided from the two numbers themselves rather
// than from their binary quotient: 216 twips are 0.15 inch, whose nearest double lies just below
// the half and would go down. Exact when the divisor is a whole number of the pattern's last
// decimal steps (1440 twips an inch at one decimal: steps of 144), the remainder of a step being
// taken exactly; any other divisor formats the quotient as FormatNumber does.
QString FormatQuotient(double numerator, int divisor, const QString& pattern);
