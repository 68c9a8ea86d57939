#include "platform/os/Trash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/FileName.h"
#include "platform/os/FileTransfer.h"
#include "platform/os/StagedFile.h"

namespace os {

namespace {

const QString kInfoSuffix = QStringLiteral(".trashinfo");
// A trashed file's name leaves room for its record's suffix within the 255 bytes of a name.
constexpr int kTrashNameBytes = 255 - 10;

// The n-th name tried for a file in the trash: its own name, then "stem (n).suffix". A name too
// long to carry the record's suffix is shortened (see ShortName); the record keeps the original
// path, so a restore gives the file its own name back.
QString TrashName(const QString& name, const QString& stem, const QString& suffix, int n) {
  const bool split = !stem.isEmpty() && !suffix.isEmpty();
  const QString counter = n > 1 ? QStringLiteral(" (%1)").arg(n) : QString();
  const QString tail = counter + (split ? '.' + suffix : QString());
  const QString head = split || n > 1 ? (stem.isEmpty() ? name : stem) : name;
  if (PathBytes(head + tail).size() <= kTrashNameBytes) return head + tail;
  const int tailBytes = int(PathBytes(tail).size());
  if (tailBytes > kTrashNameBytes / 2) return ShortName(head + tail, kTrashNameBytes);
  return ShortName(head, kTrashNameBytes - tailBytes) + tail;
}

QString HomeTrash() {
  QString data = qEnvironmentVariable("XDG_DATA_HOME");
  if (data.isEmpty() || !data.startsWith('/')) data = QDir::homePath() + "/.local/share";
  return QDir::cleanPath(data) + "/Trash";
}

// A trash folder with its files/ and info/ made when missing. `strict` applies the checks a
// shared volume's trash needs: a real folder (no symbolic link) owned by the user, on the volume.
bool EnsureTrash(const QString& trash, bool strict, dev_t volume) {
  if (strict) {
    if (::mkdir(PathBytes(trash).constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    if (::lstat(PathBytes(trash).constData(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || st.st_dev != volume) return false;
  } else if (!QDir().mkpath(trash)) {
    return false;
  }
  for (const char* sub : {"/files", "/info"}) {
    const QByteArray p = PathBytes(trash + QLatin1String(sub));
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    if (::stat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  }
  return true;
}

// The top folder of the volume holding dir: the highest ancestor still on the same device.
QString TopDirOf(const QString& dir, dev_t volume) {
  QString current = QDir::cleanPath(dir);
  while (current != QLatin1String("/")) {
    QString parent = QFileInfo(current).path();
    struct stat st;
    if (::stat(PathBytes(parent).constData(), &st) != 0 || st.st_dev != volume) return current;
    current = parent;
  }
  return current;
}

QString TrashFor(const QString& absolutePath, QString* topDir) {
  topDir->clear();
  const QString dir = QFileInfo(absolutePath).path();
  struct stat fileDir;
  if (::stat(PathBytes(dir).constData(), &fileDir) != 0) return QString();

  const QString home = HomeTrash();
  if (EnsureTrash(home, false, 0)) {
    struct stat st;
    if (::stat(PathBytes(home).constData(), &st) == 0 && st.st_dev == fileDir.st_dev) return home;
  }

  const QString top = TopDirOf(dir, fileDir.st_dev);
  const QString base = top == QLatin1String("/") ? QString() : top;
  const QString uid = QString::number(::getuid());
  // The administrator's shared trash: a real folder with the sticky bit, one folder per user.
  struct stat admin;
  const QString adminTrash = base + QStringLiteral("/.Trash");
  if (::lstat(PathBytes(adminTrash).constData(), &admin) == 0 && S_ISDIR(admin.st_mode) &&
      (admin.st_mode & S_ISVTX) && admin.st_dev == fileDir.st_dev) {
    const QString t = adminTrash + '/' + uid;
    if (EnsureTrash(t, true, fileDir.st_dev)) {
      *topDir = top;
      return t;
    }
  }
  const QString own = base + QStringLiteral("/.Trash-") + uid;
  if (EnsureTrash(own, true, fileDir.st_dev)) {
    *topDir = top;
    return own;
  }
  return QString();
}

}  // namespace

QByteArray EncodeTrashPath(const QString& path) { return PathBytes(path).toPercentEncoding("/"); }

QString TrashFolderFor(const QString& path) {
  QString top;
  return TrashFor(QFileInfo(path).absoluteFilePath(), &top);
}

TrashOutcome MoveToTrash(const QString& path) {
  TrashOutcome out;
  const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  struct stat st;
  if (::lstat(PathBytes(absolute).constData(), &st) != 0) {
    out.error = ErrorText(errno);
    return out;
  }
  if (S_ISDIR(st.st_mode)) {
    out.error = ErrorText(EISDIR);
    return out;
  }
  QString top;
  const QString trash = TrashFor(absolute, &top);
  if (trash.isEmpty()) {
    out.status = TrashStatus::NoTrash;
    out.error = QStringLiteral("No trash on this volume");
    return out;
  }
  // A trash on another volume records the path relative to that volume's top.
  QString recorded = absolute;
  if (!top.isEmpty()) recorded = top == QLatin1String("/") ? absolute.mid(1) : absolute.mid(top.size() + 1);

  const QString name = QFileInfo(absolute).fileName();
  const QString stem = QFileInfo(absolute).completeBaseName();
  const QString suffix = QFileInfo(absolute).suffix();
  const QByteArray info = "[Trash Info]\nPath=" + EncodeTrashPath(recorded) + "\nDeletionDate=" +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() +
                          "\n";
  // The record is written whole before it takes its name, so no program ever reads half of one.
  StagedFile record(trash + QStringLiteral("/info/") + ShortName(name, kTrashNameBytes) + kInfoSuffix, "info");
  if (!record.IsOpen() || !record.Write(info.constData(), size_t(info.size())) || !record.Flush()) {
    out.error = ErrorText(record.Error());
    return out;
  }
  for (int n = 1; n < 10000; ++n) {
    const QString candidate = TrashName(name, stem, suffix, n);
    const QString infoPath = trash + QStringLiteral("/info/") + candidate + kInfoSuffix;
    const QString filesPath = trash + QStringLiteral("/files/") + candidate;
    // The info record takes its name only where none exists: that reserves the name against
    // other programs trashing at the same moment.
    if (!record.CommitNoReplace(infoPath)) {
      if (record.Error() == EEXIST) continue;
      out.error = ErrorText(record.Error());
      return out;
    }
    struct stat taken;
    if (::lstat(PathBytes(filesPath).constData(), &taken) == 0) {
      // A file without a record holds the name: give the record back to staging and go on.
      record = StagedFile(infoPath, "info");
      if (!record.IsOpen() || !record.Write(info.constData(), size_t(info.size())) || !record.Flush()) {
        out.error = ErrorText(record.Error());
        ::unlink(PathBytes(infoPath).constData());
        return out;
      }
      ::unlink(PathBytes(infoPath).constData());
      continue;
    }
    int err = 0;
    if (!RenameNoReplace(absolute, filesPath, &err)) {
      ::unlink(PathBytes(infoPath).constData());
      if (err == EEXIST) {
        record = StagedFile(infoPath, "info");
        if (record.IsOpen() && record.Write(info.constData(), size_t(info.size())) && record.Flush()) continue;
        out.error = ErrorText(record.Error());
        return out;
      }
      if (err == EXDEV) {
        out.status = TrashStatus::NoTrash;
        out.error = QStringLiteral("No trash on this volume");
      } else {
        out.error = ErrorText(err);
      }
      return out;
    }
    SyncFolder(trash + QStringLiteral("/files"));
    SyncFolder(QFileInfo(absolute).path());
    out.status = TrashStatus::Trashed;
    out.trashedAs = filesPath;
    return out;
  }
  out.error = ErrorText(EEXIST);
  return out;
}

bool DeletePermanently(const QString& path, QString* error) {
  if (::unlink(PathBytes(path).constData()) == 0) {
    SyncFolder(QFileInfo(path).path());
    return true;
  }
  if (error) *error = ErrorText(errno);
  return false;
}

}  // namespace os
