// The shared event step of long loops: when it lets events run (first item, a moment apart, every
// item of a short loop, at once while the user's input is under way) and that a Cancel delivered
// by such a step stops the loop at the next item.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Fakes.h"
#include "platform/pipeline/OrderedPipeline.h"
#include "shell/EventStep.h"
#include "shell/frmProgress.h"
#include "shell/modGlobals.h"

using namespace testing_support;

namespace {

// The step's pace, in the tables of clock moves below.
constexpr qint64 kEvery = EventStep::kEveryMs;

// Counts the events delivered to it: a posted one arrives only when events run.
class Counter : public QObject {
 public:
  int delivered = 0;
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) {
      ++delivered;
      return true;
    }
    return QObject::event(e);
  }
};

class EventStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EventStep::SetClockForTesting([this] { return now; });
    QCoreApplication::processEvents();
    EventStep().Step(true);  // forgets input delivered by earlier tests
  }
  void TearDown() override {
    EventStep::SetClockForTesting({});
    frmProgress::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CancelRequested = false;
  }
  Sandbox sb;
  qint64 now = 1000;
};

struct CadenceCase {
  const char* name;
  int items;
  // For each item: the clock's move before its step, whether it is a `now` step, whether events
  // must run, and how long the pass of events takes when they do (a window's paint).
  struct Item {
    qint64 advance;
    bool now;
    bool runs;
    qint64 passTakes = 0;
  };
  std::vector<Item> steps;
  EventStep::Pace pace = EventStep::Pace::AfterPass;
};

// Moves the clock on when it is delivered: a pass of events that takes that long.
class SlowPass : public QObject {
 public:
  SlowPass(qint64* clock, qint64 takes) : clock_(clock), takes_(takes) {}
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) {
      *clock_ += takes_;
      return true;
    }
    return QObject::event(e);
  }

 private:
  qint64* clock_;
  qint64 takes_;
};

void PrintTo(const CadenceCase& c, std::ostream* os) { *os << c.name; }

class EventStepCadence : public EventStepTest, public ::testing::WithParamInterface<CadenceCase> {};

TEST_P(EventStepCadence, EventsRunOnlyWhenDue) {
  const CadenceCase& c = GetParam();
  Counter counter;
  EventStep step(c.items, c.pace);
  int expected = 0;
  std::vector<std::unique_ptr<SlowPass>> passes;
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const auto& s = c.steps[i];
    now += s.advance;
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    if (s.passTakes > 0) {
      passes.push_back(std::make_unique<SlowPass>(&now, s.passTakes));
      QCoreApplication::postEvent(passes.back().get(), new QEvent(QEvent::User));
    }
    if (!s.now) {
      EXPECT_EQ(step.Due(), s.runs) << "item " << i + 1;
    }
    const bool ran = step.Step(s.now);
    EXPECT_EQ(ran, s.runs) << "item " << i + 1;
    // What was posted before a step that ran has been delivered; after one that did not, it waits.
    if (ran) expected = int(i) + 1;
    EXPECT_EQ(counter.delivered, expected) << "item " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Loops, EventStepCadence,
    ::testing::Values(
        CadenceCase{"long_loop_a_moment_apart",
                    1000,
                    {{0, false, true}, {kEvery / 2, false, false}, {kEvery - kEvery / 2 - 1, false, false}, {1, false, true},
                     {kEvery - 1, false, false}, {1, false, true}, {100, false, true}, {0, false, false}}},
        CadenceCase{"unknown_length_like_a_long_loop", 0, {{0, false, true}, {kEvery - 1, false, false}, {kEvery, false, true}}},
        CadenceCase{"last_item_runs_at_once", 1000, {{0, false, true}, {1, false, false}, {0, true, true}}},
        CadenceCase{"short_loop_every_item",
                    100,
                    {{0, false, true}, {0, false, true}, {1, false, true}, {0, false, true}}},
        CadenceCase{"just_longer_than_short", 101, {{0, false, true}, {0, false, false}, {kEvery - 1, false, false}}},
        // A pass that took longer than the moment: a loop still works a moment after it...
        CadenceCase{"long_pass_then_a_moment_of_work",
                    1000,
                    {{0, false, true, 3 * kEvery}, {1, false, false}, {kEvery - 2, false, false}, {1, false, true}}},
        // ... while an opening takes the next pass at its next step, then keeps the moment again.
        CadenceCase{"opening_long_pass_then_the_next_step",
                    0,
                    {{0, false, true, 3 * kEvery}, {1, false, true}, {kEvery - 1, false, false}, {1, false, true, kEvery / 2},
                     {kEvery / 2 - 1, false, false}, {1, false, true}},
                    EventStep::Pace::FromPassStart}),
    [](const auto& info) { return std::string(info.param.name); });

