// The imaging component's codec and picture object on JPEGs the tests make themselves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrent>
#include <sys/stat.h>

#include "platform/ImagingFixtures.h"
#include "platform/imaging/Codec.h"
#include "platform/imaging/ImageObject.h"
#include "platform/imaging/Orientation.h"

using namespace imaging;

namespace {

class ImagingTest : public fixtures::FolderTest {};

using fixtures::FailureOf;

bool Near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

int MaxDifference(const QImage& a, const QImage& b) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
    }
  return worst;
}

}  // namespace

TEST_F(ImagingTest, FullAndReducedDecodesHaveTheScaledSizeAndTheRightColours) {
  const QString file = Write("a.jpg", fixtures::MakeJpeg(640, 480));
  struct Case {
    int scale, w, h;
  } cases[] = {{1, 640, 480}, {2, 320, 240}, {4, 160, 120}, {8, 80, 60}};
  for (bool progress : {false, true}) {
    for (const Case& c : cases) {
      ImageObject obj;
      obj.SetProgressEvents(progress);
      obj.SetProgressHandler([](int, const QString&, bool&) {});
      if (c.scale == 1) obj.Loader().LoadFile(file, 0, kNoUndo);
      else obj.Loader().LoadFileReduced(file, c.scale, kNoUndo);
      ASSERT_FALSE(obj.IsEmpty());
      EXPECT_EQ(obj.ImageInfo().ImageWidth(), c.w) << c.scale << " progress " << progress;
      EXPECT_EQ(obj.ImageInfo().ImageHeight(), c.h);
      // Left half is red: catches a swapped channel order in either decode path.
      ColorObject px = obj.ImageInfo().GetPixel(c.w / 8, c.h / 2);
      EXPECT_GE(px.Red, 245);
      EXPECT_LE(px.Green, 10);
      EXPECT_LE(px.Blue, 10);
      EXPECT_EQ(obj.ImageInfo().SourceFileName(), "a.jpg");
      EXPECT_EQ(obj.ImageInfo().SourceFilePath(), QFileInfo(file).absoluteFilePath());
    }
  }
}

TEST_F(ImagingTest, ProgressAndPlainDecodesGiveTheSamePixels) {
  const QByteArray jpeg = fixtures::MakeJpeg(333, 217);
  for (int scale : {1, 8}) {
    const QImage plain = DecodeJpeg(jpeg, scale);
    const QImage banded = DecodeJpeg(jpeg, scale, [](int, bool&) {});
    ASSERT_FALSE(plain.isNull());
    EXPECT_EQ(plain, banded) << "scale " << scale;
  }
}

TEST_F(ImagingTest, ProgressRunsFromZeroToHundredAndNeverBackwards) {
  const QString file = Write("p.jpg", fixtures::MakeJpeg(640, 480));
  for (bool progressive : {false, true}) {
    const QString f = progressive ? Write("pp.jpg", fixtures::MakeJpeg(640, 480, fixtures::Kind::Progressive)) : file;
    ImageObject obj;
    std::vector<int> seen;
    obj.SetProgressEvents(true);
    obj.SetProgressHandler([&](int percent, const QString& task, bool&) {
      seen.push_back(percent);
      EXPECT_FALSE(task.isEmpty());
    });
    obj.Loader().LoadFile(f, 0, kNoUndo);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 100), 1);
  }
}

TEST_F(ImagingTest, NoProgressEventsWhileTheyAreOff) {
  const QString file = Write("q.jpg", fixtures::MakeJpeg(64, 64));
  ImageObject obj;
  int calls = 0;
  obj.SetProgressHandler([&](int, const QString&, bool&) { ++calls; });
  obj.Loader().LoadFile(file);
  EXPECT_EQ(calls, 0);
}

TEST_F(ImagingTest, ACancelledLoadFailsWithFileReadErrorAndLeavesTheObjectEmpty) {
  const QString file = Write("c.jpg", fixtures::MakeJpeg(640, 480));
  for (int cancelAt : {0, 1, 50}) {
    ImageObject obj;
    obj.Loader().CreateBlank(4, 4, obj.Utilities().MakeColor(0xFFFFFF), 5, kNoUndo);
    ASSERT_FALSE(obj.IsEmpty());
    obj.SetProgressEvents(true);
    bool sawHundred = false;
    obj.SetProgressHandler([&](int percent, const QString&, bool& cancel) {
      if (percent >= cancelAt) cancel = true;
      if (percent == 100) sawHundred = true;
    });
    EXPECT_EQ(FailureOf([&] { obj.Loader().LoadFile(file, 0, kNoUndo); }), kFileReadError) << cancelAt;
    EXPECT_TRUE(obj.IsEmpty());
    EXPECT_FALSE(sawHundred);
    EXPECT_TRUE(obj.ImageInfo().SourceFileName().isEmpty());
  }
}

TEST_F(ImagingTest, GreyProgressiveAndCmykFilesLoad) {
  for (auto kind : {fixtures::Kind::Grey, fixtures::Kind::Progressive, fixtures::Kind::Cmyk, fixtures::Kind::Color444}) {
    const QString file = Write("k.jpg", fixtures::MakeJpeg(200, 120, kind));
    for (bool progress : {false, true}) {
      ImageObject obj;
      obj.SetProgressEvents(progress);
      obj.SetProgressHandler([](int, const QString&, bool&) {});
      obj.Loader().LoadFile(file);
      ASSERT_EQ(obj.ImageInfo().ImageWidth(), 200);
      ASSERT_EQ(obj.ImageInfo().ImageHeight(), 120);
      const ColorObject left = obj.ImageInfo().GetPixel(20, 60);
      if (kind == fixtures::Kind::Grey) {
        EXPECT_EQ(left.Red, left.Green);
        EXPECT_NEAR(left.Red, (255 * 3) / 10, 6);
      } else {
        EXPECT_GE(left.Red, 235) << int(kind);
        EXPECT_LE(left.Green, 20) << int(kind);
      }
      int w = 0, h = 0, k = 0;
      obj.Utilities().GetImageInfo(file, w, h, k);
      EXPECT_EQ(w, 200);
      EXPECT_GT(k, 0);
    }
  }
}

TEST_F(ImagingTest, BadFilesAreRefusedWithAClearError) {
  const QByteArray good = fixtures::MakeJpeg(320, 240);
  QImage png(8, 8, QImage::Format_RGB32);
  png.fill(Qt::blue);
  const QString pngPath = Path("png.jpg");
  ASSERT_TRUE(png.save(pngPath, "PNG"));
  struct Case {
    const char* name;
    QByteArray data;
    const char* error;
  } cases[] = {
      {"zero.jpg", QByteArray(), errors::kNotJpeg},
      {"cut-in-header.jpg", good.left(testing_support::ScanDataStart(good) - 20), errors::kTruncated},
      {"text.jpg", QByteArray("This is not a picture.\n"), errors::kNotJpeg},
      {"png.jpg", fixtures::ReadBytes(pngPath), errors::kNotJpeg},
      {"huge.jpg", fixtures::PatchSize(good, 65500, 65500), errors::kTruncated},
      {"beyond-format.jpg", fixtures::PatchSize(good, 65535, 65535), errors::kTooLarge},
      {"soi-only.jpg", QByteArray("\xFF\xD8\xFF\xD9", 4), errors::kBadData},
  };
  for (const Case& c : cases) {
    const QString file = Write(c.name, c.data);
    int w = -1, h = -1, k = -1;
    ImageObject obj;
    EXPECT_EQ(FailureOf([&] { obj.Utilities().GetImageInfo(file, w, h, k); }), c.error) << c.name;
    for (bool progress : {false, true}) {
      obj.SetProgressEvents(progress);
      obj.SetProgressHandler([](int, const QString&, bool&) {});
      EXPECT_FALSE(FailureOf([&] { obj.Loader().LoadFile(file); }).isEmpty()) << c.name;
      EXPECT_FALSE(FailureOf([&] { obj.Loader().LoadFileReduced(file, 8); }).isEmpty()) << c.name;
      EXPECT_TRUE(obj.IsEmpty());
    }
  }
  ImageObject obj;
  int w, h, k;
  EXPECT_EQ(FailureOf([&] { obj.Utilities().GetImageInfo(Path("none.jpg"), w, h, k); }), errors::kNotFound);
  // A named pipe must not block the probe or the load.
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe.jpg")).constData(), 0600), 0);
  EXPECT_EQ(FailureOf([&] { obj.Utilities().GetImageInfo(Path("pipe.jpg"), w, h, k); }), errors::kNotJpeg);
  EXPECT_FALSE(FailureOf([&] { obj.Loader().LoadFile(Path("pipe.jpg")); }).isEmpty());
  EXPECT_EQ(FailureOf([&] { obj.Utilities().GetImageInfo(dir.path(), w, h, k); }), errors::kNotFound);
}

