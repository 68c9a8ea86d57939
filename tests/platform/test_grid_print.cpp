// The grid's print object and the report viewer: the page layout of a table (pure), the grid as
// shown turned into that table, and the viewer's paging, zoom codes and keys.

#include <gtest/gtest.h>

#include <QApplication>
#include <QSet>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <map>
#include <set>

#include "platform/error/RuntimeError.h"
#include "platform/grid/GridPrint.h"
#include "platform/grid/SGGrid.h"
#include "platform/print/ReportViewer.h"
#include "platform/ui/KeyCodes.h"

using grid::LayOutReport;
using grid::ReportSettings;
using grid::ReportTable;
using print::PreviewDocument;
using print::PreviewItem;

namespace {

ReportSettings A4(bool fit) {
  ReportSettings s;
  s.paper = QSizeF(8.27, 11.69);
  s.title = "Lumora - EXIF Information";
  s.titleFont.setPointSizeF(12);
  s.font.setPointSizeF(9);
  s.fitToPage = fit;
  return s;
}

ReportTable Table(int rows, const QStringList& headings = {"Name", "Size", "Date"}) {
  ReportTable t;
  t.headings = headings;
  for (int r = 0; r < rows; ++r) {
    ReportTable::Row row;
    for (int c = 0; c < headings.size(); ++c)
      row.cells << (c == 0 ? QString("file%1.jpg").arg(r, 5, 10, QChar('0')) : QString("v%1-%2").arg(r).arg(c));
    t.rows.push_back(row);
  }
  return t;
}

// The text items of one page, by their line (top edge), each line left to right.
std::map<double, std::vector<const PreviewItem*>> Lines(const PreviewDocument& doc, int page) {
  std::map<double, std::vector<const PreviewItem*>> lines;
  for (const PreviewItem& it : doc.Page(page).items)
    if (it.kind == PreviewItem::Text) lines[std::round(it.box.top() * 10000) / 10000].push_back(&it);
  for (auto& [y, items] : lines)
    std::sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->box.left() < b->box.left(); });
  return lines;
}

QStringList Texts(const PreviewDocument& doc, int page) {
  QStringList out;
  for (const auto& [y, items] : Lines(doc, page))
    for (const PreviewItem* it : items) out << it->text;
  return out;
}

// No text box reaches into another one on its line, and none leaves the page's margins.
void ExpectNoOverlap(const PreviewDocument& doc, const ReportSettings& s) {
  for (int p = 1; p <= doc.PageCount(); ++p) {
    for (const auto& [y, items] : Lines(doc, p)) {
      for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_GE(items[i]->box.left(), s.marginX - 1e-6) << "page " << p;
        EXPECT_LE(items[i]->box.right(), s.paper.width() - s.marginX + 1e-6) << "page " << p;
        if (i + 1 < items.size()) {
          EXPECT_LE(items[i]->box.right(), items[i + 1]->box.left() + 1e-6)
              << "page " << p << ": " << items[i]->text.toStdString() << " | " << items[i + 1]->text.toStdString();
        }
      }
    }
  }
}

}  // namespace

TEST(ReportLayout, AShortTableIsOnePageALongOneRunsOnWithTheTitleAndHeadingsOnEveryPage) {
  const PreviewDocument small = LayOutReport(Table(5), A4(false));
  EXPECT_EQ(small.PageCount(), 1);
  const ReportTable big = Table(300);
  const PreviewDocument doc = LayOutReport(big, A4(false));
  ASSERT_GT(doc.PageCount(), 1);
  QStringList names;
  for (int p = 1; p <= doc.PageCount(); ++p) {
    const QStringList texts = Texts(doc, p);
    EXPECT_TRUE(texts.contains("Lumora - EXIF Information")) << p;
    for (const QString& h : big.headings) EXPECT_EQ(texts.count(h), 1) << p << h.toStdString();
    for (const QString& t : texts)
      if (t.startsWith("file")) names << t;
  }
  QStringList expected;
  for (const auto& r : big.rows) expected << r.cells[0];
  EXPECT_EQ(names, expected);
}

