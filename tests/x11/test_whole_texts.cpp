// The grids that size their columns to fit show every text whole, on a real desktop: the rename
// window's two grids (also after a rename has put new names in), the favorite-settings manager
// over it, and the grids of the windows the main window's toolbar opens (publish, EXIF and print
// lists, the favorite-directories manager), headings included. Clicks and pointer moves are the
// X server's own; a click in the tag guide's wide Description column keeps the Tag column in view.
#include <QAbstractItemModel>
#include <QDir>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <ostream>

#include "RealInput.h"
#include "X11Session.h"
#include "exiflist/frmList.h"
#include "maskedit/test_control_support.h"
#include "printing/frmPrintImages.h"
#include "publish/frmPublish.h"
#include "rename/RenameFixture.h"
#include "settings/frmFavoriteDirectories.h"
#include "settings/frmFavoriteSettings.h"

using namespace rename_testing;
using namespace x11_testing;

namespace {

// "column: text" for every cell and heading whose text is wider than its column leaves room for.
QStringList CutTexts(grid::SGGrid* g) {
  QTableView* v = g->View();
  const QAbstractItemModel* m = v->model();
  const QHeaderView* h = v->horizontalHeader();
  // The space an item view's style keeps on either side of a cell's text.
  const int margins = 2 * (v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1);
  QStringList cut;
  for (int c = 0; c < m->columnCount(); ++c) {
    if (v->isColumnHidden(c)) continue;
    // The heading as the header's own style lays it out (margins, a sort mark).
    if (!h->isHidden() && h->sectionSizeHint(c) > v->columnWidth(c))
      cut << QStringLiteral("heading %1 (%2 of %3 pixels)")
                 .arg(m->headerData(c, Qt::Horizontal).toString())
                 .arg(v->columnWidth(c))
                 .arg(h->sectionSizeHint(c));
    for (int r = 0; r < m->rowCount(); ++r) {
      const QModelIndex cell = m->index(r, c);
      const QString text = cell.data(Qt::DisplayRole).toString();
      if (text.isEmpty()) continue;
      const QVariant font = cell.data(Qt::FontRole);
      const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : v->font());
      // A check box beside the text takes its indicator's width and a gap.
      const int box = cell.data(Qt::CheckStateRole).isValid()
                          ? v->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, v) + margins
                          : 0;
      const int needed = metrics.horizontalAdvance(text) + margins + box;
      if (needed > v->columnWidth(c))
        cut << QStringLiteral("%1: %2 (%3 of %4 pixels)")
                   .arg(m->headerData(c, Qt::Horizontal).toString(), text)
                   .arg(v->columnWidth(c))
                   .arg(needed);
    }
  }
  return cut;
}

std::string Lines(const QStringList& list) { return list.join("\n").toStdString(); }

// A point of a cell of the grid (row from 1, column by key) on the screen, in the part of the
// cell the view shows; a cell out of view is first scrolled into it.
QPoint CellOnScreen(grid::SGGrid* g, int row, const QString& key) {
  QTableView* v = g->View();
  const int logical = v->horizontalHeader()->logicalIndex(g->Columns().Item(key).Position());
  const QModelIndex cell = v->model()->index(row - 1, logical);
  if ((v->viewport()->rect() & v->visualRect(cell)).width() < 8) v->scrollTo(cell);
  const QRect shown = v->viewport()->rect() & v->visualRect(cell);
  return v->viewport()->mapToGlobal(QPoint(shown.left() + qMin(shown.width() / 2, 40), shown.center().y()));
}

class WholeTexts : public RenameWindowTest {
 protected:
  frmRename* Show() {
    frmRename* r = OpenRename();
    if (!r) return nullptr;
    r->showNormal();
    // The window first settles where it was placed; moved before that, it would be put back.
    if (!WaitForFramed(r)) return nullptr;
    r->setGeometry(40, 40, 1000, 640);
    if (!WaitForFramed(r)) return nullptr;
    r->activateWindow();
    if (!QTest::qWaitForWindowActive(r, kPatienceMs)) return nullptr;
    return r;
  }
};

