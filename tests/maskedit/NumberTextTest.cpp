// Numbers in the entry: which texts are numbers, the number text of a value, and values formatted
// through numeric mask patterns.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QLocale>

#include "maskedit/engine/NumberText.h"

using namespace velmira;

namespace {

// Blanks and tabs around the number are dropped, group separators are skipped, and twenty nines
// give 1e20, the nearest double.
TEST(ParseNumber, ReadsNumbersTheWayTheUserTypesThem) {
  const MaskLocale en = MaskLocale::English();
  struct {
    const char* text;
    double value;
  } numbers[] = {
      {"12.5", 12.5}, {" -3 ", -3},       {"+4", 4},       {".5", 0.5},      {"12.", 12},
      {"007.50", 7.5}, {"1,234.5", 1234.5}, {"1e3", 1000}, {"1E-2", 0.01},   {"-0", 0},
      {"\t8\t", 8},   {"1.5e+1", 15},     {"0.000", 0},    {"99999999999999999999", 1e20},
  };
  for (const auto& n : numbers) {
    // ASSERT ends the test here if there is no value, because the optional is dereferenced right
    // after.
    const auto v = ParseNumber(n.text, en);
    ASSERT_TRUE(v.has_value()) << n.text;
    EXPECT_DOUBLE_EQ(*v, n.value) << n.text;
    // The comparison above treats -0.0 and 0.0 as equal, so the sign bit is tested separately.
    EXPECT_FALSE(std::signbit(*v) && *v == 0) << "negative zero from " << n.text;
  }
  // A number needs at least one digit, also after an exponent sign, and cannot begin with a group
  // separator. 1e400 is refused rather than read as infinity, and so are the Arabic-Indic digits
  // at U+0661 and U+0662, although Unicode counts them as digits.
  for (const char* t : {"", " ", "-", ".", "-.", "+", "1e", "1e+", "1..2", "1.2.3", ",5", "--1", "1-",
                        "0x10", "1 2", "abc", "12a", "1e400", "-1e400", "\u0661\u0662", "1.5.", "e5"})
    EXPECT_FALSE(ParseNumber(QString::fromUtf8(t), en).has_value()) << t;
}

// With the separators swapped, ",5" is a number here though it is none in English, and "1,2,3"
// fails for its second decimal separator. Output follows the same locale.
TEST(ParseNumber, FollowsTheLocaleSeparators) {
  MaskLocale de = MaskLocale::English();
  de.decimalSeparator = QLatin1Char(',');
  de.groupSeparator = QLatin1Char('.');
  EXPECT_DOUBLE_EQ(ParseNumber("1.234,5", de).value(), 1234.5);
  EXPECT_DOUBLE_EQ(ParseNumber(",5", de).value(), 0.5);
  EXPECT_FALSE(ParseNumber("1,2,3", de).has_value());
  EXPECT_EQ(NumberText(7.5, de), "7,5");
  EXPECT_EQ(FormatNumberPattern(0.5, "##.##", de), ",5");
}

TEST(MaskLocale, TakesNamesSeparatorsAndDateFormatsFromAQtLocale) {
  const MaskLocale de = MaskLocale::FromQLocale(QLocale(QLocale::German, QLocale::Germany));
  // The sizes are asserted first because the lines below index the lists. Day names start with
  // Monday.
  ASSERT_EQ(de.monthNames.size(), 12);
  ASSERT_EQ(de.dayNames.size(), 7);
  EXPECT_EQ(de.monthNames[0], "Januar");
  EXPECT_EQ(de.dayNames[0], "Montag");
  EXPECT_EQ(de.decimalSeparator, QLatin1Char(','));
  EXPECT_EQ(de.groupSeparator, QLatin1Char('.'));
  EXPECT_DOUBLE_EQ(ParseNumber("1.234,5", de).value(), 1234.5);
  EXPECT_TRUE(de.shortDateFormat.contains("yyyy")) << de.shortDateFormat.toStdString();
  // In Qt time formats the letter t stands for the time zone, which must not reach the entry's
  // time text.
  EXPECT_FALSE(de.timeFormat.contains(QLatin1Char('t'))) << de.timeFormat.toStdString();
}

TEST(NumberText, GeneralConversionOfADouble) {
  const MaskLocale en = MaskLocale::English();
  struct {
    double value;
    const char* text;
  } cases[] = {
      {7.5, "7.5"},
      {0.5, "0.5"},
      {-0.0, "0"},
      {0, "0"},
      {12, "12"},
      {-12.25, "-12.25"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {123456789012345, "123456789012345"},
      {1234567890123456, "1.23456789012346E+15"},
      {1e20, "1E+20"},
      {0.0001, "0.0001"},
      {0.00001, "1E-05"},
      {-2.5e-10, "-2.5E-10"},
      {std::numeric_limits<double>::max(), "1.79769313486232E+308"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberText(c.value, en).toStdString(), c.text) << c.value;
  // PlainNumberText writes the same kind of value without an exponent, however many zeros that
  // takes.
  EXPECT_EQ(PlainNumberText(1e20, en), "100000000000000000000");
  EXPECT_EQ(PlainNumberText(-0.00001, en), "-0.00001");
}

// Rounding works on the decimal digits, not the binary value: 1.005 is stored slightly below that
// figure, yet gives 1.01. "#" shows no needless zero while the point always appears, so 0.5 gives
// ".5" and 0 gives ".". A negative number that rounds to zero loses its sign. Extra integer digits
// are kept: 99.995 under "##.##" gives "100.".
TEST(FormatNumberPattern, RoundsHalvesAwayFromZeroAndNeverCutsIntegers) {
  const MaskLocale en = MaskLocale::English();
  struct {
    double value;
    const char* pattern;
    const char* text;
  } cases[] = {
      {123.456, "##.##", "123.46"}, {12, "##.##", "12."},     {0.5, "##.##", ".5"},
      {12.7, "###", "13"},          {2.5, "#", "3"},          {-2.5, "#", "-3"},
      {1.005, "#.##", "1.01"},      {0.125, ".##", ".13"},    {0.001, "##.##", "."},
      {-0.001, "##.##", "."},       {99.995, "##.##", "100."}, {1e20, "#", "100000000000000000000"},
      {0, "##.##", "."},            {0, "###", ""},           {1.239, "##.##", "1.24"},
      {-5.5, "##.##", "-5.5"},      {0.05, "#.#", ".1"},      {2.675, "#.##", "2.68"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatNumberPattern(c.value, c.pattern, en).toStdString(), c.text) << c.value << " " << c.pattern;
}

}  // namespace
