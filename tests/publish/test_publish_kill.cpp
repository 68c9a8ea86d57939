// Nothing lost: a program publishing 50 files with web pages into a folder that holds an
// earlier run is killed (SIGKILL) at random points; afterwards every published file and
// thumbnail is the old or the new one, whole and decodable, every source is byte for byte as it
// was, and every page is the old or the new one, whole.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

#include "platform/ImagingFixtures.h"
#include "platform/imaging/Codec.h"
#include "platform/os/StagedFile.h"

#ifndef LUMORA_PUBLISH_VICTIM
#error "the test needs the path of the publish_victim program"
#endif

namespace {

constexpr int kFiles = 50;
constexpr int kRounds = 6;

struct Victim {
  QProcess process;
  bool Start(const QStringList& args) {
    process.setProgram(QStringLiteral(LUMORA_PUBLISH_VICTIM));
    process.setArguments(args);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    process.setProcessEnvironment(env);
    process.start();
    if (!process.waitForStarted(10000)) return false;
    while (!process.canReadLine())
      if (!process.waitForReadyRead(60000)) return false;
    return process.readLine().trimmed() == "go";
  }
  long long Finish() {
    if (!process.waitForFinished(240000)) return -1;
    const QByteArray line = process.readAll().trimmed();
    if (!line.startsWith("done ")) return -1;
    return line.mid(5).toLongLong();
  }
};

QSize Shown(const QString& path) {
  const imaging::HeaderInfo h = imaging::ProbeJpegFile(path);
  return QSize(h.shownWidth(), h.shownHeight());
}

TEST(PublishKill, EveryFileIsOldOrNewAndWholeAfterAKillAtAnyPoint) {
  QTemporaryDir dir;
  const QString src = dir.path() + "/album/", out = dir.path() + "/web/";
  QDir().mkpath(src);
  QStringList names;
  QList<QByteArray> sources;
  for (int i = 0; i < kFiles; ++i) {
    names << QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QChar('0'));
    sources << fixtures::MakeJpeg(480, 360, i % 3 ? fixtures::Kind::Color420 : fixtures::Kind::Progressive, 80 + i % 10);
    ASSERT_TRUE(fixtures::WriteBytes(src + names.last(), sources.last()));
  }
  // The earlier run: 100 pixels, title "old".
  {
    Victim v;
    ASSERT_TRUE(v.Start({src, out, "100", "old"}));
    ASSERT_GE(v.Finish(), 0);
  }
  const QStringList pages = [] {
    QStringList p{"index.htm", "slideshow.htm"};
    for (int i = 1; i <= kFiles; ++i) p << QStringLiteral("image%1.htm").arg(i);
    return p;
  }();
  QList<QByteArray> oldPages, newPages;
  for (const QString& p : pages) oldPages << fixtures::ReadBytes(out + p);
  ASSERT_TRUE(oldPages[0].contains("<title>old</title>"));
  // How long a whole new run takes, so that the kills fall inside it.
  long long whole = 0;
  {
    const QString probe = dir.path() + "/probe/";
    Victim v;
    ASSERT_TRUE(v.Start({src, probe, "200", "new"}));
    whole = v.Finish();
    ASSERT_GE(whole, 0);
  }
  for (const QString& p : pages) newPages << fixtures::ReadBytes(dir.path() + "/probe/" + p);

  for (int round = 0; round < kRounds; ++round) {
    Victim v;
    ASSERT_TRUE(v.Start({src, out, "200", "new"}));
    QThread::usleep(static_cast<unsigned long>(QRandomGenerator::global()->bounded(qint64(whole) * 1000 + 1)));
    ::kill(static_cast<pid_t>(v.process.processId()), SIGKILL);
    v.process.waitForFinished(30000);

    for (int i = 0; i < kFiles; ++i) {
      ASSERT_EQ(fixtures::ReadBytes(src + names[i]), sources[i]) << "a source changed: " << names[i].toStdString();
      const QString base = out + QFileInfo(names[i]).completeBaseName();
      for (const QString& path : {base + "_Pub.jpg", base + "_Pub_TN.jpg"}) {
        const bool thumb = path.endsWith("_TN.jpg");
        ASSERT_TRUE(QFileInfo::exists(path)) << "lost: " << path.toStdString();
        const QByteArray bytes = fixtures::ReadBytes(path);
        EXPECT_TRUE(imaging::JpegDamage(bytes).isEmpty()) << "not whole: " << path.toStdString();
        const QSize s = Shown(path);
        const QSize old = thumb ? QSize(200, 150) : QSize(100, 75), fresh = QSize(200, 150);
        EXPECT_TRUE(s == old || s == fresh) << path.toStdString();
      }
    }
    for (int p = 0; p < pages.size(); ++p) {
      const QByteArray page = fixtures::ReadBytes(out + pages[p]);
      EXPECT_TRUE(page == oldPages[p] || page == newPages[p]) << pages[p].toStdString() << " is neither old nor new";
    }
  }

  // A whole run removes what the killed ones staged (and leftovers planted for certain), but
  // neither the staging file of a run still going nor one of another writer.
  const QString dead = out + ".IMG_0000_Pub.jpg.lumora-pub-dead1", deadPage = out + ".index.htm.lumora-page-dead2",
                other = out + ".IMG_0000_Pub.jpg.lumora-turn-dead3";
  for (const QString& planted : {dead, deadPage, other}) ASSERT_TRUE(fixtures::WriteBytes(planted, "planted"));
  os::StagedFile live(out + "IMG_0001_Pub.jpg", "pub");
  ASSERT_TRUE(live.IsOpen());
  {
    Victim v;
    ASSERT_TRUE(v.Start({src, out, "200", "new"}));
    ASSERT_GE(v.Finish(), 0);
  }
  QStringList hidden = QDir(out).entryList({".*"}, QDir::Files | QDir::Hidden);
  hidden.sort();
  QStringList expected = {QFileInfo(other).fileName(), QFileInfo(live.Path()).fileName()};
  expected.sort();
  EXPECT_EQ(hidden, expected);
}

}  // namespace
