// Thumbnail mode: the grid's layout, the load with its status, progress and cancel, unreadable
// files, relayout without reading files, the parallel decodes, and the grid's calls for the
// commands that change files.

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QPointer>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <map>
#include <unistd.h>

#include "browser/ThumbnailLoader.h"
#include "browser/ViewsFixture.h"
#include "platform/ImagingFixtures.h"
#include "platform/imaging/Codec.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/SliceDeleter.h"
#include "platform/ui/StatusBar.h"
#include "shell/EventStep.h"
#include "support/HeldWorkers.h"

using views_testing::Recorder;
using views_testing::ViewsTest;

namespace {

constexpr double S = 2250;  // 150 pixels at 15 twips a pixel

TEST(ThumbnailLayout, AutomaticColumnsFromTheViewportWidth) {
  const struct {
    double width;
    int columns;
  } cases[] = {{9000, 4}, {8000, 3}, {6750, 2}, {4500, 2}, {1000, 1}, {0, 1}, {11250, 4}, {12000, 5}};
  for (const auto& c : cases) EXPECT_EQ(ThumbnailGrid::AutoColumns(c.width, S), c.columns) << c.width;
  EXPECT_EQ(ThumbnailGrid::Columns(3, 1000, S), 3);  // a stored count is used unchanged
  EXPECT_EQ(ThumbnailGrid::Columns(0, 9000, S), 4);
}

TEST(ThumbnailLayout, PositionsRowsAndScrollArea) {
  const QPointF five[] = {{0, 0}, {S, 0}, {2 * S, 0}, {0, S}, {S, S}};
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(ThumbnailGrid::Position(k, 3, S), five[k - 1]) << k;
  const struct {
    int n, columns, rows;
    QSizeF area;
  } cases[] = {
      {5, 3, 2, QSizeF(3 * S, 2 * S)}, {2, 4, 1, QSizeF(2 * S, S)}, {6, 3, 2, QSizeF(3 * S, 2 * S)},
      {0, 3, 0, QSizeF(0, 0)},         {7, 1, 7, QSizeF(S, 7 * S)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ThumbnailGrid::Rows(c.n, c.columns), c.rows) << c.n << " in " << c.columns;
    EXPECT_EQ(ThumbnailGrid::ScrollArea(c.n, c.columns, S), c.area) << c.n << " in " << c.columns;
  }
}

TEST(ThumbnailLoaderTest, FitsEachPictureIntoTheBoxKeepingItsShape) {
  const struct {
    QSize in, out;
  } cases[] = {{{200, 150}, {144, 108}}, {{150, 200}, {108, 144}}, {{100, 50}, {100, 50}},
               {{1000, 10}, {144, 1}},   {{144, 144}, {144, 144}}, {{300, 300}, {144, 144}}};
  for (const auto& c : cases) {
    QImage in(c.in, QImage::Format_RGB32);
    in.fill(Qt::red);
    const QImage out = browser::ThumbnailLoader::FitToBox(in, QSize(144, 144));
    EXPECT_EQ(out.size(), c.out) << c.in.width() << "x" << c.in.height();
    EXPECT_EQ(out.format(), QImage::Format_RGB32);
    EXPECT_EQ(out.pixel(out.width() / 2, out.height() / 2), qRgb(255, 0, 0));
  }
}

TEST(ThumbnailLoaderTest, TheWindowAheadHoldsAWholePassOfSmallPicturesAndShrinksForLargeBoxes) {
  // A pass of events repaints the window for a few dozen milliseconds, in which small files
  // decode by the hundred on a few cores: the usual box keeps well over a hundred pictures
  // ahead, a large box fewer (their memory is bounded), and no box fewer than a few dozen or
  // than two per worker. Without a box the pictures are kept as decoded, of any size: only the
  // few dozen.
  const struct {
    QSize box;
    int threads;
    int atLeast, atMost;
  } cases[] = {{{96, 96}, 4, 250, 2000}, {{144, 144}, 4, 120, 400},    {{144, 144}, 8, 120, 400},
               {{400, 400}, 4, 48, 48},  {{1000, 1000}, 64, 128, 128}, {{0, 0}, 1, 48, 48}};
  int previous = 1 << 30;
  for (const auto& c : cases) {
    const int ahead = browser::ThumbnailLoader::DefaultAhead(c.box, c.threads);
    EXPECT_GE(ahead, c.atLeast) << c.box.width() << " on " << c.threads;
    EXPECT_LE(ahead, c.atMost) << c.box.width() << " on " << c.threads;
    if (c.threads == 4) {
      EXPECT_LE(ahead, previous) << "a larger box never holds more pictures ahead";
      previous = ahead;
    }
  }
}

class ThumbnailLoaderFiles : public ViewsTest {};

TEST_F(ThumbnailLoaderFiles, GivesEachFileInOrderAndReportsTheBrokenOne) {
  QStringList paths;
  const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
  for (int i = 0; i < 4; ++i) paths << WriteJpeg(QStringLiteral("p%1.jpg").arg(i), 800, 400, colours[i]);
  paths.insert(2, WriteText("broken.jpg"));
  // One worker and a short queue, so that later files wait for the loop.
  browser::ThumbnailLoader loader(paths, QSize(144, 144), 1, 1);
  ASSERT_EQ(loader.Count(), 5);
  for (int i : {0, 1, 3, 4}) {
    const QImage p = loader.Take(i);
    // 1/8 of 800 x 400 would be smaller than the box: a 1/4 decode is brought down to fit it.
    EXPECT_EQ(p.size(), QSize(144, 72)) << i;
    const QRgb c = p.pixel(72, 36);
    const QRgb want = colours[i < 2 ? i : i - 1];
    EXPECT_NEAR(qRed(c), qRed(want), 2) << i;
    EXPECT_NEAR(qGreen(c), qGreen(want), 2) << i;
    EXPECT_NEAR(qBlue(c), qBlue(want), 2) << i;
  }
  browser::ThumbnailLoader again(paths, QSize(144, 144));
  EXPECT_THROW(again.Take(2), imaging::ImagingError);
  EXPECT_FALSE(again.Take(3).isNull());
  EXPECT_THROW(again.Take(1), imaging::ImagingError);  // already passed
}

TEST_F(ThumbnailLoaderFiles, PacksThePicturesFromTheFirstFileToBeParkedOn) {
  QStringList paths;
  for (int i = 0; i < 5; ++i) paths << WriteJpeg(QStringLiteral("p%1.jpg").arg(i), 640, 480, qRgb(40 * i, 90, 200));
  for (int packFrom : {0, 2, 5}) {
    browser::ThumbnailLoader loader(paths, QSize(144, 144), 2, 2, packFrom);
    for (int i = 0; i < 5; ++i) {
      const browser::ThumbnailLoader::Thumbnail t = loader.TakeThumbnail(i);
      const QImage decoded = browser::ThumbnailLoader::Decode(paths[i], QSize(144, 144));
      // Shown at once: the pixels alone. To be parked: the packing alone, exactly that of the
      // pixels the file gives, so the view shows the same picture once it is unpacked.
      EXPECT_EQ(t.picture.isNull(), i >= packFrom) << i << " packed from " << packFrom;
      EXPECT_EQ(t.packed.IsEmpty(), i < packFrom) << i << " packed from " << packFrom;
      // The identity of the file read, packed or not, as a later look at the file gives it.
      EXPECT_TRUE(t.stamp.known) << i;
      EXPECT_TRUE(t.stamp == imaging::SourceStamp::Of(paths[i])) << i;
      if (i < packFrom) {
        EXPECT_TRUE(t.picture == decoded) << i;
      } else {
        EXPECT_EQ(t.packed.size, decoded.size()) << i;
        EXPECT_EQ(t.packed.bytes, imaging::PackedPicture::Pack(decoded).bytes) << i;
      }
    }
  }
}

TEST_F(ThumbnailLoaderFiles, CancelStopsEveryFurtherTake) {
  QStringList paths;
  for (int i = 0; i < 12; ++i) paths << WriteJpeg(QStringLiteral("p%1.jpg").arg(i), 640, 480);
  auto loader = std::make_unique<browser::ThumbnailLoader>(paths, QSize(144, 144));
  EXPECT_FALSE(loader->Take(0).isNull());
  loader->Cancel();
  try {
    loader->Take(1);
    ADD_FAILURE() << "a cancelled loader gave a picture";
  } catch (const imaging::ImagingError& e) {
    EXPECT_EQ(e.Description(), imaging::kFileReadError);
  }
  // Dropped with decodes still queued: nothing waits and nothing is left behind.
  loader = std::make_unique<browser::ThumbnailLoader>(paths, QSize(144, 144), 2, 8);
  loader.reset();
}

#ifdef LUMORA_THUMBNAIL_MEMORY
TEST(ThumbnailMemory, FilesPaddedToHalfAGigabyteDecodeOnEightWorkersUnderATwoGigabyteCap) {
  // Eight good pictures, each padded with zeros to 500 MB (sparse, so the test writes little):
  // read whole on eight workers they would need 4 GB. A helper program built without the
  // sanitizers runs the thumbnail decodes under a 2 GB address-space limit.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray picture = views_testing::MakeJpeg(2000, 1500, qRgb(0, 0, 255), true);
  for (int i = 0; i < 8; ++i) {
    const QString path = dir.path() + QStringLiteral("/padded_%1.jpg").arg(i);
    ASSERT_TRUE(testing_support::WriteFile(path, picture));
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 500LL * 1000 * 1000), 0);
  }
  QProcess helper;
  helper.start(QStringLiteral(LUMORA_THUMBNAIL_MEMORY), {QStringLiteral("2000000000"), dir.path()});
  ASSERT_TRUE(helper.waitForFinished(120000));
  const QString out = QString::fromLocal8Bit(helper.readAllStandardOutput());
  EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(helper.exitCode(), 0) << out.toStdString() << helper.readAllStandardError().toStdString();
  EXPECT_EQ(out.count(QStringLiteral("ok 144x108")), 8) << out.toStdString();
}
#endif

