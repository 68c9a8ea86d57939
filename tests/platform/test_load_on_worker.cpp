// A load from a file asked for on the user-interface thread decodes on a worker below it: the
// picture, the stand-in's size, the view's reduced copy, the damage found, the failures and a
// cancel are those of the same load made on any other thread, where it decodes on that thread;
// nothing of the picture is decoded on the asking thread, whose progress handler runs meanwhile
// (and may let its events run, start another load or cancel) while the worker decodes.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "HeldImagingWork.h"
#include "JpegFixtures.h"
#include "Patience.h"
#include "platform/ImagingFixtures.h"
#include "platform/imaging/Codec.h"
#include "platform/imaging/ImageObject.h"
#include "platform/imaging/WorkerHook.h"
#include "platform/os/ThreadPriority.h"

using namespace imaging;

namespace {

class LoadOnWorker : public fixtures::FolderTest {};

using fixtures::FailureOf;

enum class Load { Whole, Reduced, StandIn };

struct LoadCase {
  const char* name;
  QByteArray bytes;  // empty: no file at all
  Load load;
  int scale;
  int cancelFrom;  // the handler cancels from this percent on; -1 never
  QSize standsFor; // what a stand-in that loads stands for
  const char* damage = "";  // what the load finds of the file's data, when it loads
};

// What a load left in its object, to be set beside the same load made elsewhere.
struct Outcome {
  QString failure;
  bool empty = true;
  QImage picture;
  QSize standsFor;
  QImage reducedCopy;
  std::optional<QString> damage;
  QString source;
  bool changedOnDisk = false;
  std::vector<int> progress;
};

std::vector<LoadCase> Cases() {
  const QByteArray whole = fixtures::MakeJpeg(1600, 1200);
  const QByteArray turned = fixtures::WithExif(fixtures::MakeJpeg(1600, 1200),
                                               [](Exiv2::ExifData& e) { e["Exif.Image.Orientation"] = uint16_t(6); });
  const QByteArray damaged = testing_support::DamageScanData(whole);
  const QByteArray cut = whole.left(whole.size() / 2);
  return {
      {"whole", whole, Load::Whole, 1, -1, QSize(), ""},
      {"reduced", whole, Load::Reduced, 4, -1, QSize(), ""},
      {"stand-in", whole, Load::StandIn, 8, -1, QSize(1600, 1200), ""},
      {"stand-in turned", turned, Load::StandIn, 4, -1, QSize(1200, 1600), ""},
      {"whole turned", turned, Load::Whole, 1, -1, QSize(), ""},
      {"damaged", damaged, Load::Whole, 1, -1, QSize(), errors::kDamaged},
      {"cut short stand-in", cut, Load::StandIn, 2, -1, QSize(1600, 1200), errors::kTruncated},
      {"no JPEG", "no picture in here", Load::Whole, 1, -1, QSize(), ""},
      {"missing", QByteArray(), Load::Reduced, 2, -1, QSize(), ""},
      {"cancelled at the start", whole, Load::Whole, 1, 0, QSize(), ""},
      {"cancelled under way", whole, Load::StandIn, 2, 1, QSize(), ""},
  };
}

// Loads into an object that shows a picture already, with a reduced copy asked for at 1/divisor of
// the size it is shown at (a view's request, without a view: the same on every thread).
Outcome LoadInto(const LoadCase& c, const QString& path, int divisor) {
  ImageObject o;
  o.Loader().CreateBlank(8, 8, o.Utilities().MakeColor(0xFFFFFF), 5, kNoUndo);
  o.SetReducedSizeHandler([divisor](const QSize& shown) { return shown / divisor; });
  Outcome out;
  o.SetProgressEvents(true);
  o.SetProgressHandler([&](int percent, const QString&, bool& cancel) {
    out.progress.push_back(percent);
    if (c.cancelFrom >= 0 && percent >= c.cancelFrom && percent < 100) cancel = true;
  });
  out.failure = FailureOf([&] {
    switch (c.load) {
      case Load::Whole: o.Loader().LoadFile(path, 0, kNoUndo); break;
      case Load::Reduced: o.Loader().LoadFileReduced(path, c.scale, kNoUndo); break;
      case Load::StandIn: o.Loader().LoadFileStandIn(path, c.scale, kNoUndo); break;
    }
  });
  out.empty = o.IsEmpty();
  if (!out.empty) out.picture = o.Picture();
  out.standsFor = o.StandsFor();
  out.reducedCopy = o.MadeReducedCopy();
  out.damage = o.SourceDamage();
  out.source = o.ImageInfo().SourceFilePath();
  out.changedOnDisk = o.SourceChangedOnDisk();
  return out;
}

// Notes the thread of every worker the imaging component starts, while it lives.
class WorkerThreads {
 public:
  WorkerThreads() {
    SetWorkerHookForTesting([this](const char* work) {
      if (QByteArray(work) != "decode") return;
      ++started;
      if (os::OnMainThread()) ++onMain;
    });
  }
  ~WorkerThreads() { SetWorkerHookForTesting({}); }
  std::atomic<int> started{0};
  std::atomic<int> onMain{0};
};

}  // namespace

