#include "platform/imaging/ImageObject.h"
#include "platform/imaging/UndoStep.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QTransform>
#include <chrono>
#include <cmath>
#include <future>

#include "platform/imaging/DecodeAhead.h"
#include "platform/imaging/FitSize.h"
#include "platform/imaging/PictureMemory.h"
#include "platform/imaging/WorkerHook.h"
#include "platform/os/FileName.h"
#include "platform/os/ThreadPriority.h"
#include "platform/ui/Twips.h"

namespace imaging {
namespace {

[[noreturn]] void Fail(const char* description) { throw ImagingError(QString::fromLatin1(description)); }
constexpr const char* kInvalidArgument = "Invalid procedure call or argument";
constexpr const char* kLoadTask = "Loading image";

}  // namespace

// ---------------------------------------------------------------------------------------------
// ImageObject

ImageObject::ImageObject()
    : loader_(*this), eraser_(*this), info_(*this), geometry_(*this), filters_(*this), saver_(*this) {}

QImage& ImageObject::Pixels() const {
  if (!packed_.IsEmpty()) {
    pixels_ = packed_.Unpack();
    packed_ = PackedPicture();
  }
  return pixels_;
}

QImage ImageObject::MadeReducedCopy() const {
  if (reduced_.isNull() || !packed_.IsEmpty() || pixels_.isNull() || pixels_.cacheKey() != reducedOf_) return QImage();
  return reduced_;
}

void ImageObject::KeepReducedCopy(QImage copy) {
  if (copy.isNull() || pixels_.isNull() || !packed_.IsEmpty()) return;
  reduced_ = std::move(copy);
  reducedOf_ = pixels_.cacheKey();
}

void ImageObject::Park(PackedPicture packed) {
  if (pixels_.isNull()) return;
  if (packed.IsEmpty() || packed.size != pixels_.size()) packed = PackedPicture::Pack(pixels_);
  // A picture that cannot be packed keeps its pixels.
  if (packed.IsEmpty()) return;
  packed_ = std::move(packed);
  pixels_ = QImage();
  reduced_ = QImage();
}



void ImageObject::LetGo() {
  pixels_ = QImage();
  packed_ = PackedPicture();
  standsFor_ = QSize();
  reduced_ = QImage();
  undo_.clear();
}

void ImageObject::Commit(QImage picture, const QString& sourcePath, const QString& undoText, Change change,
                         const QRect& crop, PackedPicture packed, const QSize& standsFor) {
  if (!picture.isNull() && picture.format() != QImage::Format_RGB32) {
    picture = picture.convertToFormat(QImage::Format_RGB32);
  }
  if (undoText != QLatin1String(kNoUndo) && undoLevels_ > 0) {
    auto step = std::make_unique<UndoStep>();
    step->text = undoText;
    step->picture = Pixels();
    // What the view shows of it, so that its undo shows it again without reducing it anew.
    step->reduced = MadeReducedCopy();
    step->standsFor = standsFor_;
    step->sourcePath = sourcePath_;
    step->sourceCrop = sourceCrop_;
    step->editedBeyondCrops = editedBeyondCrops_;
    step->stamp = stamp_;
    step->segments = sourceSegments_;
    step->segmentsRead = segmentsRead_;
    step->damage = sourceDamage_;
    undo_.push_front(std::move(step));
    TrimUndo();
  }
  switch (change) {
    case Change::Fresh:
      if (!picture.isNull()) packed = PackedPicture();
      sourceCrop_ = !picture.isNull() ? QRect(QPoint(0, 0), picture.size())
                    : packed.IsEmpty() ? QRect()
                                       : QRect(QPoint(0, 0), packed.size);
      editedBeyondCrops_ = false;
      break;
    case Change::Crop:
      // Crops compose: the new rectangle is taken from the part of the file shown so far.
      if (!editedBeyondCrops_ && sourceCrop_.isValid()) sourceCrop_ = crop.translated(sourceCrop_.topLeft());
      break;
    case Change::Pixels:
      editedBeyondCrops_ = true;
      break;
  }
  pixels_ = std::move(picture);
  packed_ = change == Change::Fresh ? std::move(packed) : PackedPicture();
  standsFor_ = pixels_.isNull() && packed_.IsEmpty() ? QSize() : standsFor;
  reduced_ = QImage();
  sourcePath_ = sourcePath;
  if (changedHandler_) changedHandler_();
}

bool ImageObject::RaiseProgress(int percent, const QString& task) {
  if (!progressEvents_ || !progressHandler_) return false;
  bool cancel = false;
  progressHandler_(percent, task, cancel);
  return cancel;
}

// ---------------------------------------------------------------------------------------------
// Loader

void Loader::Decode(const QString& path, int scale, const QString& undoText, bool standIn) {
  // The user-interface thread never decodes a picture itself: it waits for a worker, its progress
  // handler running the window's events meanwhile as it did between bands of rows.
  if (os::OnMainThread()) {
    DecodeOnWorker(path, scale, undoText, standIn);
    return;
  }
  // A load without a view asks for no reduced copy: the request is then empty.
  ReducedCopyRequest reduced{o_.reducedSizeHandler_, QImage(), QSize()};
  if (standIn) {
    // The view shows the whole picture: its copy is asked for at that size, and made when the
    // decoded picture is larger still.
    reduced.size = [&reduced, handler = o_.reducedSizeHandler_](const QSize& decoded) {
      const QSize size = handler && reduced.whole.isValid() ? handler(reduced.whole) : QSize();
      return size.width() < decoded.width() && size.height() < decoded.height() ? size : QSize();
    };
  }
  Found found;
  Place(
      path, undoText,
      [&](const ProgressCallback& progress) {
        return DecodeJpegFile(path, scale, progress, reduced, &found.damage, &found.stamp);
      },
      found, standIn ? &reduced.whole : nullptr);
  // Placed after the picture: committing it dropped the copy of the picture before.
  if (!reduced.copy.isNull() && !o_.pixels_.isNull()) {
    o_.reduced_ = std::move(reduced.copy);
    o_.reducedOf_ = o_.pixels_.cacheKey();
  }
}

void Loader::DecodeOnWorker(const QString& path, int scale, const QString& undoText, bool standIn,
                            const std::function<bool()>& whileWaiting) {
  // The view's reduced copy is asked for here, on the view's thread, as the load on this thread
  // asks for it once it has read the header: for the size the header foretells (a header that
  // does not read gets none, and the decode then fails by itself). A stand-in's copy is asked
  // for the whole picture's size, and made only when the decoded picture is larger still.
  QSize upright, reduced;
  if (o_.reducedSizeHandler_) {
    try {
      const HeaderInfo h = ProbeJpegFile(path, false);
      const QSize whole(h.shownWidth(), h.shownHeight());
      // libjpeg's scaled output: each side divided by the scale, rounded up.
      upright = QSize((whole.width() + scale - 1) / scale, (whole.height() + scale - 1) / scale);
      if (!standIn) {
        reduced = o_.reducedSizeHandler_(upright);
      } else {
        const QSize size = o_.reducedSizeHandler_(whole);
        if (size.width() < upright.width() && size.height() < upright.height()) reduced = size;
      }
    } catch (const ImagingError&) {
      upright = reduced = QSize();
    }
  }
  DecodeAhead job(path, scale, upright, reduced);
  Take(job, undoText, whileWaiting, standIn);
}

void Loader::LoadAhead(DecodeAhead& job, const QString& undoText, const std::function<bool()>& whileWaiting) {
  Take(job, undoText, whileWaiting, false);
}

void Loader::Take(DecodeAhead& job, const QString& undoText, const std::function<bool()>& whileWaiting,
                  bool standIn) {
  QSize whole;
  Found found;
  Place(
      job.Path(), undoText,
      [&](const ProgressCallback& progress) {
        QImage picture = job.Wait(progress, whileWaiting);
        found.damage = job.Damage();
        found.stamp = job.Stamp();
        whole = job.Whole();
        return picture;
      },
      found, standIn ? &whole : nullptr);
  QImage copy = job.TakeReducedCopy();
  if (!copy.isNull() && !o_.pixels_.isNull()) {
    o_.reduced_ = std::move(copy);
    o_.reducedOf_ = o_.pixels_.cacheKey();
  }
}

void Loader::LoadFileWhileWaiting(const QString& path, int scale, const QString& undoText,
                                  const std::function<bool()>& whileWaiting) {
  if (!(scale == 1 || scale == 2 || scale == 4 || scale == 8)) Fail(kInvalidArgument);
  DecodeOnWorker(path, scale, undoText, false, whileWaiting);
}

void Loader::Place(const QString& path, const QString& undoText,
                   const std::function<QImage(const ProgressCallback&)>& produce, const Found& found,
                   const QSize* standsFor) {
  ImageObject& o = o_;
  try {
    QImage picture;
    if (o.progressEvents_ && o.progressHandler_) {
      // The decoder reports 0..99 while it works; 100 is raised once the picture is in place.
      picture = produce([&o](int percent, bool& cancel) {
        if (percent < 100) cancel = o.RaiseProgress(percent, QString::fromLatin1(kLoadTask));
      });
    } else {
      picture = produce({});
    }
    o.metadata_.Clear();
    o.Commit(std::move(picture), QFileInfo(path).absoluteFilePath(), undoText, ImageObject::Change::Fresh, QRect(),
             PackedPicture(), standsFor ? *standsFor : QSize());
    // The file's identity as the decoder opened it: a file replaced while it decoded is not the
    // file whose damage it found.
    o.NoteSource(o.sourcePath_, true, found.stamp.known ? &found.stamp : nullptr);
    if (found.stamp.known) o.sourceDamage_ = found.damage;
  } catch (...) {
    // A failed or cancelled load leaves the object empty.
    o.metadata_.Clear();
    o.Commit(QImage(), QString(), QString::fromLatin1(kNoUndo));
    o.NoteSource(QString(), false);
    throw;
  }
  o.RaiseProgress(100, QString::fromLatin1(kLoadTask));
}

void Loader::LoadFile(const QString& path, int /*options*/, const QString& undoText) { Decode(path, 1, undoText); }

void Loader::LoadFileReduced(const QString& path, int scale, const QString& undoText) {
  if (!(scale == 2 || scale == 4 || scale == 8)) Fail(kInvalidArgument);
  Decode(path, scale, undoText);
}

void Loader::LoadFileStandIn(const QString& path, int scale, const QString& undoText) {
  if (!(scale == 2 || scale == 4 || scale == 8)) Fail(kInvalidArgument);
  Decode(path, scale, undoText, true);
}

void Loader::LoadFromImage(const ImageObject& source, int /*options*/, const QString& undoText) {
  if (&source == &o_) return;
  o_.metadata_ = source.metadata_;
  // A parked source stays parked, and so does the copy: copying a grid's pictures brings no
  // pixels back.
  const PackedPicture packed = source.packed_;
  o_.Commit(source.Pixels(), source.sourcePath_, undoText, ImageObject::Change::Fresh, QRect(), PackedPicture(),
            source.standsFor_);
  if (!packed.IsEmpty()) {
    source.pixels_ = QImage();
    source.packed_ = packed;
    o_.Park(packed);
  }
  // The copy stands to the file as the original does.
  o_.sourceCrop_ = source.sourceCrop_;
  o_.editedBeyondCrops_ = source.editedBeyondCrops_;
  o_.stamp_ = source.stamp_;
  o_.sourceSegments_ = source.sourceSegments_;
  o_.segmentsRead_ = source.segmentsRead_;
  o_.sourceDamage_ = source.sourceDamage_;
}

void Loader::LoadFromImageWhileWaiting(const ImageObject& source, const QString& undoText,
                                       const std::function<bool()>& whileWaiting) {
  if (&source == &o_) return;
  // The pixels themselves are shared, not copied (a change on either side later makes a copy of
  // its own). What costs is the reduced copy the view shows a large picture by: made here on a
  // worker, of the size the view asks for the copy's picture, instead of at the view's first
  // paint on this thread.
  QImage copy;
  if (!source.IsParked() && !source.pixels_.isNull()) {
    const QImage picture = source.pixels_;
    QSize size = o_.ViewCopySize(source.ShownSize());
    // A stand-in shown no smaller than the pixels it has is painted from them directly.
    if (size.width() >= picture.width() || size.height() >= picture.height()) size = QSize();
    if (!size.isEmpty()) {
      NeedMemory(int64_t(size.width()) * size.height() * 4);
      auto made = std::async(std::launch::async, [picture, size] {
        os::LowerThisThread();
        RunWorkerHook("copy");
        return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      });
      while (made.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready)
        if (whileWaiting) (void)whileWaiting();
      copy = made.get();
    }
  }
  LoadFromImage(source, 0, undoText);
  o_.KeepReducedCopy(std::move(copy));
}

void Loader::LoadDecoded(const QImage& picture, const QString& sourcePath, const QString& undoText,
                         const SourceStamp* stamp) {
  if (picture.isNull()) Fail(kInvalidArgument);
  Made(picture, PackedPicture(), sourcePath, undoText, stamp);
}

void Loader::LoadPacked(const PackedPicture& packed, const QString& sourcePath, const QString& undoText,
                        const SourceStamp* stamp) {
  if (packed.IsEmpty() || packed.size.isEmpty()) Fail(kInvalidArgument);
  Made(QImage(), packed, sourcePath, undoText, stamp);
}

void Loader::Made(QImage picture, PackedPicture packed, const QString& sourcePath, const QString& undoText,
                  const SourceStamp* stamp) {
  o_.metadata_.Clear();
  o_.Commit(std::move(picture), sourcePath.isEmpty() ? QString() : QFileInfo(sourcePath).absoluteFilePath(), undoText,
            ImageObject::Change::Fresh, QRect(), std::move(packed));
  // Decoded elsewhere: the file's identity as the decoder found it (or as it is now), its
  // metadata when a save needs it.
  o_.NoteSource(o_.sourcePath_, false, stamp);
}

void Loader::CreateBlank(int width, int height, const ColorObject& color, int /*options*/,
                         const QString& undoText) {
  if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide) Fail(kInvalidArgument);
  QImage picture = LargeImage(width, height);
  picture.fill(qRgb(color.Red, color.Green, color.Blue));
  o_.Commit(std::move(picture), QString(), undoText);
  o_.NoteSource(QString(), false);
}

