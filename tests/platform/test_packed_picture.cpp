// A picture given to a page document packed as a JPEG already: drawn where and as the same
// picture given as pixels is drawn, whether the page is painted small on the pane (unpacked only
// as far as the paint shows) or at the printer's resolution (unpacked whole); and the packing
// itself, the same bytes however many pictures a thread packed before.

#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>
#include <turbojpeg.h>

#include "platform/imaging/Codec.h"
#include "platform/imaging/PackedPicture.h"
#include "platform/print/PreviewDocument.h"

namespace {

// Four coloured quarters, so that a misplaced, turned or cut picture shows.
QImage Quarters(int w, int h) {
  const QColor c[] = {QColor(220, 30, 30), QColor(30, 200, 30), QColor(30, 30, 220), QColor(230, 220, 40)};
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixelColor(x, y, c[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)]);
  return img;
}

QImage Paint(const print::PreviewDocument& doc, int size) {
  QImage img(size, size, QImage::Format_RGB32);
  img.fill(Qt::black);
  QPainter p(&img);
  doc.PaintPage(p, 1, QRectF(0, 0, size, size));
  return img;
}

double MeanDifference(const QImage& a, const QImage& b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * a.width() * a.height());
}

TEST(PackedPicture, PaintsAsThePictureItHolds) {
  // A 2 x 1 inch picture at 600 per inch in a 2 x 2 inch box of a 4 x 4 inch page.
  const QImage picture = Quarters(1200, 600);
  const QByteArray jpeg = print::PackPicture(picture, 94);
  ASSERT_FALSE(jpeg.isEmpty());
  const QImage unpacked = imaging::DecodeJpeg(jpeg);
  ASSERT_EQ(unpacked.size(), picture.size());
  const QRectF box(1, 1, 2, 2);
  print::PreviewDocument packed, pixels;
  for (print::PreviewDocument* doc : {&packed, &pixels}) {
    doc->Start(QSizeF(4, 4));
    doc->AddRectangle(QRectF(0, 0, 4, 4), Qt::white);
  }
  packed.AddPackedPicture(jpeg, picture.size(), box, Qt::yellow);
  pixels.AddPicture(unpacked, box, Qt::yellow, 600);
  const print::PreviewItem& item = packed.Page(1).items[1];
  EXPECT_TRUE(item.picture.isNull());
  EXPECT_EQ(item.packed, jpeg);
  EXPECT_EQ(item.packedPixels, picture.size());
  EXPECT_EQ(packed.PictureBytes(), 0u);
  // Pages painted from a thumbnail of the pane to the printer's full resolution.
  for (int size : {100, 300, 700, 2400}) {
    SCOPED_TRACE(size);
    const QImage a = Paint(packed, size), b = Paint(pixels, size);
    EXPECT_LT(MeanDifference(a, b), 2.0);
    const double dpi = size / 4.0;
    auto at = [&](const QImage& img, double x, double y) { return img.pixelColor(int(x * dpi), int(y * dpi)); };
    // The box's background above the picture, the quarters in place.
    EXPECT_EQ(at(a, 2, 1.2), QColor(Qt::yellow));
    EXPECT_LT(std::abs(at(a, 1.5, 1.75).red() - 220), 24);
    EXPECT_LT(std::abs(at(a, 2.5, 2.25).green() - 220), 24);
  }
}

// A picture packed at a printer's resolution with the pane's own picture of it: a paint of the pane
// (no more pixels than that picture holds) draws the pane's picture and never unpacks the large
// one; a paint finer than it (a print) unpacks the JPEG. The two are told apart by colour.
TEST(PackedPicture, ThePaneDrawsItsOwnPictureAndAPrintThePackedOne) {
  // A 2 x 2 inch picture at 600 per inch (packed, green) and at 96 per inch (the pane's, red).
  QImage printer(1200, 1200, QImage::Format_RGB32), pane(192, 192, QImage::Format_RGB32);
  printer.fill(QColor(30, 200, 30));
  pane.fill(QColor(220, 30, 30));
  const QByteArray jpeg = print::PackPicture(printer, 90);
  ASSERT_FALSE(jpeg.isEmpty());
  print::PreviewDocument doc;
  doc.Start(QSizeF(4, 4));
  doc.AddPackedPicture(jpeg, printer.size(), QRectF(1, 1, 2, 2), Qt::white, pane);
  EXPECT_EQ(doc.Page(1).items[0].shownPicture.size(), pane.size());
  EXPECT_EQ(doc.PictureBytes(), 0u);
  const struct {
    int size;      // the page's side in pixels
    bool printed;  // finer than the pane's picture: the packed one is painted
  } cases[] = {{100, false}, {300, false}, {384, false}, {800, true}, {2400, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const QImage img = Paint(doc, c.size);
    const QColor mid = img.pixelColor(c.size / 2, c.size / 2);
    if (c.printed) {
      EXPECT_GT(mid.green(), 150);
      EXPECT_LT(mid.red(), 80);
    } else {
      EXPECT_GT(mid.red(), 150);
      EXPECT_LT(mid.green(), 80);
    }
  }
}

// The compressor each thread keeps for small pictures writes the very bytes TurboJPEG writes for
// them into memory of its own, picture after picture of other sizes and settings, and a picture
// too large for its room is encoded all the same.
TEST(PackedPicture, TheKeptCompressorWritesWhatTurboJpegWrites) {
  const auto reference = [](const QImage& p, int quality, bool fullColour) {
    tjhandle h = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(h, p.constBits(), p.width(), int(p.bytesPerLine()), p.height(), TJPF_BGRX, &out, &size,
                               fullColour ? TJSAMP_444 : TJSAMP_420, quality, 0);
    QByteArray bytes = rc == 0 ? QByteArray(reinterpret_cast<const char*>(out), qsizetype(size)) : QByteArray();
    tjFree(out);
    tjDestroy(h);
    return bytes;
  };
  const struct {
    QSize size;
    int quality;
    bool fullColour;
  } cases[] = {{{144, 108}, 92, true}, {{37, 61}, 75, false}, {{1000, 700}, 92, true},
               {{144, 108}, 92, true}, {{3, 2}, 100, true},   {{640, 480}, 50, false}};
  for (const auto& c : cases) {
    const QImage picture = Quarters(c.size.width(), c.size.height());
    const QByteArray ours = imaging::EncodeJpeg(picture, c.quality, c.fullColour);
    ASSERT_FALSE(ours.isEmpty()) << c.size.width() << "x" << c.size.height();
    EXPECT_EQ(ours, reference(picture, c.quality, c.fullColour)) << c.size.width() << "x" << c.size.height();
    const imaging::PackedPicture packed = imaging::PackedPicture::Pack(picture);
    EXPECT_EQ(packed.size, c.size);
    EXPECT_EQ(packed.Unpack().size(), c.size);
  }
}

}  // namespace
