/*
 * Drives the progress window through its static interface: Entry opens the one window and disables
 * its owner, SetValue moves the bar, and Unload closes it and enables the owner again. Form gives
 * the open window, or null when there is none. ProgressScope ties opening and closing to a block,
 * so an error closes the window too. Cancel goes the other way, through the global
 * CancelRequested, which a working loop reads after DoEvents. The position is kept in twips in the
 * "Progress" settings, while Qt works in pixels.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "Fakes.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/Twips.h"
#include "shell/RuntimeError.h"
#include "shell/frmProgress.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"

using namespace testing_support;

namespace {

struct Owner {
  QWidget window;
  Owner() {
    window.resize(300, 200);
    window.show();
  }
};

// sendEvent delivers at once, without the event queue. A press names its button both as the cause
// and as held; the move below has just the held one, the release just the cause.
void Press(QWidget* w, Qt::MouseButton b, QPoint local) {
  QMouseEvent e(QEvent::MouseButtonPress, local, w->mapToGlobal(local), b, b, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
// The two points are given apart because a dragged window follows the pointer: the local point
// stays the same while the global one moves on.
void MoveTo(QWidget* w, QPoint local, QPoint global, Qt::MouseButton b) {
  QMouseEvent e(QEvent::MouseMove, local, global, Qt::NoButton, b, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
void Release(QWidget* w, Qt::MouseButton b, QPoint local, QPoint global) {
  QMouseEvent e(QEvent::MouseButtonRelease, local, global, b, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
void Key(QWidget* w, QEvent::Type type, int key) {
  QKeyEvent e(type, key, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

class ProgressTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // A test may leave the window open, and its Owner is then destroyed before this runs, so
    // Unload has to cope with an owner that is gone.
    frmProgress::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui::SetScreenMousePointer(ui::vbDefault);
  }
  Sandbox sb;
};

TEST_F(ProgressTest, BarShowsPercentAndOwnerIsDisabledOnlyWhileOpen) {
  Owner o;
  frmProgress::Entry(&o.window, "Thumbnailing Files", true, false);
  frmProgress* f = frmProgress::Form();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->isVisible());
  EXPECT_FALSE(o.window.isEnabled());
  EXPECT_TRUE(f->isEnabled()) << "the progress window itself must stay usable";
  EXPECT_EQ(f->lblTaskName->text(), "Thumbnailing Files");
  EXPECT_EQ(f->prgProgress->text(), "0%");
  EXPECT_EQ(f->prgProgress->BarOption, 1);
  EXPECT_TRUE(f->cmdCancel->isEnabled());
  EXPECT_FALSE(f->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  for (int v : {1, 37, 100}) {
    frmProgress::SetValue(v);
    EXPECT_EQ(f->prgProgress->ProgressValue(), v);
    EXPECT_EQ(f->prgProgress->text(), QString::number(v) + "%");
  }
  frmProgress::Unload();
  EXPECT_EQ(frmProgress::Form(), nullptr);
  EXPECT_TRUE(o.window.isEnabled());
  EXPECT_FALSE(f->isVisible());
  frmProgress::SetValue(50);  // nothing open: harmless
}

TEST_F(ProgressTest, ThePercentageIsDrawnInTheMenuTextColour) {
  Owner o;
  frmProgress::Entry(&o.window, "Rotating Files", true, false);
  ui::ProgressBar* bar = frmProgress::Form()->prgProgress;
  const QColor menuText = ui::FromOleColor(ui::SysColorMenuText);
  const QColor window = QGuiApplication::palette().color(QPalette::Window);
  // With lightness more than 100 apart no pixel can be near both colours: near allows less than 40
  // a channel, so two colours sharing a pixel would be less than 80 apart.
  ASSERT_GT(std::abs(menuText.lightness() - window.lightness()), 100) << "the two colours must be told apart";
  auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
  };
  // Over the yellow (all of the bar) and beside it (none of it).
  for (int value : {100, 0}) {
    frmProgress::SetValue(value);
    const QImage img = bar->grab().toImage();
    const QRect text = QFontMetrics(bar->font()).boundingRect(bar->rect(), Qt::AlignCenter, bar->text());
    int inMenuText = 0, inWindowColour = 0;
    for (int y = text.top(); y <= text.bottom(); ++y)
      for (int x = text.left(); x <= text.right(); ++x) {
        const QColor c = img.pixelColor(x, y);
        if (near(c, menuText)) ++inMenuText;
        // Not counted at 0, where the yellow covers nothing and the bare ground around the letters
        // may have the window's colour.
        if (value == 100 && near(c, window)) ++inWindowColour;
      }
    EXPECT_GT(inMenuText, 15) << "value " << value;
    EXPECT_EQ(inWindowColour, 0) << "value " << value;
  }
}

TEST_F(ProgressTest, TaskNameIsPlainTextAndTopMostIsKept) {
  Owner o;
  frmProgress::Entry(&o.window, "<b>Right</b> Rotating File(s)", false, true);
  frmProgress* f = frmProgress::Form();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->lblTaskName->textFormat(), Qt::PlainText);
  EXPECT_EQ(f->lblTaskName->text(), "<b>Right</b> Rotating File(s)");
  EXPECT_TRUE(f->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(f->cmdCancel->isEnabled());
  // Opened again without the request, the same window drops it.
  frmProgress::Entry(&o.window, "Searching", true, false);
  EXPECT_FALSE(frmProgress::Form()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(ProgressTest, CancelEscAndEnterSetTheFlagOnlyWhenCancelIsAllowed) {
  enum Action { Click, Esc, Enter, EscReleaseOnly };
  struct Case {
    bool cancelEnabled;
    Action action;
    bool expected;
  };
  const Case cases[] = {
      {true, Click, true},  {true, Esc, true},  {true, Enter, true},  {true, EscReleaseOnly, true},
      {false, Click, false}, {false, Esc, false}, {false, Enter, false}, {false, EscReleaseOnly, false},
  };
  Owner o;
  for (const Case& c : cases) {
    // The flag is global and can stay set after a cancel; left alone, the true of the fourth row
    // could spoil the rows where cancelling is off.
    CancelRequested = false;
    frmProgress::Entry(&o.window, "Searching", c.cancelEnabled, false);
    frmProgress* f = frmProgress::Form();
    ASSERT_NE(f, nullptr);
    switch (c.action) {
      case Click: QTest::mouseClick(f->cmdCancel, Qt::LeftButton); break;
      case Esc:
        Key(f, QEvent::KeyPress, Qt::Key_Escape);
        Key(f, QEvent::KeyRelease, Qt::Key_Escape);
        break;
      case Enter:
        Key(f, QEvent::KeyPress, Qt::Key_Return);
        Key(f, QEvent::KeyRelease, Qt::Key_Return);
        break;
      // The release alone has to cancel, with no press seen by this window.
      case EscReleaseOnly: Key(f, QEvent::KeyRelease, Qt::Key_Escape); break;
    }
    EXPECT_EQ(CancelRequested, c.expected) << "cancel enabled " << c.cancelEnabled << ", action " << c.action;
    // Cancel only raises the flag: the window stays until the operation unloads it.
    EXPECT_EQ(frmProgress::Form(), f);
    EXPECT_TRUE(f->isVisible());
    frmProgress::Unload();
  }
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

TEST_F(ProgressTest, PlacementFollowsTheStoredPositionWithTheOffScreenRule) {
  const double sw = ui::ScreenWidthTwips();
  const double sh = ui::ScreenHeightTwips();
  struct Case {
    const char* name;
    bool stored;
    double left, top;
    bool centred;
    double expectLeft, expectTop;
  };
  // One coordinate beyond the screen discards both: a left of 300 is dropped along with a top of
  // sh + 15, and the window goes to 0, 0. A negative left does not count as beyond the screen and
  // is used as stored.
  const Case cases[] = {
      {"inside", true, 1500, 3000, false, 1500, 3000},
      {"left beyond the screen", true, sw * 2.5, 300, false, 0, 0},
      {"top beyond the screen", true, 300, sh + 15, false, 0, 0},
      {"negative left used unchanged", true, -500, 600, false, -500, 600},
      {"nothing stored", false, 0, 0, true, 0, 0},
  };
  Owner o;
  for (const Case& c : cases) {
    TestEnvironment fresh;  // a store of its own for each case
    if (c.stored) {
      SetRegistry("Progress", "Left", c.left);
      SetRegistry("Progress", "Top", c.top);
    }
    frmProgress::Entry(&o.window, "Searching", true, false);
    frmProgress* f = frmProgress::Form();
    ASSERT_NE(f, nullptr);
    QPoint expected(ui::TwipsToPixelsX(c.expectLeft), ui::TwipsToPixelsY(c.expectTop));
    // The window's size is known once it is open, so the expected centre is worked out here rather
    // than in the table.
    if (c.centred) {
      double w = ui::PixelsToTwipsX(f->width());
      double h = ui::PixelsToTwipsY(f->height());
      expected = QPoint(ui::TwipsToPixelsX(sw / 2 - w / 2), ui::TwipsToPixelsY(sh / 2 - h / 2));
    }
    EXPECT_EQ(f->pos(), expected) << c.name;
    frmProgress::Unload();
  }
}

TEST_F(ProgressTest, DraggingByTheLabelMovesTheWindowAndStoresItsPlace) {
  Owner o;
  SetRegistry("Progress", "Left", 1500);
  SetRegistry("Progress", "Top", 1500);
  frmProgress::Entry(&o.window, "Searching", true, false);
  frmProgress* f = frmProgress::Form();
  ASSERT_NE(f, nullptr);
  const QPoint start = f->pos();
  for (QWidget* handle : {static_cast<QWidget*>(f->lblTaskName), static_cast<QWidget*>(f->prgProgress),
                          static_cast<QWidget*>(f)}) {
    const QPoint before = f->pos();
    QPoint local(3, 3);
    // Taken once, before the move: mapToGlobal gives another point as soon as the window has
    // moved.
    QPoint g0 = handle->mapToGlobal(local);
    Press(handle, Qt::LeftButton, local);
    MoveTo(handle, local, g0 + QPoint(30, 20), Qt::LeftButton);
    Release(handle, Qt::LeftButton, local, g0 + QPoint(30, 20));
    EXPECT_EQ(f->pos(), before + QPoint(30, 20));
    EXPECT_EQ(modRegistry::GetLong("Progress", "Left", -1), qRound(ui::PixelsToTwipsX(f->pos().x())));
    EXPECT_EQ(modRegistry::GetLong("Progress", "Top", -1), qRound(ui::PixelsToTwipsY(f->pos().y())));
  }
  EXPECT_EQ(f->pos(), start + QPoint(90, 60));

  // A right-button press does not drag but still stores the current place.
  SetRegistry("Progress", "Left", 7);
  // The 7 stored above is a marker: finding the real position in its place proves that a write
  // took place although nothing moved.
  const QPoint before = f->pos();
  Press(f->lblTaskName, Qt::RightButton, QPoint(2, 2));
  MoveTo(f->lblTaskName, QPoint(2, 2), f->lblTaskName->mapToGlobal(QPoint(60, 60)), Qt::RightButton);
  EXPECT_EQ(f->pos(), before);
  EXPECT_EQ(modRegistry::GetLong("Progress", "Left", -1), qRound(ui::PixelsToTwipsX(before.x())));

  // The next opening uses the stored place.
  frmProgress::Unload();
  frmProgress::Entry(&o.window, "Searching", true, false);
  // Pixels were stored as twips and turned back into pixels, and the round trip must not shift the
  // window.
  EXPECT_EQ(frmProgress::Form()->pos(), before);
}

TEST_F(ProgressTest, LongOperationStopsAtTheItemWhereEscWasReleased) {
  Owner o;
  CancelRequested = false;
  int done = 0;
  {
    ProgressScope progress(&o.window, "Thumbnailing Files", true, false);
    const int count = 8;
    for (int i = 1; i <= count; ++i) {
      ++done;
      frmProgress::SetValue(i * 100 / count);
      if (i == 3) {
        // Posted, not sent, so it waits in the queue until DoEvents handles it. Qt deletes a
        // posted event itself, which is why it is made with new.
        QCoreApplication::postEvent(frmProgress::Form(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
      }
      DoEvents();
      if (CancelRequested) break;
    }
    // Item 3 of 8 gives 3 * 100 / 8 = 37 in whole numbers. This is read inside the block, because
    // the end of the scope closes the window.
    EXPECT_EQ(frmProgress::Form()->prgProgress->text(), "37%");
  }
  EXPECT_EQ(done, 3);
  EXPECT_EQ(frmProgress::Form(), nullptr);
  EXPECT_TRUE(o.window.isEnabled());
}

TEST_F(ProgressTest, AFailureInsideTheOperationClosesTheWindowAndGivesTheOwnerBack) {
  Owner o;
  bool ok = Guard("modViews.ThumbnailMode", [&] {
    ProgressScope progress(&o.window, "Thumbnailing Files", true, false);
    frmProgress::SetValue(40);
    EXPECT_FALSE(o.window.isEnabled());
    // Leaving by the error destroys progress, which closes the window and enables the owner; Guard
    // reports under the given name and returns false.
    RaiseError(errFileNotFound);
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(frmProgress::Form(), nullptr);
  EXPECT_TRUE(o.window.isEnabled());
  ASSERT_EQ(sb.errors.reports.size(), 1);
  EXPECT_EQ(sb.errors.reports[0], "modViews.ThumbnailMode - File not found");
}

TEST_F(ProgressTest, ReopeningForAnotherOwnerGivesTheFirstOwnerBack) {
  Owner a, b;
  frmProgress::Entry(&a.window, "Searching", true, false);
  frmProgress::Entry(&b.window, "Searching", true, false);
  // The second Entry has to release the first owner itself, since the window then belongs to the
  // second one and a would otherwise stay disabled.
  EXPECT_TRUE(a.window.isEnabled());
  EXPECT_FALSE(b.window.isEnabled());
  EXPECT_EQ(frmProgress::Owner(), &b.window);
  frmProgress::Unload();
  EXPECT_TRUE(b.window.isEnabled());
}

TEST_F(ProgressTest, ActivationShowsTheArrowWithHourglass) {
  Owner o;
  ui::SetScreenMousePointer(ui::vbDefault);
  frmProgress::Entry(&o.window, "Searching", true, false);
  // The pointer is set when the window becomes active, which may happen some time after Entry
  // returns, so the activation is waited for.
  ASSERT_TRUE(QTest::qWaitForWindowActive(frmProgress::Form()));
  EXPECT_EQ(ui::ScreenMousePointer(), ui::vbArrowHourglass);
}

}  // namespace
