// The editor's settings dialog on a real X desktop: the crop tab draws both masked edits with
// their numbers, and the save tab its captions; each is saved as a picture when asked.
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "X11Session.h"
#include "maskedit/test_control_support.h"
#include "platform/ui/TabStrip.h"
#include "shell/modRegistry.h"
#include "viewedit/frmEditSettings.h"

using namespace x11_testing;

namespace {

QRect OnScreen(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

TEST(DesktopEditSettings, TheCropTabDrawsBothBoxesWithTheirNumbersAndTheSaveTabItsCaptions) {
  testing_support::Sandbox sandbox;
  velmira_test::ComponentRegistry components;
  ASSERT_EQ(velmira_test::ComponentRegistry::Register(velmira_test::LibraryPath()), component::S_OK);
  ASSERT_TRUE(WaitForWindowManager(5000));
  modRegistry::SetRegistry("Crop", "Width", "5");
  modRegistry::SetRegistry("Crop", "Height", "7");
  bool ran = false;
  QTimer::singleShot(0, [&] {
    frmEditSettings* f = frmEditSettings::Form();
    ASSERT_NE(f, nullptr);
    ran = true;
    EXPECT_TRUE(QTest::qWaitForWindowExposed(f));
    QTest::qWait(300);  // placed by the window manager and painted
    ASSERT_NE(f->mskCropWidth(), nullptr);
    QImage shot = GrabScreen();
    SaveShot(shot, "edit-settings-crop");
    for (component::ControlHost* box : {f->mskCropWidth(), f->mskCropHeight()}) {
      const QRect r = OnScreen(box->Widget());
      EXPECT_GT(r.width(), 30);
      EXPECT_GT(CountDark(shot, r.adjusted(3, 3, -3, -3)), 5) << "no number drawn in the box";
    }
    f->tabSettings->SetSelectedIndex(5);
    QTest::qWait(300);
    shot = GrabScreen();
    SaveShot(shot, "edit-settings-save");
    EXPECT_TRUE(f->lblSaveCompression->isVisible());
    EXPECT_GT(CountDark(shot, OnScreen(f->lblSaveCompression)), 20) << "the caption is not drawn";
    f->cmdCancel_Click();
  });
  frmEditSettings::Entry(nullptr);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(sandbox.errors.reports.isEmpty()) << sandbox.errors.reports.join("\n").toStdString();
}

}  // namespace
