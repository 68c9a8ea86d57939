// The imaging view: fit, zoom, centring, border, scrolling, mouse tools, mouse events and the
// progress signal, driven with QTest on the offscreen platform.

#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "platform/ImagingFixtures.h"
#include "platform/imaging/ImageView.h"

using namespace imaging;

namespace {

class ImageViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file = dir.path() + "/v.jpg";
    ASSERT_TRUE(fixtures::WriteBytes(file, fixtures::MakeJpeg(640, 480)));
    view.resize(320, 240);
    view.show();
  }
  QTemporaryDir dir;
  QString file;
  ImageView view;
};

}  // namespace

TEST_F(ImageViewTest, FitScalesThePictureIntoTheViewInsideTheBorder) {
  view.Loader().LoadFile(file, 0, kNoUndo);
  EXPECT_TRUE(view.AutoZoom());
  EXPECT_DOUBLE_EQ(view.ZoomFactor(), 0.5);
  EXPECT_EQ(view.ImageRect(), QRectF(0, 0, 320, 240));
  view.SetBorderStyle(5);
  view.SetBorderWidth(3);
  // 314 x 234 inside the border: the height limits the fit.
  EXPECT_DOUBLE_EQ(view.ZoomFactor(), 234.0 / 480.0);
  const QRectF r = view.ImageRect();
  EXPECT_DOUBLE_EQ(r.top(), 3.0);
  EXPECT_NEAR(r.center().x(), 160.0, 1e-9);
  // A small picture is enlarged to fit too.
  view.SetBorderStyle(0);
  view.Loader().LoadFileReduced(file, 8, kNoUndo);
  EXPECT_DOUBLE_EQ(view.ZoomFactor(), 4.0);
}

TEST_F(ImageViewTest, OneToOneCentresOrPlacesAtTheTopLeft) {
  view.resize(1000, 700);
  view.Loader().LoadFile(file);
  view.SetZoomFactor(1.0);
  EXPECT_FALSE(view.AutoZoom());
  EXPECT_EQ(view.ImageRect(), QRectF(180, 110, 640, 480));
  view.SetCenterImage(false);
  EXPECT_EQ(view.ImageRect(), QRectF(0, 0, 640, 480));
}

TEST_F(ImageViewTest, PropertiesReadBackAsPut) {
  view.SetBorderColor(255);
  EXPECT_EQ(view.BorderColor(), 255u);
  view.SetBackColor(0x80000010);
  EXPECT_EQ(view.BackColor(), 0x80000010u);
  for (int tool : {kToolPan, kToolZoom, kToolMagnifier}) {
    view.SetMouseTool(tool);
    EXPECT_EQ(view.MouseTool(), tool);
  }
  view.SetDisplayOption('E', 1);
  EXPECT_EQ(view.DisplayOption('E'), 1);
  view.SetUndoLevels(0);
  EXPECT_EQ(view.UndoLevels(), 0);
  EXPECT_TRUE(view.IsEmpty());
  view.Loader().LoadFile(file);
  EXPECT_FALSE(view.IsEmpty());
  EXPECT_EQ(view.CurrentImage().ImageInfo().SourceFileName(), "v.jpg");
  view.Eraser().ClearImage(kNoUndo);
  EXPECT_TRUE(view.IsEmpty());
}

TEST_F(ImageViewTest, MouseEventsGiveViewAndImagePositions) {
  view.Loader().LoadFile(file);  // fitted at 0.5
  QSignalSpy down(&view, &ImageView::MouseDown);
  QSignalSpy up(&view, &ImageView::MouseUp);
  QSignalSpy pixel(&view, &ImageView::MouseMovePixel);
  QTest::mouseMove(&view, QPoint(100, 50));
  ASSERT_GE(pixel.count(), 1);
  EXPECT_EQ(pixel.last().at(2).toInt(), 200);
  EXPECT_EQ(pixel.last().at(3).toInt(), 100);
  QTest::mouseClick(&view, Qt::RightButton, Qt::ShiftModifier, QPoint(30, 40));
  ASSERT_EQ(down.count(), 1);
  ASSERT_EQ(up.count(), 1);
  EXPECT_EQ(up.last().at(0).toInt(), 2);
  EXPECT_EQ(up.last().at(1).toInt(), 1);
  EXPECT_DOUBLE_EQ(up.last().at(2).toDouble(), 30.0);
  EXPECT_DOUBLE_EQ(up.last().at(3).toDouble(), 40.0);
}

