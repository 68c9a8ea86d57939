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
// says which of the runs ours is and what the machine did meanwhile. A pause measured where no
// window system is (offscreen) says so after how: it cannot hold the waits for the X server.
void ReportPause(const QString& job, const QString& how, double oursMs, double budgetMs);

// The pause lines run where the program really paints. Offscreen, a paint never waits for a
// window system; in the real program a paint may wait for a round trip to the X server (the
// backing store waits until the server has read the shared image it is about to paint into
// again), and on a loaded machine the server is slow to answer. So a bench program runs its
// pause lines on an X server of their own (Xvfb, with openbox framing the windows as a desktop's
// window manager does) with the X11 platform. A process has one window system: the program runs
// them in a second run of itself, started by the first once its other lines, which stay
// offscreen, are done:
//
//   int main(int argc, char** argv) {
//     if (PauseRun()) return ThePauseLines();   // on the X server
//     ... the other lines ...
//     return RunPausesOnX(argc, argv);          // after them, the same program again on X
//   }
//
// True in the second run, the one on the X server (its platform is already chosen: X11).
bool PauseRun();
// Starts a private X server and window manager (a display number of its own, both gone when this
// returns, whatever the run did), runs this program again there with the same arguments, its
// lines following this run's on the same output, and returns its exit status: 1, with the reason
// on standard error, when the server or the window manager did not come up.
int RunPausesOnX(int argc, char** argv);

}  // namespace imaging_bench
