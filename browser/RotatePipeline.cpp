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

bool IsFullDisk(int err) { return err == ENOSPC || err == EDQUOT; }

// The bytes every rotate's turns in flight hold at most between them. A turn of a 12-megapixel
// photo is granted about 35 MB while it reads the file and then holds 15 to 20; this lets eight
// of them start at once, enough to keep the cores of a desktop busy (the writing to disk overlaps
// the turns), while a window, its pictures and a batch stay within a few hundred megabytes on a
// machine of any number of cores.
constexpr long long kTurnBudgetBytes = 300LL << 20;

}  // namespace

RotatePipeline::RotatePipeline(const QStringList& paths, int code, int threads, int lookahead)
    : paths_(paths),
      code_(code),
      threads_(Workers(threads, int(paths.size()))),
      lookahead_(lookahead > 0 ? lookahead : std::max(2, 3 * Workers(threads, int(paths.size())))) {
  // What a killed run staged in these folders goes before this run stages anything: nobody holds
  // it any more, whatever its age.
  QStringList folders;
  for (const QString& path : paths) {
    const QString dir = QFileInfo(path).absolutePath();
    if (!folders.contains(dir)) {
      folders << dir;
      os::RemoveStagingLeftovers(dir);
    }
  }
  StartFrom(0, paths.size() == 1);
}

RotatePipeline::~RotatePipeline() { Finish({}); }

pipeline::ByteBudget& RotatePipeline::TurnBudget() {
  static pipeline::ByteBudget* budget = new pipeline::ByteBudget(kTurnBudgetBytes);  // used to the very end
  return *budget;
}

void RotatePipeline::StartFrom(int first, bool alone) {
  first_ = first;
  alone_ = alone;
  givenUp_ = std::make_shared<std::atomic<bool>>(false);
  const int count = alone ? 1 : std::max(0, Count() - first);
  // The last files of the list: their workers have nothing to turn next and flush them at once.
  const int tail = Count() - threads_;
  pipeline_ = std::make_unique<Pipeline>(
      count,
      [paths = paths_, code = code_, first, tail, alone, flag = givenUp_](int k) {
        const int i = first + k;
        return Turn(paths[i], code, alone || i >= tail, &TurnBudget(), [flag] { return flag->load(); });
      },
      alone ? 1 : threads_, alone ? 1 : lookahead_);
}

void RotatePipeline::EndWork(const pipeline::WhileWaiting& whileWaiting) {
  if (!pipeline_) return;
  givenUp_->store(true);
  pipeline_->Cancel();
  pipeline_->WaitForWorkers(whileWaiting);
}

void RotatePipeline::Finish(const pipeline::WhileWaiting& whileWaiting) {
  stopped_ = true;
  EndWork(whileWaiting);
  // The renames of the batch made durable together, one flush per folder.
  for (const QString& dir : committedFolders_) os::SyncFolder(dir);
  committedFolders_.clear();
}

long long RotatePipeline::TurnBytes(const QString& path, long long size) {
  try {
    return size + imaging::TurnMemoryBytes(imaging::ProbeJpegFile(path, false), size);
  } catch (const imaging::ImagingError&) {
    return size;  // the turn refuses it with its own description
  }
}

RotatePipeline::Turned RotatePipeline::Turn(const QString& path, int code, bool flush, pipeline::ByteBudget* budget,
                                             const std::function<bool()>& giveUp) {
  Turned out;
  QString error;
  // The file as the turn finds it: a change after this is found at the commit, which then turns
  // what the file holds by then.
  struct stat st;
  const bool known = ::stat(os::PathBytes(path).constData(), &st) == 0;
  if (known) {
    out.size = st.st_size;
    out.mtimeNs = MtimeNs(st);
    out.inode = st.st_ino;
  }
  pipeline::ByteBudget::Share memory;
  if (budget) {
    memory = budget->Take(TurnBytes(path, known ? st.st_size : 0), giveUp);
    if (!memory.Held() && giveUp && giveUp()) throw pipeline::Cancelled();
  }
  try {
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
    imaging::LosslessTransformTo(
        source, code,
        [&](const char* bytes, size_t n) {
          written = written && out.staged.Write(bytes, n);
          return true;
        },
        // Read, the picture takes what it takes: the share gives back what its estimate held beyond.
        [&](int64_t held) { memory.ShrinkTo(int64_t(source.size()) + held); });
    if (!written && IsFullDisk(out.staged.Error())) {
      out.staged.Discard();
      out.fullDisk = true;
    } else if (!written) {
      error = WriteErrorText(out.staged.Error());
    } else if (!flush) {
      // The disk writes it while the worker turns the next file; the commit waits for what is
      // left. Waiting here would leave this worker's core idle for the length of the writing.
      out.staged.StartWriteback();
    } else if (!out.staged.Flush()) {
      // The last files: their workers have nothing to turn next, so each waits for its own file
      // here, all at once, and the loop's commits of them are renames only.
      if (IsFullDisk(out.staged.Error())) {
        out.staged.Discard();
        out.fullDisk = true;
      } else {
        error = WriteErrorText(out.staged.Error());
      }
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

RotatePipeline::Turned RotatePipeline::TakeTurn(int index, const pipeline::WhileWaiting& whileWaiting) {
  if (stopped_) throw pipeline::Cancelled();
  if (!pipeline_ || index >= first_ + pipeline_->Count()) {
    // The work under way ended before this file (a file tried alone): it starts again here.
    EndWork({});
    StartFrom(index, false);
  }
  return pipeline_->Take(index - first_, whileWaiting);
}

RotatePipeline::Result RotatePipeline::Commit(int index, const pipeline::WhileWaiting& whileWaiting) {
  Result result;
  if (index < 0 || index >= Count() || index < first_) {
    result.error = QStringLiteral("Invalid procedure call or argument");
    return result;
  }
  const QString& path = paths_[index];
  for (;;) {
    Turned item;
    try {
      item = TakeTurn(index, whileWaiting);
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
    int fullDisk = item.fullDisk ? ENOSPC : 0;
    if (!fullDisk) {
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
      if (item.staged.SetMode(now.st_mode) && item.staged.CommitUnflushedFolder()) {
        const QString dir = QFileInfo(path).absolutePath();
        if (!committedFolders_.contains(dir)) committedFolders_ << dir;
        result.ok = true;
        return result;
      }
      if (!IsFullDisk(item.staged.Error())) {
        result.error = WriteErrorText(item.staged.Error());
        return result;
      }
      fullDisk = item.staged.Error();
      item.staged.Discard();
    }
    if (alone_) {
      // It does not fit even with nothing else under way.
      result.error = WriteErrorText(fullDisk);
      return result;
    }
    // Other turns were written beside it or staged ahead: they are given up (their staging files
    // go) and it is written again alone, the files before it being in place by now.
    EndWork(whileWaiting);
    StartFrom(index, true);
  }
}

void RotatePipeline::Discard(int index) {
  if (index < 0 || index >= Count() || !pipeline_ || index < first_) return;
  // A file beyond the work under way has no turn made yet: the work starts again after it.
  if (index < first_ + pipeline_->Count()) pipeline_->Skip(index - first_);
}

void RotatePipeline::Stop() {
  stopped_ = true;
  if (!pipeline_) return;
  givenUp_->store(true);
  pipeline_->Cancel();
}

QStringList RotatePipeline::StagingFiles() const {
  QStringList out;
  if (!pipeline_) return out;
  pipeline_->VisitReady([&](int, const Turned& t) {
    if (!t.staged.Path().isEmpty()) out << t.staged.Path();
  });
  return out;
}
