// The lossless crop held against jpegtran -crop on every kind of JPEG it meets: the samplings,
// grey and CMYK, pictures whose edges cut blocks, progressive files, restart markers, tables made
// for the picture; big pictures whose data are walked in stretches on several cores; and
// damaged data, refused wherever in the picture they are.

#include <gtest/gtest.h>

#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <turbojpeg.h>

#include "ImagingFixtures.h"
#include "platform/imaging/Codec.h"

using namespace imaging;

namespace {

// A photo-like picture: smooth light in every channel with grain, so that the DC values change
// from block to block and the blocks hold many coefficients.
std::vector<unsigned char> Photo(int w, int h, int channels, int grain) {
  std::vector<unsigned char> px(size_t(w) * size_t(h) * size_t(channels));
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) {
        seed = seed * 1103515245u + 12345u;
        const int noise = grain ? int((seed >> 16) % uint32_t(2 * grain + 1)) - grain : 0;
        const int v = (x * (3 + c) + y * (5 - c)) / 3 + ((x / 9 + y / 7 + c) % 5) * 11 + noise;
        px[(size_t(y) * size_t(w) + size_t(x)) * size_t(channels) + size_t(c)] = (unsigned char)std::clamp(v % 256, 0, 255);
      }
  return px;
}

QByteArray Run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(60000);
  return p.readAllStandardOutput();
}

// A JPEG rewritten by jpegtran with the given options (restart markers, optimised tables).
QByteArray Through(const QByteArray& jpeg, const QStringList& options) {
  QTemporaryDir d;
  const QString in = d.path() + "/in.jpg";
  EXPECT_TRUE(fixtures::WriteBytes(in, jpeg));
  return Run("jpegtran", options + QStringList{in});
}

