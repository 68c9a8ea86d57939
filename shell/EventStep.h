#pragma once
// The step of the long-operation protocol that lets pending events run after an item of a loop
// (a file listed, a thumbnail made, a percent of a picture loaded).
//
// A loop of up to kItemsOneByOne items lets events run after each one (the bar moves by whole
// percents, and so few passes cost nothing). A longer one lets them run after its first item,
// then at most every kEveryMs, and at once whenever the user's
// input is under way: a mouse button is down, or a key, button or wheel event was delivered since
// the last step (a press on Cancel is followed by its release, a key by the next). Cancel, the
// questions and the keys are so handled while the loop runs, in their order, within a moment;
// what the loop changed is painted by the normal update of the windows, never forced, and a list
// of thousands of items does not pay a pass of events and a repaint for each one.
//
// A loop that waits on a worker for its next item (a slow file, a busy machine) goes on letting
// events run while it waits, through Waiting(): at once when the loop first waits (the command's
// set-up before the loop let none run), then at most kEveryMs apart and at once when input is
// under way, as between items, and the wait ends as soon as CancelRequested is set.

#include <QtGlobal>
#include <functional>

#include "platform/pipeline/OrderedPipeline.h"

class EventStep {
 public:
  // The longest a loop goes without letting events run: a fifth of the pause a user feels, for
  // on a machine whose every core is busy the thread may then wait as long again for a core.
  static constexpr qint64 kEveryMs = 10;

  // Loops of up to this many items let events run after each one.
  static constexpr int kItemsOneByOne = 100;

  // Where the moment between two passes of events is counted from.
  enum class Pace {
    // The end of the last pass: a loop of many items goes on for kEveryMs after each pass,
    // however long the pass took, and keeps its pace while the windows are slow to paint.
    AfterPass,
    // The start of the last pass: a pass that took kEveryMs or more (a large window's first
    // paint) is followed by the next at the next step, not after kEveryMs more of work. For
    // steps that each carry a stretch of work of their own (a window's opening), so that passes
    // cannot take over: the pause a user feels is then the pass and one step.
    FromPassStart,
  };

  // `items`: the length of the loop when known; 0 for a loop of unknown or unbounded length.
  explicit EventStep(int items = 0, Pace pace = Pace::AfterPass);

  // Lets pending events run when they are due (see above) or when `now` is set (the last item,
  // an item whose result must show at once). Returns whether they ran.
  bool Step(bool now = false);
  // Whether a Step() would let events run.
  bool Due() const;

  // The hook for a wait of this loop on a worker (OrderedPipeline::Take and the waits built on
  // it): lets events run when due by time or input (not once per call, however short the loop),
  // and gives the wait up once CancelRequested is set, so that the item waited for is dropped and
  // the loop ends at its next test. `beforeEvents` runs whenever events are about to run, for
  // what the loop sets only for a pass of events (its status, its bar, held changes of a grid),
  // and `afterEvents` once they ran, for what the loop reads again after a pass. The hook refers
  // to this step, which must outlive the wait.
  pipeline::WhileWaiting Waiting(std::function<void()> beforeEvents = {}, std::function<void()> afterEvents = {});

  // Whether user input was delivered since the last step, or a mouse button is down.
  static bool InputUnderWay();
  // Tests freeze or move the clock (milliseconds); an empty function restores the real one.
  static void SetClockForTesting(std::function<qint64()> clock);

 private:
  void RunEvents();
  // Whether kEveryMs has passed since the moment the pace counts from.
  bool MomentPassed() const;

  bool oneByOne_ = false;
  Pace pace_ = Pace::AfterPass;
  bool ranYet_ = false;
  bool waitedYet_ = false;
  qint64 lastRun_ = 0;      // when the last pass of events began (or the loop, before the first)
  qint64 lastRunEnd_ = 0;   // when it ended
};
