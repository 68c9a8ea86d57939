// The imaging steps of a published file: the JPEG quality it is written at, read back from its
// quantisation tables, and the sizes of its picture and thumbnail from one decode.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QDir>
#include <algorithm>
#include <array>
#include <map>

#include "platform/ImagingFixtures.h"
#include "platform/imaging/Codec.h"
#include "platform/imaging/ImageObject.h"
#include "publish/PublishPipeline.h"

namespace {

// The example tables of the JPEG standard (Annex K), in natural order.
constexpr std::array<int, 64> kLuminance = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                            14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                            18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                            49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<int, 64> kChrominance = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                              24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                              99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                              99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// Where the k-th value of a DQT segment (zig-zag order) lies in natural order.
constexpr std::array<int, 64> kZigZag = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                         12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                         35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                         58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The table of quality q as the IJG scaling gives it, for baseline files (1..255).
std::array<int, 64> Scaled(const std::array<int, 64>& base, int q) {
  // Integer arithmetic throughout, with 50 added to round. At quality 75 the scale is 50, so 11
  // becomes (550 + 50) / 100 = 6. At quality 100 the scale is 0 and each entry is raised to 1; at
  // quality 1 it is 5000 and 16 would become 800, cut to 255. A quality of 0 would divide by zero.
  const int scale = q < 50 ? 5000 / q : 200 - 2 * q;
  std::array<int, 64> out{};
  for (int i = 0; i < 64; ++i) out[size_t(i)] = std::clamp((base[size_t(i)] * scale + 50) / 100, 1, 255);
  return out;
}

// The quantisation tables of a JPEG by their number, in natural order.
std::map<int, std::array<int, 64>> Tables(const QByteArray& jpeg) {
  // Walks the header segments from marker to marker and collects the tables on the way. A table
  // number defined twice keeps the later definition.
  std::map<int, std::array<int, 64>> out;
  const auto* d = reinterpret_cast<const uint8_t*>(jpeg.constData());
  // Skips the two bytes of the start-of-image marker, which has no length field.
  qsizetype i = 2;
  while (i + 4 <= jpeg.size() && d[i] == 0xFF) {
    const uint8_t marker = d[i + 1];
    // Big-endian, and it counts its own two bytes but not the marker, so the next segment begins
    // at i + 2 + length.
    const int length = (d[i + 2] << 8) | d[i + 3];
    // Compressed picture data follows the start-of-scan segment and cannot be walked by lengths.
    if (marker == 0xDA) break;
    if (marker == 0xDB) {
      qsizetype p = i + 4;
      // One segment may hold several tables one after another, so this reads on until the segment
      // ends.
      while (p < i + 2 + length) {
        // The high half of the byte tells 8-bit (0) from 16-bit entries, the low half is the
        // table's number.
        const int precision = d[p] >> 4, id = d[p] & 15;
        std::array<int, 64> t{};
        for (int k = 0; k < 64; ++k)
          t[size_t(kZigZag[size_t(k)])] = precision ? (d[p + 1 + 2 * k] << 8) | d[p + 2 + 2 * k] : d[p + 1 + k];
        out[id] = t;
        // One byte of precision and number, then 64 entries: 65 bytes in all, or 129 with 16-bit
        // entries.
        p += 1 + 64 * (precision ? 2 : 1);
      }
    }
    i += 2 + length;
  }
  return out;
}

TEST(PublishImaging, AFileWrittenAtAQualityCarriesTheStandardTablesScaledForIt) {
  const QImage picture = imaging::DecodeJpeg(fixtures::MakeJpeg(32, 24));
  // Starts at 1 because Scaled divides by the quality.
  for (int q = 1; q <= 100; ++q) {
    publishpipeline::Settings s;
    s.quality = q;
    const auto tables = Tables(publishpipeline::ProcessedJpeg(picture, QString(), 0, s));
    // One table for luminance and one for chrominance; an extra or a missing one would make the
    // lookups below meaningless.
    ASSERT_EQ(tables.size(), 2u) << q;
    EXPECT_EQ(tables.at(0), Scaled(kLuminance, q)) << "luminance at quality " << q;
    EXPECT_EQ(tables.at(1), Scaled(kChrominance, q)) << "chrominance at quality " << q;
  }
}

TEST(PublishImaging, OneDecodeGivesThePublishedFileAndTheThumbnailForEveryKindOfSource) {
  QTemporaryDir dir;
  struct Case {
    int w, h;
    fixtures::Kind kind;
    int size;
    // The expected shown sizes of the published picture and of its thumbnail.
    QSize p, t;
  };
  // The size is that of the longer side, and 0 keeps the source's own. Smaller pictures are
  // enlarged, so 1x1 becomes 640x640. The thumbnail's longer side is 200. The other side is
  // rounded: 300x200 at 500 gives 333, and 2000x10 at 640 gives 3.2, so 3, with a thumbnail one
  // pixel high.
  const Case cases[] = {{1600, 1200, fixtures::Kind::Color420, 640, {640, 480}, {200, 150}},
                        {1200, 1600, fixtures::Kind::Progressive, 640, {480, 640}, {150, 200}},
                        {300, 200, fixtures::Kind::Grey, 500, {500, 333}, {200, 133}},
                        {64, 48, fixtures::Kind::Cmyk, 0, {64, 48}, {200, 150}},
                        {1, 1, fixtures::Kind::Color444, 640, {640, 640}, {200, 200}},
                        {2000, 10, fixtures::Kind::Grey, 640, {640, 3}, {200, 1}}};
  for (const Case& c : cases) {
    const QString src = dir.path() + "/s.jpg";
    ASSERT_TRUE(fixtures::WriteBytes(src, fixtures::MakeJpeg(c.w, c.h, c.kind)));
    publishpipeline::Settings s;
    s.size = c.size;
    s.sharpen = 10;
    s.gamma = -20;
    publishpipeline::Job job{true, src, dir.path() + "/p.jpg", dir.path() + "/t.jpg"};
    publishpipeline::Made made = publishpipeline::MakeRow(job, s);
    ASSERT_TRUE(made.publishedError.isEmpty()) << made.publishedError.toStdString();
    ASSERT_TRUE(made.thumbnailError.isEmpty()) << made.thumbnailError.toStdString();
    // MakeRow leaves both results staged; they are committed before the files are probed under
    // their final names. Each case replaces the files of the one before.
    ASSERT_TRUE(made.published.Commit());
    ASSERT_TRUE(made.thumbnail.Commit());
    const imaging::HeaderInfo p = imaging::ProbeJpegFile(dir.path() + "/p.jpg");
    const imaging::HeaderInfo t = imaging::ProbeJpegFile(dir.path() + "/t.jpg");
    EXPECT_EQ(QSize(p.shownWidth(), p.shownHeight()), c.p) << c.w << "x" << c.h;
    EXPECT_EQ(QSize(t.shownWidth(), t.shownHeight()), c.t) << c.w << "x" << c.h;
    // Grey and CMYK sources also come out with three components.
    EXPECT_EQ(p.components, 3) << "written as colour";
  }
}

TEST(PublishImaging, PhotographsOfHundredsOfMegapixelsPublishFromAReducedDecode) {
  // A 108-megapixel phone picture and a 400-megapixel multi-shot one, at 640 and at 2000 pixels.
  QTemporaryDir dir;
  const struct {
    int w, h, size;
  } cases[] = {{12000, 9000, 640}, {23200, 17400, 2000}};
  for (const auto& c : cases) {
    const QString src = dir.path() + "/s.jpg";
    ASSERT_TRUE(fixtures::WriteBytes(src, testing_support::FlatJpeg(c.w, c.h)));
    publishpipeline::Settings s;
    s.size = c.size;
    publishpipeline::Made made = publishpipeline::MakeRow({true, src, dir.path() + "/p.jpg", dir.path() + "/t.jpg"}, s);
    ASSERT_TRUE(made.publishedError.isEmpty()) << made.publishedError.toStdString();
    ASSERT_TRUE(made.thumbnailError.isEmpty()) << made.thumbnailError.toStdString();
    ASSERT_TRUE(made.published.Commit());
    ASSERT_TRUE(made.thumbnail.Commit());
    const imaging::HeaderInfo p = imaging::ProbeJpegFile(dir.path() + "/p.jpg");
    // The longer side must be exactly the size asked for, however coarse the reduced decode was.
    EXPECT_EQ(std::max(p.width, p.height), c.size) << c.w;
  }
}

TEST(PublishImaging, AnUnreadableSourceGivesTheReasonAndNoStagedFile) {
  QTemporaryDir dir;
  const QString src = dir.path() + "/bad.jpg";
  ASSERT_TRUE(fixtures::WriteBytes(src, "not a picture"));
  publishpipeline::Settings s;
  publishpipeline::Made made = publishpipeline::MakeRow({true, src, dir.path() + "/p.jpg", dir.path() + "/t.jpg"}, s);
  // The one failed decode has to be reported for both outputs, as both were to be made from it.
  EXPECT_FALSE(made.publishedError.isEmpty());
  EXPECT_FALSE(made.thumbnailError.isEmpty());
  EXPECT_FALSE(made.published.IsOpen());
  // Hidden files are listed too, so that a leftover staging file under a dotted name would be
  // seen.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"bad.jpg"});
}

TEST(PublishImaging, APublishedFileIsTheEditorsResizeSharpenAndGammaOfTheDecodedSource) {
  // The run processes on its worker in one pass; the bytes are those of the editor's own steps.
  QTemporaryDir dir;
  const QString src = dir.path() + "/s.jpg";
  ASSERT_TRUE(fixtures::WriteBytes(src, fixtures::MakeJpeg(300, 200, fixtures::Kind::Color420, 95)));
  const QImage decoded = imaging::DecodeJpegFile(src, 1);
  struct Case {
    int n, sharpen, gamma;
  };
  // A zero leaves its step out, so the cases cover each step skipped as well as all three
  // together, and the last a resize alone.
  for (const Case c : {Case{0, 10, 0}, Case{120, 0, 25}, Case{200, 35, -30}, Case{640, 100, 10}, Case{77, 0, 0}}) {
    publishpipeline::Settings s;
    s.quality = 80;
    s.sharpen = c.sharpen;
    s.gamma = c.gamma;
    imaging::ImageObject editor;
    editor.Loader().LoadDecoded(decoded, src, imaging::kNoUndo);
    // The order matters for the bytes: resize, then sharpen, then gamma. Sharpening before the
    // resize, for instance, would give other pixels.
    if (c.n > 0) editor.Geometry().ResizeImage(c.n, 0, 13, imaging::kNoUndo);
    if (c.sharpen > 0) editor.Filters().ApplySharpen(c.sharpen, 3, true, imaging::kNoUndo);
    // The setting is a percentage around 1.0: 25 gives a gamma of 1.25 and -30 gives 0.7.
    if (c.gamma != 0) editor.Filters().ApplyGamma(1.0 + c.gamma / 100.0, imaging::kNoUndo);
    // Must equal s.quality above, or the bytes differ even when the pixels agree.
    editor.SetJpegQuality(80);
    editor.SetSaveOptions(0x3FFF);
    EXPECT_EQ(publishpipeline::ProcessedJpeg(decoded, src, c.n, s), editor.Saver().JpegBytes())
        << "size " << c.n << " sharpen " << c.sharpen << " gamma " << c.gamma;
  }
}

}  // namespace
