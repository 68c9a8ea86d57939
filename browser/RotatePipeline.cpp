#include "browser/RotatePipeline.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>
#include <sys/stat.h>

#include "platform/imaging/Codec.h"
#include "platform/os/FileName.h"
#include "platform/os/FileTransfer.h"

namespace {

QString WriteErrorText(int err) {
  if (err == ENOSPC || err == EDQUOT) return QStringLiteral("Disk full");
  if (err == EACCES || err == EPERM || err == EROFS) return QString::fromLatin1(imaging::errors::kPermission);
  if (err == ENOENT || err == ENOTDIR) return QString::fromLatin1(imaging::errors::kNotFound);
  return QString::fromLatin1(imaging::errors::kCannotWrite);
}

long long MtimeNs(const struct stat& st) {
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

int Workers(int threads, int count) {
  const int n = threads > 0 ? threads : pipeline::IdealThreads();
  return std::max(1, std::min(n, count));
}

}  // namespace

RotatePipeline::RotatePipeline(const QStringList& paths, int code, int threads, int lookahead)
    : paths_(paths),
      code_(code),
      pipeline_(
          int(paths.size()),
          [paths, code, tail = int(paths.size()) - Workers(threads, int(paths.size()))](int i) {
            return Turn(paths[i], code, i >= tail);
          },
          Workers(threads, int(paths.size())),
          lookahead > 0 ? lookahead : std::max(2, 3 * Workers(threads, int(paths.size())))) {}

RotatePipeline::~RotatePipeline() { Finish({}); }

void RotatePipeline::Finish(const pipeline::WhileWaiting& whileWaiting) {
  pipeline_.Cancel();
  pipeline_.WaitForWorkers(whileWaiting);
  // The renames of the batch made durable together, one flush per folder.
  for (const QString& dir : committedFolders_) os::SyncFolder(dir);
  committedFolders_.clear();
}

RotatePipeline::Turned RotatePipeline::Turn(const QString& path, int code, bool flush) {
  Turned out;
  QString error;
  try {
    struct stat st;
    const bool known = ::stat(os::PathBytes(path).constData(), &st) == 0;
    if (known) {
      out.size = st.st_size;
      out.mtimeNs = MtimeNs(st);
      out.inode = st.st_ino;
    }
    const QByteArray source = imaging::ReadWholeFile(path);
    // A hidden name that no listing of "*.jpg" shows, reserved so nothing else is replaced.
    out.staged = os::StagedFile(path, "turn");
    if (out.staged.IsOpen() && known) {
      // The original's owner where permitted, and its mode (set again at the commit).
      out.staged.TryOwner(st.st_uid, st.st_gid);
      out.staged.SetMode(st.st_mode);
    }
    // The turned file goes to the staging file as it is made: a worker holds no copy of it. The
    // turn runs to its end even when the writing failed, so that a file the turn refuses is
    // told as such before any trouble with the writing.
    bool written = out.staged.IsOpen();
    imaging::LosslessTransformTo(source, code, [&](const char* bytes, size_t n) {
      written = written && out.staged.Write(bytes, n);
      return true;
    });
    if (!written) {
      error = WriteErrorText(out.staged.Error());
    } else if (!flush) {
      // The disk writes it while the worker turns the next file; the commit waits for what is
      // left. Waiting here would leave this worker's core idle for the length of the writing.
      out.staged.StartWriteback();
    } else if (!out.staged.Flush()) {
      // The last files: their workers have nothing to turn next, so each waits for its own file
      // here, all at once, and the loop's commits of them are renames only.
      error = WriteErrorText(out.staged.Error());
    }
  } catch (const imaging::ImagingError& e) {
    error = e.Description();
  } catch (const std::bad_alloc&) {
    error = QStringLiteral("Out of memory");
  } catch (const std::exception& e) {
    error = QString::fromLocal8Bit(e.what());
  }
  if (!error.isEmpty()) throw imaging::ImagingError(error);  // the staging file goes with out
  return out;
}

RotatePipeline::Result RotatePipeline::Commit(int index, const pipeline::WhileWaiting& whileWaiting) {
  Result result;
  if (index < 0 || index >= Count()) {
    result.error = QStringLiteral("Invalid procedure call or argument");
    return result;
  }
  Turned item;
  try {
    item = pipeline_.Take(index, whileWaiting);
  } catch (const imaging::ImagingError& e) {
    result.error = e.Description();
    return result;
  } catch (const pipeline::Cancelled&) {
    // The wait was given up, or the pipeline stopped.
    result.cancelled = true;
    return result;
  } catch (const std::exception&) {
    // A file the loop has passed already.
    result.error = QStringLiteral("Invalid procedure call or argument");
    return result;
  }
  const QString& path = paths_[index];

  struct stat now;
  if (::stat(os::PathBytes(path).constData(), &now) != 0) {
    const int err = errno;
    result.error = err == ENOENT ? QString::fromLatin1(imaging::errors::kNotFound) : WriteErrorText(err);
    return result;
  }
  if (now.st_size != item.size || MtimeNs(now) != item.mtimeNs || now.st_ino != item.inode) {
    // The file was changed after its turn was made: turn what it holds now.
    item.staged.Discard();
    try {
      imaging::LosslessTransformFile(path, path, code_);
      result.ok = true;
    } catch (const imaging::ImagingError& e) {
      result.error = e.Description();
    } catch (const std::exception& e) {
      result.error = QString::fromLocal8Bit(e.what());
    }
    return result;
  }
  // The original's permission bits as they are now (its read-only state may have been cleared).
  if (!item.staged.SetMode(now.st_mode) || !item.staged.CommitUnflushedFolder()) {
    result.error = WriteErrorText(item.staged.Error());
    return result;
  }
  const QString dir = QFileInfo(path).absolutePath();
  if (!committedFolders_.contains(dir)) committedFolders_ << dir;
  result.ok = true;
  return result;
}

void RotatePipeline::Discard(int index) {
  if (index < 0 || index >= Count()) return;
  pipeline_.Skip(index);
}

void RotatePipeline::Stop() { pipeline_.Cancel(); }

QStringList RotatePipeline::StagingFiles() const {
  QStringList out;
  pipeline_.VisitReady([&](int, const Turned& t) {
    if (!t.staged.Path().isEmpty()) out << t.staged.Path();
  });
  return out;
}