// ---- the grid in the main window ------------------------------------------------------------

class ThumbnailModeTest : public ViewsTest {
 protected:
  // n files "t_01.jpg".. of 1600 x 1200 (a 200 x 150 decode), listed and activated.
  frmLumora* Files(int n, int columns = 3) {
    for (int i = 1; i <= n; ++i) WriteJpeg(QStringLiteral("t_%1.jpg").arg(i, 2, 10, QLatin1Char('0')), 1600, 1200, 0, true);
    modRegistry::SetRegistry("Thumbnail", "Columns", columns);
    return OpenActive();
  }
  void SelectFirst(int n) {
    frmLumora* f = frmLumora::Form();
    for (int r = 0; r < f->lstFiles->ListCount(); ++r) f->lstFiles->SetSelected(r, r < n);
  }
};

TEST_F(ThumbnailModeTest, FiveInThreeColumns) {
  frmLumora* f = Files(5);
  SelectFirst(5);
  modViews::LoadJPGs(true, true);
  ASSERT_EQ(ThumbnailCount, 5);
  const QPoint at[] = {{0, 0}, {150, 0}, {300, 0}, {0, 150}, {150, 150}};
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(Thumb(k)->geometry(), QRect(at[k - 1], QSize(150, 150))) << k;
    EXPECT_TRUE(Thumb(k)->isVisible()) << k;
    // The view keeps a picture of its own size, not the decode.
    EXPECT_EQ(Thumb(k)->ImageInfo().ImageWidth(), 144) << k;
    EXPECT_EQ(Thumb(k)->ImageInfo().ImageHeight(), 108) << k;
    EXPECT_DOUBLE_EQ(Thumb(k)->ZoomFactor(), 1.0) << k;
  }
  EXPECT_EQ(ThumbNames(), (QStringList{"t_01.jpg", "t_02.jpg", "t_03.jpg", "t_04.jpg", "t_05.jpg"}));
  EXPECT_DOUBLE_EQ(ThumbnailGrid::ScrollWidth(), 3 * S);
  EXPECT_DOUBLE_EQ(ThumbnailGrid::ScrollHeight(), 2 * S);
  EXPECT_TRUE(f->vsvThumbs->isVisible());
  EXPECT_FALSE(f->picMain->isVisible());
  EXPECT_TRUE(ImageLoaded);
  EXPECT_EQ(StatusText(), "Thumbnail mode ");
  EXPECT_EQ(Panel("ThumbnailLoaded"), "5 Thumbnail(s) Loaded  ");
  EXPECT_EQ(Thumb(3)->BorderColor(), modViews::ThumbnailPlain);
}

