#include "platform/pipeline/ByteBudget.h"

#include <algorithm>

#include "platform/os/Memory.h"
#include "platform/pipeline/OrderedPipeline.h"

namespace pipeline {

ByteBudget::Share ByteBudget::Take(int64_t bytes, const std::function<bool()>& giveUp) {
  bytes = std::max<int64_t>(bytes, 0);
  std::unique_lock<std::mutex> lock(m_);
  const uint64_t ticket = nextTicket_++;
  // In the order asked: a large share is not passed over again and again by smaller ones.
  const auto fits = [&] { return serving_ == ticket && (held_ == 0 || held_ + bytes <= total_); };
  while (!fits()) {
    if (!giveUp) {
      changed_.wait(lock, fits);
      break;
    }
    if (changed_.wait_for(lock, std::chrono::milliseconds(kWaitSliceMs), fits)) break;
    lock.unlock();
    const bool stop = giveUp();
    lock.lock();
    if (stop && !fits()) {
      // It leaves holding nothing; its turn, now or when it comes, passes to the next.
      if (serving_ == ticket) NextTurn();
      else givenUp_.push_back(ticket);
      return Share();
    }
  }
  held_ += bytes;
  mostHeld_ = std::max(mostHeld_, held_);
  NextTurn();
  return Share(this, bytes);
}

ByteBudget::Share ByteBudget::TakeAvailable(int64_t bytes, const std::function<int64_t()>& available,
                                            bool* tooLarge, const std::function<bool()>& giveUp) {
  bytes = std::max<int64_t>(bytes, 0);
  if (tooLarge) *tooLarge = false;
  std::unique_lock<std::mutex> lock(m_);
  const uint64_t ticket = nextTicket_++;
  bool refused = false;
  // The system is asked only once it is this share's turn and the budget has room for it.
  const auto decided = [&] {
    if (serving_ != ticket || !(held_ == 0 || held_ + bytes <= total_)) return false;
    if (held_ + bytes <= available()) return true;
    refused = held_ == 0;  // alone and still no room: waiting would not make any
    return refused;
  };
  while (!decided()) {
    // Shares given back wake the wait; the system's memory may grow without a word, so it is
    // asked again every few milliseconds.
    if (changed_.wait_for(lock, std::chrono::milliseconds(kWaitSliceMs), decided)) break;
    if (!giveUp) continue;
    lock.unlock();
    const bool stop = giveUp();
    lock.lock();
    if (stop && !decided()) {
      if (serving_ == ticket) NextTurn();
      else givenUp_.push_back(ticket);
      return Share();
    }
  }
  if (refused) {
    if (tooLarge) *tooLarge = true;
    NextTurn();
    return Share();
  }
  held_ += bytes;
  mostHeld_ = std::max(mostHeld_, held_);
  NextTurn();
  return Share(this, bytes);
}

void ByteBudget::NextTurn() {
  ++serving_;
  for (auto it = std::find(givenUp_.begin(), givenUp_.end(), serving_); it != givenUp_.end();
       it = std::find(givenUp_.begin(), givenUp_.end(), serving_)) {
    givenUp_.erase(it);
    ++serving_;
  }
  changed_.notify_all();
}

void ByteBudget::GiveBack(int64_t bytes) {
  {
    std::lock_guard<std::mutex> lock(m_);
    held_ -= bytes;
  }
  changed_.notify_all();
}

int64_t ByteBudget::Held() const {
  std::lock_guard<std::mutex> lock(m_);
  return held_;
}

int64_t ByteBudget::MostHeld() const {
  std::lock_guard<std::mutex> lock(m_);
  return mostHeld_;
}

ByteBudget& LargeWorkBudget() {
  static ByteBudget* budget =
      new ByteBudget(std::max<int64_t>(int64_t(1) << 30, os::AvailableBytes() / 2));  // used to the very end
  return *budget;
}

}  // namespace pipeline