QByteArray JpegtranCrop(const QByteArray& jpeg, const QRect& r) {
  QTemporaryDir d;
  const QString in = d.path() + "/in.jpg";
  EXPECT_TRUE(fixtures::WriteBytes(in, jpeg));
  return Run("jpegtran", {"-crop", QString("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()), "-copy",
                          "all", in});
}

struct Source {
  const char* name;
  QByteArray bytes;
};

constexpr int kW = 250, kH = 190;  // not a whole number of blocks either way

std::vector<Source> Sources() {
  auto colour = [](int samp, int flags = 0) {
    return testing_support::EncodeJpeg(Photo(kW, kH, 3, 12), kW, kH, TJPF_RGB, samp, 88, flags);
  };
  const QByteArray c420 = colour(TJSAMP_420);
  return {{"4:2:0", c420},
          {"4:2:2", colour(TJSAMP_422)},
          {"4:4:0", colour(TJSAMP_440)},
          {"4:1:1", colour(TJSAMP_411)},
          {"4:4:4", colour(TJSAMP_444)},
          {"grey", testing_support::EncodeJpeg(Photo(kW, kH, 1, 12), kW, kH, TJPF_GRAY, TJSAMP_GRAY, 88)},
          {"CMYK", testing_support::EncodeJpeg(Photo(kW, kH, 4, 12), kW, kH, TJPF_CMYK, TJSAMP_444, 88)},
          {"progressive", colour(TJSAMP_420, TJFLAG_PROGRESSIVE)},
          {"restart markers every MCU", Through(c420, {"-restart", "1B"})},
          {"restart markers every row", Through(c420, {"-restart", "1"})},
          {"optimised tables", Through(c420, {"-optimize"})}};
}

void ExpectSameAsJpegtran(const char* name, const QByteArray& source, const QRect& r) {
  const QByteArray ours = LosslessCrop(source, r.x(), r.y(), r.width(), r.height());
  const QByteArray theirs = JpegtranCrop(source, r);
  ASSERT_FALSE(theirs.isEmpty()) << name;
  const QImage a = DecodeJpeg(ours), b = DecodeJpeg(theirs);
  ASSERT_EQ(a.size(), b.size()) << name << " at " << r.x() << "," << r.y();
  EXPECT_TRUE(a == b) << name << " at " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
  EXPECT_EQ(JpegDamage(ours), QString()) << name << " at " << r.x() << "," << r.y();
}

TEST(LosslessCut, EveryKindOfSourceCutsToThePixelsOfJpegtran) {
  const QRect rects[] = {
      {32, 16, 96, 64},             // on the grid of every sampling
      {37, 21, 100, 70},            // off it
      {kW - 70, kH - 50, 70, 50},   // touching the right and bottom edges, partial blocks there
      {0, 0, kW, kH},               // the whole picture
      {101, 77, 1, 1},              // one pixel
      {48, 0, 40, kH},              // a column from top to bottom
      {0, 96, kW, 30},              // a band across
  };
  for (const Source& s : Sources()) {
    ASSERT_FALSE(s.bytes.isEmpty()) << s.name;
    for (const QRect& r : rects) ExpectSameAsJpegtran(s.name, s.bytes, r);
  }
}

// Bytes `count` bytes long at `fraction` of the way through the scan changed, making no marker
// and undoing none.
QByteArray DamagedAt(const QByteArray& jpeg, double fraction, int count = 6) {
  const qsizetype begin = testing_support::ScanDataStart(jpeg);
  const qsizetype end = jpeg.size() - 2;
  EXPECT_GT(begin, 0);
  QByteArray out = jpeg;
  for (qsizetype p = begin + qsizetype(double(end - begin) * fraction); p + count + 1 < end; ++p) {
    bool clean = true;
    for (qsizetype i = p - 1; i <= p + count && clean; ++i) clean = uint8_t(out[i]) != 0xFF;
    if (!clean) continue;
    for (qsizetype i = p; i < p + count; ++i) {
      const uint8_t b = uint8_t(out[i]);
      out[i] = char((b ^ 0x5A) == 0xFF ? b ^ 0x33 : b ^ 0x5A);
    }
    return out;
  }
  return QByteArray();
}

using fixtures::FailureOf;

// A big noisy picture: megabytes of data, walked in several stretches at once.
QByteArray Big() {
  constexpr int w = 1600, h = 1200;
  return testing_support::EncodeJpeg(Photo(w, h, 3, 40), w, h, TJPF_RGB, TJSAMP_420, 97);
}

TEST(LosslessCut, ABigPictureWalkedInStretchesCutsToThePixelsOfJpegtran) {
  const QByteArray big = Big();
  ASSERT_GT(big.size(), 2 * 1024 * 1024) << "big enough for several stretches";
  const QRect rects[] = {{0, 0, 160, 96}, {333, 517, 901, 411}, {1600 - 77, 1200 - 33, 77, 33}, {0, 0, 1600, 1200}};
  for (const QRect& r : rects) ExpectSameAsJpegtran("big", big, r);
}

TEST(LosslessCut, DamagedDataAreRefusedWhereverTheyAre) {
  // The cut takes the top left; the damage lies in it, in the rows beside it, or below it. A
  // decoder that has lost step may read on without meeting a code it does not know and only find
  // at the end that the data do not fit the picture, so the data are judged whole.
  const QByteArray small = Sources()[0].bytes, big = Big();
  struct Case {
    const char* what;
    const QByteArray* source;
    double at;
  };
  const Case cases[] = {{"small, inside the cut", &small, 0.05}, {"small, beside it", &small, 0.3},
                        {"small, below it", &small, 0.9},       {"big, inside the cut", &big, 0.01},
                        {"big, in the middle", &big, 0.5},      {"big, near the end", &big, 0.97}};
  for (const Case& c : cases) {
    const QByteArray damaged = DamagedAt(*c.source, c.at);
    ASSERT_FALSE(damaged.isEmpty()) << c.what;
    ASSERT_FALSE(JpegDamage(damaged).isEmpty()) << c.what << ": the fixture must be damaged for a decoder";
    EXPECT_EQ(FailureOf([&] { (void)LosslessCrop(damaged, 0, 0, 64, 48); }).toStdString(), JpegDamage(damaged).toStdString())
        << c.what;
  }
}

// The JPEG with its first Huffman table given more codes of one bit than one bit can hold (the
// number of codes, and so the segment's length, unchanged).
QByteArray WithOvercrowdedTable(const QByteArray& jpeg) {
  QByteArray out = jpeg;
  for (qsizetype i = 2; i + 4 < out.size();) {
    if (uint8_t(out[i]) != 0xFF) break;
    const uint8_t m = uint8_t(out[i + 1]);
    const int len = (uint8_t(out[i + 2]) << 8) | uint8_t(out[i + 3]);
    if (m == 0xC4) {
      const qsizetype counts = i + 5;
      for (int l = 15; l >= 1; --l) {
        if (uint8_t(out[counts + l]) >= 3) {
          out[counts + l] = char(uint8_t(out[counts + l]) - 3);
          out[counts] = char(uint8_t(out[counts]) + 3);
          return out;
        }
      }
      return QByteArray();
    }
    if (m == 0xDA) break;
    i += 2 + len;
  }
  return QByteArray();
}

TEST(LosslessCut, AMalformedHuffmanTableIsRefused) {
  for (const Source& s : Sources()) {
    if (s.bytes.isEmpty()) continue;
    const QByteArray bad = WithOvercrowdedTable(s.bytes);
    ASSERT_FALSE(bad.isEmpty()) << s.name;
    EXPECT_FALSE(FailureOf([&] { (void)LosslessCrop(bad, 8, 8, 64, 64); }).isEmpty()) << s.name;
  }
}

}  // namespace