TEST_F(ThumbnailModeTest, EightFilesGiveTheBarAndTheStatusOfEach) {
  Files(8);
  SelectFirst(8);
  Recorder rec([this] { return StatusText(); });
  modViews::ThumbnailMode(true);
  std::vector<int> bar;
  for (int v : rec.bar)
    if (v != 0) bar.push_back(v);  // the bar opens at 0
  EXPECT_EQ(bar, (std::vector<int>{12, 25, 38, 50, 62, 75, 88, 100}));
  QStringList thumbnailing;
  for (const QString& st : rec.statuses)
    if (st.startsWith("Thumbnailing")) thumbnailing << st;
  EXPECT_EQ(thumbnailing.size(), 8);
  EXPECT_EQ(thumbnailing.value(2), "Thumbnailing file 3/8  ");
  EXPECT_EQ(StatusText(), "Thumbnail complete  ");
  EXPECT_EQ(frmProgress::Form(), nullptr);
  EXPECT_TRUE(frmLumora::Form()->isEnabled());
}

// A long grid lets events run after its first file, once the views in sight are all placed (the
// first screen shows at once), then only when they are due, and after its last file (so that the
// closing of the progress window and the settling of the grid come in pieces of their own): its
// status text and its bar are set for those passes alone, the one text and value that can show,
// and not for each file between them (each would relayout the window and repaint the bar for
// nothing). With the clock stopped, no pass is due by time; the one other pass is the loop's
// first wait for a file still being read, which a busy machine may bring anywhere in the loop
// and which shows what is placed so far.
TEST_F(ThumbnailModeTest, ALongGridSetsItsStatusAndBarOnlyWhenEventsRun) {
  const int n = EventStep::kItemsOneByOne + 1;
  for (int i = 1; i <= n; ++i) WriteJpeg(QStringLiteral("m_%1.jpg").arg(i, 3, 10, QLatin1Char('0')), 64, 48);
  frmLumora* f = OpenActive();
  SelectFirst(n);
  EventStep().Step(true);  // forgets input delivered before
  EventStep::SetClockForTesting([] { return qint64(0); });  // never due by time
  // The passes of events, seen by an event posted whenever the status is set: the next pass
  // delivers it. The log holds each status set and, after it, "events" once a pass has run.
  struct Passes : QObject {
    QStringList log;
    bool event(QEvent* e) override {
      if (e->type() != QEvent::User) return QObject::event(e);
      log << QStringLiteral("events");
      return true;
    }
  } passes;
  std::vector<int> shown;  // the file counts of the statuses, in order
  std::vector<int> bar;
  QObject::connect(f->staStatus, &ui::StatusBar::PanelTextSet, f, [&](const QString& key, const QString& text) {
    if (key != "Status" || !text.startsWith("Thumbnailing")) return;
    if (shown.empty() && frmProgress::Form())
      QObject::connect(frmProgress::Form()->prgProgress, &QProgressBar::valueChanged, f, [&](int v) { bar.push_back(v); });
    passes.log << text;
    shown.push_back(text.section(' ', 2, 2).section('/', 0, 0).toInt());
    QCoreApplication::postEvent(&passes, new QEvent(QEvent::User));
  });
  modViews::ThumbnailMode(true);
  EventStep::SetClockForTesting({});
  ASSERT_EQ(ThumbnailCount, n);
  const std::string log = passes.log.join('|').toStdString();
  RecordProperty("statuses_and_passes", log);
  // Every status set was followed by a pass of events before the next one.
  ASSERT_FALSE(passes.log.isEmpty());
  for (int i = 0; i < passes.log.size(); ++i)
    EXPECT_EQ(passes.log[i] == "events", i % 2 == 1) << "entry " << i << " of " << log;
  EXPECT_EQ(passes.log.size() % 2, 0) << log;
  // The views in sight, counted from the grid as made: the last of them is the middle pass.
  const QRect sight(QPoint(0, 0), f->vsvThumbs->viewport()->size());
  int inSight = 0;
  for (int k = 1; k <= n; ++k)
    if (Thumb(k)->geometry().intersects(sight)) inSight = k;
  ASSERT_GT(inSight, 1);
  ASSERT_LT(inSight, n);
  ASSERT_GE(shown.size(), 3u) << log;
  EXPECT_LE(shown.size(), 4u) << "passes for files between: " << log;
  EXPECT_EQ(shown.front(), 1) << log;
  EXPECT_NE(std::find(shown.begin(), shown.end(), inSight), shown.end()) << "none when the sight filled: " << log;
  EXPECT_EQ(shown.back(), n) << log;
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()) &&
              std::adjacent_find(shown.begin(), shown.end()) == shown.end())
      << log;
  for (const QString& text : passes.log) {
    if (text == "events") continue;
    EXPECT_EQ(text.section('/', 1), QString::number(n) + "  ") << text.toStdString();
  }
  // The bar with each status, and never without one.
  std::vector<int> expectedBar;
  for (int k : shown) expectedBar.push_back(int(std::lround(100.0 * k / n)));
  EXPECT_EQ(bar, expectedBar) << log;
  EXPECT_EQ(StatusText(), "Thumbnail complete  ");
}

