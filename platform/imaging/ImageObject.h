#pragma once
// The imaging component's picture object: one decoded picture (a QImage in Format_RGB32) with the
// file it came from and that file's metadata, reached through the component's parts:
//
//   obj.Loader()     LoadFile, LoadFileReduced, LoadFileStandIn, LoadFromImage, LoadDecoded, LoadPacked,
//                    CreateBlank
//   obj.Eraser()     ClearImage
//   obj.Utilities()  GetImageInfo, LosslessTransform, LosslessCrop, ComputeHistogram, MakeColor
//   obj.ImageInfo()  SourceFileName, SourceFilePath, ImageWidth, ImageHeight, GetPixel, SetPixel,
//                    ReadMetadata, Metadata, MetadataEnabled
//   obj.Geometry()   RotateImage, ResizeImage, CropImage
//   obj.Filters()    ApplySharpen, ApplyGamma, ApplyAutoLevel, ApplyRedEye
//   obj.Saver()      WriteFile (a Windows bitmap, or a JPEG at JpegQuality keeping the metadata)
//
// Every change of the picture passes through one commit, which keeps the undo history: each
// change made with an undo text other than "No Undo" becomes a step that UndoLast takes back.
// The object also knows how the picture stands to the file it was loaded from: cut out of it by
// crops alone (SourceCrop), or changed in its pixels (EditedBeyondCrops); both follow the
// history back on undo.
//
// Failures are thrown as imaging::ImagingError with a description for the user; a load that was
// cancelled through the progress handler fails with "file read error". One object belongs to
// one thread; separate objects may be used on separate threads. A load from a file asked for on
// the user-interface thread decodes on a worker below it, while the progress events are raised
// on the asking thread, the same percentage again every few milliseconds between two advances
// (from the first percent on): a window whose progress handler lets its events run stays live
// for the whole decode.

#include <QImage>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/imaging/Codec.h"
#include "platform/imaging/Metadata.h"
#include "platform/imaging/PackedPicture.h"
#include "platform/imaging/SourceStamp.h"

class QThreadPool;

