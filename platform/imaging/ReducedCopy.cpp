#include "platform/imaging/ReducedCopy.h"

#include <algorithm>
#include <cstring>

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
  column_ = Indexes(w_, rw_, XReversed(o));
  columnCount_.assign(size_t(rw_), 0);
  for (int c : column_) ++columnCount_[size_t(c)];
  acc_.assign(size_t(w_) * 4, 0);
  sums_.assign(size_t(rw_) * 4, 0);
  line_.assign(size_t(rw_), 0);
}

void ReducedCopy::Add(int y0, int n, const uint8_t* const* rows) {
  if (out_.isNull()) return;
  const size_t bytes = size_t(w_) * 4;
  uint32_t* acc = acc_.data();
  for (int k = 0; k < n; ++k) {
    const int y = y0 + k;
    if (y < 0 || y >= h_) continue;
    const int upright = yReversed_ ? h_ - 1 - y : y;
    const int block = int(int64_t(upright) * rh_ / h_);
    const int row = yReversed_ ? rh_ - 1 - block : block;
    if (row != row_) {
      Flush();
      row_ = row;
    }
    // Summed byte by byte down the block (a loop the compiler widens), across only once the
    // block's last row is in.
    const uint8_t* s = rows[k];
    for (size_t i = 0; i < bytes; ++i) acc[i] += s[i];
    ++rowsIn_;
  }
}

void ReducedCopy::Flush() {
  if (rowsIn_ == 0) return;
  std::fill(sums_.begin(), sums_.end(), 0u);
  const uint32_t* acc = acc_.data();
  uint32_t* sums = sums_.data();
  for (int x = 0; x < w_; ++x) {
    uint32_t* d = sums + size_t(column_[size_t(x)]) * 4;
    const uint32_t* a = acc + size_t(x) * 4;
    d[0] += a[0], d[1] += a[1], d[2] += a[2], d[3] += a[3];
  }
  for (int c = 0; c < rw_; ++c) {
    const uint32_t count = uint32_t(columnCount_[size_t(c)]) * uint32_t(rowsIn_);
    uint8_t px[4];
    for (int b = 0; b < 4; ++b) px[b] = count ? uint8_t((sums[size_t(c) * 4 + size_t(b)] + count / 2) / count) : 0;
    QRgb v;
    std::memcpy(&v, px, sizeof v);
    line_[size_t(c)] = v | 0xFF000000u;  // opaque whatever the decoder left in the spare byte
  }
  const uint8_t* line = reinterpret_cast<const uint8_t*>(line_.data());
  placer_.Place(row_, 1, &line);
  std::fill(acc_.begin(), acc_.end(), 0u);
  rowsIn_ = 0;
  ++rowsDone_;
}

QImage ReducedCopy::Take() {
  Flush();
  if (out_.isNull() || rowsDone_ != rh_) return QImage();
  return std::exchange(out_, QImage());
}

}  // namespace imaging
