#include "platform/imaging/ReducedCopy.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace imaging {
namespace {

// The copy's index of each position 0 .. length - 1 along one stored axis: the block of the
// upright axis it falls in, counted from the far end where the axis runs reversed upright (so
// that the copy, turned like the picture, has the upright picture's blocks).
std::vector<int> Indexes(int length, int copyLength, bool reversed) {
  std::vector<int> index(size_t(std::max(length, 0)));
  for (int i = 0; i < length; ++i) {
    const int upright = reversed ? length - 1 - i : i;
    const int block = int(int64_t(upright) * copyLength / length);
    index[size_t(i)] = reversed ? copyLength - 1 - block : block;
  }
  return index;
}

// Adds rows s[0] .. s[G-1] into the 16-bit sums byte by byte (or, for the first rows of a block,
// writes them there). G is at most 4, so that the rows' own sum stays within 16 bits.
template <int G>
void SumRows(uint16_t* acc, const uint8_t* const* s, size_t bytes, bool first) {
  const uint8_t* r[G];
  for (int j = 0; j < G; ++j) r[j] = s[j];
  if (first) {
    for (size_t i = 0; i < bytes; ++i) {
      uint16_t v = r[0][i];
      for (int j = 1; j < G; ++j) v = uint16_t(v + r[j][i]);
      acc[i] = v;
    }
  } else {
    for (size_t i = 0; i < bytes; ++i) {
      uint16_t v = r[0][i];
      for (int j = 1; j < G; ++j) v = uint16_t(v + r[j][i]);
      acc[i] = uint16_t(acc[i] + v);
    }
  }
}

#if defined(__SSE2__)
// The four 32-bit sums of a run's 16-bit sums a .. end (four a pixel), while they fit 32 bits:
// two pixels at a time are widened and added in one register.
inline __m128i RunSums(const uint16_t* a, const uint16_t* end) {
  const __m128i zero = _mm_setzero_si128();
  __m128i s32 = zero;
  for (; end - a >= 8; a += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    s32 = _mm_add_epi32(s32, _mm_add_epi32(_mm_unpacklo_epi16(v, zero), _mm_unpackhi_epi16(v, zero)));
  }
  if (a < end) s32 = _mm_add_epi32(s32, _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)), zero));
  return s32;
}

// Counts up to which a run's mean is taken in single floats: its sums of bytes plus half the
// count stay below 2^24, and so does the count times any quotient, so every value is exact.
constexpr uint64_t kFloatCount = 65535;

// The rounded mean (sum + count / 2) / count of the four 32-bit sums of bytes, as an opaque
// pixel, for count up to kFloatCount; inverse is 1 / count. The product with the rounded
// reciprocal is the quotient or one off it, which the remainder then mends.
inline QRgb MeanPixel(__m128i sums, int count, float inverse) {
  const __m128 c = _mm_set1_ps(float(count));
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 x = _mm_cvtepi32_ps(_mm_add_epi32(sums, _mm_set1_epi32(count / 2)));
  __m128 q = _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_mul_ps(x, _mm_set1_ps(inverse))));
  const __m128 r = _mm_sub_ps(x, _mm_mul_ps(q, c));
  q = _mm_add_ps(q, _mm_and_ps(_mm_cmpge_ps(r, c), one));
  q = _mm_sub_ps(q, _mm_and_ps(_mm_cmplt_ps(r, _mm_setzero_ps()), one));
  __m128i v = _mm_cvttps_epi32(q);
  v = _mm_packs_epi32(v, v);
  v = _mm_packus_epi16(v, v);
  return QRgb(uint32_t(_mm_cvtsi128_si32(v))) | 0xFF000000u;
}
#endif

// Whether the stored columns (x) and rows (y) run reversed in the upright picture, by the way
// UprightPlacer places them.
bool XReversed(int o) { return OrientationSwapsAxes(o) ? (o == 7 || o == 8) : (o == 2 || o == 3); }
bool YReversed(int o) { return OrientationSwapsAxes(o) ? (o == 6 || o == 7) : (o == 3 || o == 4); }

