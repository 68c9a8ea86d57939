// The JPEG writer of ImageObject: TurboJPEG encodes the picture, the source's metadata segments
// are put back, and the file is replaced through the staged write of the os layer.

#include <turbojpeg.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/imaging/ImageObject.h"
#include "platform/imaging/JpegSave.h"
#include "platform/imaging/WorkerHook.h"
#include "platform/imaging/Codec.h"
#include "platform/os/FileName.h"
#include "platform/os/ThreadPriority.h"

namespace imaging {
namespace {

[[noreturn]] void Fail(const char* description) { throw ImagingError(QString::fromLatin1(description)); }

}  // namespace

class Saver::Writing {
 public:
  Writing(ImageObject& o, const QString& path, bool replace)
      : o_(o), quality(o.jpegQuality_), target(WriteTargetOf(path)) {
    if (quality < 1 || quality > 100) Fail("Invalid property value");
    if (!replace && os::PathExists(target)) Fail("File already exists");
    o_.RaiseProgress(0, task);
  }
  ~Writing() { o_.RaiseProgress(100, task); }
  Writing(const Writing&) = delete;
  Writing& operator=(const Writing&) = delete;

 private:
  ImageObject& o_;

 public:
  const int quality;
  const QString target;
  const QString task = QStringLiteral("Writing file");
};

void Saver::WriteJpeg(const QString& path, bool replace) {
  const Writing writing(o_, path, replace);
  const QByteArray out = Encode(true);
  WriteFileAtomically(writing.target, out);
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
  return WithKeptMetadata(encoded, p.size());
}

QByteArray Saver::KeptSegments() const {
  // The metadata of the file the picture came from: as read at the load, or read now when the
  // picture was decoded elsewhere and the file is still the one it was.
  const ImageObject& o = o_;
  QByteArray kept = o.sourceSegments_;
  if (!o.segmentsRead_ && !o.sourcePath_.isEmpty() && !o.SourceChangedOnDisk()) {
    try {
      kept = ReadKeptSegments(o.sourcePath_);
    } catch (const ImagingError&) {
      kept.clear();
    }
  }
  return kept;
}

QByteArray Saver::WithKeptMetadata(const QByteArray& encoded, const QSize& size) const {
  QByteArray out = SpliceSegments(encoded, KeptSegments(), o_.saveOptions_);
  FixEditedMetadata(out, size.width(), size.height());
  return out;
}

void Saver::WriteJpegWhileWaiting(const QString& path, const std::function<bool()>& whileWaiting, bool replace) {
  ImageObject& o = o_;
  if (o.IsEmpty()) Fail("No image");
  const Writing writing(o, path, replace);
  const int quality = writing.quality;
  const QString& target = writing.target;
  // What the worker needs, taken here: it touches nothing of the object, whose thread goes on
  // with its events (the picture is shared, and a change of it meanwhile makes a copy of its own).
  const QImage picture = o.Pixels();
  const QByteArray kept = KeptSegments();
  const int options = o.saveOptions_;
  struct Job {
    std::mutex m;
    std::condition_variable cv;
    bool encoded = false;
    bool done = false;
    std::exception_ptr error;
  };
  auto job = std::make_shared<Job>();
  std::thread worker([job, picture, kept, options, quality, target] {
    os::LowerThisThread();
    RunWorkerHook("write");
    std::exception_ptr error;
    try {
      const QByteArray encoded = EncodeJpeg(picture, quality);
      if (encoded.isEmpty()) Fail(errors::kCannotWrite);
      {
        std::lock_guard<std::mutex> lock(job->m);
        job->encoded = true;
        job->cv.notify_all();
      }
      QByteArray out = SpliceSegments(encoded, kept, options);
      FixEditedMetadata(out, picture.width(), picture.height());
      WriteFileAtomically(target, out);
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(job->m);
    job->error = error;
    job->done = true;
    job->cv.notify_all();
  });
  // The write runs to its end whatever happens here: the thread is joined on every way out.
  struct Join {
    std::thread& t;
    ~Join() { t.join(); }
  } join{worker};
  bool halfway = false;
  // The wait wakes every two milliseconds: `whileWaiting` lets events run whenever they are due,
  // and a longer slice would put the next pass of events off by as much again (a shorter one
  // costs this thread a wake-up a millisecond for nothing).
  for (;;) {
    bool encoded, finished;
    {
      std::unique_lock<std::mutex> lock(job->m);
      job->cv.wait_for(lock, std::chrono::milliseconds(2), [&] { return job->done || job->encoded != halfway; });
      encoded = job->encoded;
      finished = job->done;
    }
    if (encoded && !halfway) {
      halfway = true;
      o.RaiseProgress(50, writing.task);
    }
    if (finished) break;
    if (whileWaiting) (void)whileWaiting();
  }
  std::lock_guard<std::mutex> lock(job->m);
  if (job->error) std::rethrow_exception(job->error);
}

void Utilities::LosslessCrop(const QString& source, const QString& target, int left, int top, int width, int height,
                             int, int, bool) const {
  LosslessCropFile(source, WriteTargetOf(target), left, top, width, height);
}

}  // namespace imaging
