// The main window with camera files: a phone portrait shown upright in image mode and in its
// thumbnail, measured as shown; small files' thumbnails sharp; the rotate question's word on
// trimmed edges; a picture shown 1:1 laid out anew after its turn.

#include <QTransform>
#include <cmath>

#include "browser/ThumbnailLoader.h"
#include "browser/ViewsFixture.h"
#include "browser/frmLumora.h"
#include "platform/ImagingFixtures.h"
#include "platform/imaging/Codec.h"
#include "shell/modEXIF.h"
#include "support/Fakes.h"

using views_testing::ViewsTest;

namespace {

const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255), kWhite = qRgb(255, 255, 255);
const QString kCrLf = QStringLiteral("\r\n");

// Four flat quarters (red, green / blue, white as stored), 4:4:4 so that colours stay flat.
QByteArray Quarters(int w, int h) {
  std::vector<unsigned char> px(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const QRgb c = y < h / 2 ? (x < w / 2 ? kRed : kGreen) : (x < w / 2 ? kBlue : kWhite);
      unsigned char* p = &px[(size_t(y) * w + x) * 3];
      p[0] = (unsigned char)qRed(c), p[1] = (unsigned char)qGreen(c), p[2] = (unsigned char)qBlue(c);
    }
  return testing_support::EncodeJpeg(px, w, h, TJPF_RGB, TJSAMP_444, 95);
}

QByteArray WithOrientation(const QByteArray& jpeg, int o) {
  return fixtures::WithExif(jpeg, [o](Exiv2::ExifData& e) {
    e["Exif.Image.Make"] = "Phone";
    e["Exif.Image.Orientation"] = uint16_t(o);
  });
}

bool Near(QRgb a, QRgb b, int tol = 24) {
  return std::abs(qRed(a) - qRed(b)) <= tol && std::abs(qGreen(a) - qGreen(b)) <= tol && std::abs(qBlue(a) - qBlue(b)) <= tol;
}

// Orientation 6 shows the stored picture turned a quarter clockwise: blue top left, red top
// right, white bottom left, green bottom right.
void ExpectPortraitUpright(const QImage& img, const char* what) {
  const int w = img.width(), h = img.height();
  ASSERT_LT(w, h) << what;
  EXPECT_TRUE(Near(img.pixel(w / 4, h / 4), kBlue)) << what;
  EXPECT_TRUE(Near(img.pixel(3 * w / 4, h / 4), kRed)) << what;
  EXPECT_TRUE(Near(img.pixel(w / 4, 3 * h / 4), kWhite)) << what;
  EXPECT_TRUE(Near(img.pixel(3 * w / 4, 3 * h / 4), kGreen)) << what;
}

class OrientedViewsTest : public ViewsTest {
 protected:
  QString WriteFile(const QString& name, const QByteArray& data) {
    EXPECT_TRUE(testing_support::WriteFile(Dir() + name, data));
    return Dir() + name;
  }
  frmLumora* ShowImage(int row) {
    frmLumora* f = OpenActive();
    f->picMain->setGeometry(0, 0, 1000, 700);
    Select({row});
    modViews::UpdateSelected();
    modViews::ImageMode(true);
    return f;
  }
};

}  // namespace

TEST_F(OrientedViewsTest, APhonePortraitIsShownUprightMeasuredAndPlacedAsShown) {
  const QString path = WriteFile("portrait.jpg", WithOrientation(Quarters(640, 480), 6));
  modRegistry::SetRegistry("Image", "Select View", 0);
  frmLumora* f = ShowImage(0);
  ASSERT_TRUE(ImageLoaded);
  // 1:1 in the middle of the 1000 x 700 box, as a 480 x 640 picture.
  EXPECT_EQ(f->ImgXMain->geometry(), QRect(260, 30, 480, 640));
  ExpectPortraitUpright(f->ImgXMain->CurrentImage().Picture(), "image mode");
  // The readouts speak of the picture as shown: its size, and the colour at a shown point.
  f->ImgXMain_MouseMovePixel(0, 0, 10, 600);
  EXPECT_EQ(Panel("ImageSize"), "480x640, 1000x700, 1.00X  ");
  EXPECT_EQ(Panel("ImageCoordinates"), "10,600  ");
  EXPECT_TRUE(Panel("PixelValue").startsWith("25")) << Panel("PixelValue").toStdString();  // white, bottom left as shown
  // So does the EXIF balloon.
  EXPECT_EQ(modEXIF::GetEXIF(path).Dimensions, "480 x 640");
}

TEST_F(OrientedViewsTest, APhonePortraitsThumbnailIsUpright) {
  const QString a = WriteFile("a_portrait.jpg", WithOrientation(Quarters(1280, 960), 6));
  WriteFile("b_plain.jpg", Quarters(1280, 960));
  frmLumora* f = OpenActive();
  Show({0, 1});
  ASSERT_EQ(ThumbnailCount, 2);
  const QImage portrait = f->imgXThumbnail[1]->CurrentImage().Picture();
  ExpectPortraitUpright(portrait, "thumbnail");
  EXPECT_EQ(portrait.height(), ThumbnailGrid::PictureBox().height());
  EXPECT_GT(f->imgXThumbnail[2]->CurrentImage().Picture().width(), f->imgXThumbnail[2]->CurrentImage().Picture().height());
  // The thumbnail's size readout names the picture as shown.
  f->ImgXThumbnail_MouseMove(1);
  EXPECT_TRUE(Panel("ImageSize").startsWith(" 1: 960x1280, ")) << Panel("ImageSize").toStdString();
  (void)a;
}

