#include "shell/EventStep.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>

#include "shell/modGlobals.h"

namespace {

std::function<qint64()>& TestClock() {
  static std::function<qint64()> clock;
  return clock;
}

qint64 Now() {
  if (TestClock()) return TestClock()();
  static QElapsedTimer since = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return since.elapsed();
}

// Notes every input event the application delivers, wherever it is delivered (a step of a loop,
// a question's own loop), so that the next step knows the user is at work.
class InputWatch : public QObject {
 public:
  static InputWatch* Get() {
    static QPointer<InputWatch> watch;
    QCoreApplication* app = QCoreApplication::instance();
    if (!watch && app) {
      watch = new InputWatch(app);
      app->installEventFilter(watch);
    }
    return watch;
  }
  bool seen = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Wheel:
      case QEvent::TouchBegin:
      case QEvent::TouchEnd:
        seen = true;
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  explicit InputWatch(QObject* parent) : QObject(parent) {}
};

}  // namespace

// The pace counts from the start of the loop, which was started by an event.
EventStep::EventStep(int items, Pace pace)
    : oneByOne_(items > 0 && items <= kItemsOneByOne), pace_(pace), lastRun_(Now()), lastRunEnd_(lastRun_) {}

bool EventStep::InputUnderWay() {
  InputWatch* watch = InputWatch::Get();
  if (watch && watch->seen) return true;
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::mouseButtons() != Qt::NoButton;
}

void EventStep::SetClockForTesting(std::function<qint64()> clock) { TestClock() = std::move(clock); }

bool EventStep::MomentPassed() const {
  return Now() - (pace_ == Pace::FromPassStart ? lastRun_ : lastRunEnd_) >= kEveryMs;
}

bool EventStep::Due() const { return oneByOne_ || !ranYet_ || MomentPassed() || InputUnderWay(); }

pipeline::WhileWaiting EventStep::Waiting(std::function<void()> beforeEvents, std::function<void()> afterEvents) {
  return [this, beforeEvents = std::move(beforeEvents), afterEvents = std::move(afterEvents)] {
    // The loop's first wait lets them run at once: the command's set-up before the loop ran
    // without them, and the progress window shown by it is painted while the loop waits.
    if (!waitedYet_ || MomentPassed() || InputUnderWay()) {
      waitedYet_ = true;
      if (beforeEvents) beforeEvents();
      // A pass while waiting is no pass after an item: the first item still shows at once.
      RunEvents();
      if (afterEvents) afterEvents();
    }
    return !CancelRequested;
  };
}

void EventStep::RunEvents() {
  if (InputWatch* watch = InputWatch::Get()) watch->seen = false;
  lastRun_ = Now();
  DoEvents();
  lastRunEnd_ = Now();
}

bool EventStep::Step(bool now) {
  if (!now && !Due()) return false;
  RunEvents();
  ranYet_ = true;
  return true;
}
