#include "platform/imaging/ShrinkUpright.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <vector>

#include "platform/imaging/Orientation.h"

namespace imaging {
namespace {

// Where the upright picture's pixel (x, y) lies among the stored pixels: at
// origin + x * stepX + y * stepY (in pixels), for a stored picture of width x height with
// rows of stride pixels.
struct UprightWalk {
  std::ptrdiff_t origin = 0, stepX = 1, stepY = 0;
};

UprightWalk WalkFor(int orientation, int width, int height, std::ptrdiff_t stride) {
  const std::ptrdiff_t right = width - 1, bottom = std::ptrdiff_t(height - 1) * stride;
  switch (orientation) {
    case 2:  // mirrored
      return {right, -1, stride};
    case 3:  // upside down
      return {bottom + right, -1, -stride};
    case 4:  // mirrored upside down
      return {bottom, 1, -stride};
    case 5:  // transposed: upright columns are stored rows
      return {0, stride, 1};
    case 6:  // a quarter clockwise to view: the first upright row is the stored first column, from the bottom
      return {bottom, -stride, 1};
    case 7:  // transverse
      return {bottom + right, -stride, -1};
    case 8:  // a quarter anticlockwise to view
      return {right, stride, -1};
    default:
      return {0, 1, stride};
  }
}

// The steps of the area average along one axis from s pixels down to d (d < s), as Qt's smooth
// scaling takes them: for each result pixel the first source pixel, and the weight of that first
// pixel (low 16 bits) beside the weight of each whole one (high bits), in units of 1/16384.
struct AxisSteps {
  std::vector<int> first;
  std::vector<int> weights;
};

void StepsFor(int s, int d, AxisSteps& steps) {
  steps.first.resize(size_t(d));
  steps.weights.resize(size_t(d));
  const int64_t inc = (int64_t(s) << 16) / d;
  const int whole = int(((int64_t(d) << 14) + s - 1) / s);
  int64_t val = 0;
  for (int i = 0; i < d; ++i) {
    steps.first[size_t(i)] = int(val >> 16);
    const int firstWeight = int(((0x10000 - (val & 0xffff)) * whole) >> 16);
    steps.weights[size_t(i)] = firstWeight | (whole << 16);
    val += inc;
  }
}

// A pixel's three colours (blue, green, red; the fourth lane is left at nothing) as four lanes of
// 32 bits, in which they are weighted and summed side by side: every lane takes the same integer
// steps a colour would take alone.
typedef uint8_t PixelBytes __attribute__((vector_size(4)));
typedef uint32_t Lanes __attribute__((vector_size(16)));

__attribute__((always_inline)) inline Lanes LanesOf(const uint32_t* p) {
  PixelBytes b;
  std::memcpy(&b, p, sizeof b);
  return __builtin_convertvector(b, Lanes);
}

// The weighted sum of the run of pixels from p on by step: the first pixel at weight `first`,
// then whole ones at `whole` until the 16384 are spent, the last at what is left.
__attribute__((always_inline)) inline Lanes SumRun(const uint32_t* p, std::ptrdiff_t step, uint32_t first,
                                                    uint32_t whole) {
  Lanes sum = LanesOf(p) * first;
  uint32_t left = (1u << 14) - first;
  for (; left > whole; left -= whole) {
    p += step;
    sum += LanesOf(p) * whole;
  }
  return sum + LanesOf(p + step) * left;
}

// The steps of both axes, kept by each thread from picture to picture.
struct Steps {
  AxisSteps x, y;
};

__attribute__((always_inline)) inline void ShrinkRows(const uint32_t* stored, const UprightWalk& walk,
                                                       const Steps& steps, QImage& out) {
  const int dw = out.width(), dh = out.height();
  for (int y = 0; y < dh; ++y) {
    const uint32_t wholeY = uint32_t(steps.y.weights[size_t(y)]) >> 16;
    const uint32_t firstY = uint32_t(steps.y.weights[size_t(y)]) & 0xffff;
    const uint32_t* row = stored + walk.origin + std::ptrdiff_t(steps.y.first[size_t(y)]) * walk.stepY;
    uint32_t* dst = reinterpret_cast<uint32_t*>(out.scanLine(y));
    for (int x = 0; x < dw; ++x) {
      const uint32_t wholeX = uint32_t(steps.x.weights[size_t(x)]) >> 16;
      const uint32_t firstX = uint32_t(steps.x.weights[size_t(x)]) & 0xffff;
      const uint32_t* p = row + std::ptrdiff_t(steps.x.first[size_t(x)]) * walk.stepX;
      // The row sums lose their lowest four bits before they are weighted down the column, so
      // that a whole column fits in 32 bits.
      Lanes sum = (SumRun(p, walk.stepX, firstX, wholeX) >> 4) * firstY;
      uint32_t left = (1u << 14) - firstY;
      for (; left > wholeY; left -= wholeY) {
        p += walk.stepY;
        sum += (SumRun(p, walk.stepX, firstX, wholeX) >> 4) * wholeY;
      }
      sum += (SumRun(p + walk.stepY, walk.stepX, firstX, wholeX) >> 4) * left;
      sum >>= 24;
      dst[x] = 0xff000000u | (sum[2] << 16) | (sum[1] << 8) | sum[0];
    }
  }
}

void ShrinkPlain(const uint32_t* stored, const UprightWalk& walk, const Steps& steps, QImage& out) {
  ShrinkRows(stored, walk, steps, out);
}

// The same sums with the instructions that widen a pixel's bytes to lanes and multiply lanes in
// one step each (the plain version's compiler spells both out byte by byte).
__attribute__((target("sse4.1"), always_inline)) inline __m128i WideLanesOf(const uint32_t* p) {
  return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(*p)));
}

