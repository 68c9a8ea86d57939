// The ordered work-ahead pipeline: results in list order whatever the workers' timing, each item
// worked once and only inside the window, a failure kept to its own item, and a cancel that
// neither waits for blocked work nor leaves a result unreleased. Plain C++ only, so the same
// tests also run under ThreadSanitizer (`make tsan`).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/Gate.h"
#include "platform/pipeline/OrderedPipeline.h"

namespace {

using pipeline::OrderedPipeline;

using testing_support::Gate;

// Counts what the workers did, and the results still alive.
struct Ledger {
  std::mutex m;
  std::condition_variable cv;
  std::vector<int> started;  // every item a worker began, in the order begun
  int alive = 0;
  int released = 0;

  void Start(int i) {
    std::lock_guard<std::mutex> lock(m);
    started.push_back(i);
    cv.notify_all();
  }
  std::vector<int> Started() {
    std::lock_guard<std::mutex> lock(m);
    return started;
  }
  int Alive() {
    std::lock_guard<std::mutex> lock(m);
    return alive;
  }
  // Waits (bounded, so a fault fails instead of hanging) until pred holds.
  template <class P>
  bool WaitFor(P pred) {
    std::unique_lock<std::mutex> lock(m);
    return cv.wait_for(lock, std::chrono::seconds(20), pred);
  }
};

// A result that tells the ledger when it is released; moves hand the duty on.
class Result {
 public:
  Result(Ledger* ledger, int value) : ledger_(ledger), value_(value) {
    std::lock_guard<std::mutex> lock(ledger_->m);
    ++ledger_->alive;
  }
  Result(Result&& o) noexcept : ledger_(std::exchange(o.ledger_, nullptr)), value_(o.value_) {}
  Result& operator=(Result&&) = delete;
  ~Result() {
    if (!ledger_) return;
    std::lock_guard<std::mutex> lock(ledger_->m);
    --ledger_->alive;
    ++ledger_->released;
    ledger_->cv.notify_all();
  }
  int Value() const { return value_; }

 private:
  Ledger* ledger_;
  int value_;
};

TEST(OrderedPipeline, KeepsListOrderUnderRandomWorkerDelaysAndWorksEachItemOnceInsideTheWindow) {
  struct Case {
    int count, threads, ahead;
  } cases[] = {{300, 4, 6}, {120, 8, 2}, {60, 1, 1}, {80, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.threads) + " threads, ahead " + std::to_string(c.ahead));
    const int window = c.ahead > 0 ? c.ahead : 2 * c.threads;
    Ledger ledger;
    std::atomic<int> taken{0};
    std::atomic<int> outsideWindow{-1};
    {
      OrderedPipeline<Result> p(
          c.count,
          [&](int i) {
            // The consumer's count lags its own position by at most the one item being taken.
            if (i > taken.load() + window) outsideWindow = i;
            ledger.Start(i);
            thread_local std::mt19937 random(std::random_device{}());
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 1500));
            return Result(&ledger, i * 7);
          },
          c.threads, c.ahead);
      for (int i = 0; i < c.count; ++i) {
        EXPECT_EQ(p.Take(i).Value(), i * 7);
        ++taken;
      }
    }
    EXPECT_EQ(outsideWindow.load(), -1);
    std::vector<int> started = ledger.Started();
    std::sort(started.begin(), started.end());
    std::vector<int> each(size_t(c.count));
    for (int i = 0; i < c.count; ++i) each[size_t(i)] = i;
    EXPECT_EQ(started, each);  // every item once, none twice
    EXPECT_EQ(ledger.Alive(), 0);
  }
}

TEST(OrderedPipeline, AnExceptionReachesTheConsumerAtItsOwnItemOnly) {
  Ledger ledger;
  OrderedPipeline<Result> p(
      8,
      [&](int i) -> Result {
        if (i == 2) throw std::runtime_error("item two is damaged");
        if (i == 5) throw 42;
        return Result(&ledger, i);
      },
      3, 4);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    if (i == 2) {
      try {
        p.Take(i);
        ADD_FAILURE() << "no exception";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "item two is damaged");
      }
    } else if (i == 5) {
      EXPECT_THROW(p.Take(i), int);
    } else {
      EXPECT_EQ(p.Take(i).Value(), i);
    }
  }
  EXPECT_THROW(p.Take(3), std::out_of_range);  // already passed
}