TEST_F(WholeTexts, TheRenameGridsShowTheirTextsWholeBeforeAndAfterARename) {
  WritePhoto("a.jpg", "2003:05:03 14:07:09");
  WritePhoto("b.jpg", "2024:02:29 23:59:59");
  frmRename* r = Show();
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(CutTexts(r->sggTagGuide).isEmpty()) << Lines(CutTexts(r->sggTagGuide));
  EXPECT_TRUE(CutTexts(r->sggRename).isEmpty()) << Lines(CutTexts(r->sggRename));

  r->txtMask->setPlainText("<yyyy>-<mm>-<dd>_from the long summer at the sea_<000>");
  ClickAt(CentreOf(r->cmdPreview));
  ASSERT_TRUE(QTest::qWaitFor([&] { return CellText(r->sggRename, 1, "Proposed Filenames").contains("summer"); }, kPatienceMs));
  EXPECT_TRUE(CutTexts(r->sggRename).isEmpty()) << Lines(CutTexts(r->sggRename));

  s.ui.answers.push_back(ui::Answer::OK);  // "Rename file(s)?"
  ui::ToolbarButton* rename = r->tolTop->Button("Rename");
  ClickAt(CentreOf(r->tolTop->widgetForAction(rename->Action())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return RenameStatus(r) == "Rename complete  "; }, kPatienceMs));
  EXPECT_EQ(CellText(r->sggRename, 1, "Files To Rename"), "2003-05-03_from the long summer at the sea_001.jpg");
  EXPECT_TRUE(CutTexts(r->sggRename).isEmpty()) << Lines(CutTexts(r->sggRename)) << "the new names are shown whole";
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

TEST_F(WholeTexts, AClickOnATagsDescriptionKeepsTheTagInView) {
  WritePhoto("a.jpg", "2003:05:03 14:07:09");
  frmRename* r = Show();
  ASSERT_NE(r, nullptr);
  grid::SGGrid* guide = r->sggTagGuide;
  QScrollBar* sideways = guide->View()->horizontalScrollBar();
  ASSERT_EQ(sideways->value(), 0);
  ASSERT_GT(sideways->maximum(), 0) << "the guide's descriptions are wider than its view";
  r->txtMask->setPlainText("");
  const QString tag = CellText(guide, 1, "Tag");
  MovePointer(CellOnScreen(guide, 1, "Description") + QPoint(0, 1));
  ClickAt(CellOnScreen(guide, 1, "Description"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return r->txtMask->toPlainText() == tag; }, kPatienceMs))
      << "the click puts the row's tag into the mask";
  EXPECT_EQ(sideways->value(), 0);
  const QTableView* v = guide->View();
  const int tagColumn = v->horizontalHeader()->logicalIndex(guide->Columns().Item("Tag").Position());
  EXPECT_TRUE(v->viewport()->rect().intersects(v->visualRect(v->model()->index(0, tagColumn))));
}

TEST_F(WholeTexts, TheFavoriteSettingsManagerShowsItsTextsWhole) {
  WritePhoto("a.jpg", "2003:05:03 14:07:09");
  const QString section = "Favorite Settings - Rename";
  modRegistry::SetRegistry(section, "Holiday", "<yyyy>-<mm>-<dd>_<random>_from the long summer at the sea|1|0001");
  modRegistry::SetRegistry(section, "Plain", "<000>|0|");
  frmRename* r = Show();
  ASSERT_NE(r, nullptr);
  ui::ToolbarButton* manage = r->tolTop->Button("ManageFavorites");
  ClickAt(CentreOf(r->tolTop->widgetForAction(manage->Action())));
  ASSERT_TRUE(QTest::qWaitFor([] { return frmFavoriteSettings::Form() && frmFavoriteSettings::Form()->isVisible(); }, kPatienceMs));
  frmFavoriteSettings* m = frmFavoriteSettings::Form();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(m, kPatienceMs));
  m->setGeometry(20, 60, 1240, 400);
  ASSERT_TRUE(QTest::qWaitFor([m] { return m->geometry().width() == 1240; }, kPatienceMs));
  grid::SGGrid* g = m->sggFavoriteSettings;
  ASSERT_EQ(g->RowCount(), 2);
  SaveShot(GrabScreen(), "favorite-settings-whole-texts");
  EXPECT_TRUE(CutTexts(g).isEmpty()) << Lines(CutTexts(g));

  s.ui.answers.push_back(ui::Answer::No);
  frmFavoriteSettings::Unload();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

// A grid a window of the main window's toolbar fills and fits: the button that opens the window,
// what says the grid is filled, the grid, and how the window goes. Where a command of the window
// writes more into the grid, its button, what it needs (a folder to write into, the answers to
// its questions) and what says it is done.
struct FittedGrid {
  const char* name;
  const char* button;
  std::function<grid::SGGrid*()> filled;  // the grid once filled, else null
  std::function<void()> unload;
  const char* command = nullptr;
  std::function<void(const QString& folder, testing_support::Sandbox&)> prepare = nullptr;
  std::function<bool()> done = nullptr;
};

void PrintTo(const FittedGrid& c, std::ostream* os) { *os << c.name; }

template <class Window>
QString StatusOf(Window* w) {
  return w->staStatus->Panel(QStringLiteral("Status"))->Text();
}

