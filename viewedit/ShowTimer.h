#pragma once
// A window timer as the slide show uses it: an interval in milliseconds and an enabled switch;
// while enabled with an interval above 0 it calls Timer every interval. Enabling it, or setting
// its interval while enabled, starts the count afresh. The program uses QTimer behind it; tests
// put a timer of a fake clock in its place, so that no test waits for time to pass.

#include <functional>
#include <memory>

class QObject;

class ShowTimer {
 public:
  virtual ~ShowTimer() = default;
  virtual int Interval() const = 0;
  virtual void SetInterval(int ms) = 0;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool on) = 0;

  std::function<void()> Timer;
};

// Makes the timers of a window; `owner` is the window (the QTimer's parent).
using ShowTimerFactory = std::function<std::unique_ptr<ShowTimer>(QObject* owner)>;

// The QTimer-based timer.
std::unique_ptr<ShowTimer> MakeQtShowTimer(QObject* owner);
