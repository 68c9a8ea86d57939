// What a user sees on a plain X desktop (a window manager, no compositor): the balloon over the
// main image while the pointer rests on it, the balloon's outline, and the splash at each stage
// of start-up.
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QThread>
#include <QToolTip>
#include <optional>

#include "RealInput.h"
#include "X11Session.h"
#include "browser/BrowserFixture.h"
#include "platform/imaging/ImageView.h"
#include "platform/ui/Balloon.h"
#include "shell/frmAbout.h"

using namespace browser_testing;
using namespace x11_testing;

namespace {

QByteArray Photo(int w, int h) {
  std::vector<unsigned char> px(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &px[(size_t(y) * w + x) * 3];
      p[0] = (unsigned char)(40 + x * 150 / w);
      p[1] = (unsigned char)(90 + y * 120 / h);
      p[2] = 160;
    }
  return testing_support::EncodeJpeg(px, w, h, TJPF_RGB, TJSAMP_420, 90);
}

class Desktop : public MainWindowTest {};

TEST_F(Desktop, TheBalloonOverTheMainImageStaysWhileThePointerRestsOnIt) {
  ASSERT_TRUE(testing_support::WriteFile(Dir() + "portrait.jpg", Photo(480, 360)));
  modRegistry::SetRegistry("Tooltip", "Delay Image", 0);  // the system's short delay
  frmLumora* f = Window();
  f->resize(900, 700);
  Open();
  f->activateWindow();
  ASSERT_TRUE(WaitForFramed(f));  // the layout after the window manager placed the window
  ASSERT_TRUE(QTest::qWaitForWindowActive(f, kPatienceMs));
  ASSERT_FALSE(f->ImgXMain->IsEmpty());
  const QRect image(f->ImgXMain->mapToGlobal(QPoint(0, 0)), f->ImgXMain->size());
  ASSERT_GT(image.width(), 100);

  // The pointer comes onto the picture, moving a little, until the program has taken it up there.
  int step = 0;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        QCursor::setPos(image.center() - QPoint(20, 20 + (++step % 2)));
        return SharedTooltip->HwndParentControl() == f->ImgXMain->hWnd();
      },
      kPatienceMs));
  QCursor::setPos(image.center());
  ASSERT_TRUE(QTest::qWaitFor([] { return SharedTooltip->Window() && SharedTooltip->Window()->isVisible(); }, kPatienceMs));
  ui::BalloonWindow* balloon = SharedTooltip->Window();
  EXPECT_EQ(balloon->Title(), "portrait.jpg");
  // It stays: a second of rest does not take it away.
  EXPECT_FALSE(QTest::qWaitFor([&] { return !SharedTooltip->Window() || !balloon->isVisible(); }, 1000))
      << "the balloon went away while the pointer rested on the picture";
  ASSERT_TRUE(SharedTooltip->Window());
  EXPECT_FALSE(balloon->frameGeometry().contains(QCursor::pos()));
  SaveShot(GrabScreen(), "balloon-after-1s");

  // Leaving the picture still takes it away: well before its own 30 s on the screen are up, so
  // that only the leaving can have done it.
  QCursor::setPos(image.topLeft() - QPoint(30, 30));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !balloon->isVisible(); }, 10000));
}

// A picture clicked in the list loads with the menus and the toolbar locked; once it shows, the
// menus open to a click again and the toolbar's buttons take clicks.
TEST_F(Desktop, AfterAPictureLoadsTheMenusOpenToAClick) {
  ASSERT_TRUE(testing_support::WriteFile(Dir() + "a.jpg", Photo(1600, 1200)));
  ASSERT_TRUE(testing_support::WriteFile(Dir() + "b.jpg", Photo(1200, 1600)));
  frmLumora* f = Window();
  f->resize(900, 700);
  Open();
  f->activateWindow();
  ASSERT_TRUE(WaitForFramed(f));
  ASSERT_TRUE(QTest::qWaitForWindowActive(f, kPatienceMs));
  ASSERT_EQ(f->lstFiles->ListCount(), 2);

  // The second file, clicked: the first shows until it has loaded.
  const QRect row = f->lstFiles->visualItemRect(f->lstFiles->item(1));
  ClickAt(f->lstFiles->viewport()->mapToGlobal(row.center()));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return ImageLoaded && !f->ImgXMain->IsEmpty() && f->ImgXMain->ImageInfo().SourceFileName() == "b.jpg"; },
      kPatienceMs));
  for (QMenu* m : {f->mnuFileRoot, f->mnuFavoritesRoot, f->mnuImageRoot, f->mnuViewRoot, f->mnuExtrasRoot,
                   f->mnuOptionsRoot, f->mnuHelpRoot})
    EXPECT_TRUE(m->menuAction()->isEnabled()) << m->title().toStdString();
  EXPECT_TRUE(f->tolTop->Button("OpenDir")->Action()->isEnabled());

  // The menu bar drew and placed its titles again after the lock: a click on a title opens it.
  for (QMenu* m : {f->mnuFileRoot, f->mnuHelpRoot}) {
    const QRect title = f->menuBar()->actionGeometry(m->menuAction());
    ASSERT_FALSE(title.isEmpty()) << m->title().toStdString();
    ClickAt(f->menuBar()->mapToGlobal(title.center()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m->isVisible(); }, kPatienceMs)) << m->title().toStdString();
    SaveShot(GrabScreen(), "menu-after-load");
    m->hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m->isVisible(); }, kPatienceMs));
  }
}

