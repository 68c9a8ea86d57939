#include "platform/os/FileTransfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/FileName.h"

namespace os {

namespace {

QByteArray Enc(const QString& p) { return PathBytes(p); }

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

// A hidden name in the destination folder that cannot match "*.jpg" and so never shows in a
// listing, even when a killed copy leaves it behind.
QString TempNameFor(const QString& dir, const QString& name) {
  const quint32 r = QRandomGenerator::global()->generate();
  return dir + '.' + name + QStringLiteral(".lumora-part-") + QString::number(r, 36);
}

bool WriteAll(int fd, const char* data, size_t n, int* err) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      *err = errno;
      return false;
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Copies source's bytes, permission bits and times into a fresh temporary file of dir and syncs
// it. Returns the temporary path, or "" with *err set (no temporary file left behind).
QString CopyToTemp(const QString& source, const QString& dir, const QString& name, int* err) {
  Fd in(::open(Enc(source).constData(), O_RDONLY | O_CLOEXEC));
  if (in.fd < 0) {
    *err = errno;
    return QString();
  }
  struct stat st;
  if (::fstat(in.fd, &st) != 0) {
    *err = errno;
    return QString();
  }
  if (!S_ISREG(st.st_mode)) {
    *err = EISDIR;
    return QString();
  }
  QString temp;
  int outFd = -1;
  for (int attempt = 0; attempt < 100 && outFd < 0; ++attempt) {
    temp = TempNameFor(dir, name);
    outFd = ::open(Enc(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (outFd < 0 && errno != EEXIST) {
      *err = errno;
      return QString();
    }
  }
  if (outFd < 0) {
    *err = EEXIST;
    return QString();
  }
  Fd out(outFd);
  bool ok = true;
  std::vector<char> buffer(1 << 20);
  for (;;) {
    ssize_t r = ::read(in.fd, buffer.data(), buffer.size());
    if (r < 0) {
      if (errno == EINTR) continue;
      *err = errno;
      ok = false;
      break;
    }
    if (r == 0) break;
    if (!WriteAll(out.fd, buffer.data(), static_cast<size_t>(r), err)) {
      ok = false;
      break;
    }
  }
  if (ok && ::fchmod(out.fd, st.st_mode & 07777) != 0) {
    *err = errno;
    ok = false;
  }
  if (ok) {
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.fd, times);  // a file system without times still gets the copy
  }
  if (ok && ::fsync(out.fd) != 0) {
    *err = errno;
    ok = false;
  }
  if (ok && ::close(out.Release()) != 0) {
    *err = errno;
    ok = false;
  }
  if (!ok) {
    ::unlink(Enc(temp).constData());
    return QString();
  }
  return temp;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

QString ErrorText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

void SyncFolder(const QString& dir) {
  int fd = ::open(Enc(dir.isEmpty() ? QStringLiteral(".") : dir).constData(),
                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool RenameNoReplace(const QString& from, const QString& to, int* err) {
  const QByteArray f = Enc(from), t = Enc(to);
  if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0) return true;
  int e = errno;
  if (e != EINVAL && e != ENOSYS && e != ENOTSUP) {
    *err = e;
    return false;
  }
  // The file system cannot rename without replacing: a hard link fails on an existing name.
  if (::link(f.constData(), t.constData()) == 0) {
    if (::unlink(f.constData()) != 0) {
      // Both names now hold the file; take the new one back so the file stays where it was.
      e = errno;
      ::unlink(t.constData());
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
  if (::lstat(t.constData(), &st) == 0) {
    *err = EEXIST;
    return false;
  }
  if (::rename(f.constData(), t.constData()) != 0) {
    *err = errno;
    return false;
  }
  return true;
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
  if (::lstat(Enc(source).constData(), &src) != 0) {
    *error = ErrorText(errno);
    return false;
  }
  if (!S_ISREG(src.st_mode)) {
    *error = QStringLiteral("Not a regular file");
    return false;
  }
  struct stat dst;
  if (::stat(Enc(dir).constData(), &dst) != 0 || !S_ISDIR(dst.st_mode)) {
    *error = QStringLiteral("Destination directory not found");
    return false;
  }

  bool replace = false;
  struct stat existing;
  if (::lstat(Enc(target).constData(), &existing) == 0) {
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
    bool renamed = replace ? ::rename(Enc(source).constData(), Enc(target).constData()) == 0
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

  // A copy, or a move to another file system: copy into a temporary file, sync, rename into
  // place, and only then remove the source.
  QString temp = CopyToTemp(source, dir, name, &err);
  if (temp.isEmpty()) {
    *error = ErrorText(err);
    return false;
  }
  bool placed = replace ? ::rename(Enc(temp).constData(), Enc(target).constData()) == 0
                        : RenameNoReplace(temp, target, &err);
  if (!placed) {
    if (replace) err = errno;
    ::unlink(Enc(temp).constData());
    if (err == EEXIST)
      return TransferFile(source, destinationDir, move, onConflict, error, skipped, cancelled);
    *error = ErrorText(err);
    return false;
  }
  SyncFolder(dir);
  if (move) {
    if (::unlink(Enc(source).constData()) != 0) {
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