TEST_F(ImageViewTest, ZoomToolZoomsAroundTheClickAndPanToolScrolls) {
  view.Loader().LoadFile(file);
  view.SetMouseTool(kToolZoom);
  const QPointF before = view.ViewToImage(QPointF(80, 60));
  QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(80, 60));
  EXPECT_FALSE(view.AutoZoom());
  EXPECT_DOUBLE_EQ(view.ZoomFactor(), 1.0);
  const QPointF after = view.ViewToImage(QPointF(80, 60));
  EXPECT_NEAR(after.x(), before.x(), 1.0);
  EXPECT_NEAR(after.y(), before.y(), 1.0);
  QTest::mouseClick(&view, Qt::LeftButton, Qt::ShiftModifier, QPoint(80, 60));
  EXPECT_DOUBLE_EQ(view.ZoomFactor(), 0.5);

  view.SetZoomFactor(1.0);
  view.SetScrollX(0);
  view.SetScrollY(0);
  view.SetMouseTool(kToolPan);
  QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
  QTest::mouseMove(&view, QPoint(150, 120));
  QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(150, 120));
  EXPECT_DOUBLE_EQ(view.ScrollX(), 50.0);
  EXPECT_DOUBLE_EQ(view.ScrollY(), 30.0);
  // Scrolling stops at the picture's edge.
  view.SetScrollX(10000);
  EXPECT_LE(view.ScrollX(), 640.0);
  EXPECT_GE(view.ScrollX(), 640.0 - 320.0);
}

TEST_F(ImageViewTest, MagnifierShowsWhileTheButtonIsDown) {
  view.Loader().LoadFile(file);
  view.SetMouseTool(kToolMagnifier);
  QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(40, 120));
  QImage shot = view.grab().toImage();
  QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(40, 120));
  QImage plain = view.grab().toImage();
  EXPECT_NE(shot, plain);
  EXPECT_EQ(view.MouseTool(), kToolMagnifier);
}

TEST_F(ImageViewTest, ProgressSignalCarriesTheCancelFlag) {
  std::vector<int> seen;
  QObject::connect(&view, &ImageView::Progress, [&](int percent, const QString&, bool& cancel) {
    seen.push_back(percent);
    if (percent >= 20) cancel = true;
  });
  view.SetProgressEvents(true);
  try {
    view.Loader().LoadFile(file, 0, kNoUndo);
    FAIL() << "the load must fail";
  } catch (const ImagingError& e) {
    EXPECT_EQ(e.Description().toLower(), "file read error");
  }
  EXPECT_TRUE(view.IsEmpty());
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 0);
  EXPECT_NE(seen.back(), 100);
  // Without cancel, the same view loads and ends at 100.
  seen.clear();
  view.SetProgressEvents(false);
  view.Loader().LoadFile(file);
  EXPECT_TRUE(seen.empty());
  EXPECT_FALSE(view.IsEmpty());
}

