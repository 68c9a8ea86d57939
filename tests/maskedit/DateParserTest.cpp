// Reading dates and times through date masks, writing them back, and the date values they give.

#include <gtest/gtest.h>

#include <cmath>

#include "MaskTestEnvironment.h"
#include "platform/error/RuntimeError.h"
#include "maskedit/engine/DateParser.h"
#include "maskedit/engine/OleDate.h"

using namespace velmira;

namespace {

// Date values count days, so a minute is 1/1440 of one: 12:30 AM is expected as 30 * kMinute.
constexpr double kMinute = 1.0 / 1440;
constexpr double kSecond = 1.0 / 86400;
// As a date value -1 would be 29 December 1899, so no table row can expect that day; the marker is
// compared exactly.
constexpr double kInconsistent = -1;  // in the tables: the parse must report inconsistent

// The fields point at string literals, which live for the whole run, so copies of a case own
// nothing and can be kept by the test framework.
struct ParseCase {
  const char* mask;
  const char* text;
  // An expected 0 covers both an unfinished or impossible date and a real midnight without a date;
  // these rows cannot tell the two apart.
  double date;  // kInconsistent, 0 for consistent without a date, else the date value
};

std::string Describe(const ParseCase& c) { return std::string(c.mask) + " <- \"" + c.text + "\""; }
// The case as the test's name shows it, the same on every build.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << "mask '" << c.mask << "' text '" << c.text << "'"; }

// Picks the expected outcome from the date field: the marker asks for a refused text, anything
// else for an accepted text with that value.
void ExpectParse(const ParseCase& c, const MaskEnvironment& env) {
  const DateParse r = ParseDateText(QString::fromUtf8(c.text), QString::fromUtf8(c.mask), env);
  if (c.date == kInconsistent) {
    EXPECT_FALSE(r.consistent) << Describe(c);
    // A refused text must also leave the date at exactly 0, so no half-read value gets out.
    EXPECT_EQ(r.date, 0) << Describe(c);
  } else {
    EXPECT_TRUE(r.consistent) << Describe(c);
    // Day plus fraction sums are not exact in binary. The tolerance of 1e-9 day is under a tenth
    // of a millisecond, far below the one second that the masks can express.
    EXPECT_NEAR(r.date, c.date, 1e-9) << Describe(c);
  }
}

// The fixture is empty; it exists so that the three tables below can feed the same test body.
class ParseDateTextTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseDateTextTest, ReadsTheTextThroughTheMask) { ExpectParse(GetParam(), TestEnvironment()); }

// A text is inconsistent only when no further typing could mend it: "3" may still become 30, but
// no two-digit day begins with 4. 31/02/2026 fits the mask digit by digit, so it is consistent
// with date 0. In "DM/YYYY", "35" splits into 3 May because 35 is no day, while "312" gives no
// date, as 31 February would. Literal letters match in either case, and the run of five D's lets
// five arbitrary characters through.
INSTANTIATE_TEST_SUITE_P(
    DayMonthYear, ParseDateTextTest,
    ::testing::Values(
        ParseCase{"DD/MM/YYYY", "31/12/2026", 46387}, ParseCase{"DD/MM/YYYY", "", 0},
        ParseCase{"DD/MM/YYYY", "3", 0}, ParseCase{"DD/MM/YYYY", "31/1", 0},
        ParseCase{"DD/MM/YYYY", "31/", 0}, ParseCase{"DD/MM/YYYY", "31/12/20", 0},
        ParseCase{"DD/MM/YYYY", "4", kInconsistent}, ParseCase{"DD/MM/YYYY", "00", kInconsistent},
        ParseCase{"DD/MM/YYYY", "13/2", kInconsistent}, ParseCase{"DD/MM/YYYY", "13/13", kInconsistent},
        ParseCase{"DD/MM/YYYY", "32", kInconsistent}, ParseCase{"DD/MM/YYYY", "31-", kInconsistent},
        ParseCase{"DD/MM/YYYY", "3a", kInconsistent}, ParseCase{"DD/MM/YYYY", "31/02/2026", 0},
        ParseCase{"DD/MM/YYYY", "29/02/2000", 36585}, ParseCase{"DD/MM/YYYY", "29/02/2026", 0},
        ParseCase{"DD/MM/YYYY", "31/12/20261", kInconsistent}, ParseCase{"DD/MM/YYYY", "01/01/0099", 0},
        ParseCase{"DD/MM/YYYY", "00/00/0000", kInconsistent}, ParseCase{"DD/MM/YYYY", "01/01/1800", -36522},
        ParseCase{"dd/mm/yyyy", "31/12/2026", 46387}, ParseCase{"DDxMMxYYYY", "31X12x2026", 46387},
        ParseCase{"DDMMYYYY", "01022003", 37653}, ParseCase{"DDMM/YYYY", "0102/2003", 37653},
        ParseCase{"DDMM/YYYY", "0102-2003", kInconsistent}, ParseCase{"YYYYMMDD", "20030201", 37653},
        ParseCase{"D/M/YY", "31/1/75", 63950}, ParseCase{"D/M/YY", "31/1/76", 27790},
        ParseCase{"D/M/YY", "4/1/26", 46026}, ParseCase{"D/M/YY", "32/1/26", kInconsistent},
        ParseCase{"D/M/YYYY", "5/11/2026", 46331}, ParseCase{"DM/YYYY", "35/2026", 46145},
        ParseCase{"DM/YYYY", "312/2026", 0}, ParseCase{"D/M/YYYY", "5/1", 0},
        ParseCase{"D/M/YYYY", "0", kInconsistent}, ParseCase{"D/M/YYYY", "5/13/2026", kInconsistent},
        ParseCase{"DD/MM", "31/12", 0}, ParseCase{"MMMM YYYY", "MAY 2001", 0},
        ParseCase{"DD/MM/Y", "31/12/2", kInconsistent}, ParseCase{"DD/MM/Y", "31/12", 0},
        ParseCase{"DDDDD-DD/MM/YYYY", "x?!yz-31/12/2026", 46387}));

