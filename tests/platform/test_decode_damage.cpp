// The one decode that shows a picture also tells whether its file may be rewritten: the damage it
// found is what the separate check (JpegDamage) finds, at every scale and on the worker of a load
// that lets its caller wait; the picture object keeps it for its own file while that is the file
// decoded, and never guesses it.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "HeldImagingWork.h"
#include "JpegFixtures.h"
#include "platform/ImagingFixtures.h"
#include "platform/imaging/Codec.h"
#include "platform/imaging/ImageObject.h"
#include "platform/imaging/ImageView.h"

using namespace imaging;

namespace {

class DecodeDamage : public fixtures::FolderTest {};

using fixtures::FailureOf;

struct DamageCase {
  const char* name;
  QByteArray bytes;
  const char* damage;
};

std::vector<DamageCase> DamageCases() {
  using fixtures::Kind;
  const QByteArray whole = fixtures::MakeJpeg(320, 240);
  return {
      {"whole", whole, ""},
      {"trailer", whole + QByteArray(5000, 'v'), ""},
      {"damaged", testing_support::DamageScanData(whole), errors::kDamaged},
      {"damaged progressive", testing_support::DamageScanData(fixtures::MakeJpeg(320, 240, Kind::Progressive)),
       errors::kDamaged},
      {"damaged grey", testing_support::DamageScanData(fixtures::MakeJpeg(320, 240, Kind::Grey), 64), errors::kDamaged},
      {"cut", whole.left(9000), errors::kTruncated},
      {"cut progressive", fixtures::MakeJpeg(320, 240, Kind::Progressive).left(12000), errors::kTruncated},
  };
}

// A hook that lets events run (here: counts) and never gives up.
struct Counting {
  int calls = 0;
  std::function<bool()> Hook() {
    return [this] {
      ++calls;
      return true;
    };
  }
};

}  // namespace

TEST_F(DecodeDamage, EveryLoadOfAFileTellsWhatTheSeparateCheckFinds) {
  for (const DamageCase& c : DamageCases()) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(JpegDamage(c.bytes), QString(c.damage)) << "the fixture is what it says";
    const QString file = Write("f.jpg", c.bytes);
    for (int scale : {1, 2, 8}) {
      SCOPED_TRACE(scale);
      ReducedCopyRequest none;
      QString found = "not set";
      (void)DecodeJpegFile(file, scale, {}, none, &found);
      EXPECT_EQ(found, QString(c.damage)) << "the decode itself";

      ImageObject here, away;
      if (scale == 1) here.Loader().LoadFile(file, 0, kNoUndo);
      else here.Loader().LoadFileReduced(file, scale, kNoUndo);
      Counting counting;
      away.Loader().LoadFileWhileWaiting(file, scale, kNoUndo, counting.Hook());
      EXPECT_EQ(here.SourceDamage(), std::optional<QString>(QString(c.damage))) << "a load on this thread";
      EXPECT_EQ(away.SourceDamage(), std::optional<QString>(QString(c.damage))) << "a load on a worker";
      EXPECT_EQ(away.Picture(), here.Picture());
    }
  }
}

