// Nothing lost: the favorite-settings manager's closing rewrite of 500 favorites killed (SIGKILL)
// at random points leaves the old section or the new one, whole; and a favorite that a second
// running copy of the program writes while the manager is open is still there after it closes.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

#include "Fakes.h"
#include "platform/grid/SGGrid.h"
#include "platform/registry/Reg.h"
#include "settings/frmFavoriteSettings.h"
#include "shell/modRegistry.h"
#include "tests/settings/FavoriteTestCallers.h"

#ifndef LUMORA_FAVORITE_SETTINGS_VICTIM
#error "the test needs the path of the favorite_settings_victim program"
#endif

namespace {

using Values = QVector<QPair<QString, QString>>;
// The first case never passes this section name to the victim program, so the victim has to use
// the same section itself.
const QString kSection = QStringLiteral("Favorite Settings - Rename");

// Builds the favorites at every step-th index below 500, in ascending order. Step 1 gives 500 of
// them and step 2 the 250 even ones. The name is padded to three digits but the data is not: i = 4
// gives fav004 with m4|0|4.
Values Favorites(int step) {
  Values out;
  for (int i = 0; i < 500; i += step)
    out.append({QStringLiteral("fav%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("m%1|0|%1").arg(i)});
  return out;
}

// Reads the section from another configuration folder by pointing XDG_CONFIG_HOME at it for the
// length of the call. The stores are closed after the switch and again before the variable goes
// back, so that one opened for one folder does not serve the other.
Values StoredIn(const QString& config) {
  const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
  registry::CloseAll();
  registry::Reg r;
  r.hkey = registry::HiveUser;
  r.keypath = modRegistry::SectionPath(kSection);
  Values out;
  for (const QString& n : r.enumvalues()) {
    r.valuename = n;
    out.append({n, r.readvalue()});
  }
  registry::CloseAll();
  qputenv("XDG_CONFIG_HOME", oldConfig);
  return out;
}

// A leak report would make the child exit with a code other than 0, which the second-copy case
// checks for.
QProcessEnvironment VictimEnvironment() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ASAN_OPTIONS", "detect_leaks=0");
  return env;
}

TEST(FavoriteSettingsKill, TheSectionHoldsTheOldSetOrTheNewOneWhole) {
  const Values before = Favorites(1), after = Favorites(2);
  int sawBefore = 0, sawAfter = 0;
  for (int round = 0; round < 6; ++round) {
    // Each round gets a fresh folder, so a killed round leaves nothing for the next one.
    QTemporaryDir config;
    QProcess victim;
    victim.setProcessEnvironment(VictimEnvironment());
    victim.start(QStringLiteral(LUMORA_FAVORITE_SETTINGS_VICTIM), {"kill", config.path()});
    ASSERT_TRUE(victim.waitForStarted(10000));
    while (!victim.canReadLine()) ASSERT_TRUE(victim.waitForReadyRead(60000)) << victim.readAllStandardError().data();
    ASSERT_EQ(victim.readLine().trimmed(), "go");
    // The wait runs from 20,000 to 799,999 microseconds after the victim's "go".
    QThread::usleep(QRandomGenerator::global()->bounded(20000u, 800000u));
    ::kill(pid_t(victim.processId()), SIGKILL);
    ASSERT_TRUE(victim.waitForFinished(30000));
    // On Unix a process ended by a signal reports CrashExit. A normal exit means the victim
    // finished before the kill, and the round proves nothing.
    ASSERT_EQ(victim.exitStatus(), QProcess::CrashExit) << "the program ended by itself: "
                                                        << victim.readAllStandardError().data();
    const Values stored = StoredIn(config.path());
    // The comparison covers names, data and order, so a half-written section of, say, 300
    // favorites equals neither set.
    EXPECT_TRUE(stored == before || stored == after) << "round " << round << ": " << stored.size() << " favorites";
    sawBefore += stored == before;
    sawAfter += stored == after;
  }
  std::printf("old set %d times, new set %d times\n", sawBefore, sawAfter);
}

TEST(FavoriteSettingsSecondCopy, AFavoriteWrittenWhileTheManagerIsOpenSurvives) {
  testing_support::Sandbox s;
  for (const auto& [name, data] : Values{{"a", "m|0|1"}, {"b", "m|0|2"}}) SetRegistry(kSection, name, data);
  TestFavoriteCaller caller(QStringLiteral("Rename"), {"a", "b"});
  caller.show();
  frmFavoriteSettings::Entry(caller, QStringLiteral("Rename"));
  frmFavoriteSettings* m = frmFavoriteSettings::Form();
  ASSERT_NE(m, nullptr);
  QProcess copy;
  copy.setProcessEnvironment(VictimEnvironment());
  copy.start(QStringLiteral(LUMORA_FAVORITE_SETTINGS_VICTIM), {"write", s.env.ConfigHome(), "Written Elsewhere", "w|1|9"});
  ASSERT_TRUE(copy.waitForFinished(60000));
  ASSERT_EQ(copy.exitCode(), 0) << copy.readAllStandardError().data();
  // Row 1 is "a". Checking it makes the closing ask its question, and the Yes must be queued
  // before Unload runs.
  m->sggFavoriteSettings->CellByKey(m->sggFavoriteSettings->Rows().Item(1).Id(), "Remove").SetValue(true);
  s.ui.answers.push_back(ui::Answer::Yes);
  ASSERT_TRUE(frmFavoriteSettings::Unload());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(StoredIn(s.env.ConfigHome()), (Values{{"b", "m|0|2"}, {"Written Elsewhere", "w|1|9"}}));
  EXPECT_EQ(caller.mnuFavorites(), (QStringList{"b", "Written Elsewhere"}));
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

}  // namespace
