// Image mode while its picture decodes on a worker (held there after its first percent, so that
// what the user does surely comes while the decode is under way): the window's events run, and a
// key, a click of another file, a zoom or a close of the main window does what it did when the
// decode ran on the user-interface thread and let events run between its bands.

#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

#include "HeldImagingWork.h"
#include "browser/ViewsFixture.h"
#include "browser/modViewsMainView.h"
#include "platform/imaging/Codec.h"
#include "platform/ui/Application.h"
#include "platform/ui/KeyCodes.h"
#include "support/Patience.h"

using views_testing::ViewsTest;

namespace {

class LoadUnderWay : public ViewsTest {
 protected:
  frmLumora* Prepare() {
    frmLumora* f = OpenActive();
    f->picMain->setGeometry(0, 0, 1000, 700);
    Select({0});
    modViews::UpdateSelected();
    return f;
  }

  // Runs `act` from the event loop once a decode of the view has told its first percent and is
  // held there, then lets it go on; `load` starts the load.
  void WhileHeld(const std::function<void()>& act, const std::function<void()>& load) {
    testing_support::HeldImagingWork held("decoding");
    bool acted = false;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (acted || held.Held() == 0) return;
      acted = true;
      poll.stop();
      act();
      held.Release();
    });
    poll.start();
    load();
    poll.stop();
    held.Release();
    EXPECT_TRUE(acted) << "no events ran while the picture decoded";
    EXPECT_FALSE(held.TimedOut()) << "the load waited for its worker without letting events run";
  }
};

}  // namespace

TEST_F(LoadUnderWay, AKeyCancelsTheLoadAndTheViewShowsNothingLoaded) {
  WriteJpeg("a.jpg", 2400, 1800, qRgb(0, 255, 0), true);
  frmLumora* f = Prepare();
  WhileHeld([&] { f->Form_KeyDown(40); }, [] { modViews::ImageMode(true); });
  EXPECT_EQ(StatusText(), "Image load cancelled  ");
  EXPECT_FALSE(ImageLoaded);
  EXPECT_TRUE(f->ImgXMain->IsEmpty());
  EXPECT_FALSE(modViews::IsLayoutBusy());
  EXPECT_TRUE(f->mnuFileRoot->isEnabled());
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

TEST_F(LoadUnderWay, AClickOfAnotherFileShowsThatFileOnceTheLoadHasEnded) {
  WriteJpeg("a_first.jpg", 2400, 1800, qRgb(0, 255, 0), true);
  WriteJpeg("b_second.jpg", 800, 600, qRgb(0, 0, 255));
  frmLumora* f = Prepare();
  WhileHeld([&] { ClickList({1}); }, [] { modViews::LoadJPGs(true, true); });
  EXPECT_EQ(f->ImgXMain->ImageInfo().SourceFileName(), "b_second.jpg");
  EXPECT_EQ(f->ImgXMain->CurrentImage().ShownSize(), QSize(800, 600));
  EXPECT_TRUE(ImageLoaded);
  EXPECT_FALSE(modViews::IsLayoutBusy());
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

TEST_F(LoadUnderWay, AOneToOneAskedForWhileTheStandInDecodesLoadsTheWholePictureAfterIt) {
  // An eighth of it covers the view: a stand-in, then the whole picture the zoom asks for.
  WriteJpeg("big.jpg", 8000, 6000, qRgb(0, 255, 0), true);
  frmLumora* f = Prepare();
  WhileHeld([&] { f->mnuPopUpImageNormal_Click(); }, [] { modViews::ImageMode(true); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f->ImgXMain->CurrentImage().IsStandIn() || !s.errors.reports.isEmpty(); },
                              testing_support::kPatienceMs));
  EXPECT_EQ(f->ImgXMain->CurrentImage().PictureSize(), QSize(8000, 6000));
  EXPECT_DOUBLE_EQ(f->ImgXMain->ZoomFactor(), 1.0);
  EXPECT_TRUE(ImageLoaded);
  EXPECT_EQ(StatusText(), "Image load complete  ");
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

TEST_F(LoadUnderWay, AClosedMainWindowCancelsTheLoadAndGoesOnceItHasEnded) {
  WriteJpeg("a.jpg", 2400, 1800, qRgb(0, 255, 0), true);
  bool ended = false, endedInLoad = false;
  frmLumora::SetEndProgram([&] {
    ended = true;
    endedInLoad = modViews::IsLayoutBusy();
  });
  QPointer<frmLumora> f = Prepare();
  // The close is let arrive while the decode is still held: the window's events run meanwhile.
  bool arrived = false;
  WhileHeld(
      [&] {
        QCoreApplication::postEvent(f->windowHandle(), new QCloseEvent);
        arrived = QTest::qWaitFor([&] { return !f || ui::CloseWaiting(f) || ended; }, testing_support::kPatienceMs);
      },
            [&] {
              // A job of the window, as the load of a click or of start-up is.
              ui::JobScope job(f);
              modViews::ImageMode(true);
              EXPECT_TRUE(f) << "the main window was destroyed inside the load";
            });
  EXPECT_TRUE(arrived) << "the close never reached the window";
  EXPECT_FALSE(ImageLoaded) << "the close did not cancel the load";
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.isNull(); }, testing_support::kPatienceMs)) << "the main window never went";
  EXPECT_TRUE(ended);
  EXPECT_FALSE(endedInLoad) << "the program ended inside the load";
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

