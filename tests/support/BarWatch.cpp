#include "BarWatch.h"

#include "platform/ui/ProgressBar.h"
#include "shell/frmProgress.h"

namespace testing_support {

BarWatch::BarWatch(std::function<bool(frmProgress*)> act) {
  // A timer of no interval runs in every pass of events.
  timer_.setInterval(0);
  QObject::connect(&timer_, &QTimer::timeout, [this, act = std::move(act)] {
    frmProgress* p = frmProgress::Form();
    if (!p || p->prgProgress->ProgressValue() == 0) return;
    if (act(p)) timer_.stop();
  });
  timer_.start();
}

}  // namespace testing_support
