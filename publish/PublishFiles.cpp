/*
 * Copies a file's bytes and mode into a staged file that replaces the target only at commit, and
 * answers path questions from stat data; failures come back as return values.
 */
#include "publish/PublishFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/FileName.h"
#include "platform/os/FileTransfer.h"
#include "platform/os/StagedFile.h"

namespace publishfiles {

bool CopyOver(const QString& source, const QString& target, QString* error) {
  // Non-blocking, so that a pipe of that name cannot hold the run up; only a file is copied.
  const int fd = ::open(os::PathBytes(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (error) *error = os::ErrorText(errno);
    return false;
  }
  struct stat src, old;
  if (::fstat(fd, &src) != 0 || !S_ISREG(src.st_mode)) {
    ::close(fd);
    if (error) *error = QStringLiteral("Not a regular file");
    return false;
  }
  // The mask drops the file type and keeps the permission and special bits: 0100644 becomes 0644.
  mode_t mode = src.st_mode & 07777;
  if (::stat(os::PathBytes(target).constData(), &old) == 0) mode = old.st_mode & 07777;
  os::StagedFile staged(target, "copy");
  // The chain stops at the first failure, so Commit is reached only with the bytes and mode in
  // place.
  bool ok = staged.IsOpen() && staged.CopyFrom(fd) && staged.SetMode(mode) && staged.Commit();
  const int err = staged.Error();
  ::close(fd);
  if (!ok && error) *error = os::ErrorText(err ? err : EIO);
  return ok;
}

bool SameFile(const QString& a, const QString& b) {
  struct stat sa, sb;
  // Inode numbers repeat across devices, so both must match; a path that cannot be examined gives
  // false.
  return os::StatPath(a, &sa) && os::StatPath(b, &sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool IsFile(const QString& path) { return os::IsRegularFile(path); }

long long FileBytes(const QString& path) {
  struct stat st;
  if (!os::StatPath(path, &st) || !S_ISREG(st.st_mode)) return -1;
  return (long long)st.st_size;
}

}  // namespace publishfiles
