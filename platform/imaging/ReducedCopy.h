#pragma once
// The reduced copy a view shows of a large picture, made from the stored rows while they are
// decoded, so that the first paint after a load finds it ready instead of reading the whole
// picture once more to scale it.
//
// Each pixel of the copy is the mean of the block of upright picture pixels it stands for: the
// upright picture's columns X (of W) with X * copyWidth / W equal to the copy's column, and the
// rows likewise. Built in stored order and turned by the picture's orientation on the way, it is
// the same copy as that of the upright picture.

#include <QImage>
#include <QSize>
#include <cstdint>
#include <vector>

#include "platform/imaging/Orientation.h"

namespace imaging {

class ReducedCopy {
 public:
  // A copy of the given upright size of a stored picture storedWidth x storedHeight shown with
  // this orientation. The size must not exceed the upright picture's.
  ReducedCopy(int storedWidth, int storedHeight, int orientation, const QSize& copySize);
  ReducedCopy(const ReducedCopy&) = delete;
  ReducedCopy& operator=(const ReducedCopy&) = delete;

  // Whether a copy can be made (a valid size, memory for it).
  bool Ok() const { return !out_.isNull(); }
  // Stored rows y0 .. y0 + n - 1 (32-bit pixels), rows[k] holding row y0 + k; rows come in
  // stored order, each once.
  void Add(int y0, int n, const uint8_t* const* rows);
  // The copy once every stored row was added; null before that.
  QImage Take();

 private:
  void Flush();
  void Widen();

  int w_, h_;
  int rw_ = 0, rh_ = 0;      // the copy in stored orientation
  bool yReversed_ = false;   // stored rows run from the copy's last row
  QImage out_;               // upright
  UprightPlacer placer_;
  std::vector<int> runStart_;   // the first stored column of each run, and w_ after the last
  std::vector<int> runColumn_;  // the copy's stored column of each run
  int narrowWidth_ = 1;         // the width of the narrowest run
  // The rows of the current block, summed per byte of each pixel: in 16 bits up to kNarrowRows
  // rows (fast), moved into 32 bits beyond.
  static constexpr int kNarrowRows = 257;
  std::vector<uint16_t> acc_;
  std::vector<uint32_t> wide_;
  int narrowRows_ = 0;
  bool widened_ = false;
  std::vector<QRgb> line_;      // one row of the copy in stored orientation
  int row_ = -1;                // the copy's stored row being summed
  int rowsIn_ = 0;
  int rowsDone_ = 0;
};

}  // namespace imaging
