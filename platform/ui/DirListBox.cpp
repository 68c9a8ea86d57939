#include "platform/ui/DirListBox.h"

#include <QFile>
#include <dirent.h>
#include <unistd.h>

#include "shell/RuntimeError.h"

namespace ui {

QByteArray FolderPath(const QString& path) {
  const QString bare = path.endsWith('/') ? path.left(path.size() - 1) : path;
  return QFile::encodeName(bare.isEmpty() ? QStringLiteral("/") : bare);
}

void DirListBox::SetPath(const QString& path) {
  if (path.isEmpty()) RaiseError(errPathNotFound);
  // A folder counts when its entries can be read and its files reached.
  const QByteArray p = FolderPath(path);
  DIR* d = ::opendir(p.constData());
  if (!d) RaiseError(errPathNotFound);
  ::closedir(d);
  if (::access(p.constData(), X_OK) != 0) RaiseError(errPathNotFound);
  path_ = path;
}

}  // namespace ui
