// The reduced copy a view shows of a large picture, made while the picture decodes: for every
// orientation it is the block mean of the upright picture, held against a slow reference that
// turns pixel by pixel from the orientation's definition; the load keeps it only while the
// picture is the one it shows, and the view paints from it.

#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>
#include <functional>
#include <utility>

#include "platform/ImagingFixtures.h"
#include "platform/imaging/Codec.h"
#include "platform/imaging/ImageObject.h"
#include "platform/imaging/ImageView.h"
#include "platform/imaging/Orientation.h"
#include "platform/imaging/ReducedCopy.h"

using namespace imaging;

namespace {

// A stored picture whose every pixel differs from its neighbours in each channel.
QImage Stored(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb((x * 37 + y * 11) & 255, (x * 5 + y * 71) & 255, (x * y + 3 * x) & 255));
  return img;
}

// The upright picture, pixel by pixel from where the orientation puts the stored row 0 and
// column 0 (1 as stored, 2 mirrored, 3 half turn, 4 upside down, 5 transposed, 6 a quarter
// clockwise, 7 transverse, 8 a quarter anticlockwise).
QImage ReferenceUpright(const QImage& s, int o) {
  const int w = s.width(), h = s.height();
  const bool swaps = o >= 5;
  QImage out(swaps ? h : w, swaps ? w : h, QImage::Format_RGB32);
  for (int Y = 0; Y < out.height(); ++Y)
    for (int X = 0; X < out.width(); ++X) {
      QPoint from;
      switch (o) {
        case 2: from = {w - 1 - X, Y}; break;
        case 3: from = {w - 1 - X, h - 1 - Y}; break;
        case 4: from = {X, h - 1 - Y}; break;
        case 5: from = {Y, X}; break;
        case 6: from = {Y, h - 1 - X}; break;
        case 7: from = {w - 1 - Y, h - 1 - X}; break;
        case 8: from = {w - 1 - Y, X}; break;
        default: from = {X, Y}; break;
      }
      out.setPixel(X, Y, s.pixel(from));
    }
  return out;
}

// Each copy pixel the rounded mean of its block of the upright picture: the columns X with
// X * copyWidth / width equal to its column, the rows likewise.
QImage ReferenceReduction(const QImage& upright, const QSize& size) {
  const int W = upright.width(), H = upright.height();
  std::vector<int64_t> sums(size_t(size.width()) * size.height() * 4, 0);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      const int u = int(int64_t(X) * size.width() / W), v = int(int64_t(Y) * size.height() / H);
      int64_t* s = &sums[(size_t(v) * size.width() + u) * 4];
      const QRgb p = upright.pixel(X, Y);
      s[0] += qRed(p), s[1] += qGreen(p), s[2] += qBlue(p), s[3] += 1;
    }
  QImage out(size, QImage::Format_RGB32);
  for (int v = 0; v < size.height(); ++v)
    for (int u = 0; u < size.width(); ++u) {
      const int64_t* s = &sums[(size_t(v) * size.width() + u) * 4];
      const int64_t n = s[3];
      out.setPixel(u, v, qRgb(int((s[0] + n / 2) / n), int((s[1] + n / 2) / n), int((s[2] + n / 2) / n)));
    }
  return out;
}

// The stored picture fed to a copy in bands of `band` rows.
QImage Reduce(const QImage& stored, int o, const QSize& size, int band) {
  ReducedCopy copy(stored.width(), stored.height(), o, size);
  if (!copy.Ok()) return QImage();
  std::vector<const uint8_t*> rows(static_cast<size_t>(band), nullptr);
  for (int y0 = 0; y0 < stored.height(); y0 += band) {
    const int n = std::min(band, stored.height() - y0);
    for (int k = 0; k < n; ++k) rows[size_t(k)] = stored.constScanLine(y0 + k);
    copy.Add(y0, n, rows.data());
  }
  return copy.Take();
}