TEST_F(ImagingTest, ACutFileWhoseHeaderReadsShowsWhatDecodesAndTheRestGrey) {
  const QByteArray whole = fixtures::MakeJpeg(320, 240);
  const QImage reference = DecodeJpeg(whole);
  const qsizetype data = testing_support::ScanDataStart(whole);
  ASSERT_GT(data, 0);
  const struct {
    const char* name;
    QByteArray bytes;
    bool topDecodes;  // the first rows come out as in the whole file
    bool greyBottom;  // the data never reach the last rows
  } cases[] = {
      {"half.jpg", whole.left(data + (whole.size() - data) / 2), true, true},
      {"header-only.jpg", whole.left(data), false, true},
      {"no-end.jpg", whole.left(whole.size() - 2), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = Write(c.name, c.bytes);
    ImageObject obj;
    int w = 0, h = 0, k = 0;
    obj.Utilities().GetImageInfo(file, w, h, k);
    EXPECT_EQ(QSize(w, h), QSize(320, 240));
    EXPECT_EQ(k, 1);
    for (bool progress : {false, true}) {
      obj.SetProgressEvents(progress);
      obj.SetProgressHandler([](int, const QString&, bool&) {});
      ASSERT_TRUE(FailureOf([&] { obj.Loader().LoadFile(file); }).isEmpty());
      const QImage shown = obj.Picture();
      ASSERT_EQ(shown.size(), QSize(320, 240));
      if (c.topDecodes) {
        EXPECT_EQ(shown.copy(0, 0, 320, 8), reference.copy(0, 0, 320, 8));
      }
      // What the data never reached is mid grey.
      if (c.greyBottom) {
        for (int x : {0, 100, 319}) EXPECT_TRUE(Near(shown.pixel(x, 239), qRgb(128, 128, 128), 1)) << x;
      }
      EXPECT_TRUE(FailureOf([&] { obj.Loader().LoadFileReduced(file, 8); }).isEmpty());
      EXPECT_EQ(obj.ImageInfo().ImageWidth(), 40);
    }
    EXPECT_EQ(JpegDamage(c.bytes), errors::kTruncated);
  }
}

TEST_F(ImagingTest, DamagedAndCutFilesAreToldApartFromWholeOnesAndNeverTurned) {
  using fixtures::Kind;
  // A file with a header warning that harms nothing: an unknown JFIF revision.
  QByteArray newerJfif = fixtures::MakeJpeg(320, 240);
  ASSERT_EQ(newerJfif.mid(6, 5), QByteArray("JFIF\0", 5));
  newerJfif[11] = char(2);
  const struct {
    const char* name;
    QByteArray bytes;
    const char* damage;
  } cases[] = {
      {"whole", fixtures::MakeJpeg(320, 240), ""},
      {"trailer", fixtures::MakeJpeg(320, 240) + QByteArray(5000, 'v'), ""},
      {"newer JFIF", newerJfif, ""},
      {"damaged", testing_support::DamageScanData(fixtures::MakeJpeg(320, 240)), errors::kDamaged},
      {"damaged progressive", testing_support::DamageScanData(fixtures::MakeJpeg(320, 240, Kind::Progressive)),
       errors::kDamaged},
      {"damaged grey", testing_support::DamageScanData(fixtures::MakeJpeg(320, 240, Kind::Grey), 64), errors::kDamaged},
      {"cut", fixtures::MakeJpeg(320, 240).left(9000), errors::kTruncated},
      {"cut progressive", fixtures::MakeJpeg(320, 240, Kind::Progressive).left(12000), errors::kTruncated},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.bytes.size(), 1000);
    EXPECT_EQ(JpegDamage(c.bytes), c.damage);
    const QString file = Write("f.jpg", c.bytes);
    // Viewing shows whatever decodes, whole size.
    ImageObject obj;
    obj.Loader().LoadFile(file);
    EXPECT_EQ(obj.ImageInfo().ImageWidth(), 320);
    // A turn of a damaged file is refused with what is wrong and leaves it byte for byte.
    const QString failure = FailureOf([&] { obj.Utilities().LosslessTransform(file, file, kTransformRotate90); });
    EXPECT_EQ(failure, c.damage);
    if (*c.damage) {
      EXPECT_EQ(fixtures::ReadBytes(file), c.bytes);
      EXPECT_EQ(FailureOf([&] { (void)LosslessTransform(c.bytes, kTransformRotate270); }), c.damage);
    } else {
      EXPECT_EQ(fixtures::ReadBytes(file), LosslessTransform(c.bytes, kTransformRotate90));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
  }
}

TEST_F(ImagingTest, DataThatDecodeButCannotBeWrittenAgainAreNotTurned) {
  const QByteArray wide = fixtures::WideCoefficientJpeg();
  ASSERT_EQ(JpegDamage(wide), "") << "it decodes without a warning";
  EXPECT_EQ(DecodeJpeg(wide).size(), QSize(8, 8));
  const QString file = Write("wide.jpg", wide);
  ImageObject obj;
  EXPECT_EQ(FailureOf([&] { obj.Utilities().LosslessTransform(file, file, kTransformRotate90); }), errors::kDamaged);
  EXPECT_EQ(fixtures::ReadBytes(file), wide);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(ImagingTest, TheHeaderProbeReadsSizeWithoutDecodingAndAcceptsTrailers) {
  const QByteArray jpeg = fixtures::MakeJpeg(640, 480);
  // A trailer after the end marker (as phones append a video) does not make the file invalid.
  const QString file = Write("t.jpg", jpeg + QByteArray(200000, 'v'));
  ImageObject obj;
  int w = 0, h = 0, k = 0;
  obj.Utilities().GetImageInfo(file, w, h, k);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_EQ(k, 1);
  obj.Loader().LoadFile(file);
  EXPECT_EQ(obj.ImageInfo().ImageWidth(), 640);
}

TEST_F(ImagingTest, TheTurnKeepsWhatFollowsThePictureByteForByte) {
  // What a phone appends after the end marker (a motion photo's video, found by its distance
  // from the file's end). It holds bytes that look like markers, end markers among them and at
  // its very end, so that only the picture's own structure tells where the picture ends.
  QByteArray trailer("\0\0\0\x18" "ftypmp42", 12);
  for (int i = 0; i < 5000; ++i) trailer.append(char((i * 37 + i / 251) & 0xFF));
  trailer.append(QByteArray("\xFF\xD9\xFF\xD8\xFF\xE1\x00\x10 not a segment \xFF\xD9", 25));
  trailer.append(QByteArray(300, 'v'));
  trailer.append("\xFF\xD9");
  ASSERT_GT(trailer.count("\xFF\xD9"), 2);

  const QByteArray plain = fixtures::MakeJpeg(640, 480);
  // A comment between the last scan and the end marker whose text holds an end marker.
  const QByteArray comment = plain.left(plain.size() - 2) + QByteArray("\xFF\xFE\x00\x08" "a\xFF\xD9" "bcd", 10) +
                             plain.right(2);
  const struct {
    const char* name;
    QByteArray picture;
  } cases[] = {
      {"baseline", plain},
      {"progressive", fixtures::MakeJpeg(640, 480, fixtures::Kind::Progressive)},
      {"turned by EXIF", fixtures::WithExif(plain, [](Exiv2::ExifData& e) {
         e["Exif.Image.Orientation"] = uint16_t(6);
         e["Exif.Image.Make"] = "Lumora Test Camera";
       })},
      {"comment after the scans", comment},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(JpegDamage(c.picture), "");
    const QString file = Write("motion.jpg", c.picture + trailer);
    QByteArray picture = c.picture;
    QImage shown = DecodeJpeg(picture);
    for (int code : {kTransformRotate90, kTransformRotate270}) {
      SCOPED_TRACE(code);
      LosslessTransformFile(file, file, code);
      const QByteArray turned = fixtures::ReadBytes(file);
      // The turned picture, exactly as the picture alone turns, then the trailer once.
      const QByteArray alone = LosslessTransform(picture, code);
      EXPECT_EQ(turned.size(), alone.size() + trailer.size());
      EXPECT_TRUE(turned.startsWith(alone));
      EXPECT_TRUE(turned.endsWith(trailer));
      EXPECT_EQ(LosslessTransform(picture + trailer, code), turned);
      // It shows the picture turned a quarter.
      const QImage expected = shown.transformed(QTransform().rotate(code == kTransformRotate90 ? 90 : -90));
      const QImage after = DecodeJpeg(turned);
      ASSERT_EQ(after.size(), expected.size());
      EXPECT_LE(MaxDifference(after, expected), 3);
      picture = alone;
      shown = after;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
  }
}

TEST_F(ImagingTest, APictureWithNothingAfterItsEndTurnsToTheTurnedDataAlone) {
  for (auto kind : {fixtures::Kind::Color420, fixtures::Kind::Grey}) {
    const QByteArray jpeg = fixtures::MakeJpeg(640, 480, kind);
    for (const auto& [code, op] : {std::pair{kTransformRotate90, TJXOP_ROT90}, std::pair{kTransformRotate270, TJXOP_ROT270}}) {
      SCOPED_TRACE(code);
      tjhandle t = tjInitTransform();
      ASSERT_NE(t, nullptr);
      tjtransform xf{};
      xf.op = op;
      xf.options = TJXOPT_TRIM;
      unsigned char* out = nullptr;
      unsigned long outSize = 0;
      ASSERT_EQ(tjTransform(t, reinterpret_cast<const unsigned char*>(jpeg.constData()), (unsigned long)jpeg.size(), 1, &out,
                            &outSize, &xf, 0),
                0);
      const QByteArray direct(reinterpret_cast<const char*>(out), qsizetype(outSize));
      tjFree(out);
      tjDestroy(t);
      const QString file = Write("plain.jpg", jpeg);
      LosslessTransformFile(file, file, code);
      EXPECT_EQ(fixtures::ReadBytes(file), direct);
      EXPECT_EQ(LosslessTransform(jpeg, code), direct);
    }
  }
}

TEST_F(ImagingTest, DamagedExifDoesNotStopTheLoadOrTheMetadataRead) {
  const QByteArray jpeg = fixtures::MakeJpeg(64, 48);
  auto le16 = [](QByteArray& b, int v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
  auto le32 = [](QByteArray& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
  };
  auto tiff = [&](int entries, uint16_t tag, uint16_t type, uint32_t count, uint32_t value, uint32_t next) {
    QByteArray t("II*\0", 4);
    le32(t, 8);
    le16(t, entries);
    for (int i = 0; i < std::min(entries, 4); ++i) {
      le16(t, tag + i);
      le16(t, type);
      le32(t, count);
      le32(t, value);
    }
    le32(t, next);
    return t;
  };
  const QByteArray blocks[] = {
      tiff(1, 271, 2, 40, 0x7FFFFFF0, 0),     // text far outside the block
      tiff(1, 271, 2, 0xFFFFFFFF, 8, 0),      // huge count
      tiff(1, 0x8769, 4, 1, 8, 8),            // EXIF directory pointing back at itself; next IFD loops too
      tiff(60000, 271, 2, 4, 0x41414141, 0),  // claims far more entries than there are
      QByteArray("MM\0*\xFF\xFF\xFF\xFF", 8),  // first directory out of range
      QByteArray("II*\0", 4),                  // cut short
  };
  int n = 0;
  for (const QByteArray& block : blocks) {
    const QString file = Write(QString("exif%1.jpg").arg(n++), fixtures::InsertExifBlock(jpeg, block));
    ImageObject obj;
    obj.Loader().LoadFile(file);
    EXPECT_EQ(obj.ImageInfo().ImageWidth(), 64);
    obj.ImageInfo().SetMetadataEnabled(true);
    obj.ImageInfo().ReadMetadata(file);
    EXPECT_LT(obj.ImageInfo().Metadata().TagCount(), 10);
  }
}

TEST_F(ImagingTest, MetadataGivesDisplayTextsByTagNumber) {
  const QByteArray jpeg = fixtures::WithExif(fixtures::MakeJpeg(64, 48), [](Exiv2::ExifData& e) {
    e["Exif.Image.Make"] = "Canon  ";
    e["Exif.Photo.ExposureTime"] = Exiv2::URational(10, 1250);
    e["Exif.Photo.FNumber"] = Exiv2::URational(8, 1);
    e["Exif.Photo.ExposureBiasValue"] = Exiv2::Rational(-67, 100);
    e["Exif.Photo.FocalLength"] = Exiv2::URational(584, 100);
    e["Exif.Photo.SubjectDistance"] = Exiv2::URational(1, 0);
    e["Exif.Photo.ISOSpeedRatings"] = uint16_t(400);
    e["Exif.Photo.ExposureProgram"] = uint16_t(2);
  });
  const QString file = Write("m.jpg", jpeg);
  ImageObject obj;
  EXPECT_FALSE(FailureOf([&] { obj.ImageInfo().ReadMetadata(file); }).isEmpty()) << "must be enabled first";
  obj.ImageInfo().SetMetadataEnabled(true);
  obj.ImageInfo().ReadMetadata(file, 1);
  const Metadata& m = obj.ImageInfo().Metadata();
  EXPECT_TRUE(m.ExifPresent());
  EXPECT_EQ(m.GetTag(271, 23).DisplayText.trimmed(), "Canon");
  EXPECT_EQ(m.GetTag(33434).DisplayText, "10/1250");
  EXPECT_EQ(m.GetTag(33437).DisplayText, "8");
  EXPECT_EQ(m.GetTag(37380).DisplayText, "-0.67");
  EXPECT_EQ(m.GetTag(37386).DisplayText, "5.84");
  EXPECT_EQ(m.GetTag(37382).DisplayText, "");
  EXPECT_EQ(m.GetTag(34855).DisplayText, "400");
  EXPECT_FALSE(m.GetTag(34850).DisplayText.isEmpty());
  EXPECT_FALSE(m.GetTag(34850).DisplayText.at(0).isDigit()) << "coded values are named";
  EXPECT_EQ(m.GetTag(272).DisplayText, "");
  EXPECT_FALSE(m.GetTag(272).Present);

  const QString plain = Write("plain.jpg", fixtures::MakeJpeg(64, 48));
  obj.ImageInfo().ReadMetadata(plain);
  EXPECT_FALSE(obj.ImageInfo().Metadata().ExifPresent());
  EXPECT_EQ(obj.ImageInfo().Metadata().GetTag(271).DisplayText, "");
  const QString text = Write("text.jpg", "not an image");
  EXPECT_FALSE(FailureOf([&] { obj.ImageInfo().ReadMetadata(text); }).isEmpty());
}

TEST_F(ImagingTest, RightThenLeftGivesBackTheSamePixelsForWholeBlocks) {
  for (auto kind : {fixtures::Kind::Color420, fixtures::Kind::Color444, fixtures::Kind::Grey, fixtures::Kind::Progressive}) {
    const QByteArray original = fixtures::MakeJpeg(640, 480, kind);
    const QString file = Write("r.jpg", original);
    ImageObject obj;
    obj.Utilities().LosslessTransform(file, file, 5, 0, 0, true);
    const QImage right = DecodeJpegFile(file);
    ASSERT_EQ(right.size(), QSize(480, 640));
    // The turned picture is the original turned clockwise (the red half is now on top).
    const QImage expected = DecodeJpeg(original).transformed(QTransform().rotate(90));
    EXPECT_LE(MaxDifference(right, expected), 3) << int(kind);
    if (kind != fixtures::Kind::Grey) {
      EXPECT_GE(qRed(right.pixel(240, 40)), 240);
    }
    obj.Utilities().LosslessTransform(file, file, 7, 0, 0, true);
    EXPECT_EQ(DecodeJpegFile(file), DecodeJpeg(original)) << int(kind);
  }
}

TEST_F(ImagingTest, PartialEdgeBlocksAreTrimmedAndTheRestTurnsExactly) {
  // 650 x 490 at 4:2:0: neither side is a whole number of 16-pixel blocks.
  const QByteArray original = fixtures::MakeJpeg(650, 490);
  const QString file = Write("e.jpg", original);
  ImageObject obj;
  obj.Utilities().LosslessTransform(file, file, 5);
  int w = 0, h = 0, k = 0;
  obj.Utilities().GetImageInfo(file, w, h, k);
  EXPECT_EQ(w, 480);  // the bottom partial block row could not turn
  EXPECT_EQ(h, 650);
  obj.Utilities().LosslessTransform(file, file, 7);
  const QByteArray back = fixtures::ReadBytes(file);
  const QImage a = fixtures::DecodeBlocks(original);
  const QImage b = fixtures::DecodeBlocks(back);
  ASSERT_EQ(b.size(), QSize(650, 480));
  EXPECT_EQ(b, a.copy(0, 0, 650, 480));
  // Anticlockwise first trims the right edge instead.
  const QString file2 = Write("e2.jpg", original);
  obj.Utilities().LosslessTransform(file2, file2, 7);
  obj.Utilities().GetImageInfo(file2, w, h, k);
  EXPECT_EQ(w, 490);
  EXPECT_EQ(h, 640);
}

TEST_F(ImagingTest, TheTurnKeepsMarkersAndPermissionsAndReplacesTheFileAtomically) {
  QByteArray jpeg = fixtures::WithExif(fixtures::MakeJpeg(640, 480), [](Exiv2::ExifData& e) {
    e["Exif.Image.Make"] = "Lumora Test Camera";
  });
  jpeg = fixtures::InsertSegment(jpeg, 0xFE, "a comment kept through the turn");
  jpeg = fixtures::InsertSegment(jpeg, 0xE2, QByteArray("ICC_PROFILE\0\x01\x01", 14) + QByteArray(300, 'P'));
  const QString file = Write("keep.jpg", jpeg);
  ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
  struct stat before;
  ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);

  ImageObject obj;
  obj.Utilities().LosslessTransform(file, file, 5);

  struct stat after;
  ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_NE(after.st_ino, before.st_ino) << "replaced by a rename, not rewritten in place";
  const QByteArray turned = fixtures::ReadBytes(file);
  EXPECT_TRUE(turned.contains("a comment kept through the turn"));
  EXPECT_TRUE(turned.contains(QByteArray("ICC_PROFILE\0", 12) + QByteArray("\x01\x01", 2) + QByteArray(300, 'P')));
  obj.ImageInfo().SetMetadataEnabled(true);
  obj.ImageInfo().ReadMetadata(file);
  EXPECT_EQ(obj.ImageInfo().Metadata().GetTag(271).DisplayText, "Lumora Test Camera");
  // Nothing but the file is left in the folder.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(ImagingTest, AFailedTurnLeavesTheOriginalByteForByte) {
  const QByteArray good = fixtures::MakeJpeg(64, 64);
  const QByteArray inputs[] = {QByteArray("not a jpeg"), good.left(good.size() - 40), fixtures::PatchSize(good, 65500, 65500)};
  for (const QByteArray& data : inputs) {
    const QString file = Write("f.jpg", data);
    ImageObject obj;
    EXPECT_FALSE(FailureOf([&] { obj.Utilities().LosslessTransform(file, file, 5); }).isEmpty());
    EXPECT_EQ(fixtures::ReadBytes(file), data);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
  }
  const QString file = Write("g.jpg", good);
  ImageObject obj;
  EXPECT_FALSE(FailureOf([&] { obj.Utilities().LosslessTransform(file, file, 6); }).isEmpty()) << "only 5 and 7";
  EXPECT_EQ(fixtures::ReadBytes(file), good);
}

TEST_F(ImagingTest, LoadFromImageCopiesWithoutTheDisk) {
  const QString file = Write("src.jpg", fixtures::MakeJpeg(120, 90));
  ImageObject a;
  a.Loader().LoadFile(file, 0, kNoUndo);
  ASSERT_TRUE(QFile::remove(file));
  ImageObject b;
  b.Loader().LoadFromImage(a, 0, kNoUndo);
  EXPECT_EQ(b.ImageInfo().SourceFileName(), "src.jpg");
  EXPECT_EQ(b.Picture(), a.Picture());
  b.Eraser().ClearImage(kNoUndo);
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_FALSE(a.IsEmpty());
}

TEST_F(ImagingTest, BlankColoursAndPixels) {
  ImageObject obj;
  const ColorObject white = obj.Utilities().MakeColor(0xFFFFFF, 255);
  obj.Loader().CreateBlank(1, 1, white, 5, "");
  EXPECT_EQ(obj.ImageInfo().GetPixel(0, 0), white);
  // OLE numbers are &H00BBGGRR: 255 is pure red.
  const ColorObject red = obj.Utilities().MakeColor(0x0000FF);
  EXPECT_EQ(red.Red, 255);
  EXPECT_EQ(red.Blue, 0);
  const ColorObject blue = obj.Utilities().MakeColor(0xFF0000);
  EXPECT_EQ(blue.Blue, 255);
  EXPECT_EQ(blue.Red, 0);
  EXPECT_FALSE(FailureOf([&] { obj.ImageInfo().GetPixel(1, 0); }).isEmpty());
  EXPECT_FALSE(FailureOf([&] { obj.ImageInfo().GetPixel(-1, 0); }).isEmpty());
}

TEST_F(ImagingTest, RotateImageTurnsTheShownPictureByQuarters) {
  ImageObject obj;
  QImage pic(3, 2, QImage::Format_RGB32);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) pic.setPixel(x, y, qRgb(x * 10, y * 10, 0));
  obj.Loader().LoadDecoded(pic, Path("x.jpg"));
  obj.Geometry().RotateImage(90, nullptr, false, "");
  ASSERT_EQ(obj.Picture().size(), QSize(2, 3));
  // Clockwise: the bottom-left pixel comes to the top left.
  EXPECT_EQ(obj.Picture().pixel(0, 0), qRgb(0, 10, 0));
  EXPECT_EQ(obj.Picture().pixel(1, 0), qRgb(0, 0, 0));
  obj.Geometry().RotateImage(270);
  EXPECT_EQ(obj.Picture(), pic);
  EXPECT_EQ(obj.ImageInfo().SourceFileName(), "x.jpg");
  EXPECT_FALSE(FailureOf([&] { obj.Geometry().RotateImage(45); }).isEmpty());
}

TEST_F(ImagingTest, ResizeGivesExactlyTheAskedSizeAndKeepsFlatColours) {
  ImageObject obj;
  obj.Loader().LoadFile(Write("z.jpg", fixtures::MakeJpeg(640, 480)));
  obj.Geometry().ResizeImage(123, 77, 13, kNoUndo);
  EXPECT_EQ(obj.Picture().size(), QSize(123, 77));
  const ColorObject c = obj.ImageInfo().GetPixel(10, 38);
  EXPECT_GE(c.Red, 245);
  EXPECT_LE(c.Green, 10);
  QImage flat(50, 40, QImage::Format_RGB32);
  flat.fill(qRgb(12, 200, 99));
  const QImage up = ResampleLanczos(flat, 171, 13);
  ASSERT_EQ(up.size(), QSize(171, 13));
  for (int y = 0; y < up.height(); ++y)
    for (int x = 0; x < up.width(); ++x) ASSERT_TRUE(Near(up.pixel(x, y), qRgb(12, 200, 99), 1));
  EXPECT_FALSE(FailureOf([&] { obj.Geometry().ResizeImage(0, 10); }).isEmpty());
}

// Lanczos-3 written out directly: every output pixel the weighted sum over the source pixels
// within reach, in double precision, the kernel widened by the scale when shrinking, the weights
// of each axis normalised to one (the picture's edge cuts the kernel).
QImage ReferenceLanczos(const QImage& src, int width, int height) {
  const auto kernel = [](double x) {
    x = std::fabs(x);
    if (x >= 3) return 0.0;
    const auto sinc = [](double v) { return v == 0 ? 1.0 : std::sin(M_PI * v) / (M_PI * v); };
    return sinc(x) * sinc(x / 3);
  };
  const auto weights = [&](int from, int to, int i) {
    const double scale = double(from) / to, stretch = std::max(scale, 1.0), centre = (i + 0.5) * scale;
    std::vector<double> w(size_t(from), 0.0);
    double sum = 0;
    for (int j = 0; j < from; ++j) {
      if (std::fabs(j + 0.5 - centre) > 3 * stretch) continue;
      w[size_t(j)] = kernel((j + 0.5 - centre) / stretch);
      sum += w[size_t(j)];
    }
    for (double& v : w) v /= sum;
    return w;
  };
  QImage out(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    const std::vector<double> wy = weights(src.height(), height, y);
    for (int x = 0; x < width; ++x) {
      const std::vector<double> wx = weights(src.width(), width, x);
      double c[3] = {0, 0, 0};
      for (int j = 0; j < src.height(); ++j)
        for (int i = 0; i < src.width(); ++i) {
          const double w = wy[size_t(j)] * wx[size_t(i)];
          if (w == 0) continue;
          const QRgb v = src.pixel(i, j);
          c[0] += w * qRed(v), c[1] += w * qGreen(v), c[2] += w * qBlue(v);
        }
      const auto byte = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
      out.setPixel(x, y, qRgb(byte(c[0]), byte(c[1]), byte(c[2])));
    }
  }
  return out;
}

TEST_F(ImagingTest, ResampleGivesTheLanczosSumOfEveryChannelOnItsOwn) {
  // Widths that leave every remainder of a group of four, shrinking and enlarging.
  QImage src(37, 23, QImage::Format_RGB32);
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x)
      src.setPixel(x, y, qRgb((x * 53 + y * 7) & 0xFF, (x * x + y * 31) & 0xFF, ((x ^ y) * 29) & 0xFF));
  struct Size { int w, h; };
  for (const Size to : {Size{9, 5}, Size{10, 23}, Size{11, 7}, Size{12, 40}, Size{81, 50}, Size{1, 1}}) {
    const QImage ours = ResampleLanczos(src, to.w, to.h);
    const QImage reference = ReferenceLanczos(src, to.w, to.h);
    ASSERT_EQ(ours.size(), QSize(to.w, to.h));
    for (int y = 0; y < to.h; ++y)
      for (int x = 0; x < to.w; ++x)
        ASSERT_TRUE(Near(ours.pixel(x, y), reference.pixel(x, y), 1))
            << to.w << "x" << to.h << " at " << x << "," << y << ": " << std::hex << ours.pixel(x, y) << " against "
            << reference.pixel(x, y);
    // A channel's result depends on that channel alone.
    QImage redOnly = src;
    for (int y = 0; y < src.height(); ++y)
      for (int x = 0; x < src.width(); ++x) redOnly.setPixel(x, y, qRgb(qRed(src.pixel(x, y)), 0, 0));
    const QImage red = ResampleLanczos(redOnly, to.w, to.h);
    for (int y = 0; y < to.h; ++y)
      for (int x = 0; x < to.w; ++x) ASSERT_EQ(red.pixel(x, y), qRgb(qRed(ours.pixel(x, y)), 0, 0)) << x << "," << y;
  }
}

// The resampler's arithmetic spelled out one channel at a time: each axis's weights computed
// afresh for the call (in double, normalised, then rounded to float), the horizontal sums in
// float, product by product in source order from zero, then the vertical sums of those the same
// way, rounded to the nearest byte (halves up) and clamped. The resampler must give exactly
// these bytes, however it shares weights between calls and however many sums it runs at once.
QImage FloatOrderLanczos(const QImage& src, int width, int height) {
  struct Axis {
    std::vector<int> lo, hi;
    std::vector<std::vector<float>> w;
  };
  const auto axis = [](int from, int to) {
    const auto sinc = [](double x) { return x == 0.0 ? 1.0 : std::sin(x * M_PI) / (x * M_PI); };
    const auto kernel = [&](double x) {
      x = std::fabs(x);
      return x < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
    };
    Axis a;
    const double scale = double(from) / double(to), stretch = std::max(scale, 1.0), support = 3.0 * stretch;
    for (int i = 0; i < to; ++i) {
      const double centre = (i + 0.5) * scale;
      int lo = std::max(int(std::floor(centre - support)), 0), hi = std::min(int(std::ceil(centre + support)), from);
      if (hi <= lo) hi = std::min(lo + 1, from), lo = hi - 1;
      std::vector<double> raw;
      double sum = 0;
      for (int j = lo; j < hi; ++j) sum += raw.emplace_back(kernel((j + 0.5 - centre) / stretch));
      std::vector<float> w;
      for (const double r : raw) w.push_back(float(sum != 0 ? r / sum : 1.0 / (hi - lo)));
      a.lo.push_back(lo), a.hi.push_back(hi), a.w.push_back(w);
    }
    return a;
  };
  const Axis ax = axis(src.width(), width), ay = axis(src.height(), height);
  const auto byte = [](float v) { return !(v > 0.0f) ? 0 : v >= 255.0f ? 255 : int(double(v) + 0.5); };
  // mid[c][y][x]: channel c of the horizontal sums.
  std::vector<std::vector<std::vector<float>>> mid(3, std::vector<std::vector<float>>(size_t(src.height())));
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) {
        float sum = 0.0f;
        for (int j = ax.lo[size_t(x)]; j < ax.hi[size_t(x)]; ++j) {
          const QRgb v = src.pixel(j, y);
          const float product = ax.w[size_t(x)][size_t(j - ax.lo[size_t(x)])] * float(c == 0 ? qRed(v) : c == 1 ? qGreen(v) : qBlue(v));
          sum = sum + product;
        }
        mid[size_t(c)][size_t(y)].push_back(sum);
      }
  QImage out(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int rgb[3];
      for (int c = 0; c < 3; ++c) {
        float sum = 0.0f;
        for (int j = ay.lo[size_t(y)]; j < ay.hi[size_t(y)]; ++j) {
          const float product = ay.w[size_t(y)][size_t(j - ay.lo[size_t(y)])] * mid[size_t(c)][size_t(j)][size_t(x)];
          sum = sum + product;
        }
        rgb[c] = byte(sum);
      }
      out.setPixel(x, y, qRgb(rgb[0], rgb[1], rgb[2]));
    }
  return out;
}

