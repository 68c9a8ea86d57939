/*
 * Two independent, stateless calculations of proportional sizes, one rounding in double, the other
 * in 64-bit integers.
 */
#include "platform/imaging/FitSize.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace imaging {

QSize FitLongerSide(int width, int height, int n) {
  if (width <= 0 || height <= 0 || n <= 0) return QSize();
  // nearbyint rounds halves to the even neighbour in the default rounding mode.
  if (width >= height) {
    // For 1000x25 and n = 100 this is 2.5, which becomes 2.
    const double h = std::nearbyint(double(height) * n / width);
    return QSize(n, int(std::max(1.0, h)));
  }
  const double w = std::nearbyint(double(width) * n / height);
  return QSize(int(std::max(1.0, w)), n);
}

QSize FitInBox(int width, int height, int boxWidth, int boxHeight) {
  if (width <= boxWidth && height <= boxHeight) return QSize(width, height);
  // Cross-multiplying compares proportions without dividing: 400x300 into 100x100 gives 40000 >=
  // 30000, so the width binds and the height is 30200 / 400, cut to 75.
  if (int64_t(width) * boxHeight >= int64_t(height) * boxWidth)
    return QSize(boxWidth, std::max(1, int((int64_t(height) * boxWidth + width / 2) / width)));
  return QSize(std::max(1, int((int64_t(width) * boxHeight + height / 2) / height)), boxHeight);
}

}  // namespace imaging
