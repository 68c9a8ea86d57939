// The EXIF record and the tooltip text built from it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <vector>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/ImagingFixtures.h"
#include "platform/imaging/Codec.h"
#include "platform/os/FileName.h"
#include "shell/modEXIF.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "shell/modViewsValidImage.h"
#include "support/Fakes.h"

namespace {

// Gives each test its own temporary folder, which also becomes the program's current directory,
// and a sandbox whose collected error reports and user messages the tests read back. The folder is
// declared before the sandbox, so it is removed only after the sandbox has been destroyed.
class ExifTest : public ::testing::Test {
 protected:
  void SetUp() override { CurrentDirectory = dir.path() + "/"; }
  // Returns the full path, ready to pass to the reader. A failed write is noted with EXPECT
  // because the ASSERT macros return without a value, which a function returning a QString cannot
  // do.
  QString Write(const QString& name, const QByteArray& data) {
    const QString path = dir.path() + "/" + name;
    EXPECT_TRUE(fixtures::WriteBytes(path, data));
    return path;
  }
  // A camera file with every field of the record.
  QString CameraFile() {
    // Several values are chosen to exercise a text rule: the blanks around the make must be
    // trimmed, 10/1250 must be reduced to 1/125, -67/100 must round to one decimal, and 325/100
    // lies exactly between two tenths. The three dates differ, so a test can tell which tag was
    // read.
    return Write("camera.jpg", fixtures::WithExif(fixtures::MakeJpeg(640, 480), [](Exiv2::ExifData& e) {
      e["Exif.Image.Make"] = " NIKON CORPORATION ";
      e["Exif.Image.Model"] = "NIKON D750";
      e["Exif.Image.Software"] = "Ver.1.10";
      e["Exif.Image.DateTime"] = "2026:01:02 03:04:05";
      e["Exif.Photo.DateTimeOriginal"] = "2025:12:31 23:59:58";
      e["Exif.Photo.DateTimeDigitized"] = "2026:01:01 00:00:01";
      e["Exif.Photo.ExposureTime"] = Exiv2::URational(10, 1250);
      e["Exif.Photo.FNumber"] = Exiv2::URational(8, 1);
      e["Exif.Photo.ExposureProgram"] = uint16_t(2);
      e["Exif.Photo.MeteringMode"] = uint16_t(5);
      e["Exif.Photo.ExposureBiasValue"] = Exiv2::Rational(-67, 100);
      e["Exif.Photo.ISOSpeedRatings"] = uint16_t(200);
      e["Exif.Photo.FocalLength"] = Exiv2::URational(50, 1);
      e["Exif.Photo.SubjectDistance"] = Exiv2::URational(325, 100);
      e["Exif.Photo.Flash"] = uint16_t(16);
      e["Exif.Photo.MaxApertureValue"] = Exiv2::URational(30, 10);
    }));
  }
  QTemporaryDir dir;
  testing_support::Sandbox sandbox;
};

// Gathers the fields that come from EXIF tags. HasExif, Dimensions and FileSizeKb stay out because
// they are filled for a file without EXIF too. A new tag field has to be added here, or the test
// for empty fields will not look at it.
QStringList TagFields(const ExifInfo& e) {
  return {e.DateTaken, e.Make, e.Model, e.Firmware, e.Shutter, e.FStop, e.ExposureProgram,
          e.Meter, e.ExposureBias, e.Iso, e.FocalLength, e.SubjectDistance, e.Flash, e.MaxAperture};
}

}  // namespace

TEST_F(ExifTest, AFileWithoutExifHasSizesAndFourteenEmptyFields) {
  const QByteArray jpeg = fixtures::MakeJpeg(640, 480);
  const QString file = Write("plain.jpg", jpeg);
  const ExifInfo e = modEXIF::GetEXIF(file);
  EXPECT_FALSE(e.HasExif);
  EXPECT_EQ(e.Dimensions, "640 x 480");
  // The expected size is worked out from the bytes just written, so the test does not depend on
  // how large the JPEG encoder makes the picture.
  EXPECT_EQ(e.FileSizeKb, QString::number(qRound64(jpeg.size() / 1024.0)));
  for (const QString& f : TagFields(e)) EXPECT_EQ(f, "");
  EXPECT_TRUE(sandbox.errors.reports.isEmpty());
}