namespace imaging {

// The levels of red, green and blue of a picture of 32-bit pixels, counted in bands of rows on
// `pool` with the calling thread counting too; empty as soon as `wanted` (when given) says the
// counts are no longer wanted.
using LevelCounts = std::array<std::array<int64_t, 256>, 3>;
std::optional<LevelCounts> CountLevels(const QImage& picture, QThreadPool& pool,
                                       const std::function<bool()>& wanted = {});

// A colour with 0..255 channels.
struct ColorObject {
  uint8_t Red = 0;
  uint8_t Green = 0;
  uint8_t Blue = 0;
  uint8_t Alpha = 255;
  bool operator==(const ColorObject&) const = default;
};

// The undo text that records no undo step.
inline constexpr const char* kNoUndo = "No Undo";

// Progress of a long operation: percent 0 (first) to 100 (last), a task text, and a flag the
// handler sets to cancel.
using ProgressHandler = std::function<void(int percent, const QString& task, bool& cancel)>;

class ImageObject;
class DecodeAhead;
struct UndoSpill;


class Loader {
 public:
  // The whole file. Options are accepted for the callers and have no effect.
  void LoadFile(const QString& path, int options = 0, const QString& undoText = QString());
  // The file at 1/scale of its size, scale 2, 4 or 8 (libjpeg-turbo's DCT scaling).
  void LoadFileReduced(const QString& path, int scale, const QString& undoText = QString());
  // The file at 1/scale of its size (2, 4 or 8) standing in for its whole picture, for a view that
  // shows it where the whole picture's pixels are not needed (fitted into a window): the pixels
  // are the reduced picture, and the object keeps the size of the whole one (StandsFor), in which
  // a view lays the picture out, zooms it and names its pixels. The reduced copy a view paints
  // from is asked for the whole picture's size (SetReducedSizeHandler).
  void LoadFileStandIn(const QString& path, int scale, const QString& undoText = QString());
  // A copy of another object's picture, source file and metadata, without reading the disk.
  void LoadFromImage(const ImageObject& source, int options = 0, const QString& undoText = QString());
  // LoadFromImage for a view on the user-interface thread: the reduced copy the view shows the
  // picture by is made on a worker while the calling thread runs whileWaiting every few
  // milliseconds (a window lets its events run there), and kept with the picture for the view's
  // first paint. Its answer is not heeded: the copy is short and runs to its end.
  void LoadFromImageWhileWaiting(const ImageObject& source, const QString& undoText,
                                 const std::function<bool()>& whileWaiting);
  // A picture decoded elsewhere (for example on a worker thread) from sourcePath. `stamp`: the
  // file's identity taken by whoever decoded it, before the decode read it; without one, the
  // identity is taken now.
  void LoadDecoded(const QImage& picture, const QString& sourcePath, const QString& undoText = QString(),
                   const SourceStamp* stamp = nullptr);
  // The same for a picture that arrives packed (made elsewhere, of a picture nobody looks at
  // yet): the object is parked from the start and its pixels are unpacked only when something
  // needs them, exactly as for a picture parked after it was loaded.
  void LoadPacked(const PackedPicture& packed, const QString& sourcePath, const QString& undoText = QString(),
                  const SourceStamp* stamp = nullptr);
  // The picture of a decode started ahead (DecodeAhead), as LoadFile or LoadFileReduced would
  // load it: the same progress events and cancel while it is still decoding, the same failures.
  // With whileWaiting, the calling thread runs it every few milliseconds while the worker
  // decodes; when it answers false the load is given up as a cancelled one.
  void LoadAhead(DecodeAhead& job, const QString& undoText = QString(),
                 const std::function<bool()>& whileWaiting = {});
  // LoadFile (scale 1) or LoadFileReduced (2, 4, 8) with the decode on a worker thread, while the
  // calling thread runs whileWaiting every few milliseconds (a window lets its events run there).
  // The reduced copy a view asks for is made as the picture decodes, as by a load on this
  // thread. When whileWaiting answers false the load is given up as a cancelled one.
  void LoadFileWhileWaiting(const QString& path, int scale, const QString& undoText,
                            const std::function<bool()>& whileWaiting);
  // A picture of one colour. Options are accepted for the callers and have no effect.
  void CreateBlank(int width, int height, const ColorObject& color, int options = 5,
                   const QString& undoText = QString());

 private:
  friend class ImageObject;
  explicit Loader(ImageObject& o) : o_(o) {}
  // LoadFile, LoadFileReduced and LoadFileStandIn. On the user-interface thread the decode runs on
  // a worker (DecodeOnWorker); on any other thread, on that thread.
  void Decode(const QString& path, int scale, const QString& undoText, bool standIn = false);
  // The decode on a worker while this thread waits, raising the load's progress events (and
  // running whileWaiting, when given) meanwhile: the same picture, reduced copy, stand-in size,
  // damage and file identity as the decode on this thread gives.
  void DecodeOnWorker(const QString& path, int scale, const QString& undoText, bool standIn,
                      const std::function<bool()>& whileWaiting = {});
  // Loads the picture of a decode on a worker (LoadAhead); with standIn it stands in for the
  // whole picture whose header the decode read.
  void Take(DecodeAhead& job, const QString& undoText, const std::function<bool()>& whileWaiting, bool standIn);
  // produce decodes the picture; what it found of the file (its damage, its identity) it leaves
  // in found before it returns.
  struct Found {
    QString damage;
    SourceStamp stamp;
  };
  // Loads what produce decodes; with standsFor, the picture stands in for one of the size that
  // standsFor holds once produce has returned.
  void Place(const QString& path, const QString& undoText, const std::function<QImage(const ProgressCallback&)>& produce,
             const Found& found, const QSize* standsFor = nullptr);
  // A fresh picture made elsewhere, as pixels or packed.
  void Made(QImage picture, PackedPicture packed, const QString& sourcePath, const QString& undoText,
            const SourceStamp* stamp);
  ImageObject& o_;
};

class Eraser {
 public:
  // Empties the object.
  void ClearImage(const QString& undoText = QString());

