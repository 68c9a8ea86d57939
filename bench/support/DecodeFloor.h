#pragma once
// The in-process floor of a decode-bound job: the same files decoded by TurboJPEG (or their
// coefficients copied by libjpeg, for a lossless turn) alone, with nothing else around it. No window, no queue, no order to keep, no scaling to a
// view, no writing: one work item per file handed to the next free worker, each worker with its
// own TurboJPEG handle and its own buffers kept from file to file and from run to run. The
// workers are started once, with the floor, and wait between runs, so that no run pays for
// starting threads. A job's distance from this figure is what its own machinery costs.
//
// Files are read the way the program reads them for these jobs: each one whole into memory
// (open, read to the end), then decoded from there; or, for a floor of the work alone, read
// before the timing starts.

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace imaging_bench {

class DecodeFloor {
 public:
  // threads: the workers, 0 for one per core; 1 works on the calling thread.
  explicit DecodeFloor(int threads = 0);
  ~DecodeFloor();
  DecodeFloor(const DecodeFloor&) = delete;
  DecodeFloor& operator=(const DecodeFloor&) = delete;

  // Seconds for one run of decoding every file once at 1/scaleDenom (1, 2, 4 or 8) through
  // TurboJPEG's DCT scaling into 32-bit pixels; -1 when a file could not be read or decoded.
  double Decode(const QStringList& files, int scaleDenom);
  // What every lossless turn of the files must do, whatever its own way of turning, by the
  // bench's own libjpeg calls: each file read whole, its coefficients read
  // (jpeg_read_coefficients) and written back unturned (jpeg_write_coefficients, its APPn and
  // COM markers copied) into memory the worker keeps. Nothing is written to disk. Seconds.
  double CopyCoefficients(const QStringList& files);
  // The same of pictures already in memory: nothing read.
  double CopyCoefficients(const std::vector<QByteArray>& pictures);

 private:
  struct Worker;
  struct Pool;
  // Seconds for one(i, worker) over every i below count, on every worker; -1 when one failed.
  double Run(size_t count, const std::function<bool(size_t, Worker&)>& one);
  std::vector<std::unique_ptr<Worker>> workers_;
  std::unique_ptr<Pool> pool_;
};

// The DCT scale the thumbnail grid decodes a picture of the given size at for a thumbnail box:
// the grid's own choice, the largest reduction whose picture still covers what fitting keeps.
// Returns the denominator.
int ThumbnailScaleDenom(const QSize& picture, const QSize& box);

// Runs ours and the floor by turns, `pairs` pairs, the two of a pair back to back and in
// alternating order, and prints the pair whose ratio is the median of all pairs' ratios: "<job>:
// ours X s, <floorName> Y s, ratio R", or "floor invalid" in place of the ratio when that pair's
// floor is the slower (ReportFloor). An odd number of pairs gives a true median. Each function
// gives the seconds of one run, or below 0 when the run failed. Returns false when a run failed.
bool ReportBesideFloor(const QString& job, int pairs, const std::function<double()>& ours,
                       const std::function<double()>& floor, const QString& floorName = QStringLiteral("in-process floor"));

}  // namespace imaging_bench
