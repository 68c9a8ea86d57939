// Pictures shown as their EXIF Orientation says, and lossless turns of the picture as shown:
// every orientation, both directions, the EXIF block brought in line, partial edge blocks.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTransform>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/ImagingFixtures.h"
#include "platform/imaging/Codec.h"
#include "platform/imaging/ImageObject.h"
#include "platform/imaging/Orientation.h"

using namespace imaging;

namespace {

const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255), kWhite = qRgb(255, 255, 255);

// A stored picture of four coloured quarters (red top left, green top right, blue bottom left,
// white bottom right) with a fine texture over them, so that a turn, a mirror and a one-pixel
// shift all show.
std::vector<unsigned char> Quarters(int w, int h) {
  std::vector<unsigned char> px(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const QRgb c = y < h / 2 ? (x < w / 2 ? kRed : kGreen) : (x < w / 2 ? kBlue : kWhite);
      const int t = ((x * 5 + y * 3) % 9) * 3;  // the texture, weak enough to keep the colours
      unsigned char* p = &px[(size_t(y) * w + x) * 3];
      p[0] = (unsigned char)std::clamp(qRed(c) - t, 0, 255);
      p[1] = (unsigned char)std::clamp(qGreen(c) - t, 0, 255);
      p[2] = (unsigned char)std::clamp(qBlue(c) - t, 0, 255);
    }
  return px;
}

QByteArray QuartersJpeg(int w, int h, int subsampling = TJSAMP_420, int flags = 0) {
  return testing_support::EncodeJpeg(Quarters(w, h), w, h, TJPF_RGB, subsampling, 95, flags);
}

// The file as a camera writes it: the stored picture, its orientation, its pixel dimensions and
// a thumbnail stored the same way as the picture.
QByteArray CameraFile(const QByteArray& stored, int orientation, int w, int h, bool withThumbnail = true) {
  const QByteArray thumb = QuartersJpeg(48, 32);
  return fixtures::WithExif(stored, [&](Exiv2::ExifData& e) {
    e["Exif.Image.Make"] = "Phone";
    e["Exif.Image.Orientation"] = uint16_t(orientation);
    e["Exif.Photo.PixelXDimension"] = uint32_t(w);
    e["Exif.Photo.PixelYDimension"] = uint32_t(h);
    if (withThumbnail) {
      Exiv2::ExifThumb t(e);
      t.setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumb.constData()), long(thumb.size()));
    }
  });
}

Exiv2::ExifData ReadExif(const QByteArray& jpeg) {
  auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), long(jpeg.size()));
  image->readMetadata();
  return image->exifData();
}

long Tag(const Exiv2::ExifData& e, const char* key) {
  auto it = e.findKey(Exiv2::ExifKey(key));
  return it == e.end() ? -1 : it->toLong();
}

QByteArray Thumbnail(const Exiv2::ExifData& e) {
  Exiv2::DataBuf b = Exiv2::ExifThumbC(e).copy();
  return QByteArray(reinterpret_cast<const char*>(b.pData_), qsizetype(b.size_));
}

// The shown picture by the orientation's own definition, built from Qt's turns and mirrors.
QImage ShownByDefinition(const QImage& stored, int o) {
  QTransform quarter;
  quarter.rotate(90);
  QTransform half;
  half.rotate(180);
  QTransform back;
  back.rotate(270);
  switch (o) {
    case 2: return stored.mirrored(true, false);
    case 3: return stored.transformed(half);
    case 4: return stored.mirrored(false, true);
    case 5: return stored.transformed(quarter).mirrored(true, false);
    case 6: return stored.transformed(quarter);
    case 7: return stored.transformed(quarter).mirrored(false, true);
    case 8: return stored.transformed(back);
    default: return stored;
  }
}

QImage Turned(const QImage& shown, bool clockwise) {
  QTransform t;
  t.rotate(clockwise ? 90 : 270);
  return shown.transformed(t).convertToFormat(QImage::Format_RGB32);
}

