#include "platform/imaging/FitSize.h"

#include <algorithm>
#include <cmath>

namespace imaging {

QSize FitLongerSide(int width, int height, int n) {
  if (width <= 0 || height <= 0 || n <= 0) return QSize();
  // nearbyint rounds halves to the even neighbour in the default rounding mode.
  if (width >= height) {
    const double h = std::nearbyint(double(height) * n / width);
    return QSize(n, int(std::max(1.0, h)));
  }
  const double w = std::nearbyint(double(width) * n / height);
  return QSize(int(std::max(1.0, w)), n);
}

}  // namespace imaging
