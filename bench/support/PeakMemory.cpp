#include "support/PeakMemory.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace imaging_bench {

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double PeakMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return -1;
}

void ReportPeak(const QString& job, double oursMb, double budgetMb) {
  std::printf("%s peak memory: ours %.0f MB, budget %.0f MB, ratio %.2f\n", qPrintable(job), oursMb, budgetMb,
              budgetMb > 0 ? oursMb / budgetMb : 0);
  std::fflush(stdout);
}

}  // namespace imaging_bench
