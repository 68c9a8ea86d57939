#pragma once
// Runs a look in every pass of events from its making to its end, for the tests of a command
// that lets events run in steps. The steps' clock moves on at every reading, so that every step
// lets events run.
#include <QTimer>
#include <functional>
#include <utility>

#include "shell/EventStep.h"

namespace testing_support {

class EveryPass {
 public:
  explicit EveryPass(std::function<void()> look) {
    EventStep::SetClockForTesting([this] { return now_ += 100; });
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, std::move(look));
    timer_.start();
  }
  ~EveryPass() { EventStep::SetClockForTesting({}); }
  EveryPass(const EveryPass&) = delete;
  EveryPass& operator=(const EveryPass&) = delete;

 private:
  qint64 now_ = 0;
  QTimer timer_;
};

}  // namespace testing_support
