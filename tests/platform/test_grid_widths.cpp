// Fitting a grid's columns to their contents keeps the widths of the cells it measured, so that a
// fit measures only what changed; the widths must still follow every change: longer and shorter
// texts, a bold or underlined cell, rows removed, the grid emptied, columns cleared.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QSignalSpy>
#include <QTest>
#include <array>
#include <cmath>
#include <optional>
#include <thread>
#include <functional>
#include <memory>
#include <vector>

#include "platform/grid/ColumnWidths.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/SGGrid.h"
#include "platform/grid/TextAdvances.h"
#include "support/GridWidths.h"

using grid::SGGrid;

namespace {

struct Shown {
  QWidget window;
  SGGrid* g;
  Shown() {
    window.resize(600, 300);
    g = new SGGrid(&window);
    g->setGeometry(0, 0, 600, 300);
    g->Columns().Add("A").SetCaption("A");
    g->Columns().Add("B").SetCaption("B");
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  void Put(int row, int column, const QString& text) {
    while (g->RowCount() < row) g->SetRowCount(g->RowCount() + 1);
    g->CellByIndex(row, column).SetValue(text);
  }
  int Fit(int column) {
    g->AutoSizeColumns(0, g->ColumnCount() - 1);
    return g->Columns().ItemAt(column).Width();
  }
  // What a fit that measures every row afresh gives.
  int Fresh(int column) { return testing_support::FreshFittingWidth(g, column); }
};

// The looks a cell can take, each set on a cell of the grid.
struct CellLook {
  const char* what;
  std::function<void(grid::Cell)> set;
};
const CellLook kCellLooks[] = {
    {"plain", [](grid::Cell) {}},
    {"bold", [](grid::Cell c) { c.Style().Font().SetBold(true); }},
    {"underlined", [](grid::Cell c) { c.Style().Font().SetUnderline(true); }},
    {"larger", [](grid::Cell c) { c.Style().Font().SetSize(12); }},
};

// Each change is fitted as it comes; in the second pass the changed cells are also measured
// ahead of the fit (as a long run does while its rows arrive), which changes no width shown and
// leaves the fit the same as a fresh measure, even when the cells change again in between.
TEST(GridWidths, AFitFollowsEveryChangeAsAFreshMeasureWould) {
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "measured ahead of each fit" : "measured by the fit");
    Shown s;
    // The long text stays under the fitting cap of about sixty average characters.
    const QString longText(26, 'W'), midText(20, 'W');
    s.Put(1, 0, "a");
    s.Put(2, 0, midText);
    s.Put(3, 0, "b");
    const int mid = s.Fit(0);
    EXPECT_EQ(mid, s.Fresh(0));

