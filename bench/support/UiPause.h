#pragma once
// The longest the user-interface thread goes without letting events run during a job, measured
// while other processes keep every core busy: a timer of one millisecond on that thread notes
// every pass of events, and the longest time between two of them (or from the job's start to the
// first, or from the last to its end) is the pause the user feels, as a frozen window or an Esc
// that is not answered.

#include <QString>
#include <functional>
#include <vector>

namespace imaging_bench {

// One process per core spinning at the bench's own priority from construction to destruction,
// as other programs on a busy machine do.
class BusyCores {
 public:
  explicit BusyCores(int processes);
  ~BusyCores();
  BusyCores(const BusyCores&) = delete;
  BusyCores& operator=(const BusyCores&) = delete;

 private:
  std::vector<int> pids_;
};

// Milliseconds of the longest pause of events on this thread while job runs.
double LongestPauseMs(const std::function<void()>& job);

// Prints one line: "<job> longest UI pause (<how>): ours X ms, budget B ms, ratio R", where how
// says which of the runs ours is and what the machine did meanwhile.
void ReportPause(const QString& job, const QString& how, double oursMs, double budgetMs);

}  // namespace imaging_bench