// ---------------------------------------------------------------------------------------------
// Eraser

void Eraser::ClearImage(const QString& undoText) {
  o_.metadata_.Clear();
  o_.Commit(QImage(), QString(), undoText);
  o_.NoteSource(QString(), false);
}

// ---------------------------------------------------------------------------------------------
// Utilities

void Utilities::GetImageInfo(const QString& path, int& width, int& height, int& kind) const {
  // A file whose header reads is an image, also when its data end early: it is shown as far as
  // it decodes (the commands that rewrite files refuse it on their own).
  const HeaderInfo h = ProbeJpegFile(path, false);
  width = h.shownWidth();
  height = h.shownHeight();
  kind = h.kind;
}

void Utilities::LosslessTransform(const QString& source, const QString& target, int code, int, int,
                                  bool) const {
  LosslessTransformFile(source, target, code);
}

ColorObject Utilities::MakeColor(uint32_t oleColor, int alpha) const {
  ColorObject c;
  if (oleColor & 0x80000000u) {
    const QColor q = ui::FromOleColor(oleColor);
    c.Red = uint8_t(q.red());
    c.Green = uint8_t(q.green());
    c.Blue = uint8_t(q.blue());
  } else {
    c.Red = uint8_t(oleColor & 0xFF);
    c.Green = uint8_t((oleColor >> 8) & 0xFF);
    c.Blue = uint8_t((oleColor >> 16) & 0xFF);
  }
  c.Alpha = uint8_t(std::clamp(alpha, 0, 255));
  return c;
}

