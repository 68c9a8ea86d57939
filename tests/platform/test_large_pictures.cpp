// Photographs of today's cameras, from 100 to 400 megapixels, through the paths that read them:
// the header probe, the list's reading, the thumbnail, the reduced decode a view shows, the
// stand-in a view lays out in the whole picture's pixels, and the lossless turn. A header that
// claims a large picture over a few bytes is refused before any memory is asked for, and a
// picture that does not fit in the memory left fails as such (errors::kNoMemory), never as a bad
// file. The pictures are flat (FlatJpeg): valid files of a few megabytes, made in milliseconds.

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/ImagingFixtures.h"
#include "platform/imaging/Codec.h"
#include "platform/imaging/FitSize.h"
#include "platform/imaging/ImageObject.h"
#include "platform/imaging/ImageView.h"
#include "platform/os/Memory.h"

using namespace imaging;

namespace {

struct Camera {
  const char* name;
  int width, height;
};

// 102 MP: a 100-megapixel medium-format camera; 108 MP and 200 MP: phones; 400 MP: a
// multi-shot camera.
const Camera kCameras[] = {
    {"102MP", 11648, 8736},
    {"108MP", 12000, 9000},
    {"200MP", 16320, 12240},
    {"400MP", 23200, 17400},
};

class LargePictureTest : public fixtures::FolderTest {
 protected:
  void TearDown() override { os::SetAvailableBytesForTests(-1); }
};

using fixtures::FailureOf;

bool MidGrey(const QImage& picture) {
  const QRgb c = picture.pixel(picture.width() / 2, picture.height() / 2);
  return std::abs(qRed(c) - 128) <= 1 && std::abs(qGreen(c) - 128) <= 1 && std::abs(qBlue(c) - 128) <= 1;
}

}  // namespace

TEST_F(LargePictureTest, EveryCameraSizeIsProbedListedThumbnailedAndShownReduced) {
  for (const Camera& c : kCameras) {
    SCOPED_TRACE(c.name);
    // Orientation 6, as a phone's portrait shot: the picture is shown turned.
    const QString path = Write(QString::fromLatin1(c.name) + ".jpg", testing_support::FlatJpeg(c.width, c.height, true, false, 6));
    const HeaderInfo h = ProbeJpegFile(path);
    EXPECT_EQ(h.width, c.width);
    EXPECT_EQ(h.height, c.height);
    EXPECT_EQ(h.kind, 1);
    EXPECT_GT(MinimumDataBytes(h), 0);

    const JpegFileRead listed = ReadJpegFile(path);
    EXPECT_TRUE(listed.isJpeg);
    EXPECT_EQ(listed.header.shownWidth(), c.height);

    ImageObject probe;
    int w = 0, h2 = 0, kind = 0;
    probe.Utilities().GetImageInfo(path, w, h2, kind);
    EXPECT_EQ(QSize(w, h2), QSize(c.height, c.width));
    EXPECT_EQ(kind, 1);

    const QImage thumbnail = DecodeJpegFileToBox(path, 144, 144);
    EXPECT_EQ(thumbnail.size(), FitInBox(c.height, c.width, 144, 144));
    EXPECT_TRUE(MidGrey(thumbnail));

    // A view of 1000 x 700 device pixels shows it from the largest reduction that covers it.
    const int scale = ReductionToCover(c.height, c.width, 1000, 700);
    EXPECT_EQ(scale, 8);
    ImageObject shown;
    shown.Loader().LoadFileStandIn(path, scale, kNoUndo);
    EXPECT_EQ(shown.PictureSize(), QSize((c.height + 7) / 8, (c.width + 7) / 8));
    EXPECT_EQ(shown.StandsFor(), QSize(c.height, c.width));
    EXPECT_EQ(shown.ShownSize(), QSize(c.height, c.width));
    EXPECT_TRUE(MidGrey(shown.Picture()));
  }
}