// A long loop as the long operations run it: each item checks CancelRequested, sets the bar and
// takes the step, under a frozen clock (or one moved at one item), so that only the step's own
// rules decide when the progress window's events are delivered.
struct CancelCase {
  const char* name;
  int pressAt;     // the item after which a mouse press on Cancel is posted (0: none)
  int releaseAt;   // the item after which its release is posted (0: none)
  int escapeAt;    // the item after which an Esc release is posted (0: none)
  int clockMoveAt; // the item before whose step the clock moves on a moment (0: never)
  int done;        // items done when the loop stops
};
void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class EventStepCancel : public EventStepTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(EventStepCancel, ACancelDeliveredByAStepStopsTheLoopAtTheNextItem) {
  const CancelCase& c = GetParam();
  QWidget owner;
  owner.resize(300, 200);
  owner.show();
  const int count = 1000;
  int done = 0;
  {
    ProgressScope progress(&owner, "Thumbnailing Files", true, false);
    QPushButton* cancel = frmProgress::Form()->cmdCancel;
    const QPoint inside = cancel->rect().center();
    EventStep step(count);
    for (int i = 1; i <= count; ++i) {
      if (CancelRequested) break;
      ++done;
      if (i == c.pressAt)
        QCoreApplication::postEvent(cancel, new QMouseEvent(QEvent::MouseButtonPress, inside, cancel->mapToGlobal(inside),
                                                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
      if (i == c.releaseAt)
        QCoreApplication::postEvent(cancel, new QMouseEvent(QEvent::MouseButtonRelease, inside,
                                                            cancel->mapToGlobal(inside), Qt::LeftButton,
                                                            Qt::NoButton, Qt::NoModifier));
      if (i == c.escapeAt)
        QCoreApplication::postEvent(frmProgress::Form(),
                                    new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
      if (i == c.clockMoveAt) now += EventStep::kEveryMs;
      frmProgress::SetValue(i * 100 / count);
      step.Step(i == count);
    }
  }
  EXPECT_EQ(done, c.done);
  EXPECT_EQ(CancelRequested, c.done < count);
  EXPECT_TRUE(owner.isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Loops, EventStepCancel,
    ::testing::Values(
        // The press is delivered by the first item's step; its release waits only for the next one.
        CancelCase{"click_on_cancel_answered_at_the_next_item", 1, 2, 0, 0, 2},
        // Without input under way, a key waits for the moment to pass, then stops the loop.
        CancelCase{"esc_answered_once_the_moment_passed", 0, 0, 2, 7, 7},
        // A click late in the loop: its press goes with the step a moment later, and its release
        // is answered at the very next item.
        CancelCase{"click_late_in_the_loop", 600, 601, 0, 600, 601},
        // Nothing asked: every item is listed.
        CancelCase{"no_input_lists_every_item", 0, 0, 0, 0, 1000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A wait on a worker lets events run at once when the loop first waits (its command's set-up ran
// without them), then at the step's pace, however often the wait calls it: a moment after the
// last pass. The loop's own "before" and "after" run around each pass, and an Esc that a pass
// delivers ends the wait.
TEST_F(EventStepTest, AWaitLetsEventsRunAtTheStepsPaceAndEndsOnCancel) {
  QWidget owner;
  owner.resize(300, 200);
  owner.show();
  ProgressScope progress(&owner, "Thumbnailing Files", true, false);
  Counter counter;
  EventStep step(1000);
  int before = 0, after = -1;
  const pipeline::WhileWaiting waiting = step.Waiting([&] { ++before; }, [&] { after = counter.delivered; });
  const struct {
    qint64 advance;
    bool runs;
  } calls[] = {{0, true}, {0, false}, {kEvery - 1, false}, {1, true}, {0, false}, {5, false}, {kEvery - 5, true}, {40, true}};
  int passes = 0, posted = 0, delivered = 0;
  for (const auto& c : calls) {
    now += c.advance;
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    ++posted;
    EXPECT_TRUE(waiting()) << "at " << now;
    if (c.runs) {
      ++passes;
      delivered = posted;
      EXPECT_EQ(after, delivered) << "at " << now;
    }
    EXPECT_EQ(before, passes) << "at " << now;
    EXPECT_EQ(counter.delivered, delivered) << "at " << now;
  }
  // A pass during the wait is no pass after an item: the loop's first item still shows at once.
  EXPECT_TRUE(step.Due());
  QCoreApplication::postEvent(frmProgress::Form(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
  now += EventStep::kEveryMs;
  EXPECT_FALSE(waiting());
  EXPECT_TRUE(CancelRequested);
  EXPECT_EQ(before, passes + 1);
}

// A loop whose item is ready a moment after the loop asks for it (well within one of the waits'
// slices) still lets the events due run while it waits: the first wait of a loop lets them run
// at once, however short it is.
TEST_F(EventStepTest, AWaitShorterThanASliceStillLetsTheEventsDueRun) {
  static_assert(pipeline::kWaitSliceMs > 3, "the item must be ready within one slice");
  Counter counter;
  bool waited = false;
  // A loaded machine may hold this thread up until the item is ready: that try waits for nothing.
  for (int attempt = 0; attempt < 20 && !waited; ++attempt) {
    EventStep step(1000);
    const pipeline::WhileWaiting waiting = step.Waiting();
    std::atomic<bool> started{false};
    pipeline::OrderedPipeline<int> items(1, [&started](int i) {
      started = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return i;
    }, 1, 1);
    while (!started) std::this_thread::yield();
    bool ready = false;
    items.VisitReady([&](int, const int&) { ready = true; });
    if (ready) continue;
    waited = true;
    const int before = counter.delivered;
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    EXPECT_EQ(items.Take(0, waiting), 0);
    EXPECT_EQ(counter.delivered, before + 1) << "the events due did not run during the wait";
  }
  EXPECT_TRUE(waited);
}

}  // namespace
