#pragma once
// An ordered work-ahead pipeline: the items of a list are worked on every core, at most a fixed
// number of items ahead of a consumer that takes their results strictly in list order, usually
// the user-interface loop with its own status, progress, questions and cancel.
//
// - Each item is worked at most once, by one worker, in increasing index order; an item the
//   consumer has passed over (taken a later one, or skipped) is not started any more.
// - Workers start an item only while it lies in the window [next to take, next to take + ahead),
//   so a consumer that waits on a question does not let them run through the whole list.
// - A failure (exception) of one item's work is kept for that item and rethrown by Take for it
//   alone; the other items go on.
// - Cancel (and the destructor) returns at once: results not taken are destroyed, nothing more
//   is started, and a work already running finishes on its worker, which then destroys its
//   result. The workers hold the pipeline's state, never its owner, so an owner may be destroyed
//   while work runs; the work function must not reach back into the owner either.
//
// A result type with a destructor that releases something (a staged file, memory) is released
// exactly once, whether it is taken, passed over or cancelled.
//
// A pipeline is batch work (os::BatchWork) until its last work has ended: the memory its workers
// free stays with them for their next items, and is given back once no batch is under way.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/os/Memory.h"

namespace pipeline {

// Thrown by Take once the pipeline is cancelled, or when its wait is given up.
class Cancelled : public std::runtime_error {
 public:
  Cancelled() : std::runtime_error("cancelled") {}
};

// What a thread waiting on the workers (Take, WaitForWorkers) runs on its own side as the wait
// begins and then every kWaitSliceMs while it lasts: the user-interface thread lets its window
// events run there, so that one slow item (a panorama, a slow disk) does not freeze the windows
// or hold back Esc and Cancel. For Take it answers whether to go on waiting; false gives the wait up.
using WhileWaiting = std::function<bool()>;
// Short beside the pace at which the user-interface thread lets events run, so that a wait
// delays them by no more than this.
constexpr int kWaitSliceMs = 5;

namespace detail {
// Runs task on a thread of the process-wide worker pool. The pool never queues a task behind a
// busy thread (a work blocked on a slow disk does not hold up another pipeline); its threads are
// joined when the program ends.
void RunOnWorker(std::function<void()> task);
// Runs the hook set for tests, if any, on a worker just before it starts an item's work.
void BeforeWork();
}  // namespace detail

// Tests hold the workers with this: `hook` runs on each worker just before it starts an item's
// work (a slow file, made to order); an empty function removes it.
void SetBeforeWorkForTesting(std::function<void()> hook);

// One worker per core this process may use.
int IdealThreads();

// Ends the workers of every pipeline, for the end of the program: the items not started are
// dropped, and the ones running (an item of a cancelled pipeline goes on until its work ends) are
// waited for. Their work may use what the application holds, its fonts among them, so the
// application object calls this before it goes. No item runs from then on.
void EndWorkers();

// The window for light items (a file's header or EXIF record, read for a row of a list): wide
// enough that the workers, woken once half of it is free, each take several items per wake.
constexpr int kLightItemsAhead = 64;
// The window for the light items of a list whose loop also fills and paints a grid of thousands of
// rows: wide enough that the workers read on through the loop's pauses (a paint of the grid, a fit
// of its columns) instead of waiting for it, and are woken once per half of it.
constexpr int kListItemsAhead = 8 * kLightItemsAhead;

template <class R>
class OrderedPipeline {
 public:
  using Work = std::function<R(int index)>;

  // count items; work(i) makes item i's result on a worker thread (it may throw). threads: the
  // most items worked at once, 0 for one per core. ahead: the window's size counted from the
  // next item to take (at least 1), 0 for twice the threads.
  OrderedPipeline(int count, Work work, int threads = 0, int ahead = 0)
      : state_(std::make_shared<State>()) {
    State& s = *state_;
    s.work = std::move(work);
    s.threads = threads > 0 ? threads : IdealThreads();
    s.ahead = ahead > 0 ? ahead : 2 * s.threads;
    s.items.resize(size_t(count > 0 ? count : 0));
    // The first workers are woken after the lock is released: each one wakes wanting it, and
    // on a busy machine a waker holding it may be put aside while they wait for it.
    int loops = 0;
    {
      std::lock_guard<std::mutex> lock(s.m);
      loops = s.Claimable();
    }
    s.StartLoops(loops);
  }
  ~OrderedPipeline() { Cancel(); }
  OrderedPipeline(const OrderedPipeline&) = delete;
  OrderedPipeline& operator=(const OrderedPipeline&) = delete;

