#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>

#include "Fakes.h"
#include "HeldImagingWork.h"
#include "ViewerFiles.h"
#include "platform/imaging/Codec.h"
#include "platform/ui/Application.h"
#include "platform/imaging/ImageView.h"
#include "platform/ui/Balloon.h"
#include "platform/ui/Owner.h"
#include "platform/ui/Twips.h"
#include "shell/clsTooltip.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "viewedit/frmQuickView.h"
#include "support/Patience.h"

using namespace testing_support;

namespace {

class QuickView : public ::testing::Test {
 protected:
  void SetUp() override {
    CurrentDirectory = sb.env.Root() + "/";
    path = CurrentDirectory + "IMG_0001.jpg";
    ASSERT_TRUE(viewer_files::Write(path, viewer_files::Plain(640, 480, qRgb(255, 255, 255))));
    if (!SharedTooltip) SharedTooltip = new clsTooltip;
    SharedTooltip->Destroy();
    caller.resize(300, 200);
    caller.show();
  }
  void TearDown() override { SharedTooltip->Destroy(); }

  // Opens the quick view for `file`; `whileOpen` runs once it is the modal window, then the
  // window is closed by a click on the picture unless whileOpen has closed it. Returns whether
  // the window was seen open.
  bool Open(const QString& file, const std::function<void(frmQuickView*)>& whileOpen = {}) {
    bool seen = false;
    // A timer of this call only: it dies with the call when the window never opens. Events also
    // run while the picture decodes, before the window shows: it looks until the window is up.
    QTimer once;
    QObject::connect(&once, &QTimer::timeout, [&] {
      frmQuickView* f = frmQuickView::Form();
      if (!f || !f->isVisible()) return;
      once.stop();
      seen = QApplication::activeModalWidget() == f;
      EXPECT_TRUE(seen) << "the quick view is the modal window";
      if (seen && whileOpen) whileOpen(f);
      if (frmQuickView::Form() && frmQuickView::Form()->isVisible())
        QTest::mouseClick(f->imgXQuickView, Qt::LeftButton, {}, f->imgXQuickView->rect().center());
    });
    once.start(0);
    frmQuickView::Entry(file, &caller);
    EXPECT_EQ(frmQuickView::Form(), nullptr);
    return seen;
  }

  static double Stored(const char* name) { return modRegistry::GetLong("Quick View", name, -1); }