 private:
  friend class ImageObject;
  explicit Eraser(ImageObject& o) : o_(o) {}
  ImageObject& o_;
};

class Utilities {
 public:
  // Pixel size as shown (upright by the EXIF Orientation) and kind from the file's header alone
  // (kind 1: a JPEG the component decodes). Throws when the file is missing, no JPEG, larger
  // than MaxPixels or cut short inside its header; a file cut short after its header reads (it
  // shows as far as it decodes).
  void GetImageInfo(const QString& path, int& width, int& height, int& kind) const;
  // Rewrites a JPEG turned a quarter as it is shown, without re-encoding: code 5 clockwise, 7
  // anticlockwise (the file's orientation becomes 1). A file whose data are damaged or end early
  // is refused and left as it is.
  // The further arguments are accepted for the callers and have no effect.
  void LosslessTransform(const QString& source, const QString& target, int code, int = 0, int = 0,
                         bool = true) const;
  // A colour from an OLE colour number &H00BBGGRR (system colours mapped to the palette).
  ColorObject MakeColor(uint32_t oleColor, int alpha = 255) const;
  // Cuts the rectangle left, top, width x height of the picture as shown out of the JPEG file
  // source into target without re-encoding it: the picture comes out upright (Orientation 1), as
  // jpegtran -crop cuts: a rectangle off the block grid starts at the grid line before it and
  // grows by as much; a rectangle reaching beyond the picture is cut at its edge. The markers
  // are kept, the EXIF block brought in line (pixel size, orientation; its thumbnail removed).
  // A source that is damaged or ends early is refused. target is replaced atomically (through
  // its link when it is a symbolic link); any failure leaves it untouched. The further
  // arguments are accepted for the callers.
  void LosslessCrop(const QString& source, const QString& target, int left, int top, int width, int height,
                    int = 0, int = 0, bool = true) const;
  // The 256 counts of one channel (0 red, 1 green, 2 blue) of a picture; an empty object has
  // none (an error). The counts of all three channels are made in one pass and kept with the
  // picture; SetPixel keeps them true, any other change makes them again at the next call.
  std::array<int64_t, 256> ComputeHistogram(const ImageObject& image, int channel) const;

 private:
  friend class ImageObject;
  Utilities() = default;
};

class ImageInfo {
 public:
  QString SourceFileName() const;  // the name only
  QString SourceFilePath() const;  // the full path
  int ImageWidth() const;
  int ImageHeight() const;
  // The colour at a pixel; a point outside the picture is an error.
  ColorObject GetPixel(int x, int y) const;
  // Paints one pixel (its alpha is not kept); a point outside the picture is an error. No undo
  // step is made: the picture counts as changed beyond crops, and the pixel-change handler (not
  // the changed handler) hears of it.
  void SetPixel(int x, int y, const ColorObject& color);
  // Reads the file's EXIF metadata (MetadataEnabled must be on). Throws when the file cannot be
  // read as a JPEG; a JPEG without EXIF leaves Metadata().ExifPresent() false.
  void ReadMetadata(const QString& path, int options = 1);
  imaging::Metadata& Metadata();
  const imaging::Metadata& Metadata() const;
  bool MetadataEnabled() const;
  void SetMetadataEnabled(bool on);

