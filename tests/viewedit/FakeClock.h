#pragma once
// A clock that moves only when the test says so, and the timers that run on it. Advance fires,
// in the order of their due times, every tick that falls in the step, calling `settle` after
// each (the test lets worker threads finish there), so a test reads what a user would see at any
// moment of a show without waiting for time to pass.

#include <QObject>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "viewedit/ShowTimer.h"

class FakeClock {
 public:
  class FakeTimer : public ShowTimer {
   public:
    explicit FakeTimer(FakeClock* clock) : clock_(clock) { clock_->timers_.push_back(this); }
    ~FakeTimer() override {
      auto& t = clock_->timers_;
      t.erase(std::remove(t.begin(), t.end(), this), t.end());
    }
    int Interval() const override { return interval_; }
    void SetInterval(int ms) override {
      interval_ = ms < 0 ? 0 : ms;
      Arm();
    }
    bool Enabled() const override { return enabled_; }
    void SetEnabled(bool on) override {
      enabled_ = on;
      Arm();
    }
    bool Running() const { return enabled_ && interval_ > 0; }
    long long Due() const { return due_; }
    int fired = 0;

   private:
    friend class FakeClock;
    void Arm() {
      due_ = clock_->now_ + interval_;
      armed_ = ++clock_->arming_;
    }
    long long armed_ = 0;  // ticks due at the same moment fire in the order they were armed
    FakeClock* clock_;
    int interval_ = 0;
    bool enabled_ = false;
    long long due_ = 0;
  };

  long long Now() const { return now_; }

  ShowTimerFactory Factory() {
    return [this](QObject*) { return std::unique_ptr<ShowTimer>(new FakeTimer(this)); };
  }

  // Moves the clock by ms, firing every tick on the way.
  void Advance(long long ms) {
    const long long end = now_ + ms;
    for (;;) {
      FakeTimer* next = nullptr;
      for (FakeTimer* t : timers_)
        if (t->Running() && t->due_ <= end &&
            (!next || t->due_ < next->due_ || (t->due_ == next->due_ && t->armed_ < next->armed_)))
          next = t;
      if (!next) break;
      now_ = next->due_;
      next->Arm();
      ++next->fired;
      if (next->Timer) next->Timer();
      if (settle) settle();
    }
    now_ = end;
  }

  std::function<void()> settle;

 private:
  long long now_ = 0;
  long long arming_ = 0;
  std::vector<FakeTimer*> timers_;
};
