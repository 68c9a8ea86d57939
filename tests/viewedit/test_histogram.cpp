// The histogram window: where it opens (and what it does with stored sizes and places it cannot
// use), the chart's rows, labels and series against the picture, the fill after every change
// while it is shown (one fill per brush step), counted on a worker (after a save too, and
// dropped when the editor closes first), moving it by the chart, and its button.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>
#include <turbojpeg.h>

#include "Fakes.h"
#include "HeldImagingWork.h"
#include "JpegFixtures.h"
#include "platform/imaging/ImageView.h"
#include "platform/os/ThreadPriority.h"
#include "platform/ui/Chart.h"
#include "platform/ui/CursorPosition.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Twips.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "viewedit/frmEdit.h"
#include "viewedit/frmHistogram.h"
#include "viewedit/frmZoom.h"
#include "support/Patience.h"

using namespace testing_support;

namespace {

QImage Picture(int w, int h, const std::function<QRgb(int, int)>& f) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, f(x, y));
  return img;
}

// The counts of each level of the picture's red, green and blue, as the chart should show them.
std::array<std::array<double, 256>, 3> Levels(const QImage& p) {
  std::array<std::array<double, 256>, 3> levels{};
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width(); ++x) {
      const QRgb v = p.pixel(x, y);
      ++levels[0][size_t(qRed(v))], ++levels[1][size_t(qGreen(v))], ++levels[2][size_t(qBlue(v))];
    }
  return levels;
}

double Long(const char* section, const char* name) {
  return modRegistry::GetRegistry(section, name, -999999, "Long").toDouble();
}

class Histogram : public ::testing::Test {
 protected:
  Sandbox sb;
  FakeMainWindow main;
  QTemporaryDir dir;
  QPoint pointer;
  std::function<QPoint()> previousSource;

  void SetUp() override { previousSource = ui::SetCursorPosSource([this] { return pointer; }); }
  void TearDown() override {
    if (frmEdit::Form()) {
      modRegistry::SetRegistry("Save", "Exit Confirm", 0);
      frmEdit::Unload();
      EXPECT_TRUE(QTest::qWaitFor([] { return frmEdit::Form() == nullptr; }, testing_support::kPatienceMs));
    }
    EXPECT_FALSE(frmHistogram::IsLoaded()) << "the editor's unload closes the histogram window";
    ui::SetCursorPosSource(previousSource);
  }

  // `counted`: waits for the chart's counts (letting events run, which may activate the windows).
  frmEdit* Open(const QImage& picture, bool histogramOn = true, bool counted = true) {
    modRegistry::SetRegistry("Histogram", "On", histogramOn ? "True" : "False");
    std::vector<unsigned char> px(size_t(picture.width()) * picture.height() * 3, 90);
    EXPECT_TRUE(WriteFile(dir.path() + "/a.jpg", EncodeJpeg(px, picture.width(), picture.height(), TJPF_RGB, TJSAMP_444, 90)));
    CurrentDirectory = dir.path() + "/";
    frmEdit::Entry(dir.path() + "/a.jpg", nullptr);
    frmEdit* f = frmEdit::Form();
    EXPECT_NE(f, nullptr);
    if (!f) return nullptr;
    f->ImgXEdit->Loader().LoadDecoded(picture, dir.path() + "/a.jpg", imaging::kNoUndo);
    f->Form_Activate();
    if (counted) {
      EXPECT_TRUE(ChartCounted());
    }
    return f;
  }
  // Waits until the chart shows the newest picture (its counts are made on a worker).
  static bool ChartCounted() {
    return QTest::qWaitFor([] { return !frmHistogram::IsLoaded() || !frmHistogram::Form()->Counting(); },
                           testing_support::kPatienceMs);
  }
  static ui::Chart* Chart() { return frmHistogram::Form()->chtHistogram; }
  // The chart's three series as levels.
  static std::array<std::array<double, 256>, 3> Charted() {
    std::array<std::array<double, 256>, 3> levels{};
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 256; ++r) levels[size_t(c)][size_t(r)] = Chart()->Value(r + 1, c + 1);
    return levels;
  }
  static double Sum(int series) {
    double s = 0;
    for (int r = 1; r <= 256; ++r) s += Chart()->Value(r, series);
    return s;
  }
};