QImage CopyImage(int storedWidth, int storedHeight, int orientation, const QSize& size) {
  const QSize upright = UprightSize(storedWidth, storedHeight, orientation);
  if (size.isEmpty() || upright.isEmpty() || size.width() > upright.width() || size.height() > upright.height())
    return QImage();
  return QImage(size, QImage::Format_RGB32);
}

}  // namespace

ReducedCopy::ReducedCopy(int storedWidth, int storedHeight, int orientation, const QSize& copySize)
    : w_(storedWidth),
      h_(storedHeight),
      out_(CopyImage(storedWidth, storedHeight, orientation < 1 || orientation > 8 ? 1 : orientation, copySize)),
      placer_(out_, OrientationSwapsAxes(orientation) ? copySize.height() : copySize.width(),
              OrientationSwapsAxes(orientation) ? copySize.width() : copySize.height(), orientation) {
  if (out_.isNull()) return;
  const int o = orientation < 1 || orientation > 8 ? 1 : orientation;
  rw_ = OrientationSwapsAxes(o) ? copySize.height() : copySize.width();
  rh_ = OrientationSwapsAxes(o) ? copySize.width() : copySize.height();
  yReversed_ = YReversed(o);
  // The stored columns of one copy column lie side by side: one run each, in stored order.
  const std::vector<int> column = Indexes(w_, rw_, XReversed(o));
  for (int x = 0; x < w_; ++x) {
    if (x == 0 || column[size_t(x)] != column[size_t(x) - 1]) {
      runStart_.push_back(x);
      runColumn_.push_back(column[size_t(x)]);
    }
  }
  runStart_.push_back(w_);
  narrowWidth_ = w_;
  for (size_t r = 0; r + 1 < runStart_.size(); ++r) narrowWidth_ = std::min(narrowWidth_, runStart_[r + 1] - runStart_[r]);
  acc_.assign(size_t(w_) * 4, 0);
  wide_.assign(size_t(w_) * 4, 0);
  line_.assign(size_t(rw_), 0);
}

void ReducedCopy::Add(int y0, int n, const uint8_t* const* rows) {
  if (out_.isNull()) return;
  const size_t bytes = size_t(w_) * 4;
  uint16_t* acc = acc_.data();
  const auto copyRow = [&](int y) {
    const int upright = yReversed_ ? h_ - 1 - y : y;
    const int block = int(int64_t(upright) * rh_ / h_);
    return yReversed_ ? rh_ - 1 - block : block;
  };
  for (int k = 0; k < n;) {
    const int y = y0 + k;
    if (y < 0 || y >= h_) {
      ++k;
      continue;
    }
    const int row = copyRow(y);
    if (row != row_) {
      Flush();
      row_ = row;
    }
    // 16-bit sums hold 257 rows of bytes; a taller block moves them to the wide sums first.
    if (narrowRows_ == kNarrowRows) Widen();
    // Up to four rows of the same block are summed together before they reach the sums, which
    // are then read and written once for them all.
    int g = 1;
    while (g < 4 && k + g < n && y + g < h_ && narrowRows_ + g < kNarrowRows && copyRow(y + g) == row) ++g;
    // Summed byte by byte down the block (loops the compiler widens), across only once the
    // block's last row is in. The first rows of the sums are written over what the last block
    // left, which spares clearing them.
    const uint8_t* const* s = rows + k;
    const bool first = narrowRows_ == 0;
    switch (g) {
      case 1: SumRows<1>(acc, s, bytes, first); break;
      case 2: SumRows<2>(acc, s, bytes, first); break;
      case 3: SumRows<3>(acc, s, bytes, first); break;
      default: SumRows<4>(acc, s, bytes, first); break;
    }
    narrowRows_ += g;
    rowsIn_ += g;
    k += g;
  }
}

void ReducedCopy::Widen() {
  if (!widened_) std::fill(wide_.begin(), wide_.end(), 0u);
  if (narrowRows_ > 0)
    for (size_t i = 0; i < acc_.size(); ++i) wide_[i] += acc_[i];
  narrowRows_ = 0;
  widened_ = true;
}

