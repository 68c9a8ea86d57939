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

// Maps a widget's client area, without the window frame, to global coordinates, which are the
// coordinates the screen shots are searched in.
QRect OnScreen(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

TEST(DesktopEditSettings, TheCropTabDrawsBothBoxesWithTheirNumbersAndTheSaveTabItsCaptions) {
  testing_support::Sandbox sandbox;
  velmira_test::ComponentRegistry components;
  ASSERT_EQ(velmira_test::ComponentRegistry::Register(velmira_test::LibraryPath()), component::S_OK);
  ASSERT_TRUE(WaitForWindowManager(kPatienceMs));
  modRegistry::SetRegistry("Crop", "Width", "5");
  modRegistry::SetRegistry("Crop", "Height", "7");
  // Set inside the timer's callback and checked after Entry returns. Without it the test would
  // pass with nothing checked if the callback never reached the dialog.
  bool ran = false;
  // Queued before Entry because Entry does not return until the dialog is closed; the callback
  // runs from the event loop while the dialog is up.
  QTimer::singleShot(0, [&] {
    frmEditSettings* f = frmEditSettings::Form();
    ASSERT_NE(f, nullptr);
    ran = true;
    EXPECT_TRUE(WaitForFramed(f));
    ASSERT_NE(f->mskCropWidth(), nullptr);
    for (component::ControlHost* box : {f->mskCropWidth(), f->mskCropHeight()}) EXPECT_GT(OnScreen(box->Widget()).width(), 30);
    QImage shot;
    EXPECT_TRUE(WaitForScreen(
        [&](const QImage& s) {
          // Both boxes must pass in the same shot, as that shot is the one saved. The inset of 3
          // pixels keeps the border from counting as dark digits.
          for (component::ControlHost* box : {f->mskCropWidth(), f->mskCropHeight()})
            if (CountDark(s, OnScreen(box->Widget()).adjusted(3, 3, -3, -3)) <= 5) return false;
          return true;
        },
        kPatienceMs, &shot))
        << "no number drawn in the boxes";
    SaveShot(shot, "edit-settings-crop");
    f->tabSettings->SetSelectedIndex(5);
    // Visible here is only Qt's own state; the wait on the screen below is what proves the caption
    // was painted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f->lblSaveCompression->isVisible(); }, kPatienceMs));
    EXPECT_TRUE(WaitForScreen([&](const QImage& s) { return CountDark(s, OnScreen(f->lblSaveCompression)) > 20; }, kPatienceMs, &shot))
        << "the caption is not drawn";
    SaveShot(shot, "edit-settings-save");
    f->cmdCancel_Click();
  });
  frmEditSettings::Entry(nullptr);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(sandbox.errors.reports.isEmpty()) << sandbox.errors.reports.join("\n").toStdString();
}

}  // namespace
