// Thumbnails turned upright and shrunk in one pass: the pixels are those of the turn followed by
// Qt's smooth scaling, for every orientation, for sizes that are no multiple of anything, and
// for the file decodes that keep their memory from one file to the next.

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTemporaryDir>

#include "platform/ImagingFixtures.h"
#include "platform/imaging/Codec.h"
#include "platform/imaging/FitSize.h"
#include "platform/imaging/Orientation.h"
#include "platform/imaging/ShrinkUpright.h"

using namespace imaging;

namespace {

// Noise: every pixel its own, so that a pixel read from one place too far shows.
QImage Noise(int w, int h, quint32 seed) {
  QRandomGenerator random(seed);
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = 0xff000000u | (random.generate() & 0xffffff);
  }
  return img;
}

// What a thumbnail was before: the upright picture, then Qt's smooth scaling.
QImage TurnThenScale(const QImage& stored, int orientation, const QSize& size) {
  return OrientUpright(stored, orientation).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

TEST(ShrinkUpright, GivesTheTurnFollowedByQtsSmoothScalingForEveryOrientation) {
  // Stored sizes that are no multiple of a block, shrunk a little, by half, by more than half,
  // to a single row or column, and along one side only.
  const struct {
    QSize stored, shown;  // shown: the size of the result, upright
  } cases[] = {
      {{161, 121}, {108, 144}}, {{161, 121}, {144, 108}}, {{121, 161}, {90, 121}}, {{37, 53}, {17, 25}},
      {{53, 37}, {5, 3}},       {{100, 7}, {6, 99}},      {{9, 250}, {249, 1}},    {{250, 9}, {1, 1}},
      {{640, 480}, {97, 131}},  {{80, 60}, {59, 40}},     {{3, 2}, {1, 2}},        {{75, 75}, {74, 74}},
      {{120, 160}, {108, 90}},
  };
  int shrunk = 0;
  for (const auto& c : cases) {
    const QImage stored = Noise(c.stored.width(), c.stored.height(), quint32(c.stored.width() * 1000 + c.stored.height()));
    for (int o = 1; o <= 8; ++o) {
      const QSize upright = UprightSize(stored.width(), stored.height(), o);
      if (c.shown.width() > upright.width() || c.shown.height() > upright.height()) continue;
      if (c.shown.width() < upright.width() && c.shown.height() < upright.height()) ++shrunk;
      const QImage ours = ShrinkUpright(stored, o, c.shown);
      const QImage before = TurnThenScale(stored, o, c.shown);
      ASSERT_EQ(ours.size(), c.shown) << o;
      EXPECT_EQ(ours.format(), QImage::Format_RGB32);
      EXPECT_TRUE(ours == before) << c.stored.width() << "x" << c.stored.height() << " orientation " << o << " to "
                                  << c.shown.width() << "x" << c.shown.height();
    }
  }
  EXPECT_GT(shrunk, 60);  // most of the table takes the one-pass shrink, not Qt's own scaling
}

TEST(ShrinkUpright, AnUnshrunkPictureIsACopyOfItsOwn) {
  // The decodes hand in pictures that live in memory the next decode overwrites.
  QImage stored = Noise(30, 20, 7);
  for (int o : {1, 6}) {
    const QSize upright = UprightSize(30, 20, o);
    const QImage out = ShrinkUpright(stored, o, upright);
    const QImage expected = OrientUpright(stored, o).copy();
    stored.fill(Qt::black);
    EXPECT_TRUE(out == expected) << o;
    stored = Noise(30, 20, 7);
  }
  EXPECT_TRUE(ShrinkUpright(QImage(), 1, QSize(4, 4)).isNull());
  EXPECT_TRUE(ShrinkUpright(stored, 1, QSize()).isNull());
}

TEST(FitInBox, SizesOfTheTable) {
  const struct {
    int w, h, bw, bh, ew, eh;
  } cases[] = {{200, 150, 144, 144, 144, 108}, {150, 200, 144, 144, 108, 144}, {100, 50, 144, 144, 100, 50},
               {1000, 10, 144, 144, 144, 1},   {10, 1000, 144, 144, 1, 144},   {144, 144, 144, 144, 144, 144},
               {145, 100, 144, 144, 144, 99},  {290, 101, 144, 144, 144, 50},  {291, 101, 144, 144, 144, 50},
               {160, 120, 144, 96, 128, 96}};
  for (const auto& c : cases)
    EXPECT_EQ(FitInBox(c.w, c.h, c.bw, c.bh), QSize(c.ew, c.eh)) << c.w << "x" << c.h << " in " << c.bw << "x" << c.bh;
}

// A file of the pattern, stored at w x h, with this orientation.
QByteArray OrientedFile(int w, int h, int orientation, fixtures::Kind kind = fixtures::Kind::Color420) {
  return fixtures::WithExif(fixtures::MakeJpeg(w, h, kind),
                            [&](Exiv2::ExifData& e) { e["Exif.Image.Orientation"] = uint16_t(orientation); });
}

TEST(DecodeJpegFileToBox, GivesTheCoveringDecodeFittedByQtForEveryOrientationAndFileAfterFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Larger and smaller files by turns, so that each decode meets memory a different picture left.
  const struct {
    int w, h;
    fixtures::Kind kind;
    QSize box;
  } files[] = {{643, 479, fixtures::Kind::Color420, {144, 144}}, {61, 45, fixtures::Kind::Color444, {144, 144}},
               {1203, 811, fixtures::Kind::Progressive, {96, 120}}, {300, 299, fixtures::Kind::Grey, {144, 144}},
               {203, 157, fixtures::Kind::Cmyk, {100, 100}},        {150, 13, fixtures::Kind::Color420, {144, 144}}};
  int n = 0;
  for (const auto& f : files) {
    for (int o = 1; o <= 8; ++o) {
      const QString path = dir.filePath(QStringLiteral("f%1.jpg").arg(n++));
      ASSERT_TRUE(fixtures::WriteBytes(path, OrientedFile(f.w, f.h, o, f.kind)));
      const QImage cover = DecodeJpegFileToCover(path, f.box.width(), f.box.height());
      const QSize fit = FitInBox(cover.width(), cover.height(), f.box.width(), f.box.height());
      const QImage expected = fit == cover.size()
                                  ? cover
                                  : cover.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      const QImage ours = DecodeJpegFileToBox(path, f.box.width(), f.box.height());
      EXPECT_EQ(ours.size(), fit) << f.w << "x" << f.h << " orientation " << o;
      EXPECT_TRUE(ours == expected) << f.w << "x" << f.h << " orientation " << o;
      // Lent in memory the thread keeps, the picture is the same, file after file.
      int lentTimes = 0;
      LendJpegFileToBox(path, f.box.width(), f.box.height(), [&](const QImage& lent) {
        ++lentTimes;
        EXPECT_TRUE(lent == expected) << "lent " << f.w << "x" << f.h << " orientation " << o;
      });
      EXPECT_EQ(lentTimes, 1);
    }
  }
  // Without a box the picture comes as decoded, upright.
  const QString path = dir.filePath(QStringLiteral("whole.jpg"));
  ASSERT_TRUE(fixtures::WriteBytes(path, OrientedFile(61, 45, 6)));
  EXPECT_TRUE(DecodeJpegFileToBox(path, 0, 0) == DecodeJpegFile(path, 1));
}

TEST(DecodeJpegFileToBox, AFileThatCannotBeDecodedSaysWhy) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString text = dir.filePath(QStringLiteral("text.jpg"));
  ASSERT_TRUE(fixtures::WriteBytes(text, "not a picture at all"));
  const QString missing = dir.filePath(QStringLiteral("missing.jpg"));
  for (const auto& [path, why] : {std::pair{text, errors::kNotJpeg}, std::pair{missing, errors::kNotFound}}) {
    try {
      (void)DecodeJpegFileToBox(path, 144, 144);
      ADD_FAILURE() << "decoded " << path.toStdString();
    } catch (const ImagingError& e) {
      EXPECT_EQ(e.Description(), QString::fromLatin1(why)) << path.toStdString();
    }
    try {
      LendJpegFileToBox(path, 144, 144, [&](const QImage&) { ADD_FAILURE() << "lent " << path.toStdString(); });
      ADD_FAILURE() << "no failure for " << path.toStdString();
    } catch (const ImagingError& e) {
      EXPECT_EQ(e.Description(), QString::fromLatin1(why)) << path.toStdString();
    }
  }
}

}  // namespace
