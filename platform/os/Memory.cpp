#include "platform/os/Memory.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace os {

namespace {

constexpr int kKeepUpTo = 128 * 1024 * 1024;
// A mark is freed to reach its heap: the allocator looks at the heap's free top only when a
// block of 64 kB or more is freed there. Below 128 kB, so that it comes from the heap even where
// the allocator's own policy would give larger blocks mappings of their own.
constexpr size_t kMark = 96 * 1024;

// How long what the last batch freed waits before it is given back: a batch that follows at once
// (the next folder of a shoot turned) finds its workers' memory in place instead of faulting it
// all in again, which costs it a large part of its time where page faults are dear.
constexpr auto kGrace = std::chrono::seconds(5);

struct Batches {
  std::mutex m;
  std::condition_variable ended;
  std::condition_variable wake;  // for the give-back: a batch ended or began
  int running = 0;
  bool pending = false;  // the last batch has ended and its memory is not given back yet
  bool giver = false;    // the thread that gives it back is started
  bool givingBack = false;  // a give-back is under way, outside m
  std::chrono::steady_clock::time_point due;
  std::atomic<unsigned> generation{0};  // counts the give-backs; a thread marks its heap once in each
  std::vector<void*> marks;  // a block in the heap of each thread that worked since the last
  bool keeping = false;      // KeepLargeBuffersInHeap was called
  std::vector<void (*)()> caches;  // what AddBatchCache registered
};

Batches& State() {
  static Batches* b = new Batches;  // used by worker threads up to the program's very end
  return *b;
}

thread_local unsigned markedGeneration = ~0u;

void GiveBack(std::unique_lock<std::mutex>& lock, Batches& b);

// Gives back what the last batch freed once the grace has passed without a new batch. This
// thread keeps the program's priority: the give-back holds each heap's own lock while it returns
// that heap's pages, the main thread's heap among them, and a lowered thread would keep the
// user-interface thread waiting there for a core.
void GiveBackWhenDue() {
  Batches& b = State();
  std::unique_lock<std::mutex> lock(b.m);
  for (;;) {
    b.wake.wait(lock, [&] { return b.pending && b.running == 0; });
    if (b.wake.wait_until(lock, b.due, [&] { return !b.pending || b.running > 0; })) continue;
    if (std::chrono::steady_clock::now() < b.due) continue;  // a later batch ended meanwhile
    GiveBack(lock, b);
  }
}

// Called and returns with m held, which it lets go while the memory goes back: a batch that
// begins meanwhile (the user-interface thread starts one) does not wait for that.
void GiveBack(std::unique_lock<std::mutex>& lock, Batches& b) {
  b.pending = false;
  ++b.generation;
  std::vector<void*> marks;
  marks.swap(b.marks);
  const bool keeping = b.keeping;
  const std::vector<void (*)()> caches = b.caches;
  b.givingBack = true;
  lock.unlock();
  for (void (*giveBack)() : caches) giveBack();
  // While the threshold is low, freeing a mark gives its heap's free top back (without the
  // policy the allocator gives tops back by itself); the free blocks inside the heaps, and the
  // main heap's top, go back through malloc_trim.
  if (keeping) ::mallopt(M_TRIM_THRESHOLD, 0);
  for (void* p : marks) std::free(p);
  marks.clear();
  ::malloc_trim(0);
  if (keeping) ::mallopt(M_TRIM_THRESHOLD, kKeepUpTo);
  lock.lock();
  b.givingBack = false;
  b.ended.notify_all();
}

}  // namespace

void KeepLargeBuffersInHeap() {
  static std::once_flag once;
  std::call_once(once, [] {
    Batches& b = State();
    std::lock_guard<std::mutex> lock(b.m);
    b.keeping = true;
    ::mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, kKeepUpTo);
  });
}

BatchWork::BatchWork() {
  Batches& b = State();
  std::lock_guard<std::mutex> lock(b.m);
  ++b.running;
  if (!b.giver) {
    b.giver = true;
    // Started by the thread that begins a batch, not by the worker that may end it last, so that
    // it has the program's priority (a thread starts at its maker's). It waits on the state,
    // which is never destroyed, to the program's very end.
    std::thread(GiveBackWhenDue).detach();
  }
  b.wake.notify_all();
}

BatchWork::~BatchWork() {
  Batches& b = State();
  std::lock_guard<std::mutex> lock(b.m);
  if (--b.running > 0) return;
  b.pending = true;
  b.due = std::chrono::steady_clock::now() + kGrace;
  b.wake.notify_all();
  b.ended.notify_all();
}

void MarkThreadHeapForGiveBack() {
  Batches& b = State();
  if (markedGeneration == b.generation.load(std::memory_order_relaxed)) return;
  // Allocated by this thread, so from its own heap, and before the lock is taken: a worker holds
  // it only for a step of constant time. Kept until the next give-back.
  void* p = std::malloc(kMark);
  if (!p) return;
  {
    std::lock_guard<std::mutex> lock(b.m);
    if (markedGeneration != b.generation) {
      b.marks.push_back(p);
      markedGeneration = b.generation;
      p = nullptr;
    }
  }
  std::free(p);
}

void AddBatchCache(void (*giveBack)()) {
  Batches& b = State();
  std::lock_guard<std::mutex> lock(b.m);
  b.caches.push_back(giveBack);
}