QByteArray TurnedFile(const QByteArray& stored, int orientation) {
  return fixtures::WithExif(stored, [&](Exiv2::ExifData& e) { e["Exif.Image.Orientation"] = uint16_t(orientation); });
}

}  // namespace

TEST(ReducedCopy, EveryOrientationGivesTheBlockMeansOfTheUprightPicture) {
  struct Case {
    QSize stored;
    QSize copy;  // upright
    int band;
  };
  // Sizes that divide evenly and that do not, a copy of one pixel's width, one of the full
  // height, blocks taller than 16-bit sums of bytes hold, and bands of one row, of a prime count
  // and larger than the picture.
  const Case cases[] = {{{40, 30}, {10, 6}, 16},  {{37, 23}, {9, 7}, 1},    {{37, 23}, {5, 11}, 7},
                        {{64, 9}, {1, 9}, 3},     {{9, 64}, {2, 64}, 100}, {{50, 50}, {49, 50}, 32},
                        {{4, 900}, {2, 3}, 32}};
  for (const Case& c : cases) {
    const QImage stored = Stored(c.stored.width(), c.stored.height());
    for (int o = 1; o <= 8; ++o) {
      const QImage upright = ReferenceUpright(stored, o);
      // Sizes are of the upright picture: the cases above are laid out for the stored one.
      const QSize size = o >= 5 ? c.copy.transposed() : c.copy;
      const QImage got = Reduce(stored, o, size, c.band);
      ASSERT_EQ(got.size(), size) << o << " " << c.stored.width() << "x" << c.stored.height();
      EXPECT_EQ(got, ReferenceReduction(upright, size))
          << "orientation " << o << ", " << c.stored.width() << "x" << c.stored.height() << " to " << size.width() << "x"
          << size.height() << " in bands of " << c.band;
    }
  }
}

TEST(ReducedCopy, APixelStandingForMoreThanSixteenMillionKeepsItsColour) {
  // 4200 x 4100 pixels in one block: their sums pass 2^32 in every channel, and a sum kept in
  // 32 bits would come back a different colour.
  const int w = 4200, h = 4100;
  const QRgb colour = qRgb(250, 251, 17);
  QImage row(w, 1, QImage::Format_RGB32);
  row.fill(colour);
  const std::vector<const uint8_t*> rows(64, row.constScanLine(0));
  for (int o : {1, 6}) {
    ReducedCopy copy(w, h, o, QSize(1, 1));
    ASSERT_TRUE(copy.Ok());
    for (int y0 = 0; y0 < h; y0 += 64) copy.Add(y0, std::min(64, h - y0), rows.data());
    const QImage got = copy.Take();
    ASSERT_EQ(got.size(), QSize(1, 1)) << o;
    EXPECT_EQ(got.pixel(0, 0), colour) << o;
  }
}

TEST(ReducedCopy, AWideBlockOfFewRowsKeepsItsMeanOnEitherSideOfSixteenMillionPixels) {
  // Blocks of up to 257 rows are summed across in 32 bits while their sums of bytes cannot pass
  // 2^32 (fewer than 2^24 pixels) and in 64 bits beyond. Red is 255 throughout, so its sum
  // comes within half a percent of 2^32 just below the bound and passes it just above; green
  // and blue alternate by row so that their means end in a half, and a sum cut short or a mean
  // rounded the wrong way shows.
  struct Case {
    int width, height;
  };
  const Case cases[] = {{65535, 256}, {65800, 256}, {65600, 257}, {4099, 255}};
  const QRgb colours[2] = {qRgb(255, 0, 3), qRgb(255, 255, 2)};
  QImage rowImage[2] = {QImage(65800, 1, QImage::Format_RGB32), QImage(65800, 1, QImage::Format_RGB32)};
  for (int c = 0; c < 2; ++c) rowImage[c].fill(colours[c]);
  for (const Case& c : cases) {
    const int64_t count = int64_t(c.width) * c.height;
    // Rows y with y % 2 == 0 have the first colour; the rounded mean, halves up.
    const int64_t first = (c.height + 1) / 2, second = c.height / 2;
    auto mean = [&](int (*channel)(QRgb)) {
      const int64_t sum = (first * channel(colours[0]) + second * channel(colours[1])) * c.width;
      return int((sum + count / 2) / count);
    };
    const QRgb expected = qRgb(mean(qRed), mean(qGreen), mean(qBlue));
    for (int o : {1, 6, 7}) {
      ReducedCopy copy(c.width, c.height, o, QSize(1, 1));
      ASSERT_TRUE(copy.Ok());
      std::vector<const uint8_t*> rows(64);
      for (int y0 = 0; y0 < c.height; y0 += 64) {
        const int n = std::min(64, c.height - y0);
        for (int k = 0; k < n; ++k) rows[size_t(k)] = rowImage[(y0 + k) % 2].constScanLine(0);
        copy.Add(y0, n, rows.data());
      }
      const QImage got = copy.Take();
      ASSERT_EQ(got.size(), QSize(1, 1));
      EXPECT_EQ(got.pixel(0, 0), expected) << c.width << "x" << c.height << ", orientation " << o;
    }
  }
}