TEST(OrderedPipeline, PassedOverItemsAreNotWorkedAndTheirResultsAreReleased) {
  Ledger ledger;
  Gate first;
  {
    OrderedPipeline<Result> p(
        10,
        [&](int i) {
          ledger.Start(i);
          if (i == 0) first.Wait();
          return Result(&ledger, i);
        },
        1, 2);
    ASSERT_TRUE(ledger.WaitFor([&] { return !ledger.started.empty(); }));
    p.Skip(3);  // 0 is running; 1..3 are given up before any worker reaches them
    first.Open();
    EXPECT_EQ(p.Take(4).Value(), 4);
    p.Skip(5);
    EXPECT_EQ(p.Take(7).Value(), 7);  // 6 is given up by taking a later one
    EXPECT_EQ(p.Take(8).Value(), 8);
    // Work may still run on item 9; the ledger must outlive it.
    p.Cancel();
    p.WaitForWorkers();
  }
  EXPECT_EQ(ledger.Alive(), 0);
  for (int i : ledger.Started()) EXPECT_TRUE(i == 0 || i >= 4) << "worked after it was given up: " << i;
}

TEST(OrderedPipeline, CancelReturnsWithoutWaitingForBlockedWorkAndNothingMoreStarts) {
  Ledger ledger;
  Gate gate;
  auto p = std::make_unique<OrderedPipeline<Result>>(
      50,
      [&](int i) {
        ledger.Start(i);
        if (i == 1) gate.Wait();  // a read that hangs
        return Result(&ledger, i);
      },
      2, 4);
  EXPECT_EQ(p->Take(0).Value(), 0);
  // The window [1, 5) is full: 1 blocks on one worker, 2..4 are made by the other, which then
  // has nothing more to start.
  ASSERT_TRUE(ledger.WaitFor([&] { return ledger.started.size() == 5 && ledger.alive == 3; }));

  // The consumer waits for the blocked item on its own thread; the cancel wakes it.
  std::atomic<bool> threwCancelled{false};
  std::thread consumer([&] {
    try {
      p->Take(1);
    } catch (const pipeline::Cancelled&) {
      threwCancelled = true;
    }
  });
  p->Cancel();
  consumer.join();
  EXPECT_TRUE(threwCancelled.load());
  // Item 1 still blocks, yet every result made ahead is released already.
  EXPECT_EQ(ledger.Alive(), 0);
  EXPECT_THROW(p->Take(2), pipeline::Cancelled);
  // The owner goes while its work is still blocked.
  p.reset();
  const std::vector<int> before = ledger.Started();
  gate.Open();
  // The blocked work ends on its worker and releases its own result; nothing further starts.
  ASSERT_TRUE(ledger.WaitFor([&] { return ledger.released == int(before.size()) && ledger.alive == 0; }));
  EXPECT_EQ(ledger.Started(), before);
}

// The workers run below the consumer (the user-interface thread): a worker in the middle of an
// item holds nothing the consumer takes, so taking, looking at and skipping the other items never
// waits for that work.
TEST(OrderedPipeline, AWorkerStalledInsideAnItemHoldsNothingTheConsumerWaitsFor) {
  Ledger ledger;
  Gate gate;
  OrderedPipeline<Result> p(
      8,
      [&](int i) {
        ledger.Start(i);
        if (i == 1) gate.Wait();  // stalled in the middle of its work
        return Result(&ledger, i);
      },
      2, 4);
  ASSERT_TRUE(ledger.WaitFor([&] { return ledger.started.size() == 4 && ledger.alive == 3; }));
  Gate returned;
  std::vector<int> taken, seen;
  std::thread consumer([&] {
    p.VisitReady([&](int i, const Result&) { seen.push_back(i); });
    taken.push_back(p.Take(0).Value());
    taken.push_back(p.Take(2).Value());  // passes the stalled item over
    p.Skip(3);
    (void)p.IsCancelled();
    returned.Open();
  });
  const bool inTime = returned.WaitFor(std::chrono::seconds(20));
  gate.Open();
  consumer.join();
  EXPECT_TRUE(inTime) << "the consumer waited for the stalled work";
  EXPECT_EQ(taken, (std::vector<int>{0, 2}));
  EXPECT_EQ(seen, (std::vector<int>{0, 2, 3}));
  p.Cancel();
  p.WaitForWorkers();
  EXPECT_EQ(ledger.Alive(), 0);
}