TEST(DesktopBalloon, WithoutACompositorTheCornersAndTheTailsBandShowWhatIsBelow) {
  ASSERT_FALSE(ui::BalloonWindow::TranslucencyAvailable()) << "this desktop has no compositor";
  // Placed exactly where asked, frame and all: the window manager leaves it alone.
  QWidget host(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
  QPalette pal = host.palette();
  const QColor below(0, 160, 0);
  pal.setColor(QPalette::Window, below);
  host.setPalette(pal);
  host.setAutoFillBackground(true);
  host.setGeometry(100, 60, 500, 950);  // under both places the balloon takes
  host.show();
  ASSERT_TRUE(WaitForFramed(&host, kPatienceMs, false));

  for (const QPoint at : {QPoint(150, 120), QPoint(150, 980)}) {  // hanging below; standing above
    ui::BalloonWindow balloon(&host, host.rect(), "IMG_0001.jpg", "Camera: Test\r\nISO: 100", false, 1, 30000);
    EXPECT_TRUE(balloon.Masked());
    const QPoint pointer = host.mapToGlobal(host.mapFromGlobal(at));
    balloon.Popup(pointer);
    ASSERT_TRUE(WaitForFramed(&balloon, kPatienceMs, false));
    const QRect g = balloon.geometry();
    const bool hangsHere = g.top() > pointer.y();
    const QRect inner = (hangsHere ? g.adjusted(0, 12, 0, 0) : g.adjusted(0, 0, 0, -12)).adjusted(10, 10, -10, -10);
    QImage shot;
    ASSERT_TRUE(WaitForScreen(
        [&](const QImage& s) { return CountNear(s, inner, QToolTip::palette().color(QPalette::ToolTipBase), 2) > 100; },
        kPatienceMs, &shot))
        << "the balloon is not drawn";
    SaveShot(shot.copy(g.adjusted(-20, -20, 20, 20)), QString("balloon-outline-%1").arg(at.y()));
    const bool hangs = g.top() > pointer.y();
    const int tail = 12;
    const QRect body = hangs ? g.adjusted(0, tail, 0, 0) : g.adjusted(0, 0, 0, -tail);
    for (const QPoint corner : {body.topLeft(), body.topRight(), body.bottomLeft(), body.bottomRight()})
      EXPECT_EQ(shot.pixelColor(corner), below) << corner.x() << "," << corner.y();
    // The band the tail stands in, away from the tail itself.
    const int bandY = hangs ? g.top() + 3 : g.bottom() - 3;
    const QRect band(g.left() + 60, bandY, g.width() - 62, 1);
    EXPECT_EQ(CountNear(shot, band, below, 0), band.width());
    // The balloon itself is drawn in the tooltip colour.
    EXPECT_GT(CountNear(shot, body.adjusted(10, 10, -10, -10), QToolTip::palette().color(QPalette::ToolTipBase), 2), 100);
  }
}

// How long the window manager is held up while the splash is shown: none, or longer than a
// loaded machine's window manager has taken to map it.
struct SplashCase {
  const char* name;
  int heldMs;
};

void PrintTo(const SplashCase& c, std::ostream* os) { *os << c.name; }

class DesktopSplash : public ::testing::TestWithParam<SplashCase> {};

TEST_P(DesktopSplash, TheNameAndADotForEachStageAreDrawnWhileStartUpHoldsTheProgram) {
  testing_support::Sandbox s;
  std::optional<WindowManagerHold> hold;
  if (GetParam().heldMs > 0) {
    hold.emplace(GetParam().heldMs);
    ASSERT_TRUE(hold->Held()) << "no window manager's process to hold up";
  }
  // Start-up as it runs: the splash comes, then a dot after each stage; every stage keeps the
  // program busy (here a slowed one) and never returns to the event loop in between.
  frmAbout::Entry(true);
  frmAbout* splash = frmAbout::Form();
  ASSERT_NE(splash, nullptr);
  QLabel* label = splash->lblStartupStatus;
  const QString name = label->text();
  int previousDots = -1;
  for (int stage = 0; stage <= 3; ++stage) {
    if (stage > 0) frmAbout::AddStatusDot();
    QThread::msleep(150);  // a slow stage
    const QImage shot = GrabScreen();
    // Where the server has it: the program takes no events, so its own idea of the place may
    // still be from before the window manager placed the splash.
    const QRect window = PlaceOnServer(splash);
    const QRect text = PlaceOnServer(label);
    const int nameWidth = label->fontMetrics().horizontalAdvance(name);
    const QRect nameArea(text.topLeft(), QSize(nameWidth, text.height()));
    const QRect dotsArea(text.left() + nameWidth, text.top(), text.width() - nameWidth + 2, text.height());
    EXPECT_GT(CountDark(shot, nameArea), 40) << "the name at stage " << stage;
    // The window's light background, not the black of an undrawn window.
    EXPECT_GT(CountNear(shot, window.adjusted(window.width() / 2, window.height() / 2, -4, -4), QColor(230, 236, 246), 25),
              window.width() * window.height() / 8)
        << "stage " << stage;
    const int dots = CountDark(shot, dotsArea);
    if (stage == 0) EXPECT_EQ(dots, 0);
    else EXPECT_GT(dots, previousDots) << "a new dot at stage " << stage;
    previousDots = dots;
    if (stage == 3) SaveShot(shot.copy(window.adjusted(-20, -20, 20, 20)), "splash-with-dots");
  }
  frmAbout::Unload();
}

INSTANTIATE_TEST_SUITE_P(WindowManager, DesktopSplash,
                         ::testing::Values(SplashCase{"AsItComes", 0}, SplashCase{"HeldUp", 2500}),
                         [](const ::testing::TestParamInfo<SplashCase>& i) { return std::string(i.param.name); });

}  // namespace