QImage Pattern(int w, int h, int seed) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.setPixel(x, y, qRgb((x * 53 + y * 7 + seed) & 0xFF, (x * x + y * 31 + seed * 3) & 0xFF, ((x ^ y) * 29 + seed) & 0xFF));
  return img;
}

TEST_F(ImagingTest, ResampleGivesTheSameBytesWithWeightsKeptFromEarlierCalls) {
  // Sizes that come back after others (their weights are reused), an axis pair met on both axes
  // (a square source shrunk to a square), more pairs than a thread keeps (the first are computed
  // again), widths and heights that leave every remainder of the groups summed side by side,
  // shrinking, enlarging, and sizes shared by two sources of different shapes.
  struct Case {
    int sw, sh, w, h;
  };
  const std::vector<Case> table = {
      {37, 23, 9, 5},    {37, 23, 10, 23}, {37, 23, 9, 5},    {41, 41, 13, 13}, {23, 37, 5, 9},   {37, 23, 81, 50},
      {5, 3, 37, 19},    {201, 17, 67, 5}, {17, 201, 5, 67},  {64, 48, 21, 16}, {64, 48, 23, 17}, {37, 23, 1, 1},
      {1, 1, 3, 2},      {103, 77, 61, 45}, {37, 23, 9, 5},   {41, 41, 13, 13}, {201, 17, 67, 5}, {48, 64, 16, 21},
  };
  int seed = 0;
  for (const Case& c : table) {
    const QImage src = Pattern(c.sw, c.sh, ++seed);
    const QImage ours = ResampleLanczos(src, c.w, c.h);
    ASSERT_EQ(ours.size(), QSize(c.w, c.h));
    const QImage expected = FloatOrderLanczos(src, c.w, c.h);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        ASSERT_EQ(ours.pixel(x, y), expected.pixel(x, y))
            << c.sw << "x" << c.sh << " to " << c.w << "x" << c.h << " at " << x << "," << y;
  }
}