// The views of the grid before are deleted, with their pictures, a slice at a time in the passes
// of events of the new grid's load, so the new grid's pictures take their memory instead of
// adding to it. Meanwhile they are passed over when their window is disabled and enabled again,
// as it is around the making of the new grid.
TEST_F(ThumbnailModeTest, TheGridBeforeGivesBackItsPicturesAsTheNextIsMade) {
  Files(6);
  SelectFirst(4);
  modViews::LoadJPGs(true, true);
  ASSERT_EQ(ThumbnailCount, 4);
  // Each view of the grid before is hidden and disabled as it is let go, without being told:
  // the window's disabling and enabling around the next load pass over it while it waits to be
  // deleted, and it paints nothing.
  struct Watch : QObject {
    int enabledChanges = 0, paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::EnabledChange) ++enabledChanges;
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } watch;
  QVector<QPointer<imaging::ImageView>> before;
  for (int k = 1; k <= 4; ++k) {
    ASSERT_FALSE(Thumb(k)->IsEmpty());
    before << Thumb(k);
    Thumb(k)->installEventFilter(&watch);
  }
  // The next grid lets events run after each of its six files: the four views before go, with
  // their pictures, a slice of deletions in each pass, while it is being made.
  SelectFirst(6);
  modViews::LoadJPGs(true, true);
  ASSERT_EQ(ThumbnailCount, 6);
  for (int k = 1; k <= 6; ++k) {
    EXPECT_FALSE(before.contains(Thumb(k))) << k;
    EXPECT_EQ(Thumb(k)->CurrentImage().Picture().size(), QSize(144, 108)) << k;
    EXPECT_TRUE(Thumb(k)->isEnabled()) << k;
  }
  for (const QPointer<imaging::ImageView>& v : before) EXPECT_TRUE(v.isNull());
  EXPECT_EQ(ui::ObjectsWaitingToGo(), 0);
  EXPECT_EQ(watch.enabledChanges, 0);
  EXPECT_EQ(watch.paints, 0);
}

TEST_F(ThumbnailModeTest, AnUnreadableFileIsSkippedWithTheQuestion) {
  Files(8);
  // The third file in the list is no picture.
  QFile::remove(Dir() + "t_03.jpg");
  WriteText("t_03.jpg");
  SelectFirst(8);
  Recorder rec([this] { return StatusText(); });
  s.ui.answers.push_back(ui::Answer::Yes);
  modViews::ThumbnailMode(true);
  ASSERT_EQ(s.ui.MessageTexts().size(), 1);
  EXPECT_EQ(s.ui.MessageTexts()[0], Dir() + "t_03.jpg is invalid.\r\n\r\nContinue?");
  ASSERT_EQ(ThumbnailCount, 7);
  EXPECT_EQ(ThumbNames(), (QStringList{"t_01.jpg", "t_02.jpg", "t_04.jpg", "t_05.jpg", "t_06.jpg", "t_07.jpg",
                                       "t_08.jpg"}));
  EXPECT_EQ(Thumb(3)->geometry().topLeft(), QPoint(300, 0));
  ASSERT_FALSE(rec.bar.empty());
  EXPECT_EQ(rec.bar.back(), 88);
  EXPECT_EQ(StatusText(), "Thumbnail complete  ");
  EXPECT_TRUE(ImageLoaded);
}

TEST_F(ThumbnailModeTest, AFileWhoseHeaderReadsButWhosePictureDoesNotGetsTheSameQuestion) {
  Files(5);
  // A progressive file with more scans than any decoder takes, behind a good header.
  const QByteArray scans = testing_support::RepeatLastScan(fixtures::MakeJpeg(320, 240, fixtures::Kind::Progressive), 600);
  ASSERT_FALSE(scans.isEmpty());
  ASSERT_TRUE(testing_support::WriteFile(Dir() + "t_03.jpg", scans));
  SelectFirst(5);
  s.ui.answers.push_back(ui::Answer::Yes);
  modViews::ThumbnailMode(true);
  ASSERT_EQ(s.ui.MessageTexts().size(), 1);
  EXPECT_EQ(s.ui.MessageTexts()[0], Dir() + "t_03.jpg is invalid.\r\n\r\nContinue?");
  ASSERT_EQ(ThumbnailCount, 4);
  EXPECT_EQ(ThumbNames(), (QStringList{"t_01.jpg", "t_02.jpg", "t_04.jpg", "t_05.jpg"}));
  for (int k = 1; k <= 4; ++k) EXPECT_FALSE(Thumb(k)->IsEmpty()) << k;
  EXPECT_EQ(StatusText(), "Thumbnail complete  ");

  // No stops the grid there, as for any unreadable file.
  s.ui.messages.clear();
  s.ui.answers.push_back(ui::Answer::No);
  modViews::ThumbnailMode(true);
  EXPECT_EQ(ThumbNames(), (QStringList{"t_01.jpg", "t_02.jpg"}));
  EXPECT_EQ(StatusText(), "Thumbnails cancelled  ");
}

TEST_F(ThumbnailModeTest, AFileCutShortGetsItsThumbnailWithTheRestGrey) {
  Files(3);
  const QByteArray whole = views_testing::MakeJpeg(1600, 1200, qRgb(255, 0, 0));
  const qsizetype data = testing_support::ScanDataStart(whole);
  ASSERT_GT(data, 0);
  ASSERT_TRUE(testing_support::WriteFile(Dir() + "t_02.jpg", whole.left(data + (whole.size() - data) / 3)));
  SelectFirst(3);
  modViews::ThumbnailMode(true);
  EXPECT_TRUE(s.ui.MessageTexts().isEmpty()) << s.ui.MessageTexts().join("|").toStdString();
  ASSERT_EQ(ThumbnailCount, 3);
  const imaging::ImageInfo& info = Thumb(2)->ImageInfo();
  ASSERT_EQ(info.ImageWidth(), 144);
  const imaging::ColorObject top = info.GetPixel(72, 0), bottom = info.GetPixel(72, info.ImageHeight() - 1);
  EXPECT_GT(top.Red, 247);
  EXPECT_LT(top.Green, 8);
  EXPECT_NEAR(bottom.Red, 128, 2);
  EXPECT_NEAR(bottom.Green, 128, 2);
  EXPECT_EQ(StatusText(), "Thumbnail complete  ");
}

