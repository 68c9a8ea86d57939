// The program's workers run below its user-interface thread (the main thread), and a thread that
// shares its work with helpers never waits for a helper that has not had a core yet.

#include <gtest/gtest.h>

#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/Gate.h"
#include "platform/os/ThreadPriority.h"
#include "platform/pipeline/OrderedPipeline.h"

namespace {

bool OnMainThread() { return ::syscall(SYS_gettid) == ::getpid(); }

// The nice value every worker should have: the main thread's, kWorkerNiceness lower.
int WorkerNiceness() {
  EXPECT_TRUE(OnMainThread());
  return std::min(os::ThisThreadNiceness() + os::kWorkerNiceness, 19);
}

using testing_support::Gate;

TEST(WorkerPriority, TheMainThreadIsNeverLowered) {
  const int before = os::ThisThreadNiceness();
  os::LowerThisThread();
  EXPECT_EQ(os::ThisThreadNiceness(), before);
}

TEST(WorkerPriority, APipelinesWorkRunsBelowTheMainThread) {
  const int expected = WorkerNiceness();
  pipeline::OrderedPipeline<int> work(32, [](int) { return os::ThisThreadNiceness(); });
  for (int i = 0; i < work.Count(); ++i) EXPECT_EQ(work.Take(i), expected) << "item " << i;
}

// What is let go on a worker is destroyed there, lowered, and never on the calling thread; a
// held value that cannot be copied goes the same way.
TEST(WorkerPriority, WhatIsLetGoOnAWorkerIsDestroyedThereLowered) {
  const int expected = WorkerNiceness();
  struct Seen {
    std::mutex m;
    std::condition_variable done;
    bool destroyed = false;
    bool onMain = true;
    int niceness = 0;
  };
  struct Held {
    explicit Held(std::shared_ptr<Seen> s) : seen(std::move(s)) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    std::shared_ptr<Seen> seen;
    ~Held() {
      std::lock_guard<std::mutex> lock(seen->m);
      seen->destroyed = true;
      seen->onMain = OnMainThread();
      seen->niceness = os::ThisThreadNiceness();
      seen->done.notify_all();
    }
  };
  auto seen = std::make_shared<Seen>();
  {
    std::vector<std::unique_ptr<Held>> held;
    held.push_back(std::make_unique<Held>(seen));
    os::LetGoOnWorker(std::move(held));
  }
  std::unique_lock<std::mutex> lock(seen->m);
  ASSERT_TRUE(seen->done.wait_for(lock, std::chrono::minutes(1), [&] { return seen->destroyed; }));
  EXPECT_FALSE(seen->onMain);
  EXPECT_EQ(seen->niceness, expected);
}

TEST(WorkerPriority, AThreadStartedByALoweredWorkerGoesNoLower) {
  const int expected = WorkerNiceness();
  int inner = 0;
  std::thread([&] {
    os::LowerThisThread();
    std::thread([&] {
      os::LowerThisThread();
      inner = os::ThisThreadNiceness();
    }).join();
  }).join();
  EXPECT_EQ(inner, expected);
}

// ---- WorkTogether ---------------------------------------------------------------------------

struct ShareCase {
  int helpers;
  int count;
};
void PrintTo(const ShareCase& c, std::ostream* os) { *os << c.helpers << " helpers, " << c.count << " items"; }

class WorkTogetherCases : public ::testing::TestWithParam<ShareCase> {};

TEST_P(WorkTogetherCases, EveryItemIsWorkedOnceAndTheHelpersRunLowered) {
  const ShareCase c = GetParam();
  const int expected = WorkerNiceness();
  QThreadPool pool;
  pool.setMaxThreadCount(std::max(1, c.helpers));
  std::vector<std::atomic<int>> times(size_t(std::max(0, c.count)));
  std::mutex m;
  std::vector<int> helperNiceness;
  os::WorkTogether(pool, c.helpers, c.count, [&](int i) {
    ++times[size_t(i)];
    if (OnMainThread()) return;
    std::lock_guard<std::mutex> lock(m);
    helperNiceness.push_back(os::ThisThreadNiceness());
  });
  for (size_t i = 0; i < times.size(); ++i) EXPECT_EQ(times[i].load(), 1) << "item " << i;
  for (int n : helperNiceness) EXPECT_EQ(n, expected);
  pool.waitForDone();
}

INSTANTIATE_TEST_SUITE_P(Cases, WorkTogetherCases,
                         ::testing::Values(ShareCase{0, 5}, ShareCase{3, 0}, ShareCase{3, 1}, ShareCase{3, 8},
                                           ShareCase{7, 200}));

// The helpers of a busy machine may get a core long after the caller: the caller works every item
// itself and returns, and the helpers that come later touch nothing.
TEST(WorkTogether, TheCallerDoesNotWaitForHelpersThatHaveNotBegun) {
  QThreadPool pool;
  pool.setMaxThreadCount(1);
  Gate held;
  pool.start([&] { held.Wait(); });  // the pool's one thread, taken
  constexpr int kItems = 8;
  std::atomic<int> worked{0}, onCaller{0};
  Gate returned;
  std::thread caller([&] {
    const auto me = std::this_thread::get_id();
    os::WorkTogether(pool, 3, kItems, [&](int) {
      ++worked;
      if (std::this_thread::get_id() == me) ++onCaller;
    });
    returned.Open();
  });
  const bool inTime = returned.WaitFor(std::chrono::seconds(20));
  held.Open();
  caller.join();
  pool.waitForDone();
  EXPECT_TRUE(inTime) << "the caller waited for helpers that had no thread";
  EXPECT_EQ(onCaller.load(), kItems);
  EXPECT_EQ(worked.load(), kItems) << "a helper that came late worked an item again";
}

TEST(WorkTogether, AFailureReachesTheCallerOnceEveryItemHasEnded) {
  QThreadPool pool;
  pool.setMaxThreadCount(4);
  std::vector<std::atomic<int>> times(64);
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  try {
    os::WorkTogether(pool, 4, 64, [&](int i) {
      ++inside;
      ++times[size_t(i)];
      if (i == 5) {
        --inside;
        throw std::runtime_error("item 5");
      }
      std::this_thread::yield();
      --inside;
    });
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "item 5");
    overlapped = inside.load() != 0;
  }
  EXPECT_FALSE(overlapped) << "an item was still being worked when the call returned";
  for (size_t i = 0; i < times.size(); ++i) EXPECT_LE(times[i].load(), 1) << "item " << i;
  pool.waitForDone();
}

}  // namespace
