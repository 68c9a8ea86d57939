// The editor on a real X desktop with a window manager: a selection drawn with the select tool
// and the zoom window fed by the pointer, saved as a picture when asked; the zoom window keeps
// its place through the stepping back and forth around a question.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <turbojpeg.h>

#include "Fakes.h"
#include "JpegFixtures.h"
#include "X11Session.h"
#include "platform/imaging/ImageView.h"
#include "platform/ui/Toolbar.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "viewedit/frmEdit.h"
#include "viewedit/frmZoom.h"

using namespace x11_testing;

namespace {

QByteArray Landscape(int w, int h) {
  // Widening to size_t before multiplying keeps the buffer size from overflowing int.
  std::vector<unsigned char> px(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &px[(size_t(y) * w + x) * 3];
      // The horizon is a sawtooth that repeats every 97 columns. With h = 400 the sky ends at row
      // 200 for x = 0, at row 176 for x = 96, and at row 200 again for x = 97. Neighbouring ground
      // pixels differ in colour, so the picture has detail to magnify.
      const bool sky = y < h / 2 - (x % 97) / 4;
      p[0] = sky ? 90 + y / 8 : 40 + (x * 7 + y * 3) % 60;
      p[1] = sky ? 140 + y / 10 : 110 + (x ^ y) % 50;
      p[2] = sky ? 220 : 40 + (x % 13) * 3;
    }
  return testing_support::EncodeJpeg(px, w, h, TJPF_RGB, TJSAMP_444, 92);
}

TEST(DesktopEditTools, ASelectionAndTheZoomWindowOverThePictureAndTheZoomWindowKeepsItsPlace) {
  testing_support::Sandbox sandbox;
  testing_support::FakeMainWindow main;
  QTemporaryDir dir;
  ASSERT_TRUE(testing_support::WriteFile(dir.path() + "/view.jpg", Landscape(600, 400)));
  // These settings are stored before Entry so that the editor and the zoom window find them when
  // they open.
  modRegistry::SetRegistry("Edit", "Cursor", "1");
  modRegistry::SetRegistry("Crop", "Width", "4");
  modRegistry::SetRegistry("Crop", "Height", "6");
  modRegistry::SetRegistry("Zoom", "On", "True");
  modRegistry::SetRegistry("Zoom", "Zoom Window Magnification", "6");
  modRegistry::SetRegistry("Zoom", "Left", "13500");
  modRegistry::SetRegistry("Zoom", "Top", "9000");
  modRegistry::SetRegistry("Save", "Exit Confirm", "0");
  CurrentDirectory = dir.path() + "/";
  frmEdit::Entry(dir.path() + "/view.jpg", nullptr);
  frmEdit* f = frmEdit::Form();
  ASSERT_NE(f, nullptr);
  frmZoom* z = frmZoom::Form();
  ASSERT_NE(z, nullptr);
  ASSERT_TRUE(WaitForFramed(f));
  ASSERT_TRUE(WaitForFramed(z, kPatienceMs, false));
  // The activation may already have come from the window manager; the flag keeps the handler from
  // being run a second time by hand.
  if (!f->bActivated) f->Form_Activate();

  imaging::ImageView* v = f->ImgXEdit;
  const QRectF shown = v->ImageRect();
  const double zoom = v->ZoomFactor();
  // Turns picture pixels into view coordinates, so the drag hits the same part of the picture at
  // whatever scale it is shown. With the left edge at 20 and a zoom of 0.5, x = 150 becomes 95.
  auto at = [&](double x, double y) { return QPoint(int(shown.left() + x * zoom), int(shown.top() + y * zoom)); };
  QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, at(150, 120));
  QTest::mouseMove(v, at(300, 160));
  QTest::mouseMove(v, at(420, 180));
  QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, at(420, 180));
  // The drag covers 270 by 60 picture pixels, a ratio of 4.5, yet the selection must come out at
  // 1.5. That is the 4 by 6 crop size turned to landscape, 6 / 4; the tolerance allows for whole
  // pixels.
  EXPECT_NEAR(double(v->SelectionWidth()) / v->SelectionHeight(), 1.5, 0.05);
  EXPECT_TRUE(f->tolTop->Button("Crop")->Enabled());
  // A move with no button held, after the release, so it feeds the zoom window and leaves the
  // selection alone. At x = 250 the horizon is at row 186, so the pointer is just below it.
  QTest::mouseMove(v, at(250, 190));

  // The zoom window shows the picture around the pointer, as large blocks.
  const QRect inside(z->mapToGlobal(QPoint(0, 0)), z->size());
  QImage shot;
  EXPECT_TRUE(WaitForScreen(
      [&](const QImage& s) {
        // There is no colour to compare until the zoom window has a picture.
        if (z->Picture().isNull()) return false;
        const QColor centre = s.pixelColor(inside.center());
        const QColor want = z->Picture().pixelColor(z->width() / 2, z->height() / 2);
        // The three channel differences are added together and may total 6. More than 16 similar
        // pixels are also needed, so one chance match in the centre is not enough.
        return std::abs(centre.red() - want.red()) + std::abs(centre.green() - want.green()) +
                       std::abs(centre.blue() - want.blue()) <= 6 &&
               CountNear(s, inside, want, 3) > 16;
      },
      kPatienceMs, &shot))
      << "the zoom window does not show the picture around the pointer";
  SaveShot(shot, "edit-selection-zoom-window");

  // Around a question it steps back and comes on top again where it was.
  const QRect place = z->frameGeometry();
  bool asked = false;
  // Runs while the question is being asked, the only moment the stepped-back state can be seen.
  // Changing the flags of a shown window hides it in Qt, so visibility and place are both waited
  // for.
  sandbox.ui.onMessage = [&](const ui::MessageRequest&) {
    asked = true;
    EXPECT_FALSE(z->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(QTest::qWaitFor([&] { return z->isVisible() && z->frameGeometry() == place; }, kPatienceMs))
        << "stepped back elsewhere";
  };
  f->tolTop_ButtonClick(f->tolTop->Button("Touch Up"));
  EXPECT_TRUE(asked);
  EXPECT_TRUE(z->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(QTest::qWaitFor([&] { return z->isVisible() && z->frameGeometry() == place; }, kPatienceMs))
      << "not on top again where it was";

  frmEdit::Unload();
  // The form may go only once the event loop has run, so its end is waited for.
  EXPECT_TRUE(QTest::qWaitFor([] { return frmEdit::Form() == nullptr; }, kPatienceMs));
  EXPECT_TRUE(sandbox.errors.reports.isEmpty()) << sandbox.errors.reports.join("\n").toStdString();
}

}  // namespace
