#pragma once
// The process's peak memory for one job of a benchmark: the peak is set back to what the process
// holds now before the job, and read after it.

#include <QString>

namespace imaging_bench {

// Sets the peak back to the memory held now.
void ResetPeak();
// The peak resident memory since the last ResetPeak (or since the start), in MB; -1 when unknown.
double PeakMegabytes();
// Prints one line: "<job> peak memory: ours X MB, budget B MB, ratio R".
void ReportPeak(const QString& job, double oursMb, double budgetMb);
// The same with the condition of the measure after "peak memory": "<job> peak memory <condition>:
// ours X MB, ...".
void ReportPeak(const QString& job, const QString& condition, double oursMb, double budgetMb);
// The resident memory now, in MB; -1 when unknown.
double ResidentMegabytes();
// Prints one line: "<job> memory kept after: ours X MB above the start, budget B MB, ratio R".
void ReportKept(const QString& job, double keptMb, double budgetMb);

}  // namespace imaging_bench
