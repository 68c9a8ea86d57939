// The rotate pipeline: turns made ahead on worker threads are put in place one by one in the
// loop's order, and whatever the loop does not commit leaves the original untouched and no
// staging file behind.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "../platform/TmpfsMount.h"
#include "JpegFiles.h"
#include "browser/RotatePipeline.h"
#include "platform/imaging/Codec.h"

namespace {

using jpegfiles::Entries;
using jpegfiles::Read;

class RotatePipelineTest : public ::testing::Test {
 protected:
  // n files of distinct sizes (multiples of 16, so that a turn trims nothing).
  QStringList MakeFiles(int n, const QString& dir = QString()) {
    const QString d = dir.isEmpty() ? tmp.path() : dir;
    QStringList paths;
    for (int i = 0; i < n; ++i) {
      const QString p = d + QString("/f%1.jpg").arg(i, 2, 10, QChar('0'));
      const QByteArray data = jpegfiles::Make(64 + 16 * i, 32 + 16 * (i % 3), i);
      EXPECT_TRUE(jpegfiles::Write(p, data));
      originals << data;
      paths << p;
    }
    return paths;
  }
  QStringList StagingLeft(const QString& dir) const {
    QStringList s;
    for (const QString& e : Entries(dir))
      if (e.startsWith('.')) s << e;
    return s;
  }
  QTemporaryDir tmp;
  QList<QByteArray> originals;
};

TEST_F(RotatePipelineTest, CommittedFilesAreExactlyTurnedInBothDirections) {
  for (int code : {imaging::kTransformRotate90, imaging::kTransformRotate270}) {
    SCOPED_TRACE(code);
    originals.clear();
    const QStringList paths = MakeFiles(6);
    {
      RotatePipeline pipeline(paths, code, 3);
      for (int i = 0; i < paths.size(); ++i) {
        RotatePipeline::Result r = pipeline.Commit(i);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
      }
    }
    for (int i = 0; i < paths.size(); ++i) {
      const QByteArray now = Read(paths[i]);
      EXPECT_EQ(now, imaging::LosslessTransform(originals[i], code));
      int w0, h0, w1, h1;
      ASSERT_TRUE(jpegfiles::Size(originals[i], &w0, &h0));
      ASSERT_TRUE(jpegfiles::Size(now, &w1, &h1));
      EXPECT_EQ(w1, h0);
      EXPECT_EQ(h1, w0);
    }
    EXPECT_TRUE(StagingLeft(tmp.path()).isEmpty()) << StagingLeft(tmp.path()).join(' ').toStdString();
  }
}

TEST_F(RotatePipelineTest, DiscardedAndStoppedFilesStayAsTheyWere) {
  const QStringList paths = MakeFiles(8);
  {
    RotatePipeline pipeline(paths, imaging::kTransformRotate90, 4);
    EXPECT_TRUE(pipeline.Commit(0).ok);
    pipeline.Discard(1);
    EXPECT_TRUE(pipeline.Commit(2).ok);
    // Let the workers stage files further on before the loop stops.
    QElapsedTimer t;
    t.start();
    while (pipeline.StagingFiles().size() < 3 && t.elapsed() < 20000) QThread::msleep(5);
    pipeline.Stop();
    EXPECT_FALSE(pipeline.Commit(3).ok);
  }
  for (int i = 0; i < paths.size(); ++i) {
    const bool turned = i == 0 || i == 2;
    EXPECT_EQ(Read(paths[i]), turned ? imaging::LosslessTransform(originals[i], 5) : originals[i]) << i;
  }
  EXPECT_TRUE(StagingLeft(tmp.path()).isEmpty()) << StagingLeft(tmp.path()).join(' ').toStdString();
}

// Seven files on three workers: the last three are flushed to disk by their own workers, the
// others by the loop's commits. Wherever the loop stops (its Cancel), and with a file that is no
// picture before or within those last three, the files before the stop are turned (but the bad
// one), every other file is as it was, and no staging file is left once the pipeline goes.
TEST_F(RotatePipelineTest, AStopAnywhereLeavesTheCommittedTurnedAndTheRestAsTheyWere) {
  struct Case {
    int bad;        // index of the file that is no picture, -1 for none
    int committed;  // files the loop commits before it stops
  };
  const Case cases[] = {{-1, 0}, {-1, 2}, {-1, 4}, {-1, 5}, {-1, 7}, {1, 3}, {3, 6}, {5, 7}, {6, 7}};
  const QByteArray junk("this is no picture");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "bad " << c.bad << ", committed " << c.committed);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    originals.clear();
    const QStringList paths = MakeFiles(7, dir.path());
    if (c.bad >= 0) {
      ASSERT_TRUE(jpegfiles::Write(paths[c.bad], junk));
      originals[c.bad] = junk;
    }
    {
      RotatePipeline pipeline(paths, imaging::kTransformRotate90, 3);
      for (int i = 0; i < c.committed; ++i) {
        const RotatePipeline::Result r = pipeline.Commit(i);
        EXPECT_EQ(r.ok, i != c.bad) << i << " " << r.error.toStdString();
      }
      pipeline.Stop();
      if (c.committed < paths.size()) {
        EXPECT_FALSE(pipeline.Commit(c.committed).ok);
      }
    }
    for (int i = 0; i < paths.size(); ++i) {
      const bool turned = i < c.committed && i != c.bad;
      EXPECT_EQ(Read(paths[i]), turned ? imaging::LosslessTransform(originals[i], 5) : originals[i]) << i;
    }
    EXPECT_TRUE(StagingLeft(dir.path()).isEmpty()) << StagingLeft(dir.path()).join(' ').toStdString();
  }
}