__attribute__((target("sse4.1"), always_inline)) inline __m128i WideSumRun(const uint32_t* p, std::ptrdiff_t step,
                                                                         int first, int whole) {
  const __m128i wholeLanes = _mm_set1_epi32(whole);
  __m128i sum = _mm_mullo_epi32(WideLanesOf(p), _mm_set1_epi32(first));
  int left = (1 << 14) - first;
  for (; left > whole; left -= whole) {
    p += step;
    sum = _mm_add_epi32(sum, _mm_mullo_epi32(WideLanesOf(p), wholeLanes));
  }
  return _mm_add_epi32(sum, _mm_mullo_epi32(WideLanesOf(p + step), _mm_set1_epi32(left)));
}

__attribute__((target("sse4.1"))) void ShrinkWide(const uint32_t* stored, const UprightWalk& walk,
                                                  const Steps& steps, QImage& out) {
  const int dw = out.width(), dh = out.height();
  for (int y = 0; y < dh; ++y) {
    const int wholeY = steps.y.weights[size_t(y)] >> 16, firstY = steps.y.weights[size_t(y)] & 0xffff;
    const __m128i wholeYLanes = _mm_set1_epi32(wholeY);
    const uint32_t* row = stored + walk.origin + std::ptrdiff_t(steps.y.first[size_t(y)]) * walk.stepY;
    uint32_t* dst = reinterpret_cast<uint32_t*>(out.scanLine(y));
    for (int x = 0; x < dw; ++x) {
      const int wholeX = steps.x.weights[size_t(x)] >> 16, firstX = steps.x.weights[size_t(x)] & 0xffff;
      const uint32_t* p = row + std::ptrdiff_t(steps.x.first[size_t(x)]) * walk.stepX;
      __m128i sum =
          _mm_mullo_epi32(_mm_srli_epi32(WideSumRun(p, walk.stepX, firstX, wholeX), 4), _mm_set1_epi32(firstY));
      int left = (1 << 14) - firstY;
      for (; left > wholeY; left -= wholeY) {
        p += walk.stepY;
        sum = _mm_add_epi32(sum, _mm_mullo_epi32(_mm_srli_epi32(WideSumRun(p, walk.stepX, firstX, wholeX), 4),
                                                 wholeYLanes));
      }
      sum = _mm_add_epi32(sum, _mm_mullo_epi32(_mm_srli_epi32(WideSumRun(p + walk.stepY, walk.stepX, firstX, wholeX), 4),
                                               _mm_set1_epi32(left)));
      sum = _mm_srli_epi32(sum, 24);
      sum = _mm_packus_epi16(_mm_packus_epi32(sum, sum), sum);
      dst[x] = 0xff000000u | uint32_t(_mm_cvtsi128_si32(sum));
    }
  }
}

