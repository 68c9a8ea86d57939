/*
 * Checks how prints of one size are laid out on pages: margins in twips become limits in inches
 * rounded to tenths, and from the page, the settings and the file names BuildTemplate makes pages
 * of placements and a pair of centring offsets. Small builders make the input, and ExpectLayout
 * compares a whole result with a table entry. Narrower tests call the conversion, the limits and
 * the counting of prints by themselves. The last test draws random settings and checks rules that
 * each built layout must keep, with PrintsOnOnePage as the measure of the chosen orientation. The
 * tests share constants only, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "printing/PageTemplate.h"

using namespace PageTemplate;

namespace {

// Allows for the rounding left by adding up sizes and spacings. The conversion to tenths is
// compared exactly instead.
constexpr double kTol = 1e-9;

// 8.5 x 11 inches at 1440 twips to the inch. The margins follow in the order left, top, right,
// bottom, which matters where a test gives them different values.
PageSetupTwips Letter(double margin) { return {12240, 15840, margin, margin, margin, margin}; }
// 595 x 842 points at 20 twips each, so 11900 x 16840 twips.
PageSetupTwips A4(double margin) { return {595 * 20.0, 842 * 20.0, margin, margin, margin, margin}; }

// Sizes and spacing are in inches. The four switches stay as PrintSettings starts them until With
// sets them.
PrintSettings Prints(double w, double h, double s, int duplicates = 1) {
  PrintSettings p;
  p.Width = w;
  p.Height = h;
  p.Spacing = s;
  p.Duplicates = duplicates;
  return p;
}

// Numbers start at 1 and are padded to five digits, so rows[0] is IMG_00001.jpg. Each row has its
// own name, which lets a test tell from a placement which row it came from.
QStringList Rows(int count) {
  QStringList rows;
  for (int i = 0; i < count; ++i) rows << QString("IMG_%1.jpg").arg(i + 1, 5, 10, QChar('0'));
  return rows;
}

// The expected place of one print in inches, margins included. Centring does not move it, as the
// offsets are reported apart from the placements.
struct Cell {
  const char* file;
  double left, top, width, height;
};

// An empty list of pages and a list holding one empty page are different expectations: NoPrints
// and ZeroSize leave no page at all, while NoPages leaves one page with nothing on it.
struct LayoutCase {
  const char* name;
  PageSetupTwips page;
  PrintSettings settings;
  QStringList rows;
  TemplateOutcome outcome;
  std::vector<std::vector<Cell>> pages;
  double offsetX, offsetY;
};

// The sizes are asserted before anything is indexed. A failed ASSERT returns from this function
// only, so the caller's loop still goes on to the next case.
void ExpectLayout(const LayoutCase& c) {
  SCOPED_TRACE(c.name);
  const TemplateResult r = BuildTemplate(c.page, c.settings, c.rows);
  EXPECT_EQ(r.Outcome, c.outcome);
  ASSERT_EQ(r.TemplatePages.size(), c.pages.size());
  for (size_t p = 0; p < c.pages.size(); ++p) {
    const auto& got = r.TemplatePages[p];
    EXPECT_EQ(got.Drawn, 0);
    ASSERT_EQ(got.Placements.size(), c.pages[p].size()) << "page " << p + 1;
    for (size_t k = 0; k < c.pages[p].size(); ++k) {
      SCOPED_TRACE("page " + std::to_string(p + 1) + " cell " + std::to_string(k + 1));
      const PrintPlacement& g = got.Placements[k];
      const Cell& e = c.pages[p][k];
      EXPECT_EQ(g.FileName, QString(e.file));
      EXPECT_NEAR(g.Left, e.left, kTol);
      EXPECT_NEAR(g.Top, e.top, kTol);
      EXPECT_NEAR(g.Width, e.width, kTol);
      EXPECT_NEAR(g.Height, e.height, kTol);
    }
  }
  EXPECT_NEAR(r.dCenterOffsetX, c.offsetX, kTol);
  EXPECT_NEAR(r.dCenterOffsetY, c.offsetY, kTol);
}

// Works on a copy, so one set of base settings can serve several cases. Only 1 turns a switch on;
// 2 stands for a greyed check box and must act like 0.
PrintSettings With(PrintSettings p, int fill, int maximize, int onePerPage, int center) {
  p.FillToMargins = fill;
  p.MaximizePrintsPerPage = maximize;
  p.OnePrintPerPage = onePerPage;
  p.Center = center;
  return p;
}

const QStringList ABC = {"A", "B", "C"};
const QStringList ABCD = {"A", "B", "C", "D"};

// The text drops a trailing ".0" and never reads "-0": 1500 twips are 1.04 in and give "1", and
// -30 gives "0". The number is compared without tolerance, so it must be the very double that the
// literal gives.
TEST(PageTemplate, ToInchesRoundsEachValueToATenth) {
  struct {
    double twips;
    const char* text;
    double inches;
  } cases[] = {
      {1440, "1", 1},      {1500, "1", 1},        {0, "0", 0},          {71, "0", 0},
      {100, "0.1", 0.1},   {720, "0.5", 0.5},     {2000, "1.4", 1.4},   {2160, "1.5", 1.5},
      {3000, "2.1", 2.1},  {12240, "8.5", 8.5},   {15840, "11", 11},    {72, "0.1", 0.1},
      {-72, "-0.1", -0.1}, {-100.7, "-0.1", -0.1}, {1439.9, "1", 1},    {-30, "0", 0},
      {11180, "7.8", 7.8}, {16120, "11.2", 11.2},
      // Every half of a tenth goes away from zero, though most of them (0.15, 0.35, 0.45 ...) lie
      // just below the half as binary quotients.
      {216, "0.2", 0.2},    {360, "0.3", 0.3},    {504, "0.4", 0.4},    {648, "0.5", 0.5},
      {792, "0.6", 0.6},    {-216, "-0.2", -0.2}, {-360, "-0.3", -0.3}, {-504, "-0.4", -0.4},
      {-648, "-0.5", -0.5}, {-792, "-0.6", -0.6}, {2232, "1.6", 1.6},   {14472, "10.1", 10.1},
      {-14472, "-10.1", -10.1},
      // Fractional twips beside a half round to the nearer tenth.
      {215.9, "0.1", 0.1},  {216.1, "0.2", 0.2},  {71.99, "0", 0},      {-215.5, "-0.1", -0.1},
      {-216.25, "-0.2", -0.2}, {2231.99, "1.5", 1.5}, {647.999, "0.4", 0.4}, {0.5, "0", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.twips);
    EXPECT_EQ(ToInchesText(c.twips), QString(c.text));
    EXPECT_EQ(InchesFromTwips(c.twips), c.inches);
  }
  // A value that is not a number gives empty text and zero inches, so it cannot spread into a
  // layout.
  EXPECT_EQ(ToInchesText(std::nan("")), QString());
  EXPECT_EQ(InchesFromTwips(std::nan("")), 0.0);
}

TEST(PageTemplate, LimitsTakeEachDifferenceInTwipsBeforeRounding) {
  // A4 with half-inch margins: 11900 - 720 = 11180 twips = 7.76 in, read back as 7.8.
  PageLimits a4 = LimitsOf(A4(720));
  EXPECT_EQ(a4.LS, 0.5);
  EXPECT_EQ(a4.TS, 0.5);
  EXPECT_EQ(a4.RL, 7.8);
  EXPECT_EQ(a4.BL, 11.2);
  EXPECT_EQ(a4.FW, 7.3);   // 10460 twips = 7.26 in
  EXPECT_EQ(a4.FH, 10.7);  // 15400 twips = 10.69 in
  // Fractional and negative twips go through the same conversion.
  PageLimits odd = LimitsOf({12240, 15840, -100.7, 100.2, 1439.9, 0.4});
  EXPECT_EQ(odd.LS, -0.1);
  EXPECT_EQ(odd.TS, 0.1);
  EXPECT_EQ(odd.RL, 7.5);    // 10800.1 twips
  EXPECT_EQ(odd.BL, 11);     // 15839.6 twips
  EXPECT_EQ(odd.FW, 7.6);    // 10900.8 twips = 7.57 in
  EXPECT_EQ(odd.FH, 10.9);   // 15739.4 twips = 10.93 in
  // Margins of 0.15 in on Letter: every limit is a half of a tenth and is laid out rounded away
  // from zero, not at the binary quotient's tenth below.
  PageLimits narrow = LimitsOf({12240, 15840, 216, 216, 216, 216});
  EXPECT_EQ(narrow.LS, 0.2);
  EXPECT_EQ(narrow.TS, 0.2);
  // Shows why the difference comes first: subtracting the rounded margin from the width in inches
  // would give 8.5 - 0.2 = 8.3.
  EXPECT_EQ(narrow.RL, 8.4);   // 12024 twips = 8.35 in
  EXPECT_EQ(narrow.BL, 10.9);  // 15624 twips = 10.85 in
  EXPECT_EQ(narrow.FW, 8.2);   // 11808 twips = 8.2 in
  EXPECT_EQ(narrow.FH, 10.7);  // 15408 twips = 10.7 in
}

TEST(PageTemplate, LayoutTable) {
  // Two copies of three files make six prints, the copies of a file following each other.
  const PrintSettings letter4x6 = Prints(4, 6, 0.25, 2);
  const std::vector<Cell> oneAt1 = {{"A", 1, 1, 4, 6}};
  // One-inch margins on Letter give limits 1 to 7.5 across and 1 to 10 down. A 4 x 6 print leaves
  // no room for a second, and centring is half the rest: (7.5 - 5) / 2 = 1.25. Turned to 6 x 4, a
  // second row starts at 1 + 4 + 0.25 = 5.25 and ends at 9.25, so two fit. With Maximize on,
  // strips left beside or below the grid are filled with turned prints: five 4 x 3 prints become
  // three in a column and two of 3 x 4 to their right.
  std::vector<LayoutCase> cases = {
      {"4x6 on Letter, one print a page", Letter(1440), With(letter4x6, 0, 0, 0, 1), ABC,
       TemplateOutcome::Built,
       {{{"A", 1, 1, 4, 6}}, {{"A", 1, 1, 4, 6}}, {{"B", 1, 1, 4, 6}},
        {{"B", 1, 1, 4, 6}}, {{"C", 1, 1, 4, 6}}, {{"C", 1, 1, 4, 6}}},
       1.25, 1.5},
      {"4x6 on Letter, Maximize exchanges to 6x4", Letter(1440), With(letter4x6, 0, 1, 0, 1), ABC,
       TemplateOutcome::Built,
       {{{"A", 1, 1, 6, 4}, {"A", 1, 5.25, 6, 4}},
        {{"B", 1, 1, 6, 4}, {"B", 1, 5.25, 6, 4}},
        {{"C", 1, 1, 6, 4}, {"C", 1, 5.25, 6, 4}}},
       0.25, 0.375},
      {"greyed Maximize counts as off", Letter(1440), With(letter4x6, 0, 2, 0, 1), ABC,
       TemplateOutcome::Built,
       {{{"A", 1, 1, 4, 6}}, {{"A", 1, 1, 4, 6}}, {{"B", 1, 1, 4, 6}},
        {{"B", 1, 1, 4, 6}}, {{"C", 1, 1, 4, 6}}, {{"C", 1, 1, 4, 6}}},
       1.25, 1.5},
      {"a row ending exactly at the limit", Letter(1440), With(Prints(3.25, 2, 0), 0, 0, 0, 0),
       {"A", "B"}, TemplateOutcome::Built, {{{"A", 1, 1, 3.25, 2}, {"B", 4.25, 1, 3.25, 2}}}, 0, 0},
      {"Fill to Margins", Letter(1440), With(Prints(4, 6, 0.25), 1, 0, 0, 1), {"A", "B"},
       TemplateOutcome::Built, {{{"A", 1, 1, 6.5, 9}}, {{"B", 1, 1, 6.5, 9}}}, 0, 0},
      {"greyed Fill to Margins and Center count as off", Letter(1440),
       With(Prints(4, 6, 0.25), 2, 0, 0, 2), {"A"}, TemplateOutcome::Built, {{{"A", 1, 1, 4, 6}}},
       0, 0},
      {"6x4, three prints, offsets from the fullest page", Letter(1440),
       With(Prints(6, 4, 0.25), 0, 0, 0, 1), ABC, TemplateOutcome::Built,
       {{{"A", 1, 1, 6, 4}, {"B", 1, 5.25, 6, 4}}, {{"C", 1, 1, 6, 4}}}, 0.25, 0.375},
      {"One Print Per Page", Letter(720), With(Prints(1, 1, 0.25, 7), 0, 0, 1, 0), {"A"},
       TemplateOutcome::Built,
       {{{"A", 0.5, 0.5, 1, 1}}, {{"A", 0.5, 0.5, 1, 1}}, {{"A", 0.5, 0.5, 1, 1}},
        {{"A", 0.5, 0.5, 1, 1}}, {{"A", 0.5, 0.5, 1, 1}}, {{"A", 0.5, 0.5, 1, 1}},
        {{"A", 0.5, 0.5, 1, 1}}},
       0, 0},
      {"greyed One Print Per Page counts as off", Letter(720), With(Prints(1, 1, 0.25, 3), 0, 0, 2, 0),
       {"A"}, TemplateOutcome::Built,
       {{{"A", 0.5, 0.5, 1, 1}, {"A", 1.75, 0.5, 1, 1}, {"A", 3, 0.5, 1, 1}}}, 0, 0},
      {"Maximize and One Print Per Page: the turned size, one print a page", Letter(1440),
       With(Prints(4, 6, 0.25), 0, 1, 1, 0), {"A", "B"}, TemplateOutcome::Built,
       {{{"A", 1, 1, 6, 4}}, {{"B", 1, 1, 6, 4}}}, 0, 0},
      {"right-hand phase fills rows down the side", Letter(720), With(Prints(4, 3, 0), 0, 1, 0, 0),
       {"A", "B", "C", "D", "E"}, TemplateOutcome::Built,
       {{{"A", 0.5, 0.5, 4, 3}, {"B", 0.5, 3.5, 4, 3}, {"C", 0.5, 6.5, 4, 3},
         {"D", 4.5, 0.5, 3, 4}, {"E", 4.5, 4.5, 3, 4}}},
       0, 0},
      {"Letter 3.5x5, Maximize off", Letter(720), With(Prints(3.5, 5, 0.25), 0, 0, 0, 1), ABCD,
       TemplateOutcome::Built,
       {{{"A", 0.5, 0.5, 3.5, 5}, {"B", 4.25, 0.5, 3.5, 5}},
        {{"C", 0.5, 0.5, 3.5, 5}, {"D", 4.25, 0.5, 3.5, 5}}},
       0.125, 2.5},
      {"Letter 3.5x5, Maximize on: the bottom phase takes the third", Letter(720),
       With(Prints(3.5, 5, 0.25), 0, 1, 0, 1), ABCD, TemplateOutcome::Built,
       {{{"A", 0.5, 0.5, 3.5, 5}, {"B", 4.25, 0.5, 3.5, 5}, {"C", 0.5, 5.75, 5, 3.5}},
        {{"D", 0.5, 0.5, 3.5, 5}}},
       0.125, 0.625},
      {"A4 5x3.5, Maximize on exchanges", A4(720), With(Prints(5, 3.5, 0.2), 0, 1, 0, 0), ABC,
       TemplateOutcome::Built,
       {{{"A", 0.5, 0.5, 3.5, 5}, {"B", 4.2, 0.5, 3.5, 5}, {"C", 0.5, 5.7, 3.5, 5}}}, 0, 0},
      {"A4 5x3.5, Maximize off", A4(720), With(Prints(5, 3.5, 0.2), 0, 0, 0, 0), ABC,
       TemplateOutcome::Built,
       {{{"A", 0.5, 0.5, 5, 3.5}, {"B", 0.5, 4.2, 5, 3.5}}, {{"C", 0.5, 0.5, 5, 3.5}}}, 0, 0},
      {"Duplicates 0", Letter(1440), With(Prints(4, 6, 0.25, 0), 0, 0, 0, 1), ABC,
       TemplateOutcome::NoPrints, {}, 0, 0},
      {"no usable rows", Letter(1440), With(Prints(4, 6, 0.25, 2), 0, 0, 0, 1), {},
       TemplateOutcome::NoPrints, {}, 0, 0},
      {"zero width", Letter(1440), With(Prints(0, 6, 0.25), 0, 1, 0, 1), ABC,
       TemplateOutcome::ZeroSize, {}, 0, 0},
      {"negative height", Letter(1440), With(Prints(4, -1, 0.25), 0, 0, 0, 1), ABC,
       TemplateOutcome::ZeroSize, {}, 0, 0},
      {"Fill to Margins with margins wider than the paper", Letter(7000),
       With(Prints(4, 6, 0.25), 1, 0, 0, 1), ABC, TemplateOutcome::ZeroSize, {}, 0, 0},
      {"margins wider than the paper", Letter(7000), With(Prints(1, 1, 0.25), 0, 1, 0, 1), ABC,
       TemplateOutcome::NoPages, {{}}, (3.6 - 0) / 2, (6.1 - 0) / 2},
      {"larger than the page both ways", Letter(1440), With(Prints(8, 12, 0.25), 0, 1, 0, 0), ABC,
       TemplateOutcome::NoPages, {{}}, 0, 0},
      {"turned would fit but Maximize is off", Letter(1440), With(Prints(9, 3, 0.25), 0, 0, 0, 0),
       ABC, TemplateOutcome::NoPages, {{}}, 0, 0},
      {"the largest sizes", Letter(720), With(Prints(99.99, 99.99, 0), 0, 1, 0, 0), ABC,
       TemplateOutcome::NoPages, {{}}, 0, 0},
  };
  // Offsets are taken from the furthest edges on any page, so a last page with fewer prints does
  // not shift the job. Where nothing was placed the edges count as 0, hence 3.6 / 2 and 6.1 / 2
  // for the margins of 7000 twips.
  for (const auto& c : cases) ExpectLayout(c);
}

// 700 rows of two copies need 1400 pages, so the result is cut off but its first 1000 pages stay
// usable.
TEST(PageTemplate, PageLimitKeepsExactlyAThousandPages) {
  PrintSettings p = With(Prints(4, 6, 0.25, 2), 0, 0, 1, 1);
  const QStringList rows = Rows(700);
  TemplateResult r = BuildTemplate(Letter(1440), p, rows);
  EXPECT_EQ(r.Outcome, TemplateOutcome::PageLimit);
  ASSERT_EQ(r.TemplatePages.size(), 1000u);
  for (size_t k = 0; k < r.TemplatePages.size(); ++k) {
    ASSERT_EQ(r.TemplatePages[k].Placements.size(), 1u);
    // Two copies of a row take two pages, so pages 0 and 1 hold row 0 and page 999 holds row 499.
    EXPECT_EQ(r.TemplatePages[k].Placements[0].FileName, rows[int(k / 2)]);
  }
  // The offsets are still those of the pages built.
  EXPECT_NEAR(r.dCenterOffsetX, 1.25, kTol);
  EXPECT_NEAR(r.dCenterOffsetY, 1.5, kTol);

  // 1000 prints one a page need exactly 1000 pages and are built.
  TemplateResult exact = BuildTemplate(Letter(1440), With(Prints(4, 6, 0.25, 1), 0, 0, 1, 0), Rows(1000));
  EXPECT_EQ(exact.Outcome, TemplateOutcome::Built);
  EXPECT_EQ(exact.TemplatePages.size(), 1000u);

  // 1001 prints that do not share a page: the limit is met by a print that did not fit.
  TemplateResult over = BuildTemplate(Letter(1440), With(Prints(4, 6, 0.25, 1), 0, 0, 0, 0), Rows(1001));
  EXPECT_EQ(over.Outcome, TemplateOutcome::PageLimit);
  EXPECT_EQ(over.TemplatePages.size(), 1000u);
}

TEST(PageTemplate, AHugeJobStopsAtThePageLimitWithoutListingEveryPrint) {
  // 30,000 rows of 999 copies each would be 30 million names; the walk stops after 1000 pages.
  TemplateResult r = BuildTemplate(Letter(720), With(Prints(4, 6, 0.25, 999), 0, 0, 1, 0), Rows(30000));
  EXPECT_EQ(r.Outcome, TemplateOutcome::PageLimit);
  ASSERT_EQ(r.TemplatePages.size(), 1000u);
  // The 999 copies of the first row fill pages 0 to 998, so the last page kept holds the first
  // copy of the second row.
  EXPECT_EQ(r.TemplatePages[998].Placements[0].FileName, Rows(1)[0]);
  EXPECT_EQ(r.TemplatePages[999].Placements[0].FileName, Rows(2)[1]);
}

TEST(PageTemplate, TinyPrintsCountBeyondSixteenBits) {
  // 0.01 x 0.01 in with no spacing: hundreds of thousands of cells on one page.
  const PageLimits letter = LimitsOf(Letter(720));
  // The last argument is the number of prints wanted, at which counting stops; two million is more
  // than the page can hold. The area of 7.5 x 10 in has room for 750 x 1000 = 750,000 cells, and
  // the lower bound leaves room for rows or columns lost to binary rounding.
  const int64_t perPage = PrintsOnOnePage(letter, 0, 0.01, 0.01, 2000000);
  EXPECT_GT(perPage, 700000);
  EXPECT_LE(perPage, 750000);

  // 40 rows of 999 copies: 39,960 prints, all on one page, the count passing 32,767 on the way.
  TemplateResult r = BuildTemplate(Letter(720), With(Prints(0.01, 0.01, 0, 999), 0, 1, 0, 0), Rows(40));
  EXPECT_EQ(r.Outcome, TemplateOutcome::Built);
  ASSERT_EQ(r.TemplatePages.size(), 1u);
  EXPECT_EQ(r.TemplatePages[0].Placements.size(), 39960u);

  // Both orientations hold far more than 32,767 prints and neither holds them all: the size that
  // holds more is kept (0.03 x 0.02 as entered, about 250 x 500 against 375 x 333 turned).
  double w = 0.03, h = 0.02;
  // INT32_MAX prints can never all fit, so neither count is cut short and both orientations have
  // to be compared.
  const int64_t upright = PrintsOnOnePage(letter, 0, w, h, INT32_MAX);
  const int64_t turned = PrintsOnOnePage(letter, 0, h, w, INT32_MAX);
  ASSERT_GT(std::min(upright, turned), 32767);
  // The counts lie close together, about 125,000 against 124,875, so the expected winner below is
  // read from them instead of being fixed. A tie would keep the entered size and prove nothing
  // about choosing the larger.
  ASSERT_NE(upright, turned);
  GetMaximumPrintsPerPage(letter, 0, INT32_MAX, w, h);
  EXPECT_EQ(w, turned > upright ? 0.02 : 0.03);
  EXPECT_EQ(h, turned > upright ? 0.03 : 0.02);
}

// With 4 x 6 and six prints the page holds one as entered and two turned, so the sides are
// exchanged. With one print the entered size already holds all and stays. At 20 x 30 both
// orientations hold none, and equal counts keep the entered order.
TEST(PageTemplate, MaximumPrintsPerPageTable) {
  const PageLimits letter1 = LimitsOf(Letter(1440));
  const PageLimits letterHalf = LimitsOf(Letter(720));
  struct {
    const char* name;
    PageLimits limits;
    double spacing;
    int32_t count;
    double w, h;
    double wantW, wantH;
  } cases[] = {
      {"turned holds strictly more", letter1, 0.25, 6, 4, 6, 6, 4},
      {"every print fits as entered: the turned size is not tried", letter1, 0.25, 1, 4, 6, 4, 6},
      {"tie keeps the size as entered", letterHalf, 0.25, 100, 1, 1, 1, 1},
      {"as entered holds more", letterHalf, 0.25, 4, 3.5, 5, 3.5, 5},
      {"both empty: tie", letter1, 0.25, 3, 20, 30, 20, 30},
      {"zero width changes nothing", letter1, 0.25, 6, 0, 6, 0, 6},
      {"negative height changes nothing", letter1, 0.25, 6, 6, -4, 6, -4},
      {"no prints changes nothing", letter1, 0.25, 0, 4, 6, 4, 6},
      {"A4 exchange", LimitsOf(A4(720)), 0.2, 3, 5, 3.5, 3.5, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The function exchanges the sides in place through references, so each case works on copies.
    double w = c.w, h = c.h;
    GetMaximumPrintsPerPage(c.limits, c.spacing, c.count, w, h);
    EXPECT_EQ(w, c.wantW);
    EXPECT_EQ(h, c.wantH);
  }
}

// Invariants over random settings with a fixed seed.
TEST(PageTemplate, InvariantsOverRandomSettings) {
  // Every draw below comes from this one engine, so adding, removing or reordering a draw changes
  // all later runs. The distributions are left to the standard library, so another library may
  // give other settings for the same seed.
  std::mt19937 rng(20261214);
  auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
  auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
  // Two decimals, as in the sizes of the tables. A lower bound of 0.01 cannot round down to zero,
  // so the drawn width and height stay positive.
  auto hundredths = [&](double a, double b) { return std::round(uni(a, b) * 100) / 100; };
  int built = 0;
  for (int run = 0; run < 20000; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    PageSetupTwips page;
    switch (pick(0, 2)) {
      case 0: page = Letter(0); break;
      case 1: page = A4(0); break;
      default: page = {uni(3000, 20000), uni(3000, 20000), 0, 0, 0, 0}; break;
    }
    // Replaces the zero margins given above. Up to 2000 twips a side can exceed a small random
    // page, which starts at 3000 twips, so some runs have no printable area.
    page.MarginLeft = uni(0, 2000);
    page.MarginTop = uni(0, 2000);
    page.MarginRight = uni(0, 2000);
    page.MarginBottom = uni(0, 2000);
    PrintSettings s;
    // A quarter of the draws are at most an inch, which gives crowded pages as well as sizes that
    // fit neither way.
    s.Width = pick(0, 3) == 0 ? hundredths(0.01, 1) : hundredths(0.5, 10);
    s.Height = pick(0, 3) == 0 ? hundredths(0.01, 1) : hundredths(0.5, 10);
    s.Spacing = pick(0, 4) == 0 ? 0 : hundredths(0, 1);
    s.Duplicates = pick(1, 3);
    s.FillToMargins = pick(0, 9) == 0 ? 1 : 0;
    s.MaximizePrintsPerPage = pick(0, 2);
    s.OnePrintPerPage = pick(0, 5) == 0 ? pick(1, 2) : 0;
    s.Center = pick(0, 2);
    const QStringList rows = Rows(pick(1, 12));
    const int64_t n = int64_t(rows.size()) * s.Duplicates;

    const TemplateResult r = BuildTemplate(page, s, rows);
    const PageLimits l = LimitsOf(page);
    // Checked before the outcome, since the limit on pages holds for unbuilt layouts too.
    ASSERT_LE(r.TemplatePages.size(), size_t(MaxPages));
    if (r.Outcome != TemplateOutcome::Built) continue;
    ++built;

    const PrintPlacement& first = r.TemplatePages[0].Placements.at(0);
    // The first print sets the size that later ones are measured against; they may only match it
    // or be turned from it.
    const double cw = first.Width, ch = first.Height;
    // Fill to Margins replaces the entered size by the printable area, so there is nothing entered
    // to compare with.
    if (s.FillToMargins != 1) {
      ASSERT_TRUE((cw == s.Width && ch == s.Height) || (cw == s.Height && ch == s.Width));
    }
    int64_t total = 0;
    double rx = 0, bx = 0;
    for (const TemplatePage& tp : r.TemplatePages) {
      ASSERT_FALSE(tp.Placements.empty()) << "every page holds a print";
      if (s.OnePrintPerPage == 1) {
        ASSERT_EQ(tp.Placements.size(), 1u);
      }
      for (size_t a = 0; a < tp.Placements.size(); ++a) {
        const PrintPlacement& c = tp.Placements[a];
        // One size for the run, upright or turned.
        ASSERT_TRUE((c.Width == cw && c.Height == ch) || (c.Width == ch && c.Height == cw));
        if (s.MaximizePrintsPerPage != 1) {
          ASSERT_TRUE(c.Width == cw && c.Height == ch);
        }
        // The edges are compared without tolerance: a print may end exactly at a limit, but not a
        // rounding step beyond it.
        ASSERT_GE(c.Left, l.LS);
        ASSERT_GE(c.Top, l.TS);
        ASSERT_LE(c.Left + c.Width, l.RL);
        ASSERT_LE(c.Top + c.Height, l.BL);
        // The number of prints on earlier pages plus the place on this one, divided by the copies,
        // gives the row: with two copies, prints 2 and 3 belong to row 1. The order must also hold
        // across the turned prints in the leftover strips.
        ASSERT_EQ(c.FileName, rows[int((total + a) / s.Duplicates)]) << "prints in grid order";
        rx = std::max(rx, c.Left + c.Width);
        bx = std::max(bx, c.Top + c.Height);
        // Each pair is tested once, against the earlier prints. Being a full spacing apart along
        // one axis is enough, and this covers turned prints beside upright ones, which no row and
        // column arithmetic would.
        for (size_t b = 0; b < a; ++b) {
          const PrintPlacement& d = tp.Placements[b];
          const bool apartX = c.Left + c.Width + s.Spacing <= d.Left + kTol ||
                              d.Left + d.Width + s.Spacing <= c.Left + kTol;
          const bool apartY = c.Top + c.Height + s.Spacing <= d.Top + kTol ||
                              d.Top + d.Height + s.Spacing <= c.Top + kTol;
          ASSERT_TRUE(apartX || apartY) << "cells " << b + 1 << " and " << a + 1 << " overlap";
        }
      }
      total += int64_t(tp.Placements.size());
    }
    ASSERT_EQ(total, n) << "every print is placed once";
    // The edges were gathered over all pages, so one pair of offsets serves the whole job; any
    // Center value but 1 must leave them at zero.
    ASSERT_NEAR(r.dCenterOffsetX, s.Center == 1 ? (l.RL - rx) / 2 : 0, kTol);
    ASSERT_NEAR(r.dCenterOffsetY, s.Center == 1 ? (l.BL - bx) / 2 : 0, kTol);

    if (s.MaximizePrintsPerPage == 1 && s.FillToMargins != 1) {
      // The chosen size never holds fewer prints than the other orientation, and the count
      // matches what the first page got.
      const int64_t chosen = PrintsOnOnePage(l, s.Spacing, cw, ch, n);
      const int64_t other = PrintsOnOnePage(l, s.Spacing, ch, cw, n);
      ASSERT_GE(chosen, other);
      // One Print Per Page puts a single print on the page whatever the size could hold, so the
      // capacity is compared only without it.
      if (s.OnePrintPerPage != 1) {
        ASSERT_EQ(int64_t(r.TemplatePages[0].Placements.size()), chosen);
      }
    }
  }
  // Runs with another outcome skip the checks above, so without this the test could pass having
  // examined hardly any layouts.
  EXPECT_GT(built, 10000) << "the random settings should mostly build";
}

}  // namespace
