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

// The sums of one band of stored rows by stored column, made by a pass that reads the band anyway
// (the turn of a picture whose rows become columns), so that the copy costs no second read of
// it. Band rows start[i] .. start[i + 1] - 1 all fall in one block of the copy; they are summed
// byte by byte into sums[i] (storedWidth * 4 16-bit sums), added to what is there when add[i],
// written over it otherwise.
struct BandSums {
  static constexpr int kMaxSegments = 18;
  int y0 = 0;
  int segments = 0;
  int start[kMaxSegments + 1] = {};
  uint16_t* sums[kMaxSegments] = {};
  bool add[kMaxSegments] = {};
};

// Sums columns x0 .. x1 - 1 of the band's rows (rows[k] holding band row k) into s: the
// columns a faster pass leaves, and the reference for it.
void SumBandColumns(const uint8_t* const* rows, int x0, int x1, const BandSums& s);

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
  // The same as Add through sums made by the caller: BeginBand lays out where the sums of stored
  // rows y0 .. y0 + n - 1 go, the caller fills them (SumBandColumns, or its own pass over the
  // band), and EndBand takes them in. BeginBand returns false, laying out nothing, when the band
  // holds more blocks than a BandSums has room for; the band then goes to Add.
  bool BeginBand(int y0, int n, BandSums* sums);
  void EndBand(const BandSums& sums);
  // The copy once every stored row was added; null before that.
  QImage Take();

 private:
  void Flush();
  void Widen();
  int CopyRow(int y) const;

  int w_, h_;
  int rw_ = 0, rh_ = 0;      // the copy in stored orientation
  bool yReversed_ = false;   // stored rows run from the copy's last row
  QImage out_;               // upright
  UprightPlacer placer_;
  std::vector<int> runStart_;   // the first stored column of each run, and w_ after the last
  std::vector<int> runColumn_;  // the copy's stored column of each run
  int narrowWidth_ = 1;         // the width of the narrowest run
  // The rows of the current block, summed per byte of each pixel: in 16 bits up to kNarrowRows
  // rows (fast), moved into 32 bits beyond. acc_ is one of the buffers of accs_: one while rows
  // come through Add, one for each block of a band while they come through BeginBand.
  static constexpr int kNarrowRows = 257;
  std::vector<uint16_t> accs_;
  int accCount_ = 1;
  int accAt_ = 0;               // the buffer acc_ is
  uint16_t* acc_ = nullptr;
  std::vector<uint32_t> wide_;
  int narrowRows_ = 0;
  bool widened_ = false;
  std::vector<QRgb> line_;      // one row of the copy in stored orientation
  int row_ = -1;                // the copy's stored row being summed
  int rowsIn_ = 0;
  int rowsDone_ = 0;
};

}  // namespace imaging
