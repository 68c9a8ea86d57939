// The memory behind a grid's cells: slabs taken and given back in any order stay apart and start
// empty, and a grid's rows keep their own cells whatever is done to the rows and columns.

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/grid/CellStore.h"
#include "platform/grid/GridModel.h"

namespace {

// A cell that counts the live cells and carries a value, so that a slab reused with a previous
// row's value, or a cell destroyed twice or never, shows.
struct CountedCell {
  static inline int live = 0;
  int value = -1;
  std::string text = "fresh";  // owns memory when long: a cell never destroyed leaks under the sanitizer
  CountedCell() { ++live; }
  CountedCell(const CountedCell&) = delete;
  ~CountedCell() { --live; }
};

struct StoreCase {
  const char* name;
  int stride;
  std::size_t reserve;        // reserved before the first take
  int takes;                  // slabs taken in a first round
  std::vector<int> given;     // indexes of the first round given back
  int retakes;                // slabs taken after that
};

void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }

class CellStoreCases : public ::testing::TestWithParam<StoreCase> {};

TEST_P(CellStoreCases, SlabsStayApartStartEmptyAndAreEachDestroyedOnce) {
  const StoreCase& c = GetParam();
  CountedCell::live = 0;
  {
    grid::CellStore<CountedCell> store(c.stride);
    store.Reserve(c.reserve);
    EXPECT_EQ(CountedCell::live, 0) << "reserving constructs nothing";
    std::vector<CountedCell*> held;
    for (int i = 0; i < c.takes; ++i) held.push_back(store.Take());
    // Each slab is written through, with a value that a reused slab must not show again.
    for (std::size_t i = 0; i < held.size(); ++i)
      for (int k = 0; k < c.stride; ++k) {
        held[i][k].value = int(i) * 100 + k;
        held[i][k].text = std::string(40, char('a' + k % 26));
      }
    std::set<int> gone(c.given.begin(), c.given.end());
    for (int i : gone) {
      store.Give(held[size_t(i)]);
      held[size_t(i)] = nullptr;
    }
    std::vector<CountedCell*> now;
    for (CountedCell* s : held)
      if (s) now.push_back(s);
    for (int i = 0; i < c.retakes; ++i) {
      CountedCell* s = store.Take();
      for (int k = 0; k < c.stride; ++k) {
        EXPECT_EQ(s[k].value, -1) << "slab " << i << " cell " << k << " starts empty";
        EXPECT_EQ(s[k].text, "fresh");
      }
      now.push_back(s);
    }
    EXPECT_EQ(store.Held(), c.stride == 0 ? 0u : now.size()) << "a row without columns holds nothing";
    EXPECT_EQ(CountedCell::live, int(now.size()) * c.stride);
    if (c.stride == 0) {
      for (CountedCell* s : now) EXPECT_EQ(s, nullptr);
    } else {
      // No two held slabs share a cell: their ranges are apart.
      std::vector<CountedCell*> sorted = now;
      std::sort(sorted.begin(), sorted.end(), std::less<>());
      for (std::size_t i = 1; i < sorted.size(); ++i)
        EXPECT_GE(reinterpret_cast<std::uintptr_t>(sorted[i]) - reinterpret_cast<std::uintptr_t>(sorted[i - 1]),
                  std::size_t(c.stride) * sizeof(CountedCell));
    }
    for (CountedCell* s : now) store.Give(s);
    EXPECT_EQ(store.Held(), 0u);
  }
  EXPECT_EQ(CountedCell::live, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Grid, CellStoreCases,
    ::testing::Values(StoreCase{"NoColumns", 0, 10, 5, {1, 3}, 4},
                      StoreCase{"OneAtATimeAcrossBlocks", 3, 0, 300, {0, 64, 65, 299}, 10},
                      StoreCase{"ReservedUpFront", 17, 1000, 1000, {}, 0},
                      StoreCase{"ReservedThenMore", 5, 10, 25, {2, 24}, 40},
                      StoreCase{"AllGivenBackAndTakenAgain", 4, 8, 8, {0, 1, 2, 3, 4, 5, 6, 7}, 8},
                      // A block of several huge pages.
                      StoreCase{"LargeBlock", 64, 1700, 1700, {850}, 2}),
    [](const ::testing::TestParamInfo<StoreCase>& i) { return std::string(i.param.name); });

// The largest block of a store that goes is taken by the next store needing about as much (a
// window opened again), its slabs empty; a store needing much less, or only small blocks, leaves
// it for a later one.
TEST(GridCellStore, ALargeBlockGoneIsTakenAgainByAStoreOfAboutItsSize) {
  struct Case {
    const char* what;
    std::size_t slabs;
    bool reused;
  };
  const Case cases[] = {
      {"the same size", 6000, true},
      {"less than half of it", 1700, false},
      {"small blocks only", 100, false},
      {"the same size after the others", 6000, true},
  };
  CountedCell::live = 0;
  const CountedCell* first = nullptr;
  {
    grid::CellStore<CountedCell> large(64);
    large.Reserve(6000);
    CountedCell* slab = large.Take();
    slab[0].value = 7;
    slab[63].text = std::string(40, 'x');
    first = slab;
    large.Give(slab);
  }
  for (const Case& c : cases) {
    grid::CellStore<CountedCell> store(64);
    store.Reserve(c.slabs);
    CountedCell* slab = store.Take();
    EXPECT_EQ(slab == first, c.reused) << c.what;
    for (int k = 0; k < 64; ++k) {
      EXPECT_EQ(slab[k].value, -1) << c.what << " cell " << k << " starts empty";
      EXPECT_EQ(slab[k].text, "fresh") << c.what;
    }
    slab[0].value = 9;
    store.Give(slab);
  }
  EXPECT_EQ(CountedCell::live, 0);
}

// What a grid model does to its rows and columns, one step of a scenario.
struct ModelCase {
  const char* name;
  std::function<void(grid::GridModel&)> steps;
  QStringList expected;  // each row: its cells' texts joined by "|"
};

void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

class GridModelCells : public ::testing::TestWithParam<ModelCase> {};

// Two columns, rows "r1|a" .. "rN|x" by the given texts.
void Fill(grid::GridModel& m, const QStringList& texts) {
  const int first = int(m.rows.size());
  m.SetRowCount(first + int(texts.size()));
  for (int i = 0; i < texts.size(); ++i) {
    m.rows[first + i].cells[0].value = QStringLiteral("r%1").arg(first + i + 1);
    m.rows[first + i].cells[1].value = texts[i];
  }
}

QStringList Rows(const grid::GridModel& m) {
  QStringList out;
  for (const grid::GridModel::RowData& r : m.rows) {
    QStringList cells;
    for (qsizetype c = 0; c < r.cells.size(); ++c) cells << grid::GridModel::TextOf(r.cells[c].value);
    out << cells.join(u'|');
  }
  return out;
}

TEST_P(GridModelCells, RowsKeepTheirOwnCells) {
  grid::GridModel m;
  m.AddColumn("Name");
  m.AddColumn("Text");
  GetParam().steps(m);
  EXPECT_EQ(Rows(m), GetParam().expected);
  for (const grid::GridModel::RowData& r : m.rows) EXPECT_EQ(r.cells.size(), m.columns.size());
}

INSTANTIATE_TEST_SUITE_P(
    Grid, GridModelCells,
    ::testing::Values(
        ModelCase{"Filled", [](grid::GridModel& m) { Fill(m, {"c", "a", "b"}); }, {"r1|c", "r2|a", "r3|b"}},
        ModelCase{"Sorted",
                  [](grid::GridModel& m) {
                    Fill(m, {"c", "a", "b"});
                    m.SortRows(0, 2, 1, false);
                  },
                  {"r2|a", "r3|b", "r1|c"}},
        ModelCase{"MiddleRemovedThenOneAdded",
                  [](grid::GridModel& m) {
                    Fill(m, {"c", "a", "b"});
                    m.RemoveRow(1);
                    Fill(m, {"d"});
                  },
                  {"r1|c", "r3|b", "r3|d"}},
        ModelCase{"ShrunkAndGrownAgain",
                  [](grid::GridModel& m) {
                    Fill(m, {"c", "a", "b"});
                    m.SetRowCount(1);
                    m.SetRowCount(3);
                  },
                  {"r1|c", "|", "|"}},
        ModelCase{"ColumnAddedToFilledRows",
                  [](grid::GridModel& m) {
                    Fill(m, {"c", "a"});
                    m.AddColumn("More");
                    m.rows[1].cells[2].value = QStringLiteral("z");
                  },
                  {"r1|c|", "r2|a|z"}},
        ModelCase{"ColumnsClearedAndAddedAgain",
                  [](grid::GridModel& m) {
                    Fill(m, {"c", "a"});
                    m.ClearColumns();
                    m.AddColumn("Name");
                    m.AddColumn("Text");
                    m.rows[0].cells[1].value = QStringLiteral("y");
                  },
                  {"|y", "|"}},
        ModelCase{"AllRowsRemovedAndFilledAgain",
                  [](grid::GridModel& m) {
                    Fill(m, {"c", "a"});
                    m.SetRowCount(0);
                    Fill(m, {"e"});
                  },
                  {"r1|e"}},
        ModelCase{"ReservedThenAddedInStretches",
                  [](grid::GridModel& m) {
                    m.ReserveRows(5);
                    Fill(m, {"c", "a"});
                    Fill(m, {"b"});
                    Fill(m, {"e", "d", "f"});
                  },
                  {"r1|c", "r2|a", "r3|b", "r4|e", "r5|d", "r6|f"}},
        ModelCase{"ManyAddedOneAtATime",
                  [](grid::GridModel& m) {
                    for (int i = 0; i < 200; ++i) Fill(m, {QString::number(i)});
                    for (int i = 199; i > 2; --i) m.RemoveRow(i);
                  },
                  {"r1|0", "r2|1", "r3|2"}}),
    [](const ::testing::TestParamInfo<ModelCase>& i) { return std::string(i.param.name); });

// Rows appended in stretches after room was made for them all (a list made in steps) lie side by
// side in one block, as the rows of one append do.
TEST(GridModelRows, RowsAppendedInStretchesAfterRoomWasMadeShareOneBlock) {
  grid::GridModel m;
  m.AddColumn("Name");
  m.AddColumn("Text");
  m.ReserveRows(1000);
  for (const int count : {300, 650, 1000}) m.SetRowCount(count);
  ASSERT_EQ(m.rows.size(), 1000);
  for (int i = 1; i < 1000; ++i)
    ASSERT_EQ(m.rows[i].cells.data(), m.rows[i - 1].cells.data() + m.columns.size()) << "row " << i;
}

}  // namespace
