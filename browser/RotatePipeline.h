#pragma once
// Lossless quarter turns of many files, using every core, under a loop that keeps its order.
//
// A lossless turn reads and rewrites the whole file, so the turns run ahead on worker threads,
// each into a hidden staging file beside its original (written and synced by the imaging
// component's atomic write). The user-interface loop walks the files in order, as before: for
// each it either commits the turn, which renames the staging file over the original (one atomic
// step, the file is old or new, never half), or discards it. Whatever is not committed when the
// pipeline is stopped or destroyed is removed, so a No or a Cancel leaves the rest untouched.
// The workers stay a bounded number of files ahead of the loop, so a question that waits on the
// user does not let them stage the whole selection.

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class RotatePipeline {
 public:
  struct Result {
    bool ok = false;
    QString error;  // the imaging component's description when not ok
  };

  // Starts turning paths (in this order) by the transform code (5 clockwise, 7 anticlockwise).
  // threads 0 uses every core; lookahead 0 lets the workers run two files per thread ahead.
  RotatePipeline(const QStringList& paths, int code, int threads = 0, int lookahead = 0);
  // Stops the workers and removes every staging file that was not committed.
  ~RotatePipeline();
  RotatePipeline(const RotatePipeline&) = delete;
  RotatePipeline& operator=(const RotatePipeline&) = delete;

  int Count() const { return int(items_.size()); }

  // Waits for file index's turn and puts it in place of the original, keeping the original's
  // present permission bits. A file changed since its turn was made is turned again from what
  // it holds now. On failure the original is untouched. While it waits, whileWaiting runs every
  // few milliseconds (the loop lets window events run, so the window stays responsive).
  Result Commit(int index, const std::function<void()>& whileWaiting = {});
  // Gives up file index: its turn is not used and its staging file is removed.
  void Discard(int index);
  // Gives up every file not committed yet (the loop was stopped).
  void Stop();

  // The staging files that exist now (for tests).
  QStringList StagingFiles() const;

 private:
  enum class State { Waiting, Running, Ready, Failed, Done };
  struct Item {
    QString path;
    State state = State::Waiting;
    QString staged;       // the staging file while Ready
    QString error;        // while Failed
    // The original as the worker read it: a change means the staged turn is stale.
    long long size = -1, mtimeNs = 0;
    unsigned long long inode = 0;
    bool dropped = false; // discarded while its worker was running
  };

  void Work();
  void Turn(Item& item, QString* staged, QString* error, long long* size, long long* mtimeNs,
            unsigned long long* inode);
  void RemoveStaged(Item& item);

  const int code_;
  int lookahead_;
  mutable std::mutex mutex_;
  std::condition_variable workAvailable_;
  std::condition_variable itemDone_;
  std::vector<Item> items_;
  int nextToStart_ = 0;   // the next file a worker takes
  int consumer_ = 0;      // the file the loop has reached
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};
