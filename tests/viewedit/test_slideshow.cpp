/*
 * Plays slide shows in a real modal window on a fake clock and checks which picture is on the
 * screen at which millisecond. A test writes picture files, puts them in SelectedFiles, stores its
 * settings and then calls Run, which opens the show and hands it to a script from inside the modal
 * loop. The script advances the clock and sends keys or clicks; the clock's settle hook lets the
 * worker's buffer fill finish and adds each change of picture to a timeline, which several tests
 * compare after the show has closed. Pictures still decode on real threads, so holdFills and
 * FirstPictureHeld exist to catch the show in the middle of a decode.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeySequence>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <future>
#include <functional>
#include <vector>

#include "FakeClock.h"
#include "Fakes.h"
#include "ViewerFiles.h"
#include "platform/imaging/ImageObject.h"
#include "platform/imaging/ImageView.h"
#include "platform/os/ThreadPriority.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "viewedit/frmSlideShow.h"
#include "support/Patience.h"

using namespace testing_support;

namespace {

// One change of the screen: the fake clock's time in milliseconds and the file name then shown.
// The defaulted comparison lets whole timelines be compared with EXPECT_EQ.
struct Shown {
  long long at;
  QString name;
  bool operator==(const Shown&) const = default;
};
// GoogleTest finds PrintTo by argument-dependent lookup, so a failed comparison prints entries
// such as 2000:B.jpg instead of raw bytes.
void PrintTo(const Shown& s, std::ostream* os) { *os << s.at << ":" << s.name.toStdString(); }

class SlideShow : public ::testing::Test {
 protected:
  // The factory is static and has to be in place before a show creates its timers; otherwise they
  // would run on real time and Advance would not move them.
  void SetUp() override {
    CurrentDirectory = sb.env.Root() + "/";
    frmSlideShow::TimerFactory = clock.Factory();
    clock.settle = [this] { Settle(); };
  }
  // The factory comes from this fixture's clock, so it is cleared before the clock is destroyed.
  // Waiting for the pool keeps a fill left running by one test from reaching into the next.
  void TearDown() override {
    frmSlideShow::TimerFactory = {};
    QThreadPool::globalInstance()->waitForDone();
  }

  // Files A, B, C ... of distinct sizes, selected in this order.
  void Select(const QStringList& names) {
    // Slot 0 is a blank entry and the files start at 1. The size is read before the push, so
    // selecting A and B gives the blank, then A with 1 and B with 2.
    SelectedFiles.clear();
    SelectedFiles.push_back({});
    for (const QString& n : names) SelectedFiles.push_back({n, int16_t(SelectedFiles.size())});
  }
  // The widths grow by 8 pixels, so A is 64 wide, B 72 and C 80. A failed ASSERT here leaves only
  // this helper, not the test that called it, and Select is then not reached.
  void MakeFiles(int count) {
    QStringList names;
    for (int i = 0; i < count; ++i) {
      const QString n = QString("%1.jpg").arg(QChar('A' + i));
      ASSERT_TRUE(viewer_files::Write(CurrentDirectory + n, viewer_files::Plain(64 + 8 * i, 48, qRgb(40 * i, 200, 90))));
      names << n;
    }
    Select(names);
  }

  // An empty view gives an empty string, which the timeline records like any other name; a show
  // that is still black therefore appears as an entry with no name.
  static QString OnScreen(frmSlideShow* f) {
    return f->imgXSlideShow->IsEmpty() ? QString() : f->imgXSlideShow->ImageInfo().SourceFileName();
  }

  // Lets a fill on its worker thread finish and notes what the screen shows.
  void Settle() {
    // The clock may still be moved after the show has been destroyed; there is nothing to note
    // then.
    frmSlideShow* f = frmSlideShow::Form();
    if (!f) return;
    // With holdFills set the wait is skipped but the screen is still noted, so time passes for the
    // show while its fill has not landed.
    if (!holdFills) {
      EXPECT_TRUE(QTest::qWaitFor([f] { return !f->FillRunning(); }, testing_support::kPatienceMs));
    }
    Note(f);
  }
  // Adds an entry only when the name differs from the last one, so a slide is listed once, with
  // the time it was first seen. A window that is hidden but not yet destroyed counts as closed. A
  // show ended by a key gets no closing entry unless the clock moves or Note is called afterwards.
  void Note(frmSlideShow* f) {
    const QString now = f->isVisible() ? OnScreen(f) : QString("(closed)");
    if (timeline.empty() || timeline.back().name != now) timeline.push_back({clock.Now(), now});
  }

  // Runs the show; script runs once the window is up, in its modal loop (the show's start, its
  // first picture decoded, is over), and must end it (or let it end).
  void Run(const std::function<void(frmSlideShow*)>& script) {
    bool ran = false;
    QTimer once;
    // The timer fires on every pass of the event loop until the script starts. An ASSERT inside
    // this lambda only returns from the lambda; it does not stop Run.
    QObject::connect(&once, &QTimer::timeout, [&] {
      frmSlideShow* f = frmSlideShow::Form();
      ASSERT_NE(f, nullptr);
      // Events also run while the start waits for its first picture, outside the modal loop.
      if (QThread::currentThread()->loopLevel() == 0) return;
      // Stopped before the script runs, because Settle processes events while it waits and a live
      // timer would start the script a second time inside itself.
      once.stop();
      ran = true;
      Note(f);
      script(f);
      // A show left open would keep ShowModal from returning and hang the test program, so the
      // omission is reported as a failure and the show is closed with Esc.
      if (frmSlideShow::Form() && frmSlideShow::Form()->isVisible()) {
        ADD_FAILURE() << "the script left the show open";
        QTest::keyClick(f->lstSlideShow, Qt::Key_Escape);
      }
    });
    once.start(0);
    frmSlideShow::ShowModal();
    EXPECT_TRUE(ran);
    EXPECT_EQ(frmSlideShow::Form(), nullptr);
  }

  // Sends both halves of the key stroke, since a paused show loads its picture when the key comes
  // up, not when it goes down.
  static void Key(frmSlideShow* f, Qt::Key k) {
    QTest::keyPress(f->lstSlideShow, k);
    QTest::keyRelease(f->lstSlideShow, k);
  }

  Sandbox sb;
  FakeMainWindow main;
  FakeClock clock;
  // While true, Settle does not wait for the worker, so a test can act while FillRunning is still
  // true. Setting it back to false and calling Settle lets the fill land.
  bool holdFills = false;
  std::vector<Shown> timeline;
};

// One row of settings with the timeline it must produce. The delay is in seconds while the
// expected times are in milliseconds; repeat, beep and reverse are stored as 0 or 1.
struct Timing {
  const char* name;
  int delay, repeat, beep, reverse;
  std::vector<Shown> expected;  // the last entry is the show's end
  int beeps;
};
void PrintTo(const Timing& t, std::ostream* os) { *os << t.name; }
class SlideShowTiming : public SlideShow, public ::testing::WithParamInterface<Timing> {};

TEST_P(SlideShowTiming, ShowsTheSelectionInTurnAndEndsOneDelayAfterTheLast) {
  const Timing& t = GetParam();
  MakeFiles(3);
  SetRegistry("SlideShow", "Delay", t.delay);
  SetRegistry("SlideShow", "Repeat", t.repeat);
  SetRegistry("SlideShow", "Beep At End", t.beep);
  SetRegistry("SlideShow", "Reverse", t.reverse);
  Run([&](frmSlideShow* f) {
    EXPECT_TRUE(f->bPlaying);
    // Skipped for delay 0, where the first tick also falls at 60 ms and would mix with the start
    // of the fill.
    if (t.delay > 0) {
      // The buffer starts to fill 60 ms after the first slide, not before.
      clock.Advance(59);
      EXPECT_TRUE(f->objBuffer->IsEmpty());
      clock.Advance(1);
      EXPECT_FALSE(f->objBuffer->IsEmpty());
    }
    // Far longer than the slowest row, which closes at 9000, so the show ends by itself and Run
    // finds it closed.
    clock.Advance(20000);
  });
  EXPECT_EQ(timeline, t.expected);
  EXPECT_EQ(sb.ui.beeps, t.beeps);
  EXPECT_TRUE(sb.ui.messages.empty());
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

// The last slide gets its full delay too: three files at 2 seconds close at 6000, not 4000. With
// delay 0 a tick comes every 60 ms, and the one at 120 changes nothing on the screen, so C appears
// at 180. The row names become part of the test names, where GoogleTest accepts only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Settings, SlideShowTiming,
    ::testing::Values(
        Timing{"in_order_with_beep", 2, 0, 1, 0, {{0, "A.jpg"}, {2000, "B.jpg"}, {4000, "C.jpg"}, {6000, "(closed)"}}, 1},
        Timing{"no_beep", 3, 0, 0, 0, {{0, "A.jpg"}, {3000, "B.jpg"}, {6000, "C.jpg"}, {9000, "(closed)"}}, 0},
        Timing{"reverse", 2, 0, 0, 1, {{0, "C.jpg"}, {2000, "B.jpg"}, {4000, "A.jpg"}, {6000, "(closed)"}}, 0},
        Timing{"delay_zero_ticks_every_60ms", 0, 0, 0, 0, {{0, "A.jpg"}, {60, "B.jpg"}, {180, "C.jpg"}, {240, "(closed)"}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// No delay is stored here, so the close at 2000 also pins the default of two seconds, on which
// later tests rely.
TEST_F(SlideShow, OneFileIsShownForOneDelayThenTheShowEndsWithItsBeep) {
  MakeFiles(1);
  SetRegistry("SlideShow", "Beep At End", 1);
  Run([&](frmSlideShow*) { clock.Advance(10000); });
  EXPECT_EQ(timeline, (std::vector<Shown>{{0, "A.jpg"}, {2000, "(closed)"}}));
  EXPECT_EQ(sb.ui.beeps, 1);
}

TEST_F(SlideShow, WithRepeatEveryTickThatFindsTheFirstItemCurrentBeepsRetriesIncluded) {
  MakeFiles(2);
  SetRegistry("SlideShow", "Repeat", 1);
  SetRegistry("SlideShow", "Beep At End", 1);
  SetRegistry("SlideShow", "Delay", 1);
  Run([&](frmSlideShow* f) {
    clock.Advance(1000);  // B on the screen, A current
    ASSERT_EQ(OnScreen(f), "B.jpg");
    EXPECT_EQ(sb.ui.beeps, 0);
    // The fill of A is held back: every 60 ms retry finds A current and beeps.
    holdFills = true;
    // The cast holds because the timer was made by the fake clock's factory; it gives access to
    // the count of times the timer has fired.
    auto* slide = static_cast<FakeClock::FakeTimer*>(f->tmrSlideShow.get());
    const int before = slide->fired;
    // The clock goes from 1000 to 2240. Ticks fall at 2000, 2060, 2120, 2180 and 2240: the regular
    // one and four retries, five in all.
    clock.Advance(1000 + 60 * 4);
    const int ticks = slide->fired - before;
    EXPECT_EQ(ticks, 5);
    EXPECT_EQ(sb.ui.beeps, ticks);
    EXPECT_EQ(OnScreen(f), "B.jpg");
    holdFills = false;
    Settle();  // the held fill lands in the buffer
    // The tick at 2300 finds A in the buffer and shows it. A was still the current item when the
    // tick came, so this one beeps as well.
    clock.Advance(60);
    EXPECT_EQ(OnScreen(f), "A.jpg");
    EXPECT_EQ(sb.ui.beeps, ticks + 1);
    Key(f, Qt::Key_Escape);
  });
}

TEST_F(SlideShow, SpacePausesOnThePictureShownAndResumesWithAWholeDelay) {
  MakeFiles(3);
  SetRegistry("SlideShow", "Delay", 2);
  Run([&](frmSlideShow* f) {
    // While playing, the current item is the next one to show, not the one on the screen. Pausing
    // has to step it back, here from C in row 2 to B in row 1.
    clock.Advance(2500);  // B shown at 2000, C current
    ASSERT_EQ(OnScreen(f), "B.jpg");
    Key(f, Qt::Key_Space);
    EXPECT_FALSE(f->bPlaying);
    EXPECT_EQ(f->lstSlideShow->currentRow(), 1) << "the item on the screen is current";
    // Qt reports BitmapCursor for a cursor built from a bitmap, which is how the playing show
    // hides its pointer; any other shape means the pointer is visible again.
    EXPECT_NE(f->cursor().shape(), Qt::BitmapCursor) << "the pointer shows";
    EXPECT_FALSE(f->tmrSlideShow->Enabled());
    clock.Advance(10000);
    EXPECT_EQ(OnScreen(f), "B.jpg");
    Key(f, Qt::Key_Space);  // at 12500
    EXPECT_TRUE(f->bPlaying);
    EXPECT_EQ(f->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(OnScreen(f), "B.jpg");
    // Play resumes at 12500 and C comes at 14500. The 500 ms that B had already been shown before
    // the pause are not deducted.
    clock.Advance(1999);
    EXPECT_EQ(OnScreen(f), "B.jpg");
    clock.Advance(1);
    EXPECT_EQ(OnScreen(f), "C.jpg");
    Key(f, Qt::Key_Escape);
  });
}

TEST_F(SlideShow, PausingWhileTheFirstItemIsCurrentMakesTheLastOneCurrent) {
  MakeFiles(3);
  Run([&](frmSlideShow* f) {
    // After the last slide the current item wraps to row 0, so stepping back on pause must wrap as
    // well, to row 2, and not run to -1.
    clock.Advance(4000);  // C shown, A current
    ASSERT_EQ(f->lstSlideShow->currentRow(), 0);
    Key(f, Qt::Key_Space);
    EXPECT_EQ(f->lstSlideShow->currentRow(), 2);
    EXPECT_EQ(OnScreen(f), "C.jpg");
    Key(f, Qt::Key_Escape);
  });
}

TEST_F(SlideShow, WhilePlayingTheNavigationKeysDoNotMoveThePlaylist) {
  MakeFiles(4);
  Run([&](frmSlideShow* f) {
    clock.Advance(100);
    const int row = f->lstSlideShow->currentRow();
    // C and 5 are included because a list box also moves its current item when a character is
    // typed.
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Left, Qt::Key_Right, Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown, Qt::Key_C, Qt::Key_5}) {
      Key(f, k);
      EXPECT_EQ(f->lstSlideShow->currentRow(), row) << k;
      EXPECT_EQ(OnScreen(f), "A.jpg") << k;
      EXPECT_TRUE(f->bPlaying);
    }
    // Brings the clock to exactly 2000, so this also shows that the key strokes did not restart or
    // lengthen the delay.
    clock.Advance(1900);
    EXPECT_EQ(OnScreen(f), "B.jpg") << "the show goes on in order";
    Key(f, Qt::Key_Escape);
  });
}

TEST_F(SlideShow, WhilePausedTheKeysBrowseAndOnlyTheItemCurrentAtKeyUpIsLoaded) {
  MakeFiles(6);
  Run([&](frmSlideShow* f) {
    clock.Advance(100);
    Key(f, Qt::Key_Space);  // paused on A
    // Counts finished loads: Progress reaching 100 percent adds one. The direct connection runs
    // the handler within the emission, so the count is up to date as soon as a key stroke returns.
    int completed = 0;
    QObject::connect(f->imgXSlideShow, &imaging::ImageView::Progress, f,
                     [&](int percent, const QString&, bool&) { completed += percent == 100; }, Qt::DirectConnection);
    Key(f, Qt::Key_Down);
    EXPECT_EQ(f->lstSlideShow->currentRow(), 1);
    EXPECT_EQ(OnScreen(f), "B.jpg");
    EXPECT_EQ(completed, 1);
    // A key held for hundreds of repeats: the list moves on each, one load at the end.
    QTest::keyPress(f->lstSlideShow, Qt::Key_Down);
    // The final true marks each event as auto-repeat, the way a held key arrives: a release and a
    // press per repeat. The show must tell these releases from the real one, or it would load a
    // picture for each. The row stops at 5, the last of six files.
    for (int i = 0; i < 300; ++i) {
      QKeyEvent up(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), true);
      QApplication::sendEvent(f->lstSlideShow, &up);
      QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
      QApplication::sendEvent(f->lstSlideShow, &down);
    }
    QTest::keyRelease(f->lstSlideShow, Qt::Key_Down);
    EXPECT_EQ(f->lstSlideShow->currentRow(), 5);
    EXPECT_EQ(OnScreen(f), "F.jpg");
    EXPECT_EQ(completed, 2);
    Key(f, Qt::Key_Home);
    EXPECT_EQ(OnScreen(f), "A.jpg");
    // Typing a letter selects the item whose name starts with it, as in a list box, and its
    // release loads that item.
    Key(f, Qt::Key_D);
    EXPECT_EQ(OnScreen(f), "D.jpg");
    Key(f, Qt::Key_Escape);
  });
}

// While paused every arrow moves the playlist's current item as a list box's does: Left and Up
// one item back, Right and Down one on, the paging keys and Home and End farther, never past an
// end; the item the key leaves current is the one loaded.
struct Browse {
  // The key to press, the row made current before it, and the row expected after it, counted from
  // 0.
  Qt::Key key;
  int from, to;
};
void PrintTo(const Browse& b, std::ostream* os) {
  *os << QKeySequence(b.key).toString().toStdString() << " from " << b.from << " to " << b.to;
}
class SlideShowBrowse : public SlideShow, public ::testing::WithParamInterface<Browse> {};

TEST_P(SlideShowBrowse, WhilePausedTheKeyMovesTheCurrentItemAndLoadsIt) {
  const Browse& b = GetParam();
  MakeFiles(6);
  Run([&](frmSlideShow* f) {
    clock.Advance(100);
    Key(f, Qt::Key_Space);  // paused on A
    ASSERT_FALSE(f->bPlaying);
    // Moves the current row away from the picture on the screen, which is still A. In the case of
    // Right at row 5 the key moves nothing, yet F must still be loaded when it comes up.
    f->lstSlideShow->setCurrentRow(b.from);
    Key(f, b.key);
    EXPECT_EQ(f->lstSlideShow->currentRow(), b.to);
    EXPECT_EQ(OnScreen(f), QString("%1.jpg").arg(QChar('A' + b.to)));
    EXPECT_FALSE(f->bPlaying);
    Key(f, Qt::Key_Escape);
  });
}

INSTANTIATE_TEST_SUITE_P(EveryArrow, SlideShowBrowse,
                         ::testing::Values(Browse{Qt::Key_Left, 2, 1}, Browse{Qt::Key_Right, 2, 3},
                                           Browse{Qt::Key_Up, 2, 1}, Browse{Qt::Key_Down, 2, 3},
                                           Browse{Qt::Key_Left, 0, 0}, Browse{Qt::Key_Right, 5, 5},
                                           Browse{Qt::Key_Home, 3, 0}, Browse{Qt::Key_End, 2, 5},
                                           Browse{Qt::Key_PageUp, 1, 0}, Browse{Qt::Key_PageDown, 4, 5}));

TEST_F(SlideShow, EscDuringAPausedLoadEndsTheShowAtOnce) {
  const QString big = CurrentDirectory + "big.jpg";
  ASSERT_TRUE(viewer_files::Write(big, viewer_files::Plain(1600, 1200, qRgb(10, 20, 30))));
  ASSERT_TRUE(viewer_files::Write(CurrentDirectory + "A.jpg", viewer_files::Plain(64, 48, qRgb(1, 2, 3))));
  Select({"A.jpg", "big.jpg"});
  bool hiddenInsideLoad = false;
  Run([&](frmSlideShow* f) {
    clock.Advance(100);
    Key(f, Qt::Key_Space);  // paused on A
    bool sent = false;
    // The direct connection runs this inside the load itself, so Esc arrives while the load is
    // still on the stack. Progress can be emitted many times, and the flag makes sure Esc is sent
    // once.
    QObject::connect(f->imgXSlideShow, &imaging::ImageView::Progress, f, [&, f](int, const QString&, bool&) {
      if (sent) return;
      sent = true;
      QTest::keyPress(f->lstSlideShow, Qt::Key_Escape);
      QTest::keyRelease(f->lstSlideShow, Qt::Key_Escape);
      // Recorded here because the window is gone by the time Run returns.
      hiddenInsideLoad = !f->isVisible();
    }, Qt::DirectConnection);
    Key(f, Qt::Key_Down);  // loads big.jpg; Esc comes during it
    EXPECT_TRUE(sent);
  });
  EXPECT_TRUE(hiddenInsideLoad);
}

TEST_F(SlideShow, AClickDuringTheBufferFillEndsTheShowAndTheFillIsDropped) {
  const QString big = CurrentDirectory + "big.jpg";
  ASSERT_TRUE(viewer_files::Write(big, viewer_files::Plain(3000, 2000, qRgb(10, 20, 30))));
  ASSERT_TRUE(viewer_files::Write(CurrentDirectory + "A.jpg", viewer_files::Plain(64, 48, qRgb(1, 2, 3))));
  Select({"A.jpg", "big.jpg"});
  Run([&](frmSlideShow* f) {
    holdFills = true;
    // At 60 ms the fill of big.jpg starts; holdFills keeps Settle from waiting for it, so the
    // click lands while it is running.
    clock.Advance(60);
    EXPECT_TRUE(f->FillRunning());
    QTest::mouseClick(f->imgXSlideShow, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(f->isVisible());
  });
  // The fill completes after the window is gone.
  QThreadPool::globalInstance()->waitForDone();
  // Runs whatever the finished worker has queued for the user-interface thread; a result delivered
  // to the destroyed window would show up here.
  QCoreApplication::processEvents();
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

TEST_F(SlideShow, SpaceAndEscAnswerWhileAFillRuns) {
  MakeFiles(2);
  Run([&](frmSlideShow* f) {
    holdFills = true;
    clock.Advance(60);
    ASSERT_TRUE(f->FillRunning());
    Key(f, Qt::Key_Space);
    EXPECT_FALSE(f->bPlaying);
    Key(f, Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
  });
}

// The picture a run starts with (at the start, and when a paused show plays again) decodes on a
// worker while the show answers. Held there, the black screen is up and modal, and `key` is
// pressed from a pass of the events the waiting show runs; then the decode is let go.
class FirstPictureHeld {
 public:
  // Has to be built before the decode it is meant to hold, since it works by installing a static
  // hook that the decode calls.
  explicit FirstPictureHeld(Qt::Key key) {
    frmSlideShow::DecodeHookForTesting = [this] {
      held_ = true;
      // The wait is bounded, so a show that does not answer fails the test instead of hanging it.
      // The flag set afterwards tells a key that came in time from one that came after the wait
      // had run out.
      gate_.wait_for(std::chrono::milliseconds(kPatienceMs));
      letGo_ = true;
    };
    QObject::connect(&press_, &QTimer::timeout, [this, key] {
      frmSlideShow* f = frmSlideShow::Form();
      if (!f || !held_) return;
      press_.stop();
      answered = f->isVisible() && QApplication::activeModalWidget() == f && !letGo_;
      QTest::keyPress(f->lstSlideShow, key);
      QTest::keyRelease(f->lstSlideShow, key);
      LetGo();
    });
    press_.start(0);
  }
  // The order matters: a decode still waiting is released first, then the pool is drained, and
  // only then is the hook cleared, because the hook uses this object and may still be running on a
  // worker.
  ~FirstPictureHeld() {
    LetGo();
    os::WorkerPool().waitForDone();
    frmSlideShow::DecodeHookForTesting = {};
  }
  bool Held() const { return held_; }
  bool answered = false;  // the show was up and modal when the key came, its decode still held

 private:
  void LetGo() {
    // Called from both the timer and the destructor; setting a promise twice throws, so the flag
    // lets only the first call through.
    if (!released_) release_.set_value();
    released_ = true;
  }
  std::promise<void> release_;
  // Initialised from release_, which must therefore be declared before it. Once released it stays
  // open, so later decodes that call the hook pass straight through.
  std::shared_future<void> gate_ = release_.get_future().share();
  bool released_ = false;
  // Atomic because the worker writes it while the timer reads it on the user-interface thread; the
  // same goes for letGo_.
  std::atomic<bool> held_{false};
  std::atomic<bool> letGo_{false};
  QTimer press_;
};

TEST_F(SlideShow, EscWhileTheFirstPictureDecodesEndsTheShowAtOnce) {
  MakeFiles(2);
  FirstPictureHeld first(Qt::Key_Escape);
  // Called directly and not through Run: Esc ends the show before its modal loop starts, so a
  // script would not get its turn and Run would report that as a failure.
  frmSlideShow::ShowModal();
  EXPECT_TRUE(first.Held());
  EXPECT_TRUE(first.answered);
  EXPECT_EQ(frmSlideShow::Form(), nullptr);
  EXPECT_TRUE(sb.ui.messages.empty());
}

TEST_F(SlideShow, SpaceWhileTheFirstPictureDecodesPausesTheShowOnItsBlackScreen) {
  MakeFiles(2);
  FirstPictureHeld first(Qt::Key_Space);
  Run([&](frmSlideShow* f) {
    EXPECT_TRUE(first.answered);
    EXPECT_FALSE(f->bPlaying);
    // Paused before anything was shown: no slide comes, and the show does not end by itself.
    clock.Advance(20000);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(OnScreen(f), QString());
    Key(f, Qt::Key_Escape);
  });
  EXPECT_EQ(timeline, (std::vector<Shown>{{0, ""}}));  // nothing was ever shown
  EXPECT_EQ(sb.ui.beeps, 0);
}

TEST_F(SlideShow, EscWhileThePictureOfAResumeDecodesEndsTheShowAtOnce) {
  MakeFiles(2);
  Run([&](frmSlideShow* f) {
    Key(f, Qt::Key_Space);
    ASSERT_FALSE(f->bPlaying);
    // Built inside the script, after the show's first picture is done, so that only the decode
    // started by the resume is held.
    FirstPictureHeld first(Qt::Key_Escape);
    Key(f, Qt::Key_Space);  // plays again: the decode is held, and Esc comes meanwhile
    EXPECT_TRUE(first.Held());
    EXPECT_TRUE(first.answered);
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(f->objBuffer->IsEmpty());
  });
  EXPECT_TRUE(sb.ui.messages.empty());
}

TEST_F(SlideShow, FilesThatCannotBeShownAreToldOnceAndPassedOver) {
  MakeFiles(2);  // A, B
  ASSERT_TRUE(viewer_files::Write(CurrentDirectory + "text.jpg", "just words"));
  Select({"A.jpg", "gone.jpg", "text.jpg", "B.jpg"});
  SetRegistry("SlideShow", "Repeat", 1);
  Run([&](frmSlideShow* f) {
    // Time for more than one pass over the list, so a second message for the same file would be
    // caught.
    clock.Advance(2000 * 5);  // two passes
    Key(f, Qt::Key_Escape);
  });
  EXPECT_EQ(sb.ui.MessageTexts(),
            (QStringList{CurrentDirectory + "gone.jpg is missing.", CurrentDirectory + "text.jpg is invalid."}));
  // A at 0, B after one delay plus the short retries over the two bad files, A again.
  ASSERT_GE(timeline.size(), 3u);
  EXPECT_EQ(timeline[0], (Shown{0, "A.jpg"}));
  EXPECT_EQ(timeline[1].name, "B.jpg");
  // One delay of 2000 plus less than three retries of 60 ms, so B must come before 2180: a bad
  // file does not use up a whole delay.
  EXPECT_LT(timeline[1].at, 2000 + 60 * 3);
  EXPECT_EQ(timeline[2].name, "A.jpg");
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

TEST_F(SlideShow, WhenNoFileCanBeShownTheShowEnds) {
  ASSERT_TRUE(viewer_files::Write(CurrentDirectory + "text.jpg", "just words"));
  ASSERT_TRUE(viewer_files::Write(CurrentDirectory + "empty.jpg", QByteArray()));
  Select({"text.jpg", "empty.jpg", "gone.jpg"});
  // With repeat on the list has no end of its own, so the show must notice that nothing in it can
  // be shown; it has one 60 ms step per file, 180 ms in all.
  SetRegistry("SlideShow", "Repeat", 1);
  Run([&](frmSlideShow*) { clock.Advance(5000); });
  EXPECT_EQ(sb.ui.messages.size(), 3u);
  EXPECT_EQ(timeline.back().name, "(closed)");
  EXPECT_LE(timeline.back().at, 60 * 3);
}

TEST_F(SlideShow, ATickWhileAMessageIsOpenIsDropped) {
  MakeFiles(2);
  Select({"A.jpg", "gone.jpg", "B.jpg"});
  SetRegistry("SlideShow", "Delay", 0);
  int ticksDuringMessage = 0;
  sb.ui.onMessage = [&](const ui::MessageRequest&) {
    auto* slide = static_cast<FakeClock::FakeTimer*>(frmSlideShow::Form()->tmrSlideShow.get());
    const int before = slide->fired;
    const QString shown = OnScreen(frmSlideShow::Form());
    // A nested Advance, made from within the one that led to the message. It moves the shared
    // clock by 600 ms, which is why only the names are compared below and not the times.
    clock.Advance(600);  // ten ticks come while the message is open
    ticksDuringMessage = slide->fired - before;
    EXPECT_EQ(OnScreen(frmSlideShow::Form()), shown);
  };
  Run([&](frmSlideShow*) { clock.Advance(2000); });
  EXPECT_EQ(sb.ui.messages.size(), 1u);
  EXPECT_GE(ticksDuringMessage, 5);
  std::vector<QString> names;
  for (const Shown& s : timeline) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<QString>{"A.jpg", "B.jpg", "(closed)"}));
}

TEST_F(SlideShow, OutsideFilesAreShownFittedOrPassedOver) {
  struct File {
    QString name;
    QByteArray data;
    bool shown;
  };
  const QByteArray good = viewer_files::Plain(320, 240, qRgb(200, 10, 10));
  std::vector<File> files = {
      {"zero.jpg", QByteArray(), false},
      {"half.jpg", good.left(good.size() / 2), true},
      {"text.jpg", "hello", false},
      {"huge_header.jpg", viewer_files::ClaimingSize(65500, 65500), false},
      {"one_pixel.jpg", viewer_files::Plain(1, 1, qRgb(0, 255, 0)), true},
      {"panorama.jpg", viewer_files::Plain(30000, 500, qRgb(0, 0, 255)), true},
      {"deleted.jpg", good, false},
      {"good.jpg", good, true},
  };
  QStringList names;
  for (const File& f : files) {
    ASSERT_TRUE(viewer_files::Write(CurrentDirectory + f.name, f.data));
    names << f.name;
  }
  Select(names);
  // The file is in the selection but no longer on the disk when its turn comes, so it is passed
  // over although its data was good.
  ASSERT_TRUE(QFile::remove(CurrentDirectory + "deleted.jpg"));  // after the listing
  SetRegistry("SlideShow", "Delay", 1);
  std::vector<QRectF> fitted;
  Run([&](frmSlideShow* f) {
    // Steps of 100 ms sample the fitted rectangle several times per slide. The bound of 200 steps,
    // 20 seconds of fake time, ends the loop if the show does not close.
    for (int i = 0; i < 200 && f->isVisible(); ++i) {
      clock.Advance(100);
      if (!f->imgXSlideShow->IsEmpty()) fitted.push_back(f->imgXSlideShow->ImageRect());
    }
  });
  QStringList shown;
  for (const Shown& s : timeline)
    if (s.name != "(closed)" && !s.name.isEmpty()) shown << s.name;
  QStringList expected;
  for (const File& f : files)
    if (f.shown) expected << f.name;
  EXPECT_EQ(shown, expected);
  // One message for each file marked as not shown: zero, text, huge_header and deleted. The half
  // file is a truncated JPEG and is shown without one.
  EXPECT_EQ(sb.ui.messages.size(), 4u);
  EXPECT_EQ(timeline.back().name, "(closed)");
  // The margin of one pixel on each side allows for rounding when the picture is fitted to the
  // screen.
  for (const QRectF& r : fitted) EXPECT_TRUE(QRectF(QPointF(0, 0), frmSlideShow::DeviceScreenSize(&main.window)).adjusted(-1, -1, 1, 1).contains(r));
}

TEST_F(SlideShow, AThousandsStrongSelectionStartsAndEnds) {
  const QByteArray small = viewer_files::Plain(8, 8, qRgb(50, 50, 50));
  QStringList names;
  for (int i = 0; i < 5000; ++i) {
    const QString n = QString("IMG_%1.jpg").arg(i, 4, 10, QChar('0'));
    ASSERT_TRUE(viewer_files::Write(CurrentDirectory + n, small));
    names << n;
  }
  Select(names);
  Run([&](frmSlideShow* f) {
    EXPECT_EQ(f->lstSlideShow->count(), 5000);
    // Two default delays and a little more, 4100 ms, bring the third file, number 0002.
    clock.Advance(2000 * 2 + 100);
    EXPECT_EQ(OnScreen(f), "IMG_0002.jpg");
    Key(f, Qt::Key_Escape);
  });
}

TEST_F(SlideShow, AnEmptySelectionOpensBlackAndClosesOnEsc) {
  // Leaves only the blank entry in slot 0, so the playlist is empty and the slide timer must not
  // be started.
  Select({});
  Run([&](frmSlideShow* f) {
    EXPECT_TRUE(f->imgXSlideShow->IsEmpty());
    EXPECT_FALSE(f->tmrSlideShow->Enabled());
    Key(f, Qt::Key_Escape);
  });
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

TEST_F(SlideShow, LeavesEveryFileAsItWas) {
  MakeFiles(3);
  SetRegistry("Image", "Image Pre-Load Rate", 4);
  const auto before = viewer_files::Snapshot(sb.env.Root());
  Run([&](frmSlideShow* f) {
    clock.Advance(2500);
    Key(f, Qt::Key_Space);
    Key(f, Qt::Key_Down);
    Key(f, Qt::Key_Space);
    clock.Advance(6000);
    // The show resumes on C, the last item, and may have ended by itself within the 6000 ms; Esc
    // is needed only if it is still up.
    if (f->isVisible()) Key(f, Qt::Key_Escape);
  });
  EXPECT_EQ(viewer_files::Snapshot(sb.env.Root()), before);
}

}  // namespace
