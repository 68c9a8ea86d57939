// The editor's touch-up brush and histogram window on a generated 12-megapixel picture fitted
// into a 1920 x 1080 view, jobs no outside tool does, beside the budget of one frame: one brush
// step of size 25 with its repaint and the histogram window shown (its chart filled once per
// step), which follows the pointer; and one fill of the histogram of a picture not counted
// before, which the chart makes after every change of the picture, brush steps included.

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/imaging/ImageView.h"
#include "platform/ui/Application.h"
#include "platform/ui/CursorPosition.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "support/ImagingBenchSupport.h"
#include "viewedit/frmEdit.h"
#include "viewedit/frmHistogram.h"

using namespace imaging_bench;

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  ui::Application app(argc, argv);  // the program's own application object, as it runs
  QTemporaryDir dir;
  const QString path = dir.path() + "/photo.jpg";
  {
    QFile f(path);
    const QByteArray jpeg = MakeCameraJpeg(7);
    if (jpeg.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(jpeg) != jpeg.size()) return 1;
  }

  CurrentDirectory = dir.path() + "/";
  modRegistry::SetRegistry("Histogram", "On", "True");
  modRegistry::SetRegistry("TouchUp", "Brush Size", 25);
  modRegistry::SetRegistry("TouchUp", "Brush Opacity", 50);
  frmEdit::Entry(path, nullptr);
  frmEdit* f = frmEdit::Form();
  if (!f || f->ImgXEdit->IsEmpty()) return 1;
  f->Form_Activate();
  f->ImgXEdit->setFixedSize(1920, 1080);
  f->adjustSize();
  f->show();
  QCoreApplication::processEvents();
  f->ImgXEdit->repaint();
  std::printf("view %dx%d, zoom %.3f\n", f->ImgXEdit->width(), f->ImgXEdit->height(), f->ImgXEdit->ZoomFactor());

  // Ctrl down over the picture with the source at (1000, 1000), then strokes across the middle.
  QPoint pointer = f->ImgXEdit->mapToGlobal(f->ImgXEdit->rect().center());
  ui::SetCursorPosSource([&] { return pointer; });
  f->ImgXEdit_MouseMovePixel(0, 0, 1000, 1000);
  f->Form_KeyDown(17, 0);
  int x = 2000;
  auto step = [&] {
    ++x;
    pointer.rx() += 1;
    f->ImgXEdit_MouseMovePixel(1, 0, x, 1500);
    QCoreApplication::processEvents();  // the repaints of the view and the chart
  };
  for (int i = 0; i < 5; ++i) step();  // the first write copies the picture off the loaded one
  // Every step is a frame the user sees: the slowest is the one that stutters.
  const double brush = SlowestSeconds(41, step);
  ReportBudget("touch-up brush step size 25 with repaint and histogram 12MP in 1920x1080 (slowest of 41)", brush,
               kFrameBudget);
  f->Form_KeyUp(17, 0);

  // A fill of a picture not counted yet: each run loads a fresh copy (not timed), then fills.
  const QImage picture = f->ImgXEdit->CurrentImage().Picture().copy();
  frmHistogram::Form()->hide();
  std::vector<double> fills;
  for (int i = 0; i < 7; ++i) {
    f->ImgXEdit->Loader().LoadDecoded(picture.copy(), path, imaging::kNoUndo);
    QElapsedTimer t;
    t.start();
    frmHistogram::Form()->LoadHistogram();
    fills.push_back(t.nsecsElapsed() / 1e9);
  }
  ReportBudget("histogram fill 12MP (slowest of 7)", *std::max_element(fills.begin(), fills.end()), kFrameBudget);
  modRegistry::SetRegistry("Save", "Exit Confirm", 0);
  frmEdit::Unload();
  return 0;
}