TEST_F(ImagingTest, ResampleGivesTheSameBytesOnManyThreadsAtOnce) {
  // Each thread keeps weights and working memory of its own: many resamples of a few sizes at
  // once on a pool all give the bytes of one resample alone.
  const QImage src = Pattern(211, 97, 5);
  const QImage small = FloatOrderLanczos(src, 70, 32), large = FloatOrderLanczos(src, 133, 61);
  QList<int> jobs;
  for (int i = 0; i < 48; ++i) jobs << i;
  const QList<bool> same = QtConcurrent::blockingMapped(jobs, [&](int i) {
    return i % 2 ? ResampleLanczos(src, 70, 32) == small : ResampleLanczos(src, 133, 61) == large;
  });
  for (int i = 0; i < same.size(); ++i) EXPECT_TRUE(same[i]) << "job " << i;
}

TEST_F(ImagingTest, SaverWritesABitmapThatReadsBackExactly) {
  ImageObject obj;
  obj.Loader().LoadFile(Write("s.jpg", fixtures::MakeJpeg(99, 61)));
  const QString bmp = Path("Lumora.bmp");
  ASSERT_TRUE(fixtures::WriteBytes(bmp, "old"));
  obj.Saver().WriteFile(bmp, 6, 0, true);
  QImage back(bmp, "BMP");
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), obj.Picture());
  EXPECT_FALSE(FailureOf([&] { obj.Saver().WriteFile(bmp, 6, 0, false); }).isEmpty());
  EXPECT_FALSE(FailureOf([&] { obj.Saver().WriteFile(Path("no/such/dir/x.bmp")); }).isEmpty());
}