// The colours at the middle of the four quarters, as shown: top left, top right, bottom left,
// bottom right.
std::array<QRgb, 4> QuarterColours(const QImage& img) {
  const int w = img.width(), h = img.height();
  return {img.pixel(w / 4, h / 4), img.pixel(3 * w / 4, h / 4), img.pixel(w / 4, 3 * h / 4), img.pixel(3 * w / 4, 3 * h / 4)};
}

bool Near(QRgb a, QRgb b, int tol = 40) {
  return std::abs(qRed(a) - qRed(b)) <= tol && std::abs(qGreen(a) - qGreen(b)) <= tol && std::abs(qBlue(a) - qBlue(b)) <= tol;
}

// Mean absolute difference per channel of two pictures of the same size.
double MeanDifference(const QImage& a, const QImage& b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * a.width() * a.height());
}

// Which stored quarter each orientation shows at the top left, top right, bottom left and
// bottom right (the EXIF definitions: where the 0th row and the 0th column lie on screen).
const std::array<QRgb, 4> kShown[9] = {
    {},
    {kRed, kGreen, kBlue, kWhite},   // 1 row 0 top, column 0 left
    {kGreen, kRed, kWhite, kBlue},   // 2 row 0 top, column 0 right
    {kWhite, kBlue, kGreen, kRed},   // 3 row 0 bottom, column 0 right
    {kBlue, kWhite, kRed, kGreen},   // 4 row 0 bottom, column 0 left
    {kRed, kBlue, kGreen, kWhite},   // 5 row 0 left, column 0 top
    {kBlue, kRed, kWhite, kGreen},   // 6 row 0 right, column 0 top
    {kWhite, kGreen, kBlue, kRed},   // 7 row 0 right, column 0 bottom
    {kGreen, kWhite, kRed, kBlue},   // 8 row 0 left, column 0 bottom
};

class OrientationTest : public fixtures::FolderTest {};

}  // namespace

TEST(OrientationPixels, TheUprightPictureIsTheOrientationsDefinitionPixelForPixel) {
  // Odd sizes and sizes across the copy's tiles, every pixel distinct.
  for (const QSize size : {QSize(5, 3), QSize(37, 23), QSize(70, 45)}) {
    QImage stored(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) stored.setPixel(x, y, qRgb(x, y, (x * 7 + y) & 0xFF));
    for (int o = 1; o <= 8; ++o) {
      const QImage want = ShownByDefinition(stored, o).convertToFormat(QImage::Format_RGB32);
      const QImage got = OrientUpright(stored.copy(), o);
      EXPECT_EQ(got, want) << "orientation " << o << " size " << size.width() << "x" << size.height();
    }
    // Anything else leaves the picture as stored.
    for (int o : {0, 9, -1}) EXPECT_EQ(OrientUpright(stored.copy(), o), stored) << o;
  }
}

