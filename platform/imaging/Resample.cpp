// Lanczos-3 resampling in two separable passes. When shrinking, the kernel is widened by the
// scale so that every source pixel contributes (no aliasing); when enlarging it interpolates.
//
// Every channel of every pixel is the same sum in the same order: the products of the weights
// and the values, each rounded to float, added one after the other to a float that starts at
// zero; the horizontal sums are kept as floats and summed down the columns the same way. How
// many of those sums run side by side in one vector changes nothing in the result, so the
// passes are written once for vectors of any width and compiled twice: for the wider registers
// of the machine where it has them, and for the plain ones. (The file is built without
// contraction of a product and a sum into one fused step, which would round differently.)

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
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

// The weights depend on the two sizes of an axis alone. A worker that makes picture after
// picture of one camera at the same sizes (a publish run: two axes, two outputs) computes them
// once; each thread keeps the few it used last, so no thread waits for another.
std::shared_ptr<const Taps> TapsFor(int srcSize, int dstSize) {
  struct Entry {
    int src, dst;
    std::shared_ptr<const Taps> taps;
  };
  constexpr size_t kKeep = 8;
  static thread_local std::vector<Entry> recent;  // the last used first
  for (size_t i = 0; i < recent.size(); ++i) {
    if (recent[i].src == srcSize && recent[i].dst == dstSize) {
      std::rotate(recent.begin(), recent.begin() + std::ptrdiff_t(i), recent.begin() + std::ptrdiff_t(i) + 1);
      return recent.front().taps;
    }
  }
  auto taps = std::make_shared<const Taps>(MakeTaps(srcSize, dstSize));
  recent.insert(recent.begin(), Entry{srcSize, dstSize, taps});
  if (recent.size() > kKeep) recent.pop_back();
  return taps;
}