TEST(ReportLayout, HeadingsOnlyOnTheFirstPageWithoutRepeating) {
  ReportSettings s = A4(false);
  s.repeatHeadings = false;
  const PreviewDocument doc = LayOutReport(Table(300), s);
  ASSERT_GT(doc.PageCount(), 1);
  EXPECT_TRUE(Texts(doc, 1).contains("Size"));
  EXPECT_FALSE(Texts(doc, 2).contains("Size"));
}

TEST(ReportLayout, WideColumnsGoOnToFurtherPagesOrAreNarrowedWhenFitting) {
  QStringList headings;
  for (int c = 0; c < 12; ++c) headings << QString("Heading number %1").arg(c);
  ReportTable t = Table(20, headings);
  for (auto& r : t.rows)
    for (int c = 1; c < headings.size(); ++c) r.cells[c] = QString("a rather long value %1 in here").arg(c);

  const ReportSettings natural = A4(false);
  const PreviewDocument bands = LayOutReport(t, natural);
  ASSERT_GT(bands.PageCount(), 1);
  QStringList seen;
  for (int p = 1; p <= bands.PageCount(); ++p) {
    const QStringList texts = Texts(bands, p);
    EXPECT_TRUE(std::any_of(headings.begin(), headings.end(), [&](auto& h) { return texts.contains(h); })) << p;
    for (const QString& h : headings)
      if (texts.contains(h)) seen << h;
  }
  seen.removeDuplicates();
  EXPECT_EQ(seen.size(), headings.size());
  ExpectNoOverlap(bands, natural);

  const ReportSettings fit = A4(true);
  const PreviewDocument fitted = LayOutReport(t, fit);
  // Narrowed columns wrap their texts: every page shows every column, every word is still there.
  QStringList all;
  for (int p = 1; p <= fitted.PageCount(); ++p) {
    std::set<double> columnStarts;
    for (const auto& [y, items] : Lines(fitted, p))
      for (const PreviewItem* it : items) columnStarts.insert(std::round(it->box.left() * 1000));
    EXPECT_GE(columnStarts.size(), size_t(headings.size())) << p;
    all += Texts(fitted, p);
  }
  EXPECT_EQ(all.join(' ').count("rather"), 20 * 11);
  ExpectNoOverlap(fitted, fit);
}

// Fitting a list to one page turns a list of too many rows down before measuring its texts; the
// rows that just fit at full size must still be printed at full size, and one row more reduced
// just enough to stay on one page, group heading rows counted like any other row.
TEST(ReportLayout, RowsThatJustFitStayWholeAndOneRowMoreIsReducedOntoOnePage) {
  for (const bool groups : {false, true}) {
    SCOPED_TRACE(groups ? "with group headings" : "plain rows");
    auto table = [&](int rows) {
      ReportTable t = Table(rows);
      if (groups)
        for (size_t r = 0; r < t.rows.size(); r += 9) t.rows[r] = ReportTable::Row{QString("Make: %1").arg(r), {}};
      return t;
    };
    // The most rows one page holds at full size, found from the pages at natural widths, which
    // are the fitted ones for these narrow columns.
    int most = 0;
    while (LayOutReport(table(most + 1), A4(false)).PageCount() == 1) ++most;
    ASSERT_GT(most, 20);
    grid::ReportFit whole, reduced;
    const PreviewDocument full = LayOutReport(table(most), A4(true), &whole);
    EXPECT_EQ(whole.scale, 1);
    EXPECT_FALSE(whole.atFloor);
    EXPECT_EQ(full.PageCount(), 1);
    const ReportTable longer = table(most + 1);
    const PreviewDocument less = LayOutReport(longer, A4(true), &reduced);
    EXPECT_LT(reduced.scale, 1);
    EXPECT_GT(reduced.scale, 0.9);
    EXPECT_FALSE(reduced.atFloor);
    ASSERT_EQ(less.PageCount(), 1);
    // The pages are made at the scale found: every cell's text at that size, the last row there.
    for (const PreviewItem& it : less.Page(1).items) {
      if (it.kind == PreviewItem::Text && it.text.startsWith("file")) {
        EXPECT_DOUBLE_EQ(it.font.pointSizeF(), 9 * reduced.scale) << it.text.toStdString();
      }
    }
    const ReportTable::Row& last = longer.rows.back();
    EXPECT_TRUE(Texts(less, 1).contains(last.groupHeading.isEmpty() ? last.cells[0] : last.groupHeading));
  }
}

