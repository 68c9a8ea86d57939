// Lossless rotate of 50 twelve-megapixel files: the program's rotate loop (the turns made ahead on
// every core, committed one by one in order, each file synced and renamed into place) beside what
// a user would otherwise run, `jpegtran -rotate 90 -copy all`, one process per file: one after
// another, and as many at once as there are cores (as `xargs -P` runs them). Then the same loop
// beside a floor that owes nothing to the program's code: the same files read and their
// coefficients read and written back unturned by the bench's own libjpeg calls
// (jpeg_read_coefficients, jpeg_write_coefficients), on as many threads as there are cores,
// nothing written to disk: what any lossless turn of them must pay. The two cost almost the same
// processor time, so a load that changes between two runs would let either win: they run in
// pairs, back to back, and the pair of the median ratio is printed.
// Memory is measured as the program runs: its main window open on the folder, with its view.
// The peak of a run of 4:2:0 files and of 4:2:2 files (whose coefficients take a third more) on
// every core, and of 4:2:0 files with 16 workers (a machine of many cores), and what the process
// still holds once the program's own delay for giving memory back has passed.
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
#include "browser/frmLumora.h"
#include "platform/imaging/Codec.h"
#include "platform/os/Memory.h"
#include "platform/ui/Application.h"
#include "support/AnsweringUi.h"
#include "support/DecodeFloor.h"
#include "support/ImagingBenchSupport.h"
#include "support/MainWindowBench.h"
#include "support/PeakMemory.h"

namespace {

constexpr int kFiles = 50;
constexpr int kWidth = 4000, kHeight = 3000;

// A photograph-like picture: smooth gradients with fine texture, so the file has a camera's size.
QByteArray MakePicture(int seed, imaging_bench::Chroma chroma = imaging_bench::Chroma::k420) {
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
  return imaging_bench::EncodeRgbJpeg(px, kWidth, kHeight, 92, chroma);
}

double Seconds(std::chrono::steady_clock::time_point a) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  const imaging_bench::BenchProgram program(argc, argv);
  imaging_bench::AnsweringUi answers;
  ui::SetUi(&answers);
  const int cores = imaging_bench::Cores();
  QTemporaryDir tmp;
  const QString ours = tmp.path() + "/ours/", theirs = tmp.path() + "/theirs/", out = tmp.path() + "/out/",
                sampled422 = tmp.path() + "/ours422/";
  for (const QString& dir : {ours, theirs, out, sampled422}) QDir().mkpath(dir);

  QStringList ourPaths, theirPaths, paths422;
  qint64 bytes = 0;
  const auto write = [](const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
  };
  for (int i = 0; i < kFiles; ++i) {
    const QByteArray data = MakePicture(i);
    bytes += data.size();
    const QString name = QString("IMG_%1.jpg").arg(i, 4, 10, QChar('0'));
    if (!write(ours + name, data) || !write(theirs + name, data)) {
      std::fprintf(stderr, "cannot write the bench files\n");
      return 1;
    }
    ourPaths << ours + name;
    theirPaths << theirs + name;
  }

  // Theirs: one jpegtran per file, each writing its own output file.
  std::vector<std::vector<std::string>> jpegtran;
  for (const QString& path : theirPaths)
    jpegtran.push_back({"jpegtran", "-rotate", "90", "-copy", "all", "-outfile",
                        (out + QFileInfo(path).fileName()).toStdString(), path.toStdString()});

  // The program as it runs: its main window on the folder, with its view.
  (void)imaging_bench::OpenWindow(ours);

  // Ours: the rotate loop as the main window runs it: per file the header check, then the commit
  // of the turn the workers made ahead, in order. Seconds, or -1 when a turn failed. Each run
  // turns the files on by a quarter: the same work again. threads 0: one worker per core.
  auto rotate = [&](const QStringList& paths, int threads) {
    const auto start = std::chrono::steady_clock::now();
    int failed = 0;
    {
      RotatePipeline pipeline(paths, imaging::kTransformRotate90, threads);
      for (int i = 0; i < int(paths.size()); ++i) {
        try {
          imaging::ProbeJpegFile(paths[i], true);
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
  auto rotateAll = [&] { return rotate(ourPaths, 0); };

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

  // Beside the floor, by turns with it.
  constexpr int kPairs = 9;
  const QString batchJob = QString("batch rotate %1x12MP").arg(kFiles);
  if (!only.isEmpty() && !batchJob.contains(only)) return 0;
  // Alone, one run first as the lines above would have made: the pairs all find the page cache
  // and the allocator as a rotate already run leaves them.
  if (ourTime < 0 && rotateAll() < 0) return 1;
  // Memory: each run measured before the floor's threads exist, from what the process holds
  // once the program's own delay after the last batch has passed and it has given back what the
  // batch freed (the program's own timer: nothing forces it), as a user who turns a second
  // folder finds it.
  {
    for (int i = 0; i < kFiles; ++i) {
      const QString path = sampled422 + QString("IMG_%1.jpg").arg(i, 4, 10, QChar('0'));
      if (!write(path, MakePicture(i, imaging_bench::Chroma::k422))) return 1;
      paths422 << path;
    }
    const auto peakOf = [&](const QStringList& paths, int threads, double* before) {
      os::WaitForGiveBack();
      QCoreApplication::processEvents();
      if (before) *before = imaging_bench::ResidentMegabytes();
      imaging_bench::ResetPeak();
      if (rotate(paths, threads) < 0) return -1.0;
      return imaging_bench::PeakMegabytes();
    };
    double before = 0;
    const double peak = peakOf(ourPaths, 0, &before);
    os::WaitForGiveBack();
    const double after = imaging_bench::ResidentMegabytes();
    const double peak422 = peakOf(paths422, 0, nullptr);
    const double peak16 = peakOf(ourPaths, 16, nullptr);
    if (peak < 0 || peak422 < 0 || peak16 < 0) return 1;
    imaging_bench::ReportPeak(batchJob, peak, 400);
    imaging_bench::ReportPeak(batchJob + " 4:2:2", peak422, 400);
    imaging_bench::ReportPeak(batchJob, "at 16 workers", peak16, 400);
    imaging_bench::ReportKept(batchJob, after - before, 50);
  }
  imaging_bench::DecodeFloor floor(cores);
  const bool ok = imaging_bench::ReportBesideFloor(
      batchJob, kPairs, rotateAll, [&] { return floor.CopyCoefficients(ourPaths); },
      QString("libjpeg floor (the files read, their coefficients read and written back unturned by "
              "jpeg_read_coefficients / jpeg_write_coefficients into memory on %1 threads; the pair of the median "
              "ratio of %2 run back to back)")
          .arg(cores)
          .arg(kPairs));
  imaging_bench::UnloadWindow();
  return ok ? 0 : 1;
}
