// Lanczos-3 resampling in two separable passes. When shrinking, the kernel is widened by the
// scale so that every source pixel contributes (no aliasing); when enlarging it interpolates.

#include <QImage>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/imaging/ImageObject.h"

namespace imaging {
namespace {

constexpr double kLobes = 3.0;

double Sinc(double x) {
  if (x == 0.0) return 1.0;
  x *= M_PI;
  return std::sin(x) / x;
}

double Lanczos(double x) {
  x = std::fabs(x);
  return x < kLobes ? Sinc(x) * Sinc(x / kLobes) : 0.0;
}

// For each output position along one axis: the first source index and the normalised weights.
struct Taps {
  std::vector<int> start;
  std::vector<int> count;
  std::vector<float> weights;  // count[i] weights from offset[i]
  std::vector<size_t> offset;
};

Taps MakeTaps(int srcSize, int dstSize) {
  Taps t;
  const double scale = double(srcSize) / double(dstSize);
  const double stretch = std::max(scale, 1.0);
  const double support = kLobes * stretch;
  t.start.resize(size_t(dstSize));
  t.count.resize(size_t(dstSize));
  t.offset.resize(size_t(dstSize));
  for (int i = 0; i < dstSize; ++i) {
    const double center = (i + 0.5) * scale;
    int lo = int(std::floor(center - support));
    int hi = int(std::ceil(center + support));
    lo = std::max(lo, 0);
    hi = std::min(hi, srcSize);
    if (hi <= lo) hi = std::min(lo + 1, srcSize), lo = hi - 1;
    t.start[size_t(i)] = lo;
    t.count[size_t(i)] = hi - lo;
    t.offset[size_t(i)] = t.weights.size();
    double sum = 0;
    for (int j = lo; j < hi; ++j) sum += Lanczos((j + 0.5 - center) / stretch);
    for (int j = lo; j < hi; ++j) {
      double w = Lanczos((j + 0.5 - center) / stretch);
      t.weights.push_back(float(sum != 0 ? w / sum : 1.0 / (hi - lo)));
    }
  }
  return t;
}

inline uint8_t Clamp8(float v) {
  int i = int(std::lround(v));
  return uint8_t(std::clamp(i, 0, 255));
}

}  // namespace

QImage ResampleLanczos(const QImage& source, int width, int height) {
  const QImage src = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
  const int sw = src.width(), sh = src.height();
  if (sw <= 0 || sh <= 0 || width <= 0 || height <= 0) return QImage();
  if (sw == width && sh == height) return src;

  const Taps tx = MakeTaps(sw, width);
  const Taps ty = MakeTaps(sh, height);

  // Horizontal pass: sh rows of width pixels, three float channels each.
  std::vector<float> mid(size_t(width) * size_t(sh) * 3);
  for (int y = 0; y < sh; ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    float* out = &mid[size_t(y) * size_t(width) * 3];
    for (int x = 0; x < width; ++x) {
      const float* w = &tx.weights[tx.offset[size_t(x)]];
      const QRgb* p = in + tx.start[size_t(x)];
      float r = 0, g = 0, b = 0;
      for (int k = 0; k < tx.count[size_t(x)]; ++k) {
        r += w[k] * float(qRed(p[k]));
        g += w[k] * float(qGreen(p[k]));
        b += w[k] * float(qBlue(p[k]));
      }
      out[3 * x] = r;
      out[3 * x + 1] = g;
      out[3 * x + 2] = b;
    }
  }

  QImage dst(width, height, QImage::Format_RGB32);
  if (dst.isNull()) return dst;
  std::vector<float> acc(size_t(width) * 3);
  for (int y = 0; y < height; ++y) {
    std::fill(acc.begin(), acc.end(), 0.0f);
    const float* w = &ty.weights[ty.offset[size_t(y)]];
    for (int k = 0; k < ty.count[size_t(y)]; ++k) {
      const float* row = &mid[size_t(ty.start[size_t(y)] + k) * size_t(width) * 3];
      const float wk = w[k];
      for (int i = 0; i < width * 3; ++i) acc[size_t(i)] += wk * row[i];
    }
    QRgb* out = reinterpret_cast<QRgb*>(dst.scanLine(y));
    for (int x = 0; x < width; ++x) out[x] = qRgb(Clamp8(acc[3 * size_t(x)]), Clamp8(acc[3 * size_t(x) + 1]), Clamp8(acc[3 * size_t(x) + 2]));
  }
  return dst;
}

}  // namespace imaging
