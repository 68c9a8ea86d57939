// The publish window's rules without a window: slider ranges and labels, the two typing filters,
// the list's texts and the progress of a run.
#include <gtest/gtest.h>

#include "publish/PublishRules.h"

using namespace publishrules;

namespace {

// One table row: a raw stored number, the value Clamp must bring it to, and the label built from
// that value.
struct LabelCase {
  Slider slider;
  // Wider than value on purpose, so that a row can hold a number beyond the range of a 32-bit int.
  long long stored;
  int value;
  const char* label;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LabelCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.label << " from " << c.stored; }

class SliderLabels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(SliderLabels, StoredValueIsBroughtIntoRangeAndLabelled) {
  const LabelCase& c = GetParam();
  const int value = Clamp(c.slider, c.stored);
  EXPECT_EQ(value, c.value);
  // The label is made from the clamped value, not the stored one: Sharpen stored as 51 must read
  // "Sharpen = 50%". Converting to std::string makes this a comparison of text, not of pointers.
  EXPECT_EQ(SliderLabel(c.slider, value).toStdString(), c.label);
}

// Rows mix values inside a range with values past its ends. Size 0 has a text of its own, which
// -20 also gets once it is clamped to 0. The 4000000000 row needs the clamp to come before any
// narrowing: cut to 32 bits first, it would be -294967296 and end at 50 instead of 500.
INSTANTIATE_TEST_SUITE_P(
    Table, SliderLabels,
    ::testing::Values(LabelCase{Slider::Size, 640, 640, "Size = 640 Pixels"},
                      LabelCase{Slider::Size, 0, 0, "Size = Original Size"},
                      LabelCase{Slider::Size, -20, 0, "Size = Original Size"},
                      LabelCase{Slider::Size, 99999, 5000, "Size = 5000 Pixels"},
                      LabelCase{Slider::Compression, 25, 25, "Compression = 25%"},
                      LabelCase{Slider::Compression, 100, 99, "Compression = 99%"},
                      LabelCase{Slider::Sharpen, 0, 0, "Sharpen = 0%"},
                      LabelCase{Slider::Sharpen, 51, 50, "Sharpen = 50%"},
                      LabelCase{Slider::Gamma, -15, -15, "Gamma = -15%"},
                      LabelCase{Slider::Gamma, -51, -50, "Gamma = -50%"},
                      LabelCase{Slider::Columns, 3, 3, "Columns = 3"},
                      LabelCase{Slider::Columns, 0, 1, "Columns = 1"},
                      LabelCase{Slider::ThumbnailSize, 200, 200, "Thumb Size = 200 Pixels"},
                      LabelCase{Slider::ThumbnailSize, 10, 50, "Thumb Size = 50 Pixels"},
                      LabelCase{Slider::ThumbnailSize, 4000000000LL, 500, "Thumb Size = 500 Pixels"}));

TEST(PublishRules, StoredCheckAndWindowStateTakeOnlyWhatTheControlsShow) {
  // Any nonzero number counts as checked, negative ones included.
  const long long checks[][2] = {{0, 0}, {1, 1}, {2, 1}, {-1, 1}};
  for (const auto& c : checks) EXPECT_EQ(CheckValue(c[0]), c[1]) << c[0];
  // Only 0 and 2 pass through; other numbers, even the 1 between them, fall back to 0.
  const long long states[][2] = {{0, 0}, {2, 2}, {1, 0}, {3, 0}, {-7, 0}};
  for (const auto& c : states) EXPECT_EQ(WindowStateValue(c[0]), c[1]) << c[0];
}

TEST(PublishRules, TypedCharactersAgainstBothFilters) {
  struct Case {
    char c;
    bool destination;  // refused in the destination box
    bool suffix;       // refused in the suffix box
  };
  // Whatever the destination box refuses, the suffix box refuses too. The suffix box also refuses
  // / : ' + , [ and ], and the destination box has to let the slash through because it takes a
  // path.
  const Case cases[] = {{'"', true, true},  {'*', true, true},   {'<', true, true},   {'>', true, true},
                        {'?', true, true},  {'|', true, true},   {'\\', true, true},  {'/', false, true},
                        {':', false, true}, {'\'', false, true}, {'+', false, true},  {',', false, true},
                        {'[', false, true}, {']', false, true},  {'a', false, false}, {'_', false, false},
                        {' ', false, false}, {'.', false, false}, {'-', false, false}, {'#', false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(Refuses(Filter::Destination, QChar(c.c)), c.destination) << c.c;
    EXPECT_EQ(Refuses(Filter::Suffix, QChar(c.c)), c.suffix) << c.c;
  }
  EXPECT_EQ(RefusalText(QChar('?')), QStringLiteral("The ? character is not allowed."));
}

TEST(PublishRules, SuffixCheckedAtTheRunFindsWhatTypingWouldRefuseAndControlCharacters) {
  EXPECT_TRUE(BadSuffixCharacter(QStringLiteral("_Pub")).isNull());
  // An accepted suffix gives a null QChar, and a letter outside ASCII is accepted.
  EXPECT_TRUE(BadSuffixCharacter(QStringLiteral("-web é")).isNull());
  const struct {
    QString suffix;
    QChar bad;
  } cases[] = {{QStringLiteral("_a/b"), QChar('/')},
               {QStringLiteral("x") + QChar(0) + QStringLiteral("y"), QChar(0)},
               {QStringLiteral("tab\there"), QChar('\t')},
               {QStringLiteral("_P?"), QChar('?')},
               {QStringLiteral("a\\b"), QChar('\\')}};
  // The result is the offending character itself, wherever it stands in the suffix.
  for (const auto& c : cases) EXPECT_EQ(BadSuffixCharacter(c.suffix), c.bad) << c.suffix.toStdString();
}

TEST(PublishRules, ListTexts) {
  EXPECT_EQ(KilobytesText(1536), QStringLiteral("2"));
  EXPECT_EQ(KilobytesText(0), QStringLiteral("0"));
  EXPECT_EQ(KilobytesText(1024.0 * 1234567), QStringLiteral("1,234,567"));
  // 3072 bytes are far below half a megabyte, so the total shows 0. The two trailing spaces belong
  // to the text.
  EXPECT_EQ(TotalSizeText(2 * 1536), QStringLiteral("0 MB  "));
  EXPECT_EQ(TotalSizeText(1024.0 * 1024 * 1536), QStringLiteral("1,536 MB  "));
  EXPECT_EQ(TotalFilesText(3), QStringLiteral("3 file(s)  "));
  EXPECT_EQ(DimensionsText(1600, 1200), QStringLiteral("1600 x 1200"));
  EXPECT_EQ(ResultsText(640, 480, 52 * 1024), QStringLiteral("640 x 480, 52 KB"));
}

// Kilobytes and megabytes are whole numbers, halves away from zero, grouped by thousands.
TEST(PublishRules, SizesRoundHalvesAwayFromZeroAndGroupThousands) {
  // 2560 bytes are 2.5 KB and must give 3, where rounding halves to even would give 2. 1023488
  // bytes are 999.5 KB and give "1,000", so grouping follows rounding. The factor 1024.0 keeps the
  // largest products in double, as they would overflow an int.
  const struct {
    double bytes;
    const char* kilobytes;
  } kb[] = {{0, "0"},         {511, "0"},          {512, "1"},         {1535, "1"},
            {1536, "2"},      {2560, "3"},         {3583, "3"},        {1023487, "999"},
            {1023488, "1,000"}, {1024.0 * 1234567 + 511, "1,234,567"}, {1024.0 * 1234567 + 512, "1,234,568"},
            {1024.0 * 999999999 + 512, "1,000,000,000"}};
  for (const auto& c : kb) EXPECT_EQ(KilobytesText(c.bytes), QString::fromLatin1(c.kilobytes)) << c.bytes;
  const double mb = 1024.0 * 1024;
  // One byte below half a megabyte still rounds down; the next line is the exact half.
  EXPECT_EQ(TotalSizeText(mb / 2 - 1), QStringLiteral("0 MB  "));
  EXPECT_EQ(TotalSizeText(mb / 2), QStringLiteral("1 MB  "));
  EXPECT_EQ(TotalSizeText(mb * 2.5), QStringLiteral("3 MB  "));
  EXPECT_EQ(TotalSizeText(mb * 1499.5), QStringLiteral("1,500 MB  "));
}

TEST(PublishRules, ProgressOfHalfRowsRoundsHalvesToEven) {
  // Four rows make eight half rows of 12.5% each, so the odd steps are ties: 12.5 gives 12, 37.5
  // gives 38, 62.5 gives 62 and 87.5 gives 88.
  const int four[] = {12, 25, 38, 50, 62, 75, 88, 100};
  for (int h = 1; h <= 8; ++h) EXPECT_EQ(HalfRowProgress(h, 4), four[h - 1]) << h;
  // Sixths have no ties, so this is ordinary rounding: 16.67 gives 17 and 33.33 gives 33.
  const int three[] = {17, 33, 50, 67, 83, 100};
  for (int h = 1; h <= 6; ++h) EXPECT_EQ(HalfRowProgress(h, 3), three[h - 1]) << h;
  // Whole rows follow the same tie rule: 1 of 8 is 12.5 and gives 12, 3 of 8 is 37.5 and gives 38.
  EXPECT_EQ(RowProgress(1, 8), 12);
  EXPECT_EQ(RowProgress(3, 8), 38);
}

TEST(PublishRules, QualityAndGammaOfTheSliders) {
  EXPECT_EQ(QualityFor(0), 100);
  EXPECT_EQ(QualityFor(25), 75);
  // Quality is 100 less the compression, and as Clamp stops compression at 99, the lowest quality
  // from a clamped slider is 1.
  EXPECT_EQ(QualityFor(99), 1);
  // Both ends of the gamma slider's range: the factor lies as far below 1 at -50 as it lies above
  // 1 at 50.
  EXPECT_DOUBLE_EQ(GammaFactor(-50), 0.5);
  EXPECT_DOUBLE_EQ(GammaFactor(50), 1.5);
  EXPECT_EQ(LongerSide(200, 150), 200);
  EXPECT_EQ(LongerSide(150, 200), 200);
  EXPECT_EQ(LongerSide(0, 0), 0);
}

}  // namespace
