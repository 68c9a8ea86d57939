#pragma once
// Lossless quarter turns of many files, using every core, under a loop that keeps its order.
//
// A lossless turn reads and rewrites the whole file, so the turns run ahead on the ordered
// pipeline's workers, each into a hidden staging file beside its original (os::StagedFile,
// written, its writing to disk started; the last file of each worker is waited for on its worker,
// which has no turn left to make). The user-interface loop walks the files in order, as
// before: for each it either commits the turn, which waits until the staging file is on disk and
// renames it over the original (one atomic step, the file is old or new, never half), or
// discards it. The folders of the committed files are flushed once, when the pipeline goes.
// Whatever is not committed when the pipeline is stopped or destroyed is removed, so a No or a
// Cancel leaves the rest untouched.
// The workers stay a bounded number of files ahead of the loop, so a question that waits on the
// user does not let them stage the whole selection, and the turns in flight hold at most a fixed
// number of bytes between them (TurnBudget), whatever the cores and the pictures' size: each
// holds a whole picture's coefficients.
//
// A nearly full disk: a turn whose writing met a full disk while other turns were written beside
// it, or staged ahead of it, is tried again alone once the loop reaches it: the work ahead is
// given up (its staging files removed), the files before it are in place (each freed its
// original), and it is written with nothing else under way. Only a file that cannot be written
// even so fails with "Disk full"; the work ahead then starts again from the next file.
// Whatever is staged by a run that was killed goes when the next run begins in its folder.

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

#include "platform/os/StagedFile.h"
#include "platform/pipeline/ByteBudget.h"
#include "platform/pipeline/OrderedPipeline.h"

class RotatePipeline {
 public:
  struct Result {
    bool ok = false;
    bool cancelled = false;  // the wait was given up: the file is left as it was, no error
    QString error;  // the imaging component's description when not ok
  };

  // Starts turning paths (in this order) by the transform code (5 clockwise, 7 anticlockwise).
  // threads 0 uses every core; lookahead 0 lets the workers run three files per thread ahead
  // (a staged turn holds only its file: a turn that takes long, on a busy machine, then does not
  // leave the other workers idle at the window's end while the loop waits for it). The staging
  // files a killed run left in the files' folders are removed first.
  RotatePipeline(const QStringList& paths, int code, int threads = 0, int lookahead = 0);
  // Stops, and returns once every staging file that was not committed is removed (a turn that
  // is running when it comes is waited for, so that none appears afterwards).
  ~RotatePipeline();
  RotatePipeline(const RotatePipeline&) = delete;
  RotatePipeline& operator=(const RotatePipeline&) = delete;

  int Count() const { return int(paths_.size()); }

  // Waits for file index's turn and puts it in place of the original, keeping the original's
  // present permission bits. A file changed since its turn was made is turned again from what
  // it holds now. On failure the original is untouched. While it waits, whileWaiting runs as in
  // OrderedPipeline::Take (the loop lets window events run, so the window stays responsive); a
  // wait it gives up leaves the file as it was.
  Result Commit(int index, const pipeline::WhileWaiting& whileWaiting = {});
  // Gives up file index: its turn is not used and its staging file is removed.
  void Discard(int index);
  // Gives up every file not committed yet (the loop was stopped), without waiting.
  void Stop();
  // Gives up every file not committed yet and returns once no turn runs any more and every
  // staging file not committed is removed, as the destructor does, with whileWaiting run while
  // it waits for a turn that is still running.
  void Finish(const pipeline::WhileWaiting& whileWaiting);

  // The staging files that exist now (for tests).
  QStringList StagingFiles() const;

  // One file's turn, made on a worker: the turned file staged beside the original (flushed to
  // disk when flush, else its writing started), and the original as it was read (a change means
  // the staged turn is stale); or, when its writing met a full disk, nothing staged and fullDisk
  // set. Throws imaging::ImagingError with the description for the user. Its working memory is
  // taken from budget first (giveUp as in ByteBudget::Take; a turn given up throws
  // pipeline::Cancelled).
  struct Turned {
    os::StagedFile staged;
    long long size = -1, mtimeNs = 0;
    unsigned long long inode = 0;
    bool fullDisk = false;
  };
  static Turned Turn(const QString& path, int code, bool flush = false, pipeline::ByteBudget* budget = nullptr,
                     const std::function<bool()>& giveUp = {});
  // The bytes a turn of the file of `size` bytes holds while it runs, from its header: its
  // coefficients and the file read whole (the size alone when its header cannot be read).
  static long long TurnBytes(const QString& path, long long size);
  // The budget every rotate of the process shares: the bytes its turns in flight hold at most.
  static pipeline::ByteBudget& TurnBudget();

 private:
  using Pipeline = pipeline::OrderedPipeline<Turned>;
  // Starts the work from file first on; alone: that file only, with nothing else under way.
  void StartFrom(int first, bool alone);
  // Ends the work under way: gives up what it made and waits until no turn runs.
  void EndWork(const pipeline::WhileWaiting& whileWaiting);
  // Takes file index's turn from the work, started from it when the work does not reach it.
  Turned TakeTurn(int index, const pipeline::WhileWaiting& whileWaiting);

  const QStringList paths_;
  const int code_;
  const int threads_;    // the workers
  const int lookahead_;  // how many files they run ahead
  QStringList committedFolders_;  // flushed when the pipeline goes
  int first_ = 0;       // the file the work under way started from
  bool alone_ = false;  // it turns that file alone
  bool stopped_ = false;  // Stop or Finish came: no work starts again
  // Set when the work under way is given up: a turn waiting for its share of memory stops.
  std::shared_ptr<std::atomic<bool>> givenUp_;
  std::unique_ptr<Pipeline> pipeline_;
};
