/*
 * Takes the process's memory figures from Linux's /proc and prints them beside a budget in one
 * shared line format; ResetPeak must run before a job for PeakMegabytes to cover that job alone.
 */
#include "support/PeakMemory.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace imaging_bench {

// The temporary stream closes within this statement, so the write is out before the job starts.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double PeakMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return -1;
}

namespace {

void ReportMemory(const QString& what, double oursMb, const char* after, double budgetMb) {
  std::printf("%s: ours %.0f MB%s, budget %.0f MB, ratio %.2f\n", qPrintable(what), oursMb, after, budgetMb,
              budgetMb > 0 ? oursMb / budgetMb : 0);
  std::fflush(stdout);
}

}  // namespace

void ReportPeak(const QString& job, double oursMb, double budgetMb) {
  ReportMemory(job + QStringLiteral(" peak memory"), oursMb, "", budgetMb);
}

void ReportPeak(const QString& job, const QString& condition, double oursMb, double budgetMb) {
  ReportMemory(job + QStringLiteral(" peak memory ") + condition, oursMb, "", budgetMb);
}

double ResidentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  // Both fields count pages: 2560 resident pages of 4096 bytes give 10 MB.
  if (!(statm >> size >> resident)) return -1;
  return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void ReportKept(const QString& job, double keptMb, double budgetMb) {
  // Less than nothing kept reads as nothing.
  ReportMemory(job + QStringLiteral(" memory kept after"), std::max(0.0, keptMb), " above the start", budgetMb);
}

}  // namespace imaging_bench
