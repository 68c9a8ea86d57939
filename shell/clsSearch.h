#pragma once
// Finds the files (or folders) of one folder, or of a folder and every folder below it, whose
// names match a wildcard and whose attributes match a mask; keeps their full paths, their number
// and their summed size. One object serves one search; the results stay readable until the
// object goes.

#include <QString>
#include <QStringList>
#include <cstdint>

class QWidget;

class clsSearch {
 public:
  // Attribute bits: the classic file attributes, plus 8 for "not a folder" (set by the search on
  // every entry that is not a folder). On this system read-only is the lack of the owner's write
  // bit, hidden is a dot-file, archive is any regular file, and system is never set.
  enum Attribute : int32_t {
    ReadOnly = 1,
    Hidden = 2,
    System = 4,
    NotFolder = 8,
    Folder = 16,
    Archive = 32,
  };

  // Runs one search. sPath: the start folder, with or without a trailing "/" ("" is the root).
  // sWildcard: "*" and "?" wildcards, letters matched without regard to case. FindAttribute:
  // 8 files, 16 folders, both for both; every further bit is required of an entry. bSubFolder:
  // also every folder below (breadth-first; a folder reached twice through links is searched
  // once). bProgress: the progress window over frmForm, with Cancel.
  void FindFiles(const QString& sPath, const QString& sWildcard, int32_t FindAttribute, bool bSubFolder,
                 bool bProgress, QWidget* frmForm);

  // The result at 1-based position dIndex (rounded, halves to even); out of range is reported
  // as "Subscript out of range" and gives "".
  QString FileArray(double dIndex) const;
  // The summed size in bytes of the results (64-bit).
  int64_t Size() const;
  // The number of results.
  int64_t Count() const;
  // The size in bytes of the result at 1-based position index (0 outside the results), so that a
  // caller summing by folder need not ask the system again.
  int64_t FileSize(int64_t index) const;

 private:
  static QString Slash(const QString& path);
  static QString StripNulls(QString& text);

  QStringList results_;
  QList<int64_t> sizes_;
  int64_t count_ = 0;
  int64_t size_ = 0;
};