TEST(OrientationPixels, RowsPlacedBandByBandMakeTheOrientationsDefinition) {
  // The turned orientations move the pixels in tiles of 4 x 4 laid on the upright columns:
  // sizes below, at and across a tile, odd sizes (upright rows that are not 16-byte aligned),
  // and bands of one row, of a prime count, of the decoder's size, and bands whose starts fall
  // at every place within a tile, all against the definition pixel by pixel.
  struct Case {
    QSize stored;
    std::vector<int> bands;  // the rows of each band in turn, repeated to the bottom
  };
  const Case cases[] = {
      {{1, 1}, {1}},     {{3, 2}, {2}},        {{4, 4}, {4}},          {{5, 9}, {1}},       {{8, 8}, {3}},
      {{13, 17}, {5}},   {{37, 23}, {32}},     {{66, 33}, {7, 1, 2}},  {{70, 45}, {64}},    {{9, 130}, {16, 3}},
      {{130, 9}, {200}}, {{41, 77}, {6, 10}},
      // A camera-sized upright picture (16 MB and more, its rows 16-byte aligned), which is
      // written past the caches; its last stored column is outside whole tiles.
      {{2049, 2048}, {61}},
  };
  for (const Case& c : cases) {
    QImage stored(c.stored, QImage::Format_RGB32);
    for (int y = 0; y < stored.height(); ++y)
      for (int x = 0; x < stored.width(); ++x) stored.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x * 7 + y * 13) & 0xFF));
    for (int o = 1; o <= 8; ++o) {
      QImage got(UprightSize(stored.width(), stored.height(), o), QImage::Format_RGB32);
      got.fill(qRgb(1, 2, 3));
      UprightPlacer placer(got, stored.width(), stored.height(), o);
      std::vector<const uint8_t*> rows;
      size_t band = 0;
      for (int y0 = 0; y0 < stored.height();) {
        const int n = std::min(c.bands[band++ % c.bands.size()], stored.height() - y0);
        rows.clear();
        for (int k = 0; k < n; ++k) rows.push_back(stored.constScanLine(y0 + k));
        placer.Place(y0, n, rows.data());
        y0 += n;
      }
      EXPECT_EQ(got, ShownByDefinition(stored, o).convertToFormat(QImage::Format_RGB32))
          << "orientation " << o << " size " << c.stored.width() << "x" << c.stored.height() << " bands of "
          << c.bands.front();
    }
  }
}

TEST_F(OrientationTest, EveryOrientationIsShownUprightByEveryLoad) {
  const QByteArray stored = QuartersJpeg(64, 48);
  for (int o = 1; o <= 8; ++o) {
    const QString file = Write(QStringLiteral("o%1.jpg").arg(o), CameraFile(stored, o, 64, 48));
    const bool portrait = o >= 5;
    const QSize shown = portrait ? QSize(48, 64) : QSize(64, 48);
    ImageObject probe;
    int w = 0, h = 0, kind = 0;
    probe.Utilities().GetImageInfo(file, w, h, kind);
    EXPECT_EQ(QSize(w, h), shown) << o;

    struct Load {
      const char* name;
      std::function<QImage()> run;
      int scale;
    } loads[] = {
        {"whole", [&] { ImageObject x; x.Loader().LoadFile(file, 0, kNoUndo); return x.Picture(); }, 1},
        {"with progress",
         [&] {
           ImageObject x;
           x.SetProgressEvents(true);
           x.SetProgressHandler([](int, const QString&, bool&) {});
           x.Loader().LoadFile(file, 0, kNoUndo);
           return x.Picture();
         },
         1},
        {"reduced", [&] { ImageObject x; x.Loader().LoadFileReduced(file, 2, kNoUndo); return x.Picture(); }, 2},
        {"eighth", [&] { return DecodeJpegFile(file, 8); }, 8},
        {"memory", [&] { return DecodeJpeg(fixtures::ReadBytes(file)); }, 1},
    };
    for (const Load& l : loads) {
      const QImage img = l.run();
      EXPECT_EQ(img.size(), shown / l.scale) << "orientation " << o << " " << l.name;
      const auto got = QuarterColours(img);
      for (int q = 0; q < 4; ++q)
        EXPECT_TRUE(Near(got[size_t(q)], kShown[o][size_t(q)])) << "orientation " << o << " " << l.name << " quarter " << q;
    }
  }
}