  int Count() const { return int(state_->items.size()); }

  // Item i's result, waiting for its work; the items before i not taken yet are given up.
  // Rethrows the item's own exception. Throws Cancelled once cancelled (also while waiting) and
  // std::out_of_range for an index already passed or outside the list. While it waits,
  // whileWaiting runs on the calling thread (see WhileWaiting); when it answers false, Take throws
  // Cancelled and item i stays to be taken or given up.
  R Take(int i, const WhileWaiting& whileWaiting = {}) {
    State& s = *state_;
    std::vector<Slot> dropped;  // destroyed after the lock is released
    std::unique_lock<std::mutex> lock(s.m);
    if (s.cancelled) throw Cancelled();
    if (i < s.consumer || i >= int(s.items.size())) throw std::out_of_range("item already taken or outside the list");
    s.PassOver(i, &dropped);
    Slot& slot = s.items[size_t(i)];
    const auto settled = [&] { return s.cancelled || slot.phase == Phase::Ready; };
    s.awaited = i;
    if (whileWaiting) {
      // As the wait begins too: a loop whose every wait is shorter than a slice still lets its
      // events run when they are due.
      while (!settled()) {
        lock.unlock();
        const bool goOn = whileWaiting();
        lock.lock();
        if (!goOn && !settled()) {
          s.awaited = -1;
          throw Cancelled();
        }
        s.done.wait_for(lock, std::chrono::milliseconds(kWaitSliceMs), settled);
      }
    } else {
      s.done.wait(lock, settled);
    }
    s.awaited = -1;
    if (s.cancelled) throw Cancelled();
    s.consumer = i + 1;
    s.Feed();
    Slot taken(std::move(slot));
    slot.Clear(Phase::Gone);
    lock.unlock();
    dropped.clear();
    if (taken.error) std::rethrow_exception(taken.error);
    return std::move(*taken.result);
  }

  // Gives up item i and every item before it not taken yet, without waiting: their results are
  // destroyed, and a work still running destroys its own when it ends.
  void Skip(int i) {
    State& s = *state_;
    std::vector<Slot> dropped;
    {
      std::lock_guard<std::mutex> lock(s.m);
      if (s.cancelled || i < s.consumer || i >= int(s.items.size())) return;
      s.PassOver(i + 1, &dropped);
    }
  }

  // Stops at once (see above). Take throws Cancelled from now on.
  void Cancel() {
    State& s = *state_;
    std::vector<Slot> dropped;
    {
      std::lock_guard<std::mutex> lock(s.m);
      if (s.cancelled) return;
      s.cancelled = true;
      s.PassOver(int(s.items.size()), &dropped);
      s.done.notify_all();
    }
  }

  bool IsCancelled() const {
    std::lock_guard<std::mutex> lock(state_->m);
    return state_->cancelled;
  }

  // Waits until no work of this pipeline runs any more (after Cancel: until the running ones
  // have ended and destroyed their results). For an owner that must know its items' side
  // effects are over; a plain Cancel never waits. whileWaiting runs as in Take, but the wait
  // lasts until the workers have ended whatever it answers.
  void WaitForWorkers(const WhileWaiting& whileWaiting = {}) {
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.m);
    const auto ended = [&] { return s.workers == 0; };
    if (!whileWaiting) {
      s.done.wait(lock, ended);
      return;
    }
    while (!ended()) {
      lock.unlock();
      (void)whileWaiting();
      lock.lock();
      s.done.wait_for(lock, std::chrono::milliseconds(kWaitSliceMs), ended);
    }
  }

  // Calls visit(i, result) for every result made and not taken yet, under the pipeline's lock
  // (visit must be short and must not call the pipeline).
  void VisitReady(const std::function<void(int, const R&)>& visit) const {
    std::lock_guard<std::mutex> lock(state_->m);
    for (size_t i = 0; i < state_->items.size(); ++i) {
      const Slot& slot = state_->items[i];
      if (slot.phase == Phase::Ready && slot.result) visit(int(i), *slot.result);
    }
  }

 private:
  enum class Phase { Waiting, Running, Ready, Gone };
  struct Slot {
    Slot() = default;
    explicit Slot(Phase p) : phase(p) {}
    Slot(Slot&&) = default;
    Phase phase = Phase::Waiting;
    std::optional<R> result;
    std::exception_ptr error;
    // (R need not be assignable, only movable.)
    void Clear(Phase p) {
      phase = p;
      result.reset();
      error = nullptr;
    }
  };

