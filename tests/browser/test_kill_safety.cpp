// Nothing lost: a program rotating or moving 50 files is killed (SIGKILL) at random points, and
// afterwards every file is whole and decodable, either as it was before or as the operation
// makes it, and none is missing.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

#include "../platform/TmpfsMount.h"
#include "JpegFiles.h"
#include "platform/imaging/Codec.h"
#include "platform/os/StagedFile.h"

#ifndef LUMORA_FILE_OPS_VICTIM
#error "the test needs the path of the file_ops_victim program"
#endif

namespace {

constexpr int kFiles = 50;
constexpr int kRounds = 10;

struct Victim {
  QProcess process;
  // Starts the program and waits until it has begun the operation.
  bool Start(const QStringList& args) {
    process.setProgram(QStringLiteral(LUMORA_FILE_OPS_VICTIM));
    process.setArguments(args);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    process.setProcessEnvironment(env);
    process.start();
    if (!process.waitForStarted(10000)) return false;
    while (!process.canReadLine())
      if (!process.waitForReadyRead(30000)) return false;
    return process.readLine().trimmed() == "go";
  }
  // Waits for the end; the operation's own time in milliseconds, -1 when it did not finish.
  long long Finish() {
    if (!process.waitForFinished(120000)) return -1;
    const QByteArray line = process.readAll().trimmed();
    if (!line.startsWith("done ")) return -1;
    return line.mid(5).toLongLong();
  }
  void KillAfter(int microseconds) {
    QThread::usleep(static_cast<unsigned long>(microseconds));
    ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
    process.waitForFinished(30000);
  }
};

class KillSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < kFiles; ++i) {
      names << QString("IMG_%1.jpg").arg(i, 4, 10, QChar('0'));
      pristine << jpegfiles::Make(320 + 16 * (i % 4), 240, i);
    }
  }
  void Restore(const QString& dir) {
    QDir d(dir);
    for (const QString& e : jpegfiles::Entries(dir)) d.remove(e);
    for (int i = 0; i < kFiles; ++i) ASSERT_TRUE(jpegfiles::Write(dir + '/' + names[i], pristine[i]));
  }
  // Hidden leftovers of a killed run are allowed, but never under a name a listing shows.
  void ExpectOnlyNamesAndHiddenLeftovers(const QString& dir) {
    for (const QString& e : jpegfiles::Entries(dir)) {
      if (names.contains(e)) continue;
      EXPECT_TRUE(e.startsWith('.') && !e.endsWith(".jpg", Qt::CaseInsensitive)) << e.toStdString();
    }
  }
  QStringList names;
  QList<QByteArray> pristine;
};

TEST_F(KillSafetyTest, RotateKilledAnywhereLeavesEveryFileBeforeOrAfter) {
  QTemporaryDir tmp;
  const QString dir = tmp.path() + "/album";
  QDir().mkpath(dir);
  QList<QByteArray> turned;
  for (const QByteArray& p : pristine) turned << imaging::LosslessTransform(p, imaging::kTransformRotate90);

  // One whole run tells how long the operation takes, so the kills fall inside it.
  Restore(dir);
  Victim calibration;
  ASSERT_TRUE(calibration.Start({"rotate", dir, "5"}));
  const long long ms = calibration.Finish();
  ASSERT_GE(ms, 0);
  for (int i = 0; i < kFiles; ++i) EXPECT_EQ(jpegfiles::Read(dir + '/' + names[i]), turned[i]) << i;

  int mixed = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    Restore(dir);
    Victim v;
    ASSERT_TRUE(v.Start({"rotate", dir, "5"}));
    v.KillAfter(QRandomGenerator::global()->bounded(int(ms * 1000 + 1000)));
    int before = 0, after = 0;
    for (int i = 0; i < kFiles; ++i) {
      const QByteArray now = jpegfiles::Read(dir + '/' + names[i]);
      ASSERT_FALSE(now.isEmpty()) << names[i].toStdString() << " is missing or empty";
      if (now == pristine[i]) ++before;
      else if (now == turned[i]) ++after;
      else ADD_FAILURE() << names[i].toStdString() << " is neither the original nor its turn";
      EXPECT_TRUE(jpegfiles::Decodes(now)) << names[i].toStdString();
    }
    ExpectOnlyNamesAndHiddenLeftovers(dir);
    if (before > 0 && after > 0) ++mixed;
  }
  RecordProperty("rounds_killed_midway", mixed);
}

