/*
 * Drives the grid widget through its handles for columns, rows, cells and styles, and through the
 * Qt view and model beneath it, and checks that the two agree. Most tests build a Fixture, change
 * the grid and then read back texts, identifiers, positions or pixels. Counting differs by call:
 * CellByIndex takes rows from 1 and column positions from 0, Columns().Item takes the order of
 * adding from 1, and the Qt model takes rows and columns from 0. Row identifiers and handles have
 * to survive moves and sorts, while a handle whose row, column or grid is gone throws GridError.
 * The painting tests read the live viewport, so the window must be on screen first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "platform/grid/GridModel.h"
#include "platform/grid/SGGrid.h"
#include "support/PaintCounter.h"

using grid::GridError;
using grid::SGGrid;

namespace {

// A shown grid with columns "Name" and "Size" and the given names, one row each.
struct Fixture {
  // The window is the grid's parent and destroys it, so a test must not delete g itself.
  QWidget window;
  SGGrid* g;
  explicit Fixture(const QStringList& names = {}) {
    window.resize(500, 300);
    g = new SGGrid(&window);
    g->setGeometry(0, 0, 500, 300);
    auto name = g->Columns().Add("Name");
    name.SetCaption("Files To Rename");
    auto size = g->Columns().Add("Size");
    size.SetCaption("Size");
    size.SetDataType(grid::sgtNumber);
    for (const QString& n : names) {
      // The row count grows by one first, and the new row is then the one at RowCount(), as rows
      // count from 1.
      g->SetRowCount(g->RowCount() + 1);
      g->CellByIndex(g->RowCount(), name.Position()).SetValue(n);
    }
    window.show();
    // Hit tests, paint counts and grabs need a window that is really exposed. ASSERT_TRUE returns
    // from its function and cannot stand in a constructor, so a failure is recorded here and the
    // test goes on.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  // Reads the texts at one position from top to bottom, in the order the rows have now, so a sort
  // or a removal shows in the result.
  QStringList Column(int position) {
    QStringList out;
    for (int r = 1; r <= g->RowCount(); ++r) out << g->CellByIndex(r, position).Text();
    return out;
  }
  // The middle of a cell in the grid's coordinates.
  QPoint CellPoint(int row, int position) {
    QTableView* v = g->View();
    // A position is where a column stands on screen, a logical index is its column in the model.
    // The two part once a column is moved, so the header translates before the model is asked.
    int logical = v->horizontalHeader()->logicalIndex(position);
    QRect r = v->visualRect(v->model()->index(row - 1, logical));
    // visualRect answers in the viewport's coordinates, which do not count the headings above it;
    // HitTest and the mouse signals use the grid's own.
    return v->viewport()->mapTo(g, r.center());
  }
};

// A text given to Item is matched as a key, a number counts from 1 in the order of adding, and
// ItemAt counts positions from 0. Item(2) and ItemAt(1) are therefore the same column until one is
// moved.
TEST(Grid, ColumnsAreFoundByKeyAndCellsByKeyOrPosition) {
  Fixture f({"b.jpg", "a.jpg"});
  SGGrid* g = f.g;
  EXPECT_EQ(g->Columns().Count(), 2);
  EXPECT_EQ(g->ColumnCount(), 2);
  EXPECT_EQ(g->Columns().Item("name").Caption(), "Files To Rename") << "keys match without regard to case";
  EXPECT_EQ(g->Columns().Item(2).Key(), "Size");
  EXPECT_EQ(g->Columns().ItemAt(1).Key(), "Size");
  // Keys that differ only in case are duplicates, and a duplicate is refused.
  EXPECT_THROW(g->Columns().Add("NAME"), GridError);
  EXPECT_THROW(g->Columns().Item("Missing"), GridError);
  EXPECT_THROW(g->Columns().Item(3), GridError);

  const int id2 = g->Rows().Item(2).Id();
  EXPECT_EQ(g->CellByKey(id2, "Name").Text(), "a.jpg");
  EXPECT_EQ(g->CellByKey(id2, "Name").Row().Index(), 2);
  EXPECT_EQ(g->CellByKey(id2, "Size").Column().Position(), 1);
  EXPECT_THROW(g->CellByKey(id2, "Missing"), GridError);
  EXPECT_THROW(g->CellByKey(id2 + 1000, "Name"), GridError);
  // With two rows and two columns the valid rows are 1 and 2 and the valid positions 0 and 1.
  // These three calls step just outside: row 0, row 3 and position 2.
  EXPECT_THROW(g->CellByIndex(0, 0), GridError);
  EXPECT_THROW(g->CellByIndex(3, 0), GridError);
  EXPECT_THROW(g->CellByIndex(1, 2), GridError);

  // Columns made again in another order: the keys asked for before find the new columns.
  g->Columns().Clear();
  g->Columns().Add("Size").SetCaption("Bytes");
  // "Name" was found before the columns were cleared. It must throw while no such column exists,
  // so a remembered lookup may not outlive its column.
  EXPECT_THROW(g->Columns().Item("Name"), GridError);
  g->Columns().Add("Name").SetCaption("Names");
  EXPECT_EQ(g->Columns().Item("name").Caption(), "Names");
  EXPECT_EQ(g->Columns().Item("Size").Caption(), "Bytes");
  EXPECT_EQ(g->Columns().Item("Name").Position(), 1);
}

// Value gives back the variant as it was put, while Text gives the shown form: no value reads as
// an empty text, true as "True", and markup stays as literal characters.
TEST(Grid, ValuesTextsAndStylesReadBackExactlyAsPut) {
  Fixture f({"x.jpg"});
  SGGrid* g = f.g;
  grid::Cell c = g->CellByIndex(1, 0);
  struct V {
    QVariant value;
    QString text;
  };
  for (const V& v : {V{QVariant(), ""}, V{QString("IMG <b>1</b>.jpg"), "IMG <b>1</b>.jpg"}, V{true, "True"},
                     V{false, "False"}, V{42, "42"}, V{1.5, "1.5"}}) {
    c.SetValue(v.value);
    EXPECT_EQ(c.Value(), v.value);
    EXPECT_EQ(c.Text(), v.text);
  }
  // The values with the top bit set, such as 0x8000000F, must read back as they are and not turned
  // into a plain colour.
  for (uint32_t ole : {0x80FFFFu, 0xFF0000u, 0u, 0x8000000Fu, 0xC0FFFFu}) {
    c.Style().SetForeColor(ole);
    // Flipping the low 24 bits makes the two colours differ in every round (0x80FFFF goes with
    // 0x7F0000), so a setter that wrote to the other colour would be noticed.
    c.Style().SetBackColor(ole ^ 0xFFFFFFu);
    EXPECT_EQ(c.Style().ForeColor(), ole);
    EXPECT_EQ(c.Style().BackColor(), ole ^ 0xFFFFFFu);
  }
  c.Style().SetLinkState(grid::sgLinkHover);
  c.Style().Font().SetUnderline(true);
  EXPECT_EQ(c.Style().LinkState(), grid::sgLinkHover);
  EXPECT_TRUE(c.Style().Font().Underline());
  // Another cell keeps its own look.
  EXPECT_FALSE(g->CellByIndex(1, 1).Style().Font().Underline());
  auto heading = g->Columns().Item("Name").HeadingStyle();
  heading.SetBackColor(0x8000000F);
  EXPECT_EQ(g->Columns().Item("Name").HeadingStyle().BackColor(), 0x8000000Fu);

  // What the view draws follows the style: blue &HFF0000 is RGB(0, 0, 255).
  c.Style().SetForeColor(0xFF0000);
  // The model counts from 0, so this is the cell that CellByIndex(1, 0) names.
  QModelIndex i = g->Model()->index(0, 0);
  EXPECT_EQ(g->Model()->data(i, Qt::ForegroundRole).value<QBrush>().color(), QColor(0, 0, 255));
  EXPECT_TRUE(g->Model()->data(i, Qt::FontRole).value<QFont>().underline());
}

TEST(Grid, RowsKeepTheirIdentifiersAndRemovedRowsAreGone) {
  Fixture f({"a", "b", "c"});
  SGGrid* g = f.g;
  QList<int> ids;
  for (int r = 1; r <= 3; ++r) ids << g->Rows().Item(r).Id();
  EXPECT_EQ(QSet<int>(ids.begin(), ids.end()).size(), 3);
  // The handle is taken while "b" is the second row; removing the first row then moves it up to
  // index 1.
  grid::Cell b = g->CellByKey(ids[1], "Name");
  g->Rows().Remove(ids[0]);
  EXPECT_EQ(g->RowCount(), 2);
  EXPECT_EQ(b.Text(), "b") << "a cell handle follows its row";
  EXPECT_EQ(b.Row().Index(), 1);
  EXPECT_THROW(g->CellByKey(ids[0], "Name"), GridError);

  g->SetRowCount(g->RowCount() + 1);
  EXPECT_EQ(g->CellByIndex(3, 0).Text(), "") << "an appended row is empty";
  EXPECT_FALSE(ids.contains(g->Rows().Item(3).Id())) << "identifiers are never given again";

  // Shrinking drops rows from the end: of "b", "c" and the empty row only "b" is left, and the
  // identifier of "c" stops answering.
  g->SetRowCount(1);
  EXPECT_EQ(f.Column(0), QStringList{"b"});
  EXPECT_THROW(g->CellByKey(ids[2], "Name"), GridError);
  g->SetRowCount(0);
  EXPECT_EQ(g->RowCount(), 0);
  // With its row gone the handle throws, instead of reading whatever row might stand in that place
  // later.
  EXPECT_THROW(b.Text(), GridError);
  EXPECT_THROW(g->SetRowCount(-1), GridError);
}

// Rows appended one at a time (a listing) or in blocks, between removals, sorts and a shrink:
// every row identifier still finds its own row.
TEST(Grid, EveryRowIsFoundByItsIdentifierWhileRowsComeAndGo) {
  Fixture f;
  SGGrid* g = f.g;
  // This number runs on through all the steps, so no two appended rows have the same text and a
  // lookup that lands on the wrong row shows.
  int next = 0;
  auto append = [&](int count) {
    // Taken before the count grows, so that the loop fills the new rows and leaves the old ones
    // alone.
    const int first = g->RowCount() + 1;
    g->SetRowCount(g->RowCount() + count);
    for (int r = first; r <= g->RowCount(); ++r) g->CellByIndex(r, 0).SetValue(QString("row %1").arg(next++));
  };
  auto check = [&](const char* step) {
    QSet<int> seen;
    for (int r = 1; r <= g->RowCount(); ++r) {
      const int id = g->Rows().Item(r).Id();
      EXPECT_FALSE(seen.contains(id)) << step;
      seen.insert(id);
      // Goes from index to identifier and back again. A lookup table left stale by a removal, a
      // sort or a shrink would give another index than r, or throw.
      EXPECT_EQ(g->CellByKey(id, "Name").Row().Index(), r) << step << " row " << r;
      EXPECT_EQ(g->CellByKey(id, "Name").Text(), g->CellByIndex(r, 0).Text()) << step << " row " << r;
    }
  };
  // The steps run in this order on one grid, each on the rows the last one left. The row counts
  // after them are 40, 65, 64, 69, 69, 72, 30 and 34.
  const struct {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"one at a time", [&] { for (int i = 0; i < 40; ++i) append(1); }},
      {"a block", [&] { append(25); }},
      {"a row removed in the middle", [&] { g->Rows().Remove(g->Rows().Item(20).Id()); }},
      {"appended after a removal", [&] { for (int i = 0; i < 5; ++i) append(1); }},
      {"sorted", [&] { g->SortColumn(-1, -1, "Name", grid::sgSortDescending); }},
      {"appended after a sort", [&] { append(3); }},
      {"shrunk", [&] { g->SetRowCount(30); }},
      {"appended after shrinking", [&] { for (int i = 0; i < 4; ++i) append(1); }},
  };
  for (const auto& step : steps) {
    step.change();
    check(step.what);
  }
  EXPECT_EQ(g->RowCount(), 34);
}

// The numbers of a number column (sorting, export): plain decimals and commas grouping by three,
// read to the nearest double; every other text is no number.
TEST(Grid, NumberTextsArePlainOrGroupedDecimals) {
  // Once a text has a comma, its first group holds one to three digits and each later group
  // exactly three: "1,234" passes, "1,23" and "1234,567" do not. Spaces around a number are
  // accepted but not inside it, and exponents, hexadecimal and digits beyond ASCII are refused.
  const struct {
    const char* text;
    bool number;
    double value;
  } cases[] = {
      {"1234", true, 1234},          {"1,234", true, 1234},         {"12,345,678.5", true, 12345678.5},
      {"+5", true, 5},               {"-0.25", true, -0.25},        {" 42 ", true, 42},
      {"0.1", true, 0.1},            {"3.14159265358979", true, 3.14159265358979},
      {"1,23", false, 0},            {"1234,567", false, 0},        {",123", false, 0},
      {"1,2345", false, 0},          {"?", false, 0},               {"f/2.8", false, 0},
      {"", false, 0},                {"1e5", false, 0},             {"-", false, 0},
      {"\u0661\u0662", false, 0},  {"12 34", false, 0},           {"0x10", false, 0},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    // No case expects -1, so a call that reports success without storing a number is caught.
    double n = -1;
    EXPECT_EQ(grid::GridModel::NumberOf(QVariant(text), &n), c.number) << c.text;
    if (c.number) {
      EXPECT_EQ(n, c.value) << c.text;
    }
    double m = -1;
    // The form that is also handed the text must come to the same answer as the one that takes the
    // value alone.
    EXPECT_EQ(grid::GridModel::NumberOf(QVariant(text), text, &m), c.number) << c.text;
    if (c.number) {
      EXPECT_EQ(m, c.value) << c.text;
    }
  }
  double n = 0;
  // A value already held as a double counts as a number as well, not only a text.
  EXPECT_TRUE(grid::GridModel::NumberOf(QVariant(2.5), &n));
  EXPECT_EQ(n, 2.5);
}

TEST(Grid, SortByAColumnAsItsDataTypeSays) {
  Fixture f({"b.jpg", "A.jpg", "c.jpg", "a.jpg", ""});
  SGGrid* g = f.g;
  const QStringList sizes{"10", "9", "10", "100", ""};
  for (int r = 1; r <= 5; ++r) g->CellByIndex(r, 1).SetValue(sizes[r - 1]);
  // Taken before the sorts, to show later that the identifier goes with the row and not with the
  // place.
  const int idOfC = g->Rows().Item(3).Id();
  // Bounds of -1 and -1 sort all the rows. Names compare without regard to case first, and the
  // capital decides between "A.jpg" and "a.jpg", so those two are not equal cells and change
  // places when the direction does.
  g->SortColumn(-1, -1, "Name", grid::sgSortAscending, grid::sgSortByDataType);
  EXPECT_EQ(f.Column(0), (QStringList{"", "A.jpg", "a.jpg", "b.jpg", "c.jpg"}));
  EXPECT_EQ(g->Rows().Item(5).Id(), idOfC) << "rows keep their identifiers when they move";
  EXPECT_EQ(g->CellByKey(idOfC, "Size").Text(), "10");

  g->SortColumn(-1, -1, "Size", grid::sgSortAscending, grid::sgSortByDataType);
  EXPECT_EQ(f.Column(1), (QStringList{"9", "10", "10", "100", ""})) << "numbers compare as numbers, empty last";
  EXPECT_EQ(f.Column(0).mid(1, 2), (QStringList{"b.jpg", "c.jpg"})) << "equal cells keep their order";
  // This puts "c.jpg" above "b.jpg". Both have size 10, so the next sort by size must leave them
  // in that order, the reverse of the first time; a sort that broke ties by name would fail one of
  // the two checks.
  g->SortColumn(-1, -1, "Name", grid::sgSortDescending, grid::sgSortByDataType);
  EXPECT_EQ(f.Column(0), (QStringList{"c.jpg", "b.jpg", "a.jpg", "A.jpg", ""}));
  g->SortColumn(-1, -1, "Size", grid::sgSortAscending, grid::sgSortByDataType);
  EXPECT_EQ(f.Column(0).mid(1, 2), (QStringList{"c.jpg", "b.jpg"})) << "equal cells keep their order";

  // Only the rows asked for move.
  ASSERT_EQ(f.Column(0), (QStringList{"A.jpg", "c.jpg", "b.jpg", "a.jpg", ""}));
  // Both bounds are included, so rows 2 to 4 are put in order. The empty name in row 5 would come
  // first in a sort of the whole grid, but here it stays last.
  g->SortColumn(2, 4, "Name", grid::sgSortAscending, grid::sgSortByDataType);
  EXPECT_EQ(f.Column(0), (QStringList{"A.jpg", "a.jpg", "b.jpg", "c.jpg", ""}));
  EXPECT_THROW(g->SortColumn(-1, -1, "Missing", 1, 3), GridError);
}

// A sort orders the rows as the cells' pairwise comparison says, in every data type and both
// directions, keeping equal cells in their order: numbers, texts that are no numbers, dates in
// their forms and values of other kinds mixed in one column.
TEST(Grid, SortAgreesWithTheCellComparisonInEveryDataType) {
  const QVariantList values{QVariant("10"), QVariant("b"), QVariant(), QVariant(2.5), QVariant("B"),
                            QVariant("2024:03:01 10:00:00"), QVariant(QDate(2023, 1, 2)), QVariant("?"),
                            QVariant("9"), QVariant(true), QVariant("2023-01-02"), QVariant(""), QVariant("10"),
                            QVariant(QDateTime(QDate(2024, 3, 1), QTime(9, 0))), QVariant("b")};
  // Each pairing of type and direction gets a new grid, so every sort starts from the order of the
  // list and not from the result of the last one.
  for (const int type : {grid::sgtText, grid::sgtNumber, grid::sgtDate}) {
    for (const bool descending : {false, true}) {
      QStringList names;
      // A row's name is its place in the list, so the Name column read after the sort spells out
      // the order the rows were put in.
      for (int i = 0; i < values.size(); ++i) names << QString::number(i);
      Fixture f(names);
      SGGrid* g = f.g;
      g->Columns().Item("Size").SetDataType(type);
      for (int r = 1; r <= values.size(); ++r) g->CellByIndex(r, 1).SetValue(values[r - 1]);
      std::vector<int> expected(values.size());
      for (int i = 0; i < int(values.size()); ++i) expected[i] = i;
      // The comparison is turned round for descending, not the finished list, so equal cells such
      // as the two "10" texts at 0 and 12 keep their order both ways. std::stable_sort needs a
      // consistent ordering, so Compare has to give one across mixed kinds of value too.
      std::stable_sort(expected.begin(), expected.end(), [&](int x, int y) {
        const int c = grid::GridModel::Compare(values[x], values[y], type);
        return descending ? c > 0 : c < 0;
      });
      g->SortColumn(-1, -1, "Size", descending ? grid::sgSortDescending : grid::sgSortAscending,
                    grid::sgSortByDataType);
      QStringList want;
      for (const int i : expected) want << QString::number(i);
      EXPECT_EQ(f.Column(0), want) << "type " << type << (descending ? " descending" : " ascending");
    }
  }
}

// Rows that are already in the order asked for stay where they are, equal cells included; one
// row out of place still moves, and the other direction reverses them.
TEST(Grid, RowsAlreadyInOrderStayWhereTheyAre) {
  struct Case {
    const char* what;
    QStringList names;
    bool descending;
    std::vector<int> order;  // the rows (by their first position) in the order the sort leaves
  };
  // Ascending rows asked for in descending order give 3, 1, 2, 0 and not 3, 2, 1, 0: the two
  // "b.jpg" rows are equal, so they keep their order while the rows around them change places.
  const Case cases[] = {
      {"in order", {"a.jpg", "b.jpg", "b.jpg", "c.jpg"}, false, {0, 1, 2, 3}},
      {"equal but for case, the capital first", {"A.jpg", "a.jpg", "b.jpg"}, false, {0, 1, 2}},
      {"the last out of place", {"b.jpg", "c.jpg", "d.jpg", "a.jpg"}, false, {3, 0, 1, 2}},
      {"the first out of place", {"d.jpg", "a.jpg", "b.jpg", "c.jpg"}, false, {1, 2, 3, 0}},
      {"in descending order", {"c.jpg", "b.jpg", "b.jpg", "a.jpg"}, true, {0, 1, 2, 3}},
      {"ascending, asked descending", {"a.jpg", "b.jpg", "b.jpg", "c.jpg"}, true, {3, 1, 2, 0}},
      {"empty names first", {"", "", "a.jpg"}, false, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    Fixture f(c.names);
    // The identifiers before the sort, so that a row's place in this list is its first position.
    std::vector<int> ids;
    for (int r = 1; r <= f.g->RowCount(); ++r) ids.push_back(f.g->Rows().Item(r).Id());
    f.g->SortColumn(-1, -1, "Name", c.descending ? grid::sgSortDescending : grid::sgSortAscending,
                    grid::sgSortByDataType);
    // Turns each sorted row's identifier back into its first position. An identifier that is not
    // in the list would give ids.size(), which none of the expected orders holds.
    std::vector<int> got;
    for (int r = 1; r <= f.g->RowCount(); ++r)
      got.push_back(int(std::find(ids.begin(), ids.end(), f.g->Rows().Item(r).Id()) - ids.begin()));
    EXPECT_EQ(got, c.order) << c.what;
    // Each row is still found by its identifier where it now stands.
    for (int r = 1; r <= f.g->RowCount(); ++r)
      EXPECT_EQ(f.g->CellByKey(f.g->Rows().Item(r).Id(), "Name").Text(), f.Column(0)[r - 1]) << c.what;
  }
}

TEST(Grid, ColumnsMoveHideAndFitTheirContents) {
  Fixture f({"a-rather-long-file-name-that-needs-room.jpg"});
  SGGrid* g = f.g;
  auto size = g->Columns().Item("Size");
  // Moves "Size" in front of "Name". Positions change for both columns, but Index still tells the
  // order of adding.
  size.SetPosition(0);
  EXPECT_EQ(size.Position(), 0);
  EXPECT_EQ(g->Columns().Item("Name").Position(), 1);
  EXPECT_EQ(size.Index(), 2) << "the order of adding does not change";
  EXPECT_EQ(g->Columns().ItemAt(0).Key(), "Size");
  EXPECT_EQ(g->CellByIndex(1, 1).Text(), "a-rather-long-file-name-that-needs-room.jpg");
  // Two columns have the positions 0 and 1, so 2 is out of range.
  EXPECT_THROW(size.SetPosition(2), GridError);

  size.SetHidden(true);
  EXPECT_TRUE(size.Hidden());
  size.SetHidden(false);

  auto name = g->Columns().Item("Name");
  g->View()->setColumnWidth(1, 20);
  // Takes the first and the last position, both included.
  g->AutoSizeColumns(0, g->Columns().Count() - 1);
  // The width must be more than the bare text's advance, as a cell also needs some room around its
  // text.
  EXPECT_GT(name.Width(), QFontMetrics(g->View()->font()).horizontalAdvance(g->CellByIndex(1, 1).Text()));

  g->Columns().Clear();
  EXPECT_EQ(g->ColumnCount(), 0);
  // The handle was taken before the columns were cleared, and it throws as its column no longer
  // exists.
  EXPECT_THROW(name.Caption(), GridError);
  EXPECT_EQ(g->RowCount(), 1) << "clearing columns keeps the rows";
}

TEST(Grid, HitTestNamesTheCellUnderThePointer) {
  Fixture f({"a.jpg", "b.jpg", "c.jpg"});
  SGGrid* g = f.g;
  g->SetGridCaption("Rename");
  // Lets any layout that the new caption asked for take place before points are worked out from
  // it.
  QApplication::processEvents();
  // With the columns swapped, position and order of adding differ, so a hit test that answered
  // with the wrong one of them would name "Size" where the pointer is over "Name".
  g->Columns().Item("Size").SetPosition(0);

  QPoint p = f.CellPoint(2, 1);
  // HitTest returns what kind of place it is and leaves the row and column in MouseRow and
  // MouseCol, so those must be read before the next HitTest.
  EXPECT_EQ(g->HitTest(p.x(), p.y()), grid::sgHitCell);
  EXPECT_EQ(g->MouseRow(), 2);
  EXPECT_EQ(g->MouseCol(), 1);
  EXPECT_EQ(g->Columns().ItemAt(g->MouseCol()).Key(), "Name");

  QHeaderView* h = g->View()->horizontalHeader();
  // A point 3 pixels inside the heading at position 1, mapped from the header's coordinates to the
  // grid's.
  QPoint hp = h->viewport()->mapTo(g, QPoint(h->sectionViewportPosition(h->logicalIndex(1)) + 3, h->height() / 2));
  EXPECT_EQ(g->HitTest(hp.x(), hp.y()), grid::sgHitHeading);
  // A heading answers with row 0, which no data row has, and a point on nothing answers with -1.
  EXPECT_EQ(g->MouseRow(), 0);
  EXPECT_EQ(g->MouseCol(), 1);

  EXPECT_EQ(g->HitTest(5, 3), grid::sgHitCaption);
  EXPECT_EQ(g->HitTest(480, 280), grid::sgHitNothing) << "below the last row";
  EXPECT_EQ(g->MouseRow(), -1);
  EXPECT_EQ(g->HitTest(-5, 10), grid::sgHitNothing);

  // Row 3 is the last one and is accepted; row 4 is past the end and is refused.
  EXPECT_NO_THROW(g->RefreshCell(3, 1));
  EXPECT_THROW(g->RefreshCell(4, 0), GridError);
}

TEST(Grid, MouseEventsCarryButtonShiftAndTheGridPosition) {
  Fixture f({"a.jpg"});
  SGGrid* g = f.g;
  QSignalSpy moves(g, &SGGrid::MouseMove);
  QSignalSpy ups(g, &SGGrid::MouseUp);
  QSignalSpy downs(g, &SGGrid::MouseDown);
  QPoint p = f.CellPoint(1, 0);
  QWidget* vp = g->View()->viewport();
  QPoint local = vp->mapFrom(g, p);
  // Built by hand because QTest::mouseMove takes no modifiers, and Shift has to be held here.
  QMouseEvent move(QEvent::MouseMove, local, vp->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::ShiftModifier);
  QApplication::sendEvent(vp, &move);
  ASSERT_EQ(moves.size(), 1);
  // The arguments are button, shift state, x and y: no button is 0 and Shift is 1. In the release
  // below the right button is 2 and Control is 2. The event went to the viewport, yet the position
  // is in the grid's coordinates.
  EXPECT_EQ(moves[0], (QList<QVariant>{0, 1, p.x(), p.y()}));
  QTest::mousePress(vp, Qt::RightButton, Qt::ControlModifier, local);
  QTest::mouseRelease(vp, Qt::RightButton, Qt::ControlModifier, local);
  ASSERT_EQ(downs.size(), 1);
  ASSERT_EQ(ups.size(), 1);
  EXPECT_EQ(ups[0], (QList<QVariant>{2, 2, p.x(), p.y()}));
  // The position carried by the signal can be handed to HitTest as it is, with no mapping between.
  EXPECT_EQ(g->HitTest(ups[0][2].toInt(), ups[0][3].toInt()), grid::sgHitCell);
}

TEST(Grid, ScrollByLargeNegativeCountsShowsTheFirstRowAndColumn) {
  QStringList many;
  for (int i = 0; i < 200; ++i) many << QString("file%1.jpg").arg(i);
  Fixture f(many);
  SGGrid* g = f.g;
  QScrollBar* v = g->View()->verticalScrollBar();
  // Without anything to scroll, every check below for the value 0 would pass for the wrong reason.
  ASSERT_GT(v->maximum(), 0);
  g->ScrollBy(150, 0);
  EXPECT_GT(v->value(), 0);
  // Counts far beyond the start stop at the first row and column.
  g->ScrollBy(-g->RowExtent(), -1000);
  g->ScrollBy(-g->ColumnCount(), -1000);
  EXPECT_EQ(v->value(), 0);
  EXPECT_EQ(g->View()->horizontalScrollBar()->value(), 0);
  // The extremes of int stop at the two ends as well, so a caller can pass them without knowing
  // how many rows there are.
  g->ScrollBy(INT_MAX, INT_MAX);
  EXPECT_EQ(v->value(), v->maximum());
  g->ScrollBy(INT_MIN, INT_MIN);
  EXPECT_EQ(v->value(), 0);
}

TEST(Grid, CheckBoxCellsToggleOnlyWhenTheGridAllowsEdits) {
  Fixture f({"/photos/"});
  SGGrid* g = f.g;
  auto remove = g->Columns().Add("Remove");
  remove.SetEditor(grid::sgEditorCheckBox);
  remove.SetReadOnly(false);
  grid::Cell c = g->CellByKey(g->Rows().Item(1).Id(), "Remove");
  // Setting a value from code works although the grid does not allow edits yet; that switch
  // governs changes coming through the model.
  c.SetValue(false);
  // Index counts from 1 in the order of adding and the model's columns count from 0, hence the
  // subtraction.
  QModelIndex i = g->Model()->index(0, remove.Index() - 1);
  // An edit needs both the grid's permission and a column that is not read-only. Here the column
  // is writable but the grid still refuses, so setData returns false and the value stays.
  EXPECT_FALSE(g->Model()->setData(i, Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(c.Value(), QVariant(false));
  // Setting the property by its number reaches the same switch that AllowEdit() reads.
  g->SetProperty(grid::dispid::AllowEdit, true);
  EXPECT_TRUE(g->AllowEdit());
  EXPECT_TRUE(g->Model()->setData(i, Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(c.Value(), QVariant(true));
  EXPECT_EQ(c.Text(), "True");
  remove.SetReadOnly(true);
  // The other half of the rule: the grid allows edits now, but the column is read-only.
  EXPECT_FALSE(g->Model()->setData(i, Qt::Unchecked, Qt::CheckStateRole));
}

TEST(Grid, HandlesOfADestroyedGridFailInsteadOfCrashing) {
  // Made without a parent, so that it can be deleted here while handles to it are still in scope.
  auto* g = new SGGrid();
  g->Columns().Add("Name");
  g->SetRowCount(1);
  grid::Cell c = g->CellByIndex(1, 0);
  grid::Column col = g->Columns().Item("Name");
  delete g;
  // The handles have to notice that the grid is gone and throw, as following a pointer to it would
  // be undefined behaviour. A style reached through a cell is held to the same.
  EXPECT_THROW(c.Text(), GridError);
  EXPECT_THROW(c.Style().ForeColor(), GridError);
  EXPECT_THROW(col.Key(), GridError);
}

TEST(Grid, AlignDocksTheGridInItsContainer) {
  QWidget w;
  w.resize(400, 300);
  auto* g = new SGGrid(&w);
  g->setGeometry(10, 50, 200, 120);
  w.show();
  g->SetAlign(1);
  // Docked, the grid moves to the container's top left corner and takes its full width, but keeps
  // its own height of 120.
  EXPECT_EQ(g->geometry(), QRect(0, 0, 400, 120));
  w.resize(600, 300);
  // Any work that the resize posted is done before the geometry is read.
  QApplication::sendPostedEvents();
  EXPECT_EQ(g->geometry(), QRect(0, 0, 600, 120));
  g->SetAlign(0);
  w.resize(300, 300);
  EXPECT_EQ(g->width(), 600) << "undocked, it keeps its place";
  EXPECT_THROW(g->SetAlign(5), GridError);
}

}  // namespace

using testing_support::PaintCounter;

// Rows appended below what the grid shows leave the shown cells unpainted (only the scroll bar
// follows); rows that come into sight, a removed row and a shown cell that changes are painted.
TEST(Grid, AppendedRowsOutOfSightRepaintNothingShown) {
  struct Case {
    const char* what;
    int rowsBefore;
    std::function<void(SGGrid*)> change;
    bool painted;
  };
  // Adds the rows one by one, as a listing does, and names each after its own row number, so the
  // text expected in the last row can be worked out later.
  const auto append = [](SGGrid* g, int rows) {
    for (int i = 0; i < rows; ++i) {
      g->SetRowCount(g->RowCount() + 1);
      g->CellByIndex(g->RowCount(), 0).SetValue(QString("added%1.jpg").arg(g->RowCount()));
    }
  };
  const Case cases[] = {
      {"rows appended below the shown rows", 40, [&](SGGrid* g) { append(g, 60); }, false},
      {"rows appended into sight", 2, [&](SGGrid* g) { append(g, 2); }, true},
      {"a shown row removed", 40, [](SGGrid* g) { g->Rows().Remove(g->Rows().Item(1).Id()); }, true},
      {"rows appended below while a shown cell changes",
       40, [&](SGGrid* g) { append(g, 30); g->CellByIndex(1, 0).SetValue("renamed.jpg"); }, true},
  };
  for (const Case& c : cases) {
    QStringList names;
    for (int i = 0; i < c.rowsBefore; ++i) names << QString("file%1.jpg").arg(i);
    Fixture f(names);
    QTableView* v = f.g->View();
    // A sibling painted after the change: the window paints every widget it has to in one
    // pass, so once the sibling is painted, so is the grid if anything of it had to be.
    // It lies beside the grid, not over it.
    f.window.resize(500, 320);
    auto* marker = new QWidget(&f.window);
    marker->setGeometry(0, 305, 10, 10);
    marker->show();
    PaintCounter markerPaints(marker);
    v->indexAt(QPoint(0, 0));  // the layouts asked for before are done
    // Waits until the first painting of the window is over; paints from its opening would
    // otherwise be counted as the change's.
    QTRY_VERIFY(markerPaints.paints > 0);
    const int maximumBefore = v->verticalScrollBar()->maximum();
    PaintCounter cells(v->viewport());
    // Back to zero, so that the wait after the change ends on a new paint of the marker and not on
    // an earlier one.
    markerPaints.paints = 0;
    c.change(f.g);
    v->indexAt(QPoint(0, 0));  // the layout the change asked for is done now
    marker->update();
    QTRY_VERIFY(markerPaints.paints > 0);
    // Only whether the cells were painted matters; the number of paints may vary with how the
    // system groups them.
    EXPECT_EQ(cells.paints > 0, c.painted) << c.what;
    if (!c.painted) {
      EXPECT_GT(v->verticalScrollBar()->maximum(), maximumBefore) << c.what << ": the scroll bar follows the rows";
      // Scrolling down shows the appended rows, painted then.
      f.g->ScrollBy(INT_MAX, 0);
      QTRY_VERIFY(cells.paints > 0);
      // A point 5 pixels above the lower edge falls in the last row once scrolled to the end. For
      // 40 rows with 60 appended, that row reads "added100.jpg".
      EXPECT_EQ(v->model()->data(v->indexAt(QPoint(5, v->viewport()->height() - 5))).toString(),
                QString("added%1.jpg").arg(f.g->RowCount()))
          << c.what;
    }
  }
}

namespace {

// Pixels of the image within `tolerance` of `colour` in every channel.
int PixelsNear(const QImage& image, const QColor& colour, int tolerance) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      // pixelColor is slow but reads any image format, so grabbed and rendered images can both be
      // passed.
      const QColor p = image.pixelColor(x, y);
      if (std::abs(p.red() - colour.red()) <= tolerance && std::abs(p.green() - colour.green()) <= tolerance &&
          std::abs(p.blue() - colour.blue()) <= tolerance)
        ++n;
    }
  return n;
}

}  // namespace

TEST(Grid, ACellsOwnTextColourGivesWayToTheDisabledColourWhileTheGridIsDisabled) {
  Fixture f({"WWWWWWWWWWWW.jpg"});
  QTableView* v = f.g->View();
  f.g->CellByIndex(1, 0).Style().SetForeColor(0xFF0000);  // a link's blue
  const QColor blue(0, 0, 255);
  const QColor disabledText = v->palette().color(QPalette::Disabled, QPalette::Text);
  // If the two colours were the same, the counts below could not tell them apart.
  ASSERT_NE(disabledText, blue);
  const QRect cell = v->visualRect(v->model()->index(0, 0));
  // Draws the cell anew at each call, so each shot shows the state the grid is in at that moment.
  const auto shot = [&] { return v->viewport()->grab(cell).toImage(); };

  // Smoothed letters blend into the background at their edges, so the tolerance of 40 takes in
  // nearly blue pixels too.
  ASSERT_GT(PixelsNear(shot(), blue, 40), 0) << "the enabled cell is drawn in its own colour";
  // Disabling the window disables the grid inside it, which is how the cell comes to be drawn as
  // disabled.
  f.window.setEnabled(false);
  const QImage disabled = shot();
  EXPECT_EQ(PixelsNear(disabled, blue, 40), 0) << "the disabled cell keeps its own colour";
  // Without this check, a cell drawn with no text at all would pass the one before it.
  EXPECT_GT(PixelsNear(disabled, disabledText, 16), 0) << "the disabled cell's text is not drawn";
  f.window.setEnabled(true);
  EXPECT_GT(PixelsNear(shot(), blue, 40), 0) << "enabled again, the cell is in its own colour again";
}

namespace {

// The cells as the style draws every cell of an item view, with the grid's one rule of its own: a
// disabled grid's texts are in the disabled colour, whatever colour a cell has.
class StyleDrawnCells : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // An enabled cell stays as the base class made it, with its own colour if it has one.
    if (option->state & QStyle::State_Enabled) return;
    // The base class puts a cell's own brush into the text role of every colour group, the
    // disabled one included. The widget's disabled brush therefore has to be put back after that
    // call, not before it.
    option->palette.setBrush(QPalette::Disabled, QPalette::Text,
                             option->widget->palette().brush(QPalette::Disabled, QPalette::Text));
  }
};

struct CellLook {
  const char* what;
  QStringList names;
  // Brings a new fixture into the state to compare. It runs once, before either drawing, so both
  // are made from the same state.
  std::function<void(Fixture&)> set;
};

}  // namespace

// The grid draws its plain cells itself, for speed; they must look exactly as the style draws
// them, in every state a cell can be shown in.
TEST(Grid, PlainCellsLookExactlyAsTheStyleDrawsThem) {
  const QStringList names = {"IMG_0001.jpg", "a much longer file name than the others.jpg", "x.jpg"};
  QWidget elsewhere;  // a window made active instead of the grid's
  const std::vector<CellLook> looks = {
      {"names and right-aligned numbers", names,
       [](Fixture& f) {
         for (int r = 1; r <= 3; ++r) f.g->CellByIndex(r, 1).SetValue(QString::number(r * 123457));
       }},
      {"names wider than their column, elided", names, [](Fixture& f) { f.g->View()->setColumnWidth(0, 70); }},
      {"a selected row and the current cell, the grid focused", names,
       [](Fixture& f) {
         f.window.activateWindow();
         f.g->View()->setCurrentIndex(f.g->View()->model()->index(1, 0));
         f.g->View()->selectRow(1);
         f.g->View()->setFocus();
       }},
      {"a selected row in an inactive window", names,
       [&](Fixture& f) {
         // An inactive selection unlike the active one, as some desktops' palettes have it.
         QPalette palette = f.g->View()->palette();
         palette.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(200, 200, 0));
         palette.setColor(QPalette::Inactive, QPalette::Text, QColor(0, 120, 0));
         f.g->View()->setPalette(palette);
         f.g->View()->selectRow(0);
         elsewhere.show();
         elsewhere.activateWindow();
         // ASSERT_TRUE leaves only this function, so a failure is recorded but the comparison
         // after it still runs.
         ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
         ASSERT_FALSE(f.window.isActiveWindow());
       }},
      {"cells' own colours and fonts", names,
       [](Fixture& f) {
         f.g->CellByIndex(1, 0).Style().SetForeColor(0xFF0000);
         f.g->CellByIndex(2, 0).Style().SetBackColor(0x00FFFF);
         f.g->CellByIndex(2, 0).Style().Font().SetBold(true);
         f.g->CellByIndex(3, 0).Style().Font().SetUnderline(true);
         f.g->CellByIndex(3, 0).Style().Font().SetSize(14);
         f.g->CellByIndex(1, 1).Style().SetBackColor(0x00FF00);  // an empty cell's own colour
       }},
      {"a disabled grid with a coloured cell", names,
       [](Fixture& f) {
         f.g->CellByIndex(1, 0).Style().SetForeColor(0xFF0000);
         // A cell with its own colour in a disabled grid is the one place where the grid departs
         // from the style, and StyleDrawnCells carries the same rule so that the two can match.
         f.window.setEnabled(false);
       }},
      {"right to left", names, [](Fixture& f) { f.window.setLayoutDirection(Qt::RightToLeft); }},
      {"texts of other scripts", {"שלום עולם.jpg", "写真 2024.jpg", "e\u0301te\u0301.jpg", "مرحبا.jpg"},
       [](Fixture& f) { f.g->View()->setColumnWidth(0, 60); }},
  };
  for (const CellLook& look : looks) {
    SCOPED_TRACE(look.what);
    Fixture f(look.names);
    look.set(f);
    QTableView* v = f.g->View();
    // As shown, and as on a screen of twice the density.
    const auto shots = [&] {
      // Twice the pixels each way with a device pixel ratio of 2 keeps the layout the same and
      // draws it finer, which brings out differences of half a pixel.
      QImage dense(v->viewport()->size() * 2, QImage::Format_ARGB32_Premultiplied);
      dense.setDevicePixelRatio(2);
      // A new QImage holds undefined pixels. Left so, two shots could differ in places that
      // nothing was painted on.
      dense.fill(Qt::transparent);
      v->viewport()->render(&dense);
      return std::make_pair(v->viewport()->grab().toImage(), dense);
    };
    // Taken first, while the view still has the grid's own delegate; the second pair of shots uses
    // the style's.
    const auto [ours, oursDense] = shots();
    QAbstractItemDelegate* own = v->itemDelegate();
    StyleDrawnCells styleDrawn;
    // A view does not own its delegate, so the grid's own one stays alive while replaced. It is
    // set back below before the local one goes out of scope, which happens before the fixture and
    // its view are destroyed.
    v->setItemDelegate(&styleDrawn);
    const auto [style, styleDense] = shots();
    v->setItemDelegate(own);
    // The pixel in the bottom right corner is taken for the background. If its colour did not fill
    // more than half of the shot, that guess would be wrong and the next check would mean nothing.
    ASSERT_GT(PixelsNear(style, style.pixelColor(style.width() - 1, style.height() - 1), 0),
              style.width() * style.height() / 2)
        << "the view's background fills most of the shot";
    // Two blank shots would be equal as well, so something other than background has to be there.
    ASSERT_LT(PixelsNear(style, style.pixelColor(style.width() - 1, style.height() - 1), 0),
              style.width() * style.height())
        << "the cells show something";
    // Compares the whole images with no tolerance, so one differing pixel fails the look named in
    // the trace.
    EXPECT_TRUE(ours == style) << "the grid's cells differ from the style's drawing";
    EXPECT_TRUE(oursDense == styleDense) << "at twice the density, the grid's cells differ from the style's drawing";
  }
}
