// Lossless rotate of 50 twelve-megapixel files: the program's rotate loop (the turns made ahead on
// every core, committed one by one in order, each file synced and renamed into place) beside what
// a user would otherwise run, `jpegtran -rotate 90 -copy all` on the files one after another.
// The ratio is ours divided by theirs; the speed-up to reach is half the number of cores.
// Then the same loop beside the in-process floor: tjTransform alone on every file, on every
// core, nothing written.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <vector>

#include "browser/RotatePipeline.h"
#include "platform/imaging/Codec.h"
#include "support/DecodeFloor.h"
#include "support/ImagingBenchSupport.h"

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
  const int cores = QThread::idealThreadCount();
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

  // Theirs: one jpegtran after another, each writing its own output file.
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kFiles; ++i) {
    const int rc = QProcess::execute("jpegtran", {"-rotate", "90", "-copy", "all", "-outfile",
                                                  out + QFileInfo(theirPaths[i]).fileName(), theirPaths[i]});
    if (rc != 0) {
      std::fprintf(stderr, "jpegtran failed (%d); is libjpeg-turbo-progs installed?\n", rc);
      return 1;
    }
  }
  const double theirTime = Seconds(t0);

  // Ours: the rotate loop as the main window runs it: per file the header check, then the commit
  // of the turn the workers made ahead, in order. Seconds, or -1 when a turn failed.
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
  const double ourTime = rotateAll();
  if (ourTime < 0) return 1;

  // The core count stands beside the figure: the speed-up to reach is half of it.
  std::printf("rotate %dx12MP (%.0f MB) on %d cores: ours %.2f s, jpegtran -rotate 90 -copy all one after another "
              "%.2f s, speed-up %.1fx (to reach %.1fx), ratio %.2f\n",
              kFiles, double(bytes) / 1e6, cores, ourTime, theirTime, theirTime / ourTime, cores / 2.0,
              ourTime / theirTime);
  std::fflush(stdout);

  // Beside the floor, by turns with it (each run of ours turns the files on by a quarter: the
  // same work again).
  imaging_bench::DecodeFloor floor;
  const bool ok = imaging_bench::ReportBesideFloor(QString("batch rotate %1x12MP").arg(kFiles), 3, rotateAll, [&] {
    return floor.Transform(ourPaths, imaging::kTransformRotate90);
  });
  return ok ? 0 : 1;
}
