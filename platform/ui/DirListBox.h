#pragma once
// The hidden directory list, and the form of a folder's path that the file system takes.

#include <QByteArray>
#include <QString>

namespace ui {

// A folder path ("/photos/", "/photos" or "/") as the file system takes it: without its one
// trailing "/", the root as "/", in the file system's encoding.
QByteArray FolderPath(const QString& path);

// The hidden directory list: pointing it at a directory fails (path not found) when the
// directory is missing or cannot be listed.
class DirListBox {
 public:
  QString Path() const { return path_; }
  void SetPath(const QString& path);

 private:
  QString path_;
};

}  // namespace ui
