// A decode started ahead on a worker thread and taken into a picture object later: the same
// picture, progress, cancel and failures as a load on the calling thread.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/ImagingFixtures.h"
#include "platform/imaging/Codec.h"
#include "platform/imaging/DecodeAhead.h"
#include "platform/imaging/ImageObject.h"

using namespace imaging;

namespace {

class DecodeAheadTest : public fixtures::FolderTest {};

using fixtures::FailureOf;

// Waits (without a time limit the test depends on) until the job's thread has returned.
void WaitFinished(const DecodeAhead& job) {
  QElapsedTimer t;
  t.start();
  while (!job.Finished() && t.elapsed() < 30000) QThread::msleep(1);
}

}  // namespace

TEST_F(DecodeAheadTest, GivesThePictureALoadOnThisThreadGivesWithItsProgress) {
  const QString file = Write("a.jpg", fixtures::MakeJpeg(640, 480, fixtures::Kind::Progressive));
  for (int scale : {1, 2, 8}) {
    for (bool progress : {false, true}) {
      ImageObject direct, ahead;
      if (scale == 1) direct.Loader().LoadFile(file, 0, kNoUndo);
      else direct.Loader().LoadFileReduced(file, scale, kNoUndo);
      std::vector<int> seen;
      ahead.SetProgressEvents(progress);
      ahead.SetProgressHandler([&](int percent, const QString& task, bool&) {
        seen.push_back(percent);
        EXPECT_FALSE(task.isEmpty());
      });
      DecodeAhead job(file, scale);
      ahead.Loader().LoadAhead(job, kNoUndo);
      EXPECT_EQ(ahead.Picture(), direct.Picture()) << scale;
      EXPECT_EQ(ahead.ImageInfo().SourceFilePath(), QFileInfo(file).absoluteFilePath());
      if (!progress) {
        EXPECT_TRUE(seen.empty());
        continue;
      }
      ASSERT_GE(seen.size(), 2u);
      EXPECT_EQ(seen.front(), 0);
      EXPECT_EQ(seen.back(), 100);
      EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
      EXPECT_EQ(std::count(seen.begin(), seen.end(), 100), 1);
    }
  }
}

TEST_F(DecodeAheadTest, ACancelFromTheProgressHandlerStopsTheWorkerAndEmptiesTheObject) {
  const QString file = Write("c.jpg", fixtures::MakeJpeg(2400, 1600));
  for (int cancelAt : {0, 1}) {
    ImageObject obj;
    obj.Loader().CreateBlank(4, 4, obj.Utilities().MakeColor(0xFFFFFF), 5, kNoUndo);
    obj.SetProgressEvents(true);
    bool sawHundred = false;
    obj.SetProgressHandler([&](int percent, const QString&, bool& cancel) {
      if (percent >= cancelAt) cancel = true;
      if (percent == 100) sawHundred = true;
    });
    DecodeAhead job(file, 1);
    EXPECT_EQ(FailureOf([&] { obj.Loader().LoadAhead(job, kNoUndo); }), kFileReadError) << cancelAt;
    EXPECT_TRUE(obj.IsEmpty());
    EXPECT_FALSE(sawHundred);
    WaitFinished(job);
    EXPECT_TRUE(job.Finished());
    // Taken again after the cancel, it stays cancelled.
    EXPECT_EQ(FailureOf([&] { job.Wait({}); }), kFileReadError);
  }
}

TEST_F(DecodeAheadTest, FailuresAreTheOnesALoadGives) {
  struct Case {
    const char* name;
    QByteArray data;
  } cases[] = {{"text.jpg", "not a picture at all"}, {"empty.jpg", ""}};
  for (const Case& c : cases) {
    const QString file = Write(c.name, c.data);
    ImageObject direct, ahead;
    const QString expected = FailureOf([&] { direct.Loader().LoadFile(file, 0, kNoUndo); });
    ASSERT_FALSE(expected.isEmpty()) << c.name;
    DecodeAhead job(file, 1);
    EXPECT_EQ(FailureOf([&] { ahead.Loader().LoadAhead(job, kNoUndo); }), expected) << c.name;
    EXPECT_TRUE(ahead.IsEmpty());
  }
  DecodeAhead gone(dir.path() + "/missing.jpg", 2);
  ImageObject obj;
  EXPECT_EQ(FailureOf([&] { obj.Loader().LoadAhead(gone, kNoUndo); }), QString::fromLatin1(errors::kNotFound));
}

TEST_F(DecodeAheadTest, AJobDroppedWhileItDecodesEndsOnItsOwn) {
  const QString file = Write("d.jpg", fixtures::MakeJpeg(2400, 1600));
  for (int i = 0; i < 8; ++i) {
    auto job = std::make_unique<DecodeAhead>(file, 1);
    job.reset();  // nobody waits for its thread; it stops at its next progress report
  }
  // A job cancelled and then taken fails, and the object is left empty.
  DecodeAhead job(file, 2);
  job.Cancel();
  ImageObject obj;
  EXPECT_EQ(FailureOf([&] { obj.Loader().LoadAhead(job, kNoUndo); }), kFileReadError);
  EXPECT_TRUE(obj.IsEmpty());
  WaitFinished(job);
  EXPECT_TRUE(job.Finished());
}
