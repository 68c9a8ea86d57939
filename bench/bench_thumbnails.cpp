// The main window's views beside the tools a user would otherwise run on the same files in the
// same run: the whole thumbnail grid of 200 camera-sized JPEGs beside vipsthumbnail, one process
// per core, each over its share of the files (one process per file would time process starts,
// and one process alone shrinks its files one after another); the grid of 200 small (640 x 480)
// files beside the same; the grid's answer to Cancel and its memory for 1,000 thumbnails against
// their targets; and one image shown beside djpeg decoding it at the scale the view shows it, and
// then at 1:1 beside djpeg decoding it whole. Every file carries
// Orientation 6, as a phone's portrait shots do, so the pictures are turned upright on the way
// (djpeg does not turn them; vipsthumbnail does).
// The grid (of camera-sized files and of small ones) and the image shown also stand
// beside the in-process floor: the same files decoded by TurboJPEG alone, nothing else around.
//
// The window runs on the offscreen platform; no display is needed. The argument "image" runs the
// image shown alone, on two files (LUMORA_BENCH_ONLY=<part of a job's name> narrows it to
// one line); the argument "small" runs the grid of small files beside
// the in-process floor alone (for profiling the grid without the camera-sized work around it).

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>
#include <vector>

#include "browser/ThumbnailGrid.h"
#include "browser/frmLumora.h"
#include "browser/modViews.h"
#include "platform/imaging/Codec.h"
#include "platform/imaging/ImageView.h"
#include "platform/ui/Application.h"
#include "shell/frmProgress.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "support/DecodeFloor.h"
#include "support/ImagingBenchSupport.h"
#include "support/MainWindowBench.h"

using namespace imaging_bench;

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Writes count files of width x height made on every core, named photo_NNNN.jpg in dir; their
// paths, and the total of their sizes in bytes.
QStringList MakeAlbum(const QString& dir, int count, int width, int height, qint64* bytes) {
  QDir().mkpath(dir);
  QStringList files;
  for (int i = 0; i < count; ++i) files << dir + QStringLiteral("photo_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
  std::atomic<qint64> total{0};
  QtConcurrent::blockingMap(files, [&](const QString& path) {
    const QByteArray jpeg = MakeCameraJpeg(int(files.indexOf(path)), width, height, 6);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(jpeg);
    total += jpeg.size();
  });
  *bytes = total;
  return files;
}

double RssMb() {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0;
}

// Seconds for showing file `index` of the first two in image mode, the other one shown before.
double ShowImage(frmLumora* f, int index) {
  f->lstFiles->SetSelected(1 - index, false);
  f->lstFiles->SetSelected(index, true);
  modViews::UpdateSelected();
  const auto t = Clock::now();
  modViews::ImageMode(true);
  f->ImgXMain->repaint();  // the picture on screen, scaled to the view
  const double s = Since(t);
  if (!ImageLoaded) std::fprintf(stderr, "the image did not load\n");
  return s;
}

// Seconds from 1:1 chosen on the picture shown to its whole picture painted (loaded on a worker
// when the view held a reduced one).
double ShowWhole(frmLumora* f) {
  const auto t = Clock::now();
  f->mnuPopUpImageNormal_Click();
  while (f->ImgXMain->CurrentImage().IsStandIn() && ImageLoaded) QCoreApplication::processEvents();
  f->ImgXMain->repaint();
  return Since(t);
}

void Unload() { UnloadWindow(); }

// The grid of count small (640 x 480) files beside the same files decoded at the scale the grid
// picks for a thumbnail box of box.
void SmallGridBesideFloor(const QString& dir, int count, QSize box, DecodeFloor& floor) {
  const int kSmallW = 640, kSmallH = 480;
  qint64 smallBytes = 0;
  const QStringList small = MakeAlbum(dir, count, kSmallW, kSmallH, &smallBytes);
  for (const QString& file : small) (void)imaging::ReadWholeFile(file);
  frmLumora* f = OpenWindow(dir);
  if (box.isEmpty()) {
    // Run alone: the box is known once a grid has been laid out.
    (void)GridRun(f);
    box = ThumbnailGrid::PictureBox();
  }
  const int smallDenom = ThumbnailScaleDenom(QSize(kSmallW, kSmallH), box);
  // A run takes some 30 ms, within the reach of the machine's own stalls (the floor alone varies
  // by a fifth from run to run): seven pairs give a steady median for a quarter of a second more.
  ReportBesideFloor(QStringLiteral("thumbnail grid %1x%2x%3 (1/%4 for a box of %5x%6)")
                        .arg(count)
                        .arg(kSmallW)
                        .arg(kSmallH)
                        .arg(smallDenom)
                        .arg(box.width())
                        .arg(box.height()),
                    7, [&] { return GridRun(f); }, [&] { return floor.Decode(small, smallDenom); });
  Unload();
}

}  // namespace

