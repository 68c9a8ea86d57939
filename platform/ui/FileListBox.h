#pragma once
// The hidden file list: the matching files of a folder, with their sizes and modified times.

#include <QByteArray>
#include <QString>
#include <QVector>
#include <ctime>
#include <utility>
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
  // What a rename run did in the listed directory, in its order: each pair a listed name and the
  // name the file took.
  using Renames = std::vector<std::pair<QString, QString>>;
  // Takes a run's renames into the listing, as a Refresh would list the directory now, without
  // folding and sorting every name again: the directory's names are read once and must be
  // exactly the listing with those renames (a file another program added, removed or renamed
  // shows there). Returns false and leaves the listing as it was when they are not, when the
  // listing was not read from this path with this pattern, or when a renamed name was not listed:
  // the caller then calls Refresh. On success, from[i] tells where entry i was before.
  struct Origin {
    int index = -1;        // its index before
    bool renamed = false;  // it has the name one of the renames gave it
  };
  bool TakeRenames(const Renames& renames, std::vector<Origin>* from);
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
  // The files of the directory the list would hold, in the order the system gives them, and the
  // dot-files' names; false when the directory cannot be opened.
  bool ReadFolder(QVector<Entry>* files, std::vector<QByteArray>* dotNames) const;

  QString path_;
  // What the entries were read with (the path, the pattern and the hidden switch).
  QString readPath_, readPattern_;
  bool readHidden_ = false, read_ = false;
  QVector<Entry> entries_;
  std::vector<QByteArray> dotNames_;
};

}  // namespace ui