// Counts the fills of the chart: each one hides and shows it.
struct FillCounter : QObject {
  int fills = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Show) ++fills;
    return false;
  }
};

}  // namespace

TEST_F(Histogram, FirstUseOpensBesideTheZoomWindowAtTheDesignSizeWithTheChartFillingIt) {
  modRegistry::SetRegistry("Zoom", "On", "True");
  frmEdit* f = Open(Picture(8, 4, [](int, int) { return qRgb(1, 2, 3); }));
  ASSERT_TRUE(f);
  ASSERT_TRUE(frmHistogram::IsLoaded());
  frmHistogram* h = frmHistogram::Form();
  EXPECT_TRUE(h->isVisible());
  EXPECT_EQ(f->tolTop->Button("Histogram")->Value(), 1);
  // Beside the zoom window (under it on this 800 pixel wide screen, where the two do not fit side
  // by side); neither covers the other, and both are on the screen.
  const frmZoom* z = frmZoom::Form();
  ASSERT_TRUE(z && z->isVisible());
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect want = ui::TwipsRect(0, 0, 8010, 4185);
  EXPECT_EQ(h->geometry().size(), want.size());
  EXPECT_FALSE(h->geometry().intersects(z->geometry()));
  EXPECT_TRUE(screen.contains(h->geometry()));
  EXPECT_TRUE(screen.adjusted(0, 0, 3, 3).contains(z->geometry()));
  EXPECT_EQ(h->chtHistogram->geometry(), QRect(0, 0, want.width(), want.height()));
  EXPECT_TRUE(h->chtHistogram->isVisible());
  // Nothing is stored before the window was activated.
  EXPECT_EQ(Long("Histogram", "Width"), -999999);
  EXPECT_EQ(Long("Histogram", "Left"), -999999);
}

TEST_F(Histogram, StoredPlacesAndSizesItCannotUseFallBack) {
  struct Case { double left, top, width, height; QRect want; };
  const double sw = ui::ScreenWidthTwips();
  const Case cases[] = {
      {150, 300, 3000, 1500, ui::TwipsRect(150, 300, 3000, 1500)},
      {sw + 15, 300, 3000, 1500, ui::TwipsRect(0, 0, 3000, 1500)},
      {150, 300, 0, -45, ui::TwipsRect(150, 300, 8010, 4185)},
      {150, 300, -3000, 1500, ui::TwipsRect(150, 300, 8010, 1500)},
  };
  for (const Case& c : cases) {
    modRegistry::SetRegistry("Histogram", "Left", c.left);
    modRegistry::SetRegistry("Histogram", "Top", c.top);
    modRegistry::SetRegistry("Histogram", "Width", c.width);
    modRegistry::SetRegistry("Histogram", "Height", c.height);
    frmEdit* f = Open(Picture(8, 4, [](int, int) { return qRgb(1, 2, 3); }));
    ASSERT_TRUE(f);
    EXPECT_EQ(frmHistogram::Form()->geometry(), c.want) << c.left << " " << c.width << " " << c.height;
    modRegistry::SetRegistry("Save", "Exit Confirm", 0);
    frmEdit::Unload();
    ASSERT_TRUE(QTest::qWaitFor([] { return frmEdit::Form() == nullptr; }, testing_support::kPatienceMs));
  }
}