// The same steps spelt out as a fixed number of taps per result pixel: the weight of every source
// pixel from `base` on, those beyond the pixel's own run weighted nothing. A shrink by less than
// half takes two or three taps a side, and the sums then run without a branch per pixel.
struct AxisTaps {
  int taps = 1;
  std::vector<int> base;
  std::vector<uint32_t> weights;  // taps per result pixel
};

void TapsFor(const AxisSteps& steps, int s, AxisTaps& a) {
  const int d = int(steps.first.size());
  const auto count = [&](int i) {
    const uint32_t whole = uint32_t(steps.weights[size_t(i)]) >> 16;
    int n = 2;
    for (uint32_t left = (1u << 14) - (uint32_t(steps.weights[size_t(i)]) & 0xffff); left > whole; left -= whole) ++n;
    return n;
  };
  int taps = 1;
  for (int i = 0; i < d; ++i) taps = std::max(taps, count(i));
  taps = std::min(taps, s);
  a.taps = taps;
  a.base.assign(size_t(d), 0);
  a.weights.assign(size_t(d) * size_t(taps), 0);
  for (int i = 0; i < d; ++i) {
    const int first = steps.first[size_t(i)];
    const uint32_t whole = uint32_t(steps.weights[size_t(i)]) >> 16;
    const uint32_t firstWeight = uint32_t(steps.weights[size_t(i)]) & 0xffff;
    // The run ends inside the picture; the taps before it (weighted nothing) keep it there.
    const int base = std::min(first, s - taps);
    a.base[size_t(i)] = base;
    uint32_t* w = &a.weights[size_t(i) * size_t(taps)];
    int k = first - base;
    w[k] = firstWeight;
    uint32_t left = (1u << 14) - firstWeight;
    for (; left > whole; left -= whole) w[++k] = whole;
    w[++k] = left;
  }
}

// One upright row's sums across at result pixel x, one pixel a step.
template <int TX>
__attribute__((target("sse4.1"), always_inline)) inline void SumAcrossOne(const uint32_t* row, std::ptrdiff_t stepX,
                                                                        const AxisTaps& a, int x, uint32_t* sums) {
  const uint32_t* p = row + std::ptrdiff_t(a.base[size_t(x)]) * stepX;
  const uint32_t* w = &a.weights[size_t(x) * TX];
  __m128i sum = _mm_mullo_epi32(WideLanesOf(p), _mm_set1_epi32(int(w[0])));
  for (int k = 1; k < TX; ++k) sum = _mm_add_epi32(sum, _mm_mullo_epi32(WideLanesOf(p + k * stepX), _mm_set1_epi32(int(w[k]))));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + 4 * x), _mm_srli_epi32(sum, 4));
}

// The sums of ShrinkWide, in two passes: each upright row summed across once into a ring of the
// rows that the result row in hand takes, then the result row from those. Same integer steps.
struct Taps {
  AxisTaps x, y;
  std::vector<uint32_t> rows;  // four lanes a pixel
  std::vector<int16_t> pairs;  // the weights across as PairsFor lays them out
  // Row `slot` of the sums across, for result rows dw pixels wide.
  uint32_t* Sums(int slot, int dw) { return &rows[size_t(slot) * size_t(dw) * 4]; }
};

// Result pixel x of a row from the TY rows of sums it takes, weighted down the column.
template <int TY>
__attribute__((target("sse4.1"), always_inline)) inline void SumDownOne(const uint32_t* const* taken,
                                                                      const __m128i* weight, int x, uint32_t* dst) {
  __m128i sum = _mm_setzero_si128();
  for (int k = 0; k < TY; ++k)
    sum = _mm_add_epi32(sum, _mm_mullo_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(taken[k] + 4 * x)), weight[k]));
  sum = _mm_srli_epi32(sum, 24);
  dst[x] = 0xff000000u | uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(sum, sum), sum)));
}

