/*
 * Makes pipeline workers wait at a shared hold, and from the event loop posts an Esc and releases
 * them once the cancel flag is up.
 */
#include "support/HeldWorkers.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include "platform/pipeline/OrderedPipeline.h"
#include "shell/frmProgress.h"
#include "shell/modGlobals.h"

namespace testing_support {

HeldWorkers::HeldWorkers() : hold_(std::make_shared<Hold>()) {
  pipeline::SetBeforeWorkForTesting([h = hold_] { h->Wait(); });
}

HeldWorkers::~HeldWorkers() {
  // The hook goes first, so that items started later do not come to the hold.
  pipeline::SetBeforeWorkForTesting({});
  Release();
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
