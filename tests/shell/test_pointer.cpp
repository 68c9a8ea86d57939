/*
 * Checks the screen mouse pointer at three levels: the code set for the whole application and the
 * Qt override cursor it puts up, the clsMousePointer object that saves the code and puts it back
 * when it goes out of scope, and Command, which shows a pointer while its body runs and reports a
 * failure. The code is one application-wide state, so it is set back to the default before and
 * after each test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>

#include "Fakes.h"
#include "platform/ui/Pointer.h"
#include "shell/Command.h"
#include "shell/RuntimeError.h"
#include "shell/clsMousePointer.h"

using namespace testing_support;

namespace {

class PointerTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::SetScreenMousePointer(ui::vbDefault); }
  void TearDown() override { ui::SetScreenMousePointer(ui::vbDefault); }
  Sandbox sb;
};

// Blank stands for no override cursor, which is why the codes that put none up expect it in the
// table below.
Qt::CursorShape Shown() {
  return QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::BlankCursor;
}

TEST_F(PointerTest, CodesMapToTheCursorShownOverEveryWindow) {
  struct Case {
    int code;
    bool overrides;
    Qt::CursorShape shape;
  };
  const Case cases[] = {{ui::vbHourglass, true, Qt::WaitCursor},
                        {ui::vbArrowHourglass, true, Qt::BusyCursor},
                        {ui::vbDefault, false, Qt::BlankCursor},
                        {ui::vbCustom, false, Qt::BlankCursor}};
  for (const Case& c : cases) {
    ASSERT_TRUE(ui::SetScreenMousePointer(c.code));
    EXPECT_EQ(QApplication::overrideCursor() != nullptr, c.overrides) << c.code;
    EXPECT_EQ(Shown(), c.shape) << c.code;
  }
  EXPECT_FALSE(ui::SetScreenMousePointer(4242));
  // Someone clearing the override cursors (the error window does) brings the code back to 0.
  ui::SetScreenMousePointer(ui::vbHourglass);
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  EXPECT_EQ(ui::ScreenMousePointer(), ui::vbDefault);
}

TEST_F(PointerTest, NestedObjectsRestoreInReverseOrder) {
  // Starting from a busy pointer too shows that the outer object puts back the code it found, not
  // simply the default.
  for (int before : {ui::vbDefault, ui::vbArrowHourglass, ui::vbHourglass}) {
    ui::SetScreenMousePointer(before);
    {
      clsMousePointer outer;
      outer.Hourglass();
      EXPECT_EQ(ui::ScreenMousePointer(), ui::vbHourglass);
      {
        clsMousePointer inner;
        inner.ArrowHourglass();
        EXPECT_EQ(ui::ScreenMousePointer(), ui::vbArrowHourglass);
        EXPECT_EQ(Shown(), Qt::BusyCursor);
      }
      EXPECT_EQ(ui::ScreenMousePointer(), ui::vbHourglass);
      EXPECT_EQ(Shown(), Qt::WaitCursor);
    }
    EXPECT_EQ(ui::ScreenMousePointer(), before);
  }
}

TEST_F(PointerTest, PointerComesBackHoweverTheCommandEnds) {
  auto command = [](int how) {
    clsMousePointer busy;
    busy.Hourglass();
    if (how == 1) return;  // early exit
    // The error leaves the lambda and destroys busy on the way, so the pointer is put back. Guard
    // reports the error and does not pass it on, so the loop goes on.
    if (how == 2) RaiseError(errPathNotFound);
  };
  for (int how : {0, 1, 2}) {
    ui::SetScreenMousePointer(ui::vbArrowHourglass);
    Guard("frmLumora.mnuMove_Click", [&] { command(how); });
    EXPECT_EQ(ui::ScreenMousePointer(), ui::vbArrowHourglass) << how;
  }
  // Three runs, one report: finishing and returning early leave none.
  ASSERT_EQ(sb.errors.reports.size(), 1);
  EXPECT_EQ(sb.errors.reports[0], "frmLumora.mnuMove_Click - Path not found");
}

TEST_F(PointerTest, ACommandShowsItsPointerWhileItRunsAndReportsItsFailureOnce) {
  struct Case {
    BusyPointer busy;
    int shown;
    bool fails;
  };
  const Case cases[] = {{BusyPointer::Hourglass, ui::vbHourglass, false},
                        {BusyPointer::ArrowHourglass, ui::vbArrowHourglass, false},
                        {BusyPointer::Hourglass, ui::vbHourglass, true},
                        {BusyPointer::ArrowHourglass, ui::vbArrowHourglass, true}};
  for (const Case& c : cases) {
    ui::SetScreenMousePointer(ui::vbDefault);
    // Minus one is what stays if the body never runs.
    int during = -1;
    bool after = false;
    const bool finished = Command("frmLumora.mnuCopy_Click", c.busy, [&] {
      during = ui::ScreenMousePointer();
      if (c.fails) RaiseError(errPermissionDenied);
      after = true;
    });
    EXPECT_EQ(during, c.shown);
    EXPECT_EQ(finished, !c.fails);
    EXPECT_EQ(after, !c.fails) << "the steps after the failing one do not run";
    EXPECT_EQ(ui::ScreenMousePointer(), ui::vbDefault);
  }
  // sb lives for the whole test, so the reports of the two failing rows add up, one for each.
  EXPECT_EQ(sb.errors.reports, QStringList({"frmLumora.mnuCopy_Click - Permission denied",
                                            "frmLumora.mnuCopy_Click - Permission denied"}));
  // Without a pointer named, a command shows the hourglass.
  int during = -1;
  EXPECT_TRUE(Command("frmLumora.mnuVersion_Click", [&] { during = ui::ScreenMousePointer(); }));
  EXPECT_EQ(during, ui::vbHourglass);
}

TEST_F(PointerTest, ReleaseWithoutACallSetsTheDefaultAndASecondCallOverwrites) {
  ui::SetScreenMousePointer(ui::vbHourglass);
  { clsMousePointer idle; }
  // An object on which no pointer was called has saved nothing, and its release still sets a code:
  // the hourglass set before it is replaced by the default.
  EXPECT_EQ(ui::ScreenMousePointer(), ui::vbDefault);

  // The second call saves the pointer that the first one set, so that one comes back.
  ui::SetScreenMousePointer(ui::vbDefault);
  {
    clsMousePointer p;
    p.Hourglass();
    p.ArrowHourglass();
    EXPECT_EQ(ui::ScreenMousePointer(), ui::vbArrowHourglass);
  }
  // The object keeps one saved code. The hourglass took the place of the default in it, so the
  // default is not restored here and TearDown has to set it.
  EXPECT_EQ(ui::ScreenMousePointer(), ui::vbHourglass);
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

}  // namespace