TEST(OrderedPipeline, TheConsumersOwnWorkRunsWhileItWaits) {
  Ledger ledger;
  Gate gate;
  OrderedPipeline<Result> p(
      2,
      [&](int i) {
        if (i == 0) gate.Wait();
        return Result(&ledger, i);
      },
      1, 1);
  int calls = 0;
  // The item is released only by the consumer's own callback, so the take ends only if the
  // callback runs while it waits.
  EXPECT_EQ(p.Take(0, [&] {
               if (++calls == 3) gate.Open();
               return true;
             }).Value(),
            0);
  EXPECT_GE(calls, 3);
  EXPECT_EQ(p.Take(1).Value(), 1);
}

// A consumer that gives its wait up (the user cancelled while a slow item was worked) gets
// Cancelled at once, while the item is still being worked; the item stays to be taken, and
// WaitForWorkers runs the consumer's callback until the work has ended, whatever it answers.
TEST(OrderedPipeline, AWaitGivenUpEndsAtOnceAndLeavesTheItemToTake) {
  Ledger ledger;
  Gate first, second;
  OrderedPipeline<Result> p(
      2,
      [&](int i) {
        ledger.Start(i);
        (i == 0 ? first : second).Wait();
        return Result(&ledger, i);
      },
      1, 2);
  // Being worked before the wait (a lowered worker on a loaded machine may get a core late).
  ASSERT_TRUE(ledger.WaitFor([&] { return ledger.started.size() == 1; }));
  int calls = 0;
  EXPECT_THROW(p.Take(0, [&] { return ++calls < 3; }), pipeline::Cancelled);
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(p.IsCancelled());
  EXPECT_EQ(ledger.Started(), std::vector<int>{0});  // still being worked: nothing waited for it
  calls = 0;
  EXPECT_EQ(p.Take(0, [&] {
               if (++calls == 2) first.Open();
               return true;
             }).Value(),
            0);
  // Item 1 is being worked when the pipeline stops; the wait for it runs the callback until it
  // has ended, whatever the callback answers.
  ASSERT_TRUE(ledger.WaitFor([&] { return ledger.started.size() == 2; }));
  p.Cancel();
  int waits = 0;
  p.WaitForWorkers([&] {
    if (++waits == 2) second.Open();
    return false;
  });
  EXPECT_GE(waits, 2);
  EXPECT_EQ(ledger.Alive(), 0);
}

TEST(OrderedPipeline, WaitForWorkersReturnsOnceRunningWorkHasReleasedItsResult) {
  Ledger ledger;
  Gate gate;
  OrderedPipeline<Result> p(
      4,
      [&](int i) {
        ledger.Start(i);
        gate.Wait();
        return Result(&ledger, i);
      },
      2, 2);
  ASSERT_TRUE(ledger.WaitFor([&] { return ledger.started.size() == 2; }));
  p.Cancel();
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gate.Open();
  });
  p.WaitForWorkers();
  EXPECT_EQ(ledger.Alive(), 0);
  {
    std::lock_guard<std::mutex> lock(ledger.m);
    EXPECT_EQ(ledger.released, 2);
  }
  opener.join();
}

}  // namespace

// The end of the program: an item of a cancelled pipeline still at work is waited for (its work
// may use what the application holds), the items not started never run, and nothing runs after.
TEST(OrderedPipelineEnd, EndWorkersWaitsForTheItemsAtWorkAndDropsTheRest) {
  Gate started, letGo;
  std::atomic<int> begun{0}, ended{0};
  {
    OrderedPipeline<int> p(
        64,
        [&](int i) {
          ++begun;
          if (i == 0) {
            started.Open();
            letGo.Wait();
          }
          ++ended;
          return i;
        },
        1, 64);
    ASSERT_TRUE(started.WaitFor(std::chrono::seconds(20)));
    p.Cancel();  // item 0 goes on; its pipeline is gone once this block ends
  }
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    letGo.Open();
  });
  pipeline::EndWorkers();
  EXPECT_EQ(ended.load(), begun.load()) << "EndWorkers returned while an item was still at work";
  EXPECT_EQ(begun.load(), 1) << "items after the cancel ran";
  opener.join();
  // A pipeline made afterwards has no worker to run its items.
  OrderedPipeline<int> after(4, [&](int i) {
    ++begun;
    return i;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(begun.load(), 1);
  after.Cancel();
}
