#pragma once
// The one safe way to put a new file in place of, or beside, a user's file.
//
// The new content goes into a hidden staging file in the target's own folder
// (".<name>.lumora-<kind>-<random>", a name no listing of "*.jpg" shows), which is written,
// flushed to disk and given the permission bits (and, where permitted, the owner) it should
// have, then renamed over the target in one atomic step (the file is old or new, never half),
// or, with no-replace semantics, renamed to a name only when no file has it. The folder is
// flushed after the rename. A staging file that is not committed is removed when its object
// goes, on every way out including exceptions.
//
// While it exists, a staging file is held under an exclusive flock, so the cleaning of a folder
// can tell the leftovers of a killed run (nobody holds them) from work in progress, at any age.
//
// Staging names stay short whatever the target's name: a name too long to carry a prefix and
// a suffix within the 255 bytes a file name may have is cut and followed by a hash of itself.

#include <QByteArray>
#include <QString>
#include <sys/types.h>
#include <functional>
#include <vector>

namespace os {

class StagedFile {
 public:
  // Creates the staging file beside target, with createMode less the umask until SetMode. kind
  // is a short lower-case word naming the user of the file ("turn", "part", ...). Check
  // IsOpen(); Error() tells why not.
  StagedFile(const QString& target, const char* kind, mode_t createMode = 0600);
  // None (not open), to be assigned later.
  StagedFile() = default;
  // Removes the staging file unless it was committed.
  ~StagedFile();
  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&& other) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  bool IsCommitted() const { return committed_; }
  // The errno of the last failure (0 when none).
  int Error() const { return err_; }
  const QString& Path() const { return path_; }
  const QString& Target() const { return target_; }
  int Fd() const { return fd_; }

  // Appends bytes; false (Error set) on a short write, a full disk and the like.
  bool Write(const char* data, size_t size);
  // Copies the rest of an open file, from its current offset.
  bool CopyFrom(int sourceFd);
  // Permission bits of the new file.
  bool SetMode(mode_t mode);
  // The owner and group of the new file where the system permits it; quietly kept as they are
  // where not (only root may give a file away).
  void TryOwner(uid_t uid, gid_t gid);
  // Flushes the content to disk (Commit does it when not done yet).
  bool Flush();
  // Starts writing the content to disk without waiting for it, so that a Flush later, on
  // another thread, finds the writing mostly done. Errors show at the Flush.
  void StartWriteback();

  // Renames the staging file over its target (or over `as`, a path in the same folder),
  // replacing whatever has that name, then flushes the folder.
  bool Commit(const QString& as = QString());
  // The same rename without the folder's flush, for a batch of files put into one folder: the
  // caller flushes the folder once after the batch (os::SyncFolder). Each file is still old or
  // new and whole at every moment; only the batch's renames become durable together.
  bool CommitUnflushedFolder(const QString& as = QString());
  // Renames it to its target (or `as`) only when nothing has that name: fails with EEXIST and
  // stays staged otherwise. Uses renameat2 RENAME_NOREPLACE, else a hard link and unlink.
  bool CommitNoReplace(const QString& as = QString());
  // Removes the staging file now.
  void Discard();

 private:
  void Close();
  QString target_;
  QString path_;
  int fd_ = -1;
  int err_ = 0;
  bool flushed_ = false;
  bool committed_ = false;
};

// A staged file of kind beside path holding data, flushed, with the permission bits and owner
// ReplaceFileWith gives (below), ready to be committed; not open, with Error() set, on a failure.
StagedFile StageReplacement(const QString& path, const char* data, size_t size, const QString& modeFrom = QString(),
                            const char* kind = "save");

// Puts data in place of the file at path (or as a new file) through a StagedFile. The new file
// gets the permission bits and, where permitted, the owner of modeFrom when it exists, else of
// the old file at path, else the usual 0666 less the umask. False with an errno in *err; the old
// file is then untouched. Each call is a run of its own: the stale "save" staging files of its
// folder go first (RemoveStaleStaging).
bool ReplaceFileWith(const QString& path, const char* data, size_t size, const QString& modeFrom, int* err);
// The same two with the content written by fill, in pieces (false from fill, with the staged
// file's Error() set by its failed Write, fails the whole), so that a large file need not be put
// together in memory first.
StagedFile StageReplacementWriting(const QString& path, const std::function<bool(StagedFile&)>& fill,
                                   const QString& modeFrom = QString(), const char* kind = "save");
bool ReplaceFileWriting(const QString& path, const std::function<bool(StagedFile&)>& fill, const QString& modeFrom,
                        int* err);

// The part of a name used in staging, temporary and trash names: the name itself when its
// encoded form has at most maxBytes, else its beginning (whole characters) followed by "~" and
// a hash of the whole name, within maxBytes.
QString ShortName(const QString& name, int maxBytes);

// Removes the staging files a killed run left in dir: names of the staging form that no process
// holds, whatever their age (a run that ended holds none; a live one holds each of its files for
// as long as it exists, see above). Returns how many were removed. Never fails: what cannot be
// looked at is left alone.
int RemoveStagingLeftovers(const QString& dir);
// The same over the names a reading of dir has just found (its dot-files, as the system gave
// them), without reading dir again: a listing of the folder passes the names it saw. Names not
// of the staging form are passed over.
int RemoveStagingLeftovers(const QString& dir, const std::vector<QByteArray>& names);

// What a writer calls at the start of its run: removes the staging files of its own kind in dir
// that no live run holds, whatever their age: the leftovers of a killed run of the same writer,
// which would otherwise stay in an output folder that is seldom listed. Only files of this
// user with the staging name of that kind are looked at. Returns how many were removed.
int RemoveStaleStaging(const QString& dir, const char* kind);

}  // namespace os
