/*
 * Runs the full-screen picture window against real picture files and checks what it loads, shows
 * and does on keys and clicks. The window's Entry call blocks until it closes, so each test acts
 * from inside its event loop, through a polling timer or a handler connected while a load runs. A
 * static hook reports every load as it starts, and the fixture records the scale and the picture
 * on the screen at that moment. Scale 1 is the whole file, and larger numbers are reductions. The
 * hook is shared by the process, so it is set before each test and cleared afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBitmap>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include "Fakes.h"
#include "ViewerFiles.h"
#include "platform/imaging/Codec.h"
#include "platform/imaging/ImageView.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "viewedit/frmFullScreen.h"

using namespace testing_support;

namespace {

// Whether a cursor shows nothing: a picture whose every pixel is transparent.
bool Invisible(const QCursor& c) {
  // Any cursor that is not a bitmap counts as visible here, Qt's own blank cursor included.
  if (c.shape() != Qt::BitmapCursor) return false;
  const QImage img = c.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  // Without this an empty image would skip both loops and pass as invisible.
  if (img.isNull()) return false;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(img.pixel(x, y)) != 0) return false;
  return true;
}

class FullScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    // The slash belongs to the value: file names are appended to it directly, here and in the
    // tests.
    CurrentDirectory = sb.env.Root() + "/";
    path = CurrentDirectory + "IMG_0001.jpg";
    // Smaller than the screen: its whole picture is the file at full resolution.
    ASSERT_TRUE(viewer_files::Write(path, viewer_files::Plain(640, 480, qRgb(250, 250, 250))));
    // Called at the start of each load. It captures the fixture, so it must not outlive the test.
    frmFullScreen::LoadHook = [this](const QString& p, int scale) {
      EXPECT_EQ(p, path);
      loads.push_back(scale);
      frmFullScreen* f = frmFullScreen::Form();
      ASSERT_NE(f, nullptr);
      // What is on the screen as each load starts.
      shownAtLoad.push_back(f->imgXFull->CurrentImage().Picture().size());
      // Runs after the recording, so a test that cancels or closes from here still finds this load
      // in the list.
      if (onLoad) onLoad(f, scale);
    };
  }
  // Drops the captured fixture pointer before the fixture is destroyed.
  void TearDown() override { frmFullScreen::LoadHook = {}; }

  // Opens the window; `whileOpen` runs at the first pass of the event loop after the window's
  // activation has done its loading, and must close it.
  void Open(const QString& file, imaging::ImageObject* image, const std::function<void(frmFullScreen*)>& whileOpen) {
    // With an interval of 0 the timer fires on every pass of the event loop, which is how code
    // gets to run while Entry blocks.
    QTimer poll;
    bool ran = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      frmFullScreen* f = frmFullScreen::Form();
      // Waits until the window is visible, active and done loading. The timer keeps firing after
      // that, and ran keeps the callback from running twice.
      if (ran || !f || !f->isVisible() || !f->isActiveWindow() || f->LoadRunning()) return;
      ran = true;
      whileOpen(f);
    });
    poll.start(0);
    frmFullScreen::Entry(file, image);
    EXPECT_TRUE(ran);
    EXPECT_EQ(frmFullScreen::Form(), nullptr);
  }

  // Both halves are needed: the key going down only cancels a load, and the window closes when it
  // comes up.
  static void Close(frmFullScreen* f) {
    QTest::keyPress(f, Qt::Key_Escape);
    QTest::keyRelease(f, Qt::Key_Escape);
  }

  Sandbox sb;
  FakeMainWindow main;
  QString path;
  std::vector<int> loads;
  // Picture size on the screen at the start of each load, in step with the list of scales.
  std::vector<QSize> shownAtLoad;
  std::function<void(frmFullScreen*, int)> onLoad;
};

struct PreLoad {
  const char* name;
  int rate;
  std::vector<int> loads;
  // Size on the screen when the last load starts. For a 640 by 480 file and rate 4 that is 160 by
  // 120; with no reduced load there is no picture yet, whose size is 0 by 0.
  QSize firstPicture;  // what the full load replaces
};
void PrintTo(const PreLoad& p, std::ostream* os) { *os << p.name; }
class FullScreenPreLoad : public FullScreen, public ::testing::WithParamInterface<PreLoad> {};

TEST_P(FullScreenPreLoad, LoadsAReducedPictureFirstWhenAskedThenTheWholeFile) {
  const PreLoad& c = GetParam();
  SetRegistry("Image", "Image Pre-Load Rate", c.rate);
  // A running total for the process, so it is compared before and after instead of with zero.
  const int64_t uiWork = imaging::WholePictureWorkOnMainThread();
  Open(path, nullptr, [&](frmFullScreen* f) {
    EXPECT_EQ(f->imgXFull->CurrentImage().Picture().size(), QSize(640, 480));
    Close(f);
  });
  EXPECT_EQ(imaging::WholePictureWorkOnMainThread(), uiWork) << "a picture was decoded on the user-interface thread";
  EXPECT_EQ(loads, c.loads);
  // Must hold before back() is called below, which is undefined on an empty vector.
  ASSERT_EQ(shownAtLoad.size(), c.loads.size());
  EXPECT_EQ(shownAtLoad.back(), c.firstPicture) << "the reduced picture is on the screen while the full one loads";
  EXPECT_TRUE(sb.errors.reports.isEmpty());
  EXPECT_TRUE(sb.ui.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Rates, FullScreenPreLoad,
                         ::testing::Values(PreLoad{"off", 0, {1}, QSize(0, 0)},
                                           PreLoad{"half", 2, {2, 1}, QSize(320, 240)},
                                           PreLoad{"quarter", 4, {4, 1}, QSize(160, 120)},
                                           PreLoad{"eighth", 8, {8, 1}, QSize(80, 60)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FullScreen, APictureLargerThanTheScreenIsLoadedAsLargeAsTheScreenShowsIt) {
  const QSize screen = frmFullScreen::DeviceScreenSize(&main.window);
  // Three times the screen in both directions, written over the file from SetUp, so a reduction is
  // possible without falling below the size shown.
  const QSize big = screen * 3;
  ASSERT_TRUE(viewer_files::Write(path, viewer_files::Plain(big.width(), big.height(), qRgb(250, 250, 250))));
  Open(path, nullptr, [&](frmFullScreen* f) {
    const QSize got = f->imgXFull->CurrentImage().Picture().size();
    const QSizeF shown = f->imgXFull->ImageRect().size();
    // Not smaller than it is shown, and not twice as large: every pixel shown is a pixel decoded.
    EXPECT_GE(got.width(), int(shown.width()));
    EXPECT_GE(got.height(), int(shown.height()));
    // For a picture 2400 wide shown 800 wide, half size gives 1200 and passes. A quarter gives 600
    // and fails the lower bound, and the unreduced 2400 fails this one.
    EXPECT_LT(got.width(), 2 * shown.width());
    Close(f);
  });
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_GT(loads[0], 1);
}

TEST_F(FullScreen, TheMainViewsPictureShowsAtOnceAndActivationLoadsNothing) {
  // A rate that would cause two loads if the window read the file itself, so the empty list at the
  // end shows that the given image was used.
  SetRegistry("Image", "Image Pre-Load Rate", 4);
  imaging::ImageObject mainImage;
  mainImage.Loader().LoadFile(path);
  Open("", &mainImage, [&](frmFullScreen* f) {
    EXPECT_EQ(f->imgXFull->CurrentImage().Picture().size(), QSize(640, 480));
    EXPECT_EQ(f->imgXFull->ImageInfo().SourceFileName(), "IMG_0001.jpg");
    Close(f);
  });
  EXPECT_TRUE(loads.empty());
}

TEST_F(FullScreen, CoversTheScreenOnBlackWithNoPointer) {
  Open(path, nullptr, [&](frmFullScreen* f) {
    const QRect screen = f->screen()->geometry();
    EXPECT_EQ(f->geometry(), screen);
    EXPECT_EQ(f->imgXFull->geometry(), QRect(QPoint(0, 0), screen.size()));
    EXPECT_EQ(QSize(f->iScreenWidth, f->iScreenHeight), screen.size());
    EXPECT_TRUE(Invisible(f->cursor()));
    EXPECT_TRUE(Invisible(f->imgXFull->cursor()));
    const QImage shot = f->imgXFull->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(shot.width() / 2, shot.height() / 2)).lightness(), 250);
    // A 4:3 picture on a wider screen leaves black bars at the sides, and the other way round.
    const QRectF r = f->imgXFull->ImageRect();
    // Picks a point inside a bar. Fitted and centred on a 1920 by 1080 screen, the picture is 1440
    // wide with 240 free on each side, so the left edge at half height is tested. With no bar at
    // the left, the middle of the top edge is used.
    const QPoint beside = r.left() >= 2 ? QPoint(0, shot.height() / 2) : QPoint(shot.width() / 2, 0);
    EXPECT_EQ(QColor(shot.pixel(beside)), QColor(Qt::black));
    Close(f);
  });
}

TEST_F(FullScreen, EscDownDuringTheReducedLoadCancelsBothLoadsAndEscUpCloses) {
  SetRegistry("Image", "Image Pre-Load Rate", 2);
  bool pressed = false;
  onLoad = [&](frmFullScreen* f, int scale) {
    if (scale != 2) return;
    // Connected directly, so the key press happens inside the load, at its first progress report.
    // Later reports find pressed already set.
    QObject::connect(f->imgXFull, &imaging::ImageView::Progress, f->imgXFull, [f, &pressed](int, const QString&, bool&) {
      if (!pressed) {
        pressed = true;
        QTest::keyPress(f, Qt::Key_Escape);
      }
    }, Qt::DirectConnection);
  };
  Open(path, nullptr, [&](frmFullScreen* f) {
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(f->bCancelLoad);
    EXPECT_TRUE(f->imgXFull->IsEmpty()) << "neither load completed";
    EXPECT_TRUE(f->isVisible()) << "Esc going down only cancels";
    QTest::keyRelease(f, Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
  });
  // The full load still starts after the cancelled one, but the flag keeps it from completing, as
  // the empty view above shows.
  EXPECT_EQ(loads, (std::vector<int>{2, 1}));
}

TEST_F(FullScreen, AClickOnThePictureDuringALoadCancelsItAndClosesAtOnce) {
  bool clicked = false, hiddenAtOnce = false;
  int progressAfterClick = 0;
  onLoad = [&](frmFullScreen* f, int) {
    QObject::connect(f->imgXFull, &imaging::ImageView::Progress, f->imgXFull,
                     [&, f](int percent, const QString&, bool&) {
                       if (clicked) {
                         ++progressAfterClick;
                         // A report that follows the click may not be the final one, or the load
                         // would have run to its end.
                         EXPECT_LT(percent, 100);
                         return;
                       }
                       clicked = true;
                       QTest::mouseClick(f->imgXFull, Qt::LeftButton, {}, f->imgXFull->rect().center());
                       // Read while the load is still on the stack, which proves that the window
                       // did not wait for it.
                       hiddenAtOnce = !f->isVisible() && f->bCancelLoad;
                     },
                     Qt::DirectConnection);
  };
  // The window closes inside the load; Entry returns once the load has returned.
  frmFullScreen::Entry(path, nullptr);
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(hiddenAtOnce);
  EXPECT_LE(progressAfterClick, 1) << "the load stops at its next progress report";
  EXPECT_EQ(loads, std::vector<int>{1});
  EXPECT_EQ(frmFullScreen::Form(), nullptr);
}

TEST_F(FullScreen, AClickDuringTheReducedLoadClosesAndTheWholePictureDecodingMeanwhileIsDropped) {
  SetRegistry("Image", "Image Pre-Load Rate", 2);
  bool clicked = false;
  onLoad = [&](frmFullScreen* f, int scale) {
    if (scale != 2) return;
    QObject::connect(f->imgXFull, &imaging::ImageView::Progress, f->imgXFull, [&, f](int, const QString&, bool&) {
      if (clicked) return;
      clicked = true;
      QTest::mouseClick(f->imgXFull, Qt::LeftButton, {}, f->imgXFull->rect().center());
    }, Qt::DirectConnection);
  };
  frmFullScreen::Entry(path, nullptr);
  EXPECT_TRUE(clicked);
  // Unlike Esc, which leaves the window open and lets the second load start, the click closes it,
  // so scale 1 is not expected.
  EXPECT_EQ(loads, std::vector<int>{2}) << "nothing more is put into a closed window";
  EXPECT_EQ(frmFullScreen::Form(), nullptr);
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

TEST_F(FullScreen, AClickBesideThePictureClosesWithoutCancelling) {
  Open(path, nullptr, [&](frmFullScreen* f) {
    // Shrinks the view to the left half. The click at three quarters of the width then reaches the
    // window itself, which the view otherwise covers completely.
    f->imgXFull->setGeometry(0, 0, f->width() / 2, f->height());
    QTest::mouseClick(f, Qt::LeftButton, {}, QPoint(f->width() * 3 / 4, 10));
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(f->bCancelLoad);
  });
}

TEST_F(FullScreen, OtherKeysChangeNothing) {
  Open(path, nullptr, [&](frmFullScreen* f) {
    for (Qt::Key k : {Qt::Key_A, Qt::Key_Space, Qt::Key_Return, Qt::Key_F5, Qt::Key_Shift, Qt::Key_Right}) {
      // Sent to the view, not the window. F12 below takes the same route and does close it, so
      // these keys are ignored rather than lost.
      QTest::keyPress(f->imgXFull, k);
      QTest::keyRelease(f->imgXFull, k);
      EXPECT_TRUE(f->isVisible()) << k;
      EXPECT_FALSE(f->bCancelLoad) << k;
    }
    // F12 closes as Esc does, on its way up.
    QTest::keyPress(f->imgXFull, Qt::Key_F12);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->bCancelLoad);
    QTest::keyRelease(f->imgXFull, Qt::Key_F12);
    EXPECT_FALSE(f->isVisible());
  });
}

TEST_F(FullScreen, AFileThatFailsTheCheckIsToldOnceAndTheScreenStaysBlack) {
  const QString bad = CurrentDirectory + "bad.jpg";
  ASSERT_TRUE(viewer_files::Write(bad, "not a picture"));
  QTimer poll;
  int checks = 0;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    frmFullScreen* f = frmFullScreen::Form();
    // The counter goes up only once the window is visible, and the rest runs on that first pass
    // alone.
    if (!f || !f->isVisible() || checks++ > 0) return;
    // The window comes to the front again (as after the message): nothing is tried again.
    for (int i = 0; i < 3; ++i) {
      // Activation is what starts the loading, so sending it again would repeat the check and its
      // message if the window did not remember the failure.
      QEvent activate(QEvent::WindowActivate);
      QApplication::sendEvent(f, &activate);
    }
    EXPECT_TRUE(f->imgXFull->IsEmpty());
    Close(f);
  });
  poll.start(0);
  frmFullScreen::Entry(bad, nullptr);
  EXPECT_EQ(sb.ui.MessageTexts(), QStringList{bad + " is invalid."});
  // The file is refused before any load starts, so the hook was not called even once.
  EXPECT_TRUE(loads.empty());
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

TEST_F(FullScreen, LeavesEveryFileAsItWas) {
  SetRegistry("Image", "Image Pre-Load Rate", 8);
  // Taken after SetUp wrote the picture. The rate of 8 makes the window read the file both reduced
  // and whole before the comparison.
  const auto before = viewer_files::Snapshot(sb.env.Root());
  Open(path, nullptr, [&](frmFullScreen* f) { Close(f); });
  EXPECT_EQ(viewer_files::Snapshot(sb.env.Root()), before);
}

}  // namespace
