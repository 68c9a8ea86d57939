// Grouping by one column and the remembered column order of the EXIF list, driven by real mouse
// drags on the grid.

#include <QScrollBar>
#include <algorithm>
#include <numeric>
#include <random>

#include "ListFixture.h"
#include "platform/grid/GridModel.h"

using namespace list_tests;

namespace {

QStringList Headings() {
  grid::SGGrid* g = frmList::Form()->sggList;
  QStringList out;
  for (int i = 1; i <= g->ColumnCount(); ++i) out << g->Columns().Item(i).Caption();
  return out;
}

TEST_F(ListTest, DraggingAHeadingIntoTheGroupingAreaGroupsByThatColumnOnly) {
  FourFiles();
  frmList* f = OpenActive();
  ASSERT_NE(f, nullptr);
  grid::SGGrid* g = Grid();
  ASSERT_TRUE(g->GroupArea()->isVisible());

  DragHeadingToGroupArea("Model");
  ASSERT_EQ(g->GroupBy().Count(), 1);
  EXPECT_EQ(g->GroupBy().Item(1).ColumnKey(), "Model");
  EXPECT_TRUE(g->Columns().Item("Model").Hidden());
  EXPECT_EQ(Stored("Group"), "Model");
  // One heading row per value, the rows of each group after it, the groups in order.
  grid::GroupedRows* shown = g->Shown();
  QStringList headings;
  for (int r = 0; r < shown->rowCount(); ++r)
    if (shown->HeadingLevel(r) > 0) headings << shown->HeadingText(r);
  EXPECT_EQ(headings, (QStringList{"Model: ", "Model: D750", "Model: EOS 5D", "Model: EOS R5"}));
  EXPECT_EQ(ShownTexts("Name"), (QStringList{"d.jpg", "a.jpg", "c.jpg", "b.jpg"}));

  // A second heading is refused; the first grouping stays.
  DragHeadingToGroupArea("Make");
  EXPECT_EQ(g->GroupBy().Count(), 1);
  EXPECT_FALSE(g->Columns().Item("Make").Hidden());
  EXPECT_EQ(Stored("Group"), "Model");

  // Preview and a new opening group again.
  f->cmdPreview_Click();
  EXPECT_EQ(g->GroupBy().Count(), 1);
  EXPECT_TRUE(g->Columns().Item("Model").Hidden());
  frmList::Unload();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  f = OpenActive();
  ASSERT_NE(f, nullptr);
  g = Grid();
  ASSERT_EQ(g->GroupBy().Count(), 1);
  EXPECT_EQ(g->GroupBy().Item(1).ColumnKey(), "Model");
  EXPECT_TRUE(g->Columns().Item("Model").Hidden());

  // Removing the grouping: the column shows, "" is stored, rows by name, back at the start.
  g->SortColumn(-1, -1, "ISO", 1, 3);
  g->View()->setColumnWidth(g->Columns().Item("Model").Index() - 1, 3);
  DragGroupBoxOut();
  EXPECT_EQ(g->GroupBy().Count(), 0);
  EXPECT_FALSE(g->Columns().Item("Model").Hidden());
  EXPECT_EQ(Stored("Group"), "");
  EXPECT_EQ(ColumnTexts("Name"), (QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
  EXPECT_EQ(g->View()->verticalScrollBar()->value(), 0);
  EXPECT_GT(g->Columns().Item("Model").Width(), 3) << "the columns are sized again";
  EXPECT_TRUE(sandbox.errors.reports.isEmpty()) << sandbox.errors.reports.join("\n").toStdString();
}

TEST_F(ListTest, GroupsCompareByTheColumnsDataType) {
  // Sizes with digit grouping and dates in the EXIF form, out of text order.
  Write("a.jpg", CameraJpeg({"X", "M", "2021:10:01 00:00:00", 1000}));
  Write("b.jpg", CameraJpeg({"X", "M", "2021:09:01 00:00:00", 200}));
  Write("c.jpg", CameraJpeg({"X", "M", "2021:09:01 00:00:00", 30}));
  Select({"a.jpg", "b.jpg", "c.jpg"});
  ASSERT_NE(OpenActive(), nullptr);
  grid::SGGrid* g = Grid();
  g->GroupBy().Add("ISO");
  EXPECT_EQ(ShownTexts("Name"), (QStringList{"c.jpg", "b.jpg", "a.jpg"})) << "30 < 200 < 1000 by value";
  g->GroupBy().Clear();
  g->GroupBy().Add("Date");
  EXPECT_EQ(ShownTexts("Name"), (QStringList{"b.jpg", "c.jpg", "a.jpg"})) << "equal dates keep their order";
  // The grid's own compare of number cells: grouped digits by value, "?" and empty after numbers.
  const QStringList cells{"?", "1,024", "", "9", "12,345,678", "100"};
  QStringList sorted = cells;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const QString& a, const QString& b) { return grid::GridModel::Compare(a, b, grid::sgtNumber) < 0; });
  EXPECT_EQ(sorted, (QStringList{"9", "100", "1,024", "12,345,678", "?", ""}));
}

TEST_F(ListTest, AStoredGroupRestoresEvenInAnotherCaseAndAnUnknownOneIsDropped) {
  FourFiles();
  modRegistry::SetRegistry("List", "Group", "model");
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(Grid()->GroupBy().Count(), 1);
  EXPECT_EQ(Grid()->GroupBy().Item(1).ColumnKey(), "Model");
  EXPECT_EQ(Stored("Group"), "Model");
  frmList::Unload();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  modRegistry::SetRegistry("List", "Group", "Lens");
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(Grid()->GroupBy().Count(), 0);
  EXPECT_EQ(Stored("Group"), "") << "a key naming no column is treated as no grouping";
  EXPECT_TRUE(sandbox.errors.reports.isEmpty()) << sandbox.errors.reports.join("\n").toStdString();
}

TEST_F(ListTest, AColumnMoveIsStoredAtTheNextPointerMovementOnce) {
  FourFiles();
  frmList* f = OpenActive();
  ASSERT_NE(f, nullptr);
  DragHeadingOnto("ISO", "Dimensions");
  EXPECT_EQ(Grid()->Columns().Item("ISO").Position(), 1);
  EXPECT_TRUE(f->bColumnOrderChanged);
  EXPECT_EQ(Stored("ISO Position"), "<missing>") << "nothing is written by the move itself";

  MoveOverGrid();
  for (const QString& h : Headings())
    EXPECT_EQ(Stored(h + " Position"), QString::number(Grid()->Columns().Item(Headings().indexOf(h) + 1).Position()))
        << h.toStdString();
  EXPECT_EQ(Stored("Size (KB) Position"), "3");
  EXPECT_FALSE(f->bColumnOrderChanged);
  // A second movement writes nothing.
  modRegistry::SetRegistry("List", "ISO Position", "7");
  MoveOverGrid(QPoint(20, 8));
  EXPECT_EQ(Stored("ISO Position"), "7");

  // A move closed before the pointer came back leaves the old order.
  modRegistry::SetRegistry("List", "ISO Position", "1");
  DragHeadingOnto("Flash", "Name");
  frmList::Unload();
  EXPECT_EQ(Stored("Flash Position"), "15");

  // Moves before activation are not recorded.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  f = Open();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Grid()->Columns().Item("ISO").Position(), 1) << "the stored order comes back";
  f->bActivated = false;
  DragHeadingOnto("Meter", "Name");
  EXPECT_FALSE(f->bColumnOrderChanged);
}

// Orders stored and restored: reversed, rotations and random permutations.
struct OrderCase {
  std::string name;
  std::vector<int> positions;  // by the order of adding
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

std::vector<OrderCase> Orders() {
  std::vector<OrderCase> cases;
  std::vector<int> p(17);
  for (int i = 0; i < 17; ++i) p[i] = 16 - i;
  cases.push_back({"Reversed", p});
  for (int shift : {1, 5, 16}) {
    for (int i = 0; i < 17; ++i) p[i] = (i + shift) % 17;
    cases.push_back({"Rotated" + std::to_string(shift), p});
  }
  std::mt19937 random(20261214);
  for (int k = 0; k < 6; ++k) {
    std::iota(p.begin(), p.end(), 0);
    std::shuffle(p.begin(), p.end(), random);
    cases.push_back({"Random" + std::to_string(k), p});
  }
  return cases;
}

class StoredOrder : public ListTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(StoredOrder, ComesBackExactlyAndIsFilledInPlace) {
  Write("a.jpg", CameraJpeg({"Maker", "Model One", "2020:01:01 00:00:00", 400}));
  Select({"a.jpg"});
  const QStringList headings{"Name", "Dimensions", "Size (KB)", "Date", "Make", "Model", "Firmware", "Shutter (sec)",
                             "FStop", "Exposure Program", "Meter", "EV", "ISO", "Focal Length (mm)",
                             "Subject Distance (m)", "Flash", "Maximum Aperture"};
  for (int i = 0; i < 17; ++i)
    modRegistry::SetRegistry("List", headings[i] + " Position", GetParam().positions[size_t(i)]);
  ASSERT_NE(Open(), nullptr);
  for (int i = 0; i < 17; ++i)
    EXPECT_EQ(Grid()->Columns().Item(i + 1).Position(), GetParam().positions[size_t(i)]) << headings[i].toStdString();
  EXPECT_EQ(Cell(1, "Model"), "Model One");
  EXPECT_EQ(Cell(1, "ISO"), "400");
  EXPECT_EQ(Cell(1, "Name"), "a.jpg");
}

INSTANTIATE_TEST_SUITE_P(Orders, StoredOrder, ::testing::ValuesIn(Orders()),
                         [](const auto& info) { return info.param.name; });

TEST_F(ListTest, AStoredPositionOutsideTheColumnsEndsTheRestoreThere) {
  Select({});
  // Applied from the last column to the first: "Flash" is refused, so "Name" .. "Subject
  // Distance (m)" are not handled; "Maximum Aperture" before it was.
  modRegistry::SetRegistry("List", "Maximum Aperture Position", "0");
  modRegistry::SetRegistry("List", "Flash Position", "40");
  modRegistry::SetRegistry("List", "Name Position", "5");
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(Grid()->Columns().Item("Maximum Aperture").Position(), 0);
  EXPECT_EQ(Grid()->Columns().Item("Name").Position(), 16) << "exchanged with Maximum Aperture, then left";
  ASSERT_EQ(sandbox.errors.reports.size(), 1);
  EXPECT_TRUE(sandbox.errors.reports[0].startsWith("frmList.RestoreListColumnOrder - "));
  frmList::Unload();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // A text that is no number reads 0.
  sandbox.errors.reports.clear();
  modRegistry::SetRegistry("List", "Flash Position", "left");
  modRegistry::SetRegistry("List", "Maximum Aperture Position", "16");
  modRegistry::SetRegistry("List", "Name Position", "0");
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(Grid()->Columns().Item("Name").Position(), 0);
  EXPECT_TRUE(sandbox.errors.reports.isEmpty()) << sandbox.errors.reports.join("\n").toStdString();
}

}  // namespace
