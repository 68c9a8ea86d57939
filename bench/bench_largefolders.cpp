// A large folder: 10,000 names, hard links to a few photos with camera EXIF, as a photographer's
// folder holds them. Each job of the windows that list every file stands beside the same work done
// without a window, in process:
// - the thumbnail grid of every file beside the in-process floor (the same files decoded by
//   TurboJPEG alone at the grid's scale, on every core), the grid's peak memory, and the longest
//   the grid keeps events from running while another process per core keeps every core busy;
// - the publish window opening (its list) beside the headers of the files read alone, on every
//   core as the list reads them;
// - the rename window opening (its list and proposal) and the EXIF list opening beside the EXIF
//   records of the files read alone, on every core as the windows read them, and the longest
//   each of them keeps events from running while every core is kept busy.
// The first argument, when given, is the number of files; a second one, "lists", leaves the grid out,
// and "grid" runs the grid alone.
// LUMORA_BENCH_ONLY=word runs only the jobs whose line holds that word (to profile one of them);
// what a line that runs prints is unchanged.
//
// The windows' timings run on the offscreen platform; the longest pauses are measured where the
// program really paints, on a private X server the bench starts itself (Xvfb and openbox), in a
// second run of this program (UiPause.h).

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "browser/ThumbnailGrid.h"
#include "browser/frmLumora.h"
#include "exiflist/frmList.h"
#include "platform/grid/SGGrid.h"
#include "platform/imaging/Codec.h"
#include "platform/imaging/ImageObject.h"
#include "platform/os/FileName.h"
#include "platform/ui/Application.h"
#include "platform/ui/StatusBar.h"
#include "publish/frmPublish.h"
#include "rename/frmRename.h"
#include "shell/modEXIF.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "support/AnsweringUi.h"
#include "support/DecodeFloor.h"
#include "support/ImagingBenchSupport.h"
#include "support/MainWindowBench.h"
#include "support/PeakMemory.h"
#include "support/UiPause.h"

using namespace imaging_bench;

namespace {

constexpr int kDistinct = 8;
constexpr int kWidth = 1600, kHeight = 1200;

double Seconds(const std::function<void()>& f) {
  const auto t = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The folder: `count` names photo_NNNNN.jpg, hard links to kDistinct photos; the names.
QStringList MakeFolder(const QString& dir, int count) {
  QDir().mkpath(dir + "src");
  QStringList sources;
  for (int s = 0; s < kDistinct; ++s) sources << dir + QStringLiteral("src/camera_%1.jpg").arg(s);
  QtConcurrent::blockingMap(sources, [&](const QString& path) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(MakeCameraJpeg(int(sources.indexOf(path)) + 40, kWidth, kHeight, 1));
  });
  QStringList names;
  for (int i = 0; i < count; ++i) {
    const QString name = QStringLiteral("photo_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
    if (::link(QFile::encodeName(sources[i % kDistinct]).constData(), QFile::encodeName(dir + name).constData()) != 0)
      return {};
    names << name;
  }
  return names;
}

void SelectFiles(const QStringList& names) {
  SelectedFiles = QVector<SelectedFile>(1);
  for (const QString& n : names) SelectedFiles.push_back(SelectedFile{n, int16_t(SelectedFiles.size())});
}

// The EXIF records of every file read on every core, as the rename window and the EXIF list read
// them ahead of their loops.
double ExifRecordsAlone(const QStringList& paths) {
  return Seconds([&] {
    QtConcurrent::blockingMap(paths, [](const QString& p) {
      struct stat st;
      if (::stat(os::PathBytes(p).constData(), &st) == 0) (void)modEXIF::ReadExifTexts(p);
    });
  });
}

// Notes the paints delivered to a window or a widget in it from its making on. What a window
// shows is on the screen once a paint has been delivered and flushed, which the pass of events
// delivering it does before it returns.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget* window) : window_(window) { QCoreApplication::instance()->installEventFilter(this); }
  ~PaintWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
  // Runs events until a paint has come; false when none came within a minute.
  bool Wait() {
    bool late = false;
    QTimer patience;
    patience.setSingleShot(true);
    QObject::connect(&patience, &QTimer::timeout, [&] { late = true; });
    patience.start(60000);
    while (!painted_ && !late) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return painted_;
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && o->isWidgetType()) {
      auto* w = static_cast<QWidget*>(o);
      if (w == window_ || window_->isAncestorOf(w)) painted_ = true;
    }
    return false;
  }

