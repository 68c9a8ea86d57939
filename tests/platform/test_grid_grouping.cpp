// The grid's grouping and column moves: what the program changes raises no events, what the
// user drags does, and the rows show grouped with a heading row per value.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "platform/grid/GridModel.h"
#include "platform/grid/SGGrid.h"

using grid::GridError;
using grid::SGGrid;

namespace {

// Puts a three-column grid in a real window and drives it with mouse events as a user would. The
// window comes first because it is the grid's parent and deletes it.
struct Fixture {
  QWidget window;
  SGGrid* g;
  // Rows of (name, make, size).
  explicit Fixture(const QVector<QStringList>& rows) {
    window.resize(700, 400);
    g = new SGGrid(&window);
    g->setGeometry(0, 0, 700, 400);
    for (const char* k : {"Name", "Make", "Size"}) g->Columns().Add(k).SetCaption(k);
    g->Columns().Item("Size").SetDataType(grid::sgtNumber);
    g->SetRowCount(int(rows.size()));
    // CellByIndex counts rows from one and columns from zero, so kRows[0] lands in grid row 1.
    for (int r = 0; r < rows.size(); ++r)
      for (int c = 0; c < 3; ++c) g->CellByIndex(r + 1, c).SetValue(rows[r][c]);
    g->SetAllowGrouping(true);
    g->SetColumnMoveMode(2);
    window.show();
    // Header sections and viewports need their final geometry before a test computes points from
    // them. EXPECT is used because a fatal assertion can't return out of a constructor.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  // Walks the shown rows, headings included, and turns a data row back into its grid row:
  // SourceRow counts from zero, CellByIndex from one. Name is looked up by its current position,
  // so moved columns don't change the result.
  QStringList Shown() {
    QStringList out;
    for (int r = 0; r < g->Shown()->rowCount(); ++r) {
      if (g->Shown()->HeadingLevel(r) > 0) out << "# " + g->Shown()->HeadingText(r);
      else out << g->CellByIndex(g->Shown()->SourceRow(r) + 1, g->Columns().Item("Name").Position()).Text();
    }
    return out;
  }
  // Gives the middle of the column's header section in header coordinates. Index counts from one,
  // the header's logical sections from zero, and a logical section is still found after it has
  // been moved.
  QPoint Heading(const QString& key) {
    QHeaderView* h = g->View()->horizontalHeader();
    int l = g->Columns().Item(key).Index() - 1;
    return QPoint(h->sectionViewportPosition(l) + h->sectionSize(l) / 2, h->height() / 2);
  }
  // Moves in four steps so that the drag is under way before the release: from x 10 to 110 it
  // passes 35, 60, 85 and 110. Events all go to the source widget, so both points are in its
  // coordinates, even when the target lies outside it.
  void Drag(QWidget* source, QPoint from, QPoint to) {
    QTest::mousePress(source, Qt::LeftButton, Qt::NoModifier, from);
    for (int k = 1; k <= 4; ++k) QTest::mouseMove(source, from + (to - from) * k / 4);
    QTest::mouseRelease(source, Qt::LeftButton, Qt::NoModifier, to);
  }
  void DragToArea(const QString& key) {
    QWidget* hv = g->View()->horizontalHeader()->viewport();
    QWidget* area = g->GroupArea();
    Drag(hv, Heading(key), hv->mapFromGlobal(area->mapToGlobal(area->rect().center())));
  }
};

// The sizes tell value order from text order: as text "1,024" sorts before "100" and "9", as
// numbers it comes last of the three.
const QVector<QStringList> kRows{{"d.jpg", "Nikon", "1,024"}, {"a.jpg", "Canon", "9"},
                                 {"c.jpg", "Nikon", "?"},     {"b.jpg", "Canon", ""},
                                 {"e.jpg", "", "100"}};

TEST(GridGrouping, ProgramChangesGroupWithoutEvents) {
  Fixture f(kRows);
  SGGrid* g = f.g;
  int before = 0;
  QObject::connect(g, &SGGrid::BeforeGroupChange, [&](int, int, int, int&, int&, int, bool&) { ++before; });
  QSignalSpy after(g, &SGGrid::AfterGroupChange);
  // A spy on a signal it couldn't connect to stays empty, and the check for no events below would
  // then pass without proving anything.
  ASSERT_TRUE(after.isValid());
  g->GroupBy().Add("make", 1, 3, -1, -1);
  ASSERT_EQ(g->GroupBy().Count(), 1);
  EXPECT_EQ(g->GroupBy().Item(1).ColumnKey(), "Make") << "keys compare without regard to case";
  // Within a group the rows keep the grid's order: d.jpg stays before c.jpg. In this text column
  // the empty value comes first.
  EXPECT_EQ(f.Shown(), (QStringList{"# Make: ", "e.jpg", "# Make: Canon", "a.jpg", "b.jpg", "# Make: Nikon", "d.jpg",
                                    "c.jpg"}));
  EXPECT_EQ(g->RowCount(), 5) << "the heading rows are no rows of the grid";
  g->GroupBy().Clear();
  EXPECT_EQ(f.Shown(), (QStringList{"d.jpg", "a.jpg", "c.jpg", "b.jpg", "e.jpg"}));
  EXPECT_THROW(g->GroupBy().Add("Lens"), GridError);
  EXPECT_THROW(g->GroupBy().Item(1), GridError);
  // Covers the grouping, the clearing and the two calls that threw.
  EXPECT_EQ(before, 0);
  EXPECT_EQ(after.size(), 0);

  // Numbers group by value: the digit grouping read, "?" and empty after the numbers.
  g->GroupBy().Add("Size");
  EXPECT_EQ(f.Shown(), (QStringList{"# Size: 9", "a.jpg", "# Size: 100", "e.jpg", "# Size: 1,024", "d.jpg",
                                    "# Size: ?", "c.jpg", "# Size: ", "b.jpg"}));
}

TEST(GridGrouping, HitTestAndRefreshFollowTheShownRows) {
  Fixture f(kRows);
  SGGrid* g = f.g;
  g->GroupBy().Add("Make");
  QTableView* v = g->View();
  // Shown row 3 is "a.jpg" (the grid's row 2) under "Make: Canon" at shown row 2.
  QPoint cell = v->viewport()->mapTo(g, v->visualRect(v->model()->index(3, 0)).center());
  ASSERT_EQ(g->HitTest(cell.x(), cell.y()), grid::sgHitCell);
  // No mouse event was sent: the row comes from the HitTest call before it, and is the grid's row,
  // not shown row 3.
  EXPECT_EQ(g->MouseRow(), 2);
  EXPECT_EQ(g->CellByIndex(g->MouseRow(), g->MouseCol()).Text(), "a.jpg");
  QPoint heading = v->viewport()->mapTo(g, v->visualRect(v->model()->index(2, 0)).center());
  EXPECT_EQ(g->HitTest(heading.x(), heading.y()), grid::sgHitNothing) << "a group heading row is no cell";
  EXPECT_NO_THROW(g->RefreshCell(2, 0));
  // A changed value moves its row to its new group.
  g->CellByIndex(2, 1).SetValue("Nikon");
  // a.jpg is grid row 2, so it goes between d.jpg (row 1) and c.jpg (row 3), not to the end of its
  // new group.
  EXPECT_EQ(f.Shown(), (QStringList{"# Make: ", "e.jpg", "# Make: Canon", "b.jpg", "# Make: Nikon", "d.jpg", "a.jpg",
                                    "c.jpg"}));
  // Rows appended while grouped show too; clearing the columns ends the grouping.
  g->SetRowCount(6);
  // Six rows and three headings: the new row's empty Make joins e.jpg's group and needs no heading
  // of its own.
  EXPECT_EQ(g->Shown()->rowCount(), 9);
  g->Columns().Clear();
  EXPECT_EQ(g->GroupBy().Count(), 0);
}

TEST(GridGrouping, UserDragsRaiseTheEventsAndMayBeRefused) {
  Fixture f(kRows);
  SGGrid* g = f.g;
  QVector<QList<int>> before;
  bool refuseSecond = true;
  QObject::connect(g, &SGGrid::BeforeGroupChange,
                   [&](int kind, int, int level, int& a, int& b, int, bool& cancel) {
                     // Recorded before the handler writes to a and b, so the list holds what the
                     // grid proposed, not the handler's answer.
                     before.push_back({kind, level, a, b});
                     if (kind == 1) {
                       a = grid::sgSortDescending;
                       b = 3;
                     }
                     if (level > 1 && refuseSecond) cancel = true;
                   });
  QSignalSpy after(g, &SGGrid::AfterGroupChange);
  f.DragToArea("Make");
  ASSERT_EQ(after.size(), 1);
  EXPECT_EQ(after[0], (QList<QVariant>{1, 1}));
  ASSERT_EQ(before.size(), 1);
  EXPECT_EQ(before[0], (QList<int>{1, 1, 1, 3}));
  // In ascending order the empty make would come first, as it does when the program groups.
  EXPECT_EQ(f.Shown().first(), "# Make: Nikon") << "the handler's options order the groups (descending)";

  f.DragToArea("Size");
  EXPECT_EQ(before.size(), 2u);
  EXPECT_EQ(before[1][1], 2) << "the second level is asked for";
  EXPECT_EQ(g->GroupBy().Count(), 1) << "and refused";
  EXPECT_EQ(after.size(), 1);

  // The grouping box dragged out of the area ends the grouping: Index is the column's.
  QWidget* area = g->GroupArea();
  QPoint box;
  for (QObject* o : area->children())
    if (auto* l = qobject_cast<QLabel*>(o); l && l->isVisible() && l->frameShape() == QFrame::Panel) box = l->geometry().center();
  // A default QPoint is null, so this stops the test if no visible box was found, rather than
  // dragging from the area's corner.
  ASSERT_FALSE(box.isNull());
  QWidget* vp = g->View()->viewport();
  f.Drag(area, box, area->mapFromGlobal(vp->mapToGlobal(vp->rect().center())));
  ASSERT_EQ(after.size(), 2);
  EXPECT_EQ(after[1], (QList<QVariant>{2, 2}));
  EXPECT_EQ(g->GroupBy().Count(), 0);
}

TEST(GridGrouping, OnlyTheUsersColumnMovesRaiseColMove) {
  Fixture f(kRows);
  SGGrid* g = f.g;
  QSignalSpy moves(g, &SGGrid::ColMove);
  // A position put by the program exchanges the two columns and raises nothing.
  g->Columns().Item("Size").SetPosition(0);
  EXPECT_EQ(g->Columns().Item("Size").Position(), 0);
  EXPECT_EQ(g->Columns().Item("Name").Position(), 2);
  EXPECT_EQ(g->Columns().Item("Make").Position(), 1);
  EXPECT_EQ(moves.size(), 0);
  // A drag moves the column in between the others.
  f.Drag(g->View()->horizontalHeader()->viewport(), f.Heading("Name"), f.Heading("Size"));
  // Name is put in before Size and the others shift by one: Size, Make, Name becomes Name, Size,
  // Make. An exchange would have left Make in the middle.
  ASSERT_EQ(moves.size(), 1);
  EXPECT_EQ(g->Columns().Item("Name").Position(), 0);
  EXPECT_EQ(g->Columns().Item("Size").Position(), 1);
  EXPECT_EQ(g->Columns().Item("Make").Position(), 2);
  // With moves switched off a drag moves nothing.
  g->SetColumnMoveMode(0);
  f.Drag(g->View()->horizontalHeader()->viewport(), f.Heading("Make"), f.Heading("Name"));
  EXPECT_EQ(moves.size(), 1);
  EXPECT_EQ(g->Columns().Item("Make").Position(), 2);
}

}  // namespace

namespace {

// Which texts of a number column are numbers, and their values.
TEST(GridGrouping, NumberCellsReadPlainAndGroupedDecimals) {
  struct Case {
    const char* text;
    bool number;
    double value;
  };
  // One to three digits may stand before the first comma and exactly three after each, so
  // "1234,567" and "1,2345" fail. A sign and outer spaces are accepted; a point may end the number
  // but not begin it.
  const Case cases[] = {{"1,234", true, 1234},      {"12,345,678.5", true, 12345678.5}, {" 42 ", true, 42},
                        {"-3.5", true, -3.5},       {"+1", true, 1},                   {"12.", true, 12},
                        {"12,34", false, 0},        {"1,2345", false, 0},              {",123", false, 0},
                        {"1234,567", false, 0},     {"1.2.3", false, 0},               {"f/2.8", false, 0},
                        {"?", false, 0},            {"", false, 0},                    {".5", false, 0}};
  for (const Case& c : cases) {
    // No case expects -1, so a text accepted without its value being written fails the comparison.
    double v = -1;
    EXPECT_EQ(grid::GridModel::NumberOf(QString(c.text), &v), c.number) << c.text;
    if (c.number) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
}

}  // namespace