  Sandbox sb;
  QWidget caller;
  QString path;
};

TEST_F(QuickView, ShowsTheLargestReductionThatCoversTheWindowFittedOnBlack) {
  // The window opens at 145 x 125 pixels (at 96 DPI): 1/8 where that still covers what fitting
  // keeps of the picture, a smaller reduction where not, the whole of a small picture.
  const QSize window(ui::TwipsToPixelsX(2175), ui::TwipsToPixelsY(1875));
  ASSERT_EQ(window, QSize(145, 125)) << "the cases below are worked out for 96 DPI";
  struct Case {
    QSize file, loaded;
  };
  const Case cases[] = {{{2400, 1600}, {300, 200}},  // an eighth covers the window
                        {{640, 480}, {160, 120}},    // an eighth (80 x 60) would not: a quarter
                        {{400, 300}, {200, 150}},    // a half
                        {{100, 68}, {100, 68}}};     // smaller than the window: whole
  for (const Case& c : cases) {
    const QString file = CurrentDirectory + QStringLiteral("P_%1.jpg").arg(c.file.width());
    ASSERT_TRUE(viewer_files::Write(file, viewer_files::Plain(c.file.width(), c.file.height(), qRgb(255, 255, 255))));
    ASSERT_TRUE(Open(file, [&](frmQuickView* f) {
      imaging::ImageView* v = f->imgXQuickView;
      EXPECT_EQ(v->CurrentImage().Picture().size(), c.loaded) << c.file.width();
      EXPECT_EQ(f->windowTitle(), "Lumora - QuickView");
      // The picture is fitted into the view: it touches two opposite sides and the rest is black.
      const QRectF r = v->ImageRect();
      EXPECT_TRUE(qAbs(r.width() - v->width()) < 1 || qAbs(r.height() - v->height()) < 1);
      const QImage shot = v->grab().toImage();
      EXPECT_EQ(QColor(shot.pixel(shot.width() / 2, shot.height() / 2)).lightness(), 255);
      const QPoint beside = r.top() >= 2 ? QPoint(shot.width() / 2, 0) : QPoint(0, shot.height() / 2);
      EXPECT_EQ(QColor(shot.pixel(beside)), QColor(Qt::black));
    }));
  }
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

TEST_F(QuickView, IsOwnedByItsCallerAndModal) {
  ASSERT_TRUE(Open(path, [&](frmQuickView* f) {
    EXPECT_EQ(ui::OwnerWindow(f), &caller);
    EXPECT_TRUE(f->isModal());
  }));
}

struct Placement {
  const char* name;
  double left, top, width, height;  // stored, in twips; -1 for none
  bool atOrigin;                    // the window must open at 0, 0
};
void PrintTo(const Placement& p, std::ostream* os) { *os << p.name; }

class QuickViewPlacement : public QuickView, public ::testing::WithParamInterface<Placement> {};

TEST_P(QuickViewPlacement, OpensWhereStoredOrCentredAndWritesNoSizeOfItsOwn) {
  const Placement& p = GetParam();
  const double tx = ui::TwipsPerPixelX(), ty = ui::TwipsPerPixelY();
  const double sw = ui::ScreenWidthTwips(), sh = ui::ScreenHeightTwips();
  auto resolve = [](double v, double screen) { return v == -2 ? screen + 600 : v; };
  if (p.left != -1) SetRegistry("Quick View", "Left", resolve(p.left, sw));
  if (p.top != -1) SetRegistry("Quick View", "Top", resolve(p.top, sh));
  if (p.width != -1) SetRegistry("Quick View", "Width", p.width);
  if (p.height != -1) SetRegistry("Quick View", "Height", p.height);
  const double wantW = p.width != -1 ? p.width : 2175, wantH = p.height != -1 ? p.height : 1875;
  ASSERT_TRUE(Open(path, [&](frmQuickView* f) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->isActiveWindow(); }, testing_support::kPatienceMs));
    EXPECT_NEAR(f->WidthTwips(), wantW, tx);
    EXPECT_NEAR(f->HeightTwips(), wantH, ty);
    const QPoint at = f->pos();
    if (p.atOrigin) {
      EXPECT_EQ(at, QPoint(0, 0));
    } else if (p.left == -1) {
      EXPECT_NEAR(at.x() * tx, sw / 2 - wantW / 2, 2 * tx);
      EXPECT_NEAR(at.y() * ty, sh / 2 - wantH / 2, 2 * ty);
    } else {
      EXPECT_NEAR(at.x() * tx, p.left, tx);
      EXPECT_NEAR(at.y() * ty, p.top, ty);
    }
    // Placing the window is no resize by the user.
    EXPECT_EQ(Stored("Width"), p.width);
    EXPECT_EQ(Stored("Height"), p.height);
  }));
  // The place is written as the window unloads.
  const QPoint expected = p.atOrigin ? QPoint(0, 0) : QPoint(-1, -1);
  if (p.atOrigin) {
    EXPECT_EQ(Stored("Left"), expected.x());
    EXPECT_EQ(Stored("Top"), expected.y());
  } else {
    EXPECT_GE(Stored("Left"), 0);
    EXPECT_GE(Stored("Top"), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Places, QuickViewPlacement,
    ::testing::Values(Placement{"first_opening", -1, -1, -1, -1, false},
                      Placement{"stored", 1500, 1200, 4500, 3000, false},
                      Placement{"left_beyond_the_screen", -2, 900, 4500, 3000, true},
                      Placement{"top_beyond_the_screen", 900, -2, 3000, 4500, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuickView, ASizeChangedAfterActivationIsWritten) {
  ASSERT_TRUE(Open(path, [&](frmQuickView* f) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->isActiveWindow(); }, testing_support::kPatienceMs));
    f->resize(f->width() + 40, f->height() + 30);
    EXPECT_NEAR(Stored("Width"), f->WidthTwips(), 1);
    EXPECT_NEAR(Stored("Height"), f->HeightTwips(), 1);
  }));
}

TEST_F(QuickView, AnyKeyComingUpClosesIt) {
  for (Qt::Key key : {Qt::Key_Shift, Qt::Key_Escape, Qt::Key_A, Qt::Key_F5, Qt::Key_Space}) {
    SCOPED_TRACE(key);
    bool stillOpenAfterPress = false;
    ASSERT_TRUE(Open(path, [&](frmQuickView* f) {
      QTest::keyPress(f->imgXQuickView, key);
      stillOpenAfterPress = f->isVisible();
      QTest::keyRelease(f->imgXQuickView, key);
      EXPECT_FALSE(f->isVisible());
    }));
    EXPECT_TRUE(stillOpenAfterPress) << "a key going down leaves it open";
  }
}

struct TooltipCase {
  const char* name;
  double delaySeconds;
  int expectedDelayMs;  // -1: no tooltip
};
void PrintTo(const TooltipCase& c, std::ostream* os) { *os << c.name; }
class QuickViewTooltip : public QuickView, public ::testing::WithParamInterface<TooltipCase> {};

TEST_P(QuickViewTooltip, TheExifTooltipFollowsDelayThumbs) {
  const TooltipCase& c = GetParam();
  SetRegistry("Tooltip", "Delay Thumbs", c.delaySeconds);
  ASSERT_TRUE(Open(path, [&](frmQuickView* f) {
    imaging::ImageView* v = f->imgXQuickView;
    emit v->MouseMove(0, 0, 10, 10);
    if (c.expectedDelayMs < 0) {
      EXPECT_EQ(SharedTooltip->HwndParentControl(), nullptr);
      EXPECT_EQ(SharedTooltip->Window(), nullptr);
      return;
    }
    ASSERT_EQ(SharedTooltip->HwndParentControl(), v);
    ASSERT_NE(SharedTooltip->Window(), nullptr);
    EXPECT_EQ(SharedTooltip->Title(), "IMG_0001.jpg");
    EXPECT_TRUE(SharedTooltip->Text().contains("Dimensions: 640 x 480")) << SharedTooltip->Text().toStdString();
    EXPECT_EQ(SharedTooltip->Window()->InitialDelay(), c.expectedDelayMs);
    EXPECT_EQ(SharedTooltip->Window()->VisibleTime(), 30000);
    // A move over a view that already carries it builds nothing new.
    ui::BalloonWindow* first = SharedTooltip->Window();
    emit v->MouseMove(0, 0, 20, 20);
    EXPECT_EQ(SharedTooltip->Window(), first);
  }));
}