// With a designator the hours run from 01 to 12, so "2" already fails under "HH:MM AMPM" but is
// fine under "HH:MM", where 20 to 23 exist. 12 AM counts as hour 0 and 12 PM as hour 12. Before
// day zero the time moves the value away from zero: 06:00 on 1 January 1800 is -36522.25, not
// -36521.75.
INSTANTIATE_TEST_SUITE_P(
    TimeOfDay, ParseDateTextTest,
    ::testing::Values(
        ParseCase{"HH:MM AMPM", "12:30 AM", 30 * kMinute}, ParseCase{"HH:MM AMPM", "12:30 PM", 0.5 + 30 * kMinute},
        ParseCase{"HH:MM AMPM", "01:05 PM", (13 * 60 + 5) * kMinute}, ParseCase{"HH:MM AMPM", "0", 0},
        ParseCase{"HH:MM AMPM", "1", 0}, ParseCase{"HH:MM AMPM", "2", kInconsistent},
        ParseCase{"HH:MM AMPM", "13", kInconsistent}, ParseCase{"HH:MM AMPM", "00", kInconsistent},
        ParseCase{"HH:MM AMPM", "11:30 P", 0}, ParseCase{"HH:MM AMPM", "11:30 X", kInconsistent},
        ParseCase{"HH:MM AMPM", "11:30 PMX", kInconsistent}, ParseCase{"HH:MM AMPM", "12:00 AM", 0},
        ParseCase{"hh:mm ampm", "11:30 pm", (23 * 60 + 30) * kMinute},
        ParseCase{"H:MM AM/PM", "0:15 PM", 15 * kMinute}, ParseCase{"H:MM AM/PM", "9:15 AM", (9 * 60 + 15) * kMinute},
        ParseCase{"HH:MM", "00:00", 0}, ParseCase{"HH:MM", "23:59", (23 * 60 + 59) * kMinute},
        ParseCase{"HH:MM", "24", kInconsistent}, ParseCase{"HH:MM", "2", 0}, ParseCase{"HH:MM", "3", kInconsistent},
        ParseCase{"HH:MM", "12:6", kInconsistent}, ParseCase{"HH:MM:SS", "00:00:01", kSecond},
        ParseCase{"H:M:S", "9:5:7", (9 * 3600 + 5 * 60 + 7) * kSecond},
        ParseCase{"H:M:S", "23:59:59", (23 * 3600 + 59 * 60 + 59) * kSecond},
        // MM next to a ":" is minutes, elsewhere the month.
        ParseCase{"MM:SS", "59:30", (59 * 60 + 30) * kSecond}, ParseCase{"HH MM", "10 13", kInconsistent},
        ParseCase{"HH MM", "10 12", 0}, ParseCase{"HHMMAMPM", "0145PM", (13 * 60 + 45) * kMinute},
        ParseCase{"DD/MM/YYYY HH:MM", "31/12/2026 18:00", 46387.75},
        ParseCase{"DD/MM/YYYY HH:MM", "01/01/1800 06:00", -36522.25},
        ParseCase{"HH:MM DD/MM/YYYY", "10:30 31/12/2026", 46387 + (10 * 60 + 30) * kMinute},
        // After the designator every further token end reads another designator.
        ParseCase{"HH AMPM MM", "10 AM 05", kInconsistent}, ParseCase{"HH AMPMAMPM", "10 PMAM", 22.0 / 24}));