TEST_F(ExifTest, EveryFieldTakesItsTextForm) {
  const ExifInfo e = modEXIF::GetEXIF(CameraFile());
  EXPECT_TRUE(e.HasExif);
  EXPECT_EQ(e.Dimensions, "640 x 480");
  EXPECT_EQ(e.DateTaken, "2025:12:31 23:59:58");
  EXPECT_EQ(e.Make, "NIKON CORPORATION");
  EXPECT_EQ(e.Model, "NIKON D750");
  EXPECT_EQ(e.Firmware, "Ver.1.10");
  EXPECT_EQ(e.Shutter, "1/125");
  EXPECT_EQ(e.FStop, "8.0");
  // For the exposure program, the metering mode and the flash only the presence of a text is
  // checked, so their wording can change without breaking this test.
  EXPECT_FALSE(e.ExposureProgram.isEmpty());
  EXPECT_FALSE(e.Meter.isEmpty());
  EXPECT_EQ(e.ExposureBias, "-0.7");
  EXPECT_EQ(e.Iso, "200");
  EXPECT_EQ(e.FocalLength, "50");
  EXPECT_EQ(e.SubjectDistance, "3.2");  // 3.25: the half goes to the even neighbour
  EXPECT_FALSE(e.Flash.isEmpty());
  EXPECT_EQ(e.MaxAperture, "3.0");
  EXPECT_TRUE(sandbox.errors.reports.isEmpty());
}

