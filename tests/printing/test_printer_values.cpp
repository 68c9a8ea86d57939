// The names of printer codes and the inch texts the print window shows.

#include <gtest/gtest.h>

#include <QVariant>

#include "Fakes.h"
#include "printing/PrintSettingsText.h"
#include "printing/frmPrintImages.h"
#include "shell/Rounding.h"
#include "shell/RuntimeError.h"

using testing_support::Sandbox;

namespace {

// Pins down the texts that frmPrintImages and printing::StoredNumber produce, by running tables of
// inputs against literal expected strings. Each InchCase row becomes a test of its own, while the
// other tables are looped over inside a single test with the failing code or value added to the
// message. Inch rows also say whether the conversion must report an error, which is read back from
// the Sandbox's recorder. The last printer test covers codes that fail before a lookup can start.
struct InchCase {
  QVariant twips;
  const char* inches;
  bool reported;
};

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of InchCase. Text input is bracketed to tell the string "1440" from the number 1440 in a failure
// message.
void PrintTo(const InchCase& c, std::ostream* os) {
  if (!c.twips.isValid()) *os << "nothing";
  else if (c.twips.typeId() == QMetaType::QString) *os << "text [" << c.twips.toString().toStdString() << "]";
  else *os << c.twips.toString().toStdString();
  *os << " gives [" << c.inches << "]";
}

class ToInchesTable : public ::testing::TestWithParam<InchCase> {};

TEST_P(ToInchesTable, GivesTheInchTextOrReportsTheError) {
  // Created before the conversion so that its recorder is in place when ToInches reports.
  Sandbox sb;
  const InchCase& c = GetParam();
  // Checked for failing rows too: unusable input must yield an empty text besides the report.
  EXPECT_EQ(frmPrintImages::ToInches(c.twips), QString(c.inches));
  if (c.reported) {
    // ASSERT rather than EXPECT, because the next line reads element 0 and must not run on an
    // empty list.
    ASSERT_EQ(sb.errors.reports.size(), 1);
    EXPECT_TRUE(sb.errors.reports[0].startsWith("frmPrintImages.ToInches - ")) << sb.errors.reports[0].toStdString();
  } else {
    EXPECT_TRUE(sb.errors.reports.isEmpty());
  }
}

// An inch is 1440 twips, and the quotient is rounded to one decimal with halves going away from
// zero: 1800 / 1440 = 1.25 gives "1.3", -648 / 1440 = -0.45 gives "-0.5". The pair 216 (0.15,
// "0.2") and "215.9" (just below, "0.1") fixes the halfway point. A whole result carries no
// decimal. Empty text, non-numeric text and an invalid QVariant are the reported cases.
INSTANTIATE_TEST_SUITE_P(
    Twips, ToInchesTable,
    ::testing::Values(InchCase{1800.0, "1.3", false}, InchCase{3240.0, "2.3", false}, InchCase{-1800.0, "-1.3", false},
                      InchCase{1000.0, "0.7", false}, InchCase{4320.0, "3", false}, InchCase{QString("2880"), "2", false},
                      InchCase{1440, "1", false}, InchCase{1500.0, "1", false}, InchCase{0.0, "0", false},
                      InchCase{71.0, "0", false}, InchCase{100.0, "0.1", false}, InchCase{720.0, "0.5", false},
                      InchCase{2000.0, "1.4", false}, InchCase{2160.0, "1.5", false}, InchCase{3000.0, "2.1", false},
                      InchCase{12240.0, "8.5", false}, InchCase{15840.0, "11", false}, InchCase{QString("1440"), "1", false},
                      InchCase{1000.5, "0.7", false}, InchCase{216.0, "0.2", false}, InchCase{QString("-648"), "-0.5", false},
                      InchCase{QString("215.9"), "0.1", false}, InchCase{QString(""), "", true}, InchCase{QString("abc"), "", true},
                      InchCase{QVariant(), "", true}));

// Every paper code from -1 to 70 and the custom 256, against the names as the printer drivers
// give them (backslash sequences as four plain characters, the double blanks of six envelopes).
TEST(GetPaperSize, NamesEveryCode) {
  // Position matters: code n is at index n - 1, so the two "RESERVED" entries must stay to keep
  // code 50 on "Letter Extra".
  const char* names[68] = {
      "Letter 8 1/2 x 11 in", "Letter Small 8 1/2 x 11 in", "Tabloid 11 x 17 in", "Ledger 17 x 11 in",
      "Legal 8 1/2 x 14 in", "Statement 5 1/2 x 8 1/2 in", "Executive 7 1/4 x 10 1/2 in", "A3 297 x 420 mm",
      "A4 210 x 297 mm", "A4 Small 210 x 297 mm", "A5 148 x 210 mm", "B4 (JIS) 250 x 354", "B5 (JIS) 182 x 257 mm",
      "Folio 8 1/2 x 13 in", "Quarto 215 x 275 mm", "10x14 in", "11x17 in", "Note 8 1/2 x 11 in",
      "Envelope #9 3 7/8 x 8 7/8", "Envelope #10 4 1/8 x 9 1/2", "Envelope #11 4 1/2 x 10 3/8",
      R"(Envelope #12 4 \276 x 11)", "Envelope #14 5 x 11 1/2", "C size sheet", "D size sheet", "E size sheet",
      "Envelope DL 110 x 220mm", "Envelope C5 162 x 229 mm", "Envelope C3  324 x 458 mm", "Envelope C4  229 x 324 mm",
      "Envelope C6  114 x 162 mm", "Envelope C65 114 x 229 mm", "Envelope B4  250 x 353 mm",
      "Envelope B5  176 x 250 mm", "Envelope B6  176 x 125 mm", "Envelope 110 x 230 mm",
      "Envelope Monarch 3.875 x 7.5 in", "6 3/4 Envelope 3 5/8 x 6 1/2 in", "US Std Fanfold 14 7/8 x 11 in",
      "German Std Fanfold 8 1/2 x 12 in", "German Legal Fanfold 8 1/2 x 13 in", "B4 (ISO) 250 x 353 mm",
      "Japanese Postcard 100 x 148 mm", "9 x 11 in", "10 x 11 in", "15 x 11 in", "Envelope Invite 220 x 220 mm",
      "RESERVED", "RESERVED", R"(Letter Extra 9 \275 x 12 in)", R"(Legal Extra 9 \275 x 15 in)",
      "Tabloid Extra 11.69 x 18 in", "A4 Extra 9.27 x 12.69 in", R"(Letter Transverse 8 \275 x 11 in)",
      "A4 Transverse 210 x 297 mm", R"(Letter Extra Transverse 9\275 x 12 in)", "SuperA/SuperA/A4 227 x 356 mm",
      "SuperB/SuperB/A3 305 x 487 mm", "Letter Plus 8.5 x 12.69 in", "A4 Plus 210 x 330 mm",
      "A5 Transverse 148 x 210 mm", "B5 (JIS) Transverse 182 x 257 mm", "A3 Extra 322 x 445 mm",
      "A5 Extra 174 x 235 mm", "B5 (ISO) Extra 201 x 276 mm", "A2 420 x 594 mm", "A3 Transverse 297 x 420 mm",
      "A3 Extra Transverse 322 x 445 mm"};
  std::vector<int16_t> codes{256};
  for (int16_t c = -1; c <= 70; ++c) codes.push_back(c);
  for (int16_t code : codes) {
    // The range test comes first, so codes -1, 0, 69, 70 and 256 expect "Custom" without indexing
    // outside the array.
    const QString want = code >= 1 && code <= 68 ? QString::fromLatin1(names[code - 1]) : QString("Custom");
    EXPECT_EQ(frmPrintImages::GetPaperSize(code), want) << "code " << code;
  }
  // The backslash is one plain character followed by the digits.
  EXPECT_EQ(frmPrintImages::GetPaperSize(50).mid(15, 4), QString("\\275"));
}

// One code goes to all three lookups, so a row also shows what the other two answer for a value
// they don't list.
struct NameCase {
  int16_t code;
  const char* orientation;
  const char* quality;
  const char* colorMode;
};

TEST(PrinterValueNames, OrientationQualityAndColourMode) {
  // Only 1 gives "Landscape" and only 2 gives "Color" here. Qualities are named for -4 to -1; the
  // neighbours -5 and 0, and a positive 600, fall to "Other".
  const NameCase cases[] = {
      {1, "Landscape", "Other", "Monochrome"}, {0, "Portrait", "Other", "Monochrome"},
      {2, "Portrait", "Other", "Color"},       {-4, "Portrait", "High", "Monochrome"},
      {-3, "Portrait", "Medium", "Monochrome"}, {-2, "Portrait", "Low", "Monochrome"},
      {-1, "Portrait", "Draft", "Monochrome"}, {-5, "Portrait", "Other", "Monochrome"},
      {600, "Portrait", "Other", "Monochrome"}, {-32768, "Portrait", "Other", "Monochrome"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(frmPrintImages::GetOrientation(c.code), QString(c.orientation)) << c.code;
    EXPECT_EQ(frmPrintImages::GetPrintQuality(c.code), QString(c.quality)) << c.code;
    EXPECT_EQ(frmPrintImages::GetColorMode(c.code), QString(c.colorMode)) << c.code;
  }
}

// A caller holding a code beyond 16 bits gets the overflow error from the conversion, before any
// table is looked at.
TEST(PrinterValueNames, CodesBeyondSixteenBitsOverflowInTheCaller) {
  // 32768 and -32769 are the first values outside the 16-bit range on either side.
  for (double wide : {32768.0, -32769.0, 70000.0}) {
    try {
      // The argument is evaluated before the call, so the throw leaves GetPaperSize unentered;
      // reaching the next line means nothing was thrown.
      frmPrintImages::GetPaperSize(RoundToInteger(wide));
      ADD_FAILURE() << wide << " was converted";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.Number(), errOverflow);
    }
  }
}

// The zero before the point is dropped but the sign stays, so -0.5 becomes "-.5", while plain 0
// keeps its digit. 1e-3 must come out as ".001", not in exponent form.
TEST(StoredNumber, ShortestTextWithoutLeadingZero) {
  const std::pair<double, const char*> cases[] = {{4, "4"},        {12.5, "12.5"},   {0.25, ".25"},   {-0.5, "-.5"},
                                                  {0, "0"},        {1000.5, "1000.5"}, {1440, "1440"}, {99.99, "99.99"},
                                                  {0.1, ".1"},     {-1800, "-1800"}, {1e-3, ".001"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(printing::StoredNumber(value), QString(text)) << value;
}

}  // namespace