// A name may be cut short only where the text ends: "01 SEPTEM" is still being typed, but "SEPT
// 2001" goes on after a broken name and fails. A wrong weekday is no typing error, so TUESDAY with
// 1 January 2001, a Monday, stays consistent and merely yields 0. Names differ in length, so what
// follows MAY or JANUARY has to be found from the end of the name, not from its mask position.
INSTANTIATE_TEST_SUITE_P(
    Names, ParseDateTextTest,
    ::testing::Values(
        ParseCase{"DDDD, DD MMMM YYYY", "MONDAY, 01 JANUARY 2001", 36892},
        ParseCase{"DDDD, DD MMMM YYYY", "monday, 01 january 2001", 36892},
        ParseCase{"DDDD, DD MMMM YYYY", "TUESDAY, 01 JANUARY 2001", 0},
        ParseCase{"DDDD, DD MMMM YYYY", "MON", 0}, ParseCase{"DDDD, DD MMMM YYYY", "MONDAY, 01 SEPTEM", 0},
        ParseCase{"DDDD, DD MMMM YYYY", "MONDAY, 01 SEPT 2001", kInconsistent},
        ParseCase{"DDDD, DD MMMM YYYY", "MUNDAY", kInconsistent},
        ParseCase{"DD MMMM YYYY", "01 MAY 2001", 37012}, ParseCase{"DD MMMM YYYY", "01 MARCH 2001", 36951},
        ParseCase{"YYYY DD MMMM", "2001 01 MAY", 0}, ParseCase{"YYYY DD MMMM", "2001 01 MAYX", kInconsistent},
        ParseCase{"DD MMM YYYY", "01 FEB 2001", 36923}, ParseCase{"DD MMM YYYY", "01 FE", 0},
        ParseCase{"DD MMM YYYY", "01 FEX", kInconsistent}, ParseCase{"DD MMM YYYY", "01 Feb 2001", 36923},
        ParseCase{"DDD DD/MM/YYYY", "MON 16/03/2026", 46097}, ParseCase{"DDD DD/MM/YYYY", "TUE 16/03/2026", 0},
        ParseCase{"DDD DD/MM/YYYY", "XYZ", kInconsistent},
        // A month name fixes the month; a later month number must agree with it.
        ParseCase{"MMMM MM DD YYYY", "MAY 05 01 2001", 37012}, ParseCase{"MMMM MM DD YYYY", "MAY 06", kInconsistent},
        ParseCase{"MMMM MM DD YYYY", "MAY 0", 0}, ParseCase{"MMMM MM DD YYYY", "MAY 1", kInconsistent},
        ParseCase{"MMMM/M/DD/YYYY", "NOVEMBER/11/05/2026", 46331},
        ParseCase{"MMMM/M/DD/YYYY", "NOVEMBER/1", 0},
        ParseCase{"MMMM/M/DD/YYYY", "NOVEMBER/12/05/2026", kInconsistent},
        ParseCase{"MMMM/M/DD/YYYY", "NOVEMBER/1/05/2026", kInconsistent}));

// The window runs from 50 years back to 49 years ahead. In 2026 that is 1976 to 2075, so "75" is
// 2075 and "76" is 1976; in 2080 it reaches into the next century, and "29" becomes 2129.
TEST(ParseDateText, TwoDigitYearsLieInAHundredYearWindowAroundTheCurrentYear) {
  struct {
    int currentYear;
    const char* yy;
    int year;
  } cases[] = {
      {2026, "00", 2000}, {2026, "26", 2026}, {2026, "75", 2075}, {2026, "76", 1976}, {2026, "99", 1999},
      {2080, "29", 2129}, {2080, "30", 2030}, {2080, "80", 2080}, {2080, "99", 2099}, {2050, "00", 2000},
      {2050, "99", 2099}, {2049, "98", 2098}, {2049, "99", 1999},
  };
  for (const auto& c : cases) {
    // The year is taken from the environment's clock, so each case needs an environment of its
    // own.
    const auto env = EnvironmentAt(QDateTime(QDate(c.currentYear, 6, 1), QTime(12, 0)));
    const DateParse r = ParseDateText(QStringLiteral("01/01/") + c.yy, "DD/MM/YY", env);
    EXPECT_TRUE(r.consistent);
    // The expected value is a plain difference of Julian day numbers from 30 December 1899, which
    // keeps it independent of the OleDate conversions.
    EXPECT_EQ(r.date, QDate(c.year, 1, 1).toJulianDay() - QDate(1899, 12, 30).toJulianDay())
        << c.yy << " in " << c.currentYear;
  }
}