TEST_F(Histogram, AnAllRedPictureChartsItsCountAtTheEndsOfTheSeries) {
  frmEdit* f = Open(Picture(7, 5, [](int, int) { return qRgb(255, 0, 0); }));
  ASSERT_TRUE(f);
  ui::Chart* c = Chart();
  ASSERT_EQ(c->ChartRowCount(), 256);
  ASSERT_EQ(c->ChartColumnCount(), 3);
  for (int r = 1; r <= 256; ++r) {
    EXPECT_EQ(c->RowLabel(r), " " + QString::number(r - 1));
    EXPECT_EQ(c->Value(r, 1), r == 256 ? 35 : 0) << r;
    EXPECT_EQ(c->Value(r, 2), r == 1 ? 35 : 0) << r;
    EXPECT_EQ(c->Value(r, 3), r == 1 ? 35 : 0) << r;
  }
}

TEST_F(Histogram, SeriesAreRedGreenBlueAndEachSumsToThePixelCount) {
  const QImage p = Picture(37, 23, [](int x, int y) { return qRgb(x * 7 % 256, (x + y) * 3 % 256, 255 - y); });
  frmEdit* f = Open(p);
  ASSERT_TRUE(f);
  for (int s = 1; s <= 3; ++s) EXPECT_EQ(Sum(s), 37 * 23) << s;
  // Spot checks per channel: level 255 - y is blue of row y alone.
  EXPECT_EQ(Chart()->Value(256 - 3 + 1, 3), 37);
  EXPECT_EQ(Chart()->Value(7 + 1, 1), 23);  // x = 1
}

TEST_F(Histogram, EveryChangeWhileShownFillsAgainAndABrushStepOnce) {
  frmEdit* f = Open(Picture(60, 40, [](int x, int) { return x < 30 ? qRgb(200, 100, 0) : qRgb(100, 100, 100); }));
  ASSERT_TRUE(f);
  FillCounter counter;
  Chart()->installEventFilter(&counter);
  f->ImgXEdit->Filters().ApplyGamma(1.5, "g");
  ASSERT_TRUE(ChartCounted());
  EXPECT_EQ(counter.fills, 1);
  EXPECT_EQ(Chart()->Value(101, 2), 0);  // green 100 went up
  // One brush step of 25 pixels: one fill.
  modRegistry::SetRegistry("TouchUp", "Brush Size", 5);
  f->Form_Activate();
  f->ImgXEdit_MouseMovePixel(0, 0, 10, 20);
  pointer = f->ImgXEdit->mapToGlobal(f->ImgXEdit->rect().center());
  f->Form_KeyDown(17, 0);
  ASSERT_EQ(f->ImgXEdit->MouseTool(), 0);
  counter.fills = 0;
  const QImage before = f->ImgXEdit->CurrentImage().Picture().copy();
  f->ImgXEdit_MouseMovePixel(1, 0, 45, 20);
  ASSERT_TRUE(ChartCounted());
  EXPECT_EQ(counter.fills, 1);
  const QImage after = f->ImgXEdit->CurrentImage().Picture();
  ASSERT_NE(after, before);
  // The chart shows the painted picture.
  std::array<int, 256> reds{};
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); ++x) ++reds[size_t(qRed(after.pixel(x, y)))];
  for (int r = 0; r < 256; ++r) ASSERT_EQ(Chart()->Value(r + 1, 1), reds[size_t(r)]) << r;
  const int sourceRed = qRed(after.pixel(10, 20));
  f->Form_KeyUp(17, 0);
  // Hidden, it stays as it was.
  f->tolTop_ButtonClick(f->tolTop->Button("Histogram"));
  ASSERT_FALSE(frmHistogram::Form()->isVisible());
  counter.fills = 0;
  const double shown = Chart()->Value(sourceRed + 1, 1);
  f->ImgXEdit->Filters().ApplyGamma(0.5, "g");
  EXPECT_FALSE(frmHistogram::Form()->Counting()) << "nothing is counted for a hidden chart";
  EXPECT_EQ(counter.fills, 0);
  EXPECT_EQ(Chart()->Value(sourceRed + 1, 1), shown);
  Chart()->removeEventFilter(&counter);
}