 private:
  friend class ImageObject;
  explicit ImageInfo(ImageObject& o) : o_(o) {}
  ImageObject& o_;
};

class Geometry {
 public:
  // Turns the picture by a multiple of 90 degrees (clockwise); other angles are refused. The
  // background and flag arguments are accepted for the callers.
  void RotateImage(double angle, const ColorObject* background = nullptr, bool = false,
                   const QString& undoText = QString());
  // Resamples to exactly width x height (Lanczos-3; the mode argument is accepted for callers).
  // A height of 0 keeps the proportions with the longer side width pixels, enlarging too.
  void ResizeImage(int width, int height, int mode = 13, const QString& undoText = QString());
  // Keeps the rectangle; the part of it beyond the picture is cut at the edge, a rectangle
  // without pixels inside the picture is refused. An empty undo text names the step "Crop".
  // The rows are copied in bands on workers, as the filters work, with Progress "Cropping" raised
  // on the calling thread meanwhile; a cancel through the progress handler fails with kCancelled
  // and changes nothing.
  void CropImage(int left, int top, int width, int height, const QString& undoText = QString());

 private:
  friend class ImageObject;
  explicit Geometry(ImageObject& o) : o_(o) {}
  ImageObject& o_;
};

// The whole-picture filters. Each works on a copy of the picture, in bands of rows on every
// core, raises Progress (task texts "Sharpening", "Adjusting gamma", "Adjusting brightness
// levels", "Reducing red eye") and, when it completes, commits the copy as one step; a cancel
// through the progress handler fails with kCancelled and changes nothing. Results round halves
// to the even neighbour and are clamped to 0..255, per channel.
class Filters {
 public:
  // out = in + (increment / 100) * (8 * in - the sum of its 8 neighbours), the picture's edge
  // repeated outwards. increment 0..1000; the two further arguments are accepted for callers.
  void ApplySharpen(int increment, int = 3, bool = true, const QString& undoText = QString());
  // out = 255 * (in / 255) ^ (1 / gamma); gamma must be above 0.
  void ApplyGamma(double gamma, const QString& undoText = QString());
  // With lo the larger of low and the darkest level present in any channel, and hi the smaller
  // of high and the brightest: levels up to lo become 0, from hi 255, linear between; one map
  // for all channels (no change when hi <= lo). low and high must be 0..255.
  void ApplyAutoLevel(int low, int high, int = 0, const QString& undoText = QString());
  // Inside left <= x < right, top <= y < bottom only (within the picture): a pixel whose red
  // exceeds m, the mean of its green and blue, by more than saturation % x (100 - colorRange / 2) %
  // of its red gets m as its red. Both percentages 0..100.
  void ApplyRedEye(int left, int top, int right, int bottom, int saturation, int colorRange,
                   const QString& undoText = QString());

 private:
  friend class ImageObject;
  explicit Filters(ImageObject& o) : o_(o) {}
  ImageObject& o_;
};

// The description of an operation cancelled through the progress handler.
inline constexpr const char* kCancelled = "Operation cancelled";

// File formats of Saver::WriteFile.
enum SaveFormat { kFormatJpeg = 1, kFormatBitmap = 6 };

// SaveOptions bits of a JPEG write: which kinds of the source file's metadata the new file
// keeps. The EXIF block is brought in line with the written pixels (Orientation 1, pixel size,
// no thumbnail); an ICC profile is kept when it describes RGB. &H3FFF keeps them all.
enum SaveOption { kKeepExif = 1, kKeepXmp = 2, kKeepIptc = 4, kKeepComments = 8, kKeepIcc = 16 };

class Saver {
 public:
  // Writes the picture; format 6 is a Windows bitmap, format 1 a JPEG at the object's
  // JpegQuality (4:2:0) keeping the metadata of the file the picture came from as SaveOptions
  // says, with Progress "Writing file" (it cannot be cancelled). The file is replaced atomically,
  // through its link when it is a symbolic link (when replace is false an existing file is an
  // error).
  void WriteFile(const QString& path, int format = kFormatBitmap, int options = 0, bool replace = true);
  // WriteFile format 1 with the encoding and the write on a worker thread: the pixels, the
  // metadata kept and the quality are taken here, and the same progress events are raised on the
  // calling thread, which runs whileWaiting every few milliseconds until the file is written. Its
  // answer is not heeded: a write that has begun runs to its end.
  void WriteJpegWhileWaiting(const QString& path, const std::function<bool()>& whileWaiting, bool replace = true);
  // The JPEG that WriteFile format 1 would write, in memory, without progress (for callers that
  // put it in place themselves, through a staged file committed later).
  QByteArray JpegBytes();