namespace {

// A zoom that needs more than the stand-in holds, cancelled with Esc while the whole picture
// decodes: the view goes back to where it was before the zoom.
struct CancelledZoom {
  const char* name;
  std::function<void(imaging::ImageView*)> before;  // the view's state before the zoom
  std::function<void(frmLumora*)> zoom;
};
void PrintTo(const CancelledZoom& c, std::ostream* os) { *os << c.name; }

const CancelledZoom kCancelledZooms[] = {
    {"OneToOneFromFitted", [](imaging::ImageView*) {}, [](frmLumora* f) { f->mnuPopUpImageNormal_Click(); }},
    {"OneToOneFromAZoomItsPixelsHold",
     [](imaging::ImageView* v) {
       // An eighth of 8000 x 6000 holds a zoom of 0.125: shown at that, scrolled down.
       v->SetZoomFactor(0.125);
       v->SetScrollX(100);
       v->SetScrollY(300);
     },
     [](frmLumora* f) { f->mnuPopUpImageNormal_Click(); }},
    {"ZoomToolClick",
     [](imaging::ImageView* v) { v->SetMouseTool(imaging::kToolZoom); },
     [](frmLumora* f) { QTest::mouseClick(f->ImgXMain, Qt::LeftButton, {}, QPoint(300, 200)); }},
};

class CancelledZoomTest : public LoadUnderWay, public ::testing::WithParamInterface<CancelledZoom> {};

}  // namespace

TEST_P(CancelledZoomTest, EscWhileTheWholePictureLoadsLeavesTheViewAsItWasBeforeTheZoom) {
  WriteJpeg("big.jpg", 8000, 6000, qRgb(0, 255, 0), true);
  frmLumora* f = Prepare();
  modViews::ImageMode(true);
  imaging::ImageView* v = f->ImgXMain;
  ASSERT_TRUE(v->CurrentImage().IsStandIn());
  GetParam().before(v);
  QCoreApplication::processEvents();
  ASSERT_TRUE(v->PixelsSuffice());
  const bool fitted = v->AutoZoom();
  const double zoom = v->ZoomFactor(), scrollX = v->ScrollX(), scrollY = v->ScrollY();
  if (!fitted) {
    ASSERT_GT(scrollY, 0);
  }
  const QRectF shown = v->ImageRect();

  QString readoutWhileLoading;
  WhileHeld(
      [&] {
        // The stand-in, enlarged beyond its pixels meanwhile, has no colour of the pixel under
        // the pointer.
        f->ImgXMain_MouseMovePixel(0, 0, 381, 522);
        readoutWhileLoading = Panel("PixelValue");
        f->Form_KeyDown(ui::vbKeyEscape);
      },
      [&] {
        GetParam().zoom(f);
        ASSERT_FALSE(v->PixelsSuffice()) << "the zoom asks for no more than the stand-in holds";
        EXPECT_TRUE(QTest::qWaitFor([&] { return StatusText() == "Image load cancelled  "; },
                                    testing_support::kPatienceMs))
            << StatusText().toStdString();
      });
  EXPECT_EQ(readoutWhileLoading.toStdString(), "");
  EXPECT_TRUE(v->CurrentImage().IsStandIn());
  EXPECT_EQ(v->AutoZoom(), fitted);
  EXPECT_DOUBLE_EQ(v->ZoomFactor(), zoom);
  EXPECT_DOUBLE_EQ(v->ScrollX(), scrollX);
  EXPECT_DOUBLE_EQ(v->ScrollY(), scrollY);
  EXPECT_EQ(v->ImageRect(), shown);
  EXPECT_TRUE(v->PixelsSuffice());
  // Nothing asks for the whole picture again by itself: the cancel stands.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(StatusText(), "Image load cancelled  ");
  EXPECT_TRUE(v->CurrentImage().IsStandIn());
  EXPECT_TRUE(ImageLoaded);
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Zooms, CancelledZoomTest, ::testing::ValuesIn(kCancelledZooms),
                         [](const auto& info) { return std::string(info.param.name); });