template <int TX, int TY>
__attribute__((target("sse4.1"))) void ShrinkTaps(const uint32_t* stored, const UprightWalk& walk, Taps& t,
                                                  QImage& out) {
  const int dw = out.width(), dh = out.height();
  t.rows.resize(size_t(TY) * size_t(dw) * 4);
  int summed = 0;  // the upright rows below this one are in the ring, each at its number modulo TY
  for (int y = 0; y < dh; ++y) {
    const int baseY = t.y.base[size_t(y)];
    for (int r = std::max(summed, baseY); r < baseY + TY; ++r) {
      const uint32_t* row = stored + walk.origin + std::ptrdiff_t(r) * walk.stepY;
      uint32_t* sums = t.Sums(r % TY, dw);
      for (int x = 0; x < dw; ++x) SumAcrossOne<TX>(row, walk.stepX, t.x, x, sums);
    }
    summed = baseY + TY;
    const uint32_t* taken[TY];
    __m128i weightY[TY];
    for (int k = 0; k < TY; ++k) {
      taken[k] = t.Sums((baseY + k) % TY, dw);
      weightY[k] = _mm_set1_epi32(int(t.y.weights[size_t(y) * TY + size_t(k)]));
    }
    uint32_t* dst = reinterpret_cast<uint32_t*>(out.scanLine(y));
    for (int x = 0; x < dw; ++x) SumDownOne<TY>(taken, weightY, x, dst);
  }
}

// The weights of the taps across a row as pairs of 16-bit numbers, for the instruction that
// multiplies pairs and adds each pair's products in one step: for each result pixel, the first
// two taps' weights four times over (one pair a colour), then the third tap's beside nothing.
// Exact: a pixel's byte times a weight (at most 16384) and the sum of a pair both fit.
void PairsFor(const AxisTaps& a, std::vector<int16_t>& pairs) {
  const size_t d = a.base.size();
  pairs.assign(d * 16, 0);
  for (size_t i = 0; i < d; ++i) {
    const uint32_t* w = &a.weights[i * size_t(a.taps)];
    int16_t* p = &pairs[i * 16];
    for (int c = 0; c < 4; ++c) {
      p[2 * c] = int16_t(w[0]);
      p[2 * c + 1] = int16_t(w[1]);
      p[8 + 2 * c] = int16_t(a.taps > 2 ? w[2] : 0);
    }
  }
}

// Result row y from the TY rows of sums it takes, two pixels a step: ShrinkTaps' second pass.
template <int TY>
__attribute__((target("avx2"), always_inline)) inline void SumDown(const uint32_t* const* taken, const AxisTaps& a, int y,
                                                                   int dw, uint32_t* dst) {
  __m256i weight[TY];
  for (int k = 0; k < TY; ++k) weight[k] = _mm256_set1_epi32(int(a.weights[size_t(y) * TY + size_t(k)]));
  const __m256i opaque = _mm256_set1_epi32(int(0xff000000u));
  int x = 0;
  for (; x + 2 <= dw; x += 2) {
    __m256i sum = _mm256_setzero_si256();
    for (int k = 0; k < TY; ++k)
      sum = _mm256_add_epi32(
          sum, _mm256_mullo_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(taken[k] + 4 * x)), weight[k]));
    sum = _mm256_srli_epi32(sum, 24);
    // Each half's four lanes to four bytes, at the bottom of the half.
    sum = _mm256_or_si256(_mm256_packus_epi16(_mm256_packus_epi32(sum, sum), sum), opaque);
    dst[x] = uint32_t(_mm256_extract_epi32(sum, 0));
    dst[x + 1] = uint32_t(_mm256_extract_epi32(sum, 4));
  }
  if (x < dw) {
    __m128i narrow[TY];
    for (int k = 0; k < TY; ++k) narrow[k] = _mm256_castsi256_si128(weight[k]);
    SumDownOne<TY>(taken, narrow, x, dst);
  }
}