TEST(OrientationExif, DamagedOrAbsentOrientationCountsAsUpright) {
  const QByteArray jpeg = CameraFile(QuartersJpeg(16, 16), 6, 16, 16, false);
  const HeaderInfo h = ProbeJpeg(reinterpret_cast<const uint8_t*>(jpeg.constData()), size_t(jpeg.size()));
  ASSERT_EQ(h.orientation, 6);
  const QByteArray tiff = jpeg.mid(qsizetype(h.exifOffset), h.exifLength);
  ASSERT_EQ(ExifOrientation(reinterpret_cast<const uint8_t*>(tiff.constData()), size_t(tiff.size())), 6);
  // Every cut of the block reads without harm; a cut before the value gives 1.
  for (qsizetype n = 0; n < tiff.size(); ++n) {
    const int o = ExifOrientation(reinterpret_cast<const uint8_t*>(tiff.constData()), size_t(n));
    EXPECT_TRUE(o == 1 || o == 6) << n;
  }
  // An orientation out of range, and a block that is no TIFF.
  QByteArray bad = fixtures::WithExif(QuartersJpeg(16, 16), [](Exiv2::ExifData& e) { e["Exif.Image.Orientation"] = uint16_t(9); });
  EXPECT_EQ(ProbeJpeg(reinterpret_cast<const uint8_t*>(bad.constData()), size_t(bad.size())).orientation, 1);
  const QByteArray junk = fixtures::InsertExifBlock(QuartersJpeg(16, 16), QByteArray("XX\0\x2a\0\0\0\x08", 8));
  EXPECT_EQ(ProbeJpeg(reinterpret_cast<const uint8_t*>(junk.constData()), size_t(junk.size())).orientation, 1);
}

TEST_F(OrientationTest, ATurnTurnsThePictureAsShownForEveryOrientationAndDirection) {
  const QByteArray stored = QuartersJpeg(64, 48);
  for (int o = 1; o <= 8; ++o) {
    const QByteArray original = CameraFile(stored, o, 64, 48);
    const QImage shown = DecodeJpeg(original);
    const QImage shownThumb = OrientUpright(DecodeJpeg(Thumbnail(ReadExif(original))), o);
    ASSERT_EQ(shownThumb.size(), o >= 5 ? QSize(32, 48) : QSize(48, 32)) << o;
    for (bool clockwise : {true, false}) {
      const std::string what = "orientation " + std::to_string(o) + (clockwise ? " right" : " left");
      const QString file = Write("turn.jpg", original);
      LosslessTransformFile(file, file, clockwise ? kTransformRotate90 : kTransformRotate270);
      const QByteArray after = fixtures::ReadBytes(file);

      // The picture: as shown before, turned a quarter, now with orientation 1.
      const QImage want = Turned(shown, clockwise);
      const QImage got = DecodeJpeg(after);
      ASSERT_EQ(got.size(), want.size()) << what;
      EXPECT_LT(MeanDifference(got, want), 2.0) << what;
      const Exiv2::ExifData exif = ReadExif(after);
      EXPECT_EQ(Tag(exif, "Exif.Image.Orientation"), 1) << what;
      // The pixel dimensions describe the stored picture, which is now upright.
      EXPECT_EQ(Tag(exif, "Exif.Photo.PixelXDimension"), got.width()) << what;
      EXPECT_EQ(Tag(exif, "Exif.Photo.PixelYDimension"), got.height()) << what;
      EXPECT_EQ(QString::fromStdString(exif.findKey(Exiv2::ExifKey("Exif.Image.Make"))->toString()), "Phone") << what;

      // The thumbnail turned the same way.
      const QByteArray thumb = Thumbnail(exif);
      ASSERT_FALSE(thumb.isEmpty()) << what;
      const QImage t = DecodeJpeg(thumb);
      const QImage wantThumb = Turned(shownThumb, clockwise);
      ASSERT_EQ(t.size(), wantThumb.size()) << what;
      EXPECT_LT(MeanDifference(t, wantThumb), 3.0) << what;
      const auto corners = QuarterColours(t);
      const auto wantCorners = QuarterColours(wantThumb);
      for (int q = 0; q < 4; ++q) EXPECT_TRUE(Near(corners[size_t(q)], wantCorners[size_t(q)])) << what << " quarter " << q;
    }
  }
}

TEST_F(OrientationTest, AProgressiveFileStaysProgressiveAndABaselineOneBaseline) {
  for (bool progressive : {true, false}) {
    const QByteArray original = CameraFile(QuartersJpeg(64, 48, TJSAMP_420, progressive ? TJFLAG_PROGRESSIVE : 0), 6, 64, 48);
    for (int code : {kTransformRotate90, kTransformRotate270}) {
      const QByteArray after = LosslessTransform(original, code);
      const HeaderInfo h = ProbeJpeg(reinterpret_cast<const uint8_t*>(after.constData()), size_t(after.size()));
      EXPECT_EQ(h.progressive, progressive) << code;
      EXPECT_EQ(h.orientation, 1);
      EXPECT_LT(MeanDifference(DecodeJpeg(after), Turned(DecodeJpeg(original), code == kTransformRotate90)), 2.0);
    }
  }
}