TEST_F(RotatePipelineTest, FailureIsReportedForThatFileOnly) {
  QStringList paths = MakeFiles(3);
  jpegfiles::Write(paths[1], "this is no picture");
  const QString missing = tmp.path() + "/missing.jpg";
  paths << missing;
  RotatePipeline pipeline(paths, imaging::kTransformRotate90, 2);
  EXPECT_TRUE(pipeline.Commit(0).ok);
  RotatePipeline::Result bad = pipeline.Commit(1);
  EXPECT_FALSE(bad.ok);
  EXPECT_FALSE(bad.error.isEmpty());
  EXPECT_EQ(Read(paths[1]), QByteArray("this is no picture"));
  EXPECT_TRUE(pipeline.Commit(2).ok);
  RotatePipeline::Result gone = pipeline.Commit(3);
  EXPECT_FALSE(gone.ok);
  EXPECT_EQ(gone.error, QString(imaging::errors::kNotFound));
  EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(RotatePipelineTest, PermissionBitsAreTheOriginalsAtCommitTime) {
  const QStringList paths = MakeFiles(2);
  ::chmod(QFile::encodeName(paths[0]).constData(), 0444);
  ::chmod(QFile::encodeName(paths[1]).constData(), 0444);
  RotatePipeline pipeline(paths, imaging::kTransformRotate270, 2);
  // The loop clears the read-only state of the first file before it reaches it.
  ::chmod(QFile::encodeName(paths[0]).constData(), 0644);
  ASSERT_TRUE(pipeline.Commit(0).ok);
  ASSERT_TRUE(pipeline.Commit(1).ok);
  struct stat a, b;
  ::stat(QFile::encodeName(paths[0]).constData(), &a);
  ::stat(QFile::encodeName(paths[1]).constData(), &b);
  EXPECT_EQ(a.st_mode & 0777, 0644u);
  EXPECT_EQ(b.st_mode & 0777, 0444u);
  EXPECT_TRUE(jpegfiles::Decodes(Read(paths[1])));
  EXPECT_EQ(Read(paths[1]), imaging::LosslessTransform(originals[1], 7));
}

TEST_F(RotatePipelineTest, FileChangedAfterItsTurnWasStagedIsTurnedAgain) {
  const QStringList paths = MakeFiles(2);
  RotatePipeline pipeline(paths, imaging::kTransformRotate90, 2);
  QElapsedTimer t;
  t.start();
  while (pipeline.StagingFiles().size() < 2 && t.elapsed() < 20000) QThread::msleep(5);
  ASSERT_EQ(pipeline.StagingFiles().size(), 2);
  const QByteArray replaced = jpegfiles::Make(48, 96, 99);
  ASSERT_TRUE(jpegfiles::Write(paths[0], replaced));
  ASSERT_TRUE(pipeline.Commit(0).ok);
  EXPECT_EQ(Read(paths[0]), imaging::LosslessTransform(replaced, 5));
  ASSERT_TRUE(pipeline.Commit(1).ok);
  EXPECT_TRUE(StagingLeft(tmp.path()).isEmpty());
}

TEST_F(RotatePipelineTest, WorkersStayABoundedNumberOfFilesAhead) {
  const QStringList paths = MakeFiles(10);
  RotatePipeline pipeline(paths, imaging::kTransformRotate90, 4, 3);
  QElapsedTimer t;
  t.start();
  while (pipeline.StagingFiles().size() < 3 && t.elapsed() < 20000) QThread::msleep(5);
  QThread::msleep(200);
  EXPECT_EQ(pipeline.StagingFiles().size(), 3);
  EXPECT_TRUE(pipeline.Commit(0).ok);
  t.restart();
  while (pipeline.StagingFiles().size() < 3 && t.elapsed() < 20000) QThread::msleep(5);
  QThread::msleep(200);
  EXPECT_EQ(pipeline.StagingFiles().size(), 3);
  for (int i = 1; i < 10; ++i) EXPECT_TRUE(pipeline.Commit(i).ok);
}

TEST_F(RotatePipelineTest, TheLongestNamesAreTurned) {
  // Names that once left no room for the staging name's prefix and suffix (from 234 bytes).
  QStringList paths;
  for (int bytes : {233, 234, 240, 255}) {
    QString name = QString::fromUtf8("Ölbild ");
    while (QFile::encodeName(name).size() < bytes - 4) name += 'x';
    name += ".jpg";
    ASSERT_EQ(QFile::encodeName(name).size(), bytes);
    const QByteArray data = jpegfiles::Make(64, 32 + 16 * int(paths.size()), bytes);
    ASSERT_TRUE(jpegfiles::Write(tmp.path() + '/' + name, data));
    originals << data;
    paths << tmp.path() + '/' + name;
  }
  {
    RotatePipeline pipeline(paths, imaging::kTransformRotate90, 2);
    for (int i = 0; i < paths.size(); ++i) {
      RotatePipeline::Result r = pipeline.Commit(i);
      EXPECT_TRUE(r.ok) << i << ": " << r.error.toStdString();
    }
  }
  for (int i = 0; i < paths.size(); ++i)
    EXPECT_EQ(Read(paths[i]), imaging::LosslessTransform(originals[i], imaging::kTransformRotate90)) << i;
  EXPECT_TRUE(StagingLeft(tmp.path()).isEmpty()) << StagingLeft(tmp.path()).join(' ').toStdString();
}

TEST_F(RotatePipelineTest, FullDiskLeavesEveryOriginalByteForByte) {
  TmpfsMount vol(QStringLiteral("size=320k"));
  REQUIRE_TMPFS(vol);
  QStringList paths;
  for (int i = 0; i < 4; ++i) {
    const QString p = vol.Path() + QString("/full%1.jpg").arg(i);
    const QByteArray data = jpegfiles::Make(224, 224, i, true, 95);
    if (!jpegfiles::Write(p, data)) break;
    originals << data;
    paths << p;
  }
  ASSERT_GE(paths.size(), 2);
  // Fill what is left, so that no staging file fits.
  {
    QFile filler(vol.Path() + "/filler.bin");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    QByteArray block(4096, 'z');
    while (filler.write(block) == block.size()) {
    }
  }
  QStringList errors;
  {
    RotatePipeline pipeline(paths, imaging::kTransformRotate90, 2);
    for (int i = 0; i < paths.size(); ++i) {
      RotatePipeline::Result r = pipeline.Commit(i);
      EXPECT_FALSE(r.ok);
      errors << r.error;
    }
  }
  for (int i = 0; i < paths.size(); ++i) EXPECT_EQ(Read(paths[i]), originals[i]) << i;
  EXPECT_TRUE(errors.contains("Disk full")) << errors.join(", ").toStdString();
  EXPECT_TRUE(StagingLeft(vol.Path()).isEmpty()) << StagingLeft(vol.Path()).join(' ').toStdString();
}

// A nearly full disk: ten files, room for the turn of about one at a time (each turn frees its
// original when it is put in place). Every file that fits alone is turned, though the workers
// write several at once and meet the full disk; a file too large to fit even alone fails with
// "Disk full" and stays as it was; nothing is left staged.
struct NearlyFullCase {
  const char* name;
  int tooLarge;  // the index of a file that cannot fit alone, or -1
};
void PrintTo(const NearlyFullCase& c, std::ostream* os) { *os << c.name; }

class NearlyFullDiskTest : public RotatePipelineTest, public ::testing::WithParamInterface<NearlyFullCase> {};

TEST_P(NearlyFullDiskTest, EveryFileThatFitsAloneIsTurned) {
  TmpfsMount vol(QStringLiteral("size=4m"));
  REQUIRE_TMPFS(vol);
  QStringList paths;
  long long largest = 0;
  for (int i = 0; i < 10; ++i) {
    const QString p = vol.Path() + QString("/near%1.jpg").arg(i);
    const bool large = i == GetParam().tooLarge;
    const QByteArray data = large ? jpegfiles::Make(640, 480, i, true, 98) : jpegfiles::Make(224, 224, i, true, 95);
    ASSERT_TRUE(jpegfiles::Write(p, data));
    originals << data;
    paths << p;
    if (!large) largest = std::max<long long>(largest, data.size());
  }
  // Room for one and a half of the small files' turns: less than a large one.
  struct statvfs fs;
  ASSERT_EQ(::statvfs(QFile::encodeName(vol.Path()).constData(), &fs), 0);
  const long long room = largest * 3 / 2 + 4096;
  const long long fill = (long long)fs.f_bavail * (long long)fs.f_bsize - room;
  ASSERT_GT(fill, 0);
  {
    QFile filler(vol.Path() + "/filler.bin");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    ASSERT_EQ(filler.write(QByteArray(int(fill), 'z')), fill);
  }
  if (GetParam().tooLarge >= 0) {
    ASSERT_GT(originals[GetParam().tooLarge].size(), room);
  }

  QStringList results;
  {
    RotatePipeline pipeline(paths, imaging::kTransformRotate90, 4);
    for (int i = 0; i < paths.size(); ++i) {
      const RotatePipeline::Result r = pipeline.Commit(i);
      results << (r.ok ? QStringLiteral("ok") : r.error);
    }
  }
  QStringList expected;
  for (int i = 0; i < paths.size(); ++i) expected << (i == GetParam().tooLarge ? "Disk full" : "ok");
  EXPECT_EQ(results, expected);
  for (int i = 0; i < paths.size(); ++i) {
    const QByteArray turned = imaging::LosslessTransform(originals[i], imaging::kTransformRotate90);
    EXPECT_EQ(Read(paths[i]), i == GetParam().tooLarge ? originals[i] : turned) << i;
  }
  EXPECT_TRUE(StagingLeft(vol.Path()).isEmpty()) << StagingLeft(vol.Path()).join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, NearlyFullDiskTest,
                         ::testing::Values(NearlyFullCase{"AllFitAlone", -1}, NearlyFullCase{"FirstTooLarge", 0},
                                           NearlyFullCase{"MiddleTooLarge", 4}, NearlyFullCase{"LastTooLarge", 9}),
                         [](const ::testing::TestParamInfo<NearlyFullCase>& i) { return std::string(i.param.name); });

}  // namespace
