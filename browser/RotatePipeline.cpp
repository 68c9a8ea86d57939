#include "browser/RotatePipeline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/imaging/Codec.h"
#include "platform/os/FileName.h"
#include "platform/os/FileTransfer.h"

namespace {

QByteArray Enc(const QString& p) { return os::PathBytes(p); }

QString WriteErrorText(int err) {
  if (err == ENOSPC || err == EDQUOT) return QStringLiteral("Disk full");
  if (err == EACCES || err == EPERM || err == EROFS) return QString::fromLatin1(imaging::errors::kPermission);
  if (err == ENOENT || err == ENOTDIR) return QString::fromLatin1(imaging::errors::kNotFound);
  return QString::fromLatin1(imaging::errors::kCannotWrite);
}

long long MtimeNs(const struct stat& st) {
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

}  // namespace

RotatePipeline::RotatePipeline(const QStringList& paths, int code, int threads, int lookahead) : code_(code) {
  items_.resize(size_t(paths.size()));
  for (int i = 0; i < paths.size(); ++i) items_[size_t(i)].path = paths[i];
  int n = threads > 0 ? threads : std::max(1, QThread::idealThreadCount());
  n = std::min(n, int(paths.size()));
  lookahead_ = lookahead > 0 ? lookahead : std::max(2, 2 * n);
  workers_.reserve(size_t(n));
  for (int i = 0; i < n; ++i) workers_.emplace_back([this] { Work(); });
}

RotatePipeline::~RotatePipeline() {
  Stop();
  for (std::thread& t : workers_)
    if (t.joinable()) t.join();
  // Workers that were turning when the stop came have removed their own staging files.
}

void RotatePipeline::Turn(Item& item, QString* staged, QString* error, long long* size, long long* mtimeNs,
                          unsigned long long* inode) {
  // Runs without the lock: only item.path is read, and it never changes.
  const QString path = item.path;
  QString stage;
  try {
    struct stat st;
    if (::stat(Enc(path).constData(), &st) == 0) {
      *size = st.st_size;
      *mtimeNs = MtimeNs(st);
      *inode = st.st_ino;
    }
    const QByteArray turned = imaging::LosslessTransform(imaging::ReadWholeFile(path), code_);
    // A hidden name that no listing of "*.jpg" shows, reserved so nothing else is replaced.
    const QFileInfo fi(path);
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      stage = fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".lumora-turn-") +
              QString::number(QRandomGenerator::global()->generate64(), 36);
      fd = ::open(Enc(stage).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
      const int err = errno;
      stage.clear();
      *error = WriteErrorText(err);
      return;
    }
    ::close(fd);
    imaging::WriteFileAtomically(stage, turned, path);
    *staged = stage;
  } catch (const imaging::ImagingError& e) {
    *error = e.Description();
  } catch (const std::bad_alloc&) {
    *error = QStringLiteral("Out of memory");
  } catch (const std::exception& e) {
    *error = QString::fromLocal8Bit(e.what());
  }
  if (staged->isEmpty() && !stage.isEmpty()) ::unlink(Enc(stage).constData());
  if (staged->isEmpty() && error->isEmpty()) *error = QString::fromLatin1(imaging::errors::kCannotWrite);
}

void RotatePipeline::RemoveStaged(Item& item) {
  if (!item.staged.isEmpty()) ::unlink(Enc(item.staged).constData());
  item.staged.clear();
}

