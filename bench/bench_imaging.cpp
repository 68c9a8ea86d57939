// The imaging component beside the tools a user would otherwise run on the same files in the
// same run: full and reduced decodes beside djpeg, the lossless turn beside jpegtran, the EXIF
// record beside exiftool, and the header probe against its per-file budget; the lossless turn
// also beside the in-process floor (tjTransform alone). The files are camera-sized JPEGs made here.
// LUMORA_BENCH_ONLY=word runs only the jobs whose line holds that word (to profile one of them).

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <unistd.h>
#include <vector>

#include "platform/imaging/Codec.h"
#include "platform/imaging/ImageObject.h"
#include "platform/ui/Application.h"
#include "shell/modEXIF.h"
#include "support/DecodeFloor.h"
#include "support/ImagingBenchSupport.h"

using namespace imaging_bench;

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  ui::Application app(argc, argv);  // the program's own application object, as it runs

  for (const char* tool : {"djpeg", "jpegtran", "exiftool"}) {
    if (!HaveProgram(tool)) {
      std::fprintf(stderr, "bench_imaging: %s is not installed (make bench installs it)\n", tool);
      return 1;
    }
  }

  QTemporaryDir dir;
  const int kDistinct = 8;
  std::vector<QString> files;
  qint64 bytes = 0;
  for (int i = 0; i < kDistinct; ++i) {
    const QByteArray jpeg = MakeCameraJpeg(i);
    const QString path = dir.path() + QStringLiteral("/photo%1.jpg").arg(i);
    QFile f(path);
    if (jpeg.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(jpeg) != jpeg.size()) return 1;
    files.push_back(path);
    bytes += jpeg.size();
  }
  std::printf("%d generated 4000x3000 JPEGs, %.2f MB each on average\n", kDistinct, bytes / 1048576.0 / kDistinct);

  // Warm the page cache so that both sides read from memory.
  for (const QString& f : files) (void)imaging::ReadWholeFile(f);

  auto perFile = [&](const std::function<double(const QString&)>& one) {
    double total = 0;
    for (const QString& f : files) total += one(f);
    return total / double(files.size());
  };
  const QString only = qEnvironmentVariable("LUMORA_BENCH_ONLY");
  auto wanted = [&](const char* job) { return only.isEmpty() || QString::fromLatin1(job).contains(only); };

  // Full decode.
  if (wanted("full decode 12MP full load 12MP with progress and cancel")) {
    const double ours = perFile([](const QString& f) {
      return MedianSeconds(3, [&] { (void)imaging::DecodeJpegFile(f, 1); });
    });
    const double djpeg = perFile([](const QString& f) {
      return MedianSeconds(3, [&] { TimeProgram("djpeg", {"-outfile", "/dev/null", f}); });
    });
    Report("full decode 12MP", ours, "djpeg, one process per file", djpeg);
    const double withProgress = perFile([](const QString& f) {
      return MedianSeconds(3, [&] {
        imaging::ImageObject o;
        o.SetProgressEvents(true);
        o.SetProgressHandler([](int, const QString&, bool&) {});
        o.Loader().LoadFile(f, 0, imaging::kNoUndo);
      });
    });
    Report("full load 12MP with progress and cancel", withProgress, "djpeg, one process per file", djpeg);
  }

  // Reduced by 8.
  if (wanted("reduced 1/8 decode 12MP")) {
    const double ours = perFile([](const QString& f) {
      return MedianSeconds(5, [&] { (void)imaging::DecodeJpegFile(f, 8); });
    });
    const double djpeg = perFile([](const QString& f) {
      return MedianSeconds(5, [&] { TimeProgram("djpeg", {"-scale", "1/8", "-outfile", "/dev/null", f}); });
    });
    Report("reduced 1/8 decode 12MP", ours, "djpeg -scale 1/8, one process per file", djpeg);
  }

  // Lossless quarter turn, ours in place with the atomic replace.
  if (wanted("lossless rotate 12MP")) {
    const QString work = dir.path() + "/turn.jpg";
    const QString out = dir.path() + "/turned.jpg";
    QFile::copy(files[0], work);
    const double ours = perFile([&](const QString& f) {
      QFile::remove(work);
      QFile::copy(f, work);
      return MedianSeconds(3, [&] { imaging::LosslessTransformFile(work, work, imaging::kTransformRotate90); });
    });
    const double jpegtran = perFile([&](const QString& f) {
      return MedianSeconds(3, [&] { TimeProgram("jpegtran", {"-rotate", "90", "-copy", "all", "-outfile", out, f}); });
    });
    Report("lossless rotate 12MP", ours, "jpegtran -rotate 90 -copy all, one process per file", jpegtran);

    // Beside the floor, what any turn must do of the file already in memory (its coefficients
    // read and written back unturned by the bench's own libjpeg calls), nothing written to disk:
    // per file, one file at a time as the command turns one.
    DecodeFloor floor(1);
    std::vector<QByteArray> all;
    for (const QString& f : files) all.push_back(imaging::ReadWholeFile(f));
    ReportBesideFloor(
        "lossless rotate 12MP", 3,
        [&] {
          double total = 0;
          for (const QString& f : files) {
            QFile::remove(work);
            QFile::copy(f, work);
            QElapsedTimer timer;
            timer.start();
            imaging::LosslessTransformFile(work, work, imaging::kTransformRotate90);
            total += timer.nsecsElapsed() / 1e9;
          }
          return total / double(files.size());
        },
        [&] { return floor.CopyCoefficients(all) / double(files.size()); },
        QStringLiteral("libjpeg floor (the coefficients read and written back unturned, in memory)"));
  }

  // The EXIF record of 200 files.
  QStringList many;
  for (int i = 0; i < 200; ++i) {
    const QString link = dir.path() + QStringLiteral("/many%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
    if (::link(QFile::encodeName(files[size_t(i % kDistinct)]).constData(), QFile::encodeName(link).constData()) != 0) return 1;
    many << link;
  }
  if (wanted("GetEXIF 200 files")) {
    int withExif = 0;
    const double ours = MedianSeconds(3, [&] {
      withExif = 0;
      for (const QString& f : many) withExif += modEXIF::GetEXIF(f).HasExif ? 1 : 0;
    });
    if (withExif != 200) std::fprintf(stderr, "bench_imaging: only %d records had EXIF\n", withExif);
    QStringList args{"-q"};
    args << many;
    const double exiftool = MedianSeconds(3, [&] { TimeProgram("exiftool", args); });
    Report("GetEXIF 200 files", ours, "exiftool, one process over the 200 files", exiftool);
  }

  // The header probe per file, against its budget of 0.2 ms.
  if (wanted("GetImageInfo header per file")) {
    imaging::ImageObject o;
    // The slowest of the runs over the files: the user waits for each list read whole.
    const double total = SlowestSeconds(5, [&] {
      int w, h, k;
      for (const QString& f : many) o.Utilities().GetImageInfo(f, w, h, k);
    });
    Report("GetImageInfo header per file (slowest of 5 runs over 200 files)", total / many.size(), "budget", 0.0002);
  }
  return 0;
}