  struct State : std::enable_shared_from_this<State> {
    // Destroyed with the state, after the owner and every worker have let it go.
    os::BatchWork batch;
    Work work;
    int threads = 1;
    int ahead = 1;
    mutable std::mutex m;
    std::condition_variable done;  // the item awaited settled, a worker ended, or cancelled
    std::vector<Slot> items;
    int awaited = -1;   // the item the consumer waits for, or -1
    int consumer = 0;   // the next item the consumer may take
    int nextStart = 0;  // the next item a worker may start
    int workers = 0;    // worker loops started and not ended
    bool cancelled = false;

    // The next item a worker may start, or -1. Called with m held.
    int Claim() {
      if (cancelled) return -1;
      if (nextStart < consumer) nextStart = consumer;
      const int limit = std::min<int>(int(items.size()), consumer + std::max(1, ahead));
      if (nextStart >= limit) return -1;
      const int i = nextStart++;
      items[size_t(i)].phase = Phase::Running;
      return i;
    }

    // Starts worker loops while there are items in the window and room for them. m held.
    // A worker that finds the window full ends; a consumer faster than one item's work would
    // otherwise start a worker, and wake a thread, for each item it takes. So, in a window of
    // many items per thread (light items: a file's header or record), workers start again once
    // half the window is free, each then taking several items per wake, and at once when the
    // consumer's next item is not started yet or the window reaches the end of the list. A
    // narrower window starts a worker for every item that comes into it.
    void Feed() { StartLoops(Claimable()); }

    // Counts the worker loops Feed would start as started and returns their number. m held.
    int Claimable() {
      if (cancelled) return 0;
      const int first = std::max(nextStart, consumer);
      const int limit = std::min<int>(int(items.size()), consumer + std::max(1, ahead));
      int waiting = limit - first;
      const int batch = ahead >= 4 * threads ? ahead / 2 : 1;
      if (waiting < batch && first > consumer && limit < int(items.size())) return 0;
      int loops = 0;
      while (workers < threads && waiting-- > 0) {
        ++workers;
        ++loops;
      }
      return loops;
    }

    // Starts loops counted by Claimable, with or without m held. The caller wakes one thread,
    // which wakes the others before it starts working: on a busy machine each wake may put the
    // waker aside for a while, and the consumer (the user-interface loop) should not pay that
    // once per worker.
    void StartLoops(int loops) {
      if (loops <= 0) return;
      std::shared_ptr<State> self = this->shared_from_this();
      detail::RunOnWorker([self, loops] {
        for (int k = 1; k < loops; ++k) detail::RunOnWorker([self] { self->Loop(); });
        self->Loop();
      });
    }

    // Gives up every item before `until` not taken yet; their results move to *dropped. m held.
    void PassOver(int until, std::vector<Slot>* dropped) {
      for (int j = consumer; j < until; ++j) {
        Slot& slot = items[size_t(j)];
        if (slot.phase == Phase::Ready) dropped->push_back(std::move(slot));
        slot.Clear(slot.phase == Phase::Running ? Phase::Running : Phase::Gone);
      }
      if (until > consumer) consumer = until;
      Feed();
    }

    // The consumer is woken only for the item it waits for (items settle out of order, and each
    // needless wake takes a core from the workers), once the lock is free for it to take.
    void Loop() {
      os::MarkThreadHeapForGiveBack();
      std::unique_lock<std::mutex> lock(m);
      bool wake = false;
      for (;;) {
        const int i = Claim();
        if (i < 0) break;
        lock.unlock();
        if (wake) done.notify_all();
        wake = false;
        std::optional<R> result;
        std::exception_ptr error;
        try {
          detail::BeforeWork();
          result.emplace(work(i));
        } catch (...) {
          error = std::current_exception();
        }
        lock.lock();
        Slot& slot = items[size_t(i)];
        if (cancelled || i < consumer) {
          // Passed over while it ran: nobody takes it, so it is released here.
          slot.phase = Phase::Gone;
          lock.unlock();
          result.reset();
          error = nullptr;
          lock.lock();
        } else {
          slot.phase = Phase::Ready;
          if (result) slot.result.emplace(std::move(*result));
          slot.error = error;
          wake = i == awaited;
        }
      }
      --workers;
      lock.unlock();
      done.notify_all();
    }
  };

  std::shared_ptr<State> state_;
};

}  // namespace pipeline
