// Photographs of a hundred megapixels and more in the main window: image mode shows them from a
// reduced decode that stands in for the whole picture (memory follows what is shown), 1:1 loads
// the whole picture on a worker, a fitted view that grows gets a finer stand-in, full screen reads
// the file rather than the stand-in, and a photograph that does not fit in memory is named as
// such, never as invalid.

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "browser/RotatePipeline.h"
#include "browser/ViewsFixture.h"
#include "browser/modViewsMainView.h"
#include "platform/imaging/Codec.h"
#include "platform/os/Memory.h"
#include "support/JpegFixtures.h"
#include "support/Patience.h"

using views_testing::ViewsTest;

namespace {

class LargePhotographTest : public ViewsTest {
 protected:
  void TearDown() override {
    os::SetAvailableBytesForTests(-1);
    ViewsTest::TearDown();
  }
  QString WriteFlat(const QString& name, int w, int h, bool progressive = false) {
    EXPECT_TRUE(testing_support::WriteFile(Dir() + name, testing_support::FlatJpeg(w, h, true, progressive)));
    return Dir() + name;
  }
  // The picture box at 1000 x 700 and one file selected as the current entry, shown.
  frmLumora* ShowFirst() {
    frmLumora* f = OpenActive();
    f->picMain->setGeometry(0, 0, 1000, 700);
    Select({0});
    modViews::UpdateSelected();
    modViews::ImageMode(true);
    return f;
  }
};

}  // namespace

TEST_F(LargePhotographTest, A108MegapixelPhotographIsShownFromAReducedDecodeAndLoadedWholeForOneToOne) {
  WriteFlat("b108.jpg", 12000, 9000);
  const int64_t uiWork = imaging::WholePictureWorkOnMainThread();
  frmLumora* f = ShowFirst();
  imaging::ImageView* v = f->ImgXMain;
  EXPECT_TRUE(s.ui.messages.empty()) << s.ui.MessageTexts().join("\n").toStdString();
  EXPECT_TRUE(ImageLoaded);
  EXPECT_EQ(StatusText(), "Image load complete  ");
  // An eighth (1500 x 1125) covers the 1000 x 700 view; laid out as the whole picture.
  EXPECT_TRUE(v->CurrentImage().IsStandIn());
  EXPECT_EQ(v->CurrentImage().PictureSize(), QSize(1500, 1125));
  EXPECT_EQ(v->CurrentImage().StandsFor(), QSize(12000, 9000));
  EXPECT_NEAR(v->ZoomFactor(), 700.0 / 9000.0, 1e-12);
  EXPECT_TRUE(v->PixelsSuffice());

  // 1:1 wants the whole picture: it comes from a worker, with the load's progress.
  std::vector<int> percents;
  QObject::connect(v, &imaging::ImageView::Progress, f, [&](int percent, const QString&, bool&) { percents.push_back(percent); });
  f->mnuPopUpImageNormal_Click();
  for (int i = 0; i < 5 && v->CurrentImage().IsStandIn(); ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(v->CurrentImage().IsStandIn());
  EXPECT_EQ(v->CurrentImage().PictureSize(), QSize(12000, 9000));
  EXPECT_EQ(imaging::WholePictureWorkOnMainThread(), uiWork) << "a picture was decoded on the user-interface thread";
  EXPECT_DOUBLE_EQ(v->ZoomFactor(), 1.0);
  // The command's own word is the last: the load of the whole picture ends after it.
  EXPECT_EQ(StatusText(), "Normal (1:1) view  ");
  EXPECT_TRUE(ImageLoaded);
  EXPECT_TRUE(s.ui.messages.empty());
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

TEST_F(LargePhotographTest, TheReadoutGivesThePhotographsOwnPixelOnceTheWholePictureIsIn) {
  // A photograph whose neighbouring pixels differ: the stand-in's pixel, a mean of eight by
  // eight, is not the photograph's.
  WriteJpeg("big.jpg", 8000, 6000, qRgb(0, 255, 0), true);
  frmLumora* f = ShowFirst();
  imaging::ImageView* v = f->ImgXMain;
  ASSERT_TRUE(v->CurrentImage().IsStandIn());
  const imaging::ColorObject block = v->ShownPixel(381, 522);
  f->mnuPopUpImageNormal_Click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !v->CurrentImage().IsStandIn() || !s.errors.reports.isEmpty(); },
                              testing_support::kPatienceMs));
  ASSERT_EQ(v->CurrentImage().PictureSize(), QSize(8000, 6000));
  const imaging::ColorObject own = v->CurrentImage().ImageInfo().GetPixel(381, 522);
  ASSERT_FALSE(own.Red == block.Red && own.Green == block.Green && own.Blue == block.Blue)
      << "the fixture does not tell the photograph's pixel from the stand-in's";
  f->ImgXMain_MouseMovePixel(0, 0, 381, 522);
  EXPECT_EQ(Panel("PixelValue"), QStringLiteral("%1,%2,%3  ")
                                     .arg(own.Red, 3, 10, QChar('0'))
                                     .arg(own.Green, 3, 10, QChar('0'))
                                     .arg(own.Blue, 3, 10, QChar('0')));
  EXPECT_EQ(StatusText(), "Normal (1:1) view  ");
}

