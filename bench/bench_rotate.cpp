// Lossless rotate of 50 twelve-megapixel files: the program's rotate loop (the turns made ahead on
// every core, committed one by one in order, each file synced and renamed into place) beside what
// a user would otherwise run, `jpegtran -rotate 90 -copy all`, one process per file: one after
// another, and as many at once as there are cores (as `xargs -P` runs them). Then the same loop
// beside the in-process floor: the same lossless turn (the program's own, edge blocks trimmed,
// markers copied) of every picture, on as many kept threads as the loop's workers, the pictures
// read before the timing, nothing written. The two cost almost the same processor time (the loop adds
// the reading, the writing and its checks), so a load that changes between two runs would let
// either win: they run in pairs, back to back, and the pair of the median ratio is printed.
// LUMORA_BENCH_ONLY=word runs only the lines whose job holds that word (to profile one of them).

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "browser/RotatePipeline.h"
#include "platform/imaging/Codec.h"
#include "platform/os/Memory.h"
#include "support/DecodeFloor.h"
#include "support/ImagingBenchSupport.h"
#include "support/PeakMemory.h"

namespace {

constexpr int kFiles = 50;
constexpr int kWidth = 4000, kHeight = 3000;

// A photograph-like picture: smooth gradients with fine texture, so the file has a camera's size.
QByteArray MakePicture(int seed) {
  std::vector<unsigned char> px(size_t(kWidth) * kHeight * 3);
  unsigned int state = 12345u + unsigned(seed) * 7919u;
  for (int y = 0; y < kHeight; ++y) {
    unsigned char* row = &px[size_t(y) * kWidth * 3];
    for (int x = 0; x < kWidth; ++x) {
      state = state * 1664525u + 1013904223u;
      const int n = int(state >> 28);
      row[x * 3 + 0] = static_cast<unsigned char>((x / 16 + seed * 13) + n);
      row[x * 3 + 1] = static_cast<unsigned char>((y / 12 + x / 40) + n);
      row[x * 3 + 2] = static_cast<unsigned char>(((x + y) / 24 + seed) + n);
    }
  }
  return imaging_bench::EncodeRgbJpeg(px, kWidth, kHeight, 92);
}

double Seconds(std::chrono::steady_clock::time_point a) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int cores = imaging_bench::Cores();
  QTemporaryDir tmp;
  const QString ours = tmp.path() + "/ours/", theirs = tmp.path() + "/theirs/", out = tmp.path() + "/out/";
  QDir().mkpath(ours);
  QDir().mkpath(theirs);
  QDir().mkpath(out);

  QStringList ourPaths, theirPaths;
  qint64 bytes = 0;
  for (int i = 0; i < kFiles; ++i) {
    const QByteArray data = MakePicture(i);
    bytes += data.size();
    const QString name = QString("IMG_%1.jpg").arg(i, 4, 10, QChar('0'));
    for (const QString& dir : {ours, theirs}) {
      QFile f(dir + name);
      if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) {
        std::fprintf(stderr, "cannot write the bench files\n");
        return 1;
      }
    }
    ourPaths << ours + name;
    theirPaths << theirs + name;
  }

  // Theirs: one jpegtran per file, each writing its own output file.
  std::vector<std::vector<std::string>> jpegtran;
  for (const QString& path : theirPaths)
    jpegtran.push_back({"jpegtran", "-rotate", "90", "-copy", "all", "-outfile",
                        (out + QFileInfo(path).fileName()).toStdString(), path.toStdString()});

  // Ours: the rotate loop as the main window runs it: per file the header check, then the commit
  // of the turn the workers made ahead, in order. Seconds, or -1 when a turn failed. Each run
  // turns the files on by a quarter: the same work again.
  auto rotateAll = [&] {
    const auto start = std::chrono::steady_clock::now();
    int failed = 0;
    {
      RotatePipeline pipeline(ourPaths, imaging::kTransformRotate90);
      for (int i = 0; i < kFiles; ++i) {
        try {
          imaging::ProbeJpegFile(ourPaths[i], true);
        } catch (const imaging::ImagingError&) {
          ++failed;
          pipeline.Discard(i);
          continue;
        }
        if (!pipeline.Commit(i).ok) ++failed;
      }
    }
    if (failed) std::fprintf(stderr, "%d turns failed\n", failed);
    return failed ? -1.0 : Seconds(start);
  };

  const QString only = qEnvironmentVariable("LUMORA_BENCH_ONLY");
  const QString job = QString("rotate %1x12MP (%2 MB) on %3 cores").arg(kFiles).arg(double(bytes) / 1e6, 0, 'f', 0).arg(cores);
  // By turns, so that the load of a shared machine falls on all three alike; the best of each.
  double ourTime = -1, serial = -1, parallel = -1;
  for (int run = 0; run < 3 && (only.isEmpty() || job.contains(only)); ++run) {
    const double o = rotateAll();
    const double s = imaging_bench::RunParallel(jpegtran, 1);
    const double p = imaging_bench::RunParallel(jpegtran, cores);
    if (o < 0 || s < 0 || p < 0) {
      std::fprintf(stderr, "a rotate run failed (is libjpeg-turbo-progs installed?)\n");
      return 1;
    }
    if (ourTime < 0 || o < ourTime) ourTime = o;
    if (serial < 0 || s < serial) serial = s;
    if (parallel < 0 || p < parallel) parallel = p;
  }
  if (ourTime >= 0) {
    imaging_bench::Report(job, ourTime,
                          QString("jpegtran -rotate 90 -copy all one after another (%1 processes)").arg(kFiles),
                          serial);
    imaging_bench::Report(job, ourTime,
                          QString("jpegtran in parallel (%1 processes, %2 at a time as xargs -P %2)").arg(kFiles).arg(cores),
                          parallel);
  }

  // Beside the floor, by turns with it. The floor turns the pictures as they are before its run,
  // read into memory first: the turns alone.
  constexpr int kPairs = 9;
  const QString batchJob = QString("batch rotate %1x12MP").arg(kFiles);
  if (!only.isEmpty() && !batchJob.contains(only)) return 0;
  // Alone, one run first as the lines above would have made: the pairs all find the page cache
  // and the allocator as a rotate already run leaves them.
  if (ourTime < 0 && rotateAll() < 0) return 1;
  // Memory: one run measured before the floor's threads exist, the process's peak through it and
  // what it still holds once the batch has ended and given its memory back.
  {
    os::WaitForBatchWorkToEnd();
    const double before = imaging_bench::ResidentMegabytes();
    imaging_bench::ResetPeak();
    if (rotateAll() < 0) return 1;
    const double peak = imaging_bench::PeakMegabytes();
    os::WaitForBatchWorkToEnd();
    const double after = imaging_bench::ResidentMegabytes();
    imaging_bench::ReportPeak(batchJob, peak, 400);
    imaging_bench::ReportKept(batchJob, after - before, 50);
  }
  imaging_bench::DecodeFloor floor(cores);
  const bool ok = imaging_bench::ReportBesideFloor(
      batchJob, kPairs, rotateAll,
      [&] {
        std::vector<QByteArray> pictures;
        for (const QString& path : ourPaths) {
          QFile f(path);
          if (!f.open(QIODevice::ReadOnly)) return -1.0;
          pictures.push_back(f.readAll());
        }
        return floor.Transform(pictures, imaging::kTransformRotate90);
      },
      QString("in-process floor (the same turns of the pictures in memory on %1 threads, nothing written; "
              "the pair of the median ratio of %2 run back to back)")
          .arg(cores)
          .arg(kPairs));
  return ok ? 0 : 1;
}