TEST_F(LoadOnWorker, GivesWhatTheSameLoadOnAnyOtherThreadGivesAndDecodesNothingOnTheAskingThread) {
  // A stand-in is shown at the whole picture's size: at a third of that, the copy of one decoded
  // at a quarter or less would not be smaller than its pixels, and none is made.
  for (const int divisor : {24, 3})
  for (const LoadCase& c : Cases()) {
    SCOPED_TRACE(std::string(c.name) + " 1/" + std::to_string(divisor));
    const QString path = dir.path() + "/" + QString::fromLatin1(c.name) + ".jpg";
    if (!c.bytes.isEmpty()) {
      ASSERT_TRUE(fixtures::WriteBytes(path, c.bytes));
    }

    // The reference: the load on a thread of its own, which decodes there.
    Outcome there;
    std::thread([&] { there = LoadInto(c, path, divisor); }).join();

    WorkerThreads workers;
    const int64_t uiWork = WholePictureWorkOnMainThread();
    const Outcome here = LoadInto(c, path, divisor);
    EXPECT_EQ(WholePictureWorkOnMainThread(), uiWork) << "the picture was decoded on the user-interface thread";
    // Every load asked for here goes to a worker of its own, which comes to the hook first. A load
    // cancelled at its first report may give its worker up before that worker has begun (on a
    // busy machine, long before): it is waited for here, so that it is counted for this load and
    // not for the next one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return workers.started >= 1; }, testing_support::kPatienceMs))
        << "the load did not decode on a worker";
    EXPECT_EQ(workers.started, 1);
    EXPECT_EQ(workers.onMain, 0);

    EXPECT_EQ(here.failure, there.failure);
    EXPECT_EQ(here.empty, there.empty);
    EXPECT_TRUE(here.picture == there.picture) << "not the same pixels";
    EXPECT_EQ(here.standsFor, there.standsFor);
    EXPECT_EQ(here.reducedCopy.size(), there.reducedCopy.size());
    EXPECT_TRUE(here.reducedCopy == there.reducedCopy) << "not the same reduced copy";
    EXPECT_EQ(here.damage, there.damage);
    EXPECT_EQ(here.source, there.source);
    EXPECT_EQ(here.changedOnDisk, there.changedOnDisk);

    // What each case is, so that the table cannot pass with both loads failing alike.
    const bool loads = c.cancelFrom < 0 && c.bytes.size() > 100;
    EXPECT_EQ(here.failure.isEmpty(), loads) << here.failure.toStdString();
    if (loads) {
      EXPECT_EQ(here.source, QFileInfo(path).absoluteFilePath());
      EXPECT_EQ(here.reducedCopy.isNull(), c.load == Load::StandIn && divisor <= c.scale)
          << "the view's reduced copy was not made as it decoded";
      ASSERT_FALSE(here.progress.empty());
      EXPECT_EQ(here.progress.front(), 0);
      EXPECT_EQ(here.progress.back(), 100);
      EXPECT_TRUE(std::is_sorted(here.progress.begin(), here.progress.end()));
      EXPECT_EQ(std::count(here.progress.begin(), here.progress.end(), 100), 1);
      // Every percent on the way up to the last one the decode reported, however far the worker
      // got between two looks of this thread.
      auto lastBelow100 = [](const std::vector<int>& seen) {
        int last = -1;
        for (int p : seen) if (p < 100) last = std::max(last, p);
        return last;
      };
      EXPECT_EQ(lastBelow100(here.progress), lastBelow100(there.progress));
      std::vector<int> distinct = here.progress;
      distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
      distinct.pop_back();  // 100
      for (size_t k = 0; k < distinct.size(); ++k) EXPECT_EQ(distinct[k], int(k)) << "a percent was skipped";
    } else {
      EXPECT_TRUE(here.empty);
      EXPECT_TRUE(here.source.isEmpty());
      EXPECT_EQ(std::count(here.progress.begin(), here.progress.end(), 100), 0);
    }
    if (c.cancelFrom >= 0) {
      EXPECT_EQ(here.failure, QString(kFileReadError));
    }
    EXPECT_EQ(here.standsFor, loads ? c.standsFor : QSize());
    EXPECT_EQ(here.damage, loads ? std::optional<QString>(QString::fromLatin1(c.damage)) : std::nullopt);
  }
}

