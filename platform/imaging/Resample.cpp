// Lanczos-3 resampling in two separable passes. When shrinking, the kernel is widened by the
// scale so that every source pixel contributes (no aliasing); when enlarging it interpolates.

#include <QImage>
#include <algorithm>
#include <cmath>
#include <memory>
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
  std::vector<double> raw;  // one position's weights before they are normalised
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
    raw.clear();
    for (int j = lo; j < hi; ++j) {
      raw.push_back(Lanczos((j + 0.5 - center) / stretch));
      sum += raw.back();
    }
    for (int j = lo; j < hi; ++j) {
      const double w = raw[size_t(j - lo)];
      t.weights.push_back(float(sum != 0 ? w / sum : 1.0 / (hi - lo)));
    }
  }
  return t;
}

// The nearest byte, halves away from zero, clamped (as lround would give): a float plus a half is
// exact in double, so the truncation rounds right.
inline uint8_t Clamp8(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return uint8_t(int(double(v) + 0.5));
}

}  // namespace

QImage ResampleLanczos(const QImage& source, int width, int height) {
  const QImage src = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
  const int sw = src.width(), sh = src.height();
  if (sw <= 0 || sh <= 0 || width <= 0 || height <= 0) return QImage();
  if (sw == width && sh == height) return src;

  const Taps tx = MakeTaps(sw, width);
  const Taps ty = MakeTaps(sh, height);

  // A pixel is four float lanes (red, green, blue, unused), worked together: every lane gets the
  // same products summed in the same order as a channel on its own would.
  typedef float Lanes __attribute__((vector_size(16)));

  // Horizontal pass: sh rows of width pixels.
  // Every element is written before it is read: no need to clear megabytes first.
  const std::unique_ptr<Lanes[]> mid(new Lanes[size_t(width) * size_t(sh)]);
  std::vector<Lanes> line(static_cast<size_t>(sw));
  for (int y = 0; y < sh; ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    for (int x = 0; x < sw; ++x) line[size_t(x)] = Lanes{float(qRed(in[x])), float(qGreen(in[x])), float(qBlue(in[x])), 0.0f};
    Lanes* out = &mid[size_t(y) * size_t(width)];
    // Four output pixels at a time, so that four independent sums are under way at once.
    int x = 0;
    for (; x + 4 <= width; x += 4) {
      const float* w[4];
      const Lanes* p[4];
      int n[4];
      Lanes acc[4];
      for (int j = 0; j < 4; ++j) {
        w[j] = &tx.weights[tx.offset[size_t(x + j)]];
        p[j] = &line[size_t(tx.start[size_t(x + j)])];
        n[j] = tx.count[size_t(x + j)];
        acc[j] = Lanes{0.0f, 0.0f, 0.0f, 0.0f};
      }
      const int common = std::min(std::min(n[0], n[1]), std::min(n[2], n[3]));
      for (int k = 0; k < common; ++k) {
        acc[0] += w[0][k] * p[0][k];
        acc[1] += w[1][k] * p[1][k];
        acc[2] += w[2][k] * p[2][k];
        acc[3] += w[3][k] * p[3][k];
      }
      for (int j = 0; j < 4; ++j) {
        for (int k = common; k < n[j]; ++k) acc[j] += w[j][k] * p[j][k];
        out[x + j] = acc[j];
      }
    }
    for (; x < width; ++x) {
      const float* w = &tx.weights[tx.offset[size_t(x)]];
      const Lanes* p = &line[size_t(tx.start[size_t(x)])];
      Lanes acc = {0.0f, 0.0f, 0.0f, 0.0f};
      for (int k = 0, n = tx.count[size_t(x)]; k < n; ++k) acc += w[k] * p[k];
      out[x] = acc;
    }
  }

  QImage dst(width, height, QImage::Format_RGB32);
  if (dst.isNull()) return dst;
  std::vector<Lanes> acc(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    std::fill(acc.begin(), acc.end(), Lanes{0.0f, 0.0f, 0.0f, 0.0f});
    const float* w = &ty.weights[ty.offset[size_t(y)]];
    for (int k = 0; k < ty.count[size_t(y)]; ++k) {
      const Lanes* row = &mid[size_t(ty.start[size_t(y)] + k) * size_t(width)];
      const float wk = w[k];
      for (int i = 0; i < width; ++i) acc[size_t(i)] += wk * row[i];
    }
    QRgb* out = reinterpret_cast<QRgb*>(dst.scanLine(y));
    for (int x = 0; x < width; ++x) out[x] = qRgb(Clamp8(acc[size_t(x)][0]), Clamp8(acc[size_t(x)][1]), Clamp8(acc[size_t(x)][2]));
  }
  return dst;
}

}  // namespace imaging
