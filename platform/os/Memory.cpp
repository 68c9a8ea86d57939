#include "platform/os/Memory.h"

#include <malloc.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace os {

namespace {

constexpr int kKeepUpTo = 128 * 1024 * 1024;
// A mark is freed to reach its heap: the allocator looks at the heap's free top only when a
// block of 64 kB or more is freed there. Below 128 kB, so that it comes from the heap even where
// the allocator's own policy would give larger blocks mappings of their own.
constexpr size_t kMark = 96 * 1024;

struct Batches {
  std::mutex m;
  std::condition_variable ended;
  int running = 0;
  std::atomic<unsigned> generation{0};  // counts the give-backs; a thread marks its heap once in each
  std::vector<void*> marks;  // a block in the heap of each thread that worked since the last
  bool keeping = false;      // KeepLargeBuffersInHeap was called
};

Batches& State() {
  static Batches* b = new Batches;  // used by worker threads up to the program's very end
  return *b;
}

thread_local unsigned markedGeneration = ~0u;

// m held.
void GiveBackLocked(Batches& b) {
  ++b.generation;
  // While the threshold is low, freeing a mark gives its heap's free top back (without the
  // policy the allocator gives tops back by itself); the free blocks inside the heaps, and the
  // main heap's top, go back through malloc_trim.
  if (b.keeping) ::mallopt(M_TRIM_THRESHOLD, 0);
  for (void* p : b.marks) std::free(p);
  b.marks.clear();
  ::malloc_trim(0);
  if (b.keeping) ::mallopt(M_TRIM_THRESHOLD, kKeepUpTo);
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
}

BatchWork::~BatchWork() {
  Batches& b = State();
  std::lock_guard<std::mutex> lock(b.m);
  if (--b.running > 0) return;
  GiveBackLocked(b);
  b.ended.notify_all();
}

void MarkThreadHeapForGiveBack() {
  Batches& b = State();
  if (markedGeneration == b.generation.load(std::memory_order_relaxed)) return;
  std::lock_guard<std::mutex> lock(b.m);
  if (markedGeneration == b.generation) return;
  // Allocated by this thread, so from its own heap; kept until the next give-back.
  if (void* p = std::malloc(kMark)) {
    b.marks.push_back(p);
    markedGeneration = b.generation;
  }
}

void GiveBackFreedMemory() {
  Batches& b = State();
  std::lock_guard<std::mutex> lock(b.m);
  GiveBackLocked(b);
}

void WaitForBatchWorkToEnd() {
  Batches& b = State();
  std::unique_lock<std::mutex> lock(b.m);
  b.ended.wait(lock, [&] { return b.running == 0; });
}

}  // namespace os