TEST(ParseDateText, NamesComeFromTheLocale) {
  // A copy of its own, so the changed names do not reach other tests.
  MaskEnvironment env = TestEnvironment();
  // The name lists count from 0: index 4 is May, abbreviation 1 is February and day 0 is Monday.
  env.locale.monthNames[4] = QStringLiteral("Mai");
  env.locale.monthAbbreviations[1] = QStringLiteral("Fév");
  env.locale.dayNames[0] = QStringLiteral("Montag");
  EXPECT_EQ(ParseDateText("01 MAI 2001", "DD MMMM YYYY", env).date, 37012);
  // Case is ignored in locale names too: typed "fév" meets the stored "Fév".
  EXPECT_EQ(ParseDateText("01 fév 2001", "DD MMM YYYY", env).date, 36923);
  EXPECT_EQ(ParseDateText("MONTAG 01/01/2001", "DDDD DD/MM/YYYY", env).date, 36892);
  // Replacing a name removes the English one; there is no fallback to it.
  EXPECT_FALSE(ParseDateText("01 MAY 2001", "DD MMMM YYYY", env).consistent);
}

TEST(IsAllDigits, OnlyAsciiDigits) {
  EXPECT_TRUE(IsAllDigits("0"));
  EXPECT_TRUE(IsAllDigits("0123456789"));
  // Empty text must be refused explicitly, since a loop that only looks for a non-digit would
  // accept it.
  EXPECT_FALSE(IsAllDigits(""));
  EXPECT_FALSE(IsAllDigits("12a"));
  EXPECT_FALSE(IsAllDigits(" 1"));
  EXPECT_FALSE(IsAllDigits("-1"));
  EXPECT_FALSE(IsAllDigits(QString::fromUtf8("\u0661\u0662")));  // Arabic-Indic digits
}

TEST(FormatDate, WritesEachTokenAsTheParserReadsIt) {
  const MaskLocale en = MaskLocale::English();
  // 13:05:09 on day zero, 30 December 1899. That is why "HH MM" below writes "13 12": without a
  // ":" beside it, MM is the month, here December.
  const double afternoon = (13 * 3600 + 5 * 60 + 9) * kSecond;
  struct {
    double date;
    const char* mask;
    const char* text;
  } cases[] = {
      {46387, "DD/MM/YYYY", "31/12/2026"},
      {46387, "D/M/YY", "31/12/26"},
      {46331, "D/M/YY", "5/11/26"},
      {46387, "DDDD, D MMMM YYYY", "Thursday, 31 December 2026"},
      {46387, "ddd dd mmm yyyy", "Thu 31 Dec 2026"},
      {afternoon, "HH:MM:SS", "13:05:09"},
      {afternoon, "H:M:S", "13:5:9"},
      {afternoon, "HH:MM AMPM", "01:05 PM"},
      {afternoon, "hh:mm am/pm", "01:05 PM"},
      {30 * kMinute, "H:MM AMPM", "12:30 AM"},
      {afternoon, "MM:SS", "05:09"},
      {afternoon, "HH MM", "13 12"},
      {afternoon, "HHMMAMPM", "0105PM"},
      {46387.75, "YYYY-MM-DD HH:MM", "2026-12-31 18:00"},
      {46387.4375, "HH:MM DD/MM/YYYY", "10:30 31/12/2026"},
      {46387, "Y YYY DDDDD x", "Y YYY DDDDD x"},
      {-36522.25, "DD/MM/YYYY HH:MM", "01/01/1800 06:00"},
  };
  // Runs that are no token, such as Y, YYY and DDDDD, come out unchanged, and the designator is
  // written in capitals even for a lower-case mask.
  for (const auto& c : cases) EXPECT_EQ(FormatDate(c.date, c.mask, en).toStdString(), c.text) << c.mask;
}