TEST_F(ImagingTest, DecodesRunSafelyOnManyThreadsAtOnce) {
  const QString file = Write("mt.jpg", fixtures::MakeJpeg(320, 240));
  const QImage reference = DecodeJpegFile(file, 1);
  QList<int> jobs;
  for (int i = 0; i < 32; ++i) jobs << i;
  const QList<bool> same = QtConcurrent::blockingMapped(jobs, [&](int i) {
    const int scale = (i % 2) ? 1 : 8;
    QImage img = (i % 3) ? DecodeJpegFile(file, scale) : DecodeJpegFile(file, scale, [](int, bool&) {});
    return scale == 1 ? img == reference : img.size() == QSize(40, 30);
  });
  for (bool s : same) EXPECT_TRUE(s);
}

// A file is streamed to the decoder from the block its header was read from; headers that end
// inside that block, right around its end and well beyond it (large application segments ahead
// of the picture), a file that fits whole in the block and one that does not, all decode to the
// picture the bytes hold, at every reduction and by both file decodes.
TEST_F(ImagingTest, FileDecodesMatchTheBytesWhereverTheHeaderEnds) {
  const QByteArray picture = fixtures::MakeJpeg(640, 480, fixtures::Kind::Color420, 100);
  const auto headerEnd = [](const QByteArray& b) {
    return ProbeJpeg(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())).scanOffset;
  };
  const int64_t own = headerEnd(picture);
  const int64_t block = 128 * 1024;
  // Where the header (everything before the first scan's data) ends.
  for (const int64_t end : {own, int64_t(20000), block - 1, block, block + 1, block + 30000, 2 * block + 5000}) {
    // Application segments after SOI, each at most 65,533 bytes of data and 4 of marker and length.
    QByteArray bytes = picture;
    const int64_t extra = end - own;
    const int64_t segments = (extra + 65000 + 4 - 1) / (65000 + 4);
    for (int64_t i = 0, left = extra - 4 * segments; i < segments; ++i) {
      const int64_t n = left / (segments - i);
      bytes = fixtures::InsertSegment(bytes, 0xE5, QByteArray(qsizetype(n), char(0x5A)));
      left -= n;
    }
    ASSERT_EQ(headerEnd(bytes), end);
    const QString file = Write("blocks.jpg", bytes);
    for (int scale : {1, 2, 4, 8}) {
      const QImage expected = DecodeJpeg(bytes, scale);
      ASSERT_FALSE(expected.isNull()) << end;
      EXPECT_EQ(DecodeJpegFile(file, scale), expected) << "header end " << end << ", 1/" << scale;
    }
    // The cover decode picks 1/4 for a box a quarter of the picture's size.
    EXPECT_EQ(DecodeJpegFileToCover(file, 160, 120), DecodeJpeg(bytes, 4)) << "header end " << end;
  }
}