TEST_F(LargePictureTest, EveryCameraSizeTurnsLosslessly) {
  for (const Camera& c : kCameras) {
    SCOPED_TRACE(c.name);
    const QString path = Write(QString::fromLatin1(c.name) + ".jpg", testing_support::FlatJpeg(c.width, c.height));
    ImageObject obj;
    obj.Utilities().LosslessTransform(path, path, kTransformRotate90);
    const HeaderInfo turned = ProbeJpegFile(path);
    // Turned, less the partial blocks of the edge that moves to the left (4:2:0 codes 16 x 16).
    EXPECT_EQ(turned.width, c.height - c.height % 16);
    EXPECT_EQ(turned.height, c.width);
    EXPECT_TRUE(MidGrey(DecodeJpegFile(path, 8)));
  }
}

TEST_F(LargePictureTest, AHeaderClaimingAHugePictureOverAFewBytesIsRefusedBeforeAnyMemoryIsAsked) {
  // With no memory to give, any picture's memory asked for fails as such: a refusal as
  // incomplete shows that none was asked for first.
  os::SetAvailableBytesForTests(0);
  const QByteArray small = testing_support::FlatJpeg(64, 64);
  const QByteArray smallProgressive = testing_support::FlatJpeg(64, 64, true, true);
  const QByteArray smallGrey = testing_support::FlatJpeg(64, 64, false);
  struct Case {
    const char* name;
    QByteArray data;
    const char* error;
  } cases[] = {
      {"claims_65500.jpg", testing_support::ClaimSize(small, 65500, 65500), errors::kTruncated},
      {"claims_65500_progressive.jpg", testing_support::ClaimSize(smallProgressive, 65500, 65500), errors::kTruncated},
      {"claims_65500_grey.jpg", testing_support::ClaimSize(smallGrey, 65500, 65500), errors::kTruncated},
      {"claims_5000.jpg", testing_support::ClaimSize(small, 5000, 5000), errors::kTruncated},
      {"claims_400MP.jpg", testing_support::ClaimSize(small, 23200, 17400), errors::kTruncated},
      {"claims_65535.jpg", testing_support::ClaimSize(small, 65535, 65535), errors::kTooLarge},
      {"claims_65501_wide.jpg", testing_support::ClaimSize(small, 65501, 8), errors::kTooLarge},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const QString path = Write(k.name, k.data);
    EXPECT_EQ(FailureOf([&] { ProbeJpegFile(path, false); }), k.error);
    EXPECT_FALSE(ReadJpegFile(path).isJpeg);
    ImageObject obj;
    int w, h, kind;
    EXPECT_EQ(FailureOf([&] { obj.Utilities().GetImageInfo(path, w, h, kind); }), k.error);
    EXPECT_EQ(FailureOf([&] { obj.Loader().LoadFile(path, 0, kNoUndo); }), k.error);
    EXPECT_EQ(FailureOf([&] { obj.Loader().LoadFileReduced(path, 8, kNoUndo); }), k.error);
    EXPECT_EQ(FailureOf([&] { (void)DecodeJpegFileToBox(path, 144, 144); }), k.error);
    EXPECT_EQ(FailureOf([&] { (void)DecodeJpeg(k.data, 8); }), k.error);
    EXPECT_EQ(FailureOf([&] { obj.Utilities().LosslessTransform(path, path, kTransformRotate90); }), k.error);
    EXPECT_EQ(fixtures::ReadBytes(path), k.data);
  }
  // A claim within 16 megapixels needs no proof: it shows grey below what its data hold, as any
  // file cut short does.
  const QString modest = Write("claims_4096.jpg", testing_support::ClaimSize(small, 4096, 4096));
  os::SetAvailableBytesForTests(-1);
  EXPECT_EQ(DecodeJpegFile(modest, 8).size(), QSize(512, 512));
}