    struct Step {
      const char* what;
      std::function<void()> change;
      int wantAgainst;  // -1 narrower than mid, 0 as mid, 1 wider than mid
    };
    const Step steps[] = {
        {"a longer text widens", [&] { s.Put(3, 0, longText); }, 1},
        // Descending: the long text comes first, "a" last; each cell's width goes with its row.
        {"a sort keeps each cell's width with its row",
         [&] { s.g->SortColumn(-1, -1, "A", grid::sgSortDescending, grid::sgSortByDataType); }, 1},
        {"shortening the widest, now first, narrows", [&] { s.Put(1, 0, "c"); }, 0},
        {"shortening the widest narrows to the next", [&] { s.Put(3, 0, "c"); }, 0},
        {"a cell written twice between two fits counts as its last text", [&] {
           s.Put(3, 0, longText);
           s.Put(3, 0, "c");
         }, 0},
        {"a cell measured ahead and written again counts as its last text", [&] {
           s.Put(3, 0, longText);
           s.g->MeasureChangedCells();
           s.Put(3, 0, "c");
         }, 0},
        {"a row measured ahead and removed counts no more", [&] {
           s.Put(s.g->RowCount() + 1, 0, longText);
           s.g->MeasureChangedCells();
           s.g->Rows().Remove(s.g->Rows().Item(s.g->RowCount()).Id());
         }, 0},
        {"a bold cell is wider", [&] { s.g->CellByIndex(2, 0).Style().Font().SetBold(true); }, 1},
        {"bold off again", [&] { s.g->CellByIndex(2, 0).Style().Font().SetBold(false); }, 0},
        {"removing the widest row narrows", [&] { s.g->Rows().Remove(s.g->Rows().Item(2).Id()); }, -1},
        {"a new row counts", [&] { s.Put(s.g->RowCount() + 1, 0, longText); }, 1},
        // Rows outnumbering those there before are measured with all the others at the next fit.
        {"rows outnumbering the rest added in one go", [&] { s.g->SetRowCount(3 * s.g->RowCount() + 2); }, 1},
        {"a text in one of them counts", [&] { s.Put(s.g->RowCount() - 1, 0, longText + "WWWW"); }, 1},
        {"removing it leaves the next widest",
         [&] { s.g->Rows().Remove(s.g->Rows().Item(s.g->RowCount() - 1).Id()); }, 1},
        // A held block tells of whole rows of cells at once.
        {"a row's cells written in one held block count", [&] {
           grid::HeldChanges held(s.g->Model());
           s.Put(2, 0, longText + "WWWW");
           s.Put(2, 1, midText);
           s.Put(3, 1, "x");
         }, 1},
        {"and shortened in another", [&] {
           grid::HeldChanges held(s.g->Model());
           s.Put(2, 0, "c");
           s.Put(2, 1, "y");
         }, 1},
        {"shrinking the row count forgets the rows", [&] { s.g->SetRowCount(1); }, -1},
        {"emptying the grid leaves the heading", [&] { s.g->SetRowCount(0); }, -1},
        {"rows again after emptying", [&] { s.Put(1, 0, midText); }, 0},
    };
    for (const Step& step : steps) {
      step.change();
      if (ahead) {
        const int shown0 = testing_support::ShownWidth(s.g, 0), shown1 = testing_support::ShownWidth(s.g, 1);
        s.g->MeasureChangedCells();
        EXPECT_EQ(testing_support::ShownWidth(s.g, 0), shown0) << step.what;
        EXPECT_EQ(testing_support::ShownWidth(s.g, 1), shown1) << step.what;
      }
      const int fit = s.Fit(0);
      EXPECT_EQ(fit, s.Fresh(0)) << step.what;
      if (step.wantAgainst > 0) {
        EXPECT_GT(fit, mid) << step.what;
      }
      if (step.wantAgainst == 0) {
        EXPECT_EQ(fit, mid) << step.what;
      }
      if (step.wantAgainst < 0) {
        EXPECT_LT(fit, mid) << step.what;
      }
      EXPECT_EQ(s.Fit(1), s.Fresh(1)) << step.what << " (the other column)";
    }
  }
}

TEST(GridWidths, ClearedColumnsStartAfresh) {
  Shown s;
  s.Put(1, 0, QString(50, 'W'));
  const int wide = s.Fit(0);
  s.g->Columns().Clear();
  s.g->Columns().Add("C").SetCaption("C");
  s.Put(1, 0, "x");
  EXPECT_LT(s.Fit(0), wide);
  EXPECT_EQ(s.Fit(0), s.Fresh(0));
}