// These numerators do not fit a signed 32-bit integer. Read as signed, 4294967295 would become -1
// and the field would show a negative number. The denominators bring most rows back to an ordinary
// size, as in 4294967295/100000000 = 42.949..., shown as 42.9.
TEST_F(ExifTest, UnsignedFractionsAbove2To31ReadAsStored) {
  // Each row: the tags written as unsigned fractions, and the fields they give.
  const struct {
    uint32_t num, den;
    const char* tag;
    // A pointer to the member, so that one loop can check a different field of the record in each
    // row.
    QString ExifInfo::*field;
    const char* text;
  } cases[] = {
      {4294967295u, 1, "Exif.Photo.ExposureTime", &ExifInfo::Shutter, "4294967295.0"},
      {2147483648u, 1000, "Exif.Photo.ExposureTime", &ExifInfo::Shutter, "2147483.6"},
      {3000000000u, 1000000000u, "Exif.Photo.FNumber", &ExifInfo::FStop, "3.0"},
      {4294967295u, 100000000u, "Exif.Photo.FocalLength", &ExifInfo::FocalLength, "42.9"},
      {4294967295u, 1000000000u, "Exif.Photo.SubjectDistance", &ExifInfo::SubjectDistance, "4.3"},
      {2147483649u, 1000000000u, "Exif.Photo.MaxApertureValue", &ExifInfo::MaxAperture, "2.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " " + std::to_string(c.num) + "/" + std::to_string(c.den));
    // The rows share one file name, so each reading must reflect the bytes just written and not
    // those of the row before.
    const QString file = Write("big.jpg", fixtures::WithExif(fixtures::MakeJpeg(64, 48), [&](Exiv2::ExifData& e) {
      e["Exif.Image.Make"] = "Test";
      e[c.tag] = Exiv2::URational(c.num, c.den);
    }));
    const ExifInfo e = modEXIF::GetEXIF(file);
    EXPECT_EQ(e.*(c.field), c.text);
  }
  // Signed fractions keep their sign.
  const QString file = Write("bias.jpg", fixtures::WithExif(fixtures::MakeJpeg(64, 48), [](Exiv2::ExifData& e) {
    // The numerator still fits a signed 32-bit integer, whose lowest value is -2147483648. Taken
    // as unsigned it would be 2294967296 and the field would show 2.3 instead of -2.0.
    e["Exif.Photo.ExposureBiasValue"] = Exiv2::Rational(-2000000000, 1000000000);
  }));
  EXPECT_EQ(modEXIF::GetEXIF(file).ExposureBias, "-2.0");
  EXPECT_TRUE(sandbox.errors.reports.isEmpty()) << sandbox.errors.reports.join("\n").toStdString();
}

TEST_F(ExifTest, TheDateFollowsTheExifDateSetting) {
  const QString file = CameraFile();
  struct Case {
    // An invalid QVariant means that nothing is written to the registry. That row has to come
    // first, since each later row leaves its value behind and the default could no longer be seen.
    // The values 0, 1 and 2 pick the original, the digitized and the plain date; 5 and a text that
    // is no number fall back to the original.
    QVariant setting;
    const char* date;
  } cases[] = {{QVariant(), "2025:12:31 23:59:58"},
               {0, "2025:12:31 23:59:58"},
               {1, "2026:01:01 00:00:01"},
               {2, "2026:01:02 03:04:05"},
               {5, "2025:12:31 23:59:58"},
               {"x", "2025:12:31 23:59:58"}};
  for (const Case& c : cases) {
    if (c.setting.isValid()) SetRegistry("General", "EXIF Date", c.setting);
    EXPECT_EQ(modEXIF::GetEXIF(file).DateTaken, c.date) << c.setting.toString().toStdString();
  }
}

// Sizes round halves upwards, unlike the tag numbers, which send them to the even neighbour: 512
// bytes are 0.5 KB and show as 1, where half to even would give 0. The 500 bytes are 0.49 KB and
// show as 0.
TEST_F(ExifTest, FileSizeInWholeKilobytesWithThousands) {
  struct Case {
    qint64 bytes;
    const char* kb;
  } cases[] = {{500, "0"}, {512, "1"}, {1536, "2"}, {2345LL * 1024, "2,345"}, {1234567LL * 1024 + 100, "1,234,567"}};
  for (const Case& c : cases) {
    const QString path = dir.path() + "/size.bin";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Setting the length avoids building the content in memory, which matters for the last row of
    // more than a gigabyte. The file is no image, so its dimensions are "?" while its size is
    // still known.
    ASSERT_TRUE(f.resize(c.bytes));
    f.close();
    const ExifInfo e = modEXIF::GetEXIF(path);
    EXPECT_EQ(e.FileSizeKb, c.kb);
    EXPECT_EQ(e.Dimensions, "?");
    EXPECT_FALSE(e.HasExif);
  }
  // For a missing file the size is unknown as well, and the reading reports no error. The warning
  // to the user belongs to the tooltip, which has its own test below.
  const ExifInfo missing = modEXIF::GetEXIF(dir.path() + "/none.jpg");
  EXPECT_EQ(missing.Dimensions, "?");
  EXPECT_EQ(missing.FileSizeKb, "?");
  EXPECT_TRUE(sandbox.errors.reports.isEmpty());
}

// A fraction below one second becomes 1 over its rounded reciprocal: 10/1250 is 0.008, whose
// reciprocal is 125. Above a second the quotient gets one decimal, so 13/10 gives 1.3. A zero on
// either side of the slash or a part that is no number gives an empty text, and a text without a
// slash comes back as it is, so "30" does not become "30.0".
TEST(ExifRules, ShutterRule) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"1/250", "1/250"}, {"10/1250", "1/125"}, {"1/3", "1/3"},   {"2/1", "2.0"},
               {"13/10", "1.3"},   {"0/1", ""},          {"1/0", ""},      {" 1 / 60 ", "1/60"},
               {"30", "30"},       {"", ""},             {"abc/def", ""}, {"1/125 s", "1/125"}};
  for (const Case& c : cases) EXPECT_EQ(modEXIF::ShutterText(c.in), c.out) << c.in;
}