TEST_F(OrientedViewsTest, ASmallFilesThumbnailIsAsSharpAsASmoothScaleOfTheWholePicture) {
  // A photo-like 320 x 240 picture: smooth light and shapes with edges.
  std::vector<unsigned char> px(320 * 240 * 3);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      unsigned char* p = &px[(size_t(y) * 320 + x) * 3];
      const double d = std::hypot(x - 120.0, y - 100.0);
      p[0] = (unsigned char)std::clamp(int(128 + 100 * std::sin(x / 9.0) * std::cos(y / 13.0)), 0, 255);
      p[1] = (unsigned char)(d < 60 ? 220 : 40 + y / 2);
      p[2] = (unsigned char)((x / 20 + y / 20) % 2 ? 200 : 60);
    }
  const QString path = WriteFile("small.jpg", testing_support::EncodeJpeg(px, 320, 240, TJPF_RGB, TJSAMP_420, 95));
  // The grid's usual 150-pixel thumbnails: the picture is shown at 150 x 113.
  browser::ThumbnailLoader loader({path}, QSize(150, 150), 1, 1);
  const QImage thumb = loader.Take(0);
  ASSERT_EQ(thumb.size(), QSize(150, 113));
  const QImage reference = imaging::DecodeJpegFile(path, 1)
                               .scaled(thumb.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               .convertToFormat(QImage::Format_RGB32);
  double squares = 0;
  for (int y = 0; y < thumb.height(); ++y)
    for (int x = 0; x < thumb.width(); ++x) {
      const QRgb a = thumb.pixel(x, y), b = reference.pixel(x, y);
      for (int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)}) squares += double(d) * d;
    }
  const double mse = squares / (3.0 * thumb.width() * thumb.height());
  const double psnr = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
  EXPECT_GT(psnr, 30.0);
}

TEST_F(OrientedViewsTest, TheRotateQuestionSaysWhenAnEdgeIsCut) {
  WriteFile("a_whole.jpg", Quarters(640, 480));
  WriteFile("b_partial.jpg", Quarters(450, 600));
  // An upright 450 x 600 file turned right keeps its edge (600 rows are whole blocks); turned
  // left it loses two columns. A file stored 600 x 450 that shows upright by orientation 6 is
  // the same picture as shown, but its stored rows are what a turn moves.
  WriteFile("c_oriented.jpg", WithOrientation(Quarters(600, 450), 6));
  frmLumora* f = OpenActive();
  const QString lossless = "This operation is lossless.";
  const QString cut = "Files whose size is not a whole number of JPEG blocks lose up to 15 pixels at the edge.";
  struct Case {
    std::initializer_list<int> rows;
    bool right;
    bool warns;
  } cases[] = {{{0}, true, false}, {{0}, false, false}, {{1}, true, false}, {{1}, false, true},
               {{0, 1}, false, true}, {{2}, true, true}, {{2}, false, false}};
  for (const Case& c : cases) {
    Select(c.rows);
    modViews::UpdateSelected();
    s.ui.messages.clear();
    s.ui.answers = {ui::Answer::Cancel};
    if (c.right) f->mnuRotateRight_Click();
    else f->mnuRotateLeft_Click();
    ASSERT_EQ(s.ui.messages.size(), 1u);
    const QString text = s.ui.messages[0].text;
    EXPECT_TRUE(text.contains(lossless));
    EXPECT_EQ(text.endsWith(kCrLf + cut), c.warns) << text.toStdString() << (c.right ? " right" : " left");
  }
}

TEST_F(OrientedViewsTest, APictureShownOneToOneIsLaidOutAnewAfterItsTurn) {
  const QString path = WriteFile("a.jpg", Quarters(450, 600));
  modRegistry::SetRegistry("Image", "Select View", 0);
  modRegistry::SetRegistry("General", "Confirm Rotate", false);
  frmLumora* f = ShowImage(0);
  ASSERT_EQ(f->ImgXMain->geometry(), QRect(275, 50, 450, 600));
  f->mnuRotateLeft_Click();
  ASSERT_EQ(StatusText(), "Rotate Left complete  ");
  int w = 0, h = 0, kind = 0;
  f->ImgXMain->Utilities().GetImageInfo(path, w, h, kind);
  ASSERT_EQ(QSize(w, h), QSize(600, 448));  // the two partial columns were cut
  // The picture as the file now holds it, 1:1 in the middle of the box.
  EXPECT_EQ(f->ImgXMain->geometry(), QRect(200, 126, 600, 448));
  EXPECT_DOUBLE_EQ(f->ImgXMain->ZoomFactor(), 1.0);
  const QImage shown = f->ImgXMain->CurrentImage().Picture();
  EXPECT_EQ(shown.size(), QSize(600, 448));
  const QImage file = imaging::DecodeJpegFile(path, 1);
  for (const QPoint p : {QPoint(5, 5), QPoint(594, 5), QPoint(5, 442), QPoint(594, 442)})
    EXPECT_TRUE(Near(shown.pixel(p), file.pixel(p))) << p.x() << "," << p.y();
}
