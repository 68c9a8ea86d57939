// The lossless turn made on the source's coefficients alone, checked against TurboJPEG's own
// turn (tjTransform, edges trimmed, markers copied): the same bytes for every op over pictures
// of every sampling, progressive ones, restart intervals, sizes that are not whole blocks and
// tiny ones; and the same refusals.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/ImagingFixtures.h"
#include "platform/imaging/Codec.h"
#include "platform/imaging/Orientation.h"

using namespace imaging;

namespace {

template <typename F>
QString FailureOf(F&& f) {
  try {
    f();
  } catch (const ImagingError& e) {
    return e.Description();
  }
  return QString();
}

// TurboJPEG's turn as the program asked it for before: edges trimmed, every marker copied,
// progressive output for a progressive source, at most MaxScans scans. Empty when it failed;
// warned tells whether it only warned.
QByteArray TurboTurn(const QByteArray& jpeg, int op, bool progressive, bool* warned = nullptr) {
  tjhandle t = tjInitTransform();
  tjtransform xf{};
  xf.op = op;
  xf.options = TJXOPT_TRIM | (progressive ? TJXOPT_PROGRESSIVE : 0);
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

TEST(LosslessTurnTest, TheFixturesHoldWhatTheirNamesSay) {
  // Restart markers, progressive scans and 4:4:0 sampling, as the table above relies on.
  EXPECT_TRUE(Encode(64, 48, TJSAMP_420, 0, "1").contains(QByteArray("\xFF\xDD", 2)));
  EXPECT_TRUE(Encode(64, 48, TJSAMP_422, 0, "3B").contains(QByteArray("\xFF\xD0", 2)));
  EXPECT_TRUE(Encode(64, 48, TJSAMP_444, TJFLAG_PROGRESSIVE).contains(QByteArray("\xFF\xC2", 2)));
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