// ShrinkTaps for pictures that need no quarter turn, whose upright rows are stored rows (read
// forwards or, mirrored, backwards): a result pixel's taps across are read in one load and summed
// as pairs of 16-bit products, two result pixels a step. A result pixel whose load would reach
// past the row's end (the last one or two of a row) takes the one-pixel step.
template <int TX, int TY>
__attribute__((target("avx2"))) void ShrinkTapsAlongRows(const uint32_t* stored, const UprightWalk& walk,
                                                         int uprightWidth, Taps& t, QImage& out) {
  static_assert(TX == 2 || TX == 3, "two or three taps across");
  const int dw = out.width(), dh = out.height();
  t.rows.resize(size_t(TY) * size_t(dw) * 4);
  const int* baseX = t.x.base.data();
  const int16_t* pairs = t.pairs.data();
  const std::ptrdiff_t stepX = walk.stepX;  // 1, or -1 when mirrored
  int loadable = dw;  // bases only grow
  while (loadable > 0 && baseX[loadable - 1] + 4 > uprightWidth) --loadable;
  const int paired = loadable & ~1;
  // A load of four pixels from the first tap on, or (backwards) ending at it: the first tap is
  // then the load's last pixel.
  const std::ptrdiff_t loadFrom = stepX < 0 ? -3 : 0;
  // Each 128-bit half: a pixel's first two taps as four pairs (one a colour), and its third tap
  // beside nothing, as 16-bit numbers.
  const __m256i firstTwo =
      stepX > 0 ? _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1, 0, -1, 4, -1, 1, -1, 5, -1, 2, -1,
                                   6, -1, 3, -1, 7, -1)
                : _mm256_setr_epi8(12, -1, 8, -1, 13, -1, 9, -1, 14, -1, 10, -1, 15, -1, 11, -1, 12, -1, 8, -1, 13, -1, 9,
                                   -1, 14, -1, 10, -1, 15, -1, 11, -1);
  const __m256i third =
      stepX > 0 ? _mm256_setr_epi8(8, -1, -1, -1, 9, -1, -1, -1, 10, -1, -1, -1, 11, -1, -1, -1, 8, -1, -1, -1, 9, -1, -1,
                                   -1, 10, -1, -1, -1, 11, -1, -1, -1)
                : _mm256_setr_epi8(4, -1, -1, -1, 5, -1, -1, -1, 6, -1, -1, -1, 7, -1, -1, -1, 4, -1, -1, -1, 5, -1, -1, -1,
                                   6, -1, -1, -1, 7, -1, -1, -1);
  int summed = 0;  // the upright rows below this one are in the ring, each at its number modulo TY
  for (int y = 0; y < dh; ++y) {
    const int baseY = t.y.base[size_t(y)];
    for (int r = std::max(summed, baseY); r < baseY + TY; ++r) {
      const uint32_t* row = stored + walk.origin + std::ptrdiff_t(r) * walk.stepY;
      const uint32_t* loads = row + loadFrom;
      uint32_t* sums = t.Sums(r % TY, dw);
      int x = 0;
      for (; x < paired; x += 2) {
        const __m256i px =
            _mm256_setr_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(loads + baseX[x] * stepX)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(loads + baseX[x + 1] * stepX)));
        const __m256i w01 = _mm256_setr_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs + 16 * x)),
                                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs + 16 * x + 16)));
        __m256i sum = _mm256_madd_epi16(_mm256_shuffle_epi8(px, firstTwo), w01);
        if constexpr (TX == 3) {
          const __m256i w2 = _mm256_setr_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs + 16 * x + 8)),
                                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs + 16 * x + 24)));
          sum = _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_shuffle_epi8(px, third), w2));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + 4 * x), _mm256_srli_epi32(sum, 4));
      }
      for (; x < dw; ++x) SumAcrossOne<TX>(row, stepX, t.x, x, sums);
    }
    summed = baseY + TY;
    const uint32_t* taken[TY];
    for (int k = 0; k < TY; ++k) taken[k] = t.Sums((baseY + k) % TY, dw);
    SumDown<TY>(taken, t.y, y, dw, reinterpret_cast<uint32_t*>(out.scanLine(y)));
  }
}