 private:
  friend class ImageObject;
  explicit Saver(ImageObject& o) : o_(o) {}
  // The checks every write of a file makes first (the quality, an existing target when replace is
  // false) and its "Writing file" progress, 0 at the start and 100 on every way out.
  class Writing;
  void WriteJpeg(const QString& path, bool replace);
  QByteArray Encode(bool progress);
  // The source's metadata segments a written file keeps, and an encoded picture with them.
  QByteArray KeptSegments() const;
  QByteArray WithKeptMetadata(const QByteArray& encoded, const QSize& size) const;
  ImageObject& o_;
};

class ImageObject {
 public:
  ImageObject();
  ~ImageObject();
  ImageObject(const ImageObject&) = delete;
  ImageObject& operator=(const ImageObject&) = delete;

  bool IsEmpty() const { return pixels_.isNull() && packed_.IsEmpty(); }
  // The picture as decoded and turned upright (Format_RGB32), null when empty. A packed picture
  // is unpacked first.
  const QImage& Picture() const { return Pixels(); }
  // The picture's size, without unpacking a packed one; empty when there is no picture.
  QSize PictureSize() const { return packed_.IsEmpty() ? pixels_.size() : packed_.size; }
  // The size of the whole picture that the pixels stand in for (LoadFileStandIn); empty when they
  // are the picture itself. A quarter turn (RotateImage) turns it with the pixels; any other change
  // of the picture ends it, as does a copy (LoadFromImage copies it with the pixels).
  QSize StandsFor() const { return standsFor_; }
  bool IsStandIn() const { return !standsFor_.isEmpty(); }
  // The size a view lays the picture out in: the whole picture's for a stand-in, else the
  // picture's own.
  QSize ShownSize() const { return standsFor_.isEmpty() ? PictureSize() : standsFor_; }

  // Gives back the pixels of a picture nobody looks at: they are kept as compressed bytes
  // (`packed`, when given, must be the packing of this very picture, made elsewhere) and come
  // back by themselves when anything needs them (Picture, an edit, a save, a copy). Size,
  // source, metadata and history stay as they are. Nothing happens to an empty picture.
  void Park(PackedPicture packed = PackedPicture());
  bool IsParked() const { return !packed_.IsEmpty(); }
  // Gives back the picture (pixels, packed bytes, reduced copy) and its history at once, telling
  // no handler: for an object on its way out, whose memory is wanted before it is destroyed.
  void LetGo();

  imaging::Loader& Loader() { return loader_; }
  imaging::Eraser& Eraser() { return eraser_; }
  const imaging::Utilities& Utilities() const { return utilities_; }
  imaging::ImageInfo& ImageInfo() { return info_; }
  const imaging::ImageInfo& ImageInfo() const { return info_; }
  imaging::Geometry& Geometry() { return geometry_; }
  imaging::Filters& Filters() { return filters_; }
  imaging::Saver& Saver() { return saver_; }

  // JPEG quality of Saver::WriteFile, 1..100 (anything else is refused there).
  int JpegQuality() const { return jpegQuality_; }
  void SetJpegQuality(int quality) { jpegQuality_ = quality; }
  int SaveOptions() const { return saveOptions_; }
  void SetSaveOptions(int options) { saveOptions_ = options; }

