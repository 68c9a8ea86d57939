/*
 * Works out crop ratios, dragged corners, zoom factors and picture regions from plain numbers,
 * keeping no state between calls. CropRatio answers 0 for freehand, and LockRatio leaves the
 * corner alone when given it. Computed coordinates go through Whole, which clamps before the cast
 * because converting an out-of-range double to int is undefined.
 */
#include "viewedit/EditTools.h"

#include <algorithm>
#include <cmath>

#include "shell/Rounding.h"

namespace edittools {

namespace {

constexpr double kFar = 1e9;

int Whole(double v) {
  if (std::isnan(v)) return 0;
  return int(RoundHalfEven(std::clamp(v, -kFar, kFar)));
}

}  // namespace

double CropRatio(const QString& widthText, const QString& heightText, int imageWidth, int imageHeight) {
  const double w = LeadingNumber(widthText), h = LeadingNumber(heightText);
  if (!(w * h != 0) || !std::isfinite(w * h)) return 0;
  double r = h / w;
  // Not greater than 1 also holds for a picture of no size (the quotient is no number).
  if (!(double(imageHeight) / double(imageWidth) > 1)) r = 1 / r;
  return std::isfinite(r) ? r : 0;
}

// With r = 1.5 from (0, 0), a drag to (100, 50) has slope 0.5 and becomes (100, 150); one to (20,
// 60) has slope 3 and becomes (40, 60).
void LockRatio(double r, int x1, int y1, int& x2, int& y2) {
  if (!(r > 0) || !std::isfinite(r)) return;
  const double dx = double(x2) - x1, dy = double(y2) - y1;
  const double s = x2 == x1 ? 9999999.0 : dy / dx;
  if (std::fabs(r) >= std::fabs(s)) {
    const double d = std::fabs(dx) * r;
    y2 = Whole(y2 >= y1 ? y1 + d : y1 - d);
  } else {
    const double d = std::fabs(dy) * (1 / r);
    x2 = Whole(x2 >= x1 ? x1 + d : x1 - d);
  }
}

double WheelZoom(double zoomFactor, double increment, double amount) {
  const double z = ((increment / 100) * (amount / 3) + 1) * zoomFactor;
  if (std::isnan(z) || z < 0.01) return 0.01;
  if (z > 1000) return 1000;
  return z;
}

Region ZoomRegion(double m, int W, int H, int x, int y) {
  if (!(m > 0) || !std::isfinite(m)) m = 1;
  Region r;
  r.width = Whole(W / m);
  r.height = Whole(H / m);
  r.left = Whole(x - r.width / 2.0);
  r.top = Whole(y - r.height / 2.0);
  return r;
}

}  // namespace edittools
