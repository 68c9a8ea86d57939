#include "platform/os/StagedFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/os/FileName.h"
#include "platform/os/FileTransfer.h"

namespace os {

namespace {

// The longest part of the target's name a staging name carries.
constexpr int kStagingNameBytes = 96;

// ".<name>.lumora-<kind>-<random>": a hidden name ending in the staging suffix, of the given kind
// or (kind null) of any.
bool IsStagingName(const char* name, const char* kind) {
  static const QRegularExpression suffix(QStringLiteral("\\.lumora-([a-z]+)-[0-9a-z]+$"));
  if (name[0] != '.') return false;
  const QRegularExpressionMatch m = suffix.match(QString::fromLatin1(name));
  return m.hasMatch() && (!kind || m.capturedView(1) == QLatin1String(kind));
}

// Removes those of the names in dir that are staging files of kind (any when null), that nobody
// holds and are ours. names: as read from dir, or null to read dir here. The lock tells a
// leftover from work in progress by its maker, alive or gone, not by its age: the kernel lets it
// go with the maker's last descriptor, however the maker ended (SIGKILL included), and a pid
// used again by another process holds nothing.
int RemoveUnheldStaging(const QString& dir, const std::vector<QByteArray>* names, const char* kind) {
  const int dirFd = ::open(PathBytes(dir.isEmpty() ? QStringLiteral(".") : dir).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return 0;
  std::vector<QByteArray> candidates;
  DIR* d = nullptr;
  if (names) {
    for (const QByteArray& name : *names)
      if (IsStagingName(name.constData(), kind)) candidates.push_back(name);
  } else {
    d = ::fdopendir(dirFd);
    if (!d) {
      ::close(dirFd);
      return 0;
    }
    while (const dirent* e = ::readdir(d))
      if (IsStagingName(e->d_name, kind)) candidates.emplace_back(e->d_name);
  }
  int removed = 0;
  for (const QByteArray& name : candidates) {
    const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held, named;
    // Held by a live staging (its lock), not made by this user, or no longer the file of that
    // name: leave it. Where the file system has no locks the flock fails and nothing is taken.
    const bool stale = ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
                       ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                       ::fstatat(dirFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                       named.st_dev == held.st_dev && named.st_ino == held.st_ino;
    if (stale && ::unlinkat(dirFd, name.constData(), 0) == 0) ++removed;
    ::close(fd);
  }
  if (d) ::closedir(d);  // closes dirFd too
  else ::close(dirFd);
  return removed;
}

}  // namespace

QString ShortName(const QString& name, int maxBytes) {
  const QByteArray encoded = PathBytes(name);
  if (encoded.size() <= maxBytes) return name;
  const QString hash =
      QString::fromLatin1(QCryptographicHash::hash(encoded, QCryptographicHash::Sha1).toHex().left(16));
  const int room = std::max(0, maxBytes - 1 - int(hash.size()));
  QString head;
  for (int i = 0; i < name.size();) {
    const int step = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
    const QString next = head + name.mid(i, step);
    if (PathBytes(next).size() > room) break;
    head = next;
    i += step;
  }
  return head + QLatin1Char('~') + hash;
}

StagedFile::StagedFile(const QString& target, const char* kind, mode_t createMode) : target_(target) {
  const QFileInfo fi(target);
  const QString prefix = fi.absolutePath() + QStringLiteral("/.") + ShortName(fi.fileName(), kStagingNameBytes) +
                         QStringLiteral(".lumora-") + QLatin1String(kind) + QLatin1Char('-');
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString candidate = prefix + QString::number(QRandomGenerator::global()->generate64(), 36);
    const int fd = ::open(PathBytes(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
    if (fd < 0) {
      err_ = errno;
      if (err_ == EEXIST) continue;
      return;
    }
    // Held until the file is committed or removed: the cleaning never takes a held file. Between
    // the open and the lock a cleaner may have taken the new file for a leftover: it then holds
    // the lock (the flock fails) or has already removed it (no link left); either way the file
    // is given up and another name tried. Where the file system has no locks, the cleaning's
    // own flock fails as well and it takes nothing.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      ::close(fd);
      continue;
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_nlink == 0) {
      ::close(fd);
      continue;
    }
    fd_ = fd;
    path_ = candidate;
    err_ = 0;
    return;
  }
}

StagedFile::~StagedFile() { Discard(); }

StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)),
      path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      err_(other.err_),
      flushed_(other.flushed_),
      committed_(other.committed_) {
  other.path_.clear();
}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    Discard();
    target_ = std::move(other.target_);
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
    err_ = other.err_;
    flushed_ = other.flushed_;
    committed_ = other.committed_;
    other.path_.clear();
  }
  return *this;
}

void StagedFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool StagedFile::Write(const char* data, size_t size) {
  if (fd_ < 0) return false;
  while (size > 0) {
    const ssize_t w = ::write(fd_, data, size);
    if (w < 0) {
      if (errno == EINTR) continue;
      err_ = errno;
      return false;
    }
    if (w == 0) {
      err_ = ENOSPC;
      return false;
    }
    data += w;
    size -= size_t(w);
  }
  flushed_ = false;
  return true;
}