TEST_F(OrientationTest, TheTrimIsForetoldExactlyWhenTheTurnCutsAnEdge) {
  struct Case {
    int w, h, subsampling;
  } cases[] = {{64, 48, TJSAMP_420}, {50, 36, TJSAMP_420}, {64, 36, TJSAMP_420}, {50, 48, TJSAMP_420},
               {50, 36, TJSAMP_444}, {48, 40, TJSAMP_444}, {40, 32, TJSAMP_422}, {44, 32, TJSAMP_422}};
  for (const Case& c : cases) {
    for (int o = 1; o <= 8; ++o) {
      const QByteArray original = CameraFile(QuartersJpeg(c.w, c.h, c.subsampling), o, c.w, c.h, false);
      const QString file = Write("trim.jpg", original);
      const QSize shown = DecodeJpeg(original).size();
      for (int code : {kTransformRotate90, kTransformRotate270}) {
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " sampling " +
                                 std::to_string(c.subsampling) + " orientation " + std::to_string(o) + " code " +
                                 std::to_string(code);
        const bool foretold = LosslessTransformTrims(file, code);
        const QImage after = DecodeJpeg(LosslessTransform(original, code));
        const QSize exact = shown.transposed();
        EXPECT_EQ(foretold, after.size() != exact) << what;
        EXPECT_LE(exact.width() - after.width(), 15) << what;
        EXPECT_LE(exact.height() - after.height(), 15) << what;
        EXPECT_GE(exact.width() - after.width(), 0) << what;
        EXPECT_GE(exact.height() - after.height(), 0) << what;
        // Whole blocks turn exactly.
        if (c.w % 16 == 0 && c.h % 16 == 0) {
          EXPECT_FALSE(foretold) << what;
        }
      }
    }
  }
}

TEST_F(OrientationTest, AThumbnailThatCannotBeTurnedIsRemovedAndTheRestKept) {
  // A thumbnail of broken data: it cannot be turned, and a wrongly turned one must not stay.
  QByteArray original = CameraFile(QuartersJpeg(64, 48), 6, 64, 48);
  const HeaderInfo h = ProbeJpeg(reinterpret_cast<const uint8_t*>(original.constData()), size_t(original.size()));
  const QByteArray thumb = Thumbnail(ReadExif(original));
  const qsizetype at = original.indexOf(thumb, qsizetype(h.exifOffset));
  ASSERT_GT(at, 0);
  for (qsizetype i = 2; i < thumb.size(); ++i) original[at + i] = char(0x55);
  const QByteArray after = LosslessTransform(original, kTransformRotate90);
  const Exiv2::ExifData exif = ReadExif(after);
  EXPECT_TRUE(Thumbnail(exif).isEmpty());
  EXPECT_EQ(Tag(exif, "Exif.Image.Orientation"), 1);
  EXPECT_EQ(QString::fromStdString(exif.findKey(Exiv2::ExifKey("Exif.Image.Make"))->toString()), "Phone");
  EXPECT_EQ(DecodeJpeg(after).size(), QSize(48, 64).transposed());
}

