// Nothing lost: a program closing the favorite-directories manager over and over (200 favorites
// replaced by the 100 it keeps) is killed (SIGKILL) at random points; afterwards the section
// "Favorite Directories" holds the old list or the new one, whole and in order.

#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

#include "platform/registry/Reg.h"
#include "shell/modGlobals.h"

#ifndef LUMORA_FAVORITES_VICTIM
#error "the test needs the path of the favorites_victim program"
#endif

namespace {

// With false the list runs over all 200 numbers; with true it starts at 1 and steps by 2, giving
// the 100 odd ones from 1 to 199. Numbers are padded to three digits, so 7 becomes
// "/nowhere/fav007/".
QStringList Favorites(bool everyOther) {
  QStringList out;
  for (int i = everyOther ? 1 : 0; i < 200; i += everyOther ? 2 : 1)
    out << QStringLiteral("/nowhere/fav%1/").arg(i, 3, 10, QLatin1Char('0'));
  return out;
}

TEST(FavoritesKill, TheSectionHoldsTheOldListOrTheNewOneWhole) {
  const QStringList before = Favorites(false), after = Favorites(true);
  const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
  int sawBefore = 0, sawAfter = 0;
  for (int round = 0; round < 8; ++round) {
    QTemporaryDir config;
    QProcess victim;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    victim.setProcessEnvironment(env);
    victim.start(QStringLiteral(LUMORA_FAVORITES_VICTIM), {config.path()});
    ASSERT_TRUE(victim.waitForStarted(10000));
    while (!victim.canReadLine()) ASSERT_TRUE(victim.waitForReadyRead(60000)) << victim.readAllStandardError().data();
    ASSERT_EQ(victim.readLine().trimmed(), "go");
    // The wait is in microseconds and starts at the "go" line: from 20 ms to just under 600 ms, so
    // each round cuts the program at another point.
    QThread::usleep(QRandomGenerator::global()->bounded(20000u, 600000u));
    ::kill(pid_t(victim.processId()), SIGKILL);
    ASSERT_TRUE(victim.waitForFinished(30000));
    // CrashExit shows that the signal ended the program. After a normal exit the round would say
    // nothing about an interrupted write.
    ASSERT_EQ(victim.exitStatus(), QProcess::CrashExit) << "the program ended by itself: "
                                                        << victim.readAllStandardError().data();

    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // The variable already names the victim's directory here, so the read below has to come after
    // both steps.
    registry::CloseAll();
    registry::Reg r;
    r.hkey = registry::HiveUser;
    r.keypath = QString::fromUtf8(modGlobals::ProgramKey) + "Favorite Directories";
    const QStringList names = r.enumvalues();
    QStringList data;
    for (const QString& n : names) {
      r.valuename = n;
      data << r.readvalue();
    }
    registry::CloseAll();
    // Each value holds its own name as data, so an entry with missing or mixed-up data shows here
    // even when the names are right.
    EXPECT_EQ(names, data);
    EXPECT_TRUE(names == before || names == after) << "round " << round << ": " << names.size() << " favorites";
    // The comparison adds 0 or 1. The tallies are only printed, since timing decides which list
    // survives.
    sawBefore += names == before;
    sawAfter += names == after;
  }
  qputenv("XDG_CONFIG_HOME", oldConfig);
  registry::CloseAll();
  std::printf("old list %d times, new list %d times\n", sawBefore, sawAfter);
}

}  // namespace
