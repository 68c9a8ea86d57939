// Nothing lost: a program renaming 2,000 files through the rename window is killed (SIGKILL) at
// random points; afterwards every content exists exactly once, under its old or its new name,
// and nothing else is in the folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

#include "support/JpegFixtures.h"

#ifndef LUMORA_RENAME_VICTIM
#error "the test needs the path of the rename_victim program"
#endif

namespace {

// A separate program renames the files in its own process, so that it can be killed without ending
// the test. One uninterrupted run is timed first, and the time it reports bounds the random delay
// before the SIGKILL of each later round. Victim reads the program's two answers, "go" at the
// start and "done" with a number at the end, and Check then compares the folder with the expected
// names by content. The folder is filled afresh before each run, because a killed run can leave a
// mix of old and new names.
constexpr int kFiles = 2000;
constexpr int kRounds = 3;

struct Victim {
  QProcess process;
  bool Start(const QString& dir, const QString& config) {
    process.setProgram(QStringLiteral(LUMORA_RENAME_VICTIM));
    process.setArguments({dir});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", config);
    process.setProcessEnvironment(env);
    process.start();
    if (!process.waitForStarted(10000)) return false;
    // Waits for a whole line, so that a "go" arriving in pieces is not read half. The limit holds
    // for each wait, and a program that ends early makes the start fail.
    while (!process.canReadLine())
      if (!process.waitForReadyRead(120000)) return false;
    return process.readLine().trimmed() == "go";
  }
  long long Finish() {
    if (!process.waitForFinished(120000)) return -1;
    // "done 840" gives 840, the text after the first five characters.
    const QByteArray line = process.readAll().trimmed();
    return line.startsWith("done ") ? line.mid(5).toLongLong() : -1;
  }
};

class RenameKillTest : public ::testing::Test {
 protected:
  QString OldName(int i) const { return QString("IMG_%1.jpg").arg(i, 4, 10, QChar('0')); }
  // New names count from 1: IMG_0000.jpg becomes new_0001.jpg.
  QString NewName(int i) const { return QString("new_%1.jpg").arg(i + 1, 4, 10, QChar('0')); }
  // Unique contents; the renaming never reads them as pictures.
  QByteArray ContentOf(int i) const { return "content " + QByteArray::number(i); }
  void Fill(const QString& dir) {
    QDir d(dir);
    for (const QString& e : d.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) d.remove(e);
    for (int i = 0; i < kFiles; ++i) ASSERT_TRUE(testing_support::WriteFile(dir + OldName(i), ContentOf(i)));
  }
  // Every content once, under its old or its new name, and nothing else; the number renamed.
  int Check(const QString& dir) {
    QHash<QByteArray, QString> byContent;
    const QStringList entries = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(entries.size(), kFiles);
    // Equal contents share one key, so with the right number of entries a doubled file shows as
    // another content missing, whose empty name matches neither.
    for (const QString& e : entries) byContent.insert(testing_support::ReadFile(dir + e), e);
    int renamed = 0;
    for (int i = 0; i < kFiles; ++i) {
      const QString name = byContent.value(ContentOf(i));
      EXPECT_TRUE(name == OldName(i) || name == NewName(i)) << i << " is under " << name.toStdString();
      if (name == NewName(i)) ++renamed;
    }
    return renamed;
  }
};

TEST_F(RenameKillTest, KilledAnywhereEveryFileExistsOnceUnderItsOldOrNewName) {
  QTemporaryDir tmp;
  const QString dir = tmp.path() + "/album/";
  const QString config = tmp.path() + "/config";
  QDir().mkpath(dir);
  QDir().mkpath(config);

  Fill(dir);
  Victim calibration;
  ASSERT_TRUE(calibration.Start(dir, config));
  const long long ms = calibration.Finish();
  ASSERT_GE(ms, 0);
  EXPECT_EQ(Check(dir), kFiles);

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    Fill(dir);
    Victim v;
    ASSERT_TRUE(v.Start(dir, config));
    // In microseconds; the added 1000 keeps the bound above zero for a run of 0 ms.
    QThread::usleep(static_cast<unsigned long>(QRandomGenerator::global()->bounded(int(ms * 1000 + 1000))));
    ::kill(static_cast<pid_t>(v.process.processId()), SIGKILL);
    // The folder may be read only once the process is gone.
    v.process.waitForFinished(30000);
    Check(dir);
  }
}

}  // namespace
