#pragma once
// The text form of the numbers the print window writes into its settings: the shortest decimal
// text that reads back as the same number, "." as the decimal point, and no zero before the point
// of a value between -1 and 1 (4 -> "4", 12.5 -> "12.5", 0.25 -> ".25", -0.5 -> "-.5").

#include <QString>

namespace printing {

QString StoredNumber(double value);

}  // namespace printing