TEST_F(ImagingTest, ADecodeStartedFromAProgressHandlerDoesNotDisturbTheRunningOne) {
  // The user-interface thread lets events run during a load; one of them may load another file.
  const QString outer = Write("outer.jpg", fixtures::MakeJpeg(640, 480));
  const QString inner = Write("inner.jpg", fixtures::MakeJpeg(320, 200, fixtures::Kind::Color444));
  const QImage expectedOuter = DecodeJpegFile(outer);
  const QImage expectedInner = DecodeJpegFile(inner);
  QImage nested;
  const QImage got = DecodeJpegFile(outer, 1, [&](int percent, bool&) {
    if (percent >= 30 && nested.isNull()) nested = DecodeJpegFile(inner, 1, [](int, bool&) {});
  });
  EXPECT_EQ(got, expectedOuter);
  EXPECT_EQ(nested, expectedInner);
  // A decoded picture is an ordinary picture: it can be changed and copied.
  QImage copy = got;
  copy.setPixel(0, 0, qRgb(1, 2, 3));
  EXPECT_EQ(copy.pixel(0, 0), qRgb(1, 2, 3));
  EXPECT_EQ(got, expectedOuter);
}

// The lossless turn made on the source's coefficients alone, checked against TurboJPEG's own
// turn (tjTransform, edges trimmed, markers copied): the same bytes for every op over pictures
// of every sampling, progressive ones, restart intervals, sizes that are not whole blocks and
// tiny ones; and the same refusals.

namespace {

// TurboJPEG's turn as the program asked it for before: edges trimmed, every marker copied,
// progressive output for a progressive source, at most MaxScans scans. Empty when it failed;
// warned tells whether it only warned.
QByteArray TurboTurn(const QByteArray& jpeg, int op, bool progressive, bool* warned = nullptr, int options = 0) {
  tjhandle t = tjInitTransform();
  tjtransform xf{};
  xf.op = op;
  xf.options = TJXOPT_TRIM | (progressive ? TJXOPT_PROGRESSIVE : 0) | options;
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int rc = tjTransform(t, reinterpret_cast<const unsigned char*>(jpeg.constData()), (unsigned long)jpeg.size(), 1,
                             &out, &size, &xf, TJFLAG_LIMITSCANS);
  if (warned) *warned = rc != 0 && tjGetErrorCode(t) == TJERR_WARNING;
  QByteArray result = rc == 0 && out ? QByteArray(reinterpret_cast<const char*>(out), qsizetype(size)) : QByteArray();
  tjFree(out);
  tjDestroy(t);
  return result;
}

// Where two byte strings first differ (-1 when they are equal), for a readable failure.
qsizetype FirstDifference(const QByteArray& a, const QByteArray& b) {
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i)
    if (a[i] != b[i]) return i;
  return a.size() == b.size() ? -1 : n;
}