TEST(ReducedCopy, EveryMeanIsTheSumRoundedHalfUpAtEveryBlockSize) {
  // One block of width x height pixels: its mean rounded (halves up) as integers give it, for
  // blocks up to and past the largest whose mean is taken in single floats (65535 pixels).
  // Besides pixels at random, each channel is `base` with the first `ones` pixels one more: means
  // that end in exactly a half, that fall just short of a whole number, and two whose quotient
  // by a single float's reciprocal comes out one too low (41 pixels, a mean of exactly 1) and one
  // too high (51592 pixels, a mean just short of 254.5).
  struct Case {
    int width, height;
    bool random;
    int base, ones;
  };
  const Case cases[] = {
      {1, 1, true, 0, 0},          {5, 5, true, 0, 0},           {97, 13, true, 0, 0},      {255, 257, true, 0, 0},
      {41, 1, false, 0, 21},       {6449, 8, false, 254, 25795}, {2, 3, false, 100, 3},     {7, 9, false, 30, 62},
      {255, 257, false, 200, 65534}, {256, 256, false, 100, 32768}, {301, 218, false, 150, 32808},
  };
  uint32_t seed = 12345;
  const auto next = [&] { return seed = seed * 1103515245u + 12345u, int((seed >> 16) & 0xFF); };
  for (const Case& c : cases) {
    const int64_t count = int64_t(c.width) * c.height;
    QImage stored(c.width, c.height, QImage::Format_RGB32);
    int64_t sums[3] = {0, 0, 0};
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const int64_t i = int64_t(y) * c.width + x;
        int v[3];
        for (int b = 0; b < 3; ++b) {
          v[b] = c.random ? next() : std::max(0, c.base - 20 * b) + (i < c.ones ? 1 : 0);
          sums[b] += v[b];
        }
        stored.setPixel(x, y, qRgb(v[0], v[1], v[2]));
      }
    const auto mean = [&](int b) { return int((sums[b] + count / 2) / count); };
    const QRgb expected = qRgb(mean(0), mean(1), mean(2));
    for (int o : {1, 6}) {
      const QImage got = Reduce(stored, o, QSize(1, 1), 64);
      ASSERT_EQ(got.size(), QSize(1, 1));
      EXPECT_EQ(got.pixel(0, 0), expected) << c.width << "x" << c.height << " base " << c.base << " ones " << c.ones
                                           << ", orientation " << o;
    }
  }
}

