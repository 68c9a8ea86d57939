#include "publish/PublishPipeline.h"

#include <QImage>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/imaging/Codec.h"
#include "platform/imaging/ImageObject.h"
#include "platform/os/FileName.h"
#include "platform/pipeline/ByteBudget.h"

namespace publishpipeline {

QString WriteErrorText(int err) {
  if (err == ENOSPC || err == EDQUOT) return QStringLiteral("Disk full");
  if (err == EACCES || err == EPERM || err == EROFS) return QString::fromLatin1(imaging::errors::kPermission);
  if (err == ENOENT || err == ENOTDIR) return QStringLiteral("Path not found");
  return QString::fromLatin1(imaging::errors::kCannotWrite);
}

namespace {

// A staged file holding data, or the reason it could not be made.
os::StagedFile Stage(const QString& target, const QByteArray& data, QString* error) {
  os::StagedFile staged(target, "pub", 0666);
  if (!staged.IsOpen() || !staged.Write(data.constData(), size_t(data.size())) || !staged.Flush()) {
    *error = WriteErrorText(staged.Error() ? staged.Error() : EIO);
    return os::StagedFile();
  }
  return staged;
}

os::StagedFile StageCopy(const QString& source, const QString& target, QString* error) {
  const int fd = ::open(os::PathBytes(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *error = errno == ENOENT ? QString::fromLatin1(imaging::errors::kNotFound) : WriteErrorText(errno);
    return os::StagedFile();
  }
  os::StagedFile staged(target, "pub", 0666);
  const bool ok = staged.IsOpen() && staged.CopyFrom(fd) && staged.Flush();
  ::close(fd);
  if (!ok) {
    *error = WriteErrorText(staged.Error() ? staged.Error() : EIO);
    return os::StagedFile();
  }
  return staged;
}

QString Describe(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const imaging::ImagingError& x) {
    return x.Description();
  } catch (const std::bad_alloc&) {
    return QStringLiteral("Out of memory");
  } catch (const std::exception& x) {
    return QString::fromLocal8Bit(x.what());
  } catch (...) {
    return QString::fromLatin1(imaging::errors::kCannotWrite);
  }
}

// What making a row holds at most: its decode (with the coefficients of a progressive picture),
// the processed copy, and room for the encoded file; 0 when the header does not read (the decode
// then says why).
int64_t RowBytes(const QString& source, int box) {
  try {
    const imaging::HeaderInfo h = imaging::ProbeJpegFile(source, false);
    const int scale = box > 0 ? imaging::ReductionToCover(h.shownWidth(), h.shownHeight(), box, box) : 1;
    return imaging::DecodeWorkingBytes(h, scale, 3);
  } catch (const imaging::ImagingError&) {
    return 0;
  }
}

}  // namespace

Made MakeRow(const Job& job, const Settings& settings) {
  Made out;
  if (!job.active) return out;
  const bool wantP = !job.published.isEmpty();
  const bool wantT = !job.thumbnail.isEmpty();
  const bool copyP = wantP && settings.PlainCopy();
  if (copyP) out.published = StageCopy(job.source, job.published, &out.publishedError);

  const bool decodeP = wantP && !copyP;
  if (!decodeP && !wantT) return out;
  // One decode serves both files: the largest reduction that still covers the larger output.
  pipeline::ByteBudget::Share memory;  // held until the row's files are staged
  QImage decoded;
  QString decodeError;
  try {
    int box = 0;  // 0: the whole picture
    if (decodeP) box = settings.size > 0 ? settings.size : 0;
    if (!decodeP || box > 0) box = std::max(box, wantT ? settings.thumbnailSize : 0);
    const int64_t bytes = RowBytes(job.source, box);
    if (bytes >= pipeline::kLargeWorkFromBytes) memory = pipeline::LargeWorkBudget().Take(bytes);
    // One read of the header chooses the reduction and serves the decode.
    decoded = box > 0 ? imaging::DecodeJpegFileToCover(job.source, box, box) : imaging::DecodeJpegFile(job.source, 1);
  } catch (...) {
    decodeError = Describe(std::current_exception());
  }
  auto make = [&](const QString& target, int n, os::StagedFile& staged, QString& error) {
    if (!decodeError.isEmpty()) {
      error = decodeError;
      return;
    }
    try {
      staged = Stage(target, ProcessedJpeg(decoded, job.source, n, settings), &error);
    } catch (...) {
      error = Describe(std::current_exception());
    }
  };
  if (decodeP) make(job.published, settings.size, out.published, out.publishedError);
  if (wantT) make(job.thumbnail, settings.thumbnailSize, out.thumbnail, out.thumbnailError);
  return out;
}

namespace {

// Workers for a run: one per core and a quarter more, because every row waits twice for the disk
// (the flushes of its staged files); the extra workers keep the cores busy meanwhile.
int RunThreads(int threads, int rows) {
  const int cores = pipeline::IdealThreads();
  return std::max(1, std::min(threads > 0 ? threads : cores + std::max(1, cores / 4), rows));
}

}  // namespace

Pipeline::Pipeline(QVector<Job> jobs, const Settings& settings, int threads)
    : pipeline_(
          int(jobs.size()), [jobs, settings](int i) { return MakeRow(jobs[i], settings); },
          RunThreads(threads, int(jobs.size())), 2 * RunThreads(threads, std::max(1, int(jobs.size())))) {}

Pipeline::~Pipeline() { Finish({}); }

void Pipeline::Finish(const pipeline::WhileWaiting& whileWaiting) {
  pipeline_.Cancel();
  pipeline_.WaitForWorkers(whileWaiting);
}

std::optional<Made> Pipeline::Take(int index, const pipeline::WhileWaiting& whileWaiting) {
  try {
    return pipeline_.Take(index, whileWaiting);
  } catch (const pipeline::Cancelled&) {
    return std::nullopt;
  }
}

void Pipeline::Skip(int index) { pipeline_.Skip(index); }

void Pipeline::Stop() { pipeline_.Cancel(); }

}  // namespace publishpipeline