INSTANTIATE_TEST_SUITE_P(Delays, QuickViewTooltip,
                         ::testing::Values(TooltipCase{"off", -1, -1},
                                           TooltipCase{"system_default", 0, ui::BalloonWindow::DefaultInitialDelay()},
                                           TooltipCase{"two_seconds", 2, 2000}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadFile {
  const char* name;
  QByteArray data;  // empty with missing: no file at all
  bool missing;
  const char* message;
};
void PrintTo(const BadFile& b, std::ostream* os) { *os << b.name; }
class QuickViewBadFile : public QuickView, public ::testing::WithParamInterface<BadFile> {};

TEST_P(QuickViewBadFile, IsToldAndEntryReturnsAtOnce) {
  const BadFile& b = GetParam();
  const QString bad = CurrentDirectory + "bad.jpg";
  if (!b.missing) {
    ASSERT_TRUE(viewer_files::Write(bad, b.data));
  }
  EXPECT_FALSE(Open(bad)) << "the window never shows";
  ASSERT_EQ(sb.ui.messages.size(), 1u);
  EXPECT_EQ(sb.ui.MessageTexts().value(0), bad + b.message);
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, QuickViewBadFile,
    ::testing::Values(BadFile{"missing", {}, true, " is missing."},
                      BadFile{"empty", QByteArray(), false, " is invalid."},
                      BadFile{"text", QByteArray("not a picture\n"), false, " is invalid."},
                      BadFile{"claims_65500_square", viewer_files::ClaimingSize(65500, 65500), false, " is invalid."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuickView, LeavesTheFileAsItWas) {
  const auto before = viewer_files::Snapshot(sb.env.Root());
  ASSERT_TRUE(Open(path));
  EXPECT_EQ(viewer_files::Snapshot(sb.env.Root()), before);
}

}  // namespace

// The picture is decoded on a worker while the caller's events run (a timer of the caller fires
// while the decode is held); the user-interface thread decodes nothing. A close of the caller
// asked meanwhile (its job is then cancelled, as Esc would cancel it) gives the quick look up
// without a message, and the close goes ahead; left alone, the window shows the picture.
TEST_F(QuickView, DecodesOnAWorkerWhileTheCallersEventsRunAndGivesWayToItsClose) {
  const QString large = CurrentDirectory + "large.jpg";
  ASSERT_TRUE(viewer_files::Write(large, viewer_files::Plain(2400, 1600, qRgb(40, 90, 200))));
  struct Case {
    const char* name;
    bool closeCaller;
  };
  for (const Case c : {Case{"left to load", false}, Case{"caller closed meanwhile", true}}) {
    SCOPED_TRACE(c.name);
    caller.show();
    sb.ui.messages.clear();
    const int64_t uiWork = imaging::WholePictureWorkOnMainThread();
    testing_support::HeldImagingWork held("decode");
    bool firedWhileHeld = false, shown = false, closeHeld = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (!firedWhileHeld && held.Held() > 0) {
        firedWhileHeld = true;
        if (c.closeCaller) closeHeld = !caller.close() && caller.isVisible();
        held.Release();
      }
      frmQuickView* f = frmQuickView::Form();
      if (f && f->isVisible()) {
        shown = f->imgXQuickView->ImageInfo().ImageWidth() > 0;
        f->close();
      }
    });
    poll.start(0);
    {
      // The quick look is the caller's job, as when a click on its grid opens it.
      ui::JobScope job(&caller);
      frmQuickView::Entry(large, &caller);
    }
    poll.stop();
    EXPECT_TRUE(firedWhileHeld) << "the caller's events did not run while the picture decoded";
    EXPECT_FALSE(held.TimedOut());
    EXPECT_EQ(shown, !c.closeCaller);
    EXPECT_TRUE(sb.ui.messages.empty()) << sb.ui.MessageTexts().join("|").toStdString();
    EXPECT_EQ(imaging::WholePictureWorkOnMainThread(), uiWork) << "a picture was decoded on the UI thread";
    if (c.closeCaller) {
      EXPECT_TRUE(closeHeld) << "the caller's close waited for its job";
      EXPECT_TRUE(QTest::qWaitFor([&] { return !caller.isVisible(); }, 5000)) << "the close never went ahead";
    }
    EXPECT_EQ(frmQuickView::Form(), nullptr);
    CancelRequested = false;
  }
}