TEST(ReducedCopy, NoCopyLargerThanThePictureOrBeforeEveryRowIsIn) {
  EXPECT_FALSE(ReducedCopy(40, 30, 1, QSize(41, 10)).Ok());
  EXPECT_FALSE(ReducedCopy(40, 30, 6, QSize(40, 10)).Ok());  // upright 30 wide
  EXPECT_FALSE(ReducedCopy(40, 30, 1, QSize()).Ok());
  const QImage stored = Stored(40, 30);
  ReducedCopy half(40, 30, 1, QSize(8, 6));
  const uint8_t* rows[10];
  for (int k = 0; k < 10; ++k) rows[k] = stored.constScanLine(k);
  half.Add(0, 10, rows);
  EXPECT_TRUE(half.Take().isNull());
}

class ReducedLoadTest : public fixtures::FolderTest {};

TEST_F(ReducedLoadTest, TheDecodeMakesTheCopyOfWhatItDecodedForEveryOrientation) {
  // Past a megapixel the bands go through the helper thread; below it they are placed by the
  // decoder itself. Both ways, upright pictures included, give the same copy. The odd size
  // ends in a short band and has rows outside whole tiles in every band.
  for (const QSize stored : {QSize(1280, 840), QSize(1283, 843), QSize(300, 200)}) {
    const QByteArray jpeg = fixtures::MakeJpeg(stored.width(), stored.height());
    const QImage asStored = DecodeJpeg(jpeg);
    for (int o = 1; o <= 8; ++o) {
      const QString path = Write(QStringLiteral("o%1.jpg").arg(o), TurnedFile(jpeg, o));
      QSize asked;
      ReducedCopyRequest request{[&](const QSize& upright) {
                                   asked = upright;
                                   return QSize(upright.width() * 2 / 11, upright.height() / 3);
                                 },
                                 QImage(), QSize()};
      const QImage picture = DecodeJpegFile(path, 1, {}, request);
      EXPECT_EQ(picture, ReferenceUpright(asStored, o)) << o;
      EXPECT_EQ(picture, DecodeJpegFile(path)) << o;
      EXPECT_EQ(asked, picture.size()) << o;
      const QSize size(picture.width() * 2 / 11, picture.height() / 3);  // blocks of uneven sizes
      EXPECT_EQ(request.copy, ReferenceReduction(picture, size)) << "orientation " << o << ", " << stored.width();
    }
  }
}

TEST_F(ReducedLoadTest, NoCopyWhenNoneIsWantedOrTheLoadIsCancelled) {
  const QString path = Write("p.jpg", TurnedFile(fixtures::MakeJpeg(1280, 840), 6));
  for (const QSize wanted : {QSize(), QSize(840, 1280)}) {
    ReducedCopyRequest request{[&](const QSize&) { return wanted; }, QImage(), QSize()};
    EXPECT_FALSE(DecodeJpegFile(path, 1, {}, request).isNull());
    EXPECT_TRUE(request.copy.isNull()) << wanted.width();
  }
  ReducedCopyRequest request{[](const QSize&) { return QSize(84, 128); }, QImage(), QSize()};
  EXPECT_THROW((void)DecodeJpegFile(path, 1, [](int percent, bool& cancel) { cancel = percent >= 40; }, request),
               ImagingError);
  EXPECT_TRUE(request.copy.isNull());
}

TEST_F(ReducedLoadTest, TheObjectKeepsTheCopyOnlyWhileItShowsThePictureItWasMadeOf) {
  const QString path = Write("p.jpg", TurnedFile(fixtures::MakeJpeg(1280, 840), 8));
  ImageObject o;
  EXPECT_TRUE((o.Loader().LoadFile(path, 0, kNoUndo), o.MadeReducedCopy().isNull())) << "no one asked for a copy";
  o.SetReducedSizeHandler([](const QSize& picture) { return picture / 4; });
  o.Loader().LoadFile(path, 0, kNoUndo);
  EXPECT_EQ(o.MadeReducedCopy(), ReferenceReduction(o.Picture(), QSize(210, 320)));
  // A reduced load makes the copy of what it shows.
  o.Loader().LoadFileReduced(path, 2, kNoUndo);
  EXPECT_EQ(o.MadeReducedCopy(), ReferenceReduction(o.Picture(), QSize(105, 160)));
  // One pixel painted, and the copy no longer shows the picture.
  o.ImageInfo().SetPixel(5, 5, ColorObject{1, 2, 3});
  EXPECT_TRUE(o.MadeReducedCopy().isNull());
  o.Loader().LoadFile(path, 0, kNoUndo);
  EXPECT_FALSE(o.MadeReducedCopy().isNull());
  o.Park();
  EXPECT_TRUE(o.MadeReducedCopy().isNull()) << "parked";
  o.Loader().LoadFile(path, 0, kNoUndo);
  o.Eraser().ClearImage(kNoUndo);
  EXPECT_TRUE(o.MadeReducedCopy().isNull()) << "cleared";
}

