/*
 * Runs the helpers that the list windows share against a real grid: one resets a grid to the
 * common baseline, one gives the cell under the mouse a link look, and one takes that look away
 * again. The tests build a small window with two columns, turn cell positions into mouse points
 * and read the cell styles back. The helpers are joined by a pair of row and column keys that the
 * caller keeps: hovering fills them, and the next hover or clear uses them to find the cell to
 * restore. The window must be on screen before a point is computed, and a sandbox collects the
 * error reports.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include "Fakes.h"
#include "platform/grid/SGGrid.h"
#include "shell/modViewsListGrids.h"

using namespace testing_support;

namespace {

// Rows are counted from 1 and column positions from 0, as the grid's own cell access does. The
// grid is a child of the widget, which therefore deletes it.
struct Window {
  QWidget w;
  grid::SGGrid* g;
  // Rows of "Files" and "Status" texts.
  explicit Window(const QList<QStringList>& rows = {}) {
    w.resize(500, 300);
    g = new grid::SGGrid(&w);
    g->setGeometry(0, 0, 500, 300);
    g->Columns().Add("Files").SetCaption("Files To Rename");
    g->Columns().Add("Status").SetCaption("Status");
    for (const QStringList& r : rows) {
      g->SetRowCount(g->RowCount() + 1);
      for (int c = 0; c < r.size(); ++c) g->CellByIndex(g->RowCount(), c).SetValue(r[c]);
    }
    w.show();
    // Cell rectangles are dependable only once the window has been laid out and shown, and the
    // mouse points are computed from them.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
  }
  // The model counts rows from 0, hence the subtraction, and the header translates the shown
  // position into the model's column. The centre is then mapped from the viewport to the grid,
  // because hovering takes grid coordinates.
  QPoint At(int row, int position) {
    QTableView* v = g->View();
    QRect r = v->visualRect(v->model()->index(row - 1, v->horizontalHeader()->logicalIndex(position)));
    return v->viewport()->mapTo(g, r.center());
  }
  grid::Style StyleAt(int row, int position) { return g->CellByIndex(row, position).Style(); }
  bool IsLink(int row, int position) {
    grid::Style s = StyleAt(row, position);
    return s.ForeColor() == 0xFF0000u && s.Font().Underline() && s.LinkState() == grid::sgLinkHover;
  }
  // This is not the opposite of IsLink: a cell with only some of the link traits is neither, so a
  // half-restored cell fails both checks. Colours keep red in the lowest byte, which makes
  // 0xFF0000 blue.
  bool IsNormal(int row, int position) {
    grid::Style s = StyleAt(row, position);
    return s.ForeColor() == 0u && !s.Font().Underline() && s.LinkState() == grid::sgLinkNormal;
  }
};

class GridDefaultsTest : public ::testing::Test {
 protected:
  Sandbox sb;
};

TEST_F(GridDefaultsTest, SetListDefaultsLeavesTheCommonBaseline) {
  Window win({{"a.jpg", ""}, {"b.jpg", ""}});
  grid::SGGrid* g = win.g;
  // The grid is first moved away from the baseline, so the checks show that the call really resets
  // these settings and does not just find them untouched.
  g->SetGridCaption("Old caption");
  g->SetTabStop(true);
  g->SetAlign(1);
  g->SetProperty(grid::dispid::AllowGrouping, true);
  g->SetProperty(grid::dispid::ColumnMoveMode, 2);
  modViews::SetListDefaults(g);
  EXPECT_EQ(g->RowCount(), 0);
  EXPECT_EQ(g->GridCaption(), "");
  EXPECT_FALSE(g->TabStop());
  EXPECT_EQ(g->View()->focusPolicy(), Qt::ClickFocus) << "the Tab key does not reach the grid";
  EXPECT_EQ(g->Align(), 0);
  EXPECT_EQ(g->EnterKeyBehavior(), 2);
  EXPECT_EQ(g->TabKeyBehavior(), 0);
  EXPECT_EQ(g->BackColor(), 0x8000000Cu);
  EXPECT_FALSE(g->AllowEdit());
  EXPECT_FALSE(g->AllowGrouping());
  EXPECT_EQ(g->ColumnMoveMode(), 0);
  EXPECT_EQ(g->ColumnCount(), 2) << "the window clears and adds its own columns afterwards";
  struct Value {
    int id;
    QVariant expected;
  };
  const Value values[] = {
      {69, 1},     {97, false}, {96, false}, {98, false}, {85, 1},  {141, true}, {113, true},
      {110, true}, {36, 1200.0f}, {108, true}, {10, 0},   {90, true}, {49, 0},    {145, false},
      {2, 1},      {24, 7},     {26, 0},     {21, 5},     {54, 1},  {92, 0},     {91, 0},
      {3, 3},      {40, true},  {33, 2},     {39, 0},     {38, 0},  {16, false},
  };
  for (const Value& v : values) EXPECT_EQ(g->Property(v.id), v.expected) << "grid property " << v.id;
  EXPECT_EQ(g->Property(1).toUInt(), 0x8000000Cu);
  EXPECT_EQ(g->Property(18).toUInt(), 0xC0FFFFu);
  EXPECT_EQ(g->Property(-544).toInt(), 2);
  EXPECT_EQ(g->Property(-545).toInt(), 0);
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

TEST_F(GridDefaultsTest, SetListDefaultsReportsAMissingGrid) {
  modViews::SetListDefaults(nullptr);
  ASSERT_EQ(sb.errors.reports.size(), 1);
  EXPECT_EQ(sb.errors.reports[0], "modViews.SetListDefaults - Object variable or With block variable not set");
}

TEST_F(GridDefaultsTest, HoveringGivesTheLinkLookAndOnlyOneCellKeepsIt) {
  Window win({{"a.jpg", "OK"}, {"b.jpg", ""}, {"c.jpg", "OK"}});
  grid::SGGrid* g = win.g;
  // The same two strings go through all the calls below. Each hover reads the previous cell from
  // them before storing the new one, so fresh strings would leave the old cell looking like a
  // link.
  QString row, col;
  QPoint p = win.At(1, 0);
  EXPECT_TRUE(modViews::HoverLink(g, p.x(), p.y(), row, col));
  EXPECT_TRUE(win.IsLink(1, 0));
  // The key is the row's id and not its position.
  EXPECT_EQ(row, QString::number(g->Rows().Item(1).Id()));
  EXPECT_EQ(col, "Files");

  // To the neighbour: exactly one link cell.
  p = win.At(1, 1);
  EXPECT_TRUE(modViews::HoverLink(g, p.x(), p.y(), row, col));
  EXPECT_TRUE(win.IsNormal(1, 0));
  EXPECT_TRUE(win.IsLink(1, 1));
  EXPECT_EQ(col, "Status");

  // Onto an empty cell: no link, both keys empty.
  p = win.At(2, 1);
  EXPECT_FALSE(modViews::HoverLink(g, p.x(), p.y(), row, col));
  EXPECT_TRUE(win.IsNormal(1, 1));
  EXPECT_FALSE(win.IsLink(2, 1));
  EXPECT_EQ(row, "");
  EXPECT_EQ(col, "");
  // ...unless the window links empty cells too.
  EXPECT_TRUE(modViews::HoverLink(g, p.x(), p.y(), row, col, true));
  EXPECT_TRUE(win.IsLink(2, 1));

  // Off the cells: cleared.
  EXPECT_FALSE(modViews::HoverLink(g, 490, 290, row, col));
  EXPECT_TRUE(win.IsNormal(2, 1));
  EXPECT_EQ(col, "");
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

TEST_F(GridDefaultsTest, ClearHighlightsPutsTheCellBackAndForgetsIt) {
  Window win({{"a.jpg", "OK"}, {"b.jpg", "OK"}});
  grid::SGGrid* g = win.g;
  const QString id1 = QString::number(g->Rows().Item(1).Id());
  struct Case {
    const char* name;
    QString row, col;
    bool clears;        // the keys become ""
    bool restoresCell;  // the cell at row 1, "Status" gets the normal look
  };
  // The cell is restored only when both keys lead to an existing row and column. Keys that lead
  // nowhere are emptied all the same, but an empty column key ends the call early and even the row
  // key stays.
  const Case cases[] = {
      {"the remembered cell", id1, "Status", true, true},
      {"an empty column key changes nothing", id1, "", false, false},
      {"a row key that is no number", "x1", "Status", true, false},
      {"a column that does not exist", id1, "Missing", true, false},
      {"a row that does not exist", "999999", "Status", true, false},
  };
  for (const Case& c : cases) {
    // Red before the hover: after the clear it is black, whatever it was.
    grid::Style s = win.StyleAt(1, 1);
    s.SetForeColor(0x0000FF);
    s.SetLinkState(grid::sgLinkHover);
    s.Font().SetUnderline(true);
    // Works on copies, because the call changes its arguments and the originals are needed for the
    // comparison.
    QString row = c.row, col = c.col;
    modViews::ClearHighlights(g, row, col);
    EXPECT_EQ(row.isEmpty(), c.clears) << c.name;
    EXPECT_EQ(col.isEmpty(), c.clears || c.col.isEmpty()) << c.name;
    if (!c.clears) {
      EXPECT_EQ(row, c.row) << c.name;
    }
    EXPECT_EQ(win.IsNormal(1, 1), c.restoresCell) << c.name;
  }

  // After the rows were removed: both keys emptied, nothing reported.
  QString row = id1, col = "Files";
  g->SetRowCount(0);
  modViews::ClearHighlights(g, row, col);
  EXPECT_EQ(row, "");
  EXPECT_EQ(col, "");
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

}  // namespace
