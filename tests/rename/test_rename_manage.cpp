// The favorite-settings manager opened over the rename window: from Ctrl+G and from the toolbar,
// the window disabled meanwhile, a clicked favorite applied after the closing, and the window's
// menu rebuilt from the section.
#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

#include "platform/grid/SGGrid.h"
#include "platform/ui/Toolbar.h"
#include "rename/RenameFixture.h"
#include "settings/frmFavoriteSettings.h"
#include "shell/modRegistry.h"
#include "support/Patience.h"

using namespace rename_testing;

namespace {

// Two favorites are stored, and the manager is then opened twice over the same rename window,
// first from the menu action and then from the toolbar. The first visit applies a favorite by a
// click in the manager's grid, the second removes one on exit. After each closing the window must
// take input again and its menu must match the stored section.
const QString kSection = "Favorite Settings - Rename";

class RenameManageTest : public RenameWindowTest {
 protected:
  static QStringList MenuNames(frmRename* r) {
    // Starts at 1: entry 0 of mnuFavorites is no favorite and is left out.
    QStringList out;
    for (int i = 1; i < r->mnuFavorites.size(); ++i) out << r->FavoriteCaption(i);
    return out;
  }
  // Hovers over a cell of the manager's grid and clicks it.
  static void ClickCell(frmFavoriteSettings* m, int row, const QString& key) {
    grid::SGGrid* g = m->sggFavoriteSettings;
    QTableView* v = g->View();
    // Position is the place on the screen, while the model wants the logical column, so
    // logicalIndex translates it. Rows count from 1 in the grid and from 0 in the model.
    const int col = g->Columns().Item(key).Position();
    const QRect rect = v->visualRect(v->model()->index(row - 1, v->horizontalHeader()->logicalIndex(col)));
    const QPoint p = v->viewport()->mapTo(g, rect.center());
    m->sggFavoriteSettings_MouseMove(0, 0, p.x(), p.y());
    m->sggFavoriteSettings_MouseUp(1, 0, p.x(), p.y());
  }
};

TEST_F(RenameManageTest, ALinkClickInTheManagerAppliesTheFavoriteToTheWindow) {
  // The fields are split by "|": the mask comes first and the start index last.
  SetRegistry(kSection, "Dated", "<Date>_<0>|1|5");
  SetRegistry(kSection, "Plain", "pic_<0>|0|1");
  WritePhoto("a.jpg", "2020:01:02 03:04:05");
  frmRename* r = OpenRename();
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([r] { return r->Activated(); }, testing_support::kPatienceMs));
  EXPECT_EQ(MenuNames(r), (QStringList{"Dated", "Plain"}));
  EXPECT_EQ(r->mnuManage->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
  r->mnuManage->trigger();
  frmFavoriteSettings* m = frmFavoriteSettings::Form();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->ToolWord(), "Rename");
  EXPECT_FALSE(r->isEnabled());
  EXPECT_EQ(RenameStatus(r), "Favorite settings  ");
  ASSERT_EQ(m->sggFavoriteSettings->RowCount(), 2);
  ClickCell(m, 2, "Filename Mask");
  // The closed manager is deleted by a posted event, which is delivered here because no event loop
  // runs between these lines.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frmFavoriteSettings::Form(), nullptr);
  EXPECT_TRUE(r->isEnabled());
  EXPECT_EQ(r->txtMask->toPlainText(), "pic_<0>") << "the clicked favorite is applied";
  EXPECT_EQ(MenuNames(r), (QStringList{"Dated", "Plain"}));
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();

  // From the toolbar: a removed favorite leaves the menu and the store.
  r->tolTop_ButtonClick(r->tolTop->Button(QStringLiteral("ManageFavorites")));
  m = frmFavoriteSettings::Form();
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(r->isEnabled());
  // Row 1 is "Dated", as row 2 was "Plain" above. The Yes is queued before the exit, since nothing
  // can answer during the call.
  m->sggFavoriteSettings->CellByKey(m->sggFavoriteSettings->Rows().Item(1).Id(), "Remove").SetValue(true);
  s.ui.answers.push_back(ui::Answer::Yes);
  m->mnuExit->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frmFavoriteSettings::Form(), nullptr);
  EXPECT_TRUE(r->isEnabled());
  EXPECT_EQ(RenameStatus(r), "Favorite settings exited  ");
  EXPECT_EQ(MenuNames(r), QStringList{"Plain"});
  // The default comes back only for a missing key, so it tells a removed favorite from an empty
  // one.
  EXPECT_EQ(modRegistry::GetString(kSection, "Dated", "<gone>"), "<gone>");
  EXPECT_EQ(modRegistry::GetString(kSection, "Plain", "?"), "pic_<0>|0|1");
  // The menu's new items apply as before.
  r->txtMask->setPlainText("x");
  r->mnuFavorites[1]->trigger();
  EXPECT_EQ(r->txtMask->toPlainText(), "pic_<0>");
  EXPECT_EQ(RenameStatus(r), "Favorite Plain selected  ");
}

}  // namespace