// A view made inside a disabled window is its child from the start, takes the window's state and
// takes mouse events again once the window is enabled; being enabled or not does not change what
// it paints.
TEST_F(ImageViewTest, AViewMadeInADisabledWindowFollowsTheWindowsState) {
  QWidget window;
  window.resize(200, 200);
  window.show();
  window.setEnabled(false);
  auto* child = new ImageView(&window);
  EXPECT_EQ(child->parentWidget(), &window);
  EXPECT_FALSE(child->isWindow());
  EXPECT_FALSE(child->isEnabled());
  child->Loader().LoadFile(file);
  child->setGeometry(0, 0, 160, 120);
  child->show();
  const QImage disabled = child->grab().toImage();

  QSignalSpy down(child, &ImageView::MouseDown);
  QTest::mouseClick(child, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(down.count(), 0);
  window.setEnabled(true);
  EXPECT_TRUE(child->isEnabled());
  QTest::mouseClick(child, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(down.count(), 1);
  EXPECT_EQ(child->grab().toImage(), disabled);
}

// A view let go (a thumbnail of a grid replaced) is out of sight and out of reach at once, stays
// so while its window is disabled and enabled around the next long command, and is deleted once
// events have run.
TEST_F(ImageViewTest, AViewLetGoIsHiddenAndDisabledAtOnceAndGoesOnceEventsRun) {
  QWidget window;
  window.resize(200, 200);
  window.show();
  auto* child = new ImageView(&window);
  child->Loader().LoadFile(file);
  child->setGeometry(0, 0, 160, 120);
  child->show();
  child->setFocus();
  QPointer<ImageView> alive(child);
  QSignalSpy down(child, &ImageView::MouseDown);

  child->Dismiss();
  ASSERT_FALSE(alive.isNull());
  EXPECT_TRUE(child->isHidden());
  EXPECT_FALSE(child->hasFocus());
  EXPECT_FALSE(child->isEnabled());
  window.setEnabled(false);
  window.setEnabled(true);
  EXPECT_FALSE(child->isEnabled());
  QTest::mouseClick(child, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(down.count(), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 60000));
}

// The background is painted around an opaque picture, not under it: whatever the view's pixels
// held before, every one ends up border, background or picture, with the picture's edges on
// fractional places, reduced, at 1:1 and enlarged.
TEST_F(ImageViewTest, EveryPixelIsBorderBackgroundOrPictureWhereverThePictureFalls) {
  struct Case {
    QSize picture;
    double zoom;  // 0: fitted
    int border;
  };
  const Case cases[] = {{{401, 301}, 0, 3}, {{101, 77}, 1.0, 0}, {{101, 77}, 1.0, 2},   {{13, 7}, 0, 0},
                        {{33, 21}, 2.5, 1}, {{700, 500}, 0.37, 0}, {{100, 76}, 1.0, 0}};
  const QRgb picture = qRgb(255, 0, 0), back = qRgb(0, 0, 255), border = qRgb(255, 255, 0), before = qRgb(0, 255, 0);
  view.SetBackColor(0x00FF0000);    // blue, as OLE colours give it
  view.SetBorderColor(0x0000FFFF);  // yellow
  for (const Case& c : cases) {
    view.SetBorderStyle(c.border > 0 ? 1 : 0);
    view.SetBorderWidth(std::max(c.border, 1));
    QImage shown(c.picture, QImage::Format_RGB32);
    shown.fill(picture);
    view.Loader().LoadDecoded(shown, QString(), kNoUndo);
    if (c.zoom > 0) view.SetZoomFactor(c.zoom);
    QImage painted(view.size(), QImage::Format_RGB32);
    painted.fill(before);
    view.render(&painted);
    const QRectF at = view.ImageRect();
    const QRect inside = view.rect().adjusted(c.border, c.border, -c.border, -c.border);
    int pictureCount = 0;
    for (int y = 0; y < painted.height(); ++y)
      for (int x = 0; x < painted.width(); ++x) {
        const QRgb px = painted.pixel(x, y);
        const QString where = QStringLiteral("%1,%2 of a %3x%4 picture at zoom %5, border %6")
                                  .arg(x)
                                  .arg(y)
                                  .arg(c.picture.width())
                                  .arg(c.picture.height())
                                  .arg(view.ZoomFactor())
                                  .arg(c.border);
        if (!inside.contains(x, y)) {
          ASSERT_EQ(px, border) << qPrintable(where);
          continue;
        }
        const QPointF centre(x + 0.5, y + 0.5);
        // Well inside the picture, or well outside it: pixels on its edges may go either way.
        if (at.adjusted(1, 1, -1, -1).contains(centre)) {
          ASSERT_EQ(px, picture) << qPrintable(where);
        } else if (!at.adjusted(-1, -1, 1, 1).contains(centre)) {
          ASSERT_EQ(px, back) << qPrintable(where);
        } else {
          ASSERT_TRUE(px == back || px == picture) << qPrintable(where);
        }
        pictureCount += px == picture;
      }
    EXPECT_GT(pictureCount, 0);
  }
}