// ShrinkTaps for pictures turned a quarter (or transposed), whose upright rows are stored
// columns: an upright row's taps across lie in stored rows, and four upright rows side by side in
// each of them, so the sums across are made four upright rows at a time, each tap's pixels of the
// four read in one load and paired with the next tap's as 16-bit products. All the upright rows
// the result takes are summed first, then the result rows from them. Rows left over at the end
// (fewer than four) take the one-pixel step.
template <int TX, int TY>
__attribute__((target("avx2"))) void ShrinkTapsAcrossColumns(const uint32_t* stored, const UprightWalk& walk, Taps& t,
                                                             QImage& out) {
  static_assert(TX == 2 || TX == 3, "two or three taps across");
  const int dw = out.width(), dh = out.height();
  const int rowsTaken = t.y.base[size_t(dh - 1)] + TY;
  t.rows.resize(size_t(rowsTaken) * size_t(dw) * 4);
  const std::ptrdiff_t stepX = walk.stepX, stepY = walk.stepY;  // stepY is 1 or -1
  const int16_t* pairs = t.pairs.data();
  const __m256i zero = _mm256_setzero_si256();
  int r = 0;
  for (; r + 4 <= rowsTaken; r += 4) {
    // The load's first pixel is upright row r when the rows run forwards in memory, r + 3 when back.
    const uint32_t* four = stored + walk.origin + std::ptrdiff_t(r) * stepY - (stepY < 0 ? 3 : 0);
    uint32_t* sums[4];
    for (int j = 0; j < 4; ++j) sums[j] = t.Sums(r + (stepY < 0 ? 3 - j : j), dw);
    for (int x = 0; x < dw; ++x) {
      const uint32_t* p = four + std::ptrdiff_t(t.x.base[size_t(x)]) * stepX;
      const __m256i w01 = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs + 16 * x)));
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + stepX));
      // Pixels 0 and 1 of the four, then 2 and 3: each colour of the first tap beside the second's.
      __m256i low = _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_unpacklo_epi8(a, b)), w01);
      __m256i high = _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_unpackhi_epi8(a, b)), w01);
      if constexpr (TX == 3) {
        const __m256i w2 =
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs + 16 * x + 8)));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * stepX));
        low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_unpacklo_epi8(c, _mm256_castsi256_si128(zero))), w2));
        high = _mm256_add_epi32(high, _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_unpackhi_epi8(c, _mm256_castsi256_si128(zero))), w2));
      }
      low = _mm256_srli_epi32(low, 4);
      high = _mm256_srli_epi32(high, 4);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(sums[0] + 4 * x), _mm256_castsi256_si128(low));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(sums[1] + 4 * x), _mm256_extracti128_si256(low, 1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(sums[2] + 4 * x), _mm256_castsi256_si128(high));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(sums[3] + 4 * x), _mm256_extracti128_si256(high, 1));
    }
  }
  for (; r < rowsTaken; ++r) {
    const uint32_t* row = stored + walk.origin + std::ptrdiff_t(r) * stepY;
    uint32_t* sums = t.Sums(r, dw);
    for (int x = 0; x < dw; ++x) SumAcrossOne<TX>(row, stepX, t.x, x, sums);
  }
  for (int y = 0; y < dh; ++y) {
    const uint32_t* taken[TY];
    for (int k = 0; k < TY; ++k) taken[k] = t.Sums(t.y.base[size_t(y)] + k, dw);
    SumDown<TY>(taken, t.y, y, dw, reinterpret_cast<uint32_t*>(out.scanLine(y)));
  }
}