TEST_F(ThumbnailModeTest, NoToTheQuestionStopsTheGrid) {
  Files(5);
  QFile::remove(Dir() + "t_03.jpg");
  SelectFirst(5);
  s.ui.answers.push_back(ui::Answer::No);
  modViews::ThumbnailMode(true);
  ASSERT_EQ(s.ui.MessageTexts().size(), 1);
  EXPECT_TRUE(s.ui.MessageTexts()[0].endsWith("t_03.jpg is missing.\r\n\r\nContinue?"));
  EXPECT_EQ(ThumbNames(), (QStringList{"t_01.jpg", "t_02.jpg"}));
  EXPECT_EQ(StatusText(), "Thumbnails cancelled  ");
  EXPECT_FALSE(ImageLoaded);
  EXPECT_DOUBLE_EQ(ThumbnailGrid::ScrollWidth(), 2 * S);
}

TEST_F(ThumbnailModeTest, NoReadableFileGivesAnEmptyCompleteGrid) {
  WriteText("a.jpg");
  WriteText("b.jpg");
  OpenActive();
  SelectFirst(2);
  s.ui.messages.clear();
  modViews::ThumbnailMode(true);
  EXPECT_EQ(s.ui.MessageTexts().size(), 2);  // both answered Yes
  EXPECT_EQ(ThumbnailCount, 0);
  EXPECT_DOUBLE_EQ(ThumbnailGrid::ScrollWidth(), 0);
  EXPECT_DOUBLE_EQ(ThumbnailGrid::ScrollHeight(), 0);
  EXPECT_EQ(StatusText(), "Thumbnail complete  ");
  EXPECT_TRUE(ImageLoaded);
}

TEST_F(ThumbnailModeTest, CancelInTheProgressWindowKeepsTheViewsMadeSoFar) {
  Files(12);
  SelectFirst(12);
  Recorder rec([this] { return StatusText(); });
  rec.onSample = [&] {
    if (frmProgress::Form() && ThumbnailCount == 4) frmProgress::Form()->cmdCancel_Click();
  };
  modViews::ThumbnailMode(true);
  EXPECT_EQ(ThumbnailCount, 4);
  for (int k = 1; k <= 4; ++k) EXPECT_FALSE(Thumb(k)->IsEmpty()) << k;
  EXPECT_EQ(StatusText(), "Thumbnails cancelled  ");
  EXPECT_FALSE(ImageLoaded);
  EXPECT_EQ(frmProgress::Form(), nullptr);
  EXPECT_FALSE(modViews::IsLayoutBusy());
  EXPECT_TRUE(frmLumora::Form()->mnuFileRoot->isEnabled());
}

// A file that takes long to read (a panorama, a slow disk) does not hold back Esc: events run
// while the loop waits for it, the Esc ends the grid while the file is still being read, and that
// file is dropped: no view, no question.
TEST_F(ThumbnailModeTest, EscWhileAFileIsStillBeingReadEndsTheGridAtOnce) {
  Files(6);
  SelectFirst(6);
  testing_support::HeldWorkers held;
  testing_support::EscWhileHeld esc(held);
  modViews::ThumbnailMode(true);
  EXPECT_TRUE(esc.escPosted);
  EXPECT_FALSE(held.TimedOut());
  EXPECT_EQ(ThumbnailCount, 0);
  EXPECT_EQ(StatusText(), "Thumbnails cancelled  ");
  EXPECT_FALSE(ImageLoaded);
  EXPECT_TRUE(s.ui.MessageTexts().isEmpty());
  EXPECT_EQ(frmProgress::Form(), nullptr);
  EXPECT_FALSE(modViews::IsLayoutBusy());
}

TEST_F(ThumbnailModeTest, ARelayoutMovesTheViewsWithoutReadingAnyFile) {
  frmLumora* f = Files(5, 0);
  SelectFirst(5);
  f->vsvThumbs->resize(3 * 150 + 10, 400);  // three columns
  modViews::LoadJPGs(true, true);
  f->vsvThumbs->resize(3 * 150 + 10, 400);
  modViews::ThumbnailMode(false);
  ASSERT_EQ(ThumbnailCount, 5);
  EXPECT_EQ(Thumb(4)->geometry().topLeft(), QPoint(0, 150));
  // The files go; the pictures stay while the grid widens to five columns.
  for (const QString& name : QDir(Dir()).entryList(QDir::Files)) QFile::remove(Dir() + name);
  f->vsvThumbs->resize(5 * 150 + 10, 400);
  modViews::LoadJPGs(false, false);
  ASSERT_EQ(ThumbnailCount, 5);
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(Thumb(k)->geometry().topLeft(), QPoint(150 * (k - 1), 0)) << k;
    EXPECT_FALSE(Thumb(k)->IsEmpty()) << k;
  }
  EXPECT_DOUBLE_EQ(ThumbnailGrid::ScrollWidth(), 5 * S);
  EXPECT_DOUBLE_EQ(ThumbnailGrid::ScrollHeight(), S);
  EXPECT_TRUE(s.ui.MessageTexts().isEmpty());
  // A stored column count keeps the places.
  modRegistry::SetRegistry("Thumbnail", "Columns", 2);
  f->vsvThumbs->resize(4 * 150, 400);
  modViews::LoadJPGs(false, false);
  EXPECT_EQ(Thumb(3)->geometry().topLeft(), QPoint(0, 150));
  f->vsvThumbs->resize(6 * 150, 400);
  modViews::LoadJPGs(false, false);
  EXPECT_EQ(Thumb(3)->geometry().topLeft(), QPoint(0, 150));
}