// Every mask with a year spells it with four digits. A YY mask would not survive this test,
// because a year such as 1700 lies outside the two-digit window and would read back as another
// one.
TEST(FormatDate, WhatItWritesReadsBackAsTheSameDate) {
  const auto env = TestEnvironment();
  struct {
    const char* mask;
    bool time;     // the mask carries hours and minutes
    bool seconds;  // and seconds
  } masks[] = {
      {"DD/MM/YYYY HH:MM:SS", true, true},          {"D/M/YYYY H:M:S", true, true},
      {"DDDD, D MMMM YYYY HH:MM AMPM", true, false}, {"YYYYMMDDHH:MM:SS", true, true},
      {"DDD DD MMM YYYY H:MM:SS AM/PM", true, true}, {"MMMM D, YYYY", false, false},
      {"HH:MM D/M/YYYY", true, false},
  };
  for (int i = 0; i < 400; ++i) {
    // Dates spread over four centuries, each at a different second of the day.
    const QDate day = QDate(1700, 1, 1).addDays(i * 367 + i % 7);
    // 7919 shares no factor with 86400, so the 400 seconds of the day do not repeat. The days
    // cross 30 December 1899, so negative values with a time part are covered as well.
    const QTime time = QTime(0, 0).addSecs((i * 7919) % 86400);
    const double date = ToOleDate(day, time.hour(), time.minute(), time.second());
    for (const auto& m : masks) {
      const QString text = FormatDate(date, m.mask, env.locale);
      const DateParse r = ParseDateText(text, m.mask, env);
      // Parts that the mask does not carry are expected as zero. Under a mask without seconds
      // 10:30:59 must come back as 10:30:00, so writing has to cut the seconds off, not round up.
      const double expected = ToOleDate(day, m.time ? time.hour() : 0, m.time ? time.minute() : 0,
                                        m.seconds ? time.second() : 0);
      // Assertions stop at the first mismatch; otherwise one fault could print up to 2800
      // messages.
      ASSERT_TRUE(r.consistent) << m.mask << " " << text.toStdString();
      ASSERT_NEAR(r.date, expected, 1e-9) << m.mask << " " << text.toStdString();
    }
  }
}

// The general text puts the month first: 46086 is 5 March 2026. A zero time is left out, a zero
// day is left out, and when both are zero midnight is written, so the text is not empty.
TEST(FormatDate, EmptyMaskGivesTheDateText) {
  const MaskLocale en = MaskLocale::English();
  EXPECT_EQ(FormatDate(46086, "", en), "3/5/2026");
  EXPECT_EQ(DateText(46387.5, en), "12/31/2026 12:00:00 PM");
  EXPECT_EQ(DateText(0.75, en), "6:00:00 PM");
  EXPECT_EQ(DateText(0, en), "12:00:00 AM");
}

TEST(FormatDate, DatesOutsideTheRangeOverflow) {
  const MaskLocale en = MaskLocale::English();
  // The first two values lie one day beyond either end. NaN compares false with every number, so a
  // test for "below or above" alone would let it pass.
  for (double d : {-657435.0, 2958466.0, 1e300, std::nan(""), HUGE_VAL}) {
    try {
      FormatDate(d, "DD/MM/YYYY", en);
      // Reached only if nothing was thrown; without it a missing exception would go unnoticed.
      ADD_FAILURE() << d;
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.Number(), 6);
      EXPECT_EQ(e.Description(), "Overflow");
    }
  }
  // Both ends belong to the range: 1 January 100 and 31 December 9999.
  EXPECT_EQ(FormatDate(-657434, "DD/MM/YYYY", en), "01/01/0100");
  EXPECT_EQ(FormatDate(2958465, "DD/MM/YYYY", en), "31/12/9999");
}

// The fraction is the time of day even for negative values: 06:00 on 29 December 1899 is -1 with
// 0.25 added in size, hence -1.25.
TEST(OleDate, DayZeroIsTheThirtiethOfDecember1899) {
  struct {
    QDate date;
    int h, m, s;
    double value;
  } cases[] = {
      {QDate(1899, 12, 30), 0, 0, 0, 0},         {QDate(1900, 1, 1), 0, 0, 0, 2},
      {QDate(1899, 12, 29), 6, 0, 0, -1.25},     {QDate(2026, 12, 31), 12, 0, 0, 46387.5},
      {QDate(1899, 12, 30), 18, 0, 0, 0.75},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(ToOleDate(c.date, c.h, c.m, c.s), c.value);
    DateParts p;
    // Must stop here on failure, because the parts checked next would not hold a result.
    ASSERT_TRUE(FromOleDate(c.value, &p));
    EXPECT_EQ(p.date, c.date);
    EXPECT_EQ(p.hour * 3600 + p.minute * 60 + p.second, c.h * 3600 + c.m * 60 + c.s);
  }
}

}  // namespace
