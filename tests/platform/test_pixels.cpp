// Painting single pixels of a picture and what follows from it: SetPixel and the points it
// refuses, the histogram kept true across pixel writes and every other change, the view that
// repaints only the painted part (its reduced copy patched, not made again), DrawRegion's sharp
// enlargement, the chart control and the pointer-position service.

#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "platform/error/RuntimeError.h"
#include "platform/imaging/Codec.h"
#include "platform/imaging/ImageObject.h"
#include "platform/imaging/ImageView.h"
#include "platform/ui/Chart.h"
#include "platform/ui/CursorPosition.h"
#include "support/Patience.h"

using namespace imaging;

namespace {

// Builds a test picture by asking f for the colour of each (x, y), so that a test can work out the
// expected colour of a pixel from the same formula.
QImage Picture(int w, int h, const std::function<QRgb(int, int)>& f) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, f(x, y));
  return img;
}

// The three channels follow different formulas, each cut to 0..255 by the mask, so swapped
// channels or shifted coordinates show up. Pixel (6, 4), for example, is 42 + 12 = 54 red, 20 + 6
// = 26 green and (6 ^ 4) * 13 = 26 blue.
QImage Textured(int w, int h) {
  return Picture(w, h, [](int x, int y) { return qRgb((x * 7 + y * 3) & 0xFF, (y * 5 + x) & 0xFF, ((x ^ y) * 13) & 0xFF); });
}

// The counts of a channel, counted here the plain way.
std::array<int64_t, 256> Count(const QImage& p, int channel) {
  std::array<int64_t, 256> c{};
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width(); ++x) {
      const QRgb v = p.pixel(x, y);
      // A channel value lies in 0..255, so the index always fits. Any channel other than 0 or 1 is
      // counted as blue.
      ++c[size_t(channel == 0 ? qRed(v) : channel == 1 ? qGreen(v) : qBlue(v))];
    }
  return c;
}

// Compares the object's histogram with a fresh count of its current picture, so stale counts fail
// here; the text passed as when names the step that left them.
void ExpectHistogramTrue(const ImageObject& o, const char* when) {
  for (int ch = 0; ch < 3; ++ch)
    EXPECT_EQ(o.Utilities().ComputeHistogram(o, ch), Count(o.Picture(), ch)) << when << ", channel " << ch;
}

}  // namespace

TEST(SetPixel, PaintsThePixelWithoutAnUndoStepAndTellsThePixelHandler) {
  ImageObject o;
  o.SetUndoLevels(30);
  o.Loader().LoadDecoded(Textured(7, 5), QString(), kNoUndo);
  std::vector<QRect> painted;
  int changed = 0;
  o.SetPixelsChangedHandler([&](const QRect& r) { painted.push_back(r); });
  o.SetChangedHandler([&] { ++changed; });
  // QImage copies share their pixels until one is written, so this copy would show a write that
  // failed to detach first.
  const QImage before = o.Picture();
  // (6, 4) is the last pixel of a 7 x 5 picture, the largest coordinates that are still valid.
  o.ImageInfo().SetPixel(6, 4, ColorObject{10, 20, 30});
  EXPECT_EQ(o.ImageInfo().GetPixel(6, 4), (ColorObject{10, 20, 30}));
  EXPECT_EQ(o.UndoCount(), 0);
  EXPECT_TRUE(o.EditedBeyondCrops());
  EXPECT_EQ(painted, std::vector<QRect>{QRect(6, 4, 1, 1)});
  // A pixel write is reported through the pixel handler alone; the general change handler stays
  // silent.
  EXPECT_EQ(changed, 0);
  // The copy taken before is not touched (it may be an undo step's picture).
  EXPECT_EQ(before.pixel(6, 4), Textured(7, 5).pixel(6, 4));
}

TEST(SetPixel, RefusesEveryPointOutsideThePictureAndChangesNothing) {
  ImageObject o;
  o.Loader().LoadDecoded(Textured(7, 5), QString(), kNoUndo);
  // A deep copy, since a shared one could change along with the picture and hide a stray write.
  const QImage before = o.Picture().copy();
  // Width 7 and height 5 are the first coordinates past the edge. The first four points break one
  // bound each, and the extreme values catch a range check that overflows.
  const QPoint outside[] = {{-1, 0}, {0, -1}, {7, 0}, {0, 5}, {7, 5}, {-1, -1}, {INT_MIN, 0}, {0, INT_MAX}};
  for (const QPoint& p : outside) {
    EXPECT_THROW(o.ImageInfo().SetPixel(p.x(), p.y(), ColorObject{1, 2, 3}), ImagingError) << p.x() << "," << p.y();
    EXPECT_THROW(o.ImageInfo().GetPixel(p.x(), p.y()), ImagingError) << p.x() << "," << p.y();
  }
  EXPECT_EQ(o.Picture(), before);
  EXPECT_FALSE(o.EditedBeyondCrops());
  ImageObject empty;
  EXPECT_THROW(empty.ImageInfo().SetPixel(0, 0, ColorObject{}), ImagingError);
}

