/*
 * Checks two hidden helpers of the program: the form that hosts the common file dialog, and the
 * translucent overlay laid over an editor. File requests do not reach a real dialog: the Sandbox
 * records them and answers from a queue that the test fills beforehand. Both forms are single
 * instances that load when first asked for and keep their state until Unload, which is why the
 * fixture unloads them after a test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "Fakes.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Twips.h"
#include "shell/RuntimeError.h"
#include "shell/frmCommonDialog.h"
#include "shell/frmTransparent.h"
#include "support/Patience.h"

using namespace testing_support;

namespace {

class DialogHostTest : public ::testing::Test {
 protected:
  void TearDown() override {
    frmCommonDialog::Unload();
    frmTransparent::Unload();
    ui::SetScreenMousePointer(ui::vbDefault);
  }
  Sandbox sb;
};

TEST_F(DialogHostTest, SaveDialogAsksTheServiceAndGivesTheChosenPath) {
  sb.ui.files.push_back({"/photos/out/IMG_0001.jpg"});
  ui::SetScreenMousePointer(ui::vbHourglass);  // the command holds a busy pointer
  // Asking for the dialog is what loads its host, so Form() is asked after this call and not
  // before.
  CommonDialog& dlg = frmCommonDialog::dlgMain();
  frmCommonDialog* host = frmCommonDialog::Form();
  ASSERT_NE(host, nullptr);
  EXPECT_FALSE(host->isVisible());
  // A quarter of the screen in from the left and top, worked out in twips: at 15 twips a pixel, a
  // screen 1920 pixels wide is 28800 twips, a quarter is 7200, and the host stands at x = 480.
  EXPECT_EQ(host->pos(), QPoint(ui::TwipsToPixelsX(ui::ScreenWidthTwips() / 4), ui::TwipsToPixelsY(ui::ScreenHeightTwips() / 4)));
  dlg.CancelError = true;
  dlg.DialogTitle = "Lumora - Save As...";
  dlg.FileName = "IMG_0001";
  // These flags must give a request with overwritePrompt set, where the 0x81004 of the next test
  // must give one without it.
  dlg.Flags = 0x80006;
  dlg.Filter = "Joint Photographic Experts Group (*.jpg)|*.jpg";
  dlg.InitDir = "/photos/";
  dlg.ShowSave();
  EXPECT_EQ(dlg.FileName, "/photos/out/IMG_0001.jpg");
  ASSERT_EQ(sb.ui.fileRequests.size(), 1u);
  const ui::FileRequest& r = sb.ui.fileRequests[0];
  EXPECT_TRUE(r.save);
  EXPECT_TRUE(r.overwritePrompt);
  EXPECT_EQ(r.caption, "Lumora - Save As...");
  EXPECT_EQ(r.fileName, "IMG_0001");
  EXPECT_EQ(r.initialDir, "/photos/");
  EXPECT_EQ(r.filter, "Joint Photographic Experts Group (*.jpg)|*.jpg");
  EXPECT_EQ(ui::ScreenMousePointer(), ui::vbDefault) << "the dialog shows the normal pointer";

  // Unloading the host forgets the dialog's settings.
  frmCommonDialog::Unload();
  EXPECT_EQ(frmCommonDialog::Form(), nullptr);
  // This call loads a new host, so the values read here are the defaults and not those set above.
  EXPECT_FALSE(frmCommonDialog::dlgMain().CancelError);
  EXPECT_TRUE(frmCommonDialog::dlgMain().FileName.isEmpty());
}

TEST_F(DialogHostTest, CancelRaisesTheCancelErrorOnlyWhenAskedTo) {
  struct Case {
    bool cancelError;
    bool open;
  };
  // No answer is queued for these requests, so the dialog behaves as cancelled. With CancelError
  // set it throws cdlCancel; without it the call returns quietly and number stays 0. FileName must
  // survive both ways.
  for (Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
    CommonDialog& dlg = frmCommonDialog::dlgMain();
    dlg.CancelError = c.cancelError;
    dlg.FileName = "kept.jpg";
    dlg.Flags = 0x81004;
    int number = 0;
    try {
      if (c.open) dlg.ShowOpen();
      else dlg.ShowSave();
    } catch (const RuntimeError& e) {
      number = e.Number();
    }
    EXPECT_EQ(number, c.cancelError ? cdlCancel : 0);
    EXPECT_EQ(dlg.FileName, "kept.jpg");
    EXPECT_FALSE(sb.ui.fileRequests.back().save == c.open);
    EXPECT_FALSE(sb.ui.fileRequests.back().overwritePrompt);
    frmCommonDialog::Unload();
  }
  // A caller under Guard reports the cancel like any other failure of its own.
  frmCommonDialog::dlgMain().CancelError = true;
  Guard("frmList.mnuExportToExcel_Click", [] { frmCommonDialog::dlgMain().ShowSave(); });
  ASSERT_EQ(sb.errors.reports.size(), 1);
  EXPECT_EQ(sb.errors.reports[0], "frmList.mnuExportToExcel_Click - Cancel was selected.");
}

TEST_F(DialogHostTest, OverlayLoadsTranslucentGreyWithAYellowFrame) {
  frmTransparent* f = frmTransparent::Form();
  ASSERT_TRUE(frmTransparent::IsLoaded());
  // An alpha of 50 on the scale of 0 to 255, about 0.196 of full opacity.
  EXPECT_DOUBLE_EQ(f->windowOpacity(), 50 / 255.0);
  EXPECT_EQ(f->palette().color(QPalette::Window), QColor(128, 128, 128));
  EXPECT_EQ(f->shpOuter->BorderWidth(), 5);
  // The colour has red in its lowest byte, then green, then blue, so this value is yellow; read as
  // RRGGBB it would be cyan.
  EXPECT_EQ(f->shpOuter->BorderColor(), 0x0000FFFFu);
  EXPECT_EQ(f->shpOuter->ShapeKind(), ui::Shape::Square);
  EXPECT_TRUE(f->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_TRUE(f->windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(DialogHostTest, MakeTransparentAppliesOnlyBetweenTheEnds) {
  struct Case {
    int16_t alpha;
    bool applies;
  };
  // Alphas from 1 to 254 are applied, so 128 gives 128/255, about 0.502. The ends and the values
  // beyond them leave the opacity of the new widget at 1.0.
  for (Case c : {Case{0, false}, Case{255, false}, Case{-3, false}, Case{300, false}, Case{1, true},
                 Case{254, true}, Case{128, true}}) {
    QWidget w;
    frmTransparent::Form()->MakeTransparent(&w, c.alpha);
    EXPECT_DOUBLE_EQ(w.windowOpacity(), c.applies ? c.alpha / 255.0 : 1.0) << c.alpha;
  }
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

TEST_F(DialogHostTest, TheOverlayHandsTheFocusBackToTheEditor) {
  QWidget editor;
  editor.resize(500, 400);
  editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
  frmTransparent* f = frmTransparent::Form();
  f->move(50, 50);
  f->ShowOwned(&editor);
  EXPECT_TRUE(f->isVisible());
  // Gives a change of activation the time to arrive; checked at once, the editor could still look
  // active by mere delay.
  QTest::qWait(20);
  EXPECT_TRUE(editor.isActiveWindow()) << "showing the overlay does not take the activation";

  QTest::mouseClick(f, Qt::LeftButton, {}, QPoint(10, 10));
  // Activates the overlay on purpose, after the click: it must pass the activation on to its
  // owner, or the editor would lose the keyboard.
  f->activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor.isActiveWindow(); }, testing_support::kPatienceMs));
  f->hide();
  EXPECT_TRUE(frmTransparent::IsLoaded()) << "hiding keeps the overlay loaded";
}

}  // namespace