// ---------------------------------------------------------------------------------------------
// ImageInfo

QString ImageInfo::SourceFileName() const { return o_.sourcePath_.isEmpty() ? QString() : QFileInfo(o_.sourcePath_).fileName(); }
QString ImageInfo::SourceFilePath() const { return o_.sourcePath_; }
int ImageInfo::ImageWidth() const { return o_.PictureSize().width(); }
int ImageInfo::ImageHeight() const { return o_.PictureSize().height(); }

ColorObject ImageInfo::GetPixel(int x, int y) const {
  const QImage& p = o_.Pixels();
  if (p.isNull() || x < 0 || y < 0 || x >= p.width() || y >= p.height()) Fail(kInvalidArgument);
  const QRgb v = reinterpret_cast<const QRgb*>(p.constScanLine(y))[x];
  ColorObject c;
  c.Red = uint8_t(qRed(v));
  c.Green = uint8_t(qGreen(v));
  c.Blue = uint8_t(qBlue(v));
  return c;
}

void ImageInfo::SetPixel(int x, int y, const ColorObject& color) {
  QImage& p = o_.Pixels();
  if (p.isNull() || x < 0 || y < 0 || x >= p.width() || y >= p.height()) Fail(kInvalidArgument);
  ImageObject::HistogramCache* h = o_.histogram_.get();
  const bool counted = h && h->valid && h->key == p.cacheKey();
  QRgb* row = reinterpret_cast<QRgb*>(p.scanLine(y));  // detaches from undo copies once
  const QRgb before = row[x];
  const QRgb after = qRgb(color.Red, color.Green, color.Blue);
  row[x] = after;
  if (counted) {
    --h->counts[0][size_t(qRed(before))], ++h->counts[0][size_t(qRed(after))];
    --h->counts[1][size_t(qGreen(before))], ++h->counts[1][size_t(qGreen(after))];
    --h->counts[2][size_t(qBlue(before))], ++h->counts[2][size_t(qBlue(after))];
    h->key = p.cacheKey();
  }
  o_.editedBeyondCrops_ = true;
  if (o_.pixelsChangedHandler_) o_.pixelsChangedHandler_(QRect(x, y, 1, 1));
}

