#pragma once
// Acts in the passes of events a long operation lets run once its progress window's bar shows
// progress: after an item or a step that set it, never in a pass the operation lets run while it
// still waits for its first item (a file still being read on a busy machine), so that what a test
// does there comes at a known point of the loop however slow the workers are.

#include <QTimer>
#include <functional>

class frmProgress;

namespace testing_support {

class BarWatch {
 public:
  // `act` runs in each such pass until it returns true.
  explicit BarWatch(std::function<bool(frmProgress*)> act);
  BarWatch(const BarWatch&) = delete;
  BarWatch& operator=(const BarWatch&) = delete;

 private:
  QTimer timer_;
};

}  // namespace testing_support