namespace {

// An entry of a hand-built EXIF block: its tag, type (3 SHORT, 4 LONG, 5 RATIONAL) and values.
struct RawEntry {
  uint16_t tag, type;
  std::vector<uint32_t> values;
};

// The bytes of a TIFF block in one byte order.
struct TiffWriter {
  bool bigEndian;
  QByteArray b;
  void U16(uint32_t v) {
    const char hi = char((v >> 8) & 0xFF), lo = char(v & 0xFF);
    bigEndian ? b.append(hi).append(lo) : b.append(lo).append(hi);
  }
  void U32(uint32_t v) { bigEndian ? (U16(v >> 16), U16(v & 0xFFFF)) : (U16(v & 0xFFFF), U16(v >> 16)); }
};

// An EXIF block as a camera of its own ways writes it: the first directory holding `first` and
// the link to the EXIF directory, which holds `exif`; values too long for their entry follow the
// two directories. Nothing that a library would put in order for it.
QByteArray HandBuiltExif(bool bigEndian, const std::vector<RawEntry>& first, const std::vector<RawEntry>& exif) {
  TiffWriter t{bigEndian, bigEndian ? QByteArray("MM\x00\x2A\x00\x00\x00\x08", 8) : QByteArray("II\x2A\x00\x08\x00\x00\x00", 8)};
  const uint32_t exifAt = 8 + 2 + 12 * uint32_t(first.size() + 1) + 4;
  const uint32_t dataAt = exifAt + 2 + 12 * uint32_t(exif.size()) + 4;
  TiffWriter data{bigEndian, {}};
  auto directory = [&](const std::vector<RawEntry>& entries, bool linkExif) {
    t.U16(uint32_t(entries.size() + (linkExif ? 1 : 0)));
    for (const RawEntry& e : entries) {
      TiffWriter values{bigEndian, {}};
      for (uint32_t v : e.values) e.type == 3 ? values.U16(v) : values.U32(v);
      t.U16(e.tag), t.U16(e.type), t.U32(uint32_t(e.values.size()));
      if (values.b.size() <= 4) {
        t.b.append(values.b.leftJustified(4, '\0'));
      } else {
        t.U32(dataAt + uint32_t(data.b.size()));
        data.b.append(values.b);
      }
    }
    if (linkExif) t.U16(0x8769), t.U16(4), t.U32(1), t.U32(exifAt);
    t.U32(0);
  };
  directory(first, true);
  directory(exif, false);
  return t.b + data.b;
}

struct SizeRead {
  int type = 0;
  long count = 0;
  std::vector<long> values;
};
SizeRead ReadSize(const Exiv2::ExifData& e, const char* key) {
  SizeRead r;
  auto it = e.findKey(Exiv2::ExifKey(key));
  if (it == e.end()) return r;
  r.type = int(it->typeId());
  r.count = it->count();
  for (long i = 0; i < r.count; ++i) r.values.push_back(it->toLong(i));
  return r;
}

// A size tag in the form the file writes it: SHORT or LONG, one value or more (the Kodak CX7530
// writes two SHORTs, the size and a 0).
struct SizeForm {
  bool bigEndian;
  uint16_t type;
  int count;
};
void PrintTo(const SizeForm& f, std::ostream* os) {
  *os << (f.bigEndian ? "big-endian " : "little-endian ") << f.count << (f.type == 3 ? " SHORT" : " LONG");
}
std::vector<uint32_t> Values(const SizeForm& f, uint32_t size) {
  std::vector<uint32_t> v(size_t(f.count), 0);
  v[0] = size;
  return v;
}

class SizeTagsTurned : public fixtures::FolderTest, public ::testing::WithParamInterface<SizeForm> {};

// A picture of 100 x 78 in 4:2:2, as that camera writes it, turned a quarter is 72 x 100 (the
// partial blocks that would have to move to the left are trimmed): every size tag the file has
// says so in every value, in its own form.
TEST_P(SizeTagsTurned, EveryValueOfEverySizeTagSaysTheTurnedSize) {
  const SizeForm& f = GetParam();
  const QByteArray exif = HandBuiltExif(f.bigEndian,
                                        {{0x0100, f.type, Values(f, 100)}, {0x0101, f.type, Values(f, 78)},
                                         {0x0112, 3, {1}}},
                                        {{0xA002, f.type, Values(f, 100)}, {0xA003, f.type, Values(f, 78)}});
  const QByteArray original = fixtures::InsertExifBlock(QuartersJpeg(100, 78, TJSAMP_422), exif);
  const Exiv2::ExifData before = ReadExif(original);
  ASSERT_EQ(ReadSize(before, "Exif.Photo.PixelXDimension").count, f.count);
  ASSERT_EQ(ReadSize(before, "Exif.Photo.PixelYDimension").values.front(), 78);

  const QString file = Write("turn.jpg", original);
  LosslessTransformFile(file, file, kTransformRotate90);
  const QByteArray after = fixtures::ReadBytes(file);
  ASSERT_EQ(DecodeJpeg(after).size(), QSize(72, 100));
  const Exiv2::ExifData e = ReadExif(after);
  const struct {
    const char* key;
    long size;
  } tags[] = {{"Exif.Photo.PixelXDimension", 72},
              {"Exif.Photo.PixelYDimension", 100},
              {"Exif.Image.ImageWidth", 72},
              {"Exif.Image.ImageLength", 100}};
  for (const auto& tag : tags) {
    const SizeRead r = ReadSize(e, tag.key);
    EXPECT_EQ(r.type, f.type) << tag.key;
    EXPECT_EQ(r.count, f.count) << tag.key;
    EXPECT_EQ(r.values, std::vector<long>(size_t(f.count), tag.size)) << tag.key;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryForm, SizeTagsTurned,
                         ::testing::Values(SizeForm{false, 3, 1}, SizeForm{false, 3, 2}, SizeForm{false, 3, 3},
                                           SizeForm{false, 4, 1}, SizeForm{false, 4, 2}, SizeForm{true, 3, 1},
                                           SizeForm{true, 3, 2}, SizeForm{true, 3, 3}, SizeForm{true, 4, 1},
                                           SizeForm{true, 4, 2}));

// A size a SHORT cannot hold makes the entry one LONG (the entry holds it itself); a LONG keeps
// its form, and the other side of the pair, which fits, keeps its SHORTs.
TEST(SizeTags, ASizeBeyondAShortMakesItsEntryOneLong) {
  const struct {
    uint16_t type;
    int count;
  } forms[] = {{3, 1}, {3, 2}, {3, 3}, {4, 1}, {4, 2}};
  for (bool bigEndian : {false, true})
    for (const auto& form : forms) {
      const SizeForm f{bigEndian, form.type, form.count};
      SCOPED_TRACE(testing::PrintToString(f));
      const QByteArray exif =
          HandBuiltExif(bigEndian, {}, {{0xA002, f.type, Values(f, 640)}, {0xA003, f.type, Values(f, 480)}});
      const QByteArray fixed = ExifAfterEdit(exif, 70000, 50);
      const Exiv2::ExifData e = ReadExif(fixtures::InsertExifBlock(QuartersJpeg(16, 16), fixed));
      const SizeRead x = ReadSize(e, "Exif.Photo.PixelXDimension"), y = ReadSize(e, "Exif.Photo.PixelYDimension");
      EXPECT_EQ(x.type, 4);
      EXPECT_EQ(x.values, std::vector<long>(f.type == 3 ? 1 : size_t(f.count), 70000));
      EXPECT_EQ(y.type, f.type);
      EXPECT_EQ(y.values, std::vector<long>(size_t(f.count), 50));
    }
}

// A pair with a side in no form of a size (a RATIONAL, values beyond the block) is left as it was
// rather than be half right; the other pair is set all the same.
TEST(SizeTags, APairWithASideThatIsNoSizeIsLeftAlone) {
  const std::vector<RawEntry> sides = {{0xA002, 5, {640, 1}}, {0xA002, 0x7, {640}}};
  for (const RawEntry& bad : sides) {
    SCOPED_TRACE(bad.type);
    const QByteArray exif = HandBuiltExif(false, {{0x0100, 3, {640}}, {0x0101, 3, {480}}},
                                          {bad, {0xA003, 3, {480, 0}}});
    const QByteArray fixed = ExifAfterEdit(exif, 48, 64);
    EXPECT_EQ(fixed.mid(8 + 2 + 3 * 12 + 4), exif.mid(8 + 2 + 3 * 12 + 4)) << "the EXIF directory and its values";
    const Exiv2::ExifData e = ReadExif(fixtures::InsertExifBlock(QuartersJpeg(16, 16), fixed));
    EXPECT_EQ(ReadSize(e, "Exif.Image.ImageWidth").values, std::vector<long>{48});
    EXPECT_EQ(ReadSize(e, "Exif.Image.ImageLength").values, std::vector<long>{64});
  }
  // An offset that leads out of the block.
  QByteArray exif = HandBuiltExif(false, {}, {{0xA002, 4, {640, 0}}, {0xA003, 4, {480, 0}}});
  const int at = 8 + 2 + 12 + 4 + 2 + 8;  // the first EXIF entry's offset to its values
  exif[at] = char(0xF0), exif[at + 1] = char(0xFF);
  EXPECT_EQ(ExifAfterEdit(exif, 48, 64), exif);
}

}  // namespace

TEST(OrientationThumbnails, TheReductionIsTheSmallestDecodeThatStillCoversTheBox) {
  const struct {
    int w, h, box, denom;
  } cases[] = {{4000, 3000, 150, 8}, {3000, 4000, 150, 8}, {640, 480, 150, 4}, {320, 240, 150, 2},
               {300, 225, 150, 2},   {299, 200, 150, 2},   {250, 200, 150, 1},  {100, 80, 150, 1},
               {1200, 900, 150, 8},  {1199, 899, 150, 8},  {1190, 890, 150, 4},  {1000, 10, 144, 4},   {0, 0, 150, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(ReductionToCover(c.w, c.h, c.box, c.box), c.denom) << c.w << "x" << c.h << " in " << c.box;
}

TEST_F(OrientationTest, ALargePictureComesOutUprightPixelForPixel) {
  // Large enough for the bands to be placed on a helper thread while the decoder goes on.
  const QByteArray stored = QuartersJpeg(1280, 840);
  const QImage asStored = DecodeJpeg(stored);
  for (int o : {2, 3, 5, 6, 7, 8}) {
    const QByteArray file = CameraFile(stored, o, 1280, 840, false);
    const QImage want = OrientUpright(asStored, o);
    EXPECT_EQ(DecodeJpeg(file), want) << o;
    EXPECT_EQ(DecodeJpeg(file, 1, [](int, bool&) {}), want) << o << " with progress";
    EXPECT_EQ(DecodeJpeg(file, 2), OrientUpright(DecodeJpeg(stored, 2), o)) << o << " reduced";
    // A load cancelled half way stops the helper with it.
    try {
      (void)DecodeJpeg(file, 1, [](int percent, bool& cancel) { cancel = percent >= 30; });
      ADD_FAILURE() << o << " the cancelled load went on";
    } catch (const ImagingError& e) {
      EXPECT_EQ(e.Description(), kFileReadError) << o;
    }
  }
}

// Large pictures decoded at once on several threads: one writer has the helper kept between
// pictures, the others start their own, and each picture still comes out whole and upright;
// afterwards the kept helper serves the next picture again.
TEST_F(OrientationTest, LargePicturesDecodedAtOnceEachComeOutUpright) {
  const QByteArray stored = QuartersJpeg(1280, 840);
  const QImage asStored = DecodeJpeg(stored);
  const int orientations[] = {6, 8, 3, 5};
  std::vector<QByteArray> files;
  std::vector<QImage> want;
  for (int o : orientations) {
    files.push_back(CameraFile(stored, o, 1280, 840, false));
    want.push_back(OrientUpright(asStored, o));
  }
  for (int round = 0; round < 2; ++round) {
    std::vector<QImage> got(files.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < files.size(); ++i)
      threads.emplace_back([&, i] { got[i] = DecodeJpeg(files[i], 1, [](int, bool&) {}); });
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < files.size(); ++i)
      EXPECT_EQ(got[i], want[i]) << "orientation " << orientations[i] << ", round " << round;
  }
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(DecodeJpeg(files[i]), want[i]) << "alone, " << i;
}