// Both forms round to one decimal with halves going to the even tenth, so 0.25 gives 0.2. They
// differ in the zeros: the rounded form drops a closing ".0" and the zero before the point,
// turning -0.67 into "-.7", yet keeps a lone "0". Only a number at the start of the text counts,
// so "2.8 mm" reads as 2.8 and "F8" as 0, while an empty text stays empty.
TEST(ExifRules, OneDecimalAndRoundedNumberRules) {
  struct Case {
    const char* in;
    const char* oneDecimal;
    const char* rounded;
  } cases[] = {{"5.6", "5.6", "5.6"}, {"8", "8.0", "8"},      {"-0.67", "-0.7", "-.7"}, {"0", "0.0", "0"},
               {"50", "50.0", "50"},  {"5.84", "5.8", "5.8"}, {"0.5", "0.5", ".5"},    {"0.25", "0.2", ".2"},
               {"", "", ""},          {"F8", "0.0", "0"},     {"2.8 mm", "2.8", "2.8"}};
  for (const Case& c : cases) {
    EXPECT_EQ(modEXIF::OneDecimalText(c.in), c.oneDecimal) << c.in;
    EXPECT_EQ(modEXIF::RoundedNumberText(c.in), c.rounded) << c.in;
  }
}

// The texts of numbers written from their whole tenths are those of the general way, through the
// rounded number's shortest text and the display pattern, for every kind of number: halves of a
// tenth on either side, negatives, zero, tiny and huge numbers, and the edge where the short way
// ends.
TEST(ExifRules, NumberTextsFromWholeTenthsAreThoseOfThePatterns) {
  // The list pairs values on both sides of an edge: 0.05 with the double just below it, and
  // numbers just under 1e13, some of which round up to it. 5e-324 is the smallest positive double,
  // and 4503599627370495.5 is the largest one that still has a half. Infinities and NaN have no
  // tenths at all, but the two ways must still agree on them.
  std::vector<double> values = {0.0, -0.0, 0.05, -0.05, 0.15, 0.25, 0.35, -0.25, 0.049999999999999996,
                                0.04, -0.04, 0.5, -0.5, 1.0, 2.25, 2.35, 2.45, 9.95, 9.949999999999999,
                                99.95, -99.95, 1e-300, -1e-300, 5e-324, 1e-5, 123456.78, 1e6, 1e7 + 0.05,
                                999999999999.95, 9999999999999.9, 9999999999999.95, 9999999999999.949,
                                -9999999999999.95, 1e13, 1e13 + 0.5, 1e14, 1e15, 4503599627370495.5,
                                9007199254740993.0, 1e20, -1e20, 1.7976931348623157e308, -1.7976931348623157e308,
                                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  // Every tenth and the halves between them near zero, and the numbers a camera writes.
  for (int k = -2000; k <= 2000; ++k) {
    values.push_back(k / 10.0);
    // Twentieths hit each half of a tenth up to 100, such as 3/20 = 0.15. The last line of the
    // loop reaches the halves by another calculation and goes on to 200.05, so a different
    // rounding error in the input is covered too.
    values.push_back(k / 20.0);
    values.push_back(k / 100.0);
    values.push_back((k + 0.5) / 10.0);
  }
  for (const int den : {3, 6, 7, 9, 100, 1000, 1000000}) {
    for (int num = -3000; num <= 3000; num += 7) values.push_back(double(num) / den);
  }
  // Numbers of every size, from a fixed sequence.
  uint64_t state = 0x9E3779B97F4A7C15u;
  for (int n = 0; n < 20000; ++n) {
    // Unsigned arithmetic wraps at 2^64 by definition, so the overflow here is intended and gives
    // the same sequence on each platform.
    state = state * 6364136223846793005u + 1442695040888963407u;
    // The top 53 bits are as many as a double holds exactly, so the division gives a value from 0
    // up to but not including 1 without rounding. The exponent runs from -20 to 19.
    const double mantissa = double(state >> 11) / double(1ull << 53);
    const int exponent = int((state >> 3) % 40) - 20;
    const double v = mantissa * std::pow(10.0, exponent);
    // The multiplier and the addend are both odd, so the lowest bit flips at each step and the
    // signs alternate.
    values.push_back((state & 1) ? -v : v);
    // Aims at the point where rounding changes direction. For v = 3.14 the nearest tenth is 3.1,
    // so this adds the double just below 3.15 and the next line adds 3.15 itself. As v is not
    // negative, stepping towards zero means stepping down.
    values.push_back(std::nextafter(std::round(v * 10.0) / 10.0 + 0.05, 0.0));
    values.push_back(std::round(v * 10.0) / 10.0 + 0.05);
  }
  int shortWay = 0;
  for (const double v : values) {
    // Seventeen significant digits identify a double uniquely, so a failing value can be copied
    // from the message into a test.
    SCOPED_TRACE(testing::Message() << std::setprecision(17) << v);
    EXPECT_EQ(modEXIF::OneDecimalNumberText(v), modEXIF::OneDecimalTextByPattern(v));
    EXPECT_EQ(modEXIF::RoundedNumberTextOf(v), modEXIF::RoundedNumberTextByPattern(v));
    EXPECT_EQ(modEXIF::TenthsTextOf(v), modEXIF::TenthsTextByPattern(v));
    // Infinities and NaN fail this comparison and are not counted.
    if (std::fabs(v) < 1e13) ++shortWay;
  }
  // Guards the test itself: if a change to the lists left few numbers below 1e13, the comparisons
  // would pass while hardly trying the short way. About 34 of the 40 exponents stay below that
  // edge, so the real count lies well above the limit.
  EXPECT_GT(shortWay, 40000);
  // A few written out, so that both ways being wrong alike shows too.
  struct Case {
    // The double nearest to 0.15 is slightly smaller than 0.15, yet 0.2 is expected: a half is
    // judged by the decimal number and not by the exact binary value. It then goes to the even
    // tenth, so 0.25 gives 0.2 and 0.35 gives 0.4. A negative number that rounds to zero loses its
    // sign, as -0.05 shows.
    double in;
    const char* oneDecimal;
    const char* rounded;
  } cases[] = {{0.05, "0.0", "0"},          {0.15, "0.2", ".2"},      {0.25, "0.2", ".2"},
               {0.35, "0.4", ".4"},         {-0.05, "0.0", "0"},      {-0.06, "-0.1", "-.1"},
               {1.25, "1.2", "1.2"},        {-1.35, "-1.4", "-1.4"},  {10.0, "10.0", "10"},
               {1234567.89, "1234567.9", "1234567.9"}, {1e-300, "0.0", "0"}, {-7.0, "-7.0", "-7"}};
  for (const Case& c : cases) {
    EXPECT_EQ(modEXIF::OneDecimalNumberText(c.in), c.oneDecimal) << c.in;
    EXPECT_EQ(modEXIF::TenthsTextOf(c.in), c.oneDecimal) << c.in;
    EXPECT_EQ(modEXIF::RoundedNumberTextOf(c.in), c.rounded) << c.in;
  }
}

// The result has the upper limit of a 16-bit integer: 32767 still passes, while 40000 gives 0 and
// one error report. The sandbox is created here because this test has no fixture to collect that
// report.
TEST(ExifRules, RoundWholeNumberSendsHalvesToEven) {
  testing_support::Sandbox sandbox;
  struct Case {
    double in;
    int out;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {249.96, 250}, {250.04, 250}, {-2.5, -2}, {32767.0, 32767}};
  for (const Case& c : cases) EXPECT_EQ(modEXIF::RoundWholeNumber(c.in), c.out) << c.in;
  EXPECT_TRUE(sandbox.errors.reports.isEmpty());
  EXPECT_EQ(modEXIF::RoundWholeNumber(40000.0), 0);
  ASSERT_EQ(sandbox.errors.reports.size(), 1);
  EXPECT_EQ(sandbox.errors.reports[0], "modEXIF.RoundWholeNumber - Overflow");
  // A shutter time shorter than 1/32767 s shows as 1/0 after the report.
  EXPECT_EQ(modEXIF::ShutterText("1/40000"), "1/0");
}

TEST_F(ExifTest, TooltipFollowsTheSwitches) {
  const QString camera = CameraFile();
  const QString tip = modEXIF::EXIFToolTip(camera);
  const QStringList lines = tip.split("\r\n");
  // ASSERT stops the test when the count is wrong, since the indexes below would otherwise run
  // past the end of the list. The sixteen lines are dimensions, size and the fourteen tag fields,
  // in the order of the switch names further down.
  ASSERT_EQ(lines.size(), 16);
  EXPECT_EQ(lines[0], "Dimensions: 640 x 480");
  EXPECT_TRUE(lines[1].startsWith("Size (KB): "));
  EXPECT_EQ(lines[2], "Date: 2025:12:31 23:59:58");
  EXPECT_EQ(lines[6], "Shutter (sec): 1/125");
  EXPECT_EQ(lines[7], "FStop: 8.0");
  EXPECT_EQ(lines[10], "EV: -0.7");
  EXPECT_EQ(lines[12], "Focal Length (mm): 50");
  EXPECT_EQ(lines[13], "Subject Distance (m): 3.2");
  EXPECT_TRUE(lines[15].startsWith("Max Aperture: "));

  // Without EXIF only the first two lines can be taken.
  const QString plain = Write("plain.jpg", fixtures::MakeJpeg(64, 48));
  EXPECT_EQ(modEXIF::EXIFToolTip(plain).split("\r\n").size(), 2);

  SetRegistry("Tooltip", "Dimensions", false);
  // With the first line switched off the next one moves up, and no separator is left in front of
  // it.
  EXPECT_TRUE(modEXIF::EXIFToolTip(camera).startsWith("Size (KB): "));

  const char* switches[] = {"Dimensions", "Size", "Date", "Make", "Model", "Firmware", "Shutter", "FStop",
                            "Exposure Program", "Meter", "EV", "ISO", "Focal Length", "Subject Distance",
                            "Flash", "Max Aperture"};
  for (const char* s : switches) SetRegistry("Tooltip", s, false);
  // When no line is left the tooltip is a single blank. A missing file gives an empty text
  // instead, so the two cases can be told apart.
  EXPECT_EQ(modEXIF::EXIFToolTip(camera), " ");
  SetRegistry("Tooltip", "Make", true);
  EXPECT_EQ(modEXIF::EXIFToolTip(camera), "Make: NIKON CORPORATION");
  // The make is switched on, but this file has none. An empty field adds no line, not even its
  // label, so the single blank comes back.
  EXPECT_EQ(modEXIF::EXIFToolTip(plain), " ");
  SetRegistry("Tooltip", "Model", true);
  EXPECT_EQ(modEXIF::EXIFToolTip(camera), "Make: NIKON CORPORATION\r\nModel: NIKON D750");
  EXPECT_TRUE(sandbox.ui.messages.empty());
}

TEST_F(ExifTest, TooltipOfAMissingFileIsEmptyAfterTheWarning) {
  const QString missing = dir.path() + "/gone.jpg";
  EXPECT_EQ(modEXIF::EXIFToolTip(missing), "");
  ASSERT_EQ(sandbox.ui.messages.size(), 1u);
  EXPECT_EQ(sandbox.ui.messages[0].text, missing + " is missing.");
}

TEST_F(ExifTest, ExifTextIsCleanedOfControlCharacters) {
  const QString file = Write("odd.jpg", fixtures::WithExif(fixtures::MakeJpeg(32, 32), [](Exiv2::ExifData& e) {
    // Tooltip lines are separated by "\r\n", so a line break kept inside a make would look like
    // the start of another field. The checks leave open what takes the place of the removed
    // characters.
    e["Exif.Image.Make"] = std::string("Evil\r\nMake\tX");
    e["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 0);
  }));
  const ExifInfo e = modEXIF::GetEXIF(file);
  EXPECT_TRUE(e.HasExif);
  EXPECT_FALSE(e.Make.contains('\n'));
  EXPECT_FALSE(e.Make.contains('\r'));
  EXPECT_TRUE(e.Make.startsWith("Evil"));
  EXPECT_EQ(e.Shutter, "");
}

// The record's reading names the image kind its header probe found: the list reads records
// instead of checking each image apart, so the kind must answer as the image check does.
TEST_F(ExifTest, TheRecordsKindAnswersAsTheImageCheck) {
  const QByteArray jpeg = fixtures::MakeJpeg(64, 48);
  struct Case {
    const char* name;
    QByteArray bytes;  // empty: no file is written
    bool readable;
  };
  const Case cases[] = {
      {"photo.jpg", jpeg, true},
      {"truncated.jpg", jpeg.left(20), false},
      {"text.jpg", QByteArray("not a picture at all"), false},
      {"missing.jpg", QByteArray(), false},
  };
  for (const Case& c : cases) {
    const QString path = dir.path() + "/" + c.name;
    if (!c.bytes.isEmpty()) Write(c.name, c.bytes);
    EXPECT_EQ(modViews::ReadableImage(path), c.readable) << c.name;
    // A kind above zero counts as readable. The missing file must answer no as well, without an
    // error report.
    EXPECT_EQ(modEXIF::ReadExifTexts(path).Kind > 0, c.readable) << c.name;
  }
  EXPECT_TRUE(sandbox.errors.reports.isEmpty());
}

// A list's one reading of a file (looked up once, opened once, its markers walked once) gives what
// the separate look-up, header probe and EXIF read give, for every kind of name a list can meet.
TEST_F(ExifTest, OneReadingOfAFileGivesWhatTheSeparateReadsGive) {
  const QByteArray jpeg = fixtures::MakeJpeg(64, 48);
  const QByteArray withExif = fixtures::WithExif(jpeg, [](Exiv2::ExifData& e) { e["Exif.Image.Make"] = "Canon"; });
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.jpg"));
  // Opening a FIFO for reading normally waits until somebody opens it for writing. Nobody does
  // here, so a reader that opened it like an ordinary file would hang the test instead of failing
  // it.
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.path() + "/fifo.jpg").constData(), 0600), 0);
  struct Case {
    const char* name;
    QByteArray bytes;  // empty: written by the set-up above, or no file
    bool jpeg;
    bool exif;
  };
  const Case cases[] = {
      {"camera.jpg", withExif, true, true},
      {"plain.jpg", jpeg, true, false},
      {"cut.jpg", withExif.left(withExif.size() - 40), true, true},  // the header reads; the data end early
      {"truncated.jpg", withExif.left(20), false, false},
      {"text.jpg", QByteArray("not a picture at all"), false, false},
      {"folder.jpg", QByteArray(), false, false},
      {"fifo.jpg", QByteArray(), false, false},
      {"missing.jpg", QByteArray(), false, false},
  };
  for (const Case& c : cases) {
    const QString path = dir.path() + "/" + c.name;
    if (!c.bytes.isEmpty()) Write(c.name, c.bytes);
    const imaging::JpegFileRead r = imaging::ReadJpegFile(path);
    struct stat st {};
    const bool exists = os::StatPath(path, &st);
    EXPECT_EQ(r.found, exists) << c.name;
    // Without a file the look-up has no status to compare. The folder and the FIFO do get this
    // far: they are found, though they are no JPEG.
    if (exists) {
      EXPECT_EQ(r.status.st_ino, st.st_ino) << c.name;
      EXPECT_EQ(r.status.st_mode, st.st_mode) << c.name;
      EXPECT_EQ(r.status.st_size, st.st_size) << c.name;
      EXPECT_EQ(r.status.st_mtim.tv_nsec, st.st_mtim.tv_nsec) << c.name;
    }
    EXPECT_EQ(r.isJpeg, c.jpeg) << c.name;
    EXPECT_EQ(!r.exif.isEmpty(), c.exif) << c.name;
    if (c.jpeg) {
      const imaging::HeaderInfo h = imaging::ProbeJpegFile(path, false);
      EXPECT_EQ(r.header.shownWidth(), h.shownWidth()) << c.name;
      EXPECT_EQ(r.header.shownHeight(), h.shownHeight()) << c.name;
      EXPECT_EQ(r.header.kind, h.kind) << c.name;
      EXPECT_EQ(r.exif, imaging::ReadJpegExif(path)) << c.name;
    } else {
      // The separate probe throws for a file it cannot read, while the single reading answers with
      // isJpeg false, so a list can go on without catching anything.
      EXPECT_THROW(imaging::ProbeJpegFile(path, false), imaging::ImagingError) << c.name;
    }
    const modEXIF::ExifTexts texts = modEXIF::ExifTextsOf(r);
    EXPECT_EQ(texts.Measured, c.jpeg) << c.name;
    // Only a regular file has a size in the record. The folder, the FIFO and the missing file give
    // -1, which cannot be mistaken for an empty file's 0.
    EXPECT_EQ(texts.Bytes, exists && S_ISREG(st.st_mode) ? qint64(st.st_size) : qint64(-1)) << c.name;
    EXPECT_EQ(texts.HasExif, c.exif) << c.name;
    EXPECT_EQ(texts.Tags.value(271), c.exif ? "Canon" : "") << c.name;
  }
  EXPECT_TRUE(sandbox.errors.reports.isEmpty());
}

