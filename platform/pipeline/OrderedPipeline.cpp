#include "platform/pipeline/OrderedPipeline.h"

#include <atomic>
#include <deque>
#include <memory>
#include <sched.h>
#include <thread>

#include "platform/os/ThreadPriority.h"

namespace pipeline {
namespace detail {

namespace {

// The worker threads of every pipeline. A task goes to an idle thread, or to a new one when all
// are busy, so tasks never wait behind each other here (each pipeline bounds its own workers).
// Idle threads stay for the next task; at the end of the program the tasks running finish, the
// ones not started are dropped and every thread is joined.
// The threads run below the user-interface thread (os::LowerThisThread). They hold this pool's
// lock and a pipeline's only for steps of constant time (taking a task, claiming an item, putting
// its result in its slot), never across a task or an item's work, so that the consumer's Take,
// Skip and Cancel wait for a worker only where Take waits for its own item's result.
class WorkerPool {
 public:
  ~WorkerPool() { Stop(); }

  // The tasks not started are dropped, the running ones finish, and every thread is joined; no
  // task runs from then on.
  void Stop() {
    std::deque<std::function<void()>> dropped;
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> lock(m_);
      stopping_ = true;
      dropped.swap(tasks_);
      threads.swap(threads_);
      wake_.notify_all();
    }
    dropped.clear();
    for (std::thread& t : threads) t.join();
  }

  void Run(std::function<void()> task) {
    std::unique_lock<std::mutex> lock(m_);
    if (stopping_) return;
    tasks_.push_back(std::move(task));
    if (idle_ + starting_ >= int(tasks_.size())) {
      // Woken after the lock is released, the thread finds it free.
      lock.unlock();
      wake_.notify_one();
      return;
    }
    // Started outside the lock, which the user-interface thread takes to hand work over: the
    // caller may be a lowered worker, and a thread's start is a system call it could be put
    // aside in.
    ++starting_;
    lock.unlock();
    std::thread thread([this] { Loop(); });
    lock.lock();
    if (stopping_) {
      lock.unlock();
      thread.join();
      return;
    }
    threads_.push_back(std::move(thread));
  }

 private:
  void Loop() {
    os::LowerThisThread();
    std::unique_lock<std::mutex> lock(m_);
    --starting_;
    for (;;) {
      ++idle_;
      wake_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
      --idle_;
      if (tasks_.empty()) return;  // stopping
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      task = nullptr;  // what the task holds is released before the thread waits again
      lock.lock();
    }
  }

  std::mutex m_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::thread> threads_;
  int idle_ = 0;
  int starting_ = 0;  // threads started for a task that have not begun to look for one
  bool stopping_ = false;
};

WorkerPool& Pool() {
  static WorkerPool pool;
  return pool;
}

}  // namespace

void RunOnWorker(std::function<void()> task) { Pool().Run(std::move(task)); }

namespace {
std::atomic<bool> g_hooked{false};
std::mutex g_hookMutex;
std::shared_ptr<const std::function<void()>> g_hook;
}  // namespace

void BeforeWork() {
  if (!g_hooked.load(std::memory_order_acquire)) return;
  std::shared_ptr<const std::function<void()>> hook;
  {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    hook = g_hook;
  }
  if (hook && *hook) (*hook)();
}

}  // namespace detail

void SetBeforeWorkForTesting(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(detail::g_hookMutex);
  detail::g_hooked.store(bool(hook), std::memory_order_release);
  detail::g_hook = hook ? std::make_shared<const std::function<void()>>(std::move(hook)) : nullptr;
}

int IdealThreads() {
  // The cores this process may run on, which a container or taskset may hold below the machine's.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, int(std::thread::hardware_concurrency()));
}

void EndWorkers() { detail::Pool().Stop(); }

}  // namespace pipeline
