#pragma once
// The hold a test's workers come to and wait at until the test lets them go. So that a program
// that never lets the test act cannot hang its test, a hold also ends after kSafety, stays open
// from then on, and TimedOut() says so. Held through a shared pointer by the hooks that wait at
// it: a worker may still leave the hold after the test has let go of it.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testing_support {

class Hold {
 public:
  static constexpr std::chrono::seconds kSafety{20};

  // Called on a worker: counts it and waits until the hold is let go.
  void Wait() {
    std::unique_lock<std::mutex> lock(m_);
    ++held_;
    cv_.notify_all();
    if (!cv_.wait_for(lock, kSafety, [&] { return released_; })) {
      timedOut_ = true;
      released_ = true;
      cv_.notify_all();
    }
  }
  // Workers that came to the hold so far.
  int Held() const {
    std::lock_guard<std::mutex> lock(m_);
    return held_;
  }
  // Whether the workers still wait (not let go, not timed out).
  bool Holding() const {
    std::lock_guard<std::mutex> lock(m_);
    return !released_;
  }
  bool TimedOut() const {
    std::lock_guard<std::mutex> lock(m_);
    return timedOut_;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(m_);
    released_ = true;
    cv_.notify_all();
  }

 private:
  mutable std::mutex m_;
  std::condition_variable cv_;
  int held_ = 0;
  bool released_ = false;
  bool timedOut_ = false;
};

}  // namespace testing_support