  // Progress events are raised only while this is on.
  bool ProgressEvents() const { return progressEvents_; }
  void SetProgressEvents(bool on) { progressEvents_ = on; }
  // Who receives the progress events (the view forwards them as its signal).
  void SetProgressHandler(ProgressHandler handler) { progressHandler_ = std::move(handler); }
  // Called after every change of the picture (the view repaints).
  void SetChangedHandler(std::function<void()> handler) { changedHandler_ = std::move(handler); }
  // Called after SetPixel with the pixel it painted (the view repaints only that part).
  void SetPixelsChangedHandler(std::function<void(const QRect&)> handler) { pixelsChangedHandler_ = std::move(handler); }
  // Asked by a load from a file, with the size of the picture it loads, at what size the picture
  // will be shown reduced (the view); an empty size when it will not be. The load then makes
  // that copy while it decodes.
  void SetReducedSizeHandler(std::function<QSize(const QSize&)> handler) { reducedSizeHandler_ = std::move(handler); }
  // The reduced copy the last load (or filter) made, while the picture is still the one it was
  // made of; null otherwise.
  QImage MadeReducedCopy() const;
  // The size of the reduced copy the view asks for a picture of this size (empty without a view,
  // or when it shows the picture as it is); asked on the view's thread.
  QSize ViewCopySize(const QSize& picture) const { return reducedSizeHandler_ ? reducedSizeHandler_(picture) : QSize(); }
  // Keeps a reduced copy made elsewhere of the picture now held, for the view's next paint.
  void KeepReducedCopy(QImage copy);

  // The number of undo steps kept; 0 keeps none (and empties the history).
  int UndoLevels() const { return undoLevels_; }
  void SetUndoLevels(int levels);
  int UndoCount() const { return int(undo_.size()); }
  // The text of a step, 0 the latest; an index outside the history is an error.
  QString UndoText(int index) const;
  // Takes the latest step back: picture, source and crop state as they were before it. A step
  // whose pixels are on disk and not yet read back waits for a worker to read them, raising
  // Progress "Reading undo data" meanwhile; a cancel through the progress handler fails with
  // kCancelled and leaves the step in the history.
  void UndoLast();
  // The bytes of undo pictures kept in memory at most; older steps beyond it go to an unlinked
  // file in the user's cache folder. By default a quarter of the memory, at most 1 GB. A worker
  // writes them there; the step keeps its picture (and an undo takes it from memory) until it is
  // written, and no more than the budget again is on its way to disk at once. Once a step on disk
  // is the next to undo, a worker reads it back ahead of the undo.
  void SetUndoMemoryBudget(int64_t bytes) { undoBudget_ = bytes; }
  int64_t UndoMemoryBytes() const;
  // The steps on disk or on their way there (a step whose write failed leaves the history at the
  // next change).
  int UndoStepsOnDisk() const;
  // Called on the worker before it writes a step's pixels; false makes the write fail (no room).
  static inline std::function<bool()> UndoSpillHookForTesting;
  // Called on the thread that reads a step's pixels back from disk, before it reads them.
  static inline std::function<void()> UndoReadHookForTesting;

  // The part of the file's picture (as shown) that the picture is, when it came from a file and
  // only crops changed it since: the whole picture right after a load.
  QRect SourceCrop() const { return sourceCrop_; }
  // True once anything but a crop changed the picture since it was loaded (also when that step
  // has left the history).
  bool EditedBeyondCrops() const { return editedBeyondCrops_; }
  // True when the file the picture came from is no longer the one that was loaded (replaced,
  // rewritten or gone). False when nothing is known of the file.
  bool SourceChangedOnDisk() const;
  // Why the file the picture came from cannot be taken for its whole picture, as the decode that
  // loaded it found (JpegDamage's words; "" when it met no sign of damage): a command that would
  // replace the file asks this instead of reading it again. Nothing when it is not known: the
  // picture was not decoded from its file by a load (made elsewhere, or no file), or the file is
  // no longer the one decoded.
  std::optional<QString> SourceDamage() const;

 private:
  friend class imaging::Loader;
  friend class imaging::Eraser;
  friend class imaging::ImageInfo;
  friend class imaging::Geometry;
  friend class imaging::Filters;
  friend class imaging::Saver;
  friend class imaging::Utilities;

