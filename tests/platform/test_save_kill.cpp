// Nothing lost on saving: a program saving a photo again and again (a JPEG write, then a lossless
// crop) is killed (SIGKILL) at random points; the photo is whole every time, old or new, and no
// visible file is left beside it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

#include "ImagingFixtures.h"
#include "platform/imaging/Codec.h"
#include "platform/os/StagedFile.h"

#ifndef LUMORA_SAVE_VICTIM
#error "the test needs the path of the save_victim program"
#endif

namespace {

TEST(SaveKill, APhotoSavedWhenTheProgramIsKilledIsWholeOldOrNew) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/photo.jpg";
  ASSERT_TRUE(fixtures::WriteBytes(path, fixtures::MakeJpeg(1600, 1200, fixtures::Kind::Color420, 85)));
  int killed = 0;
  for (int round = 0; round < 12; ++round) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(LUMORA_SAVE_VICTIM), {path});
    ASSERT_TRUE(p.waitForStarted(10000));
    while (!p.canReadLine()) ASSERT_TRUE(p.waitForReadyRead(30000));
    ASSERT_EQ(p.readLine().trimmed(), "go");
    QThread::usleep(QRandomGenerator::global()->bounded(20000, 400000));
    if (p.state() == QProcess::Running) {
      ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
      ++killed;
    }
    p.waitForFinished(30000);
    const QByteArray data = fixtures::ReadBytes(path);
    EXPECT_EQ(imaging::JpegDamage(data), QString()) << "round " << round;
    EXPECT_EQ(imaging::DecodeJpeg(data).size(), QSize(1600, 1200)) << "round " << round;
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "round " << round;
  }
  EXPECT_GT(killed, 0);

  // The next save removes what the killed ones staged (and a leftover planted for certain), but
  // neither the staging file of a save still running nor one of another writer.
  ASSERT_TRUE(fixtures::WriteBytes(dir.path() + "/.photo.jpg.lumora-save-dead1", "dead"));
  ASSERT_TRUE(fixtures::WriteBytes(dir.path() + "/.photo.jpg.lumora-turn-dead2", "not a save's"));
  os::StagedFile live(path, "save");
  ASSERT_TRUE(live.IsOpen());
  const QByteArray photo = fixtures::ReadBytes(path);
  int err = 0;
  ASSERT_TRUE(os::ReplaceFileWith(path, photo.constData(), size_t(photo.size()), QString(), &err)) << err;
  QStringList expected = {"photo.jpg", ".photo.jpg.lumora-turn-dead2", QFileInfo(live.Path()).fileName()};
  expected.sort();
  QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
  left.sort();
  EXPECT_EQ(left, expected);
}

}  // namespace
