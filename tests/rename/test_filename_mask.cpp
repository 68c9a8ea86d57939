/*
 * Checks the expansion of a rename mask into a file name, from single tags up to the proposal for
 * a list of rows. The lower tests call the tag functions directly: dates first, then EXIF fields,
 * then the counter and random tags, with one list of missing tags passed along. The later tests
 * give whole rows to ProposeRow, where one NameChecks and one counter carry state from row to row,
 * so row order changes the results. The last tests create real files in temporary folders to check
 * which names StatListedFile finds and which time it returns. Tests that expect day or month names
 * set the default locale first.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <sys/stat.h>
#include <sys/time.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include "TempDir.h"
#include <cmath>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

#include "platform/os/FileName.h"
#include "rename/FilenameMask.h"

using namespace FilenameMask;

namespace {

// Day and month names come from the default QLocale, so tests that expect "Sat" or "May" need this
// fixture to pass on a machine set to another language.
class English : public ::testing::Test {
 protected:
  void SetUp() override {
    // A default-constructed QLocale copies the current default, so it has to be taken before
    // setDefault replaces it. TearDown puts it back because the default is shared by the whole
    // process.
    saved = QLocale();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  void TearDown() override { QLocale::setDefault(saved); }
  QLocale saved;
};

// The whole expansion of one file, in the order the proposal runs it.
struct Expanded {
  QString text;
  // Comma-separated tags that were in the text but had no value, such as "<make>, <model>", in the
  // order they were expanded.
  QString missing;
};
// The result of one stage is the input of the next, so a date value can complete an EXIF or
// counter tag, but an EXIF value can no longer bring in a date tag. Swapping the calls would
// change the names that FormedTags expects. The missing list is appended to across the three calls
// and not reset between them.
Expanded Expand(const QString& mask, const QString& date, int32_t counter = 1, const ExifInfo& exif = {},
                bool useModified = false, const QDateTime& modified = {}, float random = 0.0f) {
  Expanded e;
  e.text = ProcessDates(mask, date, modified, useModified, e.missing);
  e.text = ProcessEXIF(e.text, exif, e.missing);
  e.text = ProcessIndex(e.text, counter, random, e.missing);
  return e;
}

TEST(TagGuide, HasTheRowsInOrderWithTheTwoSeparators) {
  const auto& rows = TagGuide();
  ASSERT_EQ(rows.size(), 53);
  EXPECT_EQ(rows[0].Tag, "<0>");
  EXPECT_TRUE(rows[7].Tag.isEmpty() && rows[7].Description.isEmpty());
  EXPECT_TRUE(rows[37].Tag.isEmpty() && rows[37].Description.isEmpty());
  EXPECT_EQ(rows[17].Description, "Month, (1-12) ");
  EXPECT_EQ(rows[35].Tag, "<tza#>");
  EXPECT_EQ(rows[52].Tag, "<maxaper>");
  EXPECT_EQ(rows[52].Description, "Maximum Aperture");
  // Every guide tag but the two time-zone guide texts is a tag: alone as a mask it never survives.
  for (const auto& row : rows) {
    // Rows 7 and 37 are separators with no tag. The "#" in "<tza#>" and "<tzs#>" stands for a
    // number of hours; taken literally they are left in the text, which would fail the check for
    // "<".
    if (row.Tag.isEmpty() || row.Tag.contains('#')) continue;
    ExifInfo exif;
    // With a value in these fields and a valid date, no guide tag has a reason to be reported
    // missing, so an entry in the list points to a tag whose value is not wired up.
    exif.Dimensions = exif.FileSizeKb = exif.Make = exif.Model = exif.Firmware = exif.Shutter = "v";
    exif.FStop = exif.ExposureProgram = exif.Meter = exif.ExposureBias = exif.Iso = "v";
    exif.FocalLength = exif.SubjectDistance = exif.Flash = exif.MaxAperture = "v";
    const Expanded e = Expand(row.Tag, "2003:05:03 14:07:09", 1, exif);
    EXPECT_FALSE(e.text.contains('<')) << row.Tag.toStdString();
    EXPECT_TRUE(e.missing.isEmpty()) << row.Tag.toStdString();
  }
}

TEST(ReplaceTag, FirstOccurrenceOnlyAndMissingListed) {
  // One list serves the whole test, so the later expectations also show that new entries are
  // appended after ", " and earlier ones are kept.
  QString missing;
  EXPECT_EQ(ReplaceTag("a<d>b<d>", "<d>", "3", false, missing), "a3b<d>");
  EXPECT_EQ(missing, "");
  EXPECT_EQ(ReplaceTag("x", "<d>", "", false, missing), "x");
  EXPECT_EQ(missing, "") << "an absent tag records nothing";
  EXPECT_EQ(ReplaceTag("<make><model>", "<make>", "", false, missing), "<model>");
  EXPECT_EQ(ReplaceTag("<model>", "<model>", "", false, missing), "");
  EXPECT_EQ(missing, "<make>, <model>");
  // The fourth argument is true for tags that are meant to vanish, such as a time-zone shift: the
  // empty value replaces the tag and nothing is added to the missing list.
  EXPECT_EQ(ReplaceTag("<tza1>", "<tza1>", "", true, missing), "");
  EXPECT_EQ(missing, "<make>, <model>");
  EXPECT_EQ(ReplaceTag("<AP>", "<ap>", "a", false, missing), "<AP>") << "tags are case-sensitive";
}

TEST(StripRightChar, DropsOnlyFromTextsLongerThanOne) {
  EXPECT_EQ(StripRightChar("12p"), "12");
  EXPECT_EQ(StripRightChar("p"), "p");
  EXPECT_EQ(StripRightChar(""), "");
}

// One row of the date table: the EXIF date text, the mask, and the expected text and missing list.
// The missing list follows the order of expansion, so a mask that begins with "<yyyy>-<mm>-<dd>"
// reports "<dd>, <mm>, <yyyy>".
struct DateCase {
  const char* date;
  const char* mask;
  const char* text;
  const char* missing;
};

// GoogleTest finds this overload by argument type and uses it to describe the parameter, so a
// failing row shows its date and mask instead of raw bytes.
void PrintTo(const DateCase& c, std::ostream* os) { *os << '"' << c.date << "\" " << c.mask; }

class DateTags : public English, public ::testing::WithParamInterface<DateCase> {};

TEST_P(DateTags, Expand) {
  const DateCase& c = GetParam();
  QString missing;
  // The modified date is empty and its switch is off, so a date text that can't be read leaves the
  // date tags without a value.
  EXPECT_EQ(ProcessDates(c.mask, c.date, {}, false, missing), QString(c.text)) << c.date << " " << c.mask;
  EXPECT_EQ(missing, QString(c.missing)) << c.date << " " << c.mask;
}

// 3 May 2003 was a Saturday, day 123 of the year; 1 January 2003 a Wednesday.
const char* const kMay = "2003:05:03 14:07:09";

// Shifts add up and apply wherever they stand in the mask: <tza2><tza3> moves 14 h to 19, and
// <hh24><tza5><tzs2> gives 17. They carry over into the date: 29 February 2024 23:59:59 plus one
// hour is 1 March, day 31+29+1 = 61. Weeks begin on Sunday and week 1 holds 1 January, however
// short it is: 2000 began on a Saturday, so its last day, a Sunday, falls in week 54. Hours of 24
// or more and a leading zero are no shift, so <tza24> and <tza01> stay as text.
INSTANTIATE_TEST_SUITE_P(
    Table, DateTags,
    ::testing::Values(
        DateCase{kMay, "<d>|<dd>|<sun>|<sunday>|<w>|<ww>|<j>|<jj>|<jjj>", "3|03|Sat|Saturday|7|18|123|123|123", ""},
        DateCase{kMay, "<m>|<mm>|<jan>|<january>|<q>|<qq>|<yy>|<yyyy>", "5|05|May|May|2|02|03|2003", ""},
        DateCase{kMay, "<h12>|<hh12>|<h24>|<hh24>|<n>|<nn>|<s>|<ss>|<ap>|<AP>", "2|02|14|14|7|07|9|09|p|P", ""},
        DateCase{"2024:02:29 23:59:59", "<j> <ww> <w> <sun> <hh12>", "60 9 5 Thu 11", ""},
        DateCase{"2024:02:29 23:59:59", "<tza1><yyyy>-<mm>-<dd> <hh12> <AP> <w> <j>", "2024-03-01 12 A 6 61", ""},
        DateCase{"2017:12:31 13:05:00", "<ww> <h12> <hh12> <ap>", "53 1 01 p", ""},
        DateCase{"2024:01:01 00:00:00", "<h12> <h24> <hh24> <ap> <j> <jj> <jjj> <ww>", "12 0 00 a 1 01 001 1", ""},
        DateCase{"2024:06:01 12:00:00", "<h12> <h24> <ap>", "12 12 p", ""},
        DateCase{"2000:12:31 08:00:00", "<j> <ww>", "366 54", ""},
        DateCase{"2003:12:31 23:30:00", "<tza23><yyyy>-<mm>-<dd>_<hh24><nn>", "2004-01-01_2230", ""},
        DateCase{kMay, "<tza1><tzs1><hh24>", "14", ""},
        DateCase{kMay, "<hh24><tza5><tzs2>", "17", ""},
        DateCase{kMay, "<tza2><tza3><hh24>", "19", ""},
        DateCase{kMay, "<tzs23><dd> <hh24>", "02 15", ""},
        DateCase{kMay, "<tza24>-<tza01>-<tza#>-<tzs#>", "<tza24>-<tza01>-<tza#>-<tzs#>", ""},
        DateCase{kMay, "<d>-<d>", "3-<d>", ""},
        DateCase{kMay, "<D><Ap>", "<D><Ap>", ""},
        DateCase{"", "<yyyy>-<mm>-<dd>_<hh12><nn><AP>", "--_", "<dd>, <mm>, <yyyy>, <hh12>, <nn>, <AP>"},
        DateCase{"", "<tza3>a<tzs4>", "a", ""},
        // A camera with an unset clock, a day that does not exist, text that is no date: no date.
        DateCase{"0000:00:00 00:00:00", "<tza1><d>", "", "<d>"},
        DateCase{"    :  :     :  :  ", "<d>", "", "<d>"},
        DateCase{"2024:02:30 10:00:00", "<tzs2><d>", "", "<d>"},
        DateCase{"2023:02:29 10:00:00", "<d>", "", "<d>"},
        DateCase{"2013:07-05 10:00:00", "<d>", "", "<d>"},
        DateCase{"2013:0a:05 10:00:00", "<d>", "", "<d>"},
        DateCase{"1999-12-31 10:00:00", "<yyyy><mm><dd>", "19991231", ""},
        DateCase{"not a date", "<tza2>x<m>", "x", "<m>"},
        DateCase{"2024-02-29T23:59:59", "<yyyy><mm><dd><hh24>", "2024022923", ""},
        DateCase{"2024:02:29", "<dd><hh24>", "2900", ""},
        // The forms tools write: a trailing "Z", fractions of a second, an offset from UTC. The
        // clock is taken as written.
        DateCase{"2013:07:05 03:18:27Z", "<yyyy><mm><dd>_<hh24><nn><ss>", "20130705_031827", ""},
        DateCase{"2013:07:05 03:18:27.123", "<dd>_<hh24><nn><ss>", "05_031827", ""},
        DateCase{"2013:07:05 03:18:27,5Z", "<ss>", "27", ""},
        DateCase{"2013:07:05 03:18:27+02:00", "<dd>_<hh24><nn><ss>", "05_031827", ""},
        DateCase{"2013-07-05T23:18:27.250-0530", "<tza1><dd>_<hh24>", "06_00", ""},
        DateCase{"2013:07:05 03:18:27 Z", "<hh24>", "03", ""},
        // Zones and fractions do not make a date of what is none.
        DateCase{"2013:07:05 03:18:27+25:00", "<d>", "", "<d>"},
        DateCase{"2013:07:05 03:18:27ZZ", "<d>", "", "<d>"},
        DateCase{"2013:07:05 03:18.5", "<d>", "", "<d>"},
        DateCase{"2013:07:05 25:18:27Z", "<d>", "", "<d>"},
        DateCase{"2013:02:30 03:18:27Z", "<d>", "", "<d>"},
        // The camera's clock as eight characters: only a real time of day in ASCII digits is one.
        DateCase{"2013:07:05 24:00:00", "<d>", "", "<d>"},
        DateCase{"2013:07:05 12:60:00", "<d>", "", "<d>"},
        DateCase{"2013:07:05 12:00:60", "<d>", "", "<d>"},
        DateCase{"2013:07:05 1a:00:00", "<d>", "", "<d>"},
        DateCase{"2013:07:05 12-00-00", "<d>", "", "<d>"},
        DateCase{"2013:07:05 \u0661\u0662:00:00", "<d>", "", "<d>"},
        DateCase{"2013:07:05 00:00:00", "<hh24><nn><ss>", "000000", ""},
        DateCase{"2013:07:05 09:08:07", "<h24>:<n>:<s>", "9:8:7", ""},
        DateCase{"0000:00:00 00:00:00Z", "<d>", "", "<d>"}));

TEST_F(English, ModifiedDateStandsInOnlyWhenTheSwitchIsOnAndNoDateIsRead) {
  const QDateTime modified(QDate(2010, 7, 4), QTime(9, 8, 7));
  const QString mask = "<yyyy>-<mm>-<dd>_<hh24><nn><ss>";
  // No text, an unset camera clock and plain rubbish must act alike: each counts as no date and
  // lets the modified time stand in.
  for (const char* noDate : {"", "0000:00:00 00:00:00", "garbage"}) {
    QString missing;
    EXPECT_EQ(ProcessDates(mask, noDate, modified, true, missing), "2010-07-04_090807") << noDate;
    EXPECT_EQ(missing, "");
  }
  QString missing;
  EXPECT_EQ(ProcessDates(mask, kMay, modified, true, missing), "2003-05-03_140709") << "the EXIF date wins";
  EXPECT_EQ(ProcessDates("<tzs10>" + mask, "", modified, true, missing), "2010-07-03_230807");
  EXPECT_EQ(ProcessDates(mask, "", modified, false, missing), "--_");
}

TEST_F(English, TheDefaultMaskGivesTheExpectedNames) {
  const QString mask = "<yyyy>-<mm>-<dd>_<hh12><nn><AP>_<000>";
  // 14:07 becomes "02", "07" and "P", and counter 1 is padded to the three digits of <000>.
  EXPECT_EQ(Expand(mask, kMay, 1).text, "2003-05-03_0207P_001");
  const Expanded none = Expand(mask, "", 1);
  // The mask's own separators stay when the date tags become empty: "--" and "_" from the date
  // part, then "_001".
  EXPECT_EQ(none.text, "--__001");
  EXPECT_EQ(none.missing, "<dd>, <mm>, <yyyy>, <hh12>, <nn>, <AP>");
}

// The pointer to member lets a table row choose which ExifInfo field to fill, so one loop serves
// the different tags.
struct ExifCase {
  const char* tag;
  QString ExifInfo::*field;
  const char* value;
  const char* text;
};

TEST(ExifTags, EveryFieldGoesToItsTagAndEmptyFieldsAreMissing) {
  // A shutter time of "1/1000" loses its "1/", since a slash can't be part of a file name; "2.0"
  // has no such prefix and passes unchanged. A "?" is an ordinary value and is not treated as
  // missing.
  const ExifCase cases[] = {
      {"<dimensions>", &ExifInfo::Dimensions, "640 x 480", "640 x 480"},
      {"<dimensions>", &ExifInfo::Dimensions, "?", "?"},
      {"<size>", &ExifInfo::FileSizeKb, "1,234", "1,234"},
      {"<make>", &ExifInfo::Make, "Canon", "Canon"},
      {"<model>", &ExifInfo::Model, "EOS 5D", "EOS 5D"},
      {"<firmware>", &ExifInfo::Firmware, "1.1.0", "1.1.0"},
      {"<shutter>", &ExifInfo::Shutter, "1/1000", "1000"},
      {"<shutter>", &ExifInfo::Shutter, "1/250", "250"},
      {"<shutter>", &ExifInfo::Shutter, "2.0", "2.0"},
      {"<fstop>", &ExifInfo::FStop, "5.6", "5.6"},
      {"<expp>", &ExifInfo::ExposureProgram, "Manual", "Manual"},
      {"<meter>", &ExifInfo::Meter, "Spot", "Spot"},
      {"<ev>", &ExifInfo::ExposureBias, "-0.3", "-0.3"},
      {"<iso>", &ExifInfo::Iso, "400", "400"},
      {"<focal>", &ExifInfo::FocalLength, "50", "50"},
      {"<sd>", &ExifInfo::SubjectDistance, "3.5", "3.5"},
      {"<flash>", &ExifInfo::Flash, "Yes", "Yes"},
      {"<maxaper>", &ExifInfo::MaxAperture, "2.8", "2.8"},
  };
  for (const ExifCase& c : cases) {
    ExifInfo exif;
    exif.*c.field = c.value;
    QString missing;
    // The letters on both sides show that the tag alone is replaced and the text around it is
    // kept.
    EXPECT_EQ(ProcessEXIF(QString("a%1b").arg(c.tag), exif, missing), QString("a%1b").arg(c.text)) << c.tag;
    EXPECT_EQ(missing, "") << c.tag;
    // A record with no values must empty the same tag and list it. The list was still empty after
    // the first call, so it then holds exactly this one tag.
    EXPECT_EQ(ProcessEXIF(c.tag, ExifInfo{}, missing), "") << c.tag;
    EXPECT_EQ(missing, QString(c.tag));
  }
  // Missing tags come in expansion order, not mask order.
  QString missing;
  EXPECT_EQ(ProcessEXIF("<maxaper><model><make>", ExifInfo{}, missing), "");
  EXPECT_EQ(missing, "<make>, <model>, <maxaper>");
}

// A tag is found in the text as it stands at its turn: a tag made by an earlier replacement (a
// value between a "<" and a ">" of the mask, or a value holding a tag) is expanded when its turn
// comes later, a tag whose turn has passed stays, and only the first of two equal tags is replaced.
struct FormedCase {
  const char* mask;
  const char* make;
  const char* text;
  const char* missing;
};

void PrintTo(const FormedCase& c, std::ostream* os) { *os << c.mask << " make=" << c.make; }

class FormedTags : public English, public ::testing::WithParamInterface<FormedCase> {};

TEST_P(FormedTags, ExpandInTheirTurn) {
  const FormedCase& c = GetParam();
  ExifInfo exif;
  exif.Make = c.make;
  exif.Iso = "400";
  // The seconds are 00 and the counter is 7, so a result of "07" can be told apart from seconds
  // copied straight into the name.
  const Expanded e = Expand(c.mask, "2003:05:03 14:07:00", 7, exif);
  EXPECT_EQ(e.text, QString(c.text));
  EXPECT_EQ(e.missing, QString(c.missing));
}

// In "<make>iso>" the make "<" turns the text into "<iso>", and since <iso> comes after <make> it
// becomes "400". In "<mm<dd>>" the day gives "<mm03>", which is no tag and stays.
INSTANTIATE_TEST_SUITE_P(
    Table, FormedTags,
    ::testing::Values(FormedCase{"<<ss>>", "", "07", ""},          // seconds "00" make the counter tag
                      FormedCase{"<<s>>", "", "7", ""},            // "0" makes "<0>"
                      FormedCase{"<make>_<0>", "<000>", "007_7", ""},  // a value's tag, after the mask's
                      FormedCase{"<make>iso>", "<", "400", ""},    // a value's "<" and the mask's rest
                      FormedCase{"<make>", "<d>", "<d>", ""},      // the date tags' turn has passed
                      FormedCase{"<d>-<d>", "", "3-<d>", ""},      // the first occurrence only
                      FormedCase{"<mm<dd>>", "", "<mm03>", ""},    // no tag formed
                      FormedCase{"a<b<dd>c", "", "a<b03c", ""},     // stray "<" around a tag
                      FormedCase{"<model><make>", "", "", "<make>, <model>"}));

// A reader that has only the record's date (the proposal reads no other tag for a mask that names
// none) expands a mask as the whole record does, and says when the text after the dates met an
// EXIF tag after all (spelt by the date tags themselves), so that the whole record is read then.
struct DateOnlyCase {
  const char* mask;
  const char* taken;
  bool names;  // the mask names an EXIF tag
  bool met;    // the text after the dates holds one
};

void PrintTo(const DateOnlyCase& c, std::ostream* os) { *os << c.mask << " taken=" << c.taken; }

class DateOnlyRecord : public English, public ::testing::WithParamInterface<DateOnlyCase> {};

TEST_P(DateOnlyRecord, ExpandsAsTheWholeRecordUnlessAnExifTagIsMet) {
  const DateOnlyCase& c = GetParam();
  // The full record has values for the EXIF tags that the table's masks can reach, so an expansion
  // from the date alone differs visibly when such a tag is met.
  RowInputs whole;
  whole.Name = "a.jpg";
  whole.Modified = QDateTime(QDate(2010, 7, 4), QTime(9, 8, 7));
  whole.Exif.HasExif = true;
  whole.Exif.DateTaken = c.taken;
  whole.Exif.Make = "Canon";
  whole.Exif.Iso = "400";
  whole.Exif.Dimensions = "64 x 48";
  // Name and modified time stay the same in both inputs and only the EXIF part is cut down, so a
  // difference in the results can come from nothing else.
  RowInputs dateOnly = whole;
  dateOnly.Exif = ExifInfo{};
  dateOnly.Exif.HasExif = true;
  dateOnly.Exif.DateTaken = c.taken;

  // This looks at the mask before any expansion, so it is false for "<m<ap>ke>", where the tag
  // appears only once "a" has been filled in. MetExifFields covers that case, which is why a
  // caller needs both answers.
  EXPECT_EQ(NamesExifFields(c.mask), c.names);
  const FileExpansion full = ExpandFileTags(c.mask, whole);
  const FileExpansion part = ExpandFileTags(c.mask, dateOnly);
  EXPECT_EQ(full.MetExifFields, c.met);
  // The short record must report the meeting as well, because a caller that has read only the date
  // learns from this flag that the rest is needed.
  EXPECT_EQ(part.MetExifFields, c.met);
  if (!c.names && !c.met) {
    EXPECT_EQ(part.Text, full.Text);
    EXPECT_EQ(part.MissingTags, full.MissingTags);
  } else {
    // Text and missing tags are joined because either may show the difference: "<make>_<0>" loses
    // "Canon" from the text and gains "<make>" in the list.
    EXPECT_NE(part.Text + part.MissingTags, full.Text + full.MissingTags) << "the mask needs more than the date";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DateOnlyRecord,
    ::testing::Values(DateOnlyCase{"<yyyy>-<mm>-<dd>_<hh12><nn><AP>_<000>", "2003:05:03 14:07:00", false, false},
                      DateOnlyCase{"<m<ap>ke>", "2003:05:03 09:07:00", false, true},   // "a" spells "<make>"
                      DateOnlyCase{"<m<ap>ke>", "2003:05:03 14:07:00", false, false},  // "p" does not
                      DateOnlyCase{"<<s>iso>", "2003:05:03 14:07:00", false, false},   // "<0iso>" is no tag
                      DateOnlyCase{"<make>_<0>", "2003:05:03 14:07:00", true, true},
                      DateOnlyCase{"x<dimensions>", "", true, true},
                      DateOnlyCase{"<random>_<d>", "", false, false}));

TEST(CounterTags, PatternsAndRandom) {
  QString missing;
  EXPECT_EQ(ProcessIndex("<0>|<00>|<000>|<0000>|<00000>|<000000>", 7, 0, missing), "7|07|007|0007|00007|000007");
  // The zeros in a tag set a minimum width, so a longer number is written whole and not cut.
  EXPECT_EQ(ProcessIndex("<0>|<00>|<000>|<0000>|<00000>|<000000>", 1234567, 0, missing),
            "1234567|1234567|1234567|1234567|1234567|1234567");
  EXPECT_EQ(ProcessIndex("<00>", 1234, 0, missing), "1234");
  EXPECT_EQ(ProcessIndex("<0>-<0000>", 99, 0, missing), "99-0099");
  // The minus sign doesn't count towards the width: -5 in two digits is "-05".
  EXPECT_EQ(ProcessIndex("<00>", -5, 0, missing), "-05");
  EXPECT_EQ(ProcessIndex("<random>", 0, 0.0f, missing), "000000");
  EXPECT_EQ(ProcessIndex("<random>", 0, 0.5f, missing), "500000");
  // The random number is scaled to a million, cut to a whole number and padded to six digits:
  // 0.0012345 gives 1234.5, then "001234".
  EXPECT_EQ(ProcessIndex("<random>", 0, 0.0012345f, missing), "001234");
  // The largest float below 1 shows why the value is cut: rounding it would give 1000000, which
  // has seven digits.
  EXPECT_EQ(ProcessIndex("<random>", 0, std::nextafter(1.0f, 0.0f), missing), "999999");
  EXPECT_EQ(missing, "");
  for (int i = 0; i < 1000; ++i) {
    const float r = NextRandom();
    // 1.0 must stay out of the range, since scaling it would also give seven digits.
    ASSERT_TRUE(r >= 0.0f && r < 1.0f) << r;
  }
}

// Leading blanks are skipped and reading stops at the first character that is not part of the
// number; text without a number counts as 0. Halves go to the even neighbour, so 2.5 gives 2 and
// 3.5 gives 4. A number beyond 32 bits gives no value, which keeps it apart from a real 0.
TEST(StartCounter, NumberAtTheBeginningRounded) {
  const std::pair<const char*, std::optional<int32_t>> cases[] = {
      {"0099", 99}, {"", 0},  {"abc", 0},   {"12abc", 12}, {"  42", 42},
      {"2.5", 2},   {"3.5", 4}, {"-7", -7}, {"999999", 999999}, {"2147483647", 2147483647},
      {"2147483648", std::nullopt}, {"99999999999999999999999", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(StartCounter(text), expected) << text;
}

TEST(SafeFileName, RejectsEverythingButOnePlainName) {
  EXPECT_TRUE(IsSafeFileName("2003-05-03.jpg"));
  EXPECT_TRUE(IsSafeFileName(" a .jpg"));
  // The limit is 255 bytes including the extension: 251 + 4 just fits and 252 + 4 does not. It is
  // counted in UTF-8 bytes, so 125 letters of two bytes each make 250 + 4 = 254.
  EXPECT_TRUE(IsSafeFileName(QString(251, 'x') + ".jpg"));
  EXPECT_FALSE(IsSafeFileName(QString(252, 'x') + ".jpg"));
  EXPECT_TRUE(IsSafeFileName(QString(125, QChar(0xE9)) + ".jpg")) << "254 bytes in UTF-8";
  EXPECT_FALSE(IsSafeFileName(QString(126, QChar(0xE9)) + ".jpg")) << "256 bytes in UTF-8";
  // These cover path separators, control characters (also those above 0x7F), names that begin with
  // a dot, the empty name, and a lone surrogate, which has no UTF-8 form.
  for (const QString& bad : {QString("a/b.jpg"), QString("a") + QChar(0) + "b.jpg", QString("a\nb.jpg"),
                             QString("a\tb.jpg"), QString("a\x1b[31m.jpg"), QString("a\x7f.jpg"),
                             QString("a") + QChar(0x85) + ".jpg", QString(".jpg"), QString("..jpg"),
                             QString("."), QString(".."), QString(""), QString("a") + QChar(0xD800) + ".jpg"}) {
    EXPECT_FALSE(IsSafeFileName(bad)) << bad.toStdString();
  }
}

struct Row {
  const char* name;
  // When false, the row keeps an invalid modified time, and that is how ProposeRow learns that the
  // file is gone.
  bool exists;
};

// Runs the proposal over rows of a listing, as the window does, and gives each row's result.
QStringList Propose(const QString& mask, const QList<Row>& rows, const QStringList& listed, int32_t& counter,
                    const ExifInfo& exif = {}) {
  // A single instance must serve the whole list: it remembers the names already proposed, and a
  // new one for each row would not find a duplicate.
  NameChecks checks(listed);
  QStringList results;
  for (const Row& row : rows) {
    RowInputs in;
    in.Name = row.name;
    if (row.exists) in.Modified = QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5));
    in.Exif = exif;
    // The counter is passed on by reference, so the number a row uses up is gone for the next row
    // and for the caller.
    results << ProposeRow(mask, in, counter, 0.0f, checks).Proposal;
  }
  return results;
}

TEST_F(English, ProposalStatusesInTheirOrder) {
  const QStringList listed{"IMG_0001.JPG", "IMG_0002.JPG", "b.jpg", "Other.jpg"};
  struct Case {
    QString mask;
    QList<Row> rows;
    QStringList expected;
    int32_t counterAfter;
  };
  // Names are compared without regard to case, and a row's own name is tested before the other
  // listed names: "img_0001" is <No Change>, while "B" meets b.jpg. The new name gets the
  // extension in lower case. A missing file uses no number, so the row after it still gets 5. An
  // invalid result does use one: "<0><0>" leaves "5<0>" and then "6<0>", and the counter ends at
  // 7.
  const Case cases[] = {
      {"img_0001", {{"IMG_0001.JPG", true}}, {"<No Change>"}, 0},
      {"B", {{"IMG_0001.JPG", true}}, {"<Exists>"}, 0},
      // Listed for renaming itself, other.jpg still blocks the name.
      {"OTHER", {{"IMG_0001.JPG", true}, {"Other.jpg", true}}, {"<Exists>", "<No Change>"}, 0},
      {"x", {{"IMG_0001.JPG", true}, {"IMG_0002.JPG", true}}, {"x.jpg", "<Duplicate>"}, 0},
      {"<0>", {{"IMG_0001.JPG", false}, {"IMG_0002.JPG", true}}, {"<Does not exist>", "5.jpg"}, 6},
      {"   ", {{"IMG_0001.JPG", true}}, {"<Invalid>"}, 0},
      {"<0><0>", {{"IMG_0001.JPG", true}, {"IMG_0002.JPG", true}}, {"<Invalid>", "<Invalid>"}, 7},
      {"a>b<0>", {{"IMG_0001.JPG", true}}, {"<Invalid>"}, 6},
      {" <0> ", {{"IMG_0001.JPG", true}}, {" 5 .jpg"}, 6},
      {"<make>", {{"IMG_0001.JPG", true}}, {"<Invalid>"}, 6},
      {"<dimensions>", {{"IMG_0001.JPG", true}}, {"<Invalid>"}, 6},
  };
  for (const Case& c : cases) {
    int32_t counter = 5;
    EXPECT_EQ(Propose(c.mask, c.rows, listed, counter), c.expected) << c.mask.toStdString();
    // A mask without "<" must leave the counter at its start of 5, so counterAfter is not read for
    // those rows.
    EXPECT_EQ(counter, c.mask.contains('<') ? c.counterAfter : 5) << c.mask.toStdString();
  }
  // Two proposals that differ only in case: the lower row is the duplicate.
  NameChecks checks(listed);
  EXPECT_EQ(checks.Check("New.jpg", "IMG_0001.JPG"), "New.jpg");
  EXPECT_EQ(checks.Check("NEW.JPG", "IMG_0002.JPG"), "<Duplicate>");
}

TEST_F(English, UnreadableFileDimensionsPass) {
  ExifInfo unreadable;
  unreadable.Dimensions = "?";
  unreadable.FileSizeKb = "?";
  int32_t counter = 0;
  // Unlike an empty field, "?" is a value, and the name check accepts the character, so the row
  // gets a name and no <Invalid>.
  EXPECT_EQ(Propose("<dimensions>_<size>", {{"a.jpg", true}}, {"a.jpg"}, counter, unreadable),
            QStringList{"?_?.jpg"});
}

// A value from the file's metadata goes through the same name check as typed text. The values
// "<make>" and "<tza1>" are included because their turn has passed by the time they appear: they
// stay in the text and its "<" makes the name invalid.
TEST_F(English, HostileExifTextNeverMakesAnUnsafeName) {
  const QString huge(64 * 1024, 'x');
  const QString cases[] = {
      "a/b", "../../etc/passwd", QString("a") + QChar(0) + "b", "line\nbreak", "\x1b[2J", "tab\there",
      ".", "..", ".hidden", huge, huge + "/", QString("a") + QChar(0xDC00), "<make>", "<tza1>",
  };
  for (const QString& make : cases) {
    ExifInfo exif;
    exif.Make = make;
    int32_t counter = 0;
    const QString result = Propose("<make>", {{"a.jpg", true}}, {"a.jpg"}, counter, exif).value(0);
    EXPECT_EQ(result, "<Invalid>") << make.left(40).toStdString();
  }
  // A long but acceptable value passes whole.
  ExifInfo exif;
  // 251 letters and ".jpg" make exactly 255 bytes, the longest name that is accepted.
  exif.Make = QString(251, 'm');
  int32_t counter = 0;
  EXPECT_EQ(Propose("<make>", {{"a.jpg", true}}, {"a.jpg"}, counter, exif).value(0), exif.Make + ".jpg");
  // A pasted mask of 100,000 characters is no name either.
  counter = 0;
  EXPECT_EQ(Propose(QString(100000, 'y') + "<0>", {{"a.jpg", true}}, {"a.jpg"}, counter).value(0), "<Invalid>");
  EXPECT_EQ(Propose("a\nb", {{"a.jpg", true}}, {"a.jpg"}, counter).value(0), "<Invalid>");
}

// The number 2147483647 could still be written, but the counter can't advance past it. The row
// therefore gets no proposal, Abort tells the caller to stop, and the counter keeps its value and
// does not wrap to a negative number.
TEST(CounterOverflow, EndsTheProposalInsteadOfWrapping) {
  NameChecks checks({"a.jpg"});
  RowInputs in;
  in.Name = "a.jpg";
  in.Modified = QDateTime::currentDateTime();
  int32_t counter = std::numeric_limits<int32_t>::max();
  const RowResult r = ProposeRow("<0>", in, counter, 0.0f, checks);
  EXPECT_TRUE(r.Abort);
  EXPECT_EQ(r.Error, "frmRename.Apply - Overflow");
  EXPECT_TRUE(r.Proposal.isEmpty());
  EXPECT_EQ(counter, std::numeric_limits<int32_t>::max());
  // A fixed text does not touch the counter, so it cannot overflow.
  const RowResult fixed = ProposeRow("fixed", in, counter, 0.0f, checks);
  EXPECT_FALSE(fixed.Abort);
  EXPECT_EQ(fixed.Proposal, "fixed.jpg");
}

TEST(StatListedFile, OnlyPlainVisibleFilesAreFound) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString base = dir.path() + "/";
  auto touch = [&](const QString& name) {
    QFile f(base + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  };
  touch("plain.jpg");
  touch(".hidden.jpg");
  ASSERT_TRUE(QDir(base).mkdir("folder.jpg"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(base + "fifo.jpg").constData(), 0600), 0);
  // The first entry is the access time and the second the modified time; the second is the one
  // compared below.
  struct timeval times[2] = {{1500000000, 0}, {1500000000, 0}};
  ASSERT_EQ(::utimes(QFile::encodeName(base + "plain.jpg").constData(), times), 0);

  const auto found = StatListedFile(base, "plain.jpg");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->toSecsSinceEpoch(), 1500000000);
  // The date and time of day the local clock showed, as date tags use them.
  EXPECT_EQ(found->date(), QDateTime::fromSecsSinceEpoch(1500000000).date());
  EXPECT_EQ(found->time(), QDateTime::fromSecsSinceEpoch(1500000000).time());
  // The "../" text does lead to the existing plain.jpg, yet it is refused because it is a path and
  // not a name within the folder. The folder and the FIFO exist but are not regular files.
  for (const QString& absent : {QString(".hidden.jpg"), QString("folder.jpg"), QString("fifo.jpg"),
                                QString("gone.jpg"), QString("../") + QDir(base).dirName() + "/plain.jpg",
                                QString("plain") + QChar(0xD800) + ".jpg", QString("")}) {
    EXPECT_FALSE(StatListedFile(base, absent).has_value()) << absent.toStdString();
  }
}

TEST(StatListedFile, ANameOfBytesThatAreNoUtf8ReachesThatFileAndNoOther) {
  testing_support::TempDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray base = QFile::encodeName(dir.path()) + "/";
  // The first name holds a byte that is not valid UTF-8. The other two are where it would end up
  // if a conversion replaced that byte with "?" or with the replacement character, so a lossy
  // lookup would find a wrong file instead of none.
  for (const QByteArray& name : {QByteArray("caf\xe9.jpg"), QByteArray("caf?.jpg"), QByteArray("caf\xef\xbf\xbd.jpg")}) {
    // The raw system call puts exactly these bytes on disk with no text conversion in between.
    // O_EXCL makes the call fail if two of the names turn out to be the same file.
    const int fd = ::open((base + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  struct timeval times[2] = {{1600000000, 0}, {1600000000, 0}};
  // Only this file gets the fixed time, so the time returned below shows which of the three was
  // reached.
  ASSERT_EQ(::utimes((base + "caf\xe9.jpg").constData(), times), 0);
  // Folder and name both go through PathText, the form StatListedFile can turn back into the
  // original bytes.
  const QString folder = os::PathText(base);
  const auto latin1 = StatListedFile(folder, os::PathText(QByteArray("caf\xe9.jpg")));
  ASSERT_TRUE(latin1.has_value()) << "the listed text of the bytes finds the file";
  EXPECT_EQ(latin1->toSecsSinceEpoch(), 1600000000);
  // A text that no listing gives (a lone surrogate of another origin) reaches neither the "?"
  // nor the replacement-character name.
  EXPECT_FALSE(StatListedFile(folder, QString("caf") + QChar(0xD800) + ".jpg").has_value());
}

}  // namespace