bool BatchWorkRunning() {
  Batches& b = State();
  std::lock_guard<std::mutex> lock(b.m);
  return b.running > 0;
}

void WaitForBatchWorkToEnd() {
  Batches& b = State();
  std::unique_lock<std::mutex> lock(b.m);
  b.ended.wait(lock, [&] { return b.running == 0 && !b.givingBack; });
  if (b.pending) GiveBack(lock, b);
}

void WaitForGiveBack() {
  Batches& b = State();
  std::unique_lock<std::mutex> lock(b.m);
  b.ended.wait(lock, [&] { return b.running == 0 && !b.pending && !b.givingBack; });
}

namespace {

std::atomic<int64_t> availableForTests{-1};

// The value of a "Name:   123 kB" line of a /proc file, in bytes; -1 when it has none.
int64_t KilobytesField(const char* file, const char* name) {
  std::FILE* f = std::fopen(file, "re");
  if (!f) return -1;
  char line[256];
  int64_t value = -1;
  const size_t n = std::strlen(name);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, name, n) == 0 && line[n] == ':') {
      long long kb = 0;
      if (std::sscanf(line + n + 1, "%lld", &kb) == 1) value = int64_t(kb) * 1024;
      break;
    }
  }
  std::fclose(f);
  return value;
}

// A number held alone in a file (a control group's limit or use); -1 when it holds none ("max").
int64_t NumberIn(const std::string& file) {
  std::FILE* f = std::fopen(file.c_str(), "re");
  if (!f) return -1;
  long long v = -1;
  if (std::fscanf(f, "%lld", &v) != 1) v = -1;
  std::fclose(f);
  return v;
}

// The whole text of a small file; empty when it cannot be read.
std::string TextOf(const char* file) {
  std::string text;
  std::FILE* f = std::fopen(file, "re");
  if (!f) return text;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  return text;
}

}  // namespace

int64_t GroupHeadroom(const std::string& groups, const std::string& root) {
  int64_t headroom = std::numeric_limits<int64_t>::max();
  // The group of this process, and every group above it: each one's limit bounds all below it.
  const auto walk = [&](std::string dir, const char* limitName, const char* useName) {
    for (;;) {
      const int64_t limit = NumberIn(dir + '/' + limitName), use = NumberIn(dir + '/' + useName);
      if (limit >= 0 && use >= 0) headroom = std::min(headroom, std::max<int64_t>(0, limit - use));
      const size_t slash = dir.rfind('/');
      if (slash == std::string::npos || slash < root.size()) break;
      dir.erase(slash);
    }
  };
  // "id:controllers:path" a line: "0::path" under the unified hierarchy, "N:memory:path" (among
  // other controllers) under the first one, which says "no limit" with a huge number.
  size_t at = 0;
  while (at < groups.size()) {
    size_t end = groups.find('\n', at);
    if (end == std::string::npos) end = groups.size();
    const std::string line = groups.substr(at, end - at);
    at = end + 1;
    const size_t first = line.find(':'), second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    std::string path = line.substr(second + 1);
    // A path that climbs out of the hierarchy (a group outside this process's namespace) is not
    // followed.
    if (path.empty() || path[0] != '/' || path.find("/..") != std::string::npos) continue;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path == "/") path.clear();
    if (line.compare(0, first, "0") == 0 && controllers.empty()) {
      walk(root + path, "memory.max", "memory.current");
    } else {
      bool memory = false;
      for (size_t c = 0; c <= controllers.size();) {
        size_t comma = controllers.find(',', c);
        if (comma == std::string::npos) comma = controllers.size();
        memory = memory || controllers.compare(c, comma - c, "memory") == 0;
        c = comma + 1;
      }
      if (memory) walk(root + "/memory" + path, "memory.limit_in_bytes", "memory.usage_in_bytes");
    }
  }
  return headroom;
}

namespace {

// What a limit on this process leaves beyond what it uses now; the largest int64_t when it has
// none.
int64_t Headroom(int resource, int64_t used) {
  struct rlimit r;
  if (::getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return std::numeric_limits<int64_t>::max();
  return std::max<int64_t>(0, int64_t(r.rlim_cur) - std::max<int64_t>(used, 0));
}

}  // namespace

int64_t AvailableBytes() {
  const int64_t forTests = availableForTests.load(std::memory_order_relaxed);
  if (forTests >= 0) return forTests;
  int64_t available = std::numeric_limits<int64_t>::max();
  const int64_t memory = KilobytesField("/proc/meminfo", "MemAvailable");
  if (memory >= 0) available = memory + std::max<int64_t>(0, KilobytesField("/proc/meminfo", "SwapFree"));
  available = std::min(available, Headroom(RLIMIT_AS, KilobytesField("/proc/self/status", "VmSize")));
  available = std::min(available, Headroom(RLIMIT_DATA, KilobytesField("/proc/self/status", "VmData")));
  // The control groups that bound the program's memory, as a container or a desktop session's
  // slice may: the program's own group and those above it.
  available = std::min(available, GroupHeadroom(TextOf("/proc/self/cgroup"), "/sys/fs/cgroup"));
  return available;
}

void SetAvailableBytesForTests(int64_t bytes) { availableForTests.store(bytes, std::memory_order_relaxed); }

}  // namespace os
