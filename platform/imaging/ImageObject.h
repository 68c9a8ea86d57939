#pragma once
// The imaging component's picture object: one decoded picture (a QImage in Format_RGB32) with the
// file it came from and that file's metadata, reached through the component's parts:
//
//   obj.Loader()     LoadFile, LoadFileReduced, LoadFromImage, LoadDecoded, CreateBlank
//   obj.Eraser()     ClearImage
//   obj.Utilities()  GetImageInfo, LosslessTransform, MakeColor
//   obj.ImageInfo()  SourceFileName, SourceFilePath, ImageWidth, ImageHeight, GetPixel,
//                    ReadMetadata, Metadata, MetadataEnabled
//   obj.Geometry()   RotateImage, ResizeImage
//   obj.Saver()      WriteFile
//
// Failures are thrown as imaging::ImagingError with a description for the user; a load that was
// cancelled through the progress handler fails with "file read error". One object belongs to
// one thread; separate objects may be used on separate threads.

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>

#include "platform/imaging/Codec.h"
#include "platform/imaging/Metadata.h"

namespace imaging {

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

class Loader {
 public:
  // The whole file. Options are accepted for the callers and have no effect.
  void LoadFile(const QString& path, int options = 0, const QString& undoText = QString());
  // The file at 1/scale of its size, scale 2, 4 or 8 (libjpeg-turbo's DCT scaling).
  void LoadFileReduced(const QString& path, int scale, const QString& undoText = QString());
  // A copy of another object's picture, source file and metadata, without reading the disk.
  void LoadFromImage(const ImageObject& source, int options = 0, const QString& undoText = QString());
  // A picture decoded elsewhere (for example on a worker thread) from sourcePath.
  void LoadDecoded(const QImage& picture, const QString& sourcePath, const QString& undoText = QString());
  // A picture of one colour. Options are accepted for the callers and have no effect.
  void CreateBlank(int width, int height, const ColorObject& color, int options = 5,
                   const QString& undoText = QString());

 private:
  friend class ImageObject;
  explicit Loader(ImageObject& o) : o_(o) {}
  void Decode(const QString& path, int scale, const QString& undoText);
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

 private:
  friend class ImageObject;
  explicit Geometry(ImageObject& o) : o_(o) {}
  ImageObject& o_;
};

// File formats of Saver::WriteFile.
enum SaveFormat { kFormatBitmap = 6 };

class Saver {
 public:
  // Writes the picture; format 6 is a Windows bitmap. The file is replaced atomically (when
  // replace is false an existing file is an error).
  void WriteFile(const QString& path, int format = kFormatBitmap, int options = 0, bool replace = true);

 private:
  friend class ImageObject;
  explicit Saver(ImageObject& o) : o_(o) {}
  ImageObject& o_;
};

class ImageObject {
 public:
  ImageObject();
  ~ImageObject();
  ImageObject(const ImageObject&) = delete;
  ImageObject& operator=(const ImageObject&) = delete;

  bool IsEmpty() const { return picture_.isNull(); }
  // The picture as decoded and turned upright (Format_RGB32), null when empty.
  const QImage& Picture() const { return picture_; }

  imaging::Loader& Loader() { return loader_; }
  imaging::Eraser& Eraser() { return eraser_; }
  const imaging::Utilities& Utilities() const { return utilities_; }
  imaging::ImageInfo& ImageInfo() { return info_; }
  const imaging::ImageInfo& ImageInfo() const { return info_; }
  imaging::Geometry& Geometry() { return geometry_; }
  imaging::Saver& Saver() { return saver_; }

  // Progress events are raised only while this is on.
  bool ProgressEvents() const { return progressEvents_; }
  void SetProgressEvents(bool on) { progressEvents_ = on; }
  // Who receives the progress events (the view forwards them as its signal).
  void SetProgressHandler(ProgressHandler handler) { progressHandler_ = std::move(handler); }
  // Called after every change of the picture (the view repaints).
  void SetChangedHandler(std::function<void()> handler) { changedHandler_ = std::move(handler); }

  // The number of undo steps kept; 0 keeps none.
  int UndoLevels() const { return undoLevels_; }
  void SetUndoLevels(int levels) { undoLevels_ = levels < 0 ? 0 : levels; }

 private:
  friend class imaging::Loader;
  friend class imaging::Eraser;
  friend class imaging::ImageInfo;
  friend class imaging::Geometry;
  friend class imaging::Saver;

  // Every change of the picture passes here: the undo history (for undo texts other than
  // "No Undo") belongs at this point.
  void Commit(QImage picture, const QString& sourcePath, const QString& undoText);
  // Raises a progress event when they are on; returns true when the handler cancelled.
  bool RaiseProgress(int percent, const QString& task);

  QImage picture_;
  QString sourcePath_;
  imaging::Metadata metadata_;
  bool metadataEnabled_ = false;
  bool progressEvents_ = false;
  int undoLevels_ = 0;
  ProgressHandler progressHandler_;
  std::function<void()> changedHandler_;

  imaging::Loader loader_;
  imaging::Eraser eraser_;
  imaging::Utilities utilities_;
  imaging::ImageInfo info_;
  imaging::Geometry geometry_;
  imaging::Saver saver_;
};

// Resamples an RGB32 picture to exactly width x height with a Lanczos-3 filter (area-correct when
// shrinking). Thread-safe.
QImage ResampleLanczos(const QImage& source, int width, int height);

}  // namespace imaging
