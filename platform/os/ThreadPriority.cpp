#include "platform/os/ThreadPriority.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace os {

namespace {
thread_local bool lowered = false;

id_t ThisThreadId() { return id_t(::syscall(SYS_gettid)); }
}  // namespace

bool OnMainThread() { return ThisThreadId() == id_t(::getpid()); }

void LowerThisThread() {
  if (lowered) return;
  lowered = true;
  const id_t self = ThisThreadId();
  const id_t main = id_t(::getpid());
  if (self == main) return;
  // Measured from the main thread, not from this one: a thread started by a lowered worker starts
  // lowered, and must not go lower still.
  errno = 0;
  const int base = ::getpriority(PRIO_PROCESS, main);
  if (base == -1 && errno != 0) return;
  const int target = std::min(base + kWorkerNiceness, 19);
  errno = 0;
  const int now = ::getpriority(PRIO_PROCESS, self);
  if (now == -1 && errno != 0) return;
  if (now < target) (void)::setpriority(PRIO_PROCESS, self, target);
}

int ThisThreadNiceness() {
  errno = 0;
  return ::getpriority(PRIO_PROCESS, ThisThreadId());
}

QThreadPool* NewWorkerPool() {
  auto* p = new QThreadPool();
  p->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
  p->setExpiryTimeout(30000);
  return p;
}

QThreadPool& WorkerPool() {
  static QThreadPool* pool = NewWorkerPool();
  return *pool;
}

void RunLowered(std::function<void()> work) {
  WorkerPool().start([work = std::move(work)] {
    LowerThisThread();
    work();
  });
}

void WorkTogether(QThreadPool& pool, int helpers, int count, const std::function<void(int)>& work) {
  if (count <= 0) return;
  // Shared with the helpers, which may start after this call has returned.
  struct Shared {
    std::atomic<int> next{0};
    std::mutex m;
    std::condition_variable left;
    int inside = 0;       // helpers between entering and leaving
    bool closed = false;  // every item taken: a helper that comes now leaves at once
    std::exception_ptr error;
  };
  auto shared = std::make_shared<Shared>();
  const std::function<void(int)>* job = &work;  // valid while helpers are inside
  const auto take = [count](Shared& s, const std::function<void(int)>& f) {
    for (int i; (i = s.next.fetch_add(1)) < count;) {
      try {
        f(i);
      } catch (...) {
        std::lock_guard<std::mutex> lock(s.m);
        if (!s.error) s.error = std::current_exception();
        s.next.store(count);
      }
    }
  };
  for (int h = 0; h < std::min(helpers, count - 1); ++h) {
    pool.start([shared, job, take] {
      LowerThisThread();
      {
        std::lock_guard<std::mutex> lock(shared->m);
        if (shared->closed) return;
        ++shared->inside;
      }
      take(*shared, *job);
      std::lock_guard<std::mutex> lock(shared->m);
      --shared->inside;
      shared->left.notify_all();
    });
  }
  take(*shared, work);
  std::unique_lock<std::mutex> lock(shared->m);
  shared->closed = true;
  shared->left.wait(lock, [&] { return shared->inside == 0; });
  if (shared->error) std::rethrow_exception(shared->error);
}

}  // namespace os
