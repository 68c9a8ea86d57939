#pragma once
// The allocator's policy for the large working buffers of this program, and how much memory the
// program can still take.

#include <cstdint>
#include <string>

namespace os {

// The bytes the program can still take before the system runs out: the memory the system reports
// available (what it can give without swapping out what others use) and its free swap, bounded
// by the limits set on this process (its address space, its data) and on its control group. Read
// afresh from the system at each call (some tens of microseconds): for a large allocation that is
// about to be made, never per small one.
int64_t AvailableBytes();
// For tests: AvailableBytes answers `bytes` from now on; a negative value gives the system's
// figure back.
void SetAvailableBytesForTests(int64_t bytes);
// What the control groups named in `groups` (the text of /proc/<pid>/cgroup) leave below their
// memory limits, each group and every group above it, under the hierarchy mounted at `root`
// (/sys/fs/cgroup): the unified one's memory.max and memory.current, or the first one's memory
// controller's limit_in_bytes and usage_in_bytes. The largest int64_t when none sets a limit.
int64_t GroupHeadroom(const std::string& groups, const std::string& root);

// Buffers of up to 64 MB are served from the heap and stay there when freed (up to 128 MB held),
// instead of each coming from a fresh mapping of its own. Decoding and turning allocate buffers
// of megabytes for every picture and free them at the end; served by fresh mappings, every run
// would fault all those pages in again, which on machines where page faults are dear costs more
// than the work itself. Set by the codec's decodes and turns, not at the program's start: work
// that holds many middle-sized pictures at once (paging through print previews) keeps far more
// memory under it. Safe to call more than once; the first call decides.
// What batch work keeps this way is given back when the last batch ends (BatchWork).
void KeepLargeBuffersInHeap();

// Batch work under way (the ordered pipeline holds one for as long as any of its work runs).
// While one exists, freed buffers stay in the heaps of the threads that freed them, for their
// next item. A few seconds after the last one goes, unless another has begun, everything freed is
// given back to the system: the free parts of every thread's heap as well as the main one (a
// thread's heap is otherwise held as long as the program runs, and a batch over camera pictures
// leaves hundreds of megabytes there).
class BatchWork {
 public:
  BatchWork();
  ~BatchWork();
  BatchWork(const BatchWork&) = delete;
  BatchWork& operator=(const BatchWork&) = delete;
};

// Registers a cache of the program's own that keeps memory for batch work's next item: giveBack
// empties it whenever the memory of batch work is given back (see BatchWork).
void AddBatchCache(void (*giveBack)());
// Whether batch work is under way.
bool BatchWorkRunning();

// Called by a thread that works for batches before each item: leaves a mark in the heap the
// thread allocates from, by which the end of the batch reaches that heap (once per batch).
void MarkThreadHeapForGiveBack();

// Waits until no batch work is under way and gives back at once what it freed (for tests and
// benchmarks, which measure what is kept after a batch; the program itself never waits for it).
void WaitForBatchWorkToEnd();
// Waits until no batch work is under way and what the last one freed has been given back by the
// program's own timer, after its delay (for benchmarks, which measure what a user finds kept a
// while after a batch: nothing is given back sooner than the program would).
void WaitForGiveBack();

}  // namespace os