int main(int argc, char** argv) {
  const BenchProgram program(argc, argv);

  for (const char* tool : {"djpeg", "vipsthumbnail"}) {
    if (!HaveProgram(tool)) {
      std::fprintf(stderr, "bench_thumbnails: %s is not installed (make bench installs it)\n", tool);
      return 1;
    }
  }
  const int cores = Cores();

  // 200 camera-sized files, made on every core.
  QTemporaryDir work;
  const QString album = work.path() + "/album/";
  const bool imageOnly = argc > 1 && QByteArray(argv[1]) == "image";
  const bool smallOnly = argc > 1 && QByteArray(argv[1]) == "small";
  const int kFiles = imageOnly || smallOnly ? 2 : 200;
  qint64 bytes = 0;
  const QStringList files = MakeAlbum(album, kFiles, 4000, 3000, &bytes);
  std::printf("%d generated 4000x3000 JPEGs, %.2f MB each on average, %d cores\n", kFiles,
              double(bytes) / 1048576.0 / kFiles, cores);
  for (const QString& f : files) (void)imaging::ReadWholeFile(f);  // warm the page cache

  if (smallOnly) {
    DecodeFloor floor;
    SmallGridBesideFloor(work.path() + "/small/", 200, QSize(), floor);
    return 0;
  }

  if (!imageOnly) {
  // ---- memory for 1,000 thumbnails (first, while the process is small) -----------------------
  {
    const QString many = work.path() + "/many/";
    QDir().mkpath(many);
    for (int i = 0; i < 1000; ++i)
      ::link(QFile::encodeName(files[i % kFiles]).constData(),
             QFile::encodeName(many + QStringLiteral("view_%1.jpg").arg(i, 4, 10, QLatin1Char('0'))).constData());
    frmLumora* f = OpenWindow(many);
    SelectAll(f);
    modViews::LoadJPGs(true, true);
    QCoreApplication::processEvents();
    malloc_trim(0);
    // The whole process with 1,000 thumbnails in the grid: the grid gives back the pixels of
    // views far from sight, so a difference of two readings can fall below what the allocator
    // returned meanwhile; the whole figure is an upper bound of what the views hold.
    const double held = RssMb();
    if (ThumbnailCount != 1000) std::fprintf(stderr, "only %d thumbnails\n", ThumbnailCount);
    std::printf("thumbnail memory 1000 views: ours %.1f MB (whole process), target 300 MB, ratio %.2f\n", held,
                held / 300.0);
    Unload();
    malloc_trim(0);
  }

  // ---- the whole grid ---------------------------------------------------------------------------
  std::vector<double> ours;
  QSize box;  // the picture box of one thumbnail, which picks the decode's scale
  {
    frmLumora* f = OpenWindow(album);
    for (int run = 0; run < 3; ++run) ours.push_back(GridRun(f));
    box = ThumbnailGrid::PictureBox();

    // Cancel: pressed half a second into a grid; the time from the press to the end of the grid.
    std::vector<double> answers;
    for (int run = 0; run < 3; ++run) {
      SelectAll(f);
      Clock::time_point pressedAt{};
      QTimer press;
      press.setSingleShot(true);
      QObject::connect(&press, &QTimer::timeout, [&] {
        pressedAt = Clock::now();
        if (frmProgress::Form()) frmProgress::Form()->cmdCancel_Click();
      });
      press.start(500);
      // The press is due at 500 ms; if the loop only sees it later, that wait counts too.
      const auto start = Clock::now();
      modViews::ThumbnailMode(true);
      const auto end = Clock::now();
      RunEventsUntilViewsLetGoAreGone();  // as GridRun does
      if (pressedAt == Clock::time_point{}) {
        std::fprintf(stderr, "the grid ended before the press\n");
        continue;
      }
      const auto due = start + std::chrono::milliseconds(500);
      answers.push_back(std::chrono::duration<double>(end - std::min(due, pressedAt)).count());
    }
    const double cancel = Median(answers);
    std::printf("thumbnail cancel: ours %.1f ms, target 100 ms, ratio %.2f\n", cancel * 1000, cancel / 0.1);
    Unload();
  }
  const double grid = Median(ours);

  // vipsthumbnail: one process per core, each on its share of the files with one thread.
  const QString out = work.path() + "/vips/";
  QDir().mkpath(out);
  std::vector<std::vector<std::string>> perCore(static_cast<size_t>(cores));
  for (int c = 0; c < cores; ++c)
    perCore[size_t(c)] = {"vipsthumbnail", "-s", "150", "-o", (out + "%s_tn.jpg").toStdString()};
  for (int i = 0; i < kFiles; ++i) perCore[size_t(i % cores)].push_back(files[i].toStdString());
  std::vector<double> vipsParallel;
  for (int run = 0; run < 3; ++run) vipsParallel.push_back(RunParallel(perCore, cores, {"VIPS_CONCURRENCY=1"}));
  Report(QStringLiteral("thumbnail grid %1x12MP").arg(kFiles), grid,
         QStringLiteral("vipsthumbnail -s 150 in parallel (%1 processes of one thread)").arg(cores), Median(vipsParallel));

  // ---- a grid of small files --------------------------------------------------------------------
  {
    const QString smallAlbum = work.path() + "/small-vips/";
    QDir().mkpath(smallAlbum);
    QStringList small;
    for (int i = 0; i < kFiles; ++i) small << smallAlbum + QStringLiteral("small_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
    QtConcurrent::blockingMap(small, [&](const QString& path) {
      const QByteArray jpeg = MakeCameraJpeg(int(small.indexOf(path)), 640, 480, 6);
      QFile f(path);
      if (f.open(QIODevice::WriteOnly)) f.write(jpeg);
    });
    for (const QString& f : small) (void)imaging::ReadWholeFile(f);
    std::vector<double> smallOurs;
    frmLumora* f = OpenWindow(smallAlbum);
    for (int run = 0; run < 5; ++run) smallOurs.push_back(GridRun(f));
    Unload();
    std::vector<std::vector<std::string>> smallPerCore(static_cast<size_t>(cores));
    for (int c = 0; c < cores; ++c)
      smallPerCore[size_t(c)] = {"vipsthumbnail", "-s", "150", "-o", (out + "%s_tn.jpg").toStdString()};
    for (int i = 0; i < kFiles; ++i) smallPerCore[size_t(i % cores)].push_back(small[i].toStdString());
    std::vector<double> smallVips;
    for (int run = 0; run < 5; ++run) smallVips.push_back(RunParallel(smallPerCore, cores, {"VIPS_CONCURRENCY=1"}));
    Report(QStringLiteral("thumbnail grid %1x640x480").arg(kFiles), Median(smallOurs),
           QStringLiteral("vipsthumbnail -s 150 in parallel (%1 processes of one thread)").arg(cores), Median(smallVips));
  }

  // ---- the grid beside the in-process floor: camera-sized files, then small ones --------------
  // The floor decodes at the scale the grid picks for the thumbnail box.
  {
    DecodeFloor floor;
    const int denom = ThumbnailScaleDenom(QSize(4000, 3000), box);
    frmLumora* f = OpenWindow(album);
    ReportBesideFloor(QStringLiteral("thumbnail grid %1x12MP (1/%2)").arg(kFiles).arg(denom), 3,
                      [&] { return GridRun(f); }, [&] { return floor.Decode(files, denom); });
    Unload();

    SmallGridBesideFloor(work.path() + "/small/", kFiles, box, floor);
    Unload();
  }

  }

  // ---- one image shown --------------------------------------------------------------------------
  {
    // LUMORA_BENCH_ONLY, when set, runs only the lines whose job contains it (for profiling one).
    const QString only = qEnvironmentVariable("LUMORA_BENCH_ONLY");
    const auto wanted = [&](const char* job) { return only.isEmpty() || QString::fromLatin1(job).contains(only); };
    frmLumora* f = OpenWindow(album);
    // Both files shown once, unmeasured: the first picture of a process brings its memory in,
    // which is not what the lines below measure. The view shows a picture larger than itself from
    // a decode at the largest reduction that still covers it: the anchors decode at that scale.
    for (int run = 0; run < 2; ++run) (void)ShowImage(f, (run + 1) % 2);
    const imaging::ImageObject& shown = f->ImgXMain->CurrentImage();
    const int scale = shown.IsStandIn() ? (shown.StandsFor().width() + shown.PictureSize().width() - 1) /
                                              shown.PictureSize().width()
                                        : 1;
    const QString scaleArg = QStringLiteral("1/%1").arg(scale);
    if (wanted("image mode 12MP first picture shown")) {
      std::vector<double> shownTimes, theirs;
      for (int run = 0; run < 7; ++run) {
        shownTimes.push_back(ShowImage(f, (run + 1) % 2));
        theirs.push_back(RunParallel(
            {{"djpeg", "-scale", scaleArg.toStdString(), "-outfile", "/dev/null", files[(run + 1) % 2].toStdString()}}, 1));
      }
      Report("image mode 12MP first picture shown", Median(shownTimes),
             QStringLiteral("djpeg -scale %1, one process").arg(scaleArg), Median(theirs));
    }
    // Beside the floor: the file shown, decoded at the view's scale on one core, by turns with
    // showing it.
    if (wanted("image mode 12MP (decode at")) {
      DecodeFloor one(1);
      int index = 1;
      ReportBesideFloor(
          QStringLiteral("image mode 12MP (decode at %1, one core)").arg(scaleArg), 3,
          [&] { return ShowImage(f, index = 1 - index); }, [&] { return one.Decode({files[index]}, scale); });
    }
    // 1:1: the whole picture, decoded on a worker, from the menu's command to the picture painted.
    if (wanted("image mode 12MP 1:1 whole picture")) {
      std::vector<double> whole, theirs;
      for (int run = 0; run < 7; ++run) {
        (void)ShowImage(f, (run + 1) % 2);
        whole.push_back(ShowWhole(f));
        theirs.push_back(RunParallel({{"djpeg", "-outfile", "/dev/null", files[(run + 1) % 2].toStdString()}}, 1));
      }
      Report("image mode 12MP 1:1 whole picture", Median(whole), "djpeg, one process", Median(theirs));
    }
    Unload();
  }
  return 0;
}