TEST_F(LargePhotographTest, AFittedViewThatGrowsGetsAFinerStandIn) {
  WriteFlat("big.jpg", 8000, 6000);
  frmLumora* f = OpenActive();
  f->picMain->setGeometry(0, 0, 400, 300);
  Select({0});
  modViews::UpdateSelected();
  modViews::ImageMode(true);
  imaging::ImageView* v = f->ImgXMain;
  EXPECT_EQ(v->CurrentImage().PictureSize(), QSize(1000, 750));
  f->picMain->setGeometry(0, 0, 1600, 1200);
  for (int i = 0; i < 5 && v->CurrentImage().PictureSize().width() == 1000; ++i) QCoreApplication::processEvents();
  // A quarter (2000 x 1500) covers 1600 x 1200; still a stand-in, still fitted.
  EXPECT_EQ(v->CurrentImage().PictureSize(), QSize(2000, 1500));
  EXPECT_TRUE(v->CurrentImage().IsStandIn());
  EXPECT_TRUE(v->AutoZoom());
  EXPECT_TRUE(v->PixelsSuffice());
}

TEST_F(LargePhotographTest, OneToOneOnAPhotographThatDoesNotFitSaysSoAndKeepsWhatIsShown) {
  const QString path = WriteFlat("b200.jpg", 16320, 12240);
  // An eighth (a 2040 x 1530 stand-in, 12.5 MB) fits; the whole picture's 800 MB do not.
  os::SetAvailableBytesForTests(int64_t(100) << 20);
  frmLumora* f = ShowFirst();
  imaging::ImageView* v = f->ImgXMain;
  ASSERT_TRUE(v->CurrentImage().IsStandIn());
  EXPECT_TRUE(s.ui.messages.empty());
  f->mnuPopUpImageNormal_Click();
  for (int i = 0; i < 5 && s.ui.messages.empty(); ++i) QCoreApplication::processEvents();
  ASSERT_EQ(s.ui.messages.size(), 1u);
  EXPECT_EQ(s.ui.messages[0].text, path + " is too large for the memory available.");
  EXPECT_EQ(StatusText(), "Not enough memory  ");
  // The stand-in stays, shown enlarged.
  EXPECT_TRUE(v->CurrentImage().IsStandIn());
  EXPECT_EQ(v->CurrentImage().PictureSize(), QSize(2040, 1530));
  EXPECT_TRUE(ImageLoaded);
  // Enlarged eight times, it holds the colour of no pixel under the pointer: the readout says
  // where, and no colour.
  f->ImgXMain_MouseMovePixel(0, 0, 381, 522);
  EXPECT_EQ(Panel("ImageCoordinates"), "381,522  ");
  EXPECT_EQ(Panel("PixelValue"), "");
}

TEST_F(LargePhotographTest, AThumbnailThatDoesNotFitInMemoryAsksWithThatReason) {
  WriteFlat("a.jpg", 640, 480);
  const QString progressive = WriteFlat("b.jpg", 640, 480, true);
  WriteFlat("c.jpg", 640, 480);
  frmLumora* f = OpenActive();
  // No memory at all: a progressive picture's coefficients are refused, a small sequential one
  // decodes at the size of its thumbnail.
  os::SetAvailableBytesForTests(0);
  s.ui.answers = {ui::Answer::Yes};
  Show({0, 1, 2});
  EXPECT_EQ(s.ui.MessageTexts(),
            QStringList{progressive + " is too large for the memory available.\r\n\r\nContinue?"});
  EXPECT_EQ(ThumbNames(), (QStringList{"a.jpg", "c.jpg"}));
  EXPECT_TRUE(f->isEnabled());
}