QByteArray Encode(int w, int h, int samp, int flags, const char* restart = nullptr) {
  // TurboJPEG's encoder takes a restart interval from the environment only.
  if (restart) setenv("TJ_RESTART", restart, 1);
  const QByteArray jpeg = samp == TJSAMP_GRAY
                              ? testing_support::EncodeJpeg(fixtures::Pattern(w, h, 1), w, h, TJPF_GRAY, samp, 85, flags)
                              : testing_support::EncodeJpeg(fixtures::Pattern(w, h, 3), w, h, TJPF_RGB, samp, 85, flags);
  if (restart) unsetenv("TJ_RESTART");
  return jpeg;
}

// An EXIF block holding only the EXIF pixel size, w x h (SHORT values), in either byte order.
QByteArray ExifPixelSize(int w, int h, bool bigEndian) {
  QByteArray t = bigEndian ? QByteArray("MM\x00\x2A\x00\x00\x00\x08", 8) : QByteArray("II\x2A\x00\x08\x00\x00\x00", 8);
  auto u16 = [&](int v) {
    const char hi = char((v >> 8) & 0xFF), lo = char(v & 0xFF);
    bigEndian ? t.append(hi).append(lo) : t.append(lo).append(hi);
  };
  auto u32 = [&](uint32_t v) { bigEndian ? (u16(int(v >> 16)), u16(int(v & 0xFFFF))) : (u16(int(v & 0xFFFF)), u16(int(v >> 16))); };
  // A SHORT value sits in the first two bytes of the entry's value field.
  auto entry = [&](int tag, int type, uint32_t value) {
    u16(tag), u16(type), u32(1);
    type == 3 ? (u16(int(value)), u16(0)) : u32(value);
  };
  u16(1);
  entry(0x8769, 4, 26);  // the EXIF directory, right after this one
  u32(0);
  u16(2);
  entry(0xA002, 3, uint32_t(w));
  entry(0xA003, 3, uint32_t(h));
  u32(0);
  return t;
}

struct Source {
  const char* name;
  std::function<QByteArray(int, int)> make;
  bool progressive = false;
};

std::vector<Source> Sources() {
  return {
      {"4:2:0", [](int w, int h) { return Encode(w, h, TJSAMP_420, 0); }},
      {"4:2:2", [](int w, int h) { return Encode(w, h, TJSAMP_422, 0); }},
      {"4:4:4", [](int w, int h) { return Encode(w, h, TJSAMP_444, 0); }},
      {"4:4:0", [](int w, int h) { return Encode(w, h, TJSAMP_440, 0); }},
      {"4:1:1", [](int w, int h) { return Encode(w, h, TJSAMP_411, 0); }},
      {"grey", [](int w, int h) { return Encode(w, h, TJSAMP_GRAY, 0); }},
      {"CMYK with its Adobe block", [](int w, int h) { return fixtures::MakeJpeg(w, h, fixtures::Kind::Cmyk); }},
      {"progressive 4:2:0", [](int w, int h) { return Encode(w, h, TJSAMP_420, TJFLAG_PROGRESSIVE); }, true},
      {"progressive 4:4:0", [](int w, int h) { return Encode(w, h, TJSAMP_440, TJFLAG_PROGRESSIVE); }, true},
      {"progressive grey", [](int w, int h) { return Encode(w, h, TJSAMP_GRAY, TJFLAG_PROGRESSIVE); }, true},
      {"restart every row", [](int w, int h) { return Encode(w, h, TJSAMP_420, 0, "1"); }},
      {"restart every 3 blocks, 4:2:2", [](int w, int h) { return Encode(w, h, TJSAMP_422, 0, "3B"); }},
      {"progressive with restarts", [](int w, int h) { return Encode(w, h, TJSAMP_444, TJFLAG_PROGRESSIVE, "2"); },
       true},
      {"optimised tables", [](int w, int h) {
         setenv("TJ_OPTIMIZE", "1", 1);
         const QByteArray jpeg = Encode(w, h, TJSAMP_420, 0);
         unsetenv("TJ_OPTIMIZE");
         return jpeg;
       }},
      // Sequential, each component in a scan of its own: the decoder fills one array at a time.
      {"one scan per component, 4:2:2",
       [](int w, int h) { return fixtures::LibjpegJpeg(w, h, 16, {90, 2, 1, false, false, true}); }},
      {"noisy, most coefficients kept", [](int w, int h) { return fixtures::LibjpegJpeg(w, h, 64, {98, 2, 2}); }},
      // The EXIF block first, before the JFIF block, holding a pixel size the turn changes.
      {"EXIF first", [](int w, int h) { return fixtures::InsertExifBlock(Encode(w, h, TJSAMP_420, 0), ExifPixelSize(w, h, false)); }},
      {"EXIF first, big-endian",
       [](int w, int h) { return fixtures::InsertExifBlock(Encode(w, h, TJSAMP_444, 0), ExifPixelSize(w, h, true)); }},
      {"EXIF after JFIF, comment, ICC profile", [](int w, int h) {
         QByteArray jpeg = fixtures::WithExif(Encode(w, h, TJSAMP_422, 0), [&](Exiv2::ExifData& e) {
           e["Exif.Image.Make"] = "Lumora Test Camera";
           e["Exif.Photo.PixelXDimension"] = uint32_t(w);
           e["Exif.Photo.PixelYDimension"] = uint32_t(h);
         });
         jpeg = fixtures::InsertSegment(jpeg, 0xFE, "a comment");
         return fixtures::InsertSegment(jpeg, 0xE2, QByteArray("ICC_PROFILE\0\x01\x01", 14) + QByteArray(300, 'P'));
       }},
  };
}

// The program's turn as TurboJPEG made it: the stored picture turned by the op combined with the
// orientation, then the EXIF block found again in the result and brought in line there, its
// thumbnail turned by TurboJPEG too.
QByteArray TurboTransform(const QByteArray& jpeg, int code) {
  const HeaderInfo info = ProbeJpeg(reinterpret_cast<const uint8_t*>(jpeg.constData()), size_t(jpeg.size()));
  const int op = TurnOpForShown(info.orientation, code == kTransformRotate90);
  const QByteArray result = TurboTurn(jpeg, op, info.progressive);
  const HeaderInfo after = ProbeJpeg(reinterpret_cast<const uint8_t*>(result.constData()), size_t(result.size()), false);
  if (info.exifOffset < 0 || after.exifOffset < 0) return result;
  const QByteArray tiff = result.mid(qsizetype(after.exifOffset), after.exifLength);
  const QByteArray fixed = ExifAfterTurn(tiff, op, after.width, after.height, [op](const QByteArray& thumbnail) {
    return TurboTurn(thumbnail, op, false, nullptr, TJXOPT_COPYNONE);
  });
  const int length = 2 + 6 + int(fixed.size());
  QByteArray out = result.left(qsizetype(after.exifOffset));
  out[out.size() - 8] = char(length >> 8);
  out[out.size() - 7] = char(length & 0xFF);
  return out + fixed + result.mid(qsizetype(after.exifOffset + after.exifLength));
}

const char* const kOpNames[] = {"none", "hflip", "vflip", "transpose", "transverse", "rot90", "rot180", "rot270"};

}  // namespace

TEST(LosslessTurnTest, EveryOpGivesTurboJpegsBytesForEverySamplingAndSize) {
  const std::vector<std::pair<int, int>> sizes = {{1, 1}, {8, 8}, {17, 9}, {9, 17}, {64, 48}, {650, 490}, {35, 97}};
  for (const Source& s : Sources()) {
    for (const auto& [w, h] : sizes) {
      const QByteArray jpeg = s.make(w, h);
      ASSERT_FALSE(jpeg.isEmpty()) << s.name;
      ASSERT_EQ(JpegDamage(jpeg), "") << s.name;
      for (int op = kOpNone; op <= kOpRot270; ++op) {
        SCOPED_TRACE(testing::Message() << s.name << " " << w << "x" << h << " " << kOpNames[op]);
        const QByteArray expected = TurboTurn(jpeg, op, s.progressive);
        ASSERT_FALSE(expected.isEmpty());
        const QByteArray turned = LosslessTurnStored(jpeg, op);
        EXPECT_EQ(FirstDifference(turned, expected), -1) << "sizes " << turned.size() << " and " << expected.size();
      }
    }
  }
}