bool StagedFile::CopyFrom(int sourceFd) {
  std::vector<char> buffer(size_t(1) << 20);
  for (;;) {
    const ssize_t r = ::read(sourceFd, buffer.data(), buffer.size());
    if (r < 0) {
      if (errno == EINTR) continue;
      err_ = errno;
      return false;
    }
    if (r == 0) return true;
    if (!Write(buffer.data(), size_t(r))) return false;
  }
}

bool StagedFile::SetMode(mode_t mode) {
  if (fd_ < 0) return false;
  if (::fchmod(fd_, mode & 07777) != 0) {
    err_ = errno;
    return false;
  }
  return true;
}

void StagedFile::TryOwner(uid_t uid, gid_t gid) {
  if (fd_ >= 0 && ::fchown(fd_, uid, gid) != 0) {
    // Not permitted: the file stays ours, with our group.
  }
}

bool StagedFile::Flush() {
  if (fd_ < 0) return false;
  if (!flushed_ && ::fsync(fd_) != 0) {
    err_ = errno;
    return false;
  }
  flushed_ = true;
  return true;
}

void StagedFile::StartWriteback() {
  if (fd_ >= 0 && !flushed_) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool StagedFile::Commit(const QString& as) {
  if (!CommitUnflushedFolder(as)) return false;
  SyncFolder(QFileInfo(as.isEmpty() ? target_ : as).absolutePath());
  return true;
}

bool StagedFile::CommitUnflushedFolder(const QString& as) {
  if (fd_ < 0 || !Flush()) return false;
  const QString to = as.isEmpty() ? target_ : as;
  if (::rename(PathBytes(path_).constData(), PathBytes(to).constData()) != 0) {
    err_ = errno;
    return false;
  }
  committed_ = true;
  Close();
  return true;
}

bool StagedFile::CommitNoReplace(const QString& as) {
  if (fd_ < 0 || !Flush()) return false;
  const QString to = as.isEmpty() ? target_ : as;
  int err = 0;
  if (!RenameNoReplace(path_, to, &err)) {
    err_ = err;
    return false;
  }
  committed_ = true;
  Close();
  SyncFolder(QFileInfo(to).absolutePath());
  return true;
}

void StagedFile::Discard() {
  if (!committed_ && !path_.isEmpty()) ::unlink(PathBytes(path_).constData());
  path_.clear();
  Close();
}

StagedFile StageReplacement(const QString& path, const char* data, size_t size, const QString& modeFrom,
                            const char* kind) {
  return StageReplacementWriting(path, [&](StagedFile& f) { return f.Write(data, size); }, modeFrom, kind);
}

StagedFile StageReplacementWriting(const QString& path, const std::function<bool(StagedFile&)>& fill,
                                   const QString& modeFrom, const char* kind) {
  const QString target = QFileInfo(path).absoluteFilePath();
  struct stat st;
  bool haveMode = false;
  if (!modeFrom.isEmpty() && ::stat(PathBytes(modeFrom).constData(), &st) == 0) haveMode = true;
  else if (::stat(PathBytes(target).constData(), &st) == 0) haveMode = true;

  StagedFile staged(target, kind, haveMode ? 0600 : 0666);
  bool ok = staged.IsOpen();
  if (ok && haveMode) {
    staged.TryOwner(st.st_uid, st.st_gid);
    ok = staged.SetMode(st.st_mode);
  }
  ok = ok && fill(staged) && staged.Flush();
  if (!ok) staged.Discard();  // closed and removed; Error() keeps why
  return staged;
}

bool ReplaceFileWith(const QString& path, const char* data, size_t size, const QString& modeFrom, int* err) {
  return ReplaceFileWriting(path, [&](StagedFile& f) { return f.Write(data, size); }, modeFrom, err);
}

bool ReplaceFileWriting(const QString& path, const std::function<bool(StagedFile&)>& fill, const QString& modeFrom,
                        int* err) {
  RemoveStaleStaging(QFileInfo(path).absolutePath(), "save");
  StagedFile staged = StageReplacementWriting(path, fill, modeFrom);
  const bool ok = staged.IsOpen() && staged.Commit();
  if (!ok) *err = staged.Error() ? staged.Error() : EIO;
  return ok;
}

int RemoveStagingLeftovers(const QString& dir) { return RemoveUnheldStaging(dir, nullptr, nullptr); }

int RemoveStagingLeftovers(const QString& dir, const std::vector<QByteArray>& names) {
  // A folder without leftovers, the usual case, is not even opened.
  if (std::none_of(names.begin(), names.end(), [](const QByteArray& n) { return IsStagingName(n.constData(), nullptr); }))
    return 0;
  return RemoveUnheldStaging(dir, &names, nullptr);
}

int RemoveStaleStaging(const QString& dir, const char* kind) { return RemoveUnheldStaging(dir, nullptr, kind); }

}  // namespace os