const FittedGrid kFittedGrids[] = {
    {"PublishList", "Publish",
     [] {
       frmPublish* f = frmPublish::Form();
       return f && f->FormActivated && f->sggPublish->RowCount() == 3 ? f->sggPublish : nullptr;
     },
     [] { frmPublish::Unload(); },
     // Publishing writes each file's new name into the Results column.
     "Publish",
     [](const QString& folder, testing_support::Sandbox& s) {
       frmPublish::Form()->SetDestinationText(folder);
       s.ui.answers.push_back(ui::Answer::OK);  // "Publish file(s)?"
     },
     [] { return StatusOf(frmPublish::Form()) == "Publish complete  "; }},
    {"ExifList", "List",
     [] {
       frmList* f = frmList::Form();
       return f && f->bActivated && StatusOf(f) == "List complete  " ? f->sggList : nullptr;
     },
     [] { frmList::Unload(); }},
    {"PrintList", "Print",
     [] {
       frmPrintImages* f = frmPrintImages::Form();
       return f && f->bActivated && f->sggPrintImages->RowCount() == 3 ? f->sggPrintImages : nullptr;
     },
     [] { frmPrintImages::Unload(); }},
    {"FavoriteDirectories", "Favorites",
     [] {
       frmFavoriteDirectories* f = frmFavoriteDirectories::Form();
       return f && f->Activated() && StatusOf(f) == "Load complete  " ? f->sggFavoriteDirs : nullptr;
     },
     [] { frmFavoriteDirectories::Unload(); }},
};

class FittedGrids : public RenameWindowTest, public ::testing::WithParamInterface<FittedGrid> {
 protected:
  void SetUp() override {
    RenameWindowTest::SetUp();
    // The print window's boxes are controls of the masked-edit library; no printer queue is asked.
    ASSERT_EQ(velmira_test::ComponentRegistry::Register(velmira_test::LibraryPath()), component::S_OK);
    qputenv("CUPS_SERVER", QFile::encodeName(cups.path() + "/no-server.sock"));
  }
  void TearDown() override {
    GetParam().unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qunsetenv("CUPS_SERVER");
    RenameWindowTest::TearDown();
  }
  velmira_test::ComponentRegistry components;
  QTemporaryDir cups;
  QTemporaryDir favorites;
};

TEST_P(FittedGrids, AfterSizingNoTextIsCut) {
  // Long names, long camera texts and long favorite folders, each wider than its heading.
  WritePhoto("from the long summer at the sea, the first morning.jpg", "2003:05:03 14:07:09",
             "Northern Optical Instrument Company of the Coast");
  WritePhoto("b.jpg", "2024:02:29 23:59:59", "Short");
  WritePhoto("an evening on the harbour wall with the whole family.jpg", "2011:11:11 11:11:11");
  const QString longFolder = favorites.path() + "/Photographs of the long summer at the sea with the whole family/";
  ASSERT_TRUE(QDir().mkpath(longFolder));
  ASSERT_TRUE(testing_support::WriteFile(longFolder + "a.jpg", PhotoWithDate("2003:05:03 14:07:09")));
  frmLumora* f = Open();
  f->LoadFavoritesItem(longFolder);
  f->LoadFavoritesItem(Dir());
  f->mnuSelectAll_Click();
  ASSERT_TRUE(WaitForFramed(f));
  f->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(f, kPatienceMs));

  ui::ToolbarButton* button = f->tolTop->Button(QString::fromLatin1(GetParam().button));
  ASSERT_TRUE(button->Enabled());
  ClickAt(CentreOf(f->tolTop->widgetForAction(button->Action())));
  grid::SGGrid* g = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (g = GetParam().filled()) != nullptr; }, kPatienceMs)) << "the grid is filled";
  ASSERT_TRUE(WaitForFramed(g->window()));
  SaveShot(GrabScreen(), QStringLiteral("whole-texts-%1").arg(GetParam().name));
  EXPECT_TRUE(CutTexts(g).isEmpty()) << Lines(CutTexts(g));

  if (const char* command = GetParam().command) {
    QTemporaryDir out;
    GetParam().prepare(out.path() + "/", s);
    ui::Toolbar* bar = g->window()->findChild<ui::Toolbar*>();
    ASSERT_NE(bar, nullptr);
    ClickAt(CentreOf(bar->widgetForAction(bar->Button(QString::fromLatin1(command))->Action())));
    ASSERT_TRUE(QTest::qWaitFor(GetParam().done, kPatienceMs)) << command << " is done";
    EXPECT_TRUE(CutTexts(g).isEmpty()) << Lines(CutTexts(g)) << "after " << command;
  }
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Tools, FittedGrids, ::testing::ValuesIn(kFittedGrids),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
