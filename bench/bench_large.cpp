// A photograph of a current phone's 200 megapixels (16320 x 12240) in image mode: the first picture
// shown (selected, decoded, painted) beside djpeg decoding the file at the scale the view shows it
// (`djpeg -scale 1/N`, one process), by turns; and the process's peak memory for showing it, the
// growth of its peak resident memory over what it held before, against a budget of 400 MB (the
// whole picture alone is 800 MB).
//
// The window runs on the offscreen platform; no display is needed. The photograph is made here:
// light and grain from tables of a row and a column, encoded by TurboJPEG at quality 90.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <vector>

#include "browser/frmLumora.h"
#include "browser/modViews.h"
#include "platform/imaging/Codec.h"
#include "platform/imaging/ImageView.h"
#include "platform/ui/Application.h"
#include "shell/modGlobals.h"
#include "support/ImagingBenchSupport.h"
#include "support/MainWindowBench.h"
#include "support/PeakMemory.h"

using namespace imaging_bench;

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

bool Write(const QString& path, const QByteArray& data) {
  QFile f(path);
  return !data.isEmpty() && f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Seconds for showing row `row` of the list alone in image mode, from the selection to the
// picture painted in the view.
double Show(frmLumora* f, int row) {
  for (int r = 0; r < f->lstFiles->ListCount(); ++r) f->lstFiles->SetSelected(r, r == row);
  f->lstFiles->SetListIndex(row);
  modViews::UpdateSelected();
  const auto t = Clock::now();
  modViews::ImageMode(true);
  f->ImgXMain->repaint();
  const double s = std::chrono::duration<double>(Clock::now() - t).count();
  if (!ImageLoaded) std::fprintf(stderr, "bench_large: the image did not load\n");
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const BenchProgram program(argc, argv);
  if (!HaveProgram("djpeg")) {
    std::fprintf(stderr, "bench_large: djpeg is not installed (make bench installs it)\n");
    return 1;
  }

  QTemporaryDir work;
  const QString album = work.path() + "/album/";
  QDir().mkpath(album);
  // Listed by name: the 12-megapixel picture first, then the 200-megapixel one.
  const QString small = album + "a_12MP.jpg", large = album + "b_200MP.jpg";
  QElapsedTimer made;
  made.start();
  if (!Write(large, MakeLargeCameraJpeg(16320, 12240)) || !Write(small, MakeCameraJpeg(1))) {
    std::fprintf(stderr, "bench_large: the pictures could not be made\n");
    return 1;
  }
  std::printf("generated a 16320x12240 JPEG of %.1f MB in %.1f s\n", double(QFileInfo(large).size()) / 1048576.0,
              double(made.elapsed()) / 1000.0);
  for (const QString& p : {small, large}) (void)imaging::ReadWholeFile(p);  // warm the page cache
  malloc_trim(0);

  frmLumora* f = OpenWindow(album);
  // The window's own first load (its memory, its caches) is not the photograph's: the small
  // picture is shown first.
  (void)Show(f, 0);
  malloc_trim(0);
  const double before = ResidentMegabytes();
  ResetPeak();
  (void)Show(f, 1);
  const double peak = PeakMegabytes() - before;
  const imaging::ImageObject& shown = f->ImgXMain->CurrentImage();
  const int scale = shown.IsStandIn() && shown.PictureSize().width() > 0
                        ? (shown.StandsFor().width() + shown.PictureSize().width() - 1) / shown.PictureSize().width()
                        : 1;

  // By turns, the small picture shown between, so that each showing starts from another.
  std::vector<double> ours, theirs;
  const QString scaleArg = QStringLiteral("1/%1").arg(scale);
  for (int run = 0; run < 5; ++run) {
    (void)Show(f, 0);
    ours.push_back(Show(f, 1));
    theirs.push_back(TimeProgram("djpeg", {"-scale", scaleArg, "-outfile", "/dev/null", large}));
  }
  Report(QStringLiteral("image mode 200MP first picture shown"), Median(ours),
         QStringLiteral("djpeg -scale %1, one process").arg(scaleArg), Median(theirs));
  ReportPeak(QStringLiteral("image mode 200MP"), peak, 400);
  UnloadWindow();
  return 0;
}