// Working memory a thread keeps from one picture to the next, so that a worker fills the same
// pages again instead of faulting fresh ones in. Nothing is cleared: every element is written
// before it is read. A need beyond kKeepBytes gets memory of its own, given back afterwards.
class Scratch {
 public:
  explicit Scratch(size_t floats) {
    static thread_local std::unique_ptr<float[]> kept[2];
    static thread_local size_t keptSize[2] = {0, 0};
    static thread_local int inUse = 0;
    constexpr size_t kKeepBytes = size_t(16) << 20;
    if (inUse < 2 && floats * sizeof(float) <= kKeepBytes) {
      slot_ = inUse++;
      if (keptSize[slot_] < floats) {
        kept[slot_].reset();
        kept[slot_].reset(new float[floats]);
        keptSize[slot_] = floats;
      }
      data_ = kept[slot_].get();
      inUse_ = &inUse;
    } else {
      own_.reset(new float[floats]);
      data_ = own_.get();
    }
  }
  ~Scratch() {
    if (inUse_) --*inUse_;
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  float* data() const { return data_; }

 private:
  std::unique_ptr<float[]> own_;
  float* data_ = nullptr;
  int slot_ = -1;
  int* inUse_ = nullptr;
};

// R pixels of four float lanes each (red, green, blue, unused) in one vector: one pixel of R
// rows in the horizontal pass, R pixels of one row in the vertical one. R follows the width of
// the machine's registers (a vector wider than them would be kept in memory). Vectors are read
// and written through At, which assumes no alignment, and pass by reference only (by value they
// would be passed differently with and without wide registers).
template <int R>
struct Vec {
  typedef float F __attribute__((vector_size(16 * R)));
  typedef int I __attribute__((vector_size(16 * R)));
  typedef float At __attribute__((vector_size(16 * R), aligned(4), may_alias));
};

template <int R>
inline const typename Vec<R>::At& At(const float* p) {
  return *reinterpret_cast<const typename Vec<R>::At*>(p);
}

// The nearest byte of each lane, halves away from zero, clamped (as lround would give; a lane
// that is not a number gives 0). The whole part is exact, and so is what remains of the value
// after it, so the comparison with a half decides exactly.
template <int R>
inline void RoundToBytes(const typename Vec<R>::F& sum, typename Vec<R>::I& bytes) {
  using F = typename Vec<R>::F;
  using I = typename Vec<R>::I;
  const F zero = F{}, top = zero + 255.0f;
  F v = sum > zero ? sum : zero;
  v = v >= top ? top : v;
  const I whole = __builtin_convertvector(v, I);
  const F rest = v - __builtin_convertvector(whole, F);
  bytes = whole - (rest >= zero + 0.5f);  // a true comparison is -1
}

// The horizontal sums of a source row are needed only while the output rows that reach it are
// made, so they are kept in a ring of ringRows rows (the most any output row reaches, and one
// group more): a few hundred kilobytes that stay in the processor's cache, where the sums of
// the whole picture would be megabytes written out to memory and read back.
struct Passes {
  const QImage* src;
  QImage* dst;
  const Taps* tx;
  const Taps* ty;
  float* ring;   // ringRows rows of width pixels of four floats; source row s in row s % ringRows
  int ringRows;
  float* line;   // one source pixel of R rows: sw groups of 4 R floats
  const float** reach;  // the ring rows one output row reaches
};

// The horizontal sums of source rows y0 .. y0 + R - 1 into the ring: each to width pixels of
// four floats (a short last group repeats its last row; those sums are not kept). Four output
// pixels are summed side by side, so that four independent sums are under way at once.
template <int R>
__attribute__((always_inline)) inline void Horizontal(const Passes& p, int y0) {
  using F = typename Vec<R>::F;
  constexpr int L = 4 * R;  // floats in a vector
  const int sw = p.src->width(), sh = p.src->height(), width = p.dst->width();
  const Taps& tx = *p.tx;
  const int rows = std::min(R, sh - y0);
  for (int r = 0; r < R; ++r) {
    const QRgb* in = reinterpret_cast<const QRgb*>(p.src->constScanLine(y0 + std::min(r, rows - 1)));
    float* q = p.line + 4 * r;
    for (int x = 0; x < sw; ++x, q += L) {
      q[0] = float(qRed(in[x]));
      q[1] = float(qGreen(in[x]));
      q[2] = float(qBlue(in[x]));
      q[3] = 0.0f;
    }
  }
  float* to[R];
  for (int r = 0; r < rows; ++r) to[r] = p.ring + size_t((y0 + r) % p.ringRows) * size_t(width) * 4;
  const auto put = [&](int x, const F& sum) {
    float lanes[L];
    std::memcpy(lanes, &sum, sizeof lanes);
    for (int r = 0; r < rows; ++r) std::memcpy(to[r] + size_t(x) * 4, lanes + 4 * r, 4 * sizeof(float));
  };
  int x = 0;
  for (; x + 4 <= width; x += 4) {
    // Four named sums, which stay in registers (an array of them would live in memory).
    const float* w0 = &tx.weights[tx.offset[size_t(x)]];
    const float* w1 = &tx.weights[tx.offset[size_t(x + 1)]];
    const float* w2 = &tx.weights[tx.offset[size_t(x + 2)]];
    const float* w3 = &tx.weights[tx.offset[size_t(x + 3)]];
    const float* s0 = p.line + size_t(tx.start[size_t(x)]) * L;
    const float* s1 = p.line + size_t(tx.start[size_t(x + 1)]) * L;
    const float* s2 = p.line + size_t(tx.start[size_t(x + 2)]) * L;
    const float* s3 = p.line + size_t(tx.start[size_t(x + 3)]) * L;
    const int n0 = tx.count[size_t(x)], n1 = tx.count[size_t(x + 1)];
    const int n2 = tx.count[size_t(x + 2)], n3 = tx.count[size_t(x + 3)];
    F a0 = F{}, a1 = F{}, a2 = F{}, a3 = F{};
    const int common = std::min(std::min(n0, n1), std::min(n2, n3));
    for (int k = 0; k < common; ++k) {
      a0 += w0[k] * At<R>(s0 + L * k);
      a1 += w1[k] * At<R>(s1 + L * k);
      a2 += w2[k] * At<R>(s2 + L * k);
      a3 += w3[k] * At<R>(s3 + L * k);
    }
    for (int k = common; k < n0; ++k) a0 += w0[k] * At<R>(s0 + L * k);
    for (int k = common; k < n1; ++k) a1 += w1[k] * At<R>(s1 + L * k);
    for (int k = common; k < n2; ++k) a2 += w2[k] * At<R>(s2 + L * k);
    for (int k = common; k < n3; ++k) a3 += w3[k] * At<R>(s3 + L * k);
    put(x, a0);
    put(x + 1, a1);
    put(x + 2, a2);
    put(x + 3, a3);
  }
  for (; x < width; ++x) {
    const float* w = &tx.weights[tx.offset[size_t(x)]];
    const float* s = p.line + size_t(tx.start[size_t(x)]) * L;
    F a = F{};
    for (int k = 0, n = tx.count[size_t(x)]; k < n; ++k) a += w[k] * At<R>(s + L * k);
    put(x, a);
  }
}

// Each output row summed down the columns of the horizontal sums it reaches (made into the ring
// as they are first needed), 4 R pixels (four vectors) side by side, and rounded to bytes.
template <int R>
__attribute__((always_inline)) inline void Run(const Passes& p) {
  using F = typename Vec<R>::F;
  using I = typename Vec<R>::I;
  constexpr int L = 4 * R;
  const int width = p.dst->width(), height = p.dst->height();
  const Taps& ty = *p.ty;
  const size_t stride = size_t(width) * 4;
  const auto put = [](QRgb* out, const F& sum, int pixels) {
    I b;
    RoundToBytes<R>(sum, b);
    for (int i = 0; i < pixels; ++i) out[i] = qRgb(b[4 * i], b[4 * i + 1], b[4 * i + 2]);
  };
  int made = 0;  // source rows whose sums have been made
  for (int y = 0; y < height; ++y) {
    const float* w = &ty.weights[ty.offset[size_t(y)]];
    const int n = ty.count[size_t(y)], first = ty.start[size_t(y)];
    for (; made < first + n; made += R) Horizontal<R>(p, made);
    for (int k = 0; k < n; ++k) p.reach[k] = p.ring + size_t((first + k) % p.ringRows) * stride;
    QRgb* out = reinterpret_cast<QRgb*>(p.dst->scanLine(y));
    int x = 0;
    for (; x + 4 * R <= width; x += 4 * R) {
      F a0 = F{}, a1 = F{}, a2 = F{}, a3 = F{};
      const size_t at = size_t(x) * 4;
      for (int k = 0; k < n; ++k) {
        const float wk = w[k];
        const float* col = p.reach[k] + at;
        a0 += wk * At<R>(col);
        a1 += wk * At<R>(col + L);
        a2 += wk * At<R>(col + 2 * L);
        a3 += wk * At<R>(col + 3 * L);
      }
      put(out + x, a0, R);
      put(out + x + R, a1, R);
      put(out + x + 2 * R, a2, R);
      put(out + x + 3 * R, a3, R);
    }
    // The last few pixels one at a time, in the first four lanes.
    for (; x < width; ++x) {
      F a = F{};
      for (int k = 0; k < n; ++k) {
        F v = F{};
        std::memcpy(&v, p.reach[k] + size_t(x) * 4, 4 * sizeof(float));
        a += w[k] * v;
      }
      put(out + x, a, 1);
    }
  }
}

// Pixels a vector holds with the registers the plain build may use (16 bytes) and with the wide
// ones of most machines of the last decade (32 bytes), chosen once when the program runs.
constexpr int kPlainR = 1, kWideR = 2;

void RunPlain(const Passes& p) { Run<kPlainR>(p); }

__attribute__((target("avx2"))) void RunWide(const Passes& p) { Run<kWideR>(p); }

int WideR() {
  static const int r = __builtin_cpu_supports("avx2") ? kWideR : kPlainR;
  return r;
}

}  // namespace

QImage ResampleLanczos(const QImage& source, int width, int height) {
  const QImage src = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
  const int sw = src.width(), sh = src.height();
  if (sw <= 0 || sh <= 0 || width <= 0 || height <= 0) return QImage();
  if (sw == width && sh == height) return src;

  const std::shared_ptr<const Taps> tx = TapsFor(sw, width);
  const std::shared_ptr<const Taps> ty = TapsFor(sh, height);
  QImage dst(width, height, QImage::Format_RGB32);
  if (dst.isNull()) return dst;
  const int r = WideR();
  const int reach = *std::max_element(ty->count.begin(), ty->count.end());
  const int ringRows = std::min(reach + r, sh + r);
  const Scratch ring(size_t(width) * size_t(ringRows) * 4);
  const Scratch line(size_t(sw) * 4 * size_t(r));
  std::vector<const float*> rows(static_cast<size_t>(reach));
  const Passes p{&src, &dst, tx.get(), ty.get(), ring.data(), ringRows, line.data(), rows.data()};
  if (r == kWideR) RunWide(p);
  else RunPlain(p);
  return dst;
}

}  // namespace imaging
