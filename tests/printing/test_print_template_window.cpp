// The print window's page template: the boxes, switches, usable rows and page setup handed to the
// layout engine, the refilled boxes, the three messages, and the previous template kept when a run
// is refused before it lays out.

#include <gtest/gtest.h>

#include "PrintWindowFixture.h"
#include "platform/grid/SGGrid.h"
#include "platform/print/VSPrinter.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Twips.h"

using namespace print_test;

namespace PageTemplate {
// Exact equality of templates, for a refused run that must keep the previous one.
static bool operator==(const PrintPlacement& a, const PrintPlacement& b) {
  return a.FileName == b.FileName && a.Top == b.Top && a.Left == b.Left && a.Width == b.Width && a.Height == b.Height;
}
static bool operator==(const TemplatePage& a, const TemplatePage& b) {
  return a.Drawn == b.Drawn && a.Placements == b.Placements;
}
}  // namespace PageTemplate

namespace {

class TemplateWindowTest : public PrintWindowTest {
 protected:
  // The window open on a list of rows; a name starting with "?" is an unusable row.
  frmPrintImages* OpenOn(const QStringList& rows) {
    frmPrintImages* f = Open();
    if (!f) return nullptr;
    grid::SGGrid* g = f->sggPrintImages;
    g->SetRowCount(int(rows.size()));
    for (int r = 1; r <= int(rows.size()); ++r) {
      const QString name = rows[r - 1];
      g->CellByIndex(r, 0).SetValue(name);
      g->CellByIndex(r, 1).SetValue(name.startsWith('?') ? "?" : "4 x 3");
      g->CellByIndex(r, 1).Style().SetBackColor(name.startsWith('?') ? 0x80FFFF : ui::SysColorButtonFace);
    }
    return f;
  }
  // Sets the boxes and switches as a user would have left them, without the interlock.
  void Set(frmPrintImages* f, double w, double h, double spacing, int duplicates, int maximize, int onePerPage,
           int center, int fill = 0) {
    f->mskWidth->Put("Value", w);
    f->mskHeight->Put("Value", h);
    f->mskSpacing->Put("Value", spacing);
    f->mskDuplicates->Put("Value", double(duplicates));
    f->bActivated = false;
    f->chkMaximizePrintsPerPage->SetValue(maximize);
    f->chkOnePrintPerPage->SetValue(onePerPage);
    f->bActivated = true;
    f->chkCenter->SetValue(center);
    f->chkFillToMargins->SetValue(fill);
  }
  static std::vector<std::tuple<QString, double, double, double, double>> Cells(const PageTemplate::TemplatePage& p) {
    std::vector<std::tuple<QString, double, double, double, double>> out;
    for (const auto& c : p.Placements) out.emplace_back(c.FileName, c.Left, c.Top, c.Width, c.Height);
    return out;
  }
};

TEST_F(TemplateWindowTest, LetterPaperWithOneInchMarginsLaysOutTheUsableRows) {
  frmPrintImages* f = OpenOn({"A", "?bad", "B", "C"});
  ASSERT_NE(f, nullptr);
  // Maximize off: one 4 x 6 print a page, six pages, centred by the extents.
  Set(f, 4, 6, 0.25, 2, 0, 0, 1);
  ASSERT_TRUE(f->Template());
  ASSERT_EQ(f->TemplatePages.size(), 6u);
  const char* order[] = {"A", "A", "B", "B", "C", "C"};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(f->TemplatePages[i].Drawn, 0);
    EXPECT_EQ(Cells(f->TemplatePages[i]), (std::vector<std::tuple<QString, double, double, double, double>>{
                                              {order[i], 1, 1, 4, 6}}));
  }
  EXPECT_NEAR(f->dCenterOffsetX, 1.25, 1e-9);
  EXPECT_NEAR(f->dCenterOffsetY, 1.5, 1e-9);
  EXPECT_EQ(f->vspPreview->PageCount(), 0);
  EXPECT_TRUE(sb.ui.messages.empty());

  // Maximize on: the turned size holds two a page, three pages; greyed, it counts as off.
  Set(f, 4, 6, 0.25, 2, 1, 0, 1);
  ASSERT_TRUE(f->Template());
  ASSERT_EQ(f->TemplatePages.size(), 3u);
  EXPECT_EQ(Cells(f->TemplatePages[1]), (std::vector<std::tuple<QString, double, double, double, double>>{
                                            {"B", 1, 1, 6, 4}, {"B", 1, 5.25, 6, 4}}));
  EXPECT_NEAR(f->dCenterOffsetX, 0.25, 1e-9);
  EXPECT_NEAR(f->dCenterOffsetY, 0.375, 1e-9);
  Set(f, 4, 6, 0.25, 2, 2, 1, 1);
  ASSERT_TRUE(f->Template());
  EXPECT_EQ(f->TemplatePages.size(), 6u);
  // Center off: no offsets.
  Set(f, 4, 6, 0.25, 1, 0, 0, 0);
  ASSERT_TRUE(f->Template());
  EXPECT_EQ(f->dCenterOffsetX, 0);
  EXPECT_EQ(f->dCenterOffsetY, 0);
}