void ImageInfo::ReadMetadata(const QString& path, int /*options*/) {
  if (!o_.metadataEnabled_) Fail("Metadata reading is not enabled");
  const QByteArray exif = ReadJpegExif(path);
  o_.metadata_.LoadExif(reinterpret_cast<const uint8_t*>(exif.constData()), size_t(exif.size()));
}

Metadata& ImageInfo::Metadata() { return o_.metadata_; }
const Metadata& ImageInfo::Metadata() const { return o_.metadata_; }
bool ImageInfo::MetadataEnabled() const { return o_.metadataEnabled_; }
void ImageInfo::SetMetadataEnabled(bool on) { o_.metadataEnabled_ = on; }

// ---------------------------------------------------------------------------------------------
// Geometry

void Geometry::RotateImage(double angle, const ColorObject* /*background*/, bool, const QString& undoText) {
  if (o_.IsEmpty()) Fail("No image");
  double a = std::fmod(angle, 360.0);
  if (a < 0) a += 360.0;
  const int quarter = int(std::lround(a / 90.0));
  if (std::fabs(a - quarter * 90.0) > 1e-9) Fail(kInvalidArgument);
  if (quarter % 4 == 0) return;
  QTransform t;
  t.rotate(quarter * 90.0);
  // A parked picture is turned and parked again, so that turning many thumbnails far from view
  // brings none of their pixels back for good.
  const bool parked = o_.IsParked();
  // A stand-in stays one, of the whole picture turned the same way.
  const QSize whole = quarter % 2 ? o_.standsFor_.transposed() : o_.standsFor_;
  o_.Commit(o_.Pixels().transformed(t, Qt::FastTransformation), o_.sourcePath_, undoText, ImageObject::Change::Pixels,
            QRect(), PackedPicture(), whole);
  if (parked) o_.Park();
}

