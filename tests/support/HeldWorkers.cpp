#include "support/HeldWorkers.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include "platform/pipeline/OrderedPipeline.h"
#include "shell/frmProgress.h"
#include "shell/modGlobals.h"

namespace testing_support {

HeldWorkers::HeldWorkers() : state_(std::make_shared<State>()) {
  // The hook holds the state, never this object: a worker may still leave the hold after the
  // test has let go of it.
  pipeline::SetBeforeWorkForTesting([s = state_] {
    std::unique_lock<std::mutex> lock(s->m);
    ++s->held;
    s->cv.notify_all();
    if (!s->cv.wait_for(lock, kSafety, [&] { return s->released; })) {
      s->timedOut = true;
      s->released = true;
      s->cv.notify_all();
    }
  });
}

HeldWorkers::~HeldWorkers() {
  pipeline::SetBeforeWorkForTesting({});
  Release();
}

int HeldWorkers::Held() const {
  std::lock_guard<std::mutex> lock(state_->m);
  return state_->held;
}

bool HeldWorkers::Holding() const {
  std::lock_guard<std::mutex> lock(state_->m);
  return !state_->released;
}

bool HeldWorkers::TimedOut() const {
  std::lock_guard<std::mutex> lock(state_->m);
  return state_->timedOut;
}

void HeldWorkers::Release() {
  std::lock_guard<std::mutex> lock(state_->m);
  state_->released = true;
  state_->cv.notify_all();
}

EscWhileHeld::EscWhileHeld(HeldWorkers& held) : held_(held) {
  connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
  timer_.start(0);
}

void EscWhileHeld::Poll() {
  if (!escPosted) {
    frmProgress* p = frmProgress::Form();
    if (!p || held_.Held() == 0 || !held_.Holding()) return;
    QCoreApplication::postEvent(p, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
    escPosted = true;
  } else if (CancelRequested && held_.Holding()) {
    held_.Release();
    releasedAfterCancel = true;
    timer_.stop();
  }
}

}  // namespace testing_support
