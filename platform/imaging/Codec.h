#pragma once
// The JPEG codec of the imaging component: header probe, full and reduced decodes, lossless
// quarter turns and the atomic replacement of a user's file. Every function here is free of
// shared state and safe to call from several threads at once (the browser decodes thumbnails on
// worker threads); each call makes its own TurboJPEG or libjpeg handle.
//
// Outside files are untrusted: the header is walked with bounded reads; a header that claims a
// large picture over fewer data than any encoder writes for it (see MinimumDataBytes) is refused
// before any pixel memory is taken, so a crafted 65500 x 65500 header over a few bytes costs
// nothing; progressive files with absurd scan counts are refused. Memory is taken for what is
// decoded (a reduced decode holds the reduced picture) and only once the system can give it: a
// picture that does not fit fails with errors::kNoMemory, never as a bad file. A file cut short
// whose header reads is shown as far as it decodes, but never rewritten.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <sys/stat.h>

#include "platform/imaging/SourceStamp.h"

namespace imaging {

// The longest side of a picture: the JPEG format's 65535 less the margin libjpeg keeps (its
// JPEG_MAX_DIMENSION). A header claiming more is refused as errors::kTooLarge. There is no limit
// on the pixels of a picture: what one costs is memory, asked of the system when it is taken.
inline constexpr int MaxSide = 65500;
// Pictures of up to this many pixels need no proof from their data (see MinimumDataBytes): the
// most a header over no data can then cost is the memory of a 16-megapixel picture, what a camera
// picture costs anyway.
inline constexpr int64_t ProofFreePixels = int64_t(1) << 24;
// Progressive JPEGs with more scans than this are refused (a known way to make decoders spin).
inline constexpr int MaxScans = 500;

// The description of a load that was cancelled through the progress event. Callers tell a
// cancellation from other failures by this text (compared in lower case).
inline constexpr const char* kFileReadError = "file read error";

// Every failure of the component: a description meant for the user's status line.
class ImagingError : public std::runtime_error {
 public:
  explicit ImagingError(const QString& description)
      : std::runtime_error(description.toStdString()), description_(description) {}
  const QString& Description() const { return description_; }