TEST(Histogram, StaysTrueAcrossPixelWritesFiltersAndUndo) {
  ImageObject o;
  o.SetUndoLevels(30);
  o.Loader().LoadDecoded(Textured(61, 37), QString(), kNoUndo);
  ExpectHistogramTrue(o, "after the load");
  // The 50 writes hit different pixels because i stays below 61. Step 40, for example, paints (40,
  // 3) with 200, 215, 7.
  for (int i = 0; i < 50; ++i) o.ImageInfo().SetPixel(i % 61, i % 37, ColorObject{uint8_t(i * 5), uint8_t(255 - i), 7});
  ExpectHistogramTrue(o, "after pixel writes");
  o.Filters().ApplyGamma(1.3, "Gamma");
  ExpectHistogramTrue(o, "after a filter");
  o.ImageInfo().SetPixel(0, 0, ColorObject{255, 255, 255});
  ExpectHistogramTrue(o, "after a pixel write on the filtered picture");
  // SetPixel adds no undo step, so the step taken back here is the filter's.
  o.UndoLast();
  ExpectHistogramTrue(o, "after undo");
  o.Geometry().CropImage(5, 5, 20, 10, "Crop");
  ExpectHistogramTrue(o, "after a crop");
  int64_t sum = 0;
  for (int64_t c : o.Utilities().ComputeHistogram(o, 1)) sum += c;
  // Each pixel of the crop falls into exactly one bin, so a channel's counts add up to its 200
  // pixels.
  EXPECT_EQ(sum, 20 * 10);
}

TEST(Histogram, AnEmptyPictureOrABadChannelHasNoCounts) {
  ImageObject o;
  EXPECT_THROW(o.Utilities().ComputeHistogram(o, 0), ImagingError);
  o.Loader().LoadDecoded(Textured(3, 3), QString(), kNoUndo);
  EXPECT_THROW(o.Utilities().ComputeHistogram(o, 3), ImagingError);
  EXPECT_THROW(o.Utilities().ComputeHistogram(o, -1), ImagingError);
}

// A fitted view reduced 4:1: painting a few pixels patches the reduced copy there and asks for a
// repaint of that part alone.
TEST(ImageViewDamage, APaintedPixelRepaintsOnlyItsPartOfTheView) {
  ImageView view;
  view.resize(100, 75);
  view.Loader().LoadDecoded(Picture(400, 300, [](int, int) { return qRgb(128, 128, 128); }), QString(), kNoUndo);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  // The shown positions below rely on this scale: 400 x 300 fitted into 100 x 75.
  ASSERT_DOUBLE_EQ(view.ZoomFactor(), 0.25);
  (void)view.grab();
  struct Spy : QObject {
    std::vector<QRect> rects;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) rects.push_back(static_cast<QPaintEvent*>(e)->rect());
      // Returning false lets the view still handle the event, so the painting goes on as usual.
      return false;
    }
  } spy;
  QSignalSpy changed(&view, &ImageView::Changed);
  // Installed only after the window is exposed and grabbed, so those earlier full paints are not
  // recorded.
  view.installEventFilter(&spy);
  // An 8 x 8 block on the 4-pixel grid: two by two shown pixels at (50, 25).
  for (int y = 100; y < 108; ++y)
    for (int x = 200; x < 208; ++x) view.ImageInfo().SetPixel(x, y, ColorObject{255, 0, 0});
  // One signal for each of the 8 x 8 writes.
  EXPECT_EQ(changed.count(), 64);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !spy.rects.empty(); }, testing_support::kPatienceMs));
  // A full repaint would cover 100 x 75 = 7500 pixels, far above the 900 allowed.
  for (const QRect& r : spy.rects) EXPECT_LE(r.width() * r.height(), 30 * 30) << "a repaint larger than the damage";
  const QImage shown = view.grab().toImage();
  // 200 / 4 = 50 and 100 / 4 = 25, so the block shows at columns 50 and 51, rows 25 and 26. Its
  // neighbour at column 49 must stay grey.
  EXPECT_EQ(shown.pixel(50, 25), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(51, 26), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(49, 25), qRgb(128, 128, 128));
  EXPECT_EQ(shown.pixel(10, 10), qRgb(128, 128, 128));
  view.removeEventFilter(&spy);
}

