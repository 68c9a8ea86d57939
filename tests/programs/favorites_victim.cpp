// The program for the test that kills the favorite-directories manager while it closes. Under
// the configuration folder it is given it repeats, until it is killed: the section "Favorite
// Directories" set to the 200 favorites "/nowhere/fav000/" .. "/nowhere/fav199/" (in one
// write), the main window's menu loaded from it, the manager opened, every second row checked,
// and the manager closed with Yes to the question, which leaves the 100 unchecked favorites.
// It prints "go" once the first round has begun.
//
//   favorites_victim <config folder>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStringList>
#include <cstdio>

#include "Fakes.h"
#include "browser/frmLumora.h"
#include "platform/grid/SGGrid.h"
#include "platform/registry/Reg.h"
#include "platform/ui/Application.h"
#include "settings/frmFavoriteDirectories.h"
#include "shell/modGlobals.h"
#include "shell/modStartup.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ui::Application app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <config folder>\n", argv[0]);
    return 2;
  }
  qputenv("XDG_CONFIG_HOME", argv[1]);
  registry::CloseAll();
  testing_support::ScriptedUi ui;  // every question answers with its first button: Yes
  testing_support::ErrorRecorder errors;
  frmLumora::SetEndProgram([] {});
  frmLumora* main = frmLumora::Form();
  QVector<QPair<QString, QString>> all;
  for (int i = 0; i < 200; ++i) {
    const QString path = QStringLiteral("/nowhere/fav%1/").arg(i, 3, 10, QLatin1Char('0'));
    all.append({path, path});
  }
  bool first = true;
  for (;;) {
    registry::Reg& r = registry::SettingsObject();
    r.hkey = registry::HiveUser;
    r.keypath = QString::fromUtf8(modGlobals::ProgramKey) + "Favorite Directories";
    r.rewritevalues(all);
    while (main->mnuFavorites.size() > 1) {
      QAction* a = main->mnuFavorites.takeLast();
      main->mnuFavoritesRoot->removeAction(a);
      delete a;
    }
    modStartup::RestoreFavorites();
    frmFavoriteDirectories::Entry();
    frmFavoriteDirectories* m = frmFavoriteDirectories::Form();
    if (!m) return 1;
    grid::SGGrid* g = m->sggFavoriteDirs;
    for (int i = 1; i <= g->RowCount(); i += 2) g->CellByKey(g->Rows().Item(i).Id(), "Remove").SetValue(true);
    if (first) {
      std::printf("go\n");
      std::fflush(stdout);
      first = false;
    }
    frmFavoriteDirectories::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!errors.reports.isEmpty()) {
      std::fprintf(stderr, "%s\n", qPrintable(errors.reports.join('\n')));
      return 1;
    }
  }
}
