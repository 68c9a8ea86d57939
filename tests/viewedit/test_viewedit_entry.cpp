/*
 * Drives the editor, the full-screen view and the slide show through their static entry points,
 * against a fake main window. The editor's entry returns with its window still open, so its test
 * compares the shared CancelRequested flag, the main window's enabled state and the status phrases
 * before and after unloading. The other two block until they are closed, so a helper queues the
 * closing action before opening them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "Fakes.h"
#include "shell/modGlobals.h"
#include "viewedit/frmEdit.h"
#include "viewedit/frmFullScreen.h"
#include "viewedit/frmSlideShow.h"
#include "support/Patience.h"

using namespace testing_support;
using MainWindow = testing_support::FakeMainWindow;

namespace {

TEST(ViewEditEntry, TheEditorReturnsAtOnceAndHoldsTheMainWindowUntilItCloses) {
  Sandbox sb;
  MainWindow main;
  // Cleared first, so that the true expected below can only come from opening the editor.
  CancelRequested = false;
  frmEdit::Entry("/photos/IMG_0001.jpg", nullptr);
  ASSERT_NE(frmEdit::Form(), nullptr);
  EXPECT_TRUE(frmEdit::Form()->isVisible());
  EXPECT_TRUE(CancelRequested) << "a load still running in the main window stops";
  EXPECT_FALSE(main.window.isEnabled());
  EXPECT_EQ(main.status, QStringList{"Edit mode  "});
  frmEdit::Unload();
  EXPECT_FALSE(CancelRequested);
  EXPECT_TRUE(main.window.isEnabled());
  EXPECT_EQ(main.status, (QStringList{"Edit mode  ", "Edit exited  "}));
  // Activation comes back from the window system some time after the editor has gone, so this
  // polls instead of checking once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return main.window.isActiveWindow(); }, testing_support::kPatienceMs));
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

// Runs `close` on the modal window once it is up; `open` returns when the window has closed.
template <typename W>
void CloseWhenShown(const std::function<void()>& open, const std::function<void(W*)>& close) {
  bool seen = false;
  // Queued before `open`, because `open` blocks: the timer fires inside the modal window's own
  // event loop. `seen` shows that the checks in here did run.
  QTimer::singleShot(0, [&] {
    W* f = W::Form();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(QApplication::activeModalWidget(), f);
    seen = true;
    close(f);
  });
  open();
  EXPECT_TRUE(seen);
  EXPECT_EQ(W::Form(), nullptr);
}

TEST(ViewEditEntry, FullScreenAndSlideShowAreModalAndLeaveTheMainWindowAlone) {
  Sandbox sb;
  MainWindow main;
  enum How { Click, EscUp, F12Up };
  for (How how : {Click, EscUp, F12Up}) {
    CloseWhenShown<frmFullScreen>([] { frmFullScreen::Entry("/photos/IMG_0001.jpg", nullptr); },
                                  [&](frmFullScreen* f) {
                                    EXPECT_EQ(f->palette().color(QPalette::Window), QColor(Qt::black));
                                    // Pressing Esc alone does not close it: its release does.
                                    QTest::keyPress(f, Qt::Key_Escape);
                                    EXPECT_TRUE(f->isVisible());
                                    // In the F12 round the Esc key pressed above is never
                                    // released, so the F12 release alone has to close the window.
                                    if (how == Click) QTest::mouseClick(f, Qt::LeftButton, {}, QPoint(20, 20));
                                    else QTest::keyRelease(f, how == EscUp ? Qt::Key_Escape : Qt::Key_F12);
                                  });
    CloseWhenShown<frmSlideShow>([] { frmSlideShow::ShowModal(); }, [&](frmSlideShow* f) {
      if (how == Click) QTest::mouseClick(f, Qt::LeftButton, {}, QPoint(20, 20));
      else QTest::keyClick(f, how == EscUp ? Qt::Key_Escape : Qt::Key_F12);
    });
  }
  EXPECT_TRUE(main.window.isEnabled());
  EXPECT_TRUE(main.status.isEmpty()) << "the caller writes the status phrases";
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

}  // namespace