TEST_F(TemplateWindowTest, TheMarginsComeFromThePageSetupInTenthsOfAnInch) {
  frmPrintImages* f = OpenOn({"A", "B", "C"});
  ASSERT_NE(f, nullptr);
  f->vspPreview->SetPaperSize(9);  // A4, 595 x 842 points
  f->vspPreview->SetMarginLeft(720);
  f->vspPreview->SetMarginRight(720);
  f->vspPreview->SetMarginTop(720);
  f->vspPreview->SetMarginBottom(720);
  Set(f, 5, 3.5, 0.2, 1, 1, 0, 0);
  ASSERT_TRUE(f->Template());
  ASSERT_EQ(f->TemplatePages.size(), 1u);
  EXPECT_EQ(Cells(f->TemplatePages[0]), (std::vector<std::tuple<QString, double, double, double, double>>{
                                            {"A", 0.5, 0.5, 3.5, 5}, {"B", 4.2, 0.5, 3.5, 5}, {"C", 0.5, 5.7, 3.5, 5}}));
}

TEST_F(TemplateWindowTest, AnEmptyBoxIsRefilledFromTheStore) {
  Store("Print Width", "3");
  frmPrintImages* f = OpenOn({"A"});
  ASSERT_NE(f, nullptr);
  f->mskWidth->Put("Text", QString());
  ASSERT_EQ(f->mskWidth->Get("Text").StringValue(), QString());
  ASSERT_TRUE(f->Template());
  EXPECT_EQ(Box(f->mskWidth), 3);
  ASSERT_EQ(f->TemplatePages.size(), 1u);
  EXPECT_EQ(f->TemplatePages[0].Placements[0].Width, 3);
}

TEST_F(TemplateWindowTest, RefusedRunsKeepThePreviousTemplateAndTellWhy) {
  frmPrintImages* f = OpenOn({"A", "B"});
  ASSERT_NE(f, nullptr);
  Set(f, 4, 6, 0.25, 1, 0, 0, 1);
  ASSERT_TRUE(f->Template());
  const auto pages = f->TemplatePages;
  const double x = f->dCenterOffsetX, y = f->dCenterOffsetY;
  auto kept = [&] { return f->TemplatePages == pages && f->dCenterOffsetX == x && f->dCenterOffsetY == y; };

  // No duplicates: nothing to lay out, no message.
  Set(f, 4, 6, 0.25, 0, 0, 0, 1);
  EXPECT_FALSE(f->Template());
  EXPECT_TRUE(kept());
  EXPECT_TRUE(sb.ui.messages.empty());

  // A zero size.
  Set(f, 0, 6, 0.25, 1, 0, 0, 1);
  EXPECT_FALSE(f->Template());
  EXPECT_TRUE(kept());
  ASSERT_EQ(sb.ui.messages.size(), 1u);
  EXPECT_EQ(sb.ui.messages[0].text, QString("Print width or height cannot be zero.\r\nPlease select different settings."));
  EXPECT_EQ(sb.ui.messages[0].icon, ui::Icon::Information);

  // Fill to Margins with margins wider than the paper is a zero size too.
  f->vspPreview->SetMarginLeft(8000);
  f->vspPreview->SetMarginRight(8000);
  Set(f, 4, 6, 0.25, 1, 0, 0, 1, 1);
  EXPECT_FALSE(f->Template());
  EXPECT_TRUE(kept());
  ASSERT_EQ(sb.ui.messages.size(), 2u);
  EXPECT_TRUE(sb.ui.messages[1].text.startsWith("Print width or height cannot be zero."));
  f->vspPreview->SetMarginLeft(1440);
  f->vspPreview->SetMarginRight(1440);

  // A print that fits on no page.
  Set(f, 99.99, 6, 0.25, 1, 1, 0, 1);
  EXPECT_FALSE(f->Template());
  ASSERT_EQ(sb.ui.messages.size(), 3u);
  EXPECT_EQ(sb.ui.messages[2].text, QString("Current settings generated no pages.\r\nPlease select different settings."));
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

TEST_F(TemplateWindowTest, EveryRowUnusableGivesNothingAndNoMessage) {
  frmPrintImages* f = OpenOn({"?a", "?b"});
  ASSERT_NE(f, nullptr);
  f->TemplatePages.resize(2);
  f->dCenterOffsetX = 7;
  EXPECT_FALSE(f->Template());
  EXPECT_EQ(f->TemplatePages.size(), 2u);
  EXPECT_EQ(f->dCenterOffsetX, 7);
  EXPECT_TRUE(sb.ui.messages.empty());
}

TEST_F(TemplateWindowTest, AJobBeyondAThousandPagesStopsAtTheLimit) {
  QStringList rows;
  for (int i = 0; i < 700; ++i) rows << QString("f%1.jpg").arg(i);
  frmPrintImages* f = OpenOn(rows);
  ASSERT_NE(f, nullptr);
  Set(f, 4, 6, 0.25, 2, 0, 1, 1);
  EXPECT_FALSE(f->Template());
  EXPECT_EQ(f->TemplatePages.size(), 1000u);
  ASSERT_EQ(sb.ui.messages.size(), 1u);
  EXPECT_EQ(sb.ui.messages[0].text,
            QString("Current settings and selected image(s) exceed the maximum allowed page count of 1000.\r\n"
                    "Please select different settings or select fewer images to reduce total pages."));
  EXPECT_EQ(sb.ui.messages[0].icon, ui::Icon::Information);
}

}  // namespace