// Grids measuring in turn, one after another or side by side, in the same look or in others,
// each fit as a fresh measure: what one grid learnt of its font's texts serves the next only in
// that same font.
TEST(GridWidths, GridsMeasuringInTurnEachFitAsAFreshMeasure) {
  const QStringList texts{"photo_00017.jpg", "IMG 4711.JPG", "Wawa fifi.jpg", "1/125", "f/2.8", "Canon EOS 5D"};
  const auto fill = [&](Shown& s, const CellLook& look, int upTo) {
    for (int r = 1; r <= upTo; ++r) {
      s.Put(r, 0, texts[(r - 1) % texts.size()]);
      look.set(s.g->CellByIndex(r, 0));
    }
  };
  auto lasting = std::make_unique<Shown>();
  fill(*lasting, kCellLooks[0], int(texts.size()));
  EXPECT_EQ(lasting->Fit(0), lasting->Fresh(0));
  // Every look, then the first again.
  std::vector<const CellLook*> turns;
  for (const CellLook& look : kCellLooks) turns.push_back(&look);
  turns.push_back(&kCellLooks[0]);
  for (const CellLook* turn : turns) {
    const CellLook& look = *turn;
    {
      Shown s;
      fill(s, look, int(texts.size()));
      EXPECT_EQ(s.Fit(0), s.Fresh(0)) << look.what;
    }
    // A grid still open goes on measuring as afresh after the others came and went.
    lasting->Put(lasting->g->RowCount() + 1, 0, texts[lasting->g->RowCount() % texts.size()] + "W");
    EXPECT_EQ(lasting->Fit(0), lasting->Fresh(0)) << look.what;
  }
  // A look the grids have not measured since stays apart from the others.
  Shown bold;
  fill(bold, kCellLooks[1], int(texts.size()));
  Shown plain;
  fill(plain, kCellLooks[0], int(texts.size()));
  EXPECT_EQ(bold.Fit(0), bold.Fresh(0));
  EXPECT_EQ(plain.Fit(0), plain.Fresh(0));
  EXPECT_GT(bold.Fit(0), plain.Fit(0));
}

// One fit measures a text shown in many cells once; a cell with the same text in another look
// (bold, underlined, larger) is still measured as itself.
TEST(GridWidths, TheSameTextInAnotherLookIsMeasuredApartInOneFit) {
  struct Case {
    const char* what;
    std::function<void(grid::Cell)> look;
    bool wider;
  };
  const Case cases[] = {
      {"bold", [](grid::Cell c) { c.Style().Font().SetBold(true); }, true},
      {"underlined", [](grid::Cell c) { c.Style().Font().SetUnderline(true); }, false},
      {"larger", [](grid::Cell c) { c.Style().Font().SetSize(20); }, true},
  };
  // Short enough that the larger font stays under the fitting cap.
  const QString text(8, 'W');
  for (const Case& c : cases) {
    Shown plain, marked;
    for (int r = 1; r <= 30; ++r) {
      plain.Put(r, 0, text);
      marked.Put(r, 0, text);
    }
    c.look(marked.g->CellByIndex(17, 0));
    const int plainFit = plain.Fit(0);
    const int markedFit = marked.Fit(0);
    EXPECT_EQ(plainFit, plain.Fresh(0)) << c.what;
    EXPECT_EQ(markedFit, marked.Fresh(0)) << c.what;
    if (c.wider) {
      EXPECT_GT(markedFit, plainFit) << c.what;
    }
  }
}

// A text keeps the measure of its font between fits: moved to a cell of another look it is
// measured in that look, moved to a cell of the same look it measures the same as afresh.
TEST(GridWidths, ATextMovedToAnotherCellIsMeasuredInThatCellsLook) {
  Shown s;
  const QString text(14, 'W');
  for (int r = 1; r <= 5; ++r) s.Put(r, 0, QStringLiteral("a%1").arg(r));
  s.Put(3, 1, text);
  s.g->CellByIndex(3, 1).Style().Font().SetSize(16);
  s.Fit(0);
  const int large = s.Fit(1);
  EXPECT_EQ(large, s.Fresh(1));
  // The text goes to the plain first column, its cell to another text.
  s.Put(3, 0, text);
  s.Put(3, 1, "b");
  EXPECT_EQ(s.Fit(0), s.Fresh(0));
  EXPECT_LT(s.Fit(0), large) << "measured in the plain font, not the large one it was measured in";
  EXPECT_EQ(s.Fit(1), s.Fresh(1));
  // And back into the large cell of the other column.
  s.Put(3, 1, text);
  s.Put(3, 0, "a3");
  EXPECT_EQ(s.Fit(1), large);
  EXPECT_EQ(s.Fit(0), s.Fresh(0));
}

