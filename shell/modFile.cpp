#include "shell/modFile.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/FileName.h"
#include "platform/os/FileTransfer.h"
#include "platform/ui/UiService.h"
#include "shell/RuntimeError.h"
#include "shell/frmError.h"
#include "shell/modGlobals.h"

namespace modFile {

QString QualifyPath(QString& path) {
  QString result;
  Guard("modFile.QualifyPath", [&] {
    QString t = path.trimmed();
    int nul = t.indexOf(QChar(0));
    if (nul >= 0) t.truncate(nul);
    if (!t.endsWith('/')) t += '/';
    path = t;
    result = t;
  });
  return result;
}

QString QualifyPath(const QString& path) {
  QString copy = path;
  return QualifyPath(copy);
}

QString UnQualifyPath(const QString& path) {
  if (!path.isEmpty() && path.endsWith('/')) return path.left(path.size() - 1);
  return path;
}

QString StripFileNameExt(const QString& fileName) {
  QString result;
  Guard("modFile.StripFileNameExt", [&] {
    if (fileName.isEmpty()) return;
    int p = fileName.lastIndexOf('.');
    if (p < 0) RaiseError(errInvalidCall);
    result = fileName.left(p);
  });
  return result;
}

bool FolderExists(const QString& path) {
  if (path.isEmpty()) return false;
  const QString folder = UnQualifyPath(path).isEmpty() ? QStringLiteral("/") : UnQualifyPath(path);
  return os::IsFolder(folder) && ::access(os::PathBytes(folder).constData(), X_OK) == 0;
}

bool MakeDir(QString& folderPath) {
  bool result = false;
  Guard("modFile.MakeDir", [&] {
    folderPath = UnQualifyPath(folderPath);
    const QStringList levels = folderPath.split('/');
    // The first level is the root ("" for an absolute path) and is never created.
    QString running = levels.isEmpty() ? QString() : levels.first();
    for (int i = 1; i < levels.size(); ++i) {
      running += '/' + levels[i];
      if (levels[i].isEmpty()) continue;
      ::mkdir(os::PathBytes(running).constData(), 0777);  // failures only show in the result
    }
    result = FolderExists(folderPath.isEmpty() ? QStringLiteral("/") : folderPath);
  });
  return result;
}

bool IsReadOnly(const QString& filePath) {
  struct stat st;
  if (!os::StatPath(filePath, &st)) return false;
  return (st.st_mode & S_IWUSR) == 0;
}

bool IsHidden(const QString& filePath) {
  const qsizetype slash = filePath.lastIndexOf(u'/');
  return filePath.size() > slash + 1 && filePath[slash + 1] == u'.';
}

namespace {

// The check and the change of ClearReadAttr, through whatever reaches the file: `look` fills in
// its status (false when there is none), `change` sets its permission bits.
template <class Look, class Change>
bool ClearReadAttrThrough(Look look, Change change) {
  bool result = true;
  Guard("modFile.ClearReadAttr", [&] {
    // Missing files and anything but a plain file are left alone. One look at the file answers
    // both whether it is there and whether it is writable: a rename of thousands of files asks
    // this of every one.
    struct stat st;
    if (!look(&st) || !S_ISREG(st.st_mode)) return;
    if (st.st_mode & S_IWUSR) return;
    result = false;
    change((st.st_mode & 07777) | S_IWUSR);
    result = !look(&st) || (st.st_mode & S_IWUSR);
  });
  return result;
}

}  // namespace

bool ClearReadAttr(const QString& filePath) {
  // Hidden files are not found by the search and are left alone, like missing ones.
  if (IsHidden(filePath)) return true;
  const QByteArray p = os::PathBytes(filePath);
  return ClearReadAttrThrough([&](struct stat* st) { return !p.isEmpty() && ::stat(p.constData(), st) == 0; },
                              [&](mode_t mode) { ::chmod(p.constData(), mode); });
}

bool ClearReadAttr(const os::Folder& folder, const QString& fileName) {
  if (IsHidden(fileName)) return true;
  return ClearReadAttrThrough([&](struct stat* st) { return folder.Stat(fileName, st); },
                              [&](mode_t mode) { folder.Chmod(fileName, mode); });
}

QString DirBrowser(QWidget* owner, const QString& prompt, const QString& initialFolder, bool extended) {
  QString result;
  Guard("modFile.DirBrowser", [&] {
    ui::FolderRequest r;
    r.caption = AppTitle() + " - Directory Browser";
    r.prompt = prompt;
    r.initialFolder = initialFolder;
    r.extended = extended;
    const ui::OwnerScope scope(owner);
    QString chosen = ui::Ui().Folder(r);
    if (chosen.isEmpty()) return;
    QString q = QualifyPath(chosen);
    if (!FolderExists(q)) {
      ui::MsgBox("Directory is unavailable.", ui::Buttons::OK, ui::Icon::Information);
      return;
    }
    result = q;
  });
  return result;
}

}  // namespace modFile

QString PluckString(const QString& text, const QString& remove, bool all) {
  QString result = text;
  Guard("PluckString", [&] {
    if (remove.isEmpty()) return;  // nothing to remove; never loop
    int p = result.indexOf(remove, 0, Qt::CaseSensitive);
    while (p >= 0) {
      if (p + 1 > 32767) RaiseError(errOverflow);
      result.remove(p, remove.size());
      if (!all) break;
      p = result.indexOf(remove, 0, Qt::CaseSensitive);
    }
  });
  return result;
}
