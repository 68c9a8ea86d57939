#pragma once
// The hidden file list: the matching files of a folder, with their sizes and modified times.

#include <QByteArray>
#include <QString>
#include <QVector>
#include <ctime>
#include <vector>

namespace ui {

// The hidden file list: the regular, non-hidden files of a directory whose names match the
// pattern without regard to case, ascending by name without regard to case. Each file is looked
// at once; its size and modified time are kept for the sort keys.
class FileListBox {
 public:
  struct Entry {
    QString name;
    QString folded;      // the name case-folded, as the sort compared it
    qint64 size = -1;    // -1 until known
    time_t modified = 0;
    bool statted = false;
  };

  QString Pattern = QStringLiteral("*.jpg");
  bool Archive = true, Normal = true, ReadOnly = true, Hidden = false, System = false;

  QString Path() const { return path_; }
  // Points the list at a directory without reading it.
  void SetPath(const QString& path) { path_ = path; }
  // Reads the directory again; a missing directory leaves the list empty.
  void Refresh();
  int ListCount() const { return int(entries_.size()); }
  QString List(int index) const { return entries_.value(index).name; }
  // The name of entry index case-folded: the listing folds each name once, to sort it.
  QString Folded(int index) const { return entries_.value(index).folded; }
  // The size and modified time of entry index, read once and then kept.
  const Entry& Info(int index);
  // The dot-files' names the last Refresh read, as the system gave them, listed or not: what
  // else the folder holds that a caller may want without reading the folder again.
  const std::vector<QByteArray>& DotNames() const { return dotNames_; }

 private:
  QString path_;
  QVector<Entry> entries_;
  std::vector<QByteArray> dotNames_;
};

}  // namespace ui
