#include "support/UiPause.h"

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace imaging_bench {

BusyCores::BusyCores(int processes) {
  // Started as programs of their own: a forked copy of this process would share its memory until
  // written, and the bench would then pay a copy of every page it writes to first.
  char sh[] = "sh", dashC[] = "-c", spin[] = "while :; do :; done";
  char* argv[] = {sh, dashC, spin, nullptr};
  for (int i = 0; i < processes; ++i) {
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "sh", nullptr, nullptr, argv, environ) == 0) pids_.push_back(pid);
  }
}

BusyCores::~BusyCores() {
  for (int pid : pids_) ::kill(pid, SIGKILL);
  for (int pid : pids_) ::waitpid(pid, nullptr, 0);
}

double LongestPauseMs(const std::function<void()>& job) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point last = Clock::now();
  Clock::duration longest{0};
  QTimer beat;
  beat.setTimerType(Qt::PreciseTimer);
  beat.setInterval(1);
  QObject::connect(&beat, &QTimer::timeout, [&] {
    const Clock::time_point now = Clock::now();
    longest = std::max(longest, now - last);
    last = now;
  });
  beat.start();
  last = Clock::now();
  job();
  longest = std::max(longest, Clock::now() - last);
  beat.stop();
  return std::chrono::duration<double, std::milli>(longest).count();
}

void ReportPause(const QString& job, const QString& how, double oursMs, double budgetMs) {
  std::printf("%s longest UI pause (%s): ours %.0f ms, budget %.0f ms, ratio %.2f\n", qPrintable(job), qPrintable(how),
              oursMs, budgetMs, budgetMs > 0 ? oursMs / budgetMs : 0);
  std::fflush(stdout);
}

}  // namespace imaging_bench
