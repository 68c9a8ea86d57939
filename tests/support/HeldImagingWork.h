#pragma once
// The imaging component's own workers (a decode started ahead, a JPEG written while the caller
// waits) held at the start of their work until the test lets them go, to see what the waiting
// thread does meanwhile. A hold also ends after kSafety, so that a program whose waiting thread
// never lets the test act (it waits on the worker without running events) cannot hang its test;
// TimedOut() then says so.

#include <QString>
#include <memory>

#include "platform/imaging/WorkerHook.h"
#include "support/Hold.h"

namespace testing_support {

class HeldImagingWork {
 public:
  static constexpr std::chrono::seconds kSafety = Hold::kSafety;

  // Holds every worker of this kind ("decode", "decoding", "write") from now on.
  explicit HeldImagingWork(const char* work) : hold_(std::make_shared<Hold>()) {
    const QString kind = QString::fromLatin1(work);
    imaging::SetWorkerHookForTesting([h = hold_, kind](const char* started) {
      if (QString::fromLatin1(started) == kind) h->Wait();
    });
  }
  ~HeldImagingWork() {
    Release();
    imaging::SetWorkerHookForTesting({});
  }
  HeldImagingWork(const HeldImagingWork&) = delete;
  HeldImagingWork& operator=(const HeldImagingWork&) = delete;

  // Workers that came to the hold so far.
  int Held() const { return hold_->Held(); }
  bool TimedOut() const { return hold_->TimedOut(); }
  void Release() { hold_->Release(); }

 private:
  std::shared_ptr<Hold> hold_;
};

}  // namespace testing_support