struct OddText {
  const char* name;
  QString text;
};
void PrintTo(const OddText& t, std::ostream* os) { *os << t.name; }

class ReportOddTexts : public ::testing::TestWithParam<OddText> {};

// Long, right-to-left and emoji texts are laid out as plain text, broken into lines inside their
// column and never running into the next one; nothing of them is lost or changed.
TEST_P(ReportOddTexts, StayInsideTheirColumnAndKeepEveryCharacter) {
  for (bool fit : {false, true}) {
    ReportTable t;
    t.headings = {"Name", "Make", "Model"};
    ReportTable::Row row;
    row.cells = {GetParam().text, "Canon", "EOS"};
    t.rows.push_back(row);
    const ReportSettings s = A4(fit);
    const PreviewDocument doc = LayOutReport(t, s);
    ExpectNoOverlap(doc, s);
    QString joined;
    const QStringList others = {"Name", "Make", "Model", "Canon", "EOS", "Lumora - EXIF Information"};
    for (int p = 1; p <= doc.PageCount(); ++p)
      for (const QString& t : Texts(doc, p))
        if (!others.contains(t)) joined += t;
    QString expected = GetParam().text;
    expected.remove(' ');
    joined.remove(' ');
    EXPECT_EQ(joined, expected) << "fit " << fit;
    QStringList all;
    for (int p = 1; p <= doc.PageCount(); ++p) all += Texts(doc, p);
    EXPECT_EQ(all.count("Canon"), 1) << all.join("|").left(300).toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReportOddTexts,
    ::testing::Values(OddText{"long_word", QString(400, QChar('W'))},
                      OddText{"long_sentence", QString("word ").repeated(120).trimmed()},
                      OddText{"right_to_left", QString::fromUtf8("שלום עולם مرحبا بالعالم ") .repeated(8).trimmed()},
                      OddText{"emoji", QString::fromUtf8("📷🌄👍🏽").repeated(60)},
                      OddText{"markup", QString("<b>&amp; bold</b> %1 &&")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReportLayout, ACellTallerThanAPageIsCutAtThePageFoot) {
  ReportTable t;
  t.headings = {"Name"};
  ReportTable::Row row;
  row.cells = {QString("x ").repeated(20000)};
  t.rows.push_back(row);
  ReportTable::Row next;
  next.cells = {"after.jpg"};
  t.rows.push_back(next);
  ReportSettings s = A4(true);
  const PreviewDocument doc = LayOutReport(t, s);
  ASSERT_EQ(doc.PageCount(), 2);
  for (const PreviewItem& it : doc.Page(1).items)
    EXPECT_LE(it.box.bottom(), s.paper.height() - s.marginY + 1e-6);
  EXPECT_TRUE(Texts(doc, 2).contains("after.jpg"));
}

// ---- remembered measures: the same pages as measuring every text afresh ----

namespace {

// Every record of both documents, field by field; boxes compared exactly (QRectF's == is fuzzy).
void ExpectSamePages(const PreviewDocument& got, const PreviewDocument& want) {
  ASSERT_EQ(got.PageCount(), want.PageCount());
  for (int p = 1; p <= want.PageCount(); ++p) {
    const auto& a = got.Page(p);
    const auto& b = want.Page(p);
    EXPECT_EQ(a.paper, b.paper) << "page " << p;
    ASSERT_EQ(a.items.size(), b.items.size()) << "page " << p;
    for (size_t i = 0; i < b.items.size(); ++i) {
      const PreviewItem& x = a.items[i];
      const PreviewItem& y = b.items[i];
      const std::string where = "page " + std::to_string(p) + " record " + std::to_string(i) + " " + y.text.toStdString();
      EXPECT_EQ(x.kind, y.kind) << where;
      EXPECT_EQ(x.box.left(), y.box.left()) << where;
      EXPECT_EQ(x.box.top(), y.box.top()) << where;
      EXPECT_EQ(x.box.width(), y.box.width()) << where;
      EXPECT_EQ(x.box.height(), y.box.height()) << where;
      EXPECT_EQ(x.text, y.text) << where;
      EXPECT_EQ(x.font, y.font) << where;
      EXPECT_EQ(x.align, y.align) << where;
      EXPECT_EQ(x.fill, y.fill) << where;
    }
  }
}

// A list as the EXIF list gives it: few distinct values repeated down the rows, the same texts in
// columns of different widths and fonts (a heading that is also a cell's text), texts that break
// at blanks and long words that break between their characters, group headings, short rows.
ReportTable RepeatingTable(int rows) {
  ReportTable t;
  t.headings = {"Name", "Canon EOS 5D Mark II", "Model", "Exposure Program", "Note", "ISO"};
  const QStringList models = {"Canon EOS 5D Mark II", "NIKON D750", "Canon EOS 5D Mark II Limited Edition Body"};
  // The notes repeat texts of other columns, which are of other widths.
  // Kerned pairs, ligatures, Latin-1 and Latin Extended letters and digits: plain Latin texts
  // whose widths are put together from their pairs must come out as Qt's layout measures them.
  const QStringList notes = {"", "Normal program", "Supercalifragilisticexpialidocious_and_more_text_without_blanks",
                             QString::fromUtf8("שלום עולם 📷📷📷 mixed"), "Aperture priority with a long description",
                             models[2], "AVAWAY To Wavy LT r. Y, 1/250 f/5.6",
                             QString::fromUtf8("office fifty ﬂat Ölçü Łódź ĀŽ ǅ ȴ ×÷ «¿»"),
                             "2026:03:07 06:42:10 -0.3 EV 6000 x 4000"};
  for (int r = 0; r < rows; ++r) {
    ReportTable::Row row;
    if (r % 37 == 5) {
      row.groupHeading = QString("Make: %1").arg(r % 2 ? "Canon" : "NIKON CORPORATION");
      t.rows.push_back(row);
      continue;
    }
    const QString model = models[r % models.size()];
    row.cells << QString("IMG_%1.jpg").arg(r % 40, 5, 10, QChar('0')) << model << model
              << (r % 5 ? "Normal program" : "Aperture priority with a long description") << notes[r % notes.size()];
    if (r % 11 != 3) row.cells << QString::number(100 * (1 + r % 4));  // some rows are short of a cell
    t.rows.push_back(row);
  }
  return t;
}

struct SameCase {
  const char* name;
  bool fit;
  bool repeatHeadings;
  double paperWidth;
  QString longHeading;  // not empty: a heading wider than the page, in its own band
  bool broken;          // some cell's text is broken into lines
};
void PrintTo(const SameCase& c, std::ostream* os) { *os << c.name; }

class ReportRemembered : public ::testing::TestWithParam<SameCase> {};

}  // namespace

TEST_P(ReportRemembered, LaysOutTheSamePagesAsMeasuringEveryTextAfresh) {
  const SameCase& c = GetParam();
  ReportTable t = RepeatingTable(400);
  if (!c.longHeading.isEmpty()) {
    t.headings << c.longHeading;
    for (auto& r : t.rows)
      if (r.groupHeading.isEmpty() && r.cells.size() == 6) r.cells << QString(r.cells[1] + ' ').repeated(12);
  }
  ReportSettings s = A4(c.fit);
  s.repeatHeadings = c.repeatHeadings;
  s.paper.setWidth(c.paperWidth);
  const PreviewDocument remembered = LayOutReport(t, s);
  const PreviewDocument afresh = grid::LayOutReportMeasuringAfresh(t, s);
  ExpectSamePages(remembered, afresh);

  // The fixture does what it is for: the pages run on and, where columns are narrower than their
  // texts, some cell's text is broken into lines; at natural widths none is.
  EXPECT_GT(afresh.PageCount(), 1);
  QSet<QString> cellTexts;
  for (const auto& r : t.rows)
    for (const QString& cell : r.cells) cellTexts.insert(cell);
  bool broken = false;
  for (int p = 1; p <= afresh.PageCount() && !broken; ++p)
    for (const PreviewItem& it : afresh.Page(p).items)
      if (it.kind == PreviewItem::Text && !it.text.isEmpty() && it.text != s.title && !cellTexts.contains(it.text) &&
          !t.headings.contains(it.text) && !it.text.startsWith("Make: ")) {
        broken = true;
        break;
      }
  EXPECT_EQ(broken, c.broken);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ReportRemembered,
    ::testing::Values(SameCase{"fit_a4", true, true, 8.27, {}, true},
                      SameCase{"fit_narrow_paper", true, false, 4.5, {}, true},
                      SameCase{"natural_widths_in_bands", false, true, 8.27, {}, false},
                      SameCase{"natural_narrow_paper", false, true, 3.5, {}, true},
                      SameCase{"natural_long_heading_band", false, true, 8.27,
                               QString("A heading far too long to stand on one line of the page ").repeated(3), true},
                      SameCase{"fit_long_heading", true, true, 8.27,
                               QString("A heading far too long to stand on one line of the page ").repeated(3), true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the grid's print object ----

namespace {

struct GridFixture {
  QWidget window;
  grid::SGGrid* g;
  GridFixture() {
    window.resize(600, 300);
    g = new grid::SGGrid(&window);
    g->setGeometry(0, 0, 600, 300);
    for (const char* key : {"Name", "Make", "Secret", "Size"}) g->Columns().Add(key).SetCaption(QString(key) + " Col");
    const QStringList names = {"b.jpg", "a.jpg", "c.jpg"};
    const QStringList makes = {"Nikon", "Canon", "Nikon"};
    for (int i = 0; i < names.size(); ++i) {
      g->SetRowCount(i + 1);
      const int id = g->Rows().Item(i + 1).Id();
      g->CellByKey(id, "Name").SetValue(names[i]);
      g->CellByKey(id, "Make").SetValue(makes[i]);
      g->CellByKey(id, "Secret").SetValue("hidden value");
      g->CellByKey(id, "Size").SetValue(10 + i);
    }
    g->Columns().Item("Secret").SetHidden(true);
  }
};

}  // namespace

TEST(GridPrintObject, IsTheSameObjectAtEveryReadAndKeepsItsFitSetting) {
  GridFixture f;
  grid::GridPrintObject* first = &f.g->PrintObject();
  first->FitToPage = 1;
  EXPECT_EQ(&f.g->PrintObject(), first);
  EXPECT_EQ(f.g->PrintObject().FitToPage, 1);
}

TEST(GridPrintObject, TakesTheGridAsShownHiddenColumnsOutMovedColumnsInTheirPlaceGroupsWithHeadings) {
  GridFixture f;
  f.g->Columns().Item("Size").SetPosition(0);
  // The columns as the grid shows them: by display position, the hidden one left out.
  QStringList expected;
  for (int pos = 0; pos < f.g->Columns().Count(); ++pos) {
    grid::Column c = f.g->Columns().ItemAt(pos);
    if (!c.Hidden()) expected << c.Caption();
  }
  ASSERT_EQ(expected.size(), 3);
  EXPECT_EQ(expected.first(), "Size Col");
  ReportTable t = f.g->PrintObject().ShownTable();
  EXPECT_EQ(t.headings, expected);
  const int name = int(t.headings.indexOf("Name Col"));
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[0].cells[0], "10");
  EXPECT_EQ(t.rows[0].cells[name], "b.jpg");

  f.g->GroupBy().Add("Make", 1, 3, -1, -1);
  t = f.g->PrintObject().ShownTable();
  QStringList shown;
  for (const auto& r : t.rows) shown << (r.groupHeading.isEmpty() ? r.cells[name] : r.groupHeading);
  EXPECT_EQ(shown, QStringList({"Make Col: Canon", "a.jpg", "Make Col: Nikon", "b.jpg", "c.jpg"}))
      << shown.join("|").toStdString();
}

TEST(GridPrintObject, RenderNeedsAViewerAndTheViewerKeepsThePagesAfterDetaching) {
  GridFixture f;
  grid::GridPrintObject& po = f.g->PrintObject();
  po.SetViewer(nullptr);
  try {
    po.Render();
    FAIL() << "rendered without a viewer";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.Number(), errObjectVariable);
  }
  print::ReportViewer viewer;
  po.SetViewer(&viewer);
  po.Title = "Title here";
  po.Render();
  po.SetViewer(nullptr);
  ASSERT_EQ(viewer.ViewerPages().Count(), 1);
  const QStringList texts = Texts(viewer.Document(), 1);
  EXPECT_TRUE(texts.contains("Title here"));
  EXPECT_TRUE(texts.contains("a.jpg"));
  EXPECT_FALSE(texts.contains("Secret Col"));
  EXPECT_FALSE(texts.contains("hidden value"));
}

// ---- the viewer ----

namespace {
PreviewDocument Pages(int n) {
  PreviewDocument d;
  d.Start(QSizeF(8.5, 11));
  for (int i = 1; i < n; ++i) d.NewPage();
  d.End();
  return d;
}
}  // namespace

TEST(ReportViewer, AcceptsEveryZoomCodeItReportsAndRefusesOthers) {
  print::ReportViewer v;
  v.resize(600, 500);
  v.SetPages(Pages(3));
  QSignalSpy changed(&v, &print::ReportViewer::ZoomChanged);
  EXPECT_EQ(v.ViewerZoom(), -2);
  for (int code : {-1, 10, 75, 100, 800, -2}) {
    v.SetViewerZoom(int16_t(code));
    EXPECT_EQ(v.ViewerZoom(), code);
  }
  EXPECT_EQ(changed.count(), 6);
  v.SetViewerZoom(-2);
  EXPECT_EQ(changed.count(), 6);  // no change, no report
  for (int code : {0, 1, 9, 801, -3, 32767}) {
    try {
      v.SetViewerZoom(int16_t(code));
      ADD_FAILURE() << code << " accepted";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.Number(), errInvalidPropertyValue);
    }
    EXPECT_EQ(v.ViewerZoom(), -2);
  }
  // Zooming by the user's keys reports codes that go back in unchanged.
  v.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
  QWidget* pane = v.focusProxy();
  pane->setFocus();
  for (int k = 0; k < 9; ++k) {
    QTest::keyClick(pane, k < 6 ? Qt::Key_Plus : Qt::Key_Minus);
    const int16_t code = v.ViewerZoom();
    v.SetViewerZoom(-1);
    v.SetViewerZoom(code);
    EXPECT_EQ(v.ViewerZoom(), code);
  }
  // The whole page shows the page inside the pane; 100 % shows it at the screen's real size.
  v.SetViewerZoom(-2);
  EXPECT_LE(8.5 * v.ShownPixelsPerInch(), v.width());
  EXPECT_LE(11 * v.ShownPixelsPerInch(), v.height());
  v.SetViewerZoom(100);
  EXPECT_DOUBLE_EQ(v.ShownPixelsPerInch(), v.logicalDpiX());
}

TEST(ReportViewer, PagesByKeysAndReportsEveryKeyRelease) {
  print::ReportViewer v;
  v.resize(600, 500);
  v.SetPages(Pages(3));
  v.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
  QWidget* pane = v.focusProxy();
  pane->setFocus();
  QSignalSpy keys(&v, &print::ReportViewer::KeyUp);
  EXPECT_EQ(v.CurrentPage(), 1);
  QTest::keyClick(pane, Qt::Key_PageDown);
  QTest::keyClick(pane, Qt::Key_PageDown);
  QTest::keyClick(pane, Qt::Key_PageDown);
  EXPECT_EQ(v.CurrentPage(), 3);
  QTest::keyClick(pane, Qt::Key_PageUp);
  EXPECT_EQ(v.CurrentPage(), 2);
  QTest::keyClick(pane, Qt::Key_Escape, Qt::ShiftModifier);
  // One report per released key: the four page keys, Esc, and the Shift held with it.
  ASSERT_EQ(keys.count(), 6);
  int escapes = 0;
  for (const auto& k : keys)
    if (k.at(0).value<int16_t>() == ui::vbKeyEscape) {
      ++escapes;
      EXPECT_EQ(k.at(1).value<int16_t>(), 1);
    }
  EXPECT_EQ(escapes, 1);
  // New pages start at the first.
  v.SetPages(Pages(2));
  EXPECT_EQ(v.CurrentPage(), 1);
  EXPECT_EQ(v.ViewerPages().Count(), 2);
}
