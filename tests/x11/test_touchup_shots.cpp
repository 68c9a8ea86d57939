// The editor in touch-up mode on a real X desktop: with Ctrl held over the picture the yellow
// square marks the source under the pointer, and the histogram window floats over the editor
// with its three series drawn, beside the zoom window showing the picture around the pointer.
// Saved as a picture when asked.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QTemporaryDir>
#include <QTest>
#include <turbojpeg.h>

#include "Fakes.h"
#include "JpegFixtures.h"
#include "X11Session.h"
#include "platform/imaging/ImageView.h"
#include "platform/ui/Chart.h"
#include "shell/frmTransparent.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "viewedit/frmEdit.h"
#include "viewedit/frmHistogram.h"
#include "viewedit/frmZoom.h"

using namespace x11_testing;

namespace {

// Drives the editor through one touch-up session on the live screen. A generated JPEG and the
// registry settings come first, then the editor opens on that file, the pointer is moved over the
// picture, and the Ctrl handlers are called directly. Widget state is checked before pixels, and
// the pixel check repeats on fresh screen grabs until it passes or the patience runs out. Closing
// the editor comes last, so the final look at the error reports covers that too.
QRect OnScreen(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

TEST(DesktopTouchUp, CtrlOverThePictureShowsTheSquareWithTheHistogramWindowOverTheEditor) {
  testing_support::Sandbox sandbox;
  testing_support::FakeMainWindow main;
  ASSERT_TRUE(WaitForWindowManager(kPatienceMs));
  QTemporaryDir dir;
  const int w = 960, h = 640;
  std::vector<unsigned char> px(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Three bytes per pixel, rows without padding: x = 1, y = 1 starts at byte (960 + 1) * 3 =
      // 2883.
      unsigned char* p = &px[(size_t(y) * w + x) * 3];
      p[0] = (unsigned char)(60 + x / 6);
      p[1] = (unsigned char)(90 + y / 8);
      // Blue alternates between 140 and 200 in 40-pixel squares, so the picture itself stays far
      // from the yellow (blue 0) counted below.
      p[2] = (unsigned char)(140 + ((x / 40 + y / 40) % 2) * 60);
    }
  ASSERT_TRUE(testing_support::WriteFile(dir.path() + "/photo.jpg", testing_support::EncodeJpeg(px, w, h, TJPF_RGB, TJSAMP_420, 90)));
  modRegistry::SetRegistry("Histogram", "On", "True");
  modRegistry::SetRegistry("Histogram", "Left", 9000);
  modRegistry::SetRegistry("Histogram", "Top", 9000);
  modRegistry::SetRegistry("TouchUp", "Brush Size", 25);
  modRegistry::SetRegistry("Zoom", "On", "True");
  modRegistry::SetRegistry("Zoom", "Left", 600);
  modRegistry::SetRegistry("Zoom", "Top", 9000);
  modRegistry::SetRegistry("Zoom", "Zoom Window Magnification", 4);
  CurrentDirectory = dir.path() + "/";
  frmEdit::Entry(dir.path() + "/photo.jpg", nullptr);
  frmEdit* f = frmEdit::Form();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(WaitForFramed(f));
  // Activation may already have come from the window manager; the flag keeps the handler from
  // running a second time.
  if (!f->bActivated) f->Form_Activate();
  ASSERT_TRUE(frmHistogram::IsLoaded() && frmHistogram::Form()->isVisible());
  // The real pointer over the picture, Ctrl down.
  const QPoint at = f->ImgXEdit->mapToGlobal(f->ImgXEdit->rect().center() - QPoint(150, 100));
  QCursor::setPos(at);
  ASSERT_TRUE(QTest::qWaitFor([&] { return f->ImgXEdit->underMouse(); }, kPatienceMs));
  // The zoom window follows the pointer.
  QCursor::setPos(at + QPoint(1, 1));
  ASSERT_TRUE(QTest::qWaitFor([] { return frmZoom::Form() && frmZoom::Form()->isVisible(); }, kPatienceMs));
  f->ImgXEdit_MouseMovePixel(0, 0, 300, 200);
  f->Form_KeyDown(17, 0);
  ASSERT_EQ(f->ImgXEdit->MouseTool(), 0);
  frmTransparent* square = frmTransparent::Form();
  ASSERT_TRUE(QTest::qWaitFor([&] { return square->isVisible(); }, kPatienceMs));
  EXPECT_TRUE(WaitForFramed(square, kPatienceMs, false));
  // The pointer now rests one pixel right of at, which the tolerance of 2 takes in.
  EXPECT_NEAR(OnScreen(square).center().x(), at.x(), 2);
  const QRect chart = OnScreen(frmHistogram::Form()->chtHistogram);
  QImage shot;
  EXPECT_TRUE(WaitForScreen(
      [&](const QImage& s) {
        // The square's rectangle is read again for each grab, while the chart's was taken once
        // above.
        return CountNear(s, OnScreen(square), QColor(255, 255, 0), 90) > 20 &&
               CountNear(s, chart, QColor(255, 0, 0), 80) > 30 && CountNear(s, chart, QColor(0, 0, 255), 80) > 30;
      },
      kPatienceMs, &shot))
      << "the yellow square, or the red and blue series, are not drawn";
  SaveShot(shot, "editor-touchup");
  f->Form_KeyUp(17, 0);
  // Checked without waiting: the key-up handler must have hidden the square by the time it
  // returns.
  EXPECT_FALSE(square->isVisible());
  modRegistry::SetRegistry("Save", "Exit Confirm", 0);
  frmEdit::Unload();
  EXPECT_TRUE(QTest::qWaitFor([] { return frmEdit::Form() == nullptr; }, kPatienceMs));
  EXPECT_TRUE(sandbox.errors.reports.isEmpty()) << sandbox.errors.reports.join("\n").toStdString();
}

}  // namespace