TEST_F(Histogram, ResizeStoresOnlyAfterTheFirstActivation) {
  frmEdit* f = Open(Picture(8, 4, [](int, int) { return qRgb(1, 2, 3); }), true, false);
  ASSERT_TRUE(f);
  frmHistogram* h = frmHistogram::Form();
  h->resize(300, 200);
  EXPECT_EQ(Long("Histogram", "Width"), -999999);
  EXPECT_NE(h->chtHistogram->size(), QSize(300, 200));
  h->Form_Activate();
  h->resize(320, 210);
  EXPECT_EQ(Long("Histogram", "Width"), 320 * ui::TwipsPerPixelX());
  EXPECT_EQ(Long("Histogram", "Height"), 210 * ui::TwipsPerPixelY());
  EXPECT_EQ(h->chtHistogram->size(), QSize(320, 210));
}

TEST_F(Histogram, PressingOnTheChartAndMovingMovesTheWindowAndStoresItsPlace) {
  frmEdit* f = Open(Picture(8, 4, [](int, int) { return qRgb(1, 2, 3); }));
  ASSERT_TRUE(f);
  frmHistogram* h = frmHistogram::Form();
  const QPoint start = h->pos();
  auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(h->chtHistogram->mapFromGlobal(pointer)), QPointF(pointer), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(h->chtHistogram, &e);
  };
  pointer = h->chtHistogram->mapToGlobal(QPoint(20, 20));
  send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
  pointer += QPoint(30, 12);
  send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(h->pos(), start + QPoint(30, 12));
  EXPECT_EQ(Long("Histogram", "Left"), (start.x() + 30) * ui::TwipsPerPixelX());
  EXPECT_EQ(Long("Histogram", "Top"), (start.y() + 12) * ui::TwipsPerPixelY());
  send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
  // A move with no button held stores the place and moves nothing.
  pointer += QPoint(50, 50);
  send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(h->pos(), start + QPoint(30, 12));
}

TEST_F(Histogram, TheButtonShowsAndHidesTheWindowAndStoresIt) {
  frmEdit* f = Open(Picture(8, 4, [](int, int) { return qRgb(1, 2, 3); }), false);
  ASSERT_TRUE(f);
  EXPECT_FALSE(frmHistogram::IsLoaded() && frmHistogram::Form()->isVisible());
  f->tolTop_ButtonClick(f->tolTop->Button("Histogram"));
  EXPECT_TRUE(frmHistogram::Form()->isVisible());
  EXPECT_EQ(modRegistry::GetRegistry("Histogram", "On", "", "Boolean").toString(), "True");
  f->tolTop_ButtonClick(f->tolTop->Button("Histogram"));
  EXPECT_FALSE(frmHistogram::Form()->isVisible());
  EXPECT_EQ(modRegistry::GetRegistry("Histogram", "On", "", "Boolean").toString(), "False");
}

TEST_F(Histogram, AViewWithoutAPictureReportsTheFillAndLeavesTheChartHidden) {
  frmEdit* f = Open(Picture(8, 4, [](int, int) { return qRgb(1, 2, 3); }));
  ASSERT_TRUE(f);
  f->ImgXEdit->Eraser().ClearImage(imaging::kNoUndo);
  sb.errors.reports.clear();
  frmHistogram::Form()->LoadHistogram();
  EXPECT_EQ(sb.errors.reports, QStringList{"frmHistogram.LoadHistogram - Subscript out of range"});
  EXPECT_FALSE(Chart()->isVisible());
  ASSERT_TRUE(ChartCounted());
  EXPECT_FALSE(Chart()->isVisible());
}

