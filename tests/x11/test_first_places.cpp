// The editor's first use on a real desktop with a fresh profile: the zoom and histogram windows,
// both switched on from the toolbar with the X server's own clicks, open side by side in the top
// right corner of the picture, and neither covers the other. The toolbar shows a picture on
// every button (saved as a screenshot when asked).
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <turbojpeg.h>

#include "Fakes.h"
#include "JpegFixtures.h"
#include "RealInput.h"
#include "X11Session.h"
#include "platform/imaging/ImageView.h"
#include "platform/ui/Toolbar.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "viewedit/frmEdit.h"
#include "viewedit/frmHistogram.h"
#include "viewedit/frmZoom.h"

using namespace x11_testing;

namespace {

TEST(DesktopFirstPlaces, TheZoomAndHistogramWindowsOpenSideBySideBesideThePicture) {
  testing_support::Sandbox sandbox;
  testing_support::FakeMainWindow main;
  QTemporaryDir dir;
  std::vector<unsigned char> px(size_t(320) * 240 * 3, 120);
  ASSERT_TRUE(testing_support::WriteFile(dir.path() + "/view.jpg", testing_support::EncodeJpeg(px, 320, 240, TJPF_RGB, TJSAMP_444, 90)));
  modRegistry::SetRegistry("Save", "Exit Confirm", "0");
  CurrentDirectory = dir.path() + "/";
  frmEdit::Entry(dir.path() + "/view.jpg", nullptr);
  frmEdit* f = frmEdit::Form();
  ASSERT_NE(f, nullptr);
  // Settled where the window manager put it, so that the clicks land on its buttons.
  ASSERT_TRUE(WaitForFramed(f));
  if (!f->bActivated) f->Form_Activate();
  ASSERT_FALSE(frmZoom::Form() && frmZoom::Form()->isVisible()) << "a fresh profile shows neither window";

  // Every button of the toolbar shows a picture.
  for (int i = 1; i <= f->tolTop->Count(); ++i) {
    ui::ToolbarButton* b = f->tolTop->Button(i);
    if (b->Style() == 3) continue;
    EXPECT_FALSE(b->Action()->icon().isNull()) << b->Key().toStdString();
  }
  SaveShot(GrabScreen(), "editor-toolbar");

  for (const char* key : {"Zoom Window", "Histogram"}) {
    ui::ToolbarButton* b = f->tolTop->Button(QString::fromLatin1(key));
    ClickAt(CentreOf(f->tolTop->widgetForAction(b->Action())));
    ASSERT_TRUE(QTest::qWaitFor([b] { return b->Value() == 1; }, kPatienceMs)) << key;
  }
  frmZoom* z = frmZoom::Form();
  frmHistogram* h = frmHistogram::Form();
  ASSERT_TRUE(z && h);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(z, kPatienceMs));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(h, kPatienceMs));
  const QRect picture(f->ImgXEdit->mapToGlobal(QPoint(0, 0)), f->ImgXEdit->size());
  // Placed by the window manager as asked: both in the picture's area, at its right edge.
  ASSERT_TRUE(QTest::qWaitFor([&] { return picture.contains(z->frameGeometry()) && picture.contains(h->frameGeometry()); }, kPatienceMs))
      << "zoom " << z->frameGeometry().x() << "," << z->frameGeometry().y() << " histogram " << h->frameGeometry().x()
      << "," << h->frameGeometry().y();
  EXPECT_FALSE(z->frameGeometry().intersects(h->frameGeometry())) << "neither covers the other";
  EXPECT_NEAR(z->frameGeometry().right(), picture.right(), 2);
  EXPECT_NEAR(h->frameGeometry().right() + 1, z->frameGeometry().left(), 6) << "side by side";
  SaveShot(GrabScreen(), "editor-first-places");

  frmEdit::Unload();
  ASSERT_TRUE(QTest::qWaitFor([] { return frmEdit::Form() == nullptr; }, kPatienceMs));
  EXPECT_TRUE(sandbox.errors.reports.isEmpty()) << sandbox.errors.reports.join("\n").toStdString();
}

}  // namespace