  // How a change stands to the source file: a new picture (a load), a crop of the current one
  // (crop holds the rectangle taken), or any other change of the pixels.
  enum class Change { Fresh, Crop, Pixels };
  // Every change of the picture passes here: an undo text other than "No Undo" records the
  // picture as it was as one step. A fresh picture may come packed instead (picture null).
  // standsFor: the whole picture's size when the new picture stands in for it (see StandsFor).
  void Commit(QImage picture, const QString& sourcePath, const QString& undoText, Change change = Change::Fresh,
              const QRect& crop = QRect(), PackedPicture packed = PackedPicture(), const QSize& standsFor = QSize());
  // Records the file a fresh picture was loaded from (its identity and metadata segments).
  // `stamp`, when given, is the file's identity taken elsewhere.
  void NoteSource(const QString& path, bool readSegments, const SourceStamp* stamp = nullptr);
  struct UndoStep;
  void TrimUndo();
  void SpillUndo();
  // The pixels of a step on disk: held, or read back by a worker while the progress events run
  // (on the user-interface thread).
  QImage TakeBackFromDisk(const std::shared_ptr<UndoSpill>& spill);
  void WaitForRoomToWrite(int64_t bytes, int64_t budget);
  // Raises a progress event when they are on; returns true when the handler cancelled.
  bool RaiseProgress(int percent, const QString& task);

  // The picture's pixels; while parked, they are null and packed_ holds the picture.
  QImage& Pixels() const;
  mutable QImage pixels_;
  mutable PackedPicture packed_;
  QSize standsFor_;
  QString sourcePath_;
  imaging::Metadata metadata_;
  bool metadataEnabled_ = false;
  bool progressEvents_ = false;
  int undoLevels_ = 0;
  int jpegQuality_ = 75;
  int saveOptions_ = 0x3FFF;
  std::deque<std::unique_ptr<UndoStep>> undo_;  // front: the latest
  int64_t undoBudget_ = -1;                     // -1: the default
  std::vector<std::weak_ptr<UndoSpill>> writing_;  // the steps' pixels on their way to disk
  QRect sourceCrop_;
  bool editedBeyondCrops_ = false;
  // The source file as loaded: its identity, and its metadata segments (null: not read).
  SourceStamp stamp_;
  QByteArray sourceSegments_;
  bool segmentsRead_ = false;
  // What the load's decode found of the source file (see SourceDamage).
  std::optional<QString> sourceDamage_;
  ProgressHandler progressHandler_;
  std::function<void()> changedHandler_;
  std::function<void(const QRect&)> pixelsChangedHandler_;
  std::function<QSize(const QSize&)> reducedSizeHandler_;
  // The copy and the cache key of the picture it shows (any change of the pixels changes it).
  QImage reduced_;
  qint64 reducedOf_ = 0;
  // The three channels' counts of the picture whose QImage cache key is `key`. Made on the first
  // histogram: a grid holds thousands of objects that never count, and six kilobytes of zeroed
  // counts in each made every thumbnail's view cost a page of fresh memory.
  struct HistogramCache {
    bool valid = false;
    qint64 key = 0;
    std::array<std::array<int64_t, 256>, 3> counts{};
  };
  mutable std::unique_ptr<HistogramCache> histogram_;

  imaging::Loader loader_;
  imaging::Eraser eraser_;
  imaging::Utilities utilities_;
  imaging::ImageInfo info_;
  imaging::Geometry geometry_;
  imaging::Filters filters_;
  imaging::Saver saver_;
};

// Resamples an RGB32 picture to exactly width x height with a Lanczos-3 filter (area-correct when
// shrinking). Thread-safe.
QImage ResampleLanczos(const QImage& source, int width, int height);

// The sharpen filter (increment 0 none) and then the gamma filter (1 none) of Filters, in one pass
// on the calling thread, for work that already runs on every core: the same pixels as
// ApplySharpen(increment) followed by ApplyGamma(gamma). Thread-safe; throws ImagingError for
// the arguments the filters refuse.
QImage SharpenAndGamma(const QImage& source, int increment, double gamma);

}  // namespace imaging
