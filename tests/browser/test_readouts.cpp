// The main image's readouts, its EXIF balloon, its right click and its load progress; the
// thumbnails' size readout and balloon.

#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include "browser/ViewsFixture.h"
#include "platform/ui/Balloon.h"

using views_testing::ViewsTest;

namespace {

// Feeds mouse moves, clicks and progress steps to the main window's handlers, mostly by calling
// them directly, and reads the results from the status panels, the shared balloon and the pop-up
// menu. Green() or Show() must put pictures on view first, and the main window must stay active,
// as the readouts ignore moves otherwise. SharedTooltip, ImageLoaded and CancelRequested are
// shared with the program, so tests set or clear them before the step that depends on them.
class ReadoutTest : public ViewsTest {
 protected:
  // One dark grey 3008 x 2000 file (greys come back from JPEG exactly) fitted into an 812 x 603
  // picture box.
  frmLumora* Green() {
    WriteJpeg("green.jpg", 3008, 2000, qRgb(7, 7, 7));
    frmLumora* f = OpenActive();
    // The box gets its size before the image is laid out, because the zoom checked in the tests
    // follows from it.
    f->picMain->setGeometry(0, 0, 812, 603);
    modViews::ImageMode(false);
    return f;
  }
};

TEST_F(ReadoutTest, SizeZoomCoordinatesAndColour) {
  frmLumora* f = Green();
  ASSERT_EQ(f->ImgXMain->ImageInfo().SourceFileName(), "green.jpg");
  f->ImgXMain_MouseMovePixel(0, 0, 12, 34);
  // The zoom is the smaller of the two ratios: 812 / 3008 is 0.27, while 603 / 2000 would be 0.30.
  EXPECT_EQ(Panel("ImageSize"), "3008x2000, 812x603, 0.27X  ");
  EXPECT_EQ(Panel("ImageCoordinates"), "12,34  ");
  EXPECT_EQ(Panel("PixelValue"), "007,007,007  ");
  // A real move over the picture reaches the same readouts.
  QTest::mouseMove(f->ImgXMain, QPoint(5, 300));
  EXPECT_TRUE(Panel("ImageCoordinates").endsWith("  "));
  // Only a change is checked, not the exact point.
  EXPECT_NE(Panel("ImageCoordinates"), "12,34  ");
}

TEST_F(ReadoutTest, NothingChangesWhileAnotherWindowIsActive) {
  frmLumora* f = Green();
  // Fills the readouts while the window is still active; these values must survive the moves made
  // after another window takes over.
  f->ImgXMain_MouseMovePixel(0, 0, 1, 2);
  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);
  f->ImgXMain_MouseMovePixel(0, 0, 12, 34);
  f->ImgXMain_MouseMove(0, 0, 12, 34);
  EXPECT_EQ(Panel("ImageCoordinates"), "1,2  ");
  // No balloon was attached to a control either.
  EXPECT_EQ(SharedTooltip->HwndParentControl(), nullptr);
}

TEST_F(ReadoutTest, AVanishedFileEmptiesTheReadoutsAndItsRightClickWarns) {
  frmLumora* f = Green();
  f->ImgXMain_MouseMovePixel(0, 0, 12, 34);
  QFile::remove(Dir() + "green.jpg");
  // The move after the removal is what empties the panels.
  f->ImgXMain_MouseMovePixel(0, 0, 13, 35);
  EXPECT_EQ(Panel("ImageSize"), "");
  EXPECT_EQ(Panel("ImageCoordinates"), "");
  EXPECT_EQ(Panel("PixelValue"), "");
  int right = 2;
  f->ImgXMain_MouseUp(right, 0, 10, 10);
  // One message in all: the mouse move over the missing file gave none, only the right click did.
  ASSERT_EQ(s.ui.MessageTexts().size(), 1);
  EXPECT_EQ(s.ui.MessageTexts()[0], Dir() + "green.jpg is missing.");
  EXPECT_FALSE(f->mnuPopUpImage->isVisible());
}

TEST_F(ReadoutTest, RightClickShowsThePopUpOnlyOnceTheImageIsLoaded) {
  frmLumora* f = Green();
  ASSERT_TRUE(ImageLoaded);
  // Clears the flag by hand to imitate an image that is still loading.
  ImageLoaded = false;
  int right = 2;
  f->ImgXMain_MouseUp(right, 0, 10, 10);
  EXPECT_FALSE(f->mnuPopUpImage->isVisible());
  ImageLoaded = true;
  int left = 1;
  f->ImgXMain_MouseUp(left, 0, 10, 10);
  EXPECT_FALSE(f->mnuPopUpImage->isVisible());
  // A real click this time, which also covers the way from the widget to the handler.
  QTest::mouseClick(f->ImgXMain, Qt::RightButton, {}, QPoint(20, 20));
  EXPECT_TRUE(f->mnuPopUpImage->isVisible());
  f->mnuPopUpImage->hide();
  EXPECT_TRUE(s.ui.MessageTexts().isEmpty());
}