void ReducedCopy::Flush() {
  if (rowsIn_ == 0) return;
  if (widened_) Widen();
  const size_t runs = runColumn_.size();
  // Runs differ in width by one column at most. Each width's count gets a 32.32 fixed-point
  // reciprocal once per row of the copy: a division per byte was most of the copy's cost.
  uint64_t inverse[2];
  for (int k = 0; k < 2; ++k) inverse[k] = (uint64_t(1) << 32) / (uint64_t(narrowWidth_ + k) * uint64_t(rowsIn_)) + 1;
#if defined(__SSE2__)
  float inverseF[2];
  for (int k = 0; k < 2; ++k) inverseF[k] = 1.0f / float(uint64_t(narrowWidth_ + k) * uint64_t(rowsIn_));
#endif
  for (size_t r = 0; r < runs; ++r) {
    const int x0 = runStart_[r], x1 = runStart_[r + 1];
    const uint64_t count = uint64_t(x1 - x0) * uint64_t(rowsIn_);
    uint64_t sum[4] = {0, 0, 0, 0};
#if defined(__SSE2__)
    if (!widened_ && count <= kFloatCount) {
      // The usual case: the run's sums and its mean in registers.
      const __m128i s32 = RunSums(acc_.data() + size_t(x0) * 4, acc_.data() + size_t(x1) * 4);
      const int wider = x1 - x0 - narrowWidth_;
      line_[size_t(runColumn_[r])] =
          MeanPixel(s32, int(count), wider >= 0 && wider < 2 ? inverseF[wider] : 1.0f / float(count));
      continue;
    }
    if (!widened_ && count < (uint64_t(1) << 24)) {
      // A run's sums of bytes stay below 255 * 2^24, within 32 bits.
      const __m128i s32 = RunSums(acc_.data() + size_t(x0) * 4, acc_.data() + size_t(x1) * 4);
      alignas(16) uint32_t lanes[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(lanes), s32);
      for (int b = 0; b < 4; ++b) sum[b] = lanes[b];
    } else
#endif
    if (!widened_) {
      for (const uint16_t* a = acc_.data() + size_t(x0) * 4, *end = acc_.data() + size_t(x1) * 4; a < end; a += 4)
        sum[0] += a[0], sum[1] += a[1], sum[2] += a[2], sum[3] += a[3];
    } else {
      for (const uint32_t* a = wide_.data() + size_t(x0) * 4, *end = wide_.data() + size_t(x1) * 4; a < end; a += 4)
        sum[0] += a[0], sum[1] += a[1], sum[2] += a[2], sum[3] += a[3];
    }
    uint8_t px[4];
    if (count < (uint64_t(1) << 24)) {
      // The sums of bytes, plus half the count, stay below 2^32, where the fixed-point product is
      // the quotient or one more.
      const int wider = x1 - x0 - narrowWidth_;
      const uint64_t m = wider >= 0 && wider < 2 ? inverse[wider] : (uint64_t(1) << 32) / count + 1;
      for (int b = 0; b < 4; ++b) {
        const uint64_t x = sum[b] + count / 2;
        uint64_t q = (x * m) >> 32;
        if (q * count > x) --q;
        px[b] = uint8_t(std::min<uint64_t>(q, 255));
      }
    } else {
      // A pixel of the copy standing for a very large block (a tiny view of a huge picture).
      for (int b = 0; b < 4; ++b) px[b] = uint8_t(std::min<uint64_t>((sum[b] + count / 2) / count, 255));
    }
    QRgb v;
    std::memcpy(&v, px, sizeof v);
    line_[size_t(runColumn_[r])] = v | 0xFF000000u;  // opaque whatever the decoder left in the spare byte
  }
  const uint8_t* line = reinterpret_cast<const uint8_t*>(line_.data());
  placer_.Place(row_, 1, &line);
  widened_ = false;
  narrowRows_ = 0;
  rowsIn_ = 0;
  ++rowsDone_;
}

QImage ReducedCopy::Take() {
  Flush();
  if (out_.isNull() || rowsDone_ != rh_) return QImage();
  return std::exchange(out_, QImage());
}

}  // namespace imaging