// Changes held for a block are told once, over the rows and columns they covered, when flushed
// or when the block ends; a fit after the block follows them all.
TEST(GridChanges, AHeldBlockIsToldOnceOverWhatItCovered) {
  Shown s;
  for (int r = 1; r <= 8; ++r) s.Put(r, 0, "x");
  s.Fit(0);
  QSignalSpy spy(s.g->Model(), &QAbstractItemModel::dataChanged);
  auto range = [&](int i) {
    const QModelIndex a = spy.at(i).at(0).value<QModelIndex>(), b = spy.at(i).at(1).value<QModelIndex>();
    return std::array<int, 4>{a.row(), a.column(), b.row(), b.column()};
  };
  const QString wide(24, 'W');
  {
    grid::HeldChanges held(s.g->Model());
    s.g->CellByIndex(5, 0).SetValue(wide);
    s.g->CellByIndex(2, 1).SetValue("y");
    s.g->CellByIndex(3, 0).Style().SetBackColor(0xC0FFC0);
    {
      grid::HeldChanges inner(s.g->Model());
      s.g->CellByIndex(4, 0).SetValue("z");
    }
    EXPECT_EQ(spy.count(), 0) << "nothing is told while held, an inner block's end included";
    held.Flush();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(range(0), (std::array<int, 4>{1, 0, 4, 1}));
    held.Flush();
    EXPECT_EQ(spy.count(), 1) << "a flush with nothing held tells nothing";
    s.g->CellByIndex(7, 1).SetValue("w");
    EXPECT_EQ(spy.count(), 1);
  }
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(range(1), (std::array<int, 4>{6, 1, 6, 1}));
  // Told at once again after the block.
  s.g->CellByIndex(1, 0).SetValue("v");
  ASSERT_EQ(spy.count(), 3);
  EXPECT_EQ(range(2), (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_EQ(s.Fit(0), s.Fresh(0));
  EXPECT_EQ(s.Fit(1), s.Fresh(1));
  EXPECT_EQ(s.Fit(0), s.Fresh(0));
  EXPECT_GT(s.Fit(0), s.g->View()->horizontalHeader()->sectionSizeHint(0)) << "the held wide text sets the width";
  // Rows removed while held shrink the range to the rows left.
  {
    grid::HeldChanges held(s.g->Model());
    s.g->CellByIndex(8, 0).SetValue("gone");
    s.g->CellByIndex(2, 0).SetValue("kept");
    s.g->SetRowCount(4);
  }
  ASSERT_EQ(spy.count(), 4);
  EXPECT_EQ(range(3), (std::array<int, 4>{1, 0, 3, 0}));
  EXPECT_EQ(s.Fit(0), s.Fresh(0));
}

}  // namespace

// A plain one-line text is measured by its font alone plus its look's margins, found once from
// the delegate: that width must equal the delegate's own size hint pixel for pixel, in every font
// a cell can take, and a fit over such texts must equal a fresh measure by the delegate.
TEST(GridWidths, TheFontsMeasureOfAPlainTextIsTheDelegates) {
  const QString texts[] = {
      QStringLiteral("IMG_00001.jpg"),
      QStringLiteral("2024-03-01_000007_00001.jpg"),
      QStringLiteral("Café crème à l'été, Ångström.jpg"),
      QStringLiteral("東京タワーの夜景.jpg"),
      QStringLiteral("x"),
      QStringLiteral("iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii.jpg"),
      QString(24, u'W'),
      QStringLiteral("  leading spaces kept.jpg"),
      QStringLiteral("Ωμέγα ƒ ﬁ ligature.jpeg"),
      QStringLiteral("תמונה מהחופשה.jpg"),
      QStringLiteral("صورة العائلة ٢٠٢٤.jpg"),
      QStringLiteral("trip_ירושלים_2024_القدس.jpg"),
  };
  for (const CellLook& look : kCellLooks) {
    Shown s;
    s.Put(1, 0, QStringLiteral("x"));
    look.set(s.g->CellByIndex(1, 0));
    QTableView* v = s.g->View();
    const QModelIndex probe = v->model()->index(0, 0);
    const QFont font = v->model()->data(probe, Qt::FontRole).value<QFont>().resolve(v->font());
    const QFontMetricsF metrics(font);
    const int margin =
        v->sizeHintForIndex(probe).width() - grid::ColumnWidths::TextAdvance(metrics, QStringLiteral("x"));
    for (const QString& text : texts) {
      s.g->CellByIndex(1, 0).SetValue(text);
      ASSERT_TRUE(grid::ColumnWidths::PlainText(text)) << text.toStdString();
      EXPECT_EQ(grid::ColumnWidths::TextAdvance(metrics, text) + margin, v->sizeHintForIndex(probe).width())
          << look.what << ": " << text.toStdString();
    }
    // Every text of the table in one column, each in this look: the fit is the delegate's.
    int row = 1;
    for (const QString& text : texts) {
      s.Put(row, 1, text);
      look.set(s.g->CellByIndex(row, 1));
      ++row;
    }
    EXPECT_EQ(s.Fit(1), s.Fresh(1)) << look.what;
  }
}

// Texts the font alone would measure otherwise go to the delegate: empty, several lines, tabs,
// trailing white space. A fit over them still equals a fresh measure.
TEST(GridWidths, TextsOtherThanOnePlainLineAreMeasuredByTheDelegate) {
  const QString texts[] = {QString(), QStringLiteral("two\nlines that are long"), QStringLiteral("a\ttab"),
                           QStringLiteral("trailing   "), QStringLiteral("paragraph\u2029sep"),
                           QStringLiteral("line\u2028sep"), QStringLiteral("del\u007Fcode"),
                           QStringLiteral("next\u0085line"), QStringLiteral("escape\u001B[0m")};
  for (const QString& text : texts) EXPECT_FALSE(grid::ColumnWidths::PlainText(text)) << text.toStdString();
  Shown s;
  int row = 1;
  for (const QString& text : texts) s.Put(row++, 0, text);
  s.Put(row, 0, QStringLiteral("short"));
  EXPECT_EQ(s.Fit(0), s.Fresh(0));
}

// The summed measure of a text (its characters and neighbouring pairs, each shaped once) must equal
// the font's shaping of the whole text pixel for pixel, in every font a cell can take; the texts
// it cannot prove (right to left, combining accents, CJK, tabs, controls, spacing fonts) are
// shaped whole and equal too. Plain names take the summed way.
TEST(GridWidths, SummedAdvancesEqualTheShapedTextInEveryFont) {
  // Whether the sum applies (in a font without spacing): plain names always; a run of three the
  // font may join ("ffi") sums or not as the font has it; the others are always shaped whole.
  enum Way { kSummed, kShaped, kEither };
  struct Text {
    const char* utf8;
    Way way;
  };
  const Text texts[] = {
      {"photo_00001.jpg", kSummed},
      {"IMG_20240301_000007.JPG", kSummed},
      {"Café crème à l'été, Ångström.jpg", kSummed},
      {"office affine ffi ffl fi fl ff.jpg", kEither},
      {"AVATAR To Wa Yo LT kerning pairs.jpg", kSummed},
      {"Ωμέγα Москва ƒ.jpeg", kSummed},
      {"x", kSummed},
      {"  leading spaces.jpg", kSummed},
      {"(brackets) [and] {braces} <angles>", kSummed},
      {"iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii.jpg", kSummed},
      {"WWWWWWWWWWWWWWWWWWWWWWWW", kSummed},
      {"", kShaped},
      {"e\xcc\x81te\xcc\x81 decomposed.jpg", kShaped},
      {"東京タワーの夜景.jpg", kShaped},
      {"תמונה מהחופשה.jpg", kShaped},
      {"صورة العائلة ٢٠٢٤.jpg", kShaped},
      {"trip_ירושלים_2024.jpg", kShaped},
      {"a\ttab", kShaped},
      {"soft\xc2\xadhyphen", kShaped},
      {"ﬁ ligature sign ﬂ", kSummed},
      {"emoji \xf0\x9f\x93\xb7 camera", kShaped},
  };
  QFont base = QApplication::font();
  QFont bold = base;
  bold.setBold(true);
  QFont large = base;
  large.setPointSizeF(13.5);
  QFont italic = base;
  italic.setItalic(true);
  QFont underlined = base;
  underlined.setUnderline(true);
  QFont mono(QStringLiteral("Monospace"));
  QFont noKerning = base;
  noKerning.setKerning(false);
  QFont spaced = base;
  spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
  QFont capitals = base;
  capitals.setCapitalization(QFont::AllUppercase);
  const struct {
    const char* what;
    QFont font;
    bool sums;
  } fonts[] = {{"base", base, true},           {"bold", bold, true},
               {"13.5 points", large, true},   {"italic", italic, true},
               {"underlined", underlined, true}, {"monospace", mono, true},
               {"no kerning", noKerning, true}, {"letter spacing", spaced, false},
               {"capitals", capitals, false}};
  for (const auto& f : fonts) {
    grid::TextAdvances advances(f.font);
    const QFontMetricsF metrics(f.font);
    // Twice: the second time every measure is a kept one.
    for (int pass = 0; pass < 2; ++pass) {
      for (const Text& t : texts) {
        const QString text = QString::fromUtf8(t.utf8);
        const int shaped = int(std::ceil(metrics.horizontalAdvance(text)));
        EXPECT_EQ(advances.Advance(text), shaped) << f.what << ": " << t.utf8;
        if (t.way != kEither) {
          EXPECT_EQ(advances.Summed(text).has_value(), f.sums && t.way == kSummed) << f.what << ": " << t.utf8;
        }
        if (const std::optional<qreal> sum = advances.Summed(text)) {
          EXPECT_EQ(*sum, metrics.horizontalAdvance(text)) << f.what << ": " << t.utf8;
        }
      }
    }
  }
}

namespace {

// Texts as a list's rows hold them, for the measures carried from worker threads.
const char* const kCarriedTexts[] = {"4000 x 3000", "2,345", "2024:03:01 10:22:07", "Canon EOS 5D Mark III",
                                     "1/125", "5.6", "Aperture priority", "Ωμέγα ƒ ﬁ", "office ffi"};

}  // namespace

// A measurer measures on any thread as the fit measures a plain cell's text there, and leaves the
// texts the fit must measure itself (-1); measured on several threads at once, in several fonts.
TEST(GridWidths, AMeasurerOnWorkerThreadsMeasuresAsTheGridsFont) {
  QFont base = QApplication::font();
  QFont bold = base;
  bold.setBold(true);
  QFont large = base;
  large.setPointSizeF(14);
  std::vector<QString> texts;
  for (const char* t : kCarriedTexts) texts.push_back(QString::fromUtf8(t));
  const QString others[] = {QString(), QStringLiteral("two\nlines"), QStringLiteral("trailing ")};
  for (const QFont& font : {base, bold, large}) {
    const QFontMetricsF metrics(font);
    const grid::TextMeasurer measurer(font);
    constexpr int kThreads = 4;
    std::vector<std::vector<int>> measured(kThreads);
    std::vector<std::vector<int>> otherMeasures(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        // Twice: the second time from the thread's kept measures.
        for (int pass = 0; pass < 2; ++pass)
          for (const QString& text : texts) measured[size_t(t)].push_back(measurer.Advance(text));
        for (const QString& text : others) otherMeasures[size_t(t)].push_back(measurer.Advance(text));
      });
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < kThreads; ++t) {
      ASSERT_EQ(measured[size_t(t)].size(), 2 * texts.size());
      for (size_t k = 0; k < measured[size_t(t)].size(); ++k) {
        const QString& text = texts[k % texts.size()];
        EXPECT_EQ(measured[size_t(t)][k], grid::ColumnWidths::TextAdvance(metrics, text)) << text.toStdString();
      }
      for (const int m : otherMeasures[size_t(t)]) EXPECT_EQ(m, -1);
    }
  }
  EXPECT_EQ(grid::TextMeasurer().Advance(QStringLiteral("x")), -1) << "a measurer without a font measures nothing";
}

