#pragma once
// The imaging component's own workers (a decode started ahead, a JPEG written while the caller
// waits) held at the start of their work until the test lets them go, to see what the waiting
// thread does meanwhile. A hold also ends after kSafety, so that a program whose waiting thread
// never lets the test act (it waits on the worker without running events) cannot hang its test;
// TimedOut() then says so.

#include <QString>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/imaging/WorkerHook.h"

namespace testing_support {

class HeldImagingWork {
 public:
  static constexpr std::chrono::seconds kSafety{20};

  // Holds every worker of this kind ("decode", "write") from now on.
  explicit HeldImagingWork(const char* work) : state_(std::make_shared<State>()) {
    std::shared_ptr<State> s = state_;
    const QString kind = QString::fromLatin1(work);
    imaging::SetWorkerHookForTesting([s, kind](const char* started) {
      if (QString::fromLatin1(started) != kind) return;
      std::unique_lock<std::mutex> lock(s->m);
      ++s->held;
      s->cv.notify_all();
      if (!s->cv.wait_for(lock, kSafety, [&] { return s->released; })) s->timedOut = true;
    });
  }
  ~HeldImagingWork() {
    Release();
    imaging::SetWorkerHookForTesting({});
  }
  HeldImagingWork(const HeldImagingWork&) = delete;
  HeldImagingWork& operator=(const HeldImagingWork&) = delete;

  // Workers that came to the hold so far.
  int Held() const {
    std::lock_guard<std::mutex> lock(state_->m);
    return state_->held;
  }
  bool TimedOut() const {
    std::lock_guard<std::mutex> lock(state_->m);
    return state_->timedOut;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(state_->m);
    state_->released = true;
    state_->cv.notify_all();
  }

 private:
  struct State {
    mutable std::mutex m;
    std::condition_variable cv;
    int held = 0;
    bool released = false;
    bool timedOut = false;
  };
  std::shared_ptr<State> state_;
};

}  // namespace testing_support