void Geometry::ResizeImage(int width, int height, int /*mode*/, const QString& undoText) {
  if (o_.IsEmpty()) Fail("No image");
  if (height == 0 && width > 0) {
    // A height of 0 keeps the proportions: the longer side becomes width.
    const QSize fit = FitLongerSide(o_.Pixels().width(), o_.Pixels().height(), width);
    width = fit.width();
    height = fit.height();
  }
  if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide) Fail(kInvalidArgument);
  NeedMemory(int64_t(width) * height * 4);
  o_.Commit(ResampleLanczos(o_.Pixels(), width, height), o_.sourcePath_, undoText, ImageObject::Change::Pixels);
}

// Geometry::CropImage is made in bands on workers, as the filters are (Filters.cpp).

// ---------------------------------------------------------------------------------------------
// Saver

void Saver::WriteFile(const QString& path, int format, int /*options*/, bool replace) {
  if (o_.IsEmpty()) Fail("No image");
  if (format == kFormatJpeg) {
    WriteJpeg(path, replace);
    return;
  }
  if (format != kFormatBitmap) Fail("Unsupported file format");
  if (!replace && os::PathExists(path)) Fail("File already exists");
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "bmp");
  if (!writer.write(o_.Pixels())) Fail(errors::kCannotWrite);
  buffer.close();
  WriteFileAtomically(path, data);
}

}  // namespace imaging