 private:
  QWidget* window_;
  bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const BenchProgram program(argc, argv);
  AnsweringUi answers;
  ui::SetUi(&answers);
  const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
  // The first run times the jobs offscreen; the second, on the X server, measures their pauses.
  const bool pauses = PauseRun();

  QTemporaryDir work;
  const QString dir = work.path() + "/album/";
  const QStringList names = MakeFolder(dir, files);
  if (names.isEmpty()) {
    std::fprintf(stderr, "bench_largefolders: the folder could not be made\n");
    return 1;
  }
  QStringList paths;
  for (const QString& n : names) paths << dir + n;
  for (int s = 0; s < kDistinct; ++s) (void)imaging::ReadWholeFile(paths[s]);  // warm the page cache
  if (!pauses) {
    std::printf("%d names, hard links to %d %dx%d JPEGs with camera EXIF\n", files, kDistinct, kWidth, kHeight);
    std::fflush(stdout);
  }
  const QString count = QString::number(files);
  const QString only = qEnvironmentVariable("LUMORA_BENCH_ONLY");
  const bool gridToo = argc <= 2 || QByteArray(argv[2]) != "lists";
  const bool listsToo = argc <= 2 || QByteArray(argv[2]) != "grid";
  // Whether the job's line runs: its time, or its longest pause (a line of its own).
  const auto runs = [&](const QString& job, bool pause) {
    return only.isEmpty() || (pause ? (job + " longest UI pause").contains(only) : job.contains(only));
  };
  const QString grid = QStringLiteral("grid %1 files").arg(count);
  const QString publishOpen = QStringLiteral("publish window open %1 files").arg(count);
  const QString renameOpen = QStringLiteral("rename window open %1 files").arg(count);
  const QString listOpen = QStringLiteral("exif list open %1 files").arg(count);
  // A user feels the worst pause, not a typical one: each line gives the longest of a few runs, each
  // made while every core is kept busy, as other programs keep a photographer's machine busy.
  constexpr int kPauseRuns = 3;
  const QString pauseHow = QStringLiteral("longest of %1, a busy loop per core").arg(kPauseRuns);

  // ---- the thumbnail grid (first, while the process is small) --------------------------------
  if (gridToo && !pauses && runs(grid, false)) {
    frmLumora* f = OpenWindow(dir);
    malloc_trim(0);
    ResetPeak();
    const double first = GridRun(f);
    const double peak = PeakMegabytes();
    const int denom = ThumbnailScaleDenom(QSize(kWidth, kHeight), ThumbnailGrid::PictureBox());
    if (first < 0) return 1;
    DecodeFloor floor;
    ReportBesideFloor(grid, 1, [&] { return GridRun(f); }, [&] { return floor.Decode(paths, denom); });
    ReportPeak(grid, peak, 300);
    UnloadWindow();
    malloc_trim(0);
  }
  if (gridToo && pauses && runs(grid, true)) {
    // Each grid is made over the grid before, as the program's event loop leaves it once a
    // command has returned (painted: a window whose thousands of views still wait for their first
    // paint pays for that when they are let go); the first, over none, is not measured.
    frmLumora* f = OpenWindow(dir);
    if (GridRun(f) < 0) return 1;
    double longest = 0;
    {
      BusyCores busy(Cores());
      for (int run = 0; run < kPauseRuns; ++run) {
        QCoreApplication::processEvents();
        longest = std::max(longest, LongestPauseMs([&] { (void)GridRun(f); }));
      }
    }
    ReportPause(grid, pauseHow, longest, 50);
    UnloadWindow();
    malloc_trim(0);
  }
  if (!listsToo) return pauses ? 0 : (runs(grid, true) ? RunPausesOnX(argc, argv) : 0);

  QWidget mainWindow;
  MainForm = &mainWindow;
  CurrentDirectory = dir;
  SelectFiles(names);

  // The windows' checks that they built every row.
  const auto renameBuilt = [&] {
    frmRename* f = frmRename::Form();
    return f && f->sggRename->RowCount() == files &&
           f->staStatus->Panel("Status")->Text() == "Proposed filename(s) complete  ";
  };
  const auto listBuilt = [] {
    frmList* f = frmList::Form();
    return f && f->staStatus->Panel("Status")->Text() == "List complete  ";
  };