// While the worker is under way (held after its first percent) the asking thread's progress
// handler runs again and again, and what it lets run meanwhile runs: here a timer, and a cancel.
TEST_F(LoadOnWorker, TheProgressHandlerRunsWhileTheWorkerDecodesAndItsCancelStopsTheLoad) {
  const QString path = Write("p.jpg", fixtures::MakeJpeg(1600, 1200));
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "let go");
    ImageObject o;
    testing_support::HeldImagingWork held("decoding");
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    int repeats = 0, last = -1;
    o.SetProgressEvents(true);
    o.SetProgressHandler([&](int percent, const QString&, bool& stop) {
      if (percent == last && percent > 0) ++repeats;
      last = percent;
      QCoreApplication::processEvents();
      if (held.Held() == 0 || repeats < 3 || !timerRan) return;
      if (cancel) stop = true;
      else held.Release();
    });
    const QString failure = FailureOf([&] { o.Loader().LoadFile(path, 0, kNoUndo); });
    EXPECT_FALSE(held.TimedOut()) << "the handler did not run while the worker was under way";
    EXPECT_TRUE(timerRan);
    EXPECT_GE(repeats, 3);
    if (cancel) {
      EXPECT_EQ(failure, QString(kFileReadError));
      EXPECT_TRUE(o.IsEmpty());
    } else {
      EXPECT_EQ(failure, QString());
      EXPECT_EQ(o.PictureSize(), QSize(1600, 1200));
    }
  }
}

// A load asked for from the handler of a load under way (as an event run there may ask for one)
// runs to its end inside it; the load under way then ends as it would have, and its picture is the
// one kept, as when both decoded on the asking thread.
TEST_F(LoadOnWorker, ALoadStartedFromTheHandlerOfALoadUnderWayEndsFirstAndTheOuterOneIsKept) {
  const QString outer = Write("outer.jpg", fixtures::MakeJpeg(1600, 1200));
  const QString inner = Write("inner.jpg", fixtures::MakeJpeg(320, 240));
  ImageObject o;
  testing_support::HeldImagingWork held("decoding");
  bool nested = false, innerLoaded = false;
  o.SetProgressEvents(true);
  o.SetProgressHandler([&](int percent, const QString&, bool&) {
    if (nested || held.Held() == 0 || percent == 0) return;
    nested = true;
    // The inner load's own worker passes the hold: it is let go first.
    held.Release();
    o.Loader().LoadFileReduced(inner, 2, kNoUndo);
    innerLoaded = o.PictureSize() == QSize(160, 120);
  });
  EXPECT_EQ(FailureOf([&] { o.Loader().LoadFile(outer, 0, kNoUndo); }), QString());
  EXPECT_FALSE(held.TimedOut());
  EXPECT_TRUE(nested);
  EXPECT_TRUE(innerLoaded);
  EXPECT_EQ(o.PictureSize(), QSize(1600, 1200));
  EXPECT_EQ(o.ImageInfo().SourceFilePath(), QFileInfo(outer).absoluteFilePath());
}