// A camera-sized noisy picture: its coefficients fill several of the turn's chunks and its
// turned rows many bands, odd sizes leave partial blocks at every edge.
TEST(LosslessTurnTest, ALargeNoisyPictureGivesTurboJpegsBytesForEveryOp) {
  const QByteArray jpeg = fixtures::LibjpegJpeg(3203, 2405, 64, {95, 2, 2});
  // Packed, its coefficients take about three times its file: more than one chunk of 8 MB.
  ASSERT_GT(jpeg.size(), 4 << 20);
  for (const int op : {kOpRot90, kOpRot270, kOpRot180, kOpTransverse}) {
    SCOPED_TRACE(kOpNames[op]);
    const QByteArray expected = TurboTurn(jpeg, op, false);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(FirstDifference(LosslessTurnStored(jpeg, op), expected), -1);
  }
}

TEST(LosslessTurnTest, TheFixturesHoldWhatTheirNamesSay) {
  // Restart markers, progressive scans and 4:4:0 sampling, as the table above relies on.
  EXPECT_TRUE(Encode(64, 48, TJSAMP_420, 0, "1").contains(QByteArray("\xFF\xDD", 2)));
  EXPECT_TRUE(Encode(64, 48, TJSAMP_422, 0, "3B").contains(QByteArray("\xFF\xD0", 2)));
  EXPECT_TRUE(Encode(64, 48, TJSAMP_444, TJFLAG_PROGRESSIVE).contains(QByteArray("\xFF\xC2", 2)));
  // Three scans of one component each, none of them progressive.
  const QByteArray scans = fixtures::LibjpegJpeg(64, 48, 16, {90, 2, 1, false, false, true});
  EXPECT_EQ(scans.count(QByteArray("\xFF\xDA", 2)), 3);
  EXPECT_TRUE(scans.contains(QByteArray("\xFF\xC0", 2)));
  const QByteArray v = Encode(64, 48, TJSAMP_440, 0);
  const qsizetype sof = v.indexOf(QByteArray("\xFF\xC0", 2));
  ASSERT_GE(sof, 0);
  EXPECT_EQ(uint8_t(v[sof + 11]), 0x12);  // the first component: 1 across, 2 down
  // A quarter turn of 650 x 490 at 4:2:0 loses the partial block row that would go to the left.
  const QByteArray turned = LosslessTurnStored(Encode(650, 490, TJSAMP_420, 0), kOpRot90);
  const HeaderInfo info = ProbeJpeg(reinterpret_cast<const uint8_t*>(turned.constData()), size_t(turned.size()), true);
  EXPECT_EQ(info.width, 480);
  EXPECT_EQ(info.height, 650);
}

TEST(LosslessTurnTest, DamagedShortAndUnwritableDataAreRefusedForEveryOp) {
  const QByteArray whole = fixtures::MakeJpeg(320, 240);
  const QByteArray progressive = fixtures::MakeJpeg(320, 240, fixtures::Kind::Progressive);
  const struct {
    const char* name;
    QByteArray bytes;
    const char* failure;
  } cases[] = {
      {"damaged", testing_support::DamageScanData(whole), errors::kDamaged},
      {"damaged progressive", testing_support::DamageScanData(progressive), errors::kDamaged},
      {"cut", whole.left(9000), errors::kTruncated},
      {"cut progressive", progressive.left(12000), errors::kTruncated},
      {"a coefficient too wide, in the only block", fixtures::WideCoefficientJpeg(), errors::kDamaged},
      {"a coefficient too wide, in the last of five blocks down", fixtures::WideCoefficientJpeg(5), errors::kDamaged},
      {"more scans than allowed", testing_support::RepeatLastScan(progressive, MaxScans + 10), errors::kBadData},
  };
  for (const auto& c : cases) {
    for (int op = kOpNone; op <= kOpRot270; ++op) {
      SCOPED_TRACE(testing::Message() << c.name << " " << kOpNames[op]);
      EXPECT_EQ(FailureOf([&] { (void)LosslessTurnStored(c.bytes, op); }), c.failure);
      // TurboJPEG's turn does not refuse them by itself: it warns, or writes what it cannot
      // (the program's check refused those), or fails outright for too many scans.
      bool warned = false;
      const QByteArray turbo = TurboTurn(c.bytes, op, c.bytes.contains(QByteArray("\xFF\xC2", 2)), &warned);
      EXPECT_TRUE(warned || !turbo.isEmpty() || QString(c.failure) == errors::kBadData);
    }
  }
  // The wide coefficient decodes without a warning: only the check refuses it.
  EXPECT_EQ(JpegDamage(fixtures::WideCoefficientJpeg(5)), "");
  EXPECT_EQ(DecodeJpeg(fixtures::WideCoefficientJpeg(5)).size(), QSize(8, 40));
}

TEST(LosslessTurnTest, TurnsAsShownGiveTurboJpegsBytesWithTheExifBroughtInLine) {
  const QByteArray thumbnail = fixtures::MakeJpeg(160, 120);
  for (int orientation = 1; orientation <= 8; ++orientation) {
    for (const bool progressive : {false, true}) {
      const QByteArray jpeg = fixtures::WithExif(
          Encode(650, 490, TJSAMP_420, progressive ? TJFLAG_PROGRESSIVE : 0), [&](Exiv2::ExifData& e) {
            e["Exif.Image.Orientation"] = uint16_t(orientation);
            e["Exif.Image.Make"] = "Lumora Test Camera";
            e["Exif.Photo.PixelXDimension"] = uint32_t(650);
            e["Exif.Photo.PixelYDimension"] = uint32_t(490);
            Exiv2::ExifThumb(e).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumbnail.constData()),
                                                 long(thumbnail.size()));
          });
      for (int code : {kTransformRotate90, kTransformRotate270}) {
        SCOPED_TRACE(testing::Message() << "orientation " << orientation << (progressive ? " progressive" : "") << " code "
                                        << code);
        const QByteArray expected = TurboTransform(jpeg, code);
        ASSERT_NE(expected.indexOf(QByteArray("Exif\0\0", 6)), -1);
        const QByteArray turned = LosslessTransform(jpeg, code);
        EXPECT_EQ(FirstDifference(turned, expected), -1) << "sizes " << turned.size() << " and " << expected.size();
        EXPECT_EQ(ProbeJpeg(reinterpret_cast<const uint8_t*>(turned.constData()), size_t(turned.size())).orientation, 1);
        // Handed on as it is made, and written by the file version: the same.
        QByteArray streamed;
        LosslessTransformTo(jpeg, code, [&](const char* bytes, size_t n) {
          streamed.append(bytes, qsizetype(n));
          return true;
        });
        EXPECT_EQ(streamed, expected);
        const QTemporaryDir dir;
        const QString file = dir.path() + "/t.jpg";
        ASSERT_TRUE(fixtures::WriteBytes(file, jpeg));
        LosslessTransformFile(file, file, code);
        EXPECT_EQ(fixtures::ReadBytes(file), expected);
      }
    }
  }
}

TEST(LosslessTurnTest, AWriterThatRefusesOrThrowsEndsTheTurn) {
  const QByteArray jpeg = fixtures::MakeJpeg(640, 480);
  EXPECT_EQ(FailureOf([&] { LosslessTransformTo(jpeg, kTransformRotate90, [](const char*, size_t) { return false; }); }),
            errors::kCannotWrite);
  // What the writer throws reaches the caller as it was thrown.
  EXPECT_THROW(LosslessTransformTo(jpeg, kTransformRotate90,
                                   [](const char*, size_t) -> bool { throw std::runtime_error("the writer failed"); }),
               std::runtime_error);
  // Nothing is left over that would disturb the next turn.
  EXPECT_EQ(LosslessTransform(jpeg, kTransformRotate90), TurboTransform(jpeg, kTransformRotate90));
}
