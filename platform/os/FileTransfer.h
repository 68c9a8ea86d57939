#pragma once
// Moving and copying the user's files into another folder without ever losing one:
// - a name that exists at the destination is never overwritten silently: the caller's conflict
//   callback decides (replace, skip, cancel);
// - a copy, and a move across file systems, writes a hidden temporary file in the destination
//   folder, syncs it and only then renames it to its final name, so a partial copy never carries
//   the final name; a move removes its source only after that;
// - a move within one file system is a single rename.
// A process killed at any point leaves every file whole, at its source or its destination (or,
// for a move across file systems killed between the rename and the removal, at both).

#include <QString>
#include <QStringList>
#include <functional>
#include <sys/types.h>

struct stat;

namespace os {

enum class ConflictChoice { Replace, Skip, Cancel };

// Asked when target already exists; source is the file being moved or copied.
using ConflictCallback = std::function<ConflictChoice(const QString& source, const QString& target)>;

struct TransferFailure {
  QString source;
  QString error;
};

struct TransferResult {
  QStringList done;       // sources moved or copied
  QStringList skipped;    // sources left alone by a Skip
  QList<TransferFailure> failed;
  bool cancelled = false; // a Cancel stopped the run; the rest was not touched
  bool Complete() const { return !cancelled && failed.isEmpty() && skipped.isEmpty(); }
};

// Moves (move = true) or copies every source file into destinationDir, in order. Each file
// keeps its name, its permission bits and its modification time.
TransferResult TransferFiles(const QStringList& sources, const QString& destinationDir, bool move,
                             const ConflictCallback& onConflict);

// One file; the same rules. Returns false with a reason, or with *skipped / *cancelled set
// when the conflict callback said so.
bool TransferFile(const QString& source, const QString& destinationDir, bool move,
                  const ConflictCallback& onConflict, QString* error, bool* skipped, bool* cancelled);

// Renames from to to, failing with EEXIST when to exists; errno-style code in *err.
bool RenameNoReplace(const QString& from, const QString& to, int* err);

// Flushes a folder's entries to disk (after a rename into it).
void SyncFolder(const QString& dir);

// A folder opened once for a run of operations on the files in it. Every call names one file of
// that folder by its plain name, relative to the open folder: no call walks the folder's path
// again, and a folder moved or replaced under the run is not followed, the run keeps to the
// folder it opened (the one whose files the user was shown). A name that is not one plain name
// ("", ".", "..", or holding "/") is refused with EINVAL. A folder that could not be opened
// makes every call fail with the reason it could not.
class Folder {
 public:
  explicit Folder(const QString& dir);
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // Why the folder could not be opened (0 when it is open).
  int Error() const { return err_; }

  // The file's status, links followed; false with errno set.
  bool Stat(const QString& name, struct stat* st) const;
  // Sets the file's permission bits; false with errno set.
  bool Chmod(const QString& name, mode_t mode) const;
  // Renames within the folder, failing with EEXIST when `to` exists (as RenameNoReplace).
  bool RenameNoReplace(const QString& from, const QString& to, int* err) const;
  // Flushes the folder's entries to disk on a worker thread, returning at once: for a run whose
  // renames are all done, each file whole under its old or its new name whenever the flush
  // ends. The program's end waits for it.
  void SyncInBackground() const;

 private:
  // A name's bytes for one call: in place for any name a file system allows, on the heap beyond.
  struct NameBytes {
    char small[256];
    QByteArray large;
    const char* data = nullptr;
  };
  bool Name(const QString& name, NameBytes* bytes) const;
  int OpenForFlush() const;
  int fd_ = -1;
  int err_ = 0;
};

// The text of an errno code for the user.
QString ErrorText(int err);

}  // namespace os