// The chart is counted on a worker: while that worker is held, a change leaves the chart as it
// was, however many changes come; let go, the chart shows the newest picture, filled once.
TEST_F(Histogram, ChangesWhileCountingShowTheNewestPictureOnce) {
  frmEdit* f = Open(Picture(50, 30, [](int x, int y) { return qRgb(x * 5, y * 8, (x + y) % 256); }));
  ASSERT_TRUE(f);
  const auto before = Charted();
  FillCounter counter;
  Chart()->installEventFilter(&counter);
  {
    testing_support::HeldImagingWork held("count");
    f->ImgXEdit->Filters().ApplyGamma(1.5, "g");
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.Held() == 1; }, testing_support::kPatienceMs));
    f->ImgXEdit->Filters().ApplyGamma(0.7, "g");
    f->ImgXEdit->Filters().ApplyGamma(1.2, "g");
    QCoreApplication::processEvents();
    EXPECT_TRUE(frmHistogram::Form()->Counting());
    EXPECT_EQ(counter.fills, 0);
    EXPECT_EQ(Charted(), before) << "the chart keeps what it showed while the count is held";
    held.Release();
    ASSERT_TRUE(ChartCounted());
    EXPECT_FALSE(held.TimedOut());
  }
  EXPECT_EQ(counter.fills, 1) << "the count of an older picture is not shown";
  EXPECT_EQ(Charted(), Levels(f->ImgXEdit->CurrentImage().Picture()));
  Chart()->removeEventFilter(&counter);
}

// After a save the view shows the file as written, and so does the chart: the saved picture's
// counts, counted on a worker while the editor goes on.
TEST_F(Histogram, AfterASaveTheChartShowsTheSavedPicture) {
  frmEdit* f = Open(Picture(64, 48, [](int x, int y) { return qRgb(x * 4, y * 5, (x * y) % 256); }));
  ASSERT_TRUE(f);
  modRegistry::SetRegistry("Save", "Confirm", 0);
  f->tolTop_ButtonClick(f->tolTop->Button("Gamma Up"));
  ASSERT_TRUE(ChartCounted());
  const auto edited = Charted();
  ASSERT_EQ(edited, Levels(f->ImgXEdit->CurrentImage().Picture()));
  {
    testing_support::HeldImagingWork held("count");
    f->tolTop_ButtonClick(f->tolTop->Button("Save"));
    ASSERT_FALSE(f->tolTop->Button("Save")->Enabled()) << "saved";
    EXPECT_TRUE(frmHistogram::Form()->Counting());
    EXPECT_EQ(Charted(), edited);
    held.Release();
    ASSERT_TRUE(ChartCounted());
  }
  const QImage saved = f->ImgXEdit->CurrentImage().Picture();
  // The file as written (its JPEG's levels differ from the edited picture's), as decoded again.
  imaging::ImageObject fromFile;
  fromFile.Loader().LoadFile(dir.path() + "/a.jpg", 0, imaging::kNoUndo);
  ASSERT_EQ(saved, fromFile.Picture());
  ASSERT_NE(Levels(saved), edited);
  EXPECT_EQ(Charted(), Levels(saved));
}

// Closing the editor while its chart is counted drops the count: nothing is filled, nothing is
// reported, and the held worker ends without touching the window that has gone.
TEST_F(Histogram, ClosingTheEditorWhileCountingDropsTheCount) {
  frmEdit* f = Open(Picture(40, 40, [](int x, int y) { return qRgb(x, y, 7); }));
  ASSERT_TRUE(f);
  testing_support::HeldImagingWork held("count");
  f->ImgXEdit->Filters().ApplyGamma(1.5, "g");
  ASSERT_TRUE(QTest::qWaitFor([&] { return held.Held() == 1; }, testing_support::kPatienceMs));
  modRegistry::SetRegistry("Save", "Exit Confirm", 0);
  sb.errors.reports.clear();
  frmEdit::Unload();
  ASSERT_TRUE(QTest::qWaitFor([] { return frmEdit::Form() == nullptr; }, testing_support::kPatienceMs));
  EXPECT_FALSE(frmHistogram::IsLoaded());
  held.Release();
  os::WorkerPool().waitForDone();
  QCoreApplication::processEvents();
  EXPECT_FALSE(held.TimedOut());
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
}