TEST_F(LargePictureTest, AReducedDecodeTakesTheMemoryOfWhatItShows) {
  // 108 megapixels: 432 MB decoded whole, 6.75 MB at an eighth.
  const QString path = Write("108MP.jpg", testing_support::FlatJpeg(12000, 9000));
  os::SetAvailableBytesForTests(int64_t(64) << 20);
  EXPECT_EQ(DecodeJpegFile(path, 8).size(), QSize(1500, 1125));
  EXPECT_EQ(DecodeJpegFileToBox(path, 144, 144).size(), QSize(144, 108));
  ImageObject obj;
  obj.Loader().LoadFileStandIn(path, 8, kNoUndo);
  EXPECT_TRUE(obj.IsStandIn());
  // Whole, it does not fit.
  const QString failure = FailureOf([&] { obj.Loader().LoadFile(path, 0, kNoUndo); });
  EXPECT_EQ(failure, errors::kNoMemory);
  EXPECT_TRUE(IsMemoryFailure(failure));
  EXPECT_TRUE(obj.IsEmpty());
}

TEST_F(LargePictureTest, APictureThatDoesNotFitInMemoryFailsAsSuchInEveryPath) {
  // 12 megapixels, 48 MB whole; the coefficients of a progressive one take 36 MB.
  const QString sequential = Write("s.jpg", testing_support::FlatJpeg(4000, 3000));
  const QString progressive = Write("p.jpg", testing_support::FlatJpeg(4000, 3000, true, true));
  os::SetAvailableBytesForTests(int64_t(32) << 20);
  ImageObject obj;
  EXPECT_EQ(FailureOf([&] { obj.Loader().LoadFile(sequential, 0, kNoUndo); }), errors::kNoMemory);
  EXPECT_EQ(FailureOf([&] { obj.Loader().LoadFileReduced(sequential, 2, kNoUndo); }), QString());
  // A progressive picture holds its coefficients whole whatever the reduction.
  EXPECT_EQ(FailureOf([&] { obj.Loader().LoadFileReduced(progressive, 8, kNoUndo); }), errors::kNoMemory);
  EXPECT_EQ(FailureOf([&] { (void)DecodeJpegFileToBox(progressive, 144, 144); }), errors::kNoMemory);
  EXPECT_EQ(FailureOf([&] { obj.Utilities().LosslessTransform(progressive, progressive, kTransformRotate90); }),
            errors::kNoMemory);
  EXPECT_EQ(FailureOf([&] { (void)JpegDamage(fixtures::ReadBytes(progressive)); }), errors::kNoMemory);
  // A sequential turn holds its coefficients packed: it fits.
  EXPECT_EQ(FailureOf([&] { obj.Utilities().LosslessTransform(sequential, sequential, kTransformRotate90); }),
            QString());
  // A blank picture or a resize beyond the memory left.
  EXPECT_EQ(FailureOf([&] { obj.Loader().CreateBlank(4000, 3000, ColorObject{}); }), errors::kNoMemory);
  // With the memory there, all of it works.
  os::SetAvailableBytesForTests(-1);
  EXPECT_EQ(FailureOf([&] { obj.Loader().LoadFileReduced(progressive, 8, kNoUndo); }), QString());
  EXPECT_EQ(obj.PictureSize(), QSize(500, 375));
}