  if (pauses) {
    // The tool windows are opened over the program's main window on the screen, showing the
    // folder with every file selected, as a user opens them.
    MainForm = nullptr;
    frmLumora* main = OpenWindow(dir);
    SelectAll(main);
    SelectFiles(names);
    // The longest pause of opening a window: from the command to the window painted as its
    // opening left it (the rows and the proposal or the EXIF columns: the paint after the opening
    // returned, which its last texts always call for), then closed again.
    const auto pause = [&](const QString& job, const std::function<QWidget*()>& open, const std::function<bool()>& built,
                           const std::function<void()>& close) {
      if (!runs(job, true)) return true;
      double longest = 0;
      bool ok = true;
      {
        BusyCores busy(Cores());
        for (int run = 0; run < kPauseRuns && ok; ++run) {
          QCoreApplication::processEvents();
          longest = std::max(longest, LongestPauseMs([&] {
                               QWidget* w = open();
                               ok = w && built() && PaintWatch(w).Wait();
                             }));
          close();
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
      }
      if (!ok) {
        std::fprintf(stderr, "%s: the window did not build or was not painted\n", qPrintable(job));
        return false;
      }
      ReportPause(job, pauseHow, longest, 50);
      return true;
    };
    const bool renamed = pause(
        renameOpen,
        [] {
          frmRename::Entry();
          return frmRename::Form();
        },
        renameBuilt, [] { frmRename::Unload(); });
    const bool listed = pause(
        listOpen,
        [] {
          frmList::Entry();
          return frmList::Form();
        },
        listBuilt, [] { frmList::Unload(); });
    UnloadWindow();
    return renamed && listed ? 0 : 1;
  }

  // ---- the windows' lists: each opening beside the same reads done alone ----------------------
  // Opens a window (true when it built every row), closes it, and reads alone, twice by turns.
  const auto beside = [&](const QString& job, const std::function<bool()>& open, const std::function<void()>& close,
                          const QString& anchor, const std::function<double()>& alone) {
    if (!runs(job, false)) return true;
    double ours = 1e9, theirs = 1e9;
    for (int run = 0; run < 2; ++run) {
      bool built = false;
      const double s = Seconds([&] { built = open(); });
      close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      if (!built) {
        std::fprintf(stderr, "%s: the window did not build\n", qPrintable(job));
        return false;
      }
      ours = std::min(ours, s);
      theirs = std::min(theirs, alone());
    }
    Report(job, ours, anchor, theirs);
    return true;
  };
  // The publish list reads each file's header on every core, ahead of its loop.
  const auto headersAlone = [&] {
    return Seconds([&] {
      QtConcurrent::blockingMap(paths, [](const QString& p) {
        struct stat st;
        if (::stat(os::PathBytes(p).constData(), &st) != 0) return;
        int w = 0, h = 0, kind = 0;
        imaging::ImageObject image;
        try {
          image.Utilities().GetImageInfo(p, w, h, kind);
        } catch (...) {
        }
      });
    });
  };
  const QString records = QStringLiteral("the EXIF records of the %1 files read alone, in process").arg(count);
  const bool published = beside(
      publishOpen,
      [&] {
        frmPublish::Entry();
        frmPublish* f = frmPublish::Form();
        return f && f->sggPublish->RowCount() == files;
      },
      [] { frmPublish::Unload(); }, QStringLiteral("the headers of the %1 files read alone, in process, on every core").arg(count),
      headersAlone);
  const bool renamed = beside(
      renameOpen,
      [&] {
        frmRename::Entry();
        return renameBuilt();
      },
      [] { frmRename::Unload(); }, records, [&] { return ExifRecordsAlone(paths); });
  const bool listed = beside(
      listOpen,
      [&] {
        frmList::Entry();
        return listBuilt();
      },
      [] { frmList::Unload(); }, records, [&] { return ExifRecordsAlone(paths); });
  MainForm = nullptr;
  if (!published || !renamed || !listed) return 1;
  // The pause lines, on the X server, follow.
  const bool anyPause = (gridToo && runs(grid, true)) || runs(renameOpen, true) || runs(listOpen, true);
  return anyPause ? RunPausesOnX(argc, argv) : 0;
}
