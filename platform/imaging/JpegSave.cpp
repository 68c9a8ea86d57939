// The JPEG writer of ImageObject: TurboJPEG encodes the picture, the source's metadata segments
// are put back, and the file is replaced through the staged write of the os layer.

#include <turbojpeg.h>

#include "platform/imaging/ImageObject.h"
#include "platform/imaging/JpegSave.h"
#include "platform/imaging/Codec.h"
#include "platform/os/FileName.h"

namespace imaging {
namespace {

[[noreturn]] void Fail(const char* description) { throw ImagingError(QString::fromLatin1(description)); }

}  // namespace

void Saver::WriteJpeg(const QString& path, bool replace) {
  ImageObject& o = o_;
  const int quality = o.jpegQuality_;
  if (quality < 1 || quality > 100) Fail("Invalid property value");
  const QString target = WriteTargetOf(path);
  if (!replace && os::PathExists(target)) Fail("File already exists");
  const QString task = QStringLiteral("Writing file");
  o.RaiseProgress(0, task);
  struct Done {
    ImageObject& o;
    const QString& task;
    ~Done() { o.RaiseProgress(100, task); }
  } done{o, task};
  const QByteArray out = Encode(true);
  WriteFileAtomically(target, out);
}

QByteArray Saver::JpegBytes() {
  if (o_.IsEmpty()) Fail("No image");
  return Encode(false);
}

QByteArray Saver::Encode(bool progress) {
  ImageObject& o = o_;
  const int quality = o.jpegQuality_;
  if (quality < 1 || quality > 100) Fail("Invalid property value");
  const QImage& p = o.Pixels();
  const QByteArray encoded = EncodeJpeg(p, quality);
  if (encoded.isEmpty()) Fail(errors::kCannotWrite);
  if (progress) o.RaiseProgress(50, QStringLiteral("Writing file"));

  // The metadata of the file the picture came from: as read at the load, or read now when the
  // picture was decoded elsewhere and the file is still the one it was.
  QByteArray kept = o.sourceSegments_;
  if (!o.segmentsRead_ && !o.sourcePath_.isEmpty() && !o.SourceChangedOnDisk()) {
    try {
      kept = ReadKeptSegments(o.sourcePath_);
    } catch (const ImagingError&) {
      kept.clear();
    }
  }
  QByteArray out = SpliceSegments(encoded, kept, o.saveOptions_);
  FixEditedMetadata(out, p.width(), p.height());
  return out;
}

void Utilities::LosslessCrop(const QString& source, const QString& target, int left, int top, int width, int height,
                             int, int, bool) const {
  LosslessCropFile(source, WriteTargetOf(target), left, top, width, height);
}

}  // namespace imaging
