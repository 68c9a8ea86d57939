#pragma once
// Holds every read of an undo step back from disk at a gate, for as long as a test needs the read
// to be under way. At the end of the scope the gate opens, the workers finish and the hook goes.

#include <QThreadPool>
#include <atomic>
#include <chrono>

#include "platform/imaging/ImageObject.h"
#include "platform/os/ThreadPriority.h"
#include "support/Gate.h"

namespace testing_support {

class HeldUndoReads {
 public:
  HeldUndoReads() {
    imaging::ImageObject::UndoReadHookForTesting = [this] {
      ++reads_;
      // Bounded: an undo that read on its own thread would wait here.
      gate_.WaitFor(std::chrono::seconds(20));
    };
  }
  ~HeldUndoReads() {
    gate_.Open();
    os::WorkerPool().waitForDone();
    imaging::ImageObject::UndoReadHookForTesting = {};
  }
  HeldUndoReads(const HeldUndoReads&) = delete;
  HeldUndoReads& operator=(const HeldUndoReads&) = delete;

  void Release() { gate_.Open(); }
  int Reads() const { return reads_.load(); }

 private:
  Gate gate_;
  std::atomic<int> reads_{0};
};

}  // namespace testing_support
