#include "platform/os/FileTransfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/FileName.h"
#include "platform/os/StagedFile.h"

namespace os {

namespace {

// Closes a descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Release() {
    int f = fd;
    fd = -1;
    return f;
  }
};

// Copies source's bytes, permission bits and times into the staging file and flushes it.
// False with *err set.
bool CopyInto(const QString& source, StagedFile* out, int* err) {
  Fd in(::open(PathBytes(source).constData(), O_RDONLY | O_CLOEXEC));
  if (in.fd < 0) {
    *err = errno;
    return false;
  }
  struct stat st;
  if (::fstat(in.fd, &st) != 0) {
    *err = errno;
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *err = EISDIR;
    return false;
  }
  if (!out->IsOpen() || !out->CopyFrom(in.fd) || !out->SetMode(st.st_mode)) {
    *err = out->Error();
    return false;
  }
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::futimens(out->Fd(), times);  // a file system without times still gets the copy
  if (!out->Flush()) {
    *err = out->Error();
    return false;
  }
  return true;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

QString ErrorText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

void SyncFolder(const QString& dir) {
  int fd = ::open(PathBytes(dir.isEmpty() ? QStringLiteral(".") : dir).constData(),
                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

namespace {

// Both forms of the no-replace rename: from and to name files relative to their folders
// (AT_FDCWD for whole paths).
bool RenameNoReplaceAt(int fromDir, const char* f, int toDir, const char* t, int* err) {
  if (::renameat2(fromDir, f, toDir, t, RENAME_NOREPLACE) == 0) return true;
  int e = errno;
  if (e != EINVAL && e != ENOSYS && e != ENOTSUP) {
    *err = e;
    return false;
  }
  // The file system cannot rename without replacing: a hard link fails on an existing name.
  if (::linkat(fromDir, f, toDir, t, 0) == 0) {
    if (::unlinkat(fromDir, f, 0) != 0) {
      // Both names now hold the file; take the new one back so the file stays where it was.
      e = errno;
      ::unlinkat(toDir, t, 0);
      *err = e;
      return false;
    }
    return true;
  }
  e = errno;
  if (e == EEXIST) {
    *err = e;
    return false;
  }
  // No hard links either (FAT and the like): test, then rename. The window between the two is
  // the best such a file system allows.
  struct stat st;
  if (::fstatat(toDir, t, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    *err = EEXIST;
    return false;
  }
  if (::renameat(fromDir, f, toDir, t) != 0) {
    *err = errno;
    return false;
  }
  return true;
}

}  // namespace

bool RenameNoReplace(const QString& from, const QString& to, int* err) {
  return RenameNoReplaceAt(AT_FDCWD, PathBytes(from).constData(), AT_FDCWD, PathBytes(to).constData(), err);
}

Folder::Folder(const QString& dir) {
  // A path handle needs only the right to pass through the folder, as renaming by path does.
  fd_ = ::open(PathBytes(dir.isEmpty() ? QStringLiteral(".") : dir).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) err_ = errno;
}

Folder::~Folder() {
  if (fd_ >= 0) ::close(fd_);
}

bool Folder::Name(const QString& name, NameBytes* bytes) const {
  if (fd_ < 0) {
    errno = err_;
    return false;
  }
  qsizetype size = PathBytesInto(name, bytes->small, qsizetype(sizeof bytes->small));
  if (size >= 0) {
    bytes->data = bytes->small;
  } else {
    bytes->large = PathBytes(name);
    bytes->data = bytes->large.constData();
    size = bytes->large.size();
  }
  const char* b = bytes->data;
  if (size == 0 || (b[0] == '.' && (size == 1 || (size == 2 && b[1] == '.'))) || std::memchr(b, '/', size_t(size))) {
    errno = EINVAL;
    return false;
  }
  return true;
}

bool Folder::Stat(const QString& name, struct stat* st) const {
  NameBytes n;
  return Name(name, &n) && ::fstatat(fd_, n.data, st, 0) == 0;
}

bool Folder::Chmod(const QString& name, mode_t mode) const {
  NameBytes n;
  return Name(name, &n) && ::fchmodat(fd_, n.data, mode, 0) == 0;
}

bool Folder::RenameNoReplace(const QString& from, const QString& to, int* err) const {
  NameBytes f, t;
  if (!Name(from, &f) || !Name(to, &t)) {
    *err = errno;
    return false;
  }
  return RenameNoReplaceAt(fd_, f.data, fd_, t.data, err);
}

// A path handle cannot be flushed itself; the folder it holds is opened for reading through it.
int Folder::OpenForFlush() const { return fd_ < 0 ? -1 : ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

void Folder::SyncInBackground() const {
  const int fd = OpenForFlush();
  if (fd < 0) return;
  QThreadPool::globalInstance()->start([fd] {
    ::fsync(fd);
    ::close(fd);
  });
}

bool TransferFile(const QString& source, const QString& destinationDir, bool move,
                  const ConflictCallback& onConflict, QString* error, bool* skipped, bool* cancelled) {
  *skipped = false;
  *cancelled = false;
  error->clear();
  QString dir = destinationDir;
  if (!dir.endsWith('/')) dir += '/';
  const QString name = QFileInfo(source).fileName();
  const QString target = dir + name;
  const QString sourceDir = QFileInfo(source).absolutePath();

  struct stat src;
  if (::lstat(PathBytes(source).constData(), &src) != 0) {
    *error = ErrorText(errno);
    return false;
  }
  if (!S_ISREG(src.st_mode)) {
    *error = QStringLiteral("Not a regular file");
    return false;
  }
  struct stat dst;
  if (::stat(PathBytes(dir).constData(), &dst) != 0 || !S_ISDIR(dst.st_mode)) {
    *error = QStringLiteral("Destination directory not found");
    return false;
  }

  bool replace = false;
  struct stat existing;
  if (::lstat(PathBytes(target).constData(), &existing) == 0) {
    if (SameFile(existing, src)) {
      *error = QStringLiteral("The source and destination file are the same");
      return false;
    }
    ConflictChoice c = onConflict ? onConflict(source, target) : ConflictChoice::Skip;
    if (c == ConflictChoice::Cancel) {
      *cancelled = true;
      return false;
    }
    if (c == ConflictChoice::Skip) {
      *skipped = true;
      return false;
    }
    if (S_ISDIR(existing.st_mode)) {
      *error = QStringLiteral("A folder of that name exists at the destination");
      return false;
    }
    replace = true;
  }

  int err = 0;
  if (move) {
    // Within one file system a move is one atomic rename.
    bool renamed = replace ? ::rename(PathBytes(source).constData(), PathBytes(target).constData()) == 0
                           : RenameNoReplace(source, target, &err);
    if (!renamed && replace) err = errno;
    if (renamed) {
      SyncFolder(dir);
      SyncFolder(sourceDir);
      return true;
    }
    if (err == EEXIST) {
      // The name appeared after the question; ask again rather than overwrite.
      return TransferFile(source, destinationDir, move, onConflict, error, skipped, cancelled);
    }
    if (err != EXDEV) {
      *error = ErrorText(err);
      return false;
    }
  }

  // A copy, or a move to another file system: copy into a staging file beside the target,
  // flush, rename into place, and only then remove the source.
  {
    StagedFile temp(target, "part");
    if (!CopyInto(source, &temp, &err)) {
      *error = ErrorText(err ? err : EIO);
      return false;
    }
    if (!(replace ? temp.Commit() : temp.CommitNoReplace())) {
      err = temp.Error();
      temp.Discard();
      if (err == EEXIST)
        return TransferFile(source, destinationDir, move, onConflict, error, skipped, cancelled);
      *error = ErrorText(err);
      return false;
    }
  }
  if (move) {
    if (::unlink(PathBytes(source).constData()) != 0) {
      // The copy is whole at the destination; the source stays too. Report it, lose nothing.
      *error = QStringLiteral("Copied, but the original could not be removed: ") + ErrorText(errno);
      return false;
    }
    SyncFolder(sourceDir);
  }
  return true;
}

TransferResult TransferFiles(const QStringList& sources, const QString& destinationDir, bool move,
                             const ConflictCallback& onConflict) {
  TransferResult result;
  for (const QString& s : sources) {
    QString error;
    bool skipped = false, cancelled = false;
    if (TransferFile(s, destinationDir, move, onConflict, &error, &skipped, &cancelled)) {
      result.done << s;
    } else if (cancelled) {
      result.cancelled = true;
      break;
    } else if (skipped) {
      result.skipped << s;
    } else {
      result.failed.push_back({s, error});
    }
  }
  return result;
}

}  // namespace os