// A row's cells written in one call are those written one at a time by key: the same values, the
// same carried measures (a false one shows in the fit alike), the same notices of changed cells;
// an unknown key fails as CellByKey fails, after the cells before it are written.
TEST(GridWidths, CellsWrittenARowAtATimeAreThoseWrittenOneByOne) {
  const QString keys[] = {QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("C")};
  struct Written {
    const char* text;
    int advance;
  };
  // Per row, the texts for keys B and a, with their measures: 0 for the measurer's own, -1 and
  // -2 for none, and a false (narrow) one.
  const std::vector<std::array<Written, 2>> rows = {
      {{{"5.6", -2}, {"Canon EOS 5D Mark III", 0}}},
      {{{"2024:03:01 10:22:07", -1}, {"", -1}}},
      {{{"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", 3}, {"1/125", -1}}},
  };
  Shown one, row;
  for (Shown* s : {&one, &row}) s->g->SetRowCount(int(rows.size()));
  const grid::TextMeasurer measurer = row.g->PlainTextMeasurer();
  (void)one.g->PlainTextMeasurer();
  QSignalSpy oneNotices(one.g->Model(), &QAbstractItemModel::dataChanged);
  QSignalSpy rowNotices(row.g->Model(), &QAbstractItemModel::dataChanged);
  for (size_t r = 0; r < rows.size(); ++r) {
    std::array<QVariant, 2> values;
    std::array<int, 2> advances{};
    for (size_t k = 0; k < 2; ++k) {
      const QString text = QString::fromUtf8(rows[r][k].text);
      values[k] = QVariant(text);
      advances[k] = rows[r][k].advance == 0 ? measurer.Advance(text) : rows[r][k].advance;
      const int id = one.g->Rows().Item(int(r) + 1).Id();
      one.g->CellByKey(id, keys[k]).SetValue(QVariant(text), advances[k]);
    }
    row.g->SetCellValues(row.g->Rows().Item(int(r) + 1).Id(), keys, values.data(), advances.data(), 2);
  }
  ASSERT_EQ(rowNotices.size(), oneNotices.size());
  for (qsizetype n = 0; n < oneNotices.size(); ++n) {
    EXPECT_EQ(rowNotices[n][0].value<QModelIndex>().row(), oneNotices[n][0].value<QModelIndex>().row());
    EXPECT_EQ(rowNotices[n][0].value<QModelIndex>().column(), oneNotices[n][0].value<QModelIndex>().column());
  }
  for (int r = 1; r <= int(rows.size()); ++r)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(row.g->CellByIndex(r, c).Value(), one.g->CellByIndex(r, c).Value()) << r << c;
  for (int c = 0; c < 2; ++c) EXPECT_EQ(row.Fit(c), one.Fit(c)) << c;
  EXPECT_LT(row.Fit(1), row.Fresh(1)) << "the false measure is carried into the fit";

  // An unknown key: the cells before it are written, the rest not.
  std::array<QVariant, 3> values = {QVariant(QStringLiteral("b")), QVariant(QStringLiteral("a")),
                                    QVariant(QStringLiteral("c"))};
  const std::array<int, 3> advances = {-1, -1, -1};
  const int id = row.g->Rows().Item(1).Id();
  EXPECT_THROW(row.g->SetCellValues(id, keys, values.data(), advances.data(), 3), grid::GridError);
  EXPECT_EQ(row.g->CellByKey(id, "B").Text(), "b");
  EXPECT_EQ(row.g->CellByKey(id, "A").Text(), "a");
  EXPECT_THROW(one.g->CellByKey(one.g->Rows().Item(1).Id(), "C"), grid::GridError);
}