 private:
  QString description_;
};

// Descriptions used by the component.
namespace errors {
inline constexpr const char* kNotFound = "File not found";
inline constexpr const char* kPermission = "Permission denied";
inline constexpr const char* kCannotRead = "Unable to read file";
inline constexpr const char* kNotJpeg = "Invalid image file format";
inline constexpr const char* kTruncated = "Image file is incomplete";
inline constexpr const char* kDamaged = "Image data is damaged";
inline constexpr const char* kTooLarge = "Image is too large";
inline constexpr const char* kBadData = "Invalid image data";
inline constexpr const char* kUnsupported = "Unsupported image type";
inline constexpr const char* kCannotWrite = "Unable to write file";
// The picture (or a file read whole) needs more memory than the system can give now.
inline constexpr const char* kNoMemory = "Not enough memory";
}  // namespace errors

// True when a description is that of a failure for want of memory (errors::kNoMemory), which the
// user is told as such: the file itself is sound.
bool IsMemoryFailure(const QString& description);

// What the header tells without decoding.
struct HeaderInfo {
  int width = 0;
  int height = 0;
  int components = 0;      // 1 grey, 3 colour, 4 CMYK/YCCK
  int kind = 0;            // 1 a JPEG the component can decode; 0 none
  bool progressive = false;
  bool adobe = false;      // an Adobe APP14 marker (CMYK data is stored inverted then)
  int64_t scanOffset = 0;  // where the first scan's data begins
  int64_t exifOffset = -1; // the first APP1 "Exif\0\0" segment's payload (after the 6-byte id)
  int exifLength = 0;
  int orientation = 1;     // the EXIF Orientation, 1..8 (1 when there is none)
  int mcuWidth = 8;        // the size of the blocks the picture is coded in
  int mcuHeight = 8;
  // The bytes of the picture's DCT coefficients, as a decoder holds them whole (for a lossless
  // turn, or the decode of a progressive picture): what a worker needs, from the header alone.
  int64_t coefficientBytes = 0;
  bool arithmetic = false;  // coded with the arithmetic coder rather than Huffman tables
  // The 8 x 8 blocks of all its components, each component's as a scan of it alone codes them.
  int64_t blocks = 0;
  // The picture's size as it is shown, upright by its orientation.
  int shownWidth() const { return orientation >= 5 ? height : width; }
  int shownHeight() const { return orientation >= 5 ? width : height; }
};

// The fewest bytes of coded data (from the first scan on) that the whole of a Huffman-coded picture
// takes: every 8 x 8 block of every component is coded in at least one bit (the code of its DC, in
// a sequential scan also that of its end of block; no Huffman code is shorter than a bit). 0 for
// one of at most ProofFreePixels, and for an arithmetic-coded picture, which codes a flat picture
// of any size in a few bytes (no camera writes them): what it decodes to costs its memory, asked of
// the system first like any other's. A picture whose file holds fewer data than this cannot be
// whole: it is a file cut short to almost nothing, or a header crafted to cost memory, and is
// refused as errors::kTruncated before anything is decoded.
int64_t MinimumDataBytes(const HeaderInfo& info);

// Probes a JPEG held in memory. Throws ImagingError when it is not a decodable JPEG, claims a side
// beyond MaxSide, holds fewer data than MinimumDataBytes, or (when requireEnd) its data has no
// end-of-image marker after the first scan.
HeaderInfo ProbeJpeg(const uint8_t* data, size_t size, bool requireEnd = true);
// The same for a file: reads only the markers up to the first scan and the file's tail.
HeaderInfo ProbeJpegFile(const QString& path, bool requireEnd = true);
// The memory a decode of a picture with this header takes at 1/scale with `copies` pictures of
// that size held at once (the decode and what is made of it), with the coefficients a decoder
// holds whole for a progressive picture.
int64_t DecodeWorkingBytes(const HeaderInfo& h, int scale, int copies);

// The EXIF block of a JPEG file (the APP1 "Exif" payload after its identifier), empty when the
// file has none. Reads only the markers. Throws ImagingError when the file is no JPEG.
QByteArray ReadJpegExif(const QString& path);

// One reading of a file for a row of a list: the file is looked up once, and a regular file is
// opened once and its markers walked once for both its header and its EXIF block (what
// ProbeJpegFile(path, false) and ReadJpegExif give). Nothing but a regular file is opened.
// Throws nothing for a file that is missing, unreadable or no JPEG: that is what the fields say.
struct JpegFileRead {
  bool found = false;         // status holds: the name was looked up
  struct stat status {};
  bool isJpeg = false;        // the header walk succeeded: header holds, exif is the EXIF block
  bool exifUnread = false;    // the EXIF block is there but could not be read
  HeaderInfo header;
  QByteArray exif;
};
JpegFileRead ReadJpegFile(const QString& path);

// Reads a whole file; throws ImagingError (errors::kNoMemory when it does not fit in memory).
QByteArray ReadWholeFile(const QString& path);

// Progress of a long decode: percent 0..100; set cancel to stop (the decode then throws
// ImagingError(kFileReadError)). Called on the decoding thread.
using ProgressCallback = std::function<void(int percent, bool& cancel)>;

// Decodes a JPEG to QImage::Format_RGB32 at 1/scaleDenom of its size (1, 2, 4 or 8), through
// libjpeg-turbo's DCT scaling, and turns it upright by its EXIF Orientation: the picture comes
// out as it is shown. With a progress callback it reports progress per band of rows and can be
// cancelled. A picture whose data end early or are corrupt in places decodes as far as it can:
// the blocks the decoder could not read are grey. The file version streams the file to the
// decoder, so that it holds the picture and a small block of the file, never the whole file, and
// never reads what follows the picture's end.
QImage DecodeJpeg(const QByteArray& data, int scaleDenom = 1, const ProgressCallback& progress = {});
QImage DecodeJpegFile(const QString& path, int scaleDenom = 1, const ProgressCallback& progress = {});

// A reduced copy of the picture made while it decodes, for a view that shows it reduced (see
// ReducedCopy): `size` gives, for the size of the upright picture, the size the view shows it
// at, or an empty size when it wants no copy. The copy, when made, lands in `copy`.
struct ReducedCopyRequest {
  std::function<QSize(const QSize& upright)> size;
  QImage copy;
  // Set by the decode once it has read the header, before it asks for the size: the upright size
  // of the whole picture (which a reduced decode stands for).
  QSize whole;
};
// DecodeJpegFile that also makes the reduced copy the request asks for. With damage, what the
// decode found of the data lands there, in JpegDamage's words ("" when it met no sign of damage):
// the one decode that shows a picture also tells whether its file may be rewritten. With stamp,
// the identity of the file read (taken before it is read) lands there.
QImage DecodeJpegFile(const QString& path, int scaleDenom, const ProgressCallback& progress,
                      ReducedCopyRequest& reduced, QString* damage = nullptr, SourceStamp* stamp = nullptr);

// How many decodes, damage checks and encodes of a whole picture have run on the process's main
// thread, the user-interface thread, since the program started: tests hold the jobs that keep
// that thread free to none.
int64_t WholePictureWorkOnMainThread();

// The picture (RGB32 taken as it is, any other format converted) as a baseline JPEG of this
// quality (1..100), its colour at half resolution both ways, or at full resolution with
// fullColour; no metadata. Empty when it cannot be made.
QByteArray EncodeJpeg(const QImage& picture, int quality, bool fullColour = false);

// The largest reduction (8, 4, 2 or 1) whose picture still covers what fitting a picture of
// width x height into box keeps (a picture smaller than box is kept whole, so it is decoded whole).
int ReductionToCover(int width, int height, int boxWidth, int boxHeight);
// The file decoded (upright) at the largest reduction that still covers box.
QImage DecodeJpegFileToCover(const QString& path, int boxWidth, int boxHeight);
// The file as a thumbnail for box: decoded at the largest reduction that still covers box, then
// turned upright and fitted into box (FitInBox) in one pass (ShrinkUpright), the decode held in
// memory each thread keeps for its next file. The same pixels as DecodeJpegFileToCover scaled
// smoothly by Qt to the fitted size; without a box, the upright picture as decoded. With stamp,
// the identity of the file read (taken before it is read) lands there.
QImage DecodeJpegFileToBox(const QString& path, int boxWidth, int boxHeight, SourceStamp* stamp = nullptr);
// The same thumbnail lent to `use` for the length of the call only, in memory the calling thread
// keeps for its next one: a caller that only reads it (to pack it) writes no fresh memory per file.
void LendJpegFileToBox(const QString& path, int boxWidth, int boxHeight, const std::function<void(const QImage&)>& use,
                       SourceStamp* stamp = nullptr);

// Why the data of a JPEG cannot be taken for its whole picture: "" when they decode without a
// sign of damage, errors::kTruncated when they end early, errors::kDamaged when the decoder meets
// corrupt data. Viewing shows what decodes either way; a command that rewrites the user's file
// from its data (a turn, a crop, a save) refuses a file for which this is not empty, so that
// nothing the decoder could not read is lost. Throws ImagingError when the data are no JPEG.
QString JpegDamage(const QByteArray& jpeg);

// The lossless transforms the component offers, by the IJG transform codes.
enum TransformCode { kTransformRotate90 = 5, kTransformRotate270 = 7 };

// Turns a JPEG by a quarter as it is shown, without decoding its picture: the stored pixels get
// the turn combined with the EXIF Orientation, which becomes 1; the edge blocks that cannot turn
// are trimmed; a progressive file stays progressive. The markers (EXIF, comments, ICC profile)
// are kept, the EXIF block brought in line (pixel dimensions, its thumbnail turned the same
// way or removed) and the XMP packet too (orientation and pixel size, XmpAfterRewrite). Bytes
// after the picture's end marker (a phone's appended video) follow the turned picture unchanged. A file whose data are damaged or end early (see JpegDamage) is refused with
// that description. The result replaces target atomically: written to a temporary file beside
// it, flushed, renamed over it, keeping the source file's permissions. Any failure leaves target
// untouched.
void LosslessTransformFile(const QString& source, const QString& target, int code);
// The transform on memory (used by the file version and by tests).
QByteArray LosslessTransform(const QByteArray& jpeg, int code);
// The same handed to write as it is made, a piece at a time and in order, so that no copy of the
// turned file is held; write returns false when it could not take the bytes, which ends the turn
// with errors::kCannotWrite (after bytes may have been taken).
// held, when set, is told the bytes the turn holds besides the file's once it has read the
// picture: what TurnMemoryBytes foretold, now known.
void LosslessTransformTo(const QByteArray& jpeg, int code, const std::function<bool(const char*, size_t)>& write,
                         const std::function<void(int64_t)>& held = {});

// The bytes a lossless turn of the picture holds besides its file's, from its header and the
// file's size: a progressive picture's coefficients whole; a sequential picture's packed (a
// mask, a DC and a place per block, at most two bytes per AC coefficient that is not zero, of
// which a file holds at most one per three bits), never more than whole.
int64_t TurnMemoryBytes(const HeaderInfo& info, int64_t fileBytes);
// The lossless turn by op (a TurnOp) of the stored picture alone, as the transforms above make
// it: edge blocks trimmed, every marker copied as it is (no EXIF brought in line, nothing after
// the picture's end kept), progressive when the source is; refused as they refuse it. For tests.
QByteArray LosslessTurnStored(const QByteArray& jpeg, int op);
// True when the turn of this file cuts partial edge blocks (its stored size is not a whole
// number of blocks along an edge the turn moves). Reads only the markers.
bool LosslessTransformTrims(const QString& path, int code);

// Cuts left, top, width x height of the picture as shown out of a JPEG without re-encoding it:
// the stored pixels get the turn to upright combined with the cut, so the result is upright
// (Orientation 1). The cut starts at the block grid line at or before left and top and grows by
// as much (as jpegtran -crop does); what reaches beyond the picture is cut at its edge. Markers
// are kept, the EXIF block brought in line (ExifAfterEdit) and the XMP packet (XmpAfterRewrite);
// bytes after the picture's end follow it unchanged. Damaged or short data are refused.
QByteArray LosslessCrop(const QByteArray& jpeg, int left, int top, int width, int height);
// The same from the file source into target, replacing target atomically (its permissions kept,
// else the source's); any failure leaves target untouched.
void LosslessCropFile(const QString& source, const QString& target, int left, int top, int width, int height);

// Writes data to path through a temporary file in the same folder that is flushed and renamed
// over path. The new file gets the permission bits of modeFrom (when it exists) or of the old
// file at path, else the usual 0666 less the umask. Throws ImagingError.
void WriteFileAtomically(const QString& path, const QByteArray& data, const QString& modeFrom = QString());

}  // namespace imaging