TEST_F(LargePhotographTest, FullScreenFromThePopUpMenuReadsTheFileNotTheStandIn) {
  WriteFlat("big.jpg", 8000, 6000);
  frmLumora* f = ShowFirst();
  ASSERT_TRUE(f->ImgXMain->CurrentImage().IsStandIn());
  // Full screen from the pop-up menu reads the file at the size the screen shows it.
  QTimer closer;
  int shownWidth = 0, passes = 0;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    frmFullScreen* fs = frmFullScreen::Form();
    if (!fs || (fs->imgXFull->IsEmpty() && ++passes < 500)) return;
    shownWidth = fs->imgXFull->CurrentImage().ShownSize().width();
    fs->accept();
  });
  closer.start(0);
  f->mnuPopUpFullScreen_Click();
  closer.stop();
  EXPECT_GT(shownWidth, 0);
  EXPECT_NE(shownWidth, 8000) << "not the main view's stand-in laid out as the whole";
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

TEST(LargeRotate, ABatchRotateTurnsPhotographsOfEveryCameraSize) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QSize sizes[] = {{11648, 8736}, {12000, 9000}, {16320, 12240}, {23200, 17400}};
  QStringList paths;
  for (const QSize& size : sizes) {
    paths << dir.path() + QStringLiteral("/%1x%2.jpg").arg(size.width()).arg(size.height());
    ASSERT_TRUE(testing_support::WriteFile(paths.last(), testing_support::FlatJpeg(size.width(), size.height())));
  }
  {
    RotatePipeline pipeline(paths, imaging::kTransformRotate270, 2);
    for (int i = 0; i < paths.size(); ++i) {
      const RotatePipeline::Result r = pipeline.Commit(i);
      EXPECT_TRUE(r.ok) << paths[i].toStdString() << ": " << r.error.toStdString();
    }
  }
  for (int i = 0; i < paths.size(); ++i) {
    const imaging::HeaderInfo h = imaging::ProbeJpegFile(paths[i]);
    // Anticlockwise, the right edge moves to the top: its partial blocks go.
    EXPECT_EQ(QSize(h.width, h.height), QSize(sizes[i].height(), sizes[i].width() - sizes[i].width() % 16)) << i;
  }
}

#ifdef LUMORA_THUMBNAIL_MEMORY
TEST(LargeThumbnailMemory, CameraSizesUpTo400MegapixelsThumbnailUnderA1500MegabyteCapAndCraftedHeadersCostNothing) {
  // A helper program built without the sanitizers probes the files and decodes their thumbnails
  // on eight workers under a 1.5 GB address-space limit: the 400-megapixel picture alone would
  // take 1.6 GB whole, and a header claiming 65500 x 65500 17 GB (268 MB at an eighth).
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const struct {
    const char* name;
    int w, h;
  } cameras[] = {{"a_102MP", 11648, 8736}, {"b_108MP", 12000, 9000}, {"c_200MP", 16320, 12240}, {"d_400MP", 23200, 17400}};
  for (const auto& c : cameras)
    ASSERT_TRUE(testing_support::WriteFile(dir.path() + "/" + c.name + ".jpg", testing_support::FlatJpeg(c.w, c.h)));
  const QByteArray small = testing_support::FlatJpeg(64, 64);
  ASSERT_TRUE(testing_support::WriteFile(dir.path() + "/e_claims_65500.jpg", testing_support::ClaimSize(small, 65500, 65500)));
  ASSERT_TRUE(testing_support::WriteFile(dir.path() + "/f_claims_65535.jpg", testing_support::ClaimSize(small, 65535, 65535)));
  QProcess helper;
  helper.start(QStringLiteral(LUMORA_THUMBNAIL_MEMORY), {QStringLiteral("1500000000"), dir.path()});
  ASSERT_TRUE(helper.waitForFinished(120000));
  const QString out = QString::fromLocal8Bit(helper.readAllStandardOutput());
  EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
  // Each crafted file fails twice (its probe, its decode), as incomplete or beyond the format.
  EXPECT_EQ(out.count(QStringLiteral("ok ")), 4) << out.toStdString() << helper.readAllStandardError().toStdString();
  EXPECT_EQ(out.count(QStringLiteral("failed Image file is incomplete")), 2) << out.toStdString();
  EXPECT_EQ(out.count(QStringLiteral("failed Image is too large")), 2) << out.toStdString();
  EXPECT_EQ(out.count(QStringLiteral("memory")), 0) << out.toStdString();
}
#endif