TEST_F(DecodeDamage, WhatIsNotKnownOfTheFileIsNeverGuessed) {
  const QByteArray whole = fixtures::MakeJpeg(320, 240);
  const QByteArray cut = whole.left(9000);
  const QString cutFile = Write("cut.jpg", cut);
  const QString wholeFile = Write("whole.jpg", whole);
  struct Case {
    const char* name;
    std::function<void(ImageObject&)> make;
    std::optional<QString> damage;
  };
  const Case cases[] = {
      {"decoded elsewhere", [&](ImageObject& o) { o.Loader().LoadDecoded(DecodeJpegFile(cutFile), cutFile, kNoUndo); },
       std::nullopt},
      {"a blank picture", [](ImageObject& o) { o.Loader().CreateBlank(8, 8, ColorObject{}); }, std::nullopt},
      {"a copy of a loaded picture",
       [&](ImageObject& o) {
         ImageObject loaded;
         loaded.Loader().LoadFile(cutFile, 0, kNoUndo);
         o.Loader().LoadFromImage(loaded, 0, kNoUndo);
       },
       QString(errors::kTruncated)},
      {"edited after its load",
       [&](ImageObject& o) {
         o.Loader().LoadFile(cutFile, 0, kNoUndo);
         o.Filters().ApplyGamma(1.2, "Gamma");
       },
       QString(errors::kTruncated)},
      {"its file replaced since",
       [&](ImageObject& o) {
         const QString file = Write("again.jpg", cut);
         o.Loader().LoadFile(file, 0, kNoUndo);
         ASSERT_TRUE(fixtures::WriteBytes(file + ".new", whole));
         ASSERT_TRUE(QFile::rename(file + ".new", file) || (QFile::remove(file) && QFile::rename(file + ".new", file)));
       },
       std::nullopt},
      {"a later load taken back",
       [&](ImageObject& o) {
         o.SetUndoLevels(5);
         o.Loader().LoadFile(cutFile, 0, kNoUndo);
         o.Loader().LoadFile(wholeFile, 0, "Open");
         ASSERT_EQ(o.SourceDamage(), std::optional<QString>(QString()));
         o.UndoLast();
       },
       QString(errors::kTruncated)},
      {"a failed load", [&](ImageObject& o) {
         o.Loader().LoadFile(cutFile, 0, kNoUndo);
         EXPECT_FALSE(FailureOf([&] { o.Loader().LoadFile(Write("text.jpg", "no picture"), 0, kNoUndo); }).isEmpty());
       },
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageObject o;
    c.make(o);
    EXPECT_EQ(o.SourceDamage(), c.damage);
  }
}

// The caller's hook runs while the worker decodes (held here until the hook has run a few times),
// the view's reduced copy is made as it decodes, and a hook that answers false gives the load up.
TEST_F(DecodeDamage, ALoadOnAWorkerRunsTheCallersHookMeanwhileAndCanBeGivenUp) {
  const QString file = Write("p.jpg", fixtures::MakeJpeg(1600, 1200));
  {
    imaging::ImageView view;
    view.resize(200, 150);
    view.SetDisplayOption('C', 1);
    testing_support::HeldImagingWork held("decode");
    int calls = 0;
    view.Loader().LoadFileWhileWaiting(file, 1, kNoUndo, [&] {
      if (++calls == 3) held.Release();
      return true;
    });
    EXPECT_FALSE(held.TimedOut()) << "the hook did not run while the worker was held";
    EXPECT_GE(calls, 3);
    EXPECT_EQ(view.ImageInfo().ImageWidth(), 1600);
    const QImage copy = view.CurrentImage().MadeReducedCopy();
    EXPECT_FALSE(copy.isNull()) << "the view's reduced copy was made by the decode";
    EXPECT_LT(copy.width(), 1600);
  }
  {
    ImageObject o;
    testing_support::HeldImagingWork held("decode");
    int calls = 0;
    const QString failure = FailureOf([&] {
      o.Loader().LoadFileWhileWaiting(file, 1, kNoUndo, [&] { return ++calls < 2; });
    });
    EXPECT_EQ(failure, QString(kFileReadError));
    EXPECT_TRUE(o.IsEmpty());
    EXPECT_FALSE(held.TimedOut());
  }
}

// The JPEG written on a worker is the file WriteFile writes, with the same progress events, and
// the calling thread's hook runs while the worker is held.
TEST_F(DecodeDamage, AWriteOnAWorkerWritesWhatWriteFileWritesWhileTheCallerWaits) {
  const QString file = Write("w.jpg", fixtures::MakeJpeg(640, 480));
  ImageObject o;
  o.Loader().LoadFile(file, 0, kNoUndo);
  o.Filters().ApplyGamma(1.1, "Gamma");
  o.SetJpegQuality(80);
  QStringList events;
  o.SetProgressHandler([&](int percent, const QString& task, bool&) { events << QString("%1 %2").arg(percent).arg(task); });
  o.SetProgressEvents(true);
  o.Saver().WriteFile(dir.path() + "/direct.jpg", kFormatJpeg);
  const QStringList direct = std::exchange(events, {});
  {
    testing_support::HeldImagingWork held("write");
    int calls = 0;
    o.Saver().WriteJpegWhileWaiting(dir.path() + "/away.jpg", [&] {
      if (++calls == 3) held.Release();
      return false;  // not heeded: a write runs to its end
    });
    EXPECT_FALSE(held.TimedOut()) << "the hook did not run while the worker was held";
  }
  EXPECT_EQ(events, direct);
  EXPECT_EQ(fixtures::ReadBytes(dir.path() + "/away.jpg"), fixtures::ReadBytes(dir.path() + "/direct.jpg"));
  // A write that fails throws its failure here, and the file is not there.
  o.SetJpegQuality(0);
  EXPECT_FALSE(FailureOf([&] { o.Saver().WriteJpegWhileWaiting(dir.path() + "/bad.jpg", {}); }).isEmpty());
  EXPECT_FALSE(QFile::exists(dir.path() + "/bad.jpg"));
}
