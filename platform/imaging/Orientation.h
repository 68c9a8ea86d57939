#pragma once
// The EXIF Orientation of a picture and what follows from it: the stored pixels turned upright
// for display, the lossless transform that turns a file as the user sees it, and the EXIF block
// brought in line with the turned pixels. Pure functions on memory; safe on any thread.
//
// The eight orientations name how the stored rows and columns lie on screen (1 upright, 2
// mirrored, 3 upside down, 4 mirrored upside down, 5 transposed, 6 turned a quarter clockwise to
// view, 7 transverse, 8 turned a quarter anticlockwise to view).

#include <QByteArray>
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace imaging {

class ReducedCopy;

// The IFD0 Orientation of an EXIF block (the TIFF data after the "Exif\0\0" identifier); 1 when
// it is absent, out of range or the block is damaged. Reads only within size.
int ExifOrientation(const uint8_t* tiff, size_t size);

// True for the orientations whose upright picture has width and height exchanged (5 to 8).
inline bool OrientationSwapsAxes(int orientation) { return orientation >= 5 && orientation <= 8; }

// The size of the upright picture of a stored one.
QSize UprightSize(int storedWidth, int storedHeight, int orientation);

// Puts the rows of a stored picture (32-bit pixels) into their places in the upright picture, a
// band of rows at a time, as a decoder delivers them: the turn costs no pass of its own over the
// picture. upright must have UprightSize and outlive the placer.
class UprightPlacer {
 public:
  UprightPlacer(QImage& upright, int storedWidth, int storedHeight, int orientation);
  // Stored rows y0 .. y0 + n - 1, rows[k] holding row y0 + k.
  void Place(int y0, int n, const uint8_t* const* rows);

 private:
  QImage& out_;
  int w_, h_, o_;
};

// The bands of a decode on their way to the upright picture. For a large picture the placing
// runs on a helper thread while the decoder fills the next band, so that a turned picture costs
// about what an upright one does. Band and Put are called from one thread, in turn. With a
// reduced copy, each band placed is also added to it (on the helper where there is one); the
// copy must outlive the writer.
class UprightBandWriter {
 public:
  UprightBandWriter(QImage& upright, int storedWidth, int storedHeight, int orientation, int bandRows,
                    ReducedCopy* copy = nullptr);
  // Waits for the helper (also when the decode failed half way).
  ~UprightBandWriter();
  UprightBandWriter(const UprightBandWriter&) = delete;
  UprightBandWriter& operator=(const UprightBandWriter&) = delete;
  // The buffer for the next band: bandRows rows of storedWidth * 4 bytes.
  uint8_t* Band();
  // The band last given by Band now holds stored rows y0 .. y0 + n - 1.
  void Put(int y0, int n);
  // Returns once every band put is in place.
  void Finish();

 private:
  struct Shared;
  std::unique_ptr<Shared> s_;
};

// The stored picture (Format_RGB32) as it is shown: upright by its orientation.
QImage OrientUpright(const QImage& stored, int orientation);

// The lossless transform ops, by TurboJPEG's numbering (TJXOP_NONE .. TJXOP_ROT270).
enum TurnOp { kOpNone = 0, kOpHFlip, kOpVFlip, kOpTranspose, kOpTransverse, kOpRot90, kOpRot180, kOpRot270 };

// The op that takes the stored pixels of a file with this orientation to the shown picture
// turned a quarter (clockwise or not), so that the result is upright with orientation 1.
int TurnOpForShown(int orientation, bool clockwise);
// True when the op exchanges the stored width and height.
inline bool OpSwapsAxes(int op) { return op == kOpTranspose || op == kOpTransverse || op == kOpRot90 || op == kOpRot270; }
// True when the op cuts partial edge blocks of a stored picture of width x height whose blocks
// (MCUs) are mcuWidth x mcuHeight: the edges that would have to move to the left or the top.
bool OpTrimsEdges(int op, int width, int height, int mcuWidth, int mcuHeight);

// The EXIF block of a file whose pixels were transformed by op into newWidth x newHeight:
// Orientation 1, the sizes set to newWidth x newHeight whatever they said before (the EXIF pixel
// size, and the first directory's ImageWidth and ImageLength where it has them, each in the SHORT
// or LONG values it was written in, every one of them; a SHORT too small becomes a LONG), and the
// embedded JPEG thumbnail turned by turnThumbnail (which returns the turned thumbnail, or empty
// when it cannot); a thumbnail that cannot be turned or put back is removed. Everything else is
// kept byte for byte. A block that cannot be read is returned unchanged.
QByteArray ExifAfterTurn(const QByteArray& tiff, int op, int newWidth, int newHeight,
                         const std::function<QByteArray(const QByteArray&)>& turnThumbnail);

// The EXIF block of a file whose picture was rewritten upright at newWidth x newHeight (a crop,
// an edit): Orientation 1, the sizes set to the new size as ExifAfterTurn sets them, and the
// embedded thumbnail removed (it would show the picture before the edit). Everything else is kept
// byte for byte; a block that cannot be read is returned unchanged.
QByteArray ExifAfterEdit(const QByteArray& tiff, int newWidth, int newHeight);

}  // namespace imaging