TEST_F(ThumbnailModeTest, TheThumbnailSideFollowsTheSizeSetting) {
  modRegistry::SetRegistry("Thumbnail", "Size", 100);
  frmLumora* f = Files(3, 2);
  SelectFirst(3);
  modViews::LoadJPGs(true, true);
  EXPECT_EQ(Thumb(3)->geometry(), QRect(0, 100, 100, 100));
  EXPECT_EQ(f->imgXThumbnail[0]->size(), QSize(100, 100));
  EXPECT_LE(Thumb(1)->ImageInfo().ImageWidth(), 94);
  EXPECT_DOUBLE_EQ(ThumbnailGrid::ScrollWidth(), 2 * 1500);
}

TEST_F(ThumbnailModeTest, AListPressDuringTheGridStopsItAndTheReleaseShowsTheNewSelection) {
  frmLumora* f = Files(10);
  SelectFirst(10);
  Recorder rec([this] { return StatusText(); });
  bool clicked = false;
  rec.onSample = [&] {
    if (!clicked && ThumbnailCount == 3) {
      clicked = true;
      ClickList({6});
    }
  };
  modViews::LoadJPGs(true, true);
  ASSERT_TRUE(clicked);
  EXPECT_EQ(ThumbnailCount, 0);
  EXPECT_TRUE(f->picMain->isVisible());
  EXPECT_EQ(f->ImgXMain->ImageInfo().SourceFileName(), "t_07.jpg");
  EXPECT_TRUE(ImageLoaded);
}

TEST_F(ThumbnailModeTest, EachThumbnailKnowsTheFileItWasMadeFrom) {
  Files(3);
  SelectFirst(3);
  modViews::LoadJPGs(true, true);
  ASSERT_EQ(ThumbnailCount, 3);
  for (int k = 1; k <= 3; ++k) EXPECT_FALSE(Thumb(k)->CurrentImage().SourceChangedOnDisk()) << k;
  imaging::WriteFileAtomically(Dir() + "t_02.jpg", views_testing::MakeJpeg(800, 600, qRgb(0, 0, 255)));
  EXPECT_TRUE(Thumb(2)->CurrentImage().SourceChangedOnDisk());
  EXPECT_FALSE(Thumb(3)->CurrentImage().SourceChangedOnDisk());
}

// ---- the calls the file commands use --------------------------------------------------------

TEST_F(ThumbnailModeTest, FindRotateAndRemoveKeepTheGridWithoutReadingFiles) {
  Files(5);
  SelectFirst(5);
  modViews::LoadJPGs(true, true);
  EXPECT_EQ(ThumbnailGrid::Find("t_04.jpg"), 4);
  EXPECT_EQ(ThumbnailGrid::Find("T_04.JPG"), 4);
  EXPECT_EQ(ThumbnailGrid::Find("nothing.jpg"), 0);

  const QRgb corner = Thumb(2)->ImageInfo().GetPixel(0, 0).Red;
  ThumbnailGrid::Rotate(2, 90);
  EXPECT_EQ(Thumb(2)->ImageInfo().ImageWidth(), 108);
  EXPECT_EQ(Thumb(2)->ImageInfo().ImageHeight(), 144);
  EXPECT_EQ(Thumb(2)->ImageInfo().GetPixel(107, 0).Red, corner);  // top left went to top right
  ThumbnailGrid::Rotate(2, -90);
  EXPECT_EQ(Thumb(2)->ImageInfo().ImageWidth(), 144);

  for (const QString& name : QDir(Dir()).entryList(QDir::Files)) QFile::remove(Dir() + name);
  Thumb(5)->SetBorderColor(modViews::ThumbnailHighlighted);
  ThumbnailGrid::Remove({4, 1});
  ASSERT_EQ(ThumbnailCount, 3);
  EXPECT_EQ(ThumbNames(), (QStringList{"t_02.jpg", "t_03.jpg", "t_05.jpg"}));
  EXPECT_EQ(Thumb(3)->geometry().topLeft(), QPoint(300, 0));
  EXPECT_EQ(Thumb(3)->BorderColor(), modViews::ThumbnailHighlighted);
  EXPECT_EQ(frmLumora::Form()->imgXThumbnail.size(), 4);
  EXPECT_DOUBLE_EQ(ThumbnailGrid::ScrollWidth(), 3 * S);
  EXPECT_DOUBLE_EQ(ThumbnailGrid::ScrollHeight(), S);
  for (int k = 1; k <= 3; ++k) EXPECT_FALSE(Thumb(k)->IsEmpty());
  modViews::UpdateSelected();
  EXPECT_EQ(SelectedNames(), QStringList{"t_05.jpg"});
  EXPECT_EQ(SelectedFiles[1].Index, 3);
}


// ---- pictures far from sight ----------------------------------------------------------------

class FarThumbnailsTest : public ThumbnailModeTest {
 protected:
  static constexpr int kFiles = 45;  // 15 rows of 3
  static constexpr int kTurned = 40;  // in row 13, far below the first rows