TEST(DrawRegion, EnlargesARegionAsSharpBlocksWithTheOutsideInTheBackColour) {
  ImageView view;
  view.SetBackColor(0x00000000);
  view.Loader().LoadDecoded(Picture(4, 3, [](int x, int y) { return qRgb(x * 60, y * 100, 50); }), QString(), kNoUndo);
  QImage out(8, 8, QImage::Format_RGB32);
  // White occurs in neither the picture nor the back colour, so a pixel left undrawn is noticed.
  out.fill(Qt::white);
  {
    QPainter p(&out);
    // 2 x 2 pixels from (-1, 1): the left column lies outside the picture.
    view.Renderer().DrawRegion(p, nullptr, -1, 1, 2, 2, 0, 0, 8, 8, kRasterCopy, 0);
  }
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // Each source pixel becomes a 4 x 4 block. The right half shows source column 0, hence no
      // red, with row 1 (green 100) above row 2 (green 200).
      const QRgb want = x < 4 ? qRgb(0, 0, 0) : qRgb(0, (1 + y / 4) * 100, 50);
      EXPECT_EQ(out.pixel(x, y), want) << x << "," << y;
    }
  QPainter p(&out);
  EXPECT_THROW(view.Renderer().DrawRegion(p, nullptr, 0, 0, 2, 2, 0, 0, 8, 8, 0x00EE0086), ImagingError);
  EXPECT_THROW(view.Renderer().DrawRegion(p, nullptr, 0, 0, 0, 2, 0, 0, 8, 8), ImagingError);
  // Coordinates at the ends of the range draw the back colour, without overflow.
  EXPECT_NO_THROW(view.Renderer().DrawRegion(p, nullptr, INT_MAX - 1, INT_MIN, INT_MAX, INT_MAX, 0, 0, 8, 8));
}

TEST(Chart, PointsAreSetThroughTheCurrentRowAndColumn) {
  ui::Chart c;
  c.SetChartColumnCount(3);
  c.SetChartRowCount(256);
  c.SetChartColumn(2);
  c.SetChartRow(256);
  c.SetChartRowLabel(" 255");
  // Too large for 32 bits or for a float's precision, so it comes back intact only if held in a
  // wider type.
  c.SetChartData("12345678901");
  EXPECT_EQ(c.Value(256, 2), 12345678901.0);
  EXPECT_EQ(c.ChartData(), "12345678901");
  EXPECT_EQ(c.RowLabel(256), " 255");
  EXPECT_EQ(c.Value(256, 1), 0.0);
  struct Case { std::function<void()> call; int error; };
  const Case cases[] = {
      {[&] { c.SetChartRow(0); }, errInvalidPropertyValue},   {[&] { c.SetChartRow(257); }, errInvalidPropertyValue},
      {[&] { c.SetChartColumn(4); }, errInvalidPropertyValue}, {[&] { c.SetChartColumn(0); }, errInvalidPropertyValue},
      {[&] { c.SetChartData("abc"); }, errTypeMismatch},        {[&] { c.SetChartData(""); }, errTypeMismatch},
      {[&] { c.SetChartRowCount(-1); }, errInvalidPropertyValue},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    try {
      cases[i].call();
      // Reached only when the call did not throw; the failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "case " << i << " raised nothing";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.Number(), cases[i].error) << "case " << i;
    }
  }
  // Fewer rows keep the points that still fit.
  c.SetChartRowCount(10);
  // Rows count from 1, so row 10 is the last one left after the shrink. The current column is
  // still 2.
  c.SetChartRow(10);
  c.SetChartData("4");
  c.SetChartRowCount(300);
  EXPECT_EQ(c.Value(10, 2), 4.0);
  // Row 256 held 12345678901 before the shrink; growing again must not bring it back.
  EXPECT_EQ(c.Value(256, 2), 0.0);
}

TEST(CursorPosition, TheSourceCanBeReplacedAndRestored) {
  auto previous = ui::SetCursorPosSource([] { return QPoint(123, -4); });
  EXPECT_EQ(ui::GetCursorPos(), QPoint(123, -4));
  // Setting a source returns the one it replaces, so this restores the first and hands back the
  // test's own.
  auto mine = ui::SetCursorPosSource(previous);
  EXPECT_EQ(mine(), QPoint(123, -4));
  // The earlier source may be empty, so it is tested before it is called.
  EXPECT_FALSE(bool(previous) && previous() == QPoint(123, -4));
}
