// The editor's zoom window on a camera-sized picture: one redraw at magnification 10 on a pointer
// move over the picture (the move event, the pixel under the pointer, the region drawn into the
// window and its repaint), against the budget of 2 ms that keeps the window in step with the hand.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/imaging/ImageView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Toolbar.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "support/ImagingBenchSupport.h"
#include "viewedit/frmEdit.h"
#include "viewedit/frmZoom.h"

using namespace imaging_bench;

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  ui::Application app(argc, argv);  // the program's own application object, as it runs

  QTemporaryDir dir;
  const QString path = dir.path() + "/photo.jpg";
  {
    const QByteArray jpeg = MakeCameraJpeg(7);
    QFile f(path);
    if (jpeg.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(jpeg) != jpeg.size()) return 1;
  }
  CurrentDirectory = dir.path() + "/";
  SetRegistry("Zoom", "On", "True");
  SetRegistry("Zoom", "Zoom Window Magnification", "10");
  SetRegistry("Save", "Exit Confirm", "0");
  frmEdit::Entry(path, nullptr);
  frmEdit* f = frmEdit::Form();
  if (!f || !frmZoom::Form()) {
    std::fprintf(stderr, "bench_edittools: the editor did not open\n");
    return 1;
  }
  f->showNormal();
  f->setGeometry(0, 0, 1920, 1080 + f->tolTop->height());
  QApplication::processEvents();
  imaging::ImageView* v = f->ImgXEdit;
  const QRectF shown = v->ImageRect();
  std::printf("generated 4000x3000 JPEG, view %dx%d, zoom window %dx%d at magnification %g\n", v->width(), v->height(),
              frmZoom::Form()->width(), frmZoom::Form()->height(), ZoomWindowMagnification);

  std::vector<double> times;
  for (int i = 0; i < 400; ++i) {
    const QPointF at(shown.left() + std::fmod(i * 37.0, shown.width()), shown.top() + std::fmod(i * 23.0, shown.height()));
    QMouseEvent move(QEvent::MouseMove, at, v->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QElapsedTimer t;
    t.start();
    QApplication::sendEvent(v, &move);
    times.push_back(t.nsecsElapsed() / 1e9);
  }
  // Every move is seen: the slowest redraw is the one that lags behind the hand.
  Report("zoom-window redraw at magnification 10 on a pointer move (slowest of 400)",
         *std::max_element(times.begin(), times.end()), "budget", 0.002);
  frmEdit::Unload();
  return 0;
}