// A grid filled with values and the measures a worker thread made of them fits as a fresh measure
// in every look. A carried measure is taken as it stands only while it is the measure of the
// cell's text in the cell's font: a measure of another text (here a deliberately false one) shows
// in plain cells, and nowhere else.
TEST(GridWidths, MeasuresCarriedFromWorkerThreadsAreTakenOnlyInTheirFont) {
  for (const CellLook& look : kCellLooks) {
    Shown s;
    const grid::TextMeasurer measurer = s.g->PlainTextMeasurer();
    std::vector<int> measures;
    std::thread worker([&] {
      for (const char* t : kCarriedTexts) measures.push_back(measurer.Advance(QString::fromUtf8(t)));
    });
    worker.join();
    int row = 1;
    for (const char* t : kCarriedTexts) {
      s.Put(row, 0, QString());
      look.set(s.g->CellByIndex(row, 0));
      s.g->CellByIndex(row, 0).SetValue(QVariant(QString::fromUtf8(t)), measures[size_t(row - 1)]);
      ++row;
    }
    EXPECT_EQ(s.Fit(0), s.Fresh(0)) << look.what;
  }

  const QString wide(30, 'W');
  QFont larger = QApplication::font();
  larger.setPointSizeF(larger.pointSizeF() + 6);
  const auto setFont = [](Shown& s, const QFont& font) {
    s.g->Model()->baseFont = font;
    s.g->View()->setFont(font);
  };
  struct Case {
    const char* what;
    std::function<void(Shown&)> before;  // before the cell is written
    std::function<void(Shown&)> after;   // after
    bool taken;
  };
  // The carried cells are rows 1 and 3; row 2, written first, gives the fit its first cell of
  // the look, which the fit always measures itself (so it is made bold with them).
  const auto bold = [](Shown& s) {
    for (const int row : {2, 1, 3}) s.g->CellByIndex(row, 0).Style().Font().SetBold(true);
  };
  const Case cases[] = {
      {"plain cells take it", {}, {}, true},
      {"bold cells measure themselves", bold, {}, false},
      {"made bold after", {}, bold, false},
      {"written again without a measure", {},
       [&](Shown& s) {
         for (const int row : {1, 3}) s.g->CellByIndex(row, 0).SetValue(wide);
       },
       false},
      {"the grid's font changed after the measurer was made", [&](Shown& s) { setFont(s, larger); }, {}, false},
      {"a measurer made in another font since", {},
       [&](Shown& s) {
         setFont(s, larger);
         (void)s.g->PlainTextMeasurer();
       },
       false},
  };
  for (const Case& c : cases) {
    Shown s;
    s.Put(3, 0, "x");
    s.Fit(0);
    const grid::TextMeasurer measurer = s.g->PlainTextMeasurer();
    if (c.before) c.before(s);
    s.Put(2, 0, "y");
    // The measure of a much narrower text than the cells'.
    for (const int row : {1, 3}) s.g->CellByIndex(row, 0).SetValue(QVariant(wide), measurer.Advance(QStringLiteral("i")));
    if (c.after) c.after(s);
    const int fit = s.Fit(0);
    if (c.taken) {
      EXPECT_LT(fit, s.Fresh(0)) << c.what;
    } else {
      EXPECT_EQ(fit, s.Fresh(0)) << c.what;
    }
  }
}
