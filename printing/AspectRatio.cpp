/*
 * Reduces two sides to a short ratio text, scaling only when both stay large.
 */
#include "printing/AspectRatio.h"

#include <algorithm>
#include <numeric>

#include "shell/Rounding.h"

namespace printing {

QString AspectRatioText(int32_t width, int32_t height) {
  int64_t w = width, h = height;
  const int64_t g = std::gcd(w, h);
  // Two zero sides give a divisor of 0, which must not divide.
  if (g > 1) {
    w /= g;
    h /= g;
  }
  if (w > 20 && h > 20) {
    double s = 1;
    // Brings the smaller side to 1 or more but below 10: 125 gives 100.
    for (int64_t m = std::min(w, h); m >= 10; m /= 10) s *= 10;
    return FormatNumber(double(w) / s, "#.##").trimmed() + " x " + FormatNumber(double(h) / s, "#.##").trimmed();
  }
  return QString::number(w) + " x " + QString::number(h);
}

}  // namespace printing
