#pragma once
// A bound on the memory a batch's workers hold at once, counted in bytes rather than in workers.
//
// A worker that is about to take a large working set (a picture's coefficients, its file read
// whole) first takes its estimated size from the budget and gives it back when the work is done.
// Workers wait, in the order they asked, until their share fits beside what the others hold; a
// share larger than the whole budget is let in once nothing else is held, so every item is worked
// whatever its size. The memory of a batch so stays near the budget at any core count and any
// picture size, while small pictures still keep every core busy.

#include <chrono>
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace pipeline {

class ByteBudget {
 public:
  explicit ByteBudget(int64_t bytes) : total_(bytes > 0 ? bytes : 1) {}
  ByteBudget(const ByteBudget&) = delete;
  ByteBudget& operator=(const ByteBudget&) = delete;

  // A share taken from the budget, given back when it goes (or when Release is called).
  class Share {
   public:
    Share() = default;
    ~Share() { Release(); }
    Share(Share&& o) noexcept : budget_(o.budget_), bytes_(o.bytes_) { o.budget_ = nullptr; }
    Share& operator=(Share&& o) noexcept {
      if (this != &o) {
        Release();
        budget_ = o.budget_;
        bytes_ = o.bytes_;
        o.budget_ = nullptr;
      }
      return *this;
    }
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;
    bool Held() const { return budget_ != nullptr; }
    // Gives back what the share holds beyond bytes (the work turned out to need less).
    void ShrinkTo(int64_t bytes) {
      if (!budget_ || bytes >= bytes_) return;
      budget_->GiveBack(bytes_ - std::max<int64_t>(bytes, 0));
      bytes_ = std::max<int64_t>(bytes, 0);
    }
    void Release() {
      if (budget_) budget_->GiveBack(bytes_);
      budget_ = nullptr;
    }

   private:
    friend class ByteBudget;
    Share(ByteBudget* b, int64_t bytes) : budget_(b), bytes_(bytes) {}
    ByteBudget* budget_ = nullptr;
    int64_t bytes_ = 0;
  };

  // Waits until bytes fit (see above) and takes them. giveUp, when set, is asked every few
  // milliseconds while the wait lasts: true ends the wait with a share that holds nothing (the
  // work is no longer wanted, so it should not wait for memory it will not use).
  Share Take(int64_t bytes, const std::function<bool()>& giveUp = {});
  // Take for work that the system must also have the memory for: besides fitting the budget, the
  // bytes and what the other shares hold (which their work may not have taken from the system yet)
  // must be no more than available() gives, so that two workers cannot both be told there is room
  // for them in memory that holds one. A share that does not fit waits for the others to go; one
  // that does not fit while nothing else is held never will: it is refused with a share that holds
  // nothing and *tooLarge set.
  Share TakeAvailable(int64_t bytes, const std::function<int64_t()>& available, bool* tooLarge,
                      const std::function<bool()>& giveUp = {});

  int64_t Total() const { return total_; }
  // The bytes held now (for tests).
  int64_t Held() const;
  // The most bytes held at once so far (for tests).
  int64_t MostHeld() const;

 private:
  void GiveBack(int64_t bytes);
  // Passes the turn to the next ticket still waiting. m_ held.
  void NextTurn();
  const int64_t total_;
  mutable std::mutex m_;
  std::condition_variable changed_;
  int64_t held_ = 0;
  int64_t mostHeld_ = 0;
  uint64_t nextTicket_ = 0;  // handed to each Take in the order they come
  uint64_t serving_ = 0;     // the ticket whose turn it is
  std::vector<uint64_t> givenUp_;  // tickets whose wait was given up before their turn came
};

// Working sets of this many bytes or more take a share of LargeWorkBudget(); smaller ones (the
// usual camera pictures at the sizes a web page or a printed cell shows) never wait for it.
inline constexpr int64_t kLargeWorkFromBytes = int64_t(64) << 20;

// The program's large working sets at once (a picture decoded whole to be published or printed,
// with what is made of it): half of what the system can give when it is first asked for, and at
// least a gigabyte. A working set larger than all of it is worked alone, so that a run of
// 400-megapixel photographs is made one at a time instead of failing for want of memory.
ByteBudget& LargeWorkBudget();

}  // namespace pipeline
