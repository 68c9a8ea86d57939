#pragma once
// A slow file made to order: every item a pipeline's worker starts from now on is held before its
// work, as on a disk that does not answer, until the test lets it go; and the user's Esc, pressed
// on the progress window as soon as an item is held there, with the workers let go once the
// cancel has been seen.

#include <QObject>
#include <QTimer>
#include <memory>

#include "support/Hold.h"

namespace testing_support {

class HeldWorkers {
 public:
  // So that a program that never answers cannot hang its test, a hold also ends after this long;
  // TimedOut() then says so.
  static constexpr std::chrono::seconds kSafety = Hold::kSafety;

  HeldWorkers();
  ~HeldWorkers();  // lets every held worker go
  HeldWorkers(const HeldWorkers&) = delete;
  HeldWorkers& operator=(const HeldWorkers&) = delete;

  // Items that came to the hold so far.
  int Held() const { return hold_->Held(); }
  // Whether the items still wait (not let go, not timed out).
  bool Holding() const { return hold_->Holding(); }
  bool TimedOut() const { return hold_->TimedOut(); }
  void Release() { hold_->Release(); }

 private:
  std::shared_ptr<Hold> hold_;
};

// Posts an Esc to the progress window the first time events run while an item is held, then
// lets the workers go the first time events run after the cancel was seen. `escPosted` says
// whether the Esc went, `releasedAfterCancel` whether the workers were let go by it (and not by
// the safety timeout).
class EscWhileHeld : public QObject {
 public:
  explicit EscWhileHeld(HeldWorkers& held);
  bool escPosted = false;
  bool releasedAfterCancel = false;

 private:
  void Poll();
  HeldWorkers& held_;
  QTimer timer_;
};

}  // namespace testing_support
