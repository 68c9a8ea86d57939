// What the allocator's policy keeps, measured where it works: four threads at once (each with a
// heap arena of its own, as the workers of a batch job) each allocate a 40 MB buffer, fill it and
// free it.
//
//   kept_memory <policy 0|1>
//
// It prints "before <kB> after <kB>", the resident memory before and after the threads' work.
// Built without the sanitizers: their allocators stand in for the system's, whose policy this is
// about.

#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/os/Memory.h"

namespace {

long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <policy 0|1>\n", argv[0]);
    return 2;
  }
  if (std::atoi(argv[1]) != 0) os::KeepLargeBuffersInHeap();
  constexpr int kThreads = 4;
  constexpr size_t kBuffer = size_t(40) << 20;
  const long before = ResidentKb();
  std::barrier allHold(kThreads);
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([&] {
      void* p = std::malloc(kBuffer);
      if (!p) std::abort();
      std::memset(p, 0x5A, kBuffer);
      allHold.arrive_and_wait();  // every thread holds its buffer at once: arenas of their own
      std::free(p);
    });
  for (std::thread& w : workers) w.join();
  std::printf("before %ld after %ld\n", before, ResidentKb());
  return 0;
}
