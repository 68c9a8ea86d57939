// The favorite-settings manager on a real desktop, opened over the publish window with a few
// publish favorites: the colour cells show their colours. Screenshots go to LUMORA_TEST_SHOTS.
#include <QDir>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "X11Session.h"
#include "platform/grid/SGGrid.h"
#include "publish/frmPublish.h"
#include "settings/frmFavoriteSettings.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "support/Fakes.h"

using namespace x11_testing;

// Saves four publish favorites to the registry, opens the publish window and then the favorite
// manager from it, and looks for one favorite's background colour in the pixels of the real
// screen. The cell is found through the grid's view and mapped to screen coordinates, so the
// manager must be framed and scrolled before it is measured. The windows are then unloaded, the
// manager first, and no error may have been reported.
TEST(FavoriteSettingsDesktop, TheManagerOverPublishFavoritesShowsItsColourCells) {
  testing_support::Sandbox sb;
  testing_support::FakeMainWindow main;
  const QString section = QStringLiteral("Favorite Settings - Publish");
  SetRegistry(section, "Family album",
              "/home/me/web/family/|_Pub|640|25|0|0|1|Family|0|16777215|Background Image Not Defined|3|200|");
  SetRegistry(section, "Holiday slides",
              "/home/me/web/holiday/|_web|1024|20|10|-15|1|Holiday 2026|16777215|6697728|/home/me/bg/sea.jpg|4|150|"
              "http://example.com/");
  SetRegistry(section, "Dark red", "/home/me/web/red/|_r|800|30|5|10|1|Red|65535|128|Background Image Not Defined|5|100|");
  // These two colours are negative: as 32-bit values they are 0x80000008 and 0x8000000F, the top
  // bit marking a system colour's index (8 and 15) instead of an RGB value.
  SetRegistry(section, "System colours",
              "/home/me/web/sys/|_s|640|25|0|0|0||-2147483640|-2147483633|Background Image Not Defined|3|200|");
  CurrentDirectory = QDir::homePath() + "/";
  SelectedFiles = {SelectedFile{}};
  frmPublish::Entry();
  frmPublish* f = frmPublish::Form();
  ASSERT_NE(f, nullptr);
  f->showNormal();
  f->resize(900, 650);
  ASSERT_TRUE(WaitForFramed(f));
  f->mnuManage_Click();
  frmFavoriteSettings* m = frmFavoriteSettings::Form();
  ASSERT_NE(m, nullptr);
  m->showNormal();
  m->setGeometry(20, 60, 1240, 400);
  ASSERT_TRUE(WaitForFramed(m));
  grid::SGGrid* g = m->sggFavoriteSettings;
  ASSERT_EQ(g->RowCount(), 4);
  // Both colour columns in view.
  QTableView* v = g->View();
  v->scrollTo(v->model()->index(0, v->horizontalHeader()->logicalIndex(g->Columns().Item("Background Image").Position())));
  // The dark red background cell of the third favorite is painted in its colour.
  const int col = g->Columns().Item("Background Color").Position();
  // Row 2 is the third favorite saved above, not the third by name. Its 128 is 0x000080 with red
  // in the low byte, hence QColor(128, 0, 0) below.
  const QRect cell = v->visualRect(v->model()->index(2, v->horizontalHeader()->logicalIndex(col)));
  const QRect onScreen(v->viewport()->mapToGlobal(cell.topLeft()), cell.size());
  QImage screen;
  EXPECT_TRUE(WaitForScreen(
      [&](const QImage& s) {
        // The inset leaves out the cell's edges, and a quarter of its area is enough: a 100 by 20
        // cell needs over 500 matching pixels.
        return CountNear(s, onScreen.adjusted(2, 2, -2, -2), QColor(128, 0, 0), 12) > cell.width() * cell.height() / 4;
      },
      kPatienceMs, &screen))
      << "the colour cell shows its colour";
  SaveShot(screen, "favorite-settings-manager");
  // Queued before the unload, so that a question asked while closing finds its answer.
  sb.ui.answers.push_back(ui::Answer::No);
  frmFavoriteSettings::Unload();
  frmPublish::Unload();
  // Runs the pending deleteLater deletions now, while the sandbox and the main window still exist.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // A global that outlives the test, so the entry is not left for the next one.
  SelectedFiles.clear();
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
}