TEST_F(ReducedLoadTest, TheViewPaintsAFittedPictureUprightFromTheCopyTheLoadMadeForEveryOrientation) {
  const QByteArray jpeg = fixtures::MakeJpeg(1280, 840);
  const QImage asStored = DecodeJpeg(jpeg);
  for (int o = 1; o <= 8; ++o) {
    const QString path = Write(QStringLiteral("o%1.jpg").arg(o), TurnedFile(jpeg, o));
    // The upright picture fits at a quarter.
    const QSize shown = o >= 5 ? QSize(210, 320) : QSize(320, 210);
    ImageView view;
    view.resize(shown);
    view.show();
    view.Loader().LoadFile(path, 0, kNoUndo);
    const QImage copy = view.CurrentImage().MadeReducedCopy();
    ASSERT_EQ(copy.size(), shown) << o;
    const QImage want = ReferenceReduction(ReferenceUpright(asStored, o), shown);
    EXPECT_EQ(copy, want) << o;
    EXPECT_EQ(view.grab().toImage().convertToFormat(QImage::Format_RGB32), want) << o;
    if (o != 6) continue;
    // Without smoothing the view shows the picture's own pixels and wants no copy.
    view.SetDisplayOption('C', 0);
    view.Loader().LoadFile(path, 0, kNoUndo);
    EXPECT_TRUE(view.CurrentImage().MadeReducedCopy().isNull());
  }
}

// A filter leaves the view the reduced copy of its result, made on its workers, the very copy the
// view's first paint would otherwise have scaled from the whole picture on the user-interface
// thread; an object without a view gets none.
TEST_F(ReducedLoadTest, AFilterLeavesTheViewTheCopyOfItsResult) {
  const QString path = Write("p.jpg", fixtures::MakeJpeg(1280, 840));
  const QSize shown(320, 210);
  ImageView view;
  view.resize(shown);
  view.show();
  const std::pair<const char*, std::function<void(Filters&)>> filters[] = {
      {"sharpen", [](Filters& f) { f.ApplySharpen(20); }},
      {"gamma", [](Filters& f) { f.ApplyGamma(1.3); }},
      {"auto level", [](Filters& f) { f.ApplyAutoLevel(10, 240); }},
      {"red eye", [](Filters& f) { f.ApplyRedEye(0, 0, 1280, 840, 0, 0); }}};
  for (const auto& [name, apply] : filters) {
    view.Loader().LoadFile(path, 0, kNoUndo);
    const QImage before = view.CurrentImage().Picture();
    apply(view.Filters());
    const QImage picture = view.CurrentImage().Picture();
    ASSERT_NE(picture, before) << name << ": the filter changed nothing";
    const QImage copy = view.CurrentImage().MadeReducedCopy();
    ASSERT_EQ(copy.size(), shown) << name;
    EXPECT_EQ(copy, picture.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)) << name;
    EXPECT_EQ(view.grab().toImage().convertToFormat(QImage::Format_RGB32), copy) << name;
  }
  ImageObject alone;
  alone.Loader().LoadFile(path, 0, kNoUndo);
  alone.Filters().ApplyGamma(1.3);
  EXPECT_TRUE(alone.MadeReducedCopy().isNull()) << "no view asked for a copy";
}