TEST_F(LargePictureTest, AStandInEnlargedBeyondItsPixelsNamesNoColourAndGoesBackToTheLayoutItHeld) {
  const QString path = Write("big.jpg", testing_support::FlatJpeg(4000, 3000));
  ImageView view;
  view.resize(400, 300);
  view.show();
  view.Loader().LoadFileStandIn(path, 8, kNoUndo);  // 500 x 375
  // Zoomed and scrolled, still within its pixels (an eighth holds a zoom of 0.125).
  view.SetZoomFactor(0.125);
  view.SetScrollX(200);
  view.SetScrollY(100);
  ASSERT_TRUE(view.PixelsSuffice());
  const double scrollX = view.ScrollX(), scrollY = view.ScrollY();
  ASSERT_GT(scrollX, 0);
  EXPECT_EQ(view.ShownPixel(2000, 1500).Red, 128);
  // At 1:1 each of its pixels covers eight by eight of the picture's: none of their colours.
  view.SetZoomFactor(1.0);
  view.SetScrollX(1500);
  EXPECT_THROW(view.ShownPixel(2000, 1500), ImagingError);
  view.ReturnToHeldLayout();
  EXPECT_FALSE(view.AutoZoom());
  EXPECT_DOUBLE_EQ(view.ZoomFactor(), 0.125);
  EXPECT_DOUBLE_EQ(view.ScrollX(), scrollX);
  EXPECT_DOUBLE_EQ(view.ScrollY(), scrollY);
  EXPECT_TRUE(view.PixelsSuffice());
  EXPECT_EQ(view.ShownPixel(2000, 1500).Red, 128);
  // A new picture, shown at 1:1 from the start, goes back to the fit.
  view.Eraser().ClearImage(kNoUndo);
  view.SetZoomFactor(1.0);
  view.Loader().LoadFileStandIn(path, 8, kNoUndo);
  ASSERT_FALSE(view.PixelsSuffice());
  view.ReturnToHeldLayout();
  EXPECT_TRUE(view.AutoZoom());
  EXPECT_DOUBLE_EQ(view.ZoomFactor(), 0.1);
}

TEST_F(LargePictureTest, AStandInIsLaidOutAndNamedInTheWholePicturesPixels) {
  const QString path = Write("big.jpg", testing_support::FlatJpeg(4000, 3000));
  ImageView view;
  view.resize(400, 300);
  view.show();
  QSignalSpy wanted(&view, &ImageView::DetailWanted);
  view.Loader().LoadFileStandIn(path, 8, kNoUndo);
  EXPECT_EQ(view.CurrentImage().PictureSize(), QSize(500, 375));
  EXPECT_DOUBLE_EQ(view.ZoomFactor(), 0.1);
  EXPECT_EQ(view.ImageRect(), QRectF(0, 0, 400, 300));
  EXPECT_EQ(view.ViewToImage(QPointF(200, 150)), QPointF(2000, 1500));
  EXPECT_TRUE(view.PixelsSuffice());
  EXPECT_EQ(view.ShownPixel(3999, 2999).Red, 128);
  EXPECT_THROW(view.ShownPixel(4000, 0), ImagingError);
  QApplication::processEvents();
  EXPECT_EQ(wanted.count(), 0);
  // 1:1 shows more than the stand-in holds: the owner is told once, from the event loop.
  view.SetZoomFactor(1.0);
  EXPECT_FALSE(view.PixelsSuffice());
  EXPECT_EQ(wanted.count(), 0);
  QApplication::processEvents();
  ASSERT_EQ(wanted.count(), 1);
  EXPECT_TRUE(wanted[0][0].toBool()) << "only the whole picture serves 1:1";
  view.repaint();  // painted from the pixels it has meanwhile
  // The whole picture keeps the layout.
  view.SetScrollX(1000);
  view.Loader().LoadFile(path, 0, kNoUndo);
  EXPECT_FALSE(view.CurrentImage().IsStandIn());
  EXPECT_TRUE(view.PixelsSuffice());
  EXPECT_DOUBLE_EQ(view.ZoomFactor(), 1.0);
  EXPECT_DOUBLE_EQ(view.ScrollX(), 1000);
  // A quarter turn turns the stand-in with its pixels.
  view.Loader().LoadFileStandIn(path, 4, kNoUndo);
  view.Geometry().RotateImage(90);
  EXPECT_EQ(view.CurrentImage().StandsFor(), QSize(3000, 4000));
  EXPECT_EQ(view.CurrentImage().PictureSize(), QSize(750, 1000));
  // Any other change of the pixels ends it.
  view.Geometry().CropImage(0, 0, 100, 100);
  EXPECT_FALSE(view.CurrentImage().IsStandIn());
}