void RotatePipeline::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  const int count = int(items_.size());
  for (;;) {
    workAvailable_.wait(lock, [&] {
      return stopping_ || nextToStart_ >= count || nextToStart_ < consumer_ + lookahead_;
    });
    if (stopping_ || nextToStart_ >= count) return;
    Item& item = items_[size_t(nextToStart_++)];
    if (item.state != State::Waiting) continue;  // the loop took or dropped it already
    item.state = State::Running;
    lock.unlock();
    QString staged, error;
    long long size = -1, mtime = 0;
    unsigned long long inode = 0;
    Turn(item, &staged, &error, &size, &mtime, &inode);
    lock.lock();
    if (item.dropped || stopping_) {
      if (!staged.isEmpty()) ::unlink(Enc(staged).constData());
      item.state = State::Done;
    } else if (!staged.isEmpty()) {
      item.state = State::Ready;
      item.staged = staged;
      item.size = size;
      item.mtimeNs = mtime;
      item.inode = inode;
    } else {
      item.state = State::Failed;
      item.error = error;
    }
    itemDone_.notify_all();
  }
}

RotatePipeline::Result RotatePipeline::Commit(int index, const std::function<void()>& whileWaiting) {
  Result result;
  if (index < 0 || index >= Count()) {
    result.error = QStringLiteral("Invalid procedure call or argument");
    return result;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  consumer_ = std::max(consumer_, index);
  workAvailable_.notify_all();
  Item& item = items_[size_t(index)];
  // The workers take the files in order and the window of files they may take now reaches this
  // one, so it is turned by one of them; the loop only waits.
  const auto settled = [&] { return item.state != State::Waiting && item.state != State::Running; };
  while (!itemDone_.wait_for(lock, std::chrono::milliseconds(20), settled)) {
    if (whileWaiting) {
      lock.unlock();
      whileWaiting();
      lock.lock();
    }
  }
  consumer_ = std::max(consumer_, index + 1);
  workAvailable_.notify_all();
  if (item.state == State::Failed) {
    item.state = State::Done;
    result.error = item.error;
    return result;
  }
  if (item.state != State::Ready) {
    result.error = QStringLiteral("Invalid procedure call or argument");
    return result;
  }
  const QString path = item.path;
  const QString staged = item.staged;
  const long long size = item.size, mtime = item.mtimeNs;
  const unsigned long long inode = item.inode;
  item.staged.clear();
  item.state = State::Done;
  lock.unlock();

  struct stat now;
  if (::stat(Enc(path).constData(), &now) != 0) {
    const int err = errno;
    ::unlink(Enc(staged).constData());
    result.error = err == ENOENT ? QString::fromLatin1(imaging::errors::kNotFound) : WriteErrorText(err);
    return result;
  }
  if (now.st_size != size || MtimeNs(now) != mtime || now.st_ino != inode) {
    // The file was changed after its turn was made: turn what it holds now.
    ::unlink(Enc(staged).constData());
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
  ::chmod(Enc(staged).constData(), now.st_mode & 07777);
  if (::rename(Enc(staged).constData(), Enc(path).constData()) != 0) {
    const int err = errno;
    ::unlink(Enc(staged).constData());
    result.error = WriteErrorText(err);
    return result;
  }
  os::SyncFolder(QFileInfo(path).absolutePath());
  result.ok = true;
  return result;
}

void RotatePipeline::Discard(int index) {
  if (index < 0 || index >= Count()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  Item& item = items_[size_t(index)];
  switch (item.state) {
    case State::Waiting:
    case State::Failed:
      item.state = State::Done;
      break;
    case State::Running:
      item.dropped = true;
      break;
    case State::Ready:
      RemoveStaged(item);
      item.state = State::Done;
      break;
    case State::Done:
      break;
  }
  consumer_ = std::max(consumer_, index + 1);
  workAvailable_.notify_all();
}

void RotatePipeline::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopping_ = true;
  for (Item& item : items_) {
    if (item.state == State::Running) {
      item.dropped = true;
    } else if (item.state != State::Done) {
      RemoveStaged(item);
      item.state = State::Done;
    }
  }
  workAvailable_.notify_all();
}

QStringList RotatePipeline::StagingFiles() const {
  std::lock_guard<std::mutex> lock(mutex_);
  QStringList out;
  for (const Item& item : items_)
    if (!item.staged.isEmpty()) out << item.staged;
  return out;
}