  // kFiles files in three columns, in a viewport two rows high; file kTurned is red on its left
  // half and blue on its right, the others plain in a colour of their own.
  frmLumora* Grid() {
    for (int i = 1; i <= kFiles; ++i) {
      QImage picture(1600, 1200, QImage::Format_RGB32);
      picture.fill(Colour(i));
      if (i == kTurned) {
        picture.fill(qRgb(0, 0, 255));
        for (int y = 0; y < picture.height(); ++y)
          for (int x = 0; x < picture.width() / 2; ++x) picture.setPixel(x, y, qRgb(255, 0, 0));
      }
      EXPECT_TRUE(testing_support::WriteFile(Dir() + Name(i), imaging::EncodeJpeg(picture, 90, true)));
    }
    modRegistry::SetRegistry("Thumbnail", "Columns", 3);
    frmLumora* f = OpenActive();
    f->vsvThumbs->resize(3 * 150 + 30, 300);
    SelectFirst(kFiles);
    modViews::LoadJPGs(true, true);
    EXPECT_EQ(ThumbnailCount, kFiles);
    return f;
  }
  static QString Name(int i) { return QStringLiteral("f_%1.jpg").arg(i, 2, 10, QLatin1Char('0')); }
  static QRgb Colour(int i) { return qRgb(40 + 4 * i, 200 - 3 * i, (i * 37) % 256); }
  // The views whose pixels are kept (not parked), by number.
  static QVector<int> Unparked() {
    QVector<int> kept;
    for (int k = 1; k <= ThumbnailCount; ++k)
      if (!frmLumora::Form()->imgXThumbnail[k]->IsParked()) kept << k;
    return kept;
  }
  static QVector<int> Range(int from, int to) {
    QVector<int> r;
    for (int k = from; k <= to; ++k) r << k;
    return r;
  }
  static void ExpectNear(QRgb got, QRgb want, const std::string& what) {
    EXPECT_NEAR(qRed(got), qRed(want), 8) << what;
    EXPECT_NEAR(qGreen(got), qGreen(want), 8) << what;
    EXPECT_NEAR(qBlue(got), qBlue(want), 8) << what;
  }
};

TEST_F(FarThumbnailsTest, PicturesFarBelowAreParkedAndComeBackWhenScrolledTo) {
  frmLumora* f = Grid();
  QScrollBar* bar = f->vsvThumbs->verticalScrollBar();
  ASSERT_EQ(bar->value(), 0);
  // In sight: rows 0 and 1; kept: two viewports (four rows) beyond them.
  EXPECT_EQ(Unparked(), Range(1, 18));
  for (int k = 1; k <= kFiles; ++k) {
    // Parked or not, a view knows its picture's size and file, and is not empty.
    EXPECT_FALSE(Thumb(k)->IsEmpty()) << k;
    EXPECT_EQ(Thumb(k)->ImageInfo().ImageWidth(), 144) << k;
    EXPECT_EQ(Thumb(k)->ImageInfo().SourceFileName(), Name(k)) << k;
  }

  bar->setValue(bar->maximum());
  // Rows 13 and 14 in sight come back; every picture more than two viewports away is given back.
  EXPECT_EQ(Unparked(), Range(40, kFiles));
  for (int k = 43; k <= kFiles; ++k) ExpectNear(Thumb(k)->CurrentImage().Picture().pixel(72, 54), Colour(k), Name(k).toStdString());

  bar->setValue(0);
  EXPECT_EQ(Unparked(), Range(1, 6));
  for (int k = 1; k <= 6; ++k) ExpectNear(Thumb(k)->CurrentImage().Picture().pixel(72, 54), Colour(k), Name(k).toStdString());
  // The picture drawn on screen is the file's.
  const QImage shown = Thumb(2)->grab().toImage();
  ExpectNear(shown.pixel(75, 75), Colour(2), "drawn");
}

// Shown views are stacked over the hidden ones, after a grid is made and as scrolling shows
// more: painting a view looks at every sibling stacked above it, which must not be the
// thousands of hidden views of a long grid.
TEST_F(FarThumbnailsTest, ShownViewsAreStackedOverTheHiddenOnes) {
  frmLumora* f = Grid();
  const auto expectShownOnTop = [&](const char* when) {
    bool shownSeen = false;
    int shown = 0;
    for (QObject* child : f->imgXThumbnail[0]->parentWidget()->children()) {
      auto* v = qobject_cast<imaging::ImageView*>(child);
      if (!v || v == f->imgXThumbnail[0]) continue;
      if (v->isHidden()) {
        EXPECT_FALSE(shownSeen) << when << ": hidden " << v->objectName().toStdString() << " over a shown view";
      } else {
        shownSeen = true;
        ++shown;
      }
    }
    return shown;
  };
  const int shownAtTop = expectShownOnTop("made");
  EXPECT_EQ(shownAtTop, 18);
  ASSERT_TRUE(Thumb(kTurned)->isHidden());
  QScrollBar* bar = f->vsvThumbs->verticalScrollBar();
  bar->setValue(bar->maximum());
  ASSERT_FALSE(Thumb(kTurned)->isHidden());
  EXPECT_GT(expectShownOnTop("scrolled"), shownAtTop);
}

// A grid made again over one scrolled to its end starts from its top: each view shows its own
// file of the new selection, and only the views far below the top are parked.
TEST_F(FarThumbnailsTest, AGridMadeAgainOverAScrolledOneStartsFromItsTop) {
  frmLumora* f = Grid();
  QScrollBar* bar = f->vsvThumbs->verticalScrollBar();
  bar->setValue(bar->maximum());
  ASSERT_EQ(Unparked(), Range(40, kFiles));
  f->lstFiles->SetSelected(0, false);  // the new grid: files 2 to kFiles
  modViews::LoadJPGs(true, true);
  ASSERT_EQ(ThumbnailCount, kFiles - 1);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(Unparked(), Range(1, 18));
  for (int k = 1; k <= kFiles - 1; ++k) EXPECT_EQ(Thumb(k)->ImageInfo().SourceFileName(), Name(k + 1)) << k;
  for (int k = 1; k <= 18; ++k)
    ExpectNear(Thumb(k)->CurrentImage().Picture().pixel(72, 54), Colour(k + 1), Name(k + 1).toStdString());
  bar->setValue(bar->maximum());
  for (int k = 40; k <= kFiles - 1; ++k)
    if (k + 1 != kTurned)
      ExpectNear(Thumb(k)->CurrentImage().Picture().pixel(72, 54), Colour(k + 1), Name(k + 1).toStdString());
}