// A reader that asks for a few tags gets their texts as the whole record has them, nothing of the
// others, and the same answer to whether the file has EXIF at all, also when none of its tags is
// among those asked for.
TEST_F(ExifTest, OnlyTheTagsAskedForAreReadAndTheRecordIsPresentAsBefore) {
  // The three files cover the possible answers: EXIF with the tags asked for, EXIF with none of
  // them, and no EXIF at all.
  const imaging::JpegFileRead camera = imaging::ReadJpegFile(CameraFile());
  const imaging::JpegFileRead artistOnly = imaging::ReadJpegFile(
      Write("artist.jpg", fixtures::WithExif(fixtures::MakeJpeg(32, 32), [](Exiv2::ExifData& e) {
        e["Exif.Image.Artist"] = "Someone";
      })));
  const imaging::JpegFileRead plain = imaging::ReadJpegFile(Write("plain.jpg", fixtures::MakeJpeg(32, 32)));
  const std::vector<int> asked = {modEXIF::DateTag(0), 271};
  for (const imaging::JpegFileRead* file : {&camera, &artistOnly, &plain}) {
    const modEXIF::ExifTexts whole = modEXIF::ExifTextsOf(*file);
    const modEXIF::ExifTexts some = modEXIF::ExifTextsOf(*file, &asked);
    EXPECT_EQ(some.HasExif, whole.HasExif);
    EXPECT_EQ(some.Measured, whole.Measured);
    EXPECT_EQ(some.Width, whole.Width);
    EXPECT_EQ(some.Bytes, whole.Bytes);
    if (!whole.HasExif) continue;
    QList<int> keys = some.Tags.keys();
    std::sort(keys.begin(), keys.end());
    // Both keys are expected even for the file that holds only an artist, so a tag that was asked
    // for gets an entry whether or not the file has it. The keys are sorted first, so the test
    // does not depend on the order in which they are stored.
    EXPECT_EQ(keys, (QList<int>{271, modEXIF::DateTag(0)}));
    for (int tag : asked) EXPECT_EQ(some.Tags.value(tag), whole.Tags.value(tag)) << tag;
  }
  EXPECT_EQ(modEXIF::ExifTextsOf(camera, &asked).Tags.value(271), "NIKON CORPORATION");
  EXPECT_TRUE(modEXIF::ExifTextsOf(artistOnly, &asked).HasExif) << "a tag not asked for still makes the record present";
  EXPECT_FALSE(modEXIF::ExifTextsOf(plain, &asked).HasExif);
}