TEST_F(ReadoutTest, TheImageBalloonIsBuiltOncePerControlAfterItsDelay) {
  frmLumora* f = Green();
  // The setting is in seconds and the balloon's delay in milliseconds, so 3 gives 3000. A setting
  // of -1 turns the balloon off, while 0 still shows one.
  struct Case {
    int delay;
    bool wanted;
    int ms;
  } cases[] = {{-1, false, 0}, {0, true, 0}, {3, true, 3000}};
  for (const Case& c : cases) {
    modRegistry::SetRegistry("Tooltip", "Delay Image", c.delay);
    // Drops the balloon of the round before; otherwise it would be kept for the same control and
    // the new delay would not be seen.
    SharedTooltip->Destroy();
    f->ImgXMain_MouseMove(0, 0, 5, 5);
    if (!c.wanted) {
      EXPECT_EQ(SharedTooltip->HwndParentControl(), nullptr);
      EXPECT_EQ(SharedTooltip->Window(), nullptr);
      continue;
    }
    ASSERT_EQ(SharedTooltip->HwndParentControl(), f->ImgXMain);
    EXPECT_EQ(SharedTooltip->Title(), "green.jpg");
    ASSERT_NE(SharedTooltip->Window(), nullptr);
    EXPECT_FALSE(SharedTooltip->Window()->Centered());
    EXPECT_EQ(SharedTooltip->Window()->VisibleTime(), 30000);
    if (c.ms) {
      EXPECT_EQ(SharedTooltip->Window()->InitialDelay(), c.ms);
    }
    ui::BalloonWindow* first = SharedTooltip->Window();
    f->ImgXMain_MouseMove(0, 0, 6, 6);
    EXPECT_EQ(SharedTooltip->Window(), first);  // not built again for the same control
  }
}

TEST_F(ReadoutTest, ProgressTextsAndTheCancelHandedOn) {
  frmLumora* f = Green();
  f->ImgXMain->SetProgressEvents(true);
  // The rows run in order and each starts from the text the last one left. The text moves on at 0,
  // 20 and 40, so 35 still shows 20%. A requested cancel is handed on at 35 but not at 100, where
  // progress events are switched off instead.
  const struct {
    int percent;
    bool cancelRequested;
    QString status;
    bool cancel;
    bool eventsOn;
  } steps[] = {
      {0, false, "Processing -  0%  ", false, true},   {20, false, "Processing -  20%  ", false, true},
      {35, false, "Processing -  20%  ", false, true}, {35, true, "Processing -  20%  ", true, true},
      {40, false, "Processing -  40%  ", false, true}, {100, true, "Processing -  40%  ", false, false},
  };
  for (const auto& st : steps) {
    CancelRequested = st.cancelRequested;
    // Starts as false in each row, so that true can only come from the handler.
    bool cancel = false;
    f->ImgXMain_Progress(st.percent, "Loading image", cancel);
    EXPECT_EQ(StatusText(), st.status) << st.percent;
    EXPECT_EQ(cancel, st.cancel) << st.percent;
    EXPECT_EQ(f->ImgXMain->ProgressEvents(), st.eventsOn) << st.percent;
  }
}

// ---- thumbnails ---------------------------------------------------------------------------------

TEST_F(ReadoutTest, ThumbnailSizeReadoutAndCentredBalloon) {
  WriteJpeg("a.jpg", 640, 480);
  WriteJpeg("b.jpg", 640, 480);
  WriteJpeg("c.jpg", 3008, 2000, qRgb(0, 255, 0));
  frmLumora* f = OpenActive();
  Show({0, 1, 2});
  ASSERT_EQ(ThumbnailCount, 3);
  // Thumbnails count from 1 and list rows from 0: thumbnail 3 is row 2, c.jpg.
  f->ImgXThumbnail_MouseMove(3);
  // The second size is that of the square thumbnail and not of the scaled picture, which is 3:2 in
  // shape.
  EXPECT_EQ(Panel("ImageSize"), " 3: 3008x2000, 150x150  ");
  ASSERT_EQ(SharedTooltip->HwndParentControl(), Thumb(3));
  EXPECT_EQ(SharedTooltip->Title(), "c.jpg");
  ASSERT_NE(SharedTooltip->Window(), nullptr);
  EXPECT_TRUE(SharedTooltip->Window()->Centered());
  // Moving to another thumbnail builds it for that one.
  QMouseEvent move(QEvent::MouseMove, QPointF(40, 40), Thumb(1)->mapToGlobal(QPointF(40, 40)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(Thumb(1), &move);
  EXPECT_EQ(SharedTooltip->HwndParentControl(), Thumb(1));
  EXPECT_EQ(Panel("ImageSize"), " 1: 640x480, 150x150  ");

  modRegistry::SetRegistry("Tooltip", "Delay Thumbs", -1);
  // Removes the balloon built above, so that a null control at the end shows that none was built
  // with the delay at -1.
  SharedTooltip->Destroy();
  QFile::remove(Dir() + "b.jpg");
  f->ImgXThumbnail_MouseMove(2);
  EXPECT_EQ(Panel("ImageSize"), "File invalid or missing  ");
  // The size readout does not depend on the balloon: it recovers from the missing file and works
  // with balloons turned off.
  f->ImgXThumbnail_MouseMove(3);
  EXPECT_EQ(SharedTooltip->HwndParentControl(), nullptr);
  EXPECT_EQ(Panel("ImageSize"), " 3: 3008x2000, 150x150  ");
}

}  // namespace