TEST_F(KillSafetyTest, StagingLeftByAKilledRunGoesAtTheRerunWhateverItsAge) {
  QTemporaryDir tmp;
  const QString dir = tmp.path() + "/album";
  QDir().mkpath(dir);
  Restore(dir);
  Victim calibration;
  ASSERT_TRUE(calibration.Start({"rotate", dir, "5"}));
  const long long ms = calibration.Finish();
  ASSERT_GE(ms, 0);

  int leftBehind = 0;
  for (int round = 0; round < kRounds && leftBehind == 0; ++round) {
    Restore(dir);
    Victim v;
    ASSERT_TRUE(v.Start({"rotate", dir, "5"}));
    v.KillAfter(QRandomGenerator::global()->bounded(int(ms * 1000 / 2 + 1)));
    for (const QString& e : jpegfiles::Entries(dir)) leftBehind += names.contains(e) ? 0 : 1;
  }
  if (leftBehind == 0) GTEST_SKIP() << "no kill fell while a turn was staged";
  // The rerun, started at once: the leftovers are seconds old, and nobody holds them.
  Victim rerun;
  ASSERT_TRUE(rerun.Start({"rotate", dir, "5"}));
  ASSERT_GE(rerun.Finish(), 0);
  QStringList left = jpegfiles::Entries(dir);
  left.sort();
  QStringList expected = names;
  expected.sort();
  EXPECT_EQ(left, expected);
}

// A staging file held by a live writer stays through a rerun and a listing; once its writer is
// killed, the next listing or run removes it at once.
TEST_F(KillSafetyTest, StagingOfALiveWriterStaysAndGoesOnceItIsKilled) {
  QTemporaryDir tmp;
  const QString dir = tmp.path() + "/album";
  QDir().mkpath(dir);
  Restore(dir);
  const auto staging = [&] {
    QStringList s;
    for (const QString& e : jpegfiles::Entries(dir))
      if (!names.contains(e)) s << e;
    return s;
  };
  Victim live, killed;
  ASSERT_TRUE(live.Start({"stage", dir, names[1]}));
  ASSERT_TRUE(killed.Start({"stage", dir, names[2]}));
  const QStringList both = staging();
  ASSERT_EQ(both.size(), 2);
  killed.KillAfter(0);
  ASSERT_EQ(staging(), both);  // its file is left as a killed run leaves it

  Victim rerun;
  ASSERT_TRUE(rerun.Start({"rotate", dir, "5"}));
  ASSERT_GE(rerun.Finish(), 0);
  const QStringList afterRerun = staging();
  ASSERT_EQ(afterRerun.size(), 1);
  EXPECT_TRUE(afterRerun[0].startsWith("." + names[1] + ".lumora-turn-")) << afterRerun[0].toStdString();
  EXPECT_EQ(os::RemoveStagingLeftovers(dir), 0);
  EXPECT_EQ(staging(), afterRerun);

  // Killed, its writer holds it no more: the next listing takes it.
  ::kill(static_cast<pid_t>(live.process.processId()), SIGKILL);
  live.process.waitForFinished(30000);
  EXPECT_EQ(staging(), afterRerun);
  EXPECT_EQ(os::RemoveStagingLeftovers(dir), 1);
  EXPECT_TRUE(staging().isEmpty());
}

TEST_F(KillSafetyTest, MoveKilledAnywhereLosesNoFile) {
  QTemporaryDir tmp;
  const QString src = tmp.path() + "/src";
  QDir().mkpath(src);
  // Across volumes a move is copy, sync, rename and remove: the case that needs the care. Without
  // a second volume the same-volume rename is still checked.
  TmpfsMount vol(QStringLiteral("size=64m"));
  const QString dst = vol.Mounted() ? vol.Path() : tmp.path() + "/dst";
  QDir().mkpath(dst);

  Restore(src);
  Victim calibration;
  ASSERT_TRUE(calibration.Start({"move", src, dst}));
  const long long ms = calibration.Finish();
  ASSERT_GE(ms, 0);
  for (int i = 0; i < kFiles; ++i) {
    EXPECT_EQ(jpegfiles::Read(dst + '/' + names[i]), pristine[i]) << i;
    EXPECT_FALSE(QFileInfo::exists(src + '/' + names[i])) << i;
  }

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    Restore(src);
    for (const QString& e : jpegfiles::Entries(dst)) QDir(dst).remove(e);
    Victim v;
    ASSERT_TRUE(v.Start({"move", src, dst}));
    v.KillAfter(QRandomGenerator::global()->bounded(int(ms * 1000 + 1000)));
    for (int i = 0; i < kFiles; ++i) {
      const bool atSource = QFileInfo::exists(src + '/' + names[i]);
      const bool atDestination = QFileInfo::exists(dst + '/' + names[i]);
      EXPECT_TRUE(atSource || atDestination) << names[i].toStdString() << " is lost";
      if (atSource) {
        EXPECT_EQ(jpegfiles::Read(src + '/' + names[i]), pristine[i]) << names[i].toStdString();
      }
      if (atDestination) {
        const QByteArray moved = jpegfiles::Read(dst + '/' + names[i]);
        EXPECT_EQ(moved, pristine[i]) << names[i].toStdString();
        EXPECT_TRUE(jpegfiles::Decodes(moved)) << names[i].toStdString();
      }
    }
    ExpectOnlyNamesAndHiddenLeftovers(src);
    ExpectOnlyNamesAndHiddenLeftovers(dst);
  }
}

}  // namespace