// A view made far from sight never has pixels of its own until it is scrolled to: it shows then
// exactly what a view parked after being shown shows, and a view made in sight shows the file's
// thumbnail itself.
TEST_F(FarThumbnailsTest, AViewMadeFarFromSightShowsTheSamePixelsAsAParkedOneWhenScrolledTo) {
  frmLumora* f = Grid();
  const QSize box = ThumbnailGrid::PictureBox();
  EXPECT_TRUE(Thumb(1)->CurrentImage().Picture() == browser::ThumbnailLoader::Decode(Dir() + Name(1), box));
  ASSERT_TRUE(Thumb(kTurned)->IsParked());
  QScrollBar* bar = f->vsvThumbs->verticalScrollBar();
  bar->setValue(bar->maximum());
  ASSERT_FALSE(Thumb(kTurned)->IsParked());
  const QImage parkedAndBack =
      imaging::PackedPicture::Pack(browser::ThumbnailLoader::Decode(Dir() + Name(kTurned), box)).Unpack();
  ASSERT_EQ(parkedAndBack.size(), QSize(144, 108));
  EXPECT_TRUE(Thumb(kTurned)->CurrentImage().Picture() == parkedAndBack);
  // Drawn as a view given those very pixels draws them.
  const QImage drawn = Thumb(kTurned)->grab().toImage();
  Thumb(kTurned)->Loader().LoadDecoded(parkedAndBack, Dir() + Name(kTurned), imaging::kNoUndo);
  EXPECT_TRUE(Thumb(kTurned)->grab().toImage() == drawn);
}

// A view made far from sight waits hidden, its picture packed; it shows once the grid scrolls
// near it (two viewports either way) and stays shown, drawing its own file's picture.
TEST_F(FarThumbnailsTest, TheFirstViewFarBelowSightIsTheFirstParked) {
  frmLumora* f = Grid();
  const double side = ThumbnailGrid::SizeTemplate(150);
  const int first = ThumbnailGrid::FirstFarBelowTop(3, side);
  EXPECT_EQ(first, 19);  // rows 0 and 1 in sight, four more kept, row 6 the first far one
  for (int k = 1; k <= kFiles; ++k) EXPECT_EQ(ThumbnailGrid::FarFromSight(k), k >= first) << k;
  // Scrolled down, the kept part moves with the grid; a grid made anew starts at its top.
  QScrollBar* bar = f->vsvThumbs->verticalScrollBar();
  bar->setValue(300);
  EXPECT_EQ(ThumbnailGrid::FirstFarBelowTop(3, side), 19);
  EXPECT_FALSE(ThumbnailGrid::FarFromSight(24));
  EXPECT_TRUE(ThumbnailGrid::FarFromSight(25));
}

TEST_F(FarThumbnailsTest, ViewsMadeFarFromSightShowOnceTheGridScrollsNearThem) {
  frmLumora* f = Grid();
  const auto shown = [] {
    QVector<int> visible;
    for (int k = 1; k <= ThumbnailCount; ++k)
      if (frmLumora::Form()->imgXThumbnail[k]->isVisible()) visible << k;
    return visible;
  };
  EXPECT_EQ(shown(), Range(1, 18));
  QScrollBar* bar = f->vsvThumbs->verticalScrollBar();
  bar->setValue(bar->maximum());
  // Rows 13 and 14 in sight, rows 9 to 12 within two viewports above them.
  EXPECT_EQ(shown(), Range(1, 18) + Range(28, kFiles));
  ExpectNear(Thumb(kFiles)->grab().toImage().pixel(75, 75), Colour(kFiles), "drawn once shown");
  bar->setValue(bar->maximum() / 2);
  EXPECT_EQ(shown(), Range(1, kFiles));
  bar->setValue(0);
  EXPECT_EQ(shown(), Range(1, kFiles));
}

TEST_F(FarThumbnailsTest, AThumbnailTurnedWhileFarShowsTurnedWhenItComesBack) {
  frmLumora* f = Grid();
  ASSERT_TRUE(Thumb(kTurned)->IsParked());
  ThumbnailGrid::Rotate(kTurned, 90);
  // Turned, and still parked: turning thumbnails far from sight brings back no pixels.
  EXPECT_TRUE(Thumb(kTurned)->IsParked());
  EXPECT_EQ(Thumb(kTurned)->ImageInfo().ImageWidth(), 108);
  EXPECT_EQ(Thumb(kTurned)->ImageInfo().ImageHeight(), 144);
  Thumb(kTurned)->SetBorderColor(modViews::ThumbnailHighlighted);

  QScrollBar* bar = f->vsvThumbs->verticalScrollBar();
  bar->setValue(bar->maximum());
  ASSERT_FALSE(Thumb(kTurned)->IsParked());
  const QImage p = Thumb(kTurned)->CurrentImage().Picture();
  ASSERT_EQ(p.size(), QSize(108, 144));
  // A quarter turn clockwise: the red left half is now the top.
  ExpectNear(p.pixel(54, 20), qRgb(255, 0, 0), "top");
  ExpectNear(p.pixel(54, 124), qRgb(0, 0, 255), "bottom");
  EXPECT_EQ(Thumb(kTurned)->BorderColor(), modViews::ThumbnailHighlighted);
  modViews::UpdateSelected();
  EXPECT_EQ(SelectedNames(), QStringList{Name(kTurned)});
}

TEST_F(FarThumbnailsTest, RemovingViewsKeepsFarPicturesParkedAndClosesUpTheRest) {
  Grid();
  for (const QString& name : QDir(Dir()).entryList(QDir::Files)) QFile::remove(Dir() + name);
  // The first nine go: rows 3 to 5 move into the first rows and show their own pictures.
  ThumbnailGrid::Remove(Range(1, 9));
  ASSERT_EQ(ThumbnailCount, kFiles - 9);
  // Those that were kept stay kept; the parked ones now near sight come back when drawn.
  EXPECT_EQ(Unparked(), Range(1, 9));
  for (int k = 1; k <= ThumbnailCount; ++k) EXPECT_EQ(Thumb(k)->ImageInfo().SourceFileName(), Name(k + 9)) << k;
  ExpectNear(Thumb(1)->CurrentImage().Picture().pixel(72, 54), Colour(10), "first");
  ExpectNear(Thumb(18)->CurrentImage().Picture().pixel(72, 54), Colour(27), "brought back");
}

}  // namespace