// Runs the two-pass shrink when both sides take two or three taps; false for any other.
bool ShrinkByTaps(const uint32_t* stored, const UprightWalk& walk, const Steps& steps, int uprightWidth,
                  int uprightHeight, QImage& out) {
  static thread_local Taps taps;
  TapsFor(steps.x, uprightWidth, taps.x);
  TapsFor(steps.y, uprightHeight, taps.y);
  const int tx = taps.x.taps, ty = taps.y.taps;
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2 && tx >= 2 && tx <= 3 && ty >= 2 && ty <= 3 && (walk.stepX == 1 || walk.stepX == -1 || walk.stepY == 1 || walk.stepY == -1)) {
    PairsFor(taps.x, taps.pairs);
    if (walk.stepX == 1 || walk.stepX == -1) {
      if (tx == 2 && ty == 2) ShrinkTapsAlongRows<2, 2>(stored, walk, uprightWidth, taps, out);
      else if (tx == 2) ShrinkTapsAlongRows<2, 3>(stored, walk, uprightWidth, taps, out);
      else if (ty == 2) ShrinkTapsAlongRows<3, 2>(stored, walk, uprightWidth, taps, out);
      else ShrinkTapsAlongRows<3, 3>(stored, walk, uprightWidth, taps, out);
    } else {
      if (tx == 2 && ty == 2) ShrinkTapsAcrossColumns<2, 2>(stored, walk, taps, out);
      else if (tx == 2) ShrinkTapsAcrossColumns<2, 3>(stored, walk, taps, out);
      else if (ty == 2) ShrinkTapsAcrossColumns<3, 2>(stored, walk, taps, out);
      else ShrinkTapsAcrossColumns<3, 3>(stored, walk, taps, out);
    }
    return true;
  }
  if (tx == 2 && ty == 2) ShrinkTaps<2, 2>(stored, walk, taps, out);
  else if (tx == 2 && ty == 3) ShrinkTaps<2, 3>(stored, walk, taps, out);
  else if (tx == 3 && ty == 2) ShrinkTaps<3, 2>(stored, walk, taps, out);
  else if (tx == 3 && ty == 3) ShrinkTaps<3, 3>(stored, walk, taps, out);
  else return false;
  return true;
}

void Shrink(const uint32_t* stored, const UprightWalk& walk, int uprightWidth, int uprightHeight, QImage& out) {
  static thread_local Steps steps;
  static const bool wide = __builtin_cpu_supports("sse4.1");
  StepsFor(uprightWidth, out.width(), steps.x);
  StepsFor(uprightHeight, out.height(), steps.y);
  if (wide && ShrinkByTaps(stored, walk, steps, uprightWidth, uprightHeight, out)) return;
  if (wide) ShrinkWide(stored, walk, steps, out);
  else ShrinkPlain(stored, walk, steps, out);
}

}  // namespace

QImage ShrinkUpright(const QImage& stored, int orientation, const QSize& size) {
  if (stored.isNull() || size.isEmpty()) return QImage();
  if (orientation < 1 || orientation > 8) orientation = 1;
  const QImage in = stored.format() == QImage::Format_RGB32 ? stored : stored.convertToFormat(QImage::Format_RGB32);
  const QSize upright = UprightSize(in.width(), in.height(), orientation);
  if (size == upright) {
    QImage out = OrientUpright(in, orientation);
    // Turned pictures are new already; an upright one would still share the caller's memory.
    if (out.constBits() == in.constBits()) out = out.copy();
    return out;
  }
  if (size.width() >= upright.width() || size.height() >= upright.height()) {
    // Not smaller both ways: Qt's own scaling (which interpolates along a side it keeps or grows).
    return OrientUpright(in, orientation).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  QImage out(size, QImage::Format_RGB32);
  if (out.isNull()) return out;
  ShrinkUprightInto(in, orientation, out);
  return out;
}

void ShrinkUprightInto(const QImage& stored, int orientation, QImage& out) {
  if (stored.isNull() || out.isNull()) {
    out = QImage();
    return;
  }
  if (orientation < 1 || orientation > 8) orientation = 1;
  const QSize upright = UprightSize(stored.width(), stored.height(), orientation);
  const QSize size = out.size();
  if (stored.format() != QImage::Format_RGB32 || out.format() != QImage::Format_RGB32 || size.width() >= upright.width() ||
      size.height() >= upright.height()) {
    out = ShrinkUpright(stored, orientation, size);
    return;
  }
  const std::ptrdiff_t stride = stored.bytesPerLine() / 4;
  Shrink(reinterpret_cast<const uint32_t*>(stored.constBits()),
         WalkFor(orientation, stored.width(), stored.height(), stride), upright.width(), upright.height(), out);
}

}  // namespace imaging
