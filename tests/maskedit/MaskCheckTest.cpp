// The three checks of the entry: which masks a format accepts, which texts are complete entries,
// and which texts may still grow into one as they are typed.

#include <gtest/gtest.h>

#include "MaskTestEnvironment.h"
#include "maskedit/engine/MaskEngine.h"

using namespace velmira;

namespace {

// The format is a plain integer so that rows can also pass values outside the named formats, such
// as 3 and -1.
struct MaskCase {
  const char* mask;
  int32_t format;
  bool valid;
};

// Parameterized cases print as their inputs, so that a test's name is the same on every build.
void PrintTo(const MaskCase& c, std::ostream* os) {
  *os << "mask '" << c.mask << "' format " << c.format << (c.valid ? " valid" : " invalid");
}

class IsValidMaskTest : public ::testing::TestWithParam<MaskCase> {};

// The environment matters for date masks only through its clock and names, as a date mask is tried
// out on the present moment.
TEST_P(IsValidMaskTest, AcceptsOnlyUsableMasks) {
  const MaskCase& c = GetParam();
  EXPECT_EQ(IsValidMask(QString::fromUtf8(c.mask), c.format, TestEnvironment()), c.valid)
      << "mask \"" << c.mask << "\" format " << c.format;
}

// Two "[" may share one "]", as in "[[]", but a "[" after the last "]" fails. A numeric mask needs
// no digit place, so "-" and "." alone are valid. "DD/MM" and "MMMM YYYY" fail because a year or a
// day is missing and nothing reads back as a date.
INSTANTIATE_TEST_SUITE_P(
    Formats, IsValidMaskTest,
    ::testing::Values(
        // Text: every "[" needs a later "]".
        MaskCase{"", mtbText, true}, MaskCase{"a[b", mtbText, false}, MaskCase{"[", mtbText, false},
        MaskCase{"[a]b]", mtbText, true}, MaskCase{"]", mtbText, true}, MaskCase{"[[]", mtbText, true},
        MaskCase{"[a]x[", mtbText, false}, MaskCase{"[z-a]", mtbText, true}, MaskCase{"[]", mtbText, true},
        // Numeric: "#", one ".", a "-" only in front.
        MaskCase{"", mtbNumeric, true}, MaskCase{"##.##", mtbNumeric, true}, MaskCase{"-##", mtbNumeric, true},
        MaskCase{"-", mtbNumeric, true}, MaskCase{".", mtbNumeric, true}, MaskCase{"-.", mtbNumeric, true},
        MaskCase{"#-#", mtbNumeric, false}, MaskCase{"##.#.#", mtbNumeric, false},
        MaskCase{"abc", mtbNumeric, false}, MaskCase{"--#", mtbNumeric, false}, MaskCase{"# #", mtbNumeric, false},
        // Date: the present moment must read back through the mask as a date.
        MaskCase{"", mtbDate, true}, MaskCase{"DD/MM/YYYY", mtbDate, true}, MaskCase{"dd/mm/yyyy", mtbDate, true},
        MaskCase{"D/M/YY", mtbDate, true}, MaskCase{"DDDD, DD MMMM YYYY", mtbDate, true},
        MaskCase{"DD MMM YYYY HH:MM:SS", mtbDate, true}, MaskCase{"HH:MM AMPM", mtbDate, true},
        MaskCase{"H:MM AM/PM", mtbDate, true}, MaskCase{"MM/DD/YYYY HH:MM", mtbDate, true},
        MaskCase{"DD/MM", mtbDate, false}, MaskCase{"MMMM YYYY", mtbDate, false},
        MaskCase{"DD/MM/Y", mtbDate, false}, MaskCase{"Y", mtbDate, false},
        MaskCase{"HH:MM AMPM:SS", mtbDate, false},
        // Any other format value refuses every mask, the empty one included.
        MaskCase{"", 3, false}, MaskCase{"##", 3, false}, MaskCase{"", -1, false}));

// A time-only mask is valid only while the present time, written through it, is not all zero.
TEST(IsValidMaskClock, TimeOnlyMaskDependsOnTheClock) {
  // A result of 0 counts as no date. At 00:00:30 "HH:MM" writes 00:00 and is refused, while one
  // minute past midnight it is accepted. With a designator 00:30 is written as 12:30 AM and reads
  // back as 30 minutes, which is not 0.
  const QDate day(2026, 3, 16);
  struct {
    QTime now;
    const char* mask;
    bool valid;
  } cases[] = {
      {QTime(0, 0, 30), "HH:MM", false}, {QTime(0, 1, 0), "HH:MM", true},
      {QTime(13, 0, 0), "HH:MM", true},  {QTime(0, 0, 0), "HH:MM:SS", false},
      {QTime(0, 0, 1), "HH:MM:SS", true}, {QTime(0, 59, 59), "HH", false},
      {QTime(1, 0, 0), "HH", true},      {QTime(0, 30, 0), "HH:MM AMPM", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidMask(c.mask, mtbDate, EnvironmentAt(QDateTime(day, c.now))), c.valid)
        << c.mask << " at " << c.now.toString().toStdString();
  }
}

// The two-digit year and the names are written through the mask for the present day, whatever
// it is; the mask test holds on every day of a year, leap day and year ends included.
TEST(IsValidMaskClock, DateMasksHoldOnEveryDayOfTheYear) {
  const char* masks[] = {"DD/MM/YYYY", "D/M/YY", "DDD DD MMM YYYY", "DDDD, D MMMM YYYY", "YYYYMMDD"};
  // 2028 is a leap year, so the loop covers 366 days; it ends when the year changes.
  for (QDate d(2028, 1, 1); d.year() == 2028; d = d.addDays(1)) {
    // The last second of the day would expose a moment that is rounded up into the next day.
    const auto env = EnvironmentAt(QDateTime(d, QTime(23, 59, 59)));
    for (const char* m : masks) ASSERT_TRUE(IsValidMask(m, mtbDate, env)) << m << " on " << d.toString().toStdString();
  }
}

// The text comes before the mask here. Both are plain strings, so swapped arguments would compile
// and test something else.
struct TextCase {
  const char* text;
  const char* mask;
  bool matches;
};

// The test framework finds this overload by argument type, so it has to stay in the namespace of
// TextCase. Without it the case would print as raw bytes, pointers included, which vary between
// builds.
void PrintTo(const TextCase& c, std::ostream* os) {
  *os << "text '" << c.text << "' mask '" << c.mask << (c.matches ? "' matches" : "' fails");
}

class NumericFullCheckTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(NumericFullCheckTest, CountsPlacesOfTheNumber) {
  const TextCase& c = GetParam();
  EXPECT_EQ(TextMatchesMask(c.text, c.mask, mtbNumeric, TestEnvironment()), c.matches)
      << "text \"" << c.text << "\" mask \"" << c.mask << "\"";
}

// Places are counted on the value, not on the characters: "007.5" needs one place before the
// point, and "1.50" fits "##.#". "1e1" is 10 and fits "##", "1e2" is 100 and does not, and "1e-5"
// needs five places after the point. "1,2" fits a mask without decimals, so the comma is no
// decimal point. "-0" passes without a "-" in the mask because zero has no sign to show, and an
// empty mask still demands a number.
INSTANTIATE_TEST_SUITE_P(
    Numbers, NumericFullCheckTest,
    ::testing::Values(
        TextCase{"12.34", "##.##", true}, TextCase{"0.5", "##.##", true}, TextCase{".5", "##.##", true},
        TextCase{"007.5", "##.##", true}, TextCase{"12.", "##.##", true}, TextCase{"99.99", "##.##", true},
        TextCase{"1.234", "##.##", false}, TextCase{"123", "##.##", false}, TextCase{"-1", "##.##", false},
        TextCase{".", "##.##", true}, TextCase{"-", "##.##", true}, TextCase{"-.", "##.##", true},
        TextCase{"-5", "##.##", false}, TextCase{"-0", "##.##", true}, TextCase{"1.50", "##.#", true},
        TextCase{"", "##.##", true}, TextCase{"abc", "##.##", false}, TextCase{"1a", "##.##", false},
        TextCase{" 12.5 ", "##.##", true}, TextCase{"1,2", "##", true}, TextCase{"1e1", "##", true},
        TextCase{"1e2", "##", false}, TextCase{"1e-5", "#####.", false}, TextCase{"1e-5", ".#####", true},
        TextCase{"-12.5", "-##.##", true}, TextCase{"12.5", "-##.##", true}, TextCase{"-123", "-##.##", false},
        TextCase{"999", "###", true}, TextCase{"1000", "###", false}, TextCase{"12.5", "###", false},
        TextCase{"0", ".", true}, TextCase{"0.0", ".", true}, TextCase{"1", ".", false}, TextCase{".1", ".", false},
        TextCase{"123456", "", true}, TextCase{"x", "", false}, TextCase{"-", "", true},
        // A mask the format refuses fails every text, the empty one included.
        TextCase{"1", "#-#", false}, TextCase{"", "#-#", false}));

// Letters are compared with their case, so "b5" fails "[A-C]#". A hyphen at the end of a list
// stands for itself, and a reversed range or an empty list is a valid mask that matches no
// character. Empty text and an empty mask both pass, but the unclosed "a[b" fails even the
// identical text.
TEST(TextFullCheck, WildcardPatternsMatchTheWholeText) {
  const auto env = TestEnvironment();
  const TextCase cases[] = {
      {"12-34", "##-##", true}, {"12-3", "##-##", false}, {"12-345", "##-##", false},
      {"B5", "[A-C]#", true},   {"b5", "[A-C]#", false},  {"D5", "[!A-C]#", true},
      {"B5", "[!A-C]#", false}, {"abc", "a?c", true},     {"ac", "a?c", false},
      {"abc", "a*", true},      {"a", "a*", true},        {"xaby", "*ab*", true},
      {"", "##", true},         {"anything", "", true},   {"a]", "a]", true},
      {"[", "[[]", true},       {"-", "[a-]", true},      {"b", "[a-]", false},
      {"a", "[]", false},       {"x", "[!]", true},       {"m", "[z-a]", false},
      {"aXbXc", "*X*X*", true}, {"a[b", "a[b", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TextMatchesMask(c.text, c.mask, mtbText, env), c.matches) << c.text << " / " << c.mask;
}

// Each typed character is held against one mask position, and a bracket list counts as one. Even
// "*" covers a single character here, so "ab" fails "*X" although the full check lets "*" span a
// run. An unclosed list does no harm until typing reaches it: "q" passes "q[ab", "qa" does not.
TEST(TextKeystrokeCheck, ComparesWithTheMaskPositionsTyped) {
  const auto env = TestEnvironment();
  const TextCase cases[] = {
      {"", "##-##", true},  {"1", "##-##", true},     {"12", "##-##", true},  {"12-", "##-##", true},
      {"123", "##-##", false}, {"12-34", "##-##", true}, {"12-345", "##-##", false},
      {"B", "[A-C]#", true}, {"D", "[A-C]#", false},   {"B7", "[A-C]#", true},
      {"a", "*X", true},    {"ab", "*X", false},       {"aX", "*X", true},
      {"x", "[ab", false},  {"q", "q[ab", true},       {"qa", "q[ab", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TextMatchesMaskSoFar(c.text, c.mask, mtbText, env), c.matches) << c.text << " / " << c.mask;
}

// Partial numbers need no separate rule, since the full check already accepts "12.", "." and "-".
// A lone "-" therefore passes even under a mask without a sign, and the entry is refused only at
// "-5".
TEST(NumericKeystrokeCheck, IsTheFullCheck) {
  const auto env = TestEnvironment();
  for (const char* t : {"1", "12", "12.", "12.5", "12.55", ".", "-", "0", "00", "007.5"})
    EXPECT_TRUE(TextMatchesMaskSoFar(t, "##.##", mtbNumeric, env)) << t;
  for (const char* t : {"123", "12.555", "-5", "a", "1a", "1..2"})
    EXPECT_FALSE(TextMatchesMaskSoFar(t, "##.##", mtbNumeric, env)) << t;
}

TEST(DateChecks, KeystrokeCheckLetsAnImpossibleDateThroughButTheFullCheckDoesNot) {
  const auto env = TestEnvironment();
  const QString entry = "31/02/2026";
  // Starts at one character, because empty text passes the full check.
  for (int n = 1; n <= entry.size(); ++n) {
    EXPECT_TRUE(TextMatchesMaskSoFar(entry.left(n), "DD/MM/YYYY", mtbDate, env)) << n;
    // The shorter texts fail as unfinished, the whole one because 31 February does not exist.
    EXPECT_FALSE(TextMatchesMask(entry.left(n), "DD/MM/YYYY", mtbDate, env)) << n;
  }
  EXPECT_TRUE(TextMatchesMask("31/12/2026", "DD/MM/YYYY", mtbDate, env));
  EXPECT_FALSE(TextMatchesMaskSoFar("32", "DD/MM/YYYY", mtbDate, env));
  // Midnight reads as 0, the same value as no date, so it is refused; 00:01 is the earliest time
  // this mask takes.
  EXPECT_FALSE(TextMatchesMask("00:00", "HH:MM", mtbDate, env));
  EXPECT_TRUE(TextMatchesMask("00:01", "HH:MM", mtbDate, env));
  // An unusable mask is not tested by the keystroke check, only by the full check.
  EXPECT_TRUE(TextMatchesMaskSoFar("3", "DD/MM", mtbDate, env));
  EXPECT_FALSE(TextMatchesMask("31/12", "DD/MM", mtbDate, env));
}

TEST(DateChecks, FullCheckStoresTheDateOnlyWhenItReadsOne) {
  const auto env = TestEnvironment();
  // A value no call here would store, so an untouched variable can be told from one set to 0.
  double stored = 123;
  EXPECT_TRUE(TextMatchesMask("31/12/2026", "DD/MM/YYYY", mtbDate, env, &stored));
  EXPECT_DOUBLE_EQ(stored, 46387);
  EXPECT_FALSE(TextMatchesMask("31/02/2026", "DD/MM/YYYY", mtbDate, env, &stored));
  // A date that cannot be read overwrites the old value with 0 instead of leaving it.
  EXPECT_DOUBLE_EQ(stored, 0);

  // Set again because the failed read left 0. The three calls below return before storing
  // anything, so one check after them is enough. A caller must not take true as proof that a date
  // was stored: empty text passes and leaves the variable as it was.
  stored = 123;
  EXPECT_TRUE(TextMatchesMask("", "DD/MM/YYYY", mtbDate, env, &stored));  // empty text
  EXPECT_TRUE(TextMatchesMask("31/12/2026", "", mtbDate, env, &stored));  // empty mask
  EXPECT_FALSE(TextMatchesMask("31/12", "DD/MM", mtbDate, env, &stored)); // unusable mask
  EXPECT_DOUBLE_EQ(stored, 123);
}

// The two checks differ on an unknown format: the full one refuses even empty text with an empty
// mask, while the keystroke check does not hold up typing, letting "x" through "##".
TEST(OtherFormats, FullCheckFailsAndKeystrokeCheckPasses) {
  const auto env = TestEnvironment();
  EXPECT_FALSE(TextMatchesMask("", "", 3, env));
  EXPECT_FALSE(TextMatchesMask("x", "", 7, env));
  EXPECT_TRUE(TextMatchesMaskSoFar("x", "##", 3, env));
}

}  // namespace
