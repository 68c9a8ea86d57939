// Image mode: where the main view goes, the reduced pre-load and the full load, their outcome,
// cancellation by a key or a list click, and the view-mode pop-up menu.

#include <QMenu>
#include <QTimer>

#include "browser/ViewsFixture.h"
#include "browser/modViewsMainView.h"
#include "platform/imaging/Codec.h"
#include "viewedit/frmFullScreen.h"

using views_testing::ViewsTest;

namespace {

struct RectCase {
  double W, H, w, h;
  bool fit;
  QRectF expected;
};

TEST(ImageViewRect, AutomaticIsOneToOneCentredWhenTheImageFitsElseFit) {
  const RectCase cases[] = {
      {1000, 700, 640, 480, false, QRectF(180, 110, 640, 480)},
      {1000, 700, 641, 481, false, QRectF(179.5, 109.5, 641, 481)},
      {1000, 700, 1000, 700, false, QRectF(0, 0, 1000, 700)},
      {1000, 700, 1001, 480, false, QRectF(0, 0, 1000, 700)},
      {1000, 700, 640, 701, false, QRectF(0, 0, 1000, 700)},
      {1000, 700, 100, 100, true, QRectF(0, 0, 1000, 700)},
  };
  for (const RectCase& c : cases) {
    EXPECT_EQ(modViews::ImageViewRect(c.W, c.H, c.w, c.h, c.fit), c.expected)
        << c.w << "x" << c.h << (c.fit ? " fit" : "");
  }
}

class ImageModeTest : public ViewsTest {
 protected:
  // The picture box at 1000 x 700 and one file selected as the current entry.
  frmLumora* Prepare(int row) {
    frmLumora* f = OpenActive();
    f->picMain->setGeometry(0, 0, 1000, 700);
    Select({row});
    modViews::UpdateSelected();
    return f;
  }
};

TEST_F(ImageModeTest, SizesTheViewOneToOneCentredOrFitted) {
  WriteJpeg("a_small.jpg", 640, 480);
  WriteJpeg("b_wide.jpg", 1001, 480);
  struct Case {
    int row;
    int selectView;
    QRect expected;
  } cases[] = {
      {0, 0, QRect(180, 110, 640, 480)},
      {1, 0, QRect(0, 0, 1000, 700)},
      {0, 1, QRect(0, 0, 1000, 700)},
  };
  for (const Case& c : cases) {
    modRegistry::SetRegistry("Image", "Select View", c.selectView);
    frmLumora* f = Prepare(c.row);
    modViews::ImageMode(true);
    EXPECT_EQ(f->ImgXMain->geometry(), c.expected) << "row " << c.row << " view " << c.selectView;
    EXPECT_FALSE(f->ImgXMain->IsEmpty());
    EXPECT_EQ(StatusText(), "Image load complete  ");
    EXPECT_TRUE(ImageLoaded);
    EXPECT_TRUE(f->picMain->isVisible());
  }
}

TEST_F(ImageModeTest, RelayoutSizesForTheNewBoxWithoutLoading) {
  WriteJpeg("a.jpg", 640, 480);
  frmLumora* f = Prepare(0);
  modViews::ImageMode(true);
  // The file goes; the picture stays, and a relayout that cannot measure it fits the view.
  f->picMain->setGeometry(0, 0, 800, 600);
  modViews::ImageMode(false);
  EXPECT_EQ(f->ImgXMain->geometry(), QRect(80, 60, 640, 480));
  QFile::remove(Dir() + "a.jpg");
  modViews::ImageMode(false);
  EXPECT_EQ(f->ImgXMain->geometry(), QRect(0, 0, 800, 600));
  EXPECT_EQ(f->ImgXMain->ImageInfo().ImageWidth(), 640);
}

TEST_F(ImageModeTest, TheViewFollowsItsPictureBoxAlsoWhenItChangesDuringTheLoad) {
  WriteJpeg("a.jpg", 640, 480, 0, true);
  frmLumora* f = Prepare(0);
  bool resized = false;
  QObject::connect(f->ImgXMain, &imaging::ImageView::Progress, f, [&](int percent, const QString&, bool&) {
    if (!resized && percent >= 40 && percent < 100) {
      resized = true;
      f->picMain->setGeometry(0, 0, 800, 600);
    }
  });
  modViews::ImageMode(true);
  ASSERT_TRUE(resized);
  EXPECT_EQ(f->ImgXMain->geometry(), QRect(80, 60, 640, 480));
  f->picMain->setGeometry(0, 0, 600, 400);
  EXPECT_EQ(f->ImgXMain->geometry(), QRect(0, 0, 600, 400));
  // A zoom chosen from the pop-up menu stays while the box changes size.
  f->mnuPopUpImageNormal_Click();
  f->picMain->setGeometry(0, 0, 620, 410);
  EXPECT_DOUBLE_EQ(f->ImgXMain->ZoomFactor(), 1.0);
  EXPECT_EQ(f->ImgXMain->geometry(), QRect(0, 0, 620, 410));
}

TEST_F(ImageModeTest, PreLoadShowsTheReducedPictureWhileTheWholeFileLoads) {
  WriteJpeg("big.jpg", 1600, 1200, 0, true);
  modRegistry::SetRegistry("Image", "Image Pre-Load Rate", 4);
  frmLumora* f = Prepare(0);
  std::vector<int> widths;
  bool shownDuringFullLoad = true;
  QObject::connect(f->ImgXMain, &imaging::ImageView::Progress, f, [&](int percent, const QString&, bool&) {
    const int w = f->ImgXMain->ImageInfo().ImageWidth();
    if (widths.empty() || widths.back() != w) widths.push_back(w);
    if (w == 400 && percent < 100 && !f->picMain->isVisible()) shownDuringFullLoad = false;
  });
  const int64_t uiWork = imaging::WholePictureWorkOnMainThread();
  modViews::ImageMode(true);
  EXPECT_EQ(imaging::WholePictureWorkOnMainThread(), uiWork) << "a picture was decoded on the user-interface thread";
  // Empty while the reduced load runs, a quarter while the whole file loads, then all of it.
  EXPECT_EQ(widths, (std::vector<int>{0, 400, 1600}));
  EXPECT_TRUE(shownDuringFullLoad);
  EXPECT_EQ(StatusText(), "Image load complete  ");
  EXPECT_TRUE(ImageLoaded);
  EXPECT_FALSE(f->ImgXMain->ProgressEvents());
}

TEST_F(ImageModeTest, AKeyDuringTheLoadCancelsIt) {
  WriteJpeg("big.jpg", 1600, 1200, 0, true);
  struct Case {
    int rate;
    bool duringPreload;
  } cases[] = {{0, false}, {4, true}, {4, false}};
  for (const Case& c : cases) {
    modRegistry::SetRegistry("Image", "Image Pre-Load Rate", c.rate);
    frmLumora* f = Prepare(0);
    bool pressed = false;
    auto connection = QObject::connect(f->ImgXMain, &imaging::ImageView::Progress, f,
                                       [&](int percent, const QString&, bool&) {
                                         const bool preloading = f->ImgXMain->IsEmpty() && c.rate != 0;
                                         if (!pressed && percent >= 40 && percent < 100 && preloading == c.duringPreload) {
                                           pressed = true;
                                           f->Form_KeyDown(40);  // Down
                                         }
                                       });
    modViews::ImageMode(true);
    QObject::disconnect(connection);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(StatusText(), "Image load cancelled  ") << c.rate << " " << c.duringPreload;
    EXPECT_FALSE(ImageLoaded);
    EXPECT_EQ(Panel("ImageSize"), "  ");
    EXPECT_FALSE(modViews::IsLayoutBusy());
    EXPECT_TRUE(f->mnuFileRoot->isEnabled());
    EXPECT_TRUE(f->tolTop->Button("OpenDir")->Enabled());
  }
}

TEST_F(ImageModeTest, AReducedPictureLeftByACancelDoesNotCountAsLoaded) {
  // The key comes after the reduced load's last cancel test: the whole file is never loaded, so
  // what shows must not pass for the image (the editor would take it and could save it).
  WriteJpeg("big.jpg", 1600, 1200, 0, true);
  modRegistry::SetRegistry("Image", "Image Pre-Load Rate", 4);
  frmLumora* f = Prepare(0);
  QObject::connect(f->ImgXMain, &imaging::ImageView::Progress, f, [&](int percent, const QString&, bool&) {
    if (percent == 100 && f->ImgXMain->ImageInfo().ImageWidth() == 400) CancelRequested = true;
  });
  modViews::ImageMode(true);
  EXPECT_EQ(f->ImgXMain->ImageInfo().ImageWidth(), 400);
  EXPECT_FALSE(ImageLoaded);
  EXPECT_EQ(StatusText(), "Image load cancelled  ");
}

TEST_F(ImageModeTest, AListClickDuringTheLoadShowsTheNewlySelectedFile) {
  WriteJpeg("a_first.jpg", 1600, 1200, 0, true);
  WriteJpeg("b_second.jpg", 800, 600, qRgb(0, 0, 255));
  frmLumora* f = Prepare(0);
  bool clicked = false;
  QStringList statuses;
  QObject::connect(f->ImgXMain, &imaging::ImageView::Progress, f, [&](int percent, const QString&, bool&) {
    if (!clicked && percent >= 40 && percent < 100 && f->ImgXMain->IsEmpty()) {
      clicked = true;
      ClickList({1});
    }
  });
  modViews::LoadJPGs(true, true);
  ASSERT_TRUE(clicked);
  EXPECT_EQ(f->ImgXMain->ImageInfo().SourceFileName(), "b_second.jpg");
  EXPECT_EQ(f->ImgXMain->ImageInfo().ImageWidth(), 800);
  EXPECT_TRUE(ImageLoaded);
  EXPECT_EQ(StatusText(), "Image mode  ");
  EXPECT_TRUE(f->picMain->isVisible());
}

TEST_F(ImageModeTest, AFileThatFailsTheCheckLeavesTheViewEmptyAndTheMenusEnabled) {
  WriteText("broken.jpg");
  frmLumora* f = Prepare(0);
  s.ui.messages.clear();
  modViews::ImageMode(true);
  ASSERT_EQ(s.ui.MessageTexts().size(), 1);
  EXPECT_TRUE(s.ui.MessageTexts()[0].endsWith("broken.jpg is invalid."));
  EXPECT_TRUE(f->ImgXMain->IsEmpty());
  EXPECT_FALSE(modViews::IsLayoutBusy());
  EXPECT_TRUE(f->mnuFileRoot->isEnabled());
  EXPECT_TRUE(f->picMain->isVisible());
}

// A file whose header reads but whose picture does not decode leaves the view empty, and the
// "Status" panel says why once the load has rebuilt the panels; the next file's load says its own.
TEST_F(ImageModeTest, APictureThatDoesNotDecodeLeavesItsFailureInTheStatusPanel) {
  QByteArray bogus = views_testing::MakeJpeg(640, 480, qRgb(0, 0, 255));
  const qsizetype dht = bogus.indexOf(QByteArray("\xFF\xC4", 2));
  ASSERT_GT(dht, 0);
  for (int i = 0; i < 16; ++i) bogus[dht + 5 + i] = char(0xFF);  // more codes than a table holds
  ASSERT_TRUE(testing_support::WriteFile(Dir() + "a_bogus.jpg", bogus));
  WriteJpeg("b_sound.jpg", 640, 480);
  frmLumora* f = Prepare(0);
  s.ui.messages.clear();
  modViews::LoadJPGs(true, true);
  EXPECT_TRUE(f->ImgXMain->IsEmpty());
  EXPECT_FALSE(ImageLoaded);
  EXPECT_EQ(StatusText(), QString::fromLatin1(imaging::errors::kBadData) + "  ");
  EXPECT_EQ(Panel("ImageSize"), "");
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
  Select({1});
  modViews::UpdateSelected();
  modViews::LoadJPGs(true, true);
  EXPECT_TRUE(ImageLoaded);
  EXPECT_EQ(StatusText(), "Image mode  ");
}

TEST_F(ImageModeTest, AFileCutShortShowsWhatDecodesWithTheRestGrey) {
  const QByteArray whole = views_testing::MakeJpeg(640, 480, qRgb(0, 0, 255));
  const qsizetype data = testing_support::ScanDataStart(whole);
  ASSERT_GT(data, 0);
  ASSERT_TRUE(testing_support::WriteFile(Dir() + "cut.jpg", whole.left(data + (whole.size() - data) / 3)));
  frmLumora* f = Prepare(0);
  s.ui.messages.clear();
  modViews::ImageMode(true);
  EXPECT_TRUE(s.ui.MessageTexts().isEmpty()) << s.ui.MessageTexts().join("|").toStdString();
  EXPECT_TRUE(ImageLoaded);
  EXPECT_EQ(StatusText(), "Image load complete  ");
  const QImage& shown = f->ImgXMain->CurrentImage().Picture();
  ASSERT_EQ(shown.size(), QSize(640, 480));
  const QRgb top = shown.pixel(320, 0), bottom = shown.pixel(320, 479);
  EXPECT_LT(qRed(top), 8);
  EXPECT_GT(qBlue(top), 247);
  EXPECT_NEAR(qRed(bottom), 128, 1);
  EXPECT_NEAR(qGreen(bottom), 128, 1);
  EXPECT_NEAR(qBlue(bottom), 128, 1);
}

TEST_F(ImageModeTest, NothingSelectedLeavesBothViewsHidden) {
  WriteMany(3);
  frmLumora* f = OpenActive();
  Show({0, 1});
  ASSERT_EQ(ThumbnailCount, 2);
  Show({});
  EXPECT_FALSE(f->picMain->isVisible());
  EXPECT_FALSE(f->vsvThumbs->isVisible());
  EXPECT_EQ(ThumbnailCount, 0);
  EXPECT_EQ(StatusText(), "Image mode  ");
  EXPECT_FALSE(f->mnuMove->isEnabled());
}

// ---- the view-mode pop-up menu -----------------------------------------------------------------

TEST_F(ImageModeTest, ToolItemsSetTheToolTheCheckMarkAndTheSetting) {
  WriteJpeg("a.jpg", 640, 480);
  frmLumora* f = Prepare(0);
  struct Case {
    void (frmLumora::*handler)();
    int tool;
    QAction* frmLumora::*checked;
    const char* status;
  } cases[] = {
      {&frmLumora::mnuPopUpImagePan_Click, 2, &frmLumora::mnuPopUpImagePan, "Pan tool selected  "},
      {&frmLumora::mnuPopUpImageMagnifier_Click, 12, &frmLumora::mnuPopUpImageMagnifier, "Magnifier tool selected  "},
      {&frmLumora::mnuPopUpImageMagnifier_Click, 12, &frmLumora::mnuPopUpImageMagnifier, "Magnifier tool selected  "},
      {&frmLumora::mnuPopUpImageZoom_Click, 3, &frmLumora::mnuPopUpImageZoom, "Zoom tool selected  "},
  };
  for (const Case& c : cases) {
    (f->*c.handler)();
    EXPECT_EQ(f->ImgXMain->MouseTool(), c.tool);
    for (QAction* a : {f->mnuPopUpImageZoom, f->mnuPopUpImagePan, f->mnuPopUpImageMagnifier})
      EXPECT_EQ(a->isChecked(), a == f->*c.checked) << a->text().toStdString();
    EXPECT_EQ(modRegistry::GetRegistry("Main", "Cursor", 0, "Long").toInt(), c.tool);
    EXPECT_EQ(StatusText(), c.status);
  }
}

TEST_F(ImageModeTest, PanChosenIsTheToolOfTheNextStart) {
  WriteJpeg("a.jpg", 640, 480);
  frmLumora* f = Prepare(0);
  f->mnuPopUpImagePan_Click();
  CloseMain();
  frmLumora* g = Window();
  EXPECT_EQ(g->ImgXMain->MouseTool(), 2);
  EXPECT_TRUE(g->mnuPopUpImagePan->isChecked());
  EXPECT_EQ(modRegistry::GetRegistry("Main", "Cursor", "", "String").toString(), "2");
}

TEST_F(ImageModeTest, NormalAndFitLastOnlyForTheShownImage) {
  WriteJpeg("a_large.jpg", 2000, 1500, 0, true);
  WriteJpeg("b_large.jpg", 2000, 1500, 0, true);
  frmLumora* f = Prepare(0);
  modViews::ImageMode(true);
  EXPECT_LT(f->ImgXMain->ZoomFactor(), 0.5);
  f->mnuPopUpImageFit_Click();
  EXPECT_EQ(StatusText(), "Fit view  ");
  f->mnuPopUpImageNormal_Click();
  EXPECT_DOUBLE_EQ(f->ImgXMain->ZoomFactor(), 1.0);
  EXPECT_EQ(StatusText(), "Normal (1:1) view  ");
  f->mnuPopUpImageFit_Click();
  EXPECT_LT(f->ImgXMain->ZoomFactor(), 0.5);
  f->mnuPopUpImageNormal_Click();
  // Another file: shown by the sizing rules again, not at 1:1.
  Show({1});
  EXPECT_EQ(f->ImgXMain->ImageInfo().SourceFileName(), "b_large.jpg");
  EXPECT_TRUE(f->ImgXMain->AutoZoom());
  EXPECT_LT(f->ImgXMain->ZoomFactor(), 0.5);
}

TEST_F(ImageModeTest, FullScreenShowsItsStatusWhileOpenAndAfter) {
  WriteJpeg("a.jpg", 640, 480);
  frmLumora* f = Prepare(0);
  modViews::ImageMode(true);
  QString whileOpen;
  QTimer closer;
  CloseFullScreenWhenOpen(closer, whileOpen);
  f->mnuPopUpFullScreen_Click();
  EXPECT_EQ(whileOpen, "Full screen mode  ");
  EXPECT_EQ(StatusText(), "Full screen complete  ");
  EXPECT_EQ(f->ImgXMain->ImageInfo().SourceFileName(), "a.jpg");
  EXPECT_FALSE(f->ImgXMain->IsEmpty());
}

}  // namespace
