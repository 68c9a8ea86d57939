// The program for the favorite-settings manager's tests that need a second process.
//
//   favorite_settings_victim kill <config folder>
//     Repeats until it is killed: the section "Favorite Settings - Rename" set to the 500
//     favorites "fav000" .. "fav499" (data "m<i>|0|<i>", in one write), a caller whose menu lists
//     them, the manager opened over it, every second row checked and the manager closed with Yes,
//     which leaves the 250 even favorites. Prints "go" once the first round has begun.
//
//   favorite_settings_victim write <config folder> <name> <data>
//     A second running copy of the program: writes one rename favorite and exits.

#include <QApplication>
#include <QStringList>
#include <cstdio>

#include "Fakes.h"
#include "platform/grid/SGGrid.h"
#include "platform/registry/Reg.h"
#include "platform/ui/Application.h"
#include "settings/frmFavoriteSettings.h"
#include "shell/modRegistry.h"
#include "tests/settings/FavoriteTestCallers.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ui::Application app(argc, argv);
  const QString mode = argc >= 3 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (!((mode == "kill" && argc == 3) || (mode == "write" && argc == 5))) {
    std::fprintf(stderr, "usage: %s kill <config folder> | write <config folder> <name> <data>\n", argv[0]);
    return 2;
  }
  qputenv("XDG_CONFIG_HOME", argv[2]);
  registry::CloseAll();
  testing_support::ScriptedUi ui;  // every question answers with its first button: Yes
  testing_support::ErrorRecorder errors;
  const QString section = QStringLiteral("Favorite Settings - Rename");
  if (mode == "write") {
    SetRegistry(section, QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    registry::CloseAll();
    return errors.reports.isEmpty() && ui.messages.empty() ? 0 : 1;
  }
  QVector<QPair<QString, QString>> all;
  QStringList names;
  for (int i = 0; i < 500; ++i) {
    const QString name = QStringLiteral("fav%1").arg(i, 3, 10, QLatin1Char('0'));
    all.append({name, QStringLiteral("m%1|0|%1").arg(i)});
    names << name;
  }
  TestFavoriteCaller caller(QStringLiteral("Rename"));
  bool first = true;
  for (;;) {
    registry::Reg& r = registry::SettingsObject();
    r.hkey = registry::HiveUser;
    r.keypath = modRegistry::SectionPath(section);
    r.rewritevalues(all);
    caller.mnuFavorites_Load(names);
    frmFavoriteSettings::Entry(caller, QStringLiteral("Rename"));
    frmFavoriteSettings* m = frmFavoriteSettings::Form();
    if (!m) return 1;
    grid::SGGrid* g = m->sggFavoriteSettings;
    for (int i = 2; i <= g->RowCount(); i += 2) g->CellByKey(g->Rows().Item(i).Id(), "Remove").SetValue(true);
    if (first) {
      std::printf("go\n");
      std::fflush(stdout);
      first = false;
    }
    frmFavoriteSettings::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!errors.reports.isEmpty()) {
      std::fprintf(stderr, "%s\n", qPrintable(errors.reports.join('\n')));
      return 1;
    }
  }
}
