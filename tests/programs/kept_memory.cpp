// What the allocator's policy keeps, and what the end of batch work gives back, measured where it
// works (a process of its own).
//
//   kept_memory <policy 0|1> [batch]
//     Four threads at once (each with a heap arena of its own, as the workers of a batch job)
//     each allocate a 40 MB buffer, fill it and free it; with "batch" they do so as batch work,
//     which ends before the second figure is taken.
//   kept_memory rotate <dir>
//     Turns every "*.jpg" of dir by a quarter, clockwise, as the rotate command does (the turns
//     made ahead on four workers, committed in order), and waits for the batch's end.
//
// It prints "before <kB> peak <kB> after <kB>": the resident memory before the work, at its
// highest and after it. Built without the sanitizers: their allocators stand in for the
// system's, whose policy this is about.

#include <QCoreApplication>
#include <QDir>
#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "browser/RotatePipeline.h"
#include "platform/imaging/Codec.h"
#include "platform/os/Memory.h"

namespace {

long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

long PeakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

void FreedBuffers(bool batch) {
  constexpr int kThreads = 4;
  constexpr size_t kBuffer = size_t(40) << 20;
  std::optional<os::BatchWork> work;
  if (batch) work.emplace();
  std::barrier allHold(kThreads);
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([&] {
      if (batch) os::MarkThreadHeapForGiveBack();
      void* p = std::malloc(kBuffer);
      if (!p) std::abort();
      std::memset(p, 0x5A, kBuffer);
      asm volatile("" : : "r"(p) : "memory");  // the filling is not optimised away
      allHold.arrive_and_wait();  // every thread holds its buffer at once: arenas of their own
      std::free(p);
    });
  for (std::thread& w : workers) w.join();
  if (batch) {
    work.reset();
    os::WaitForBatchWorkToEnd();
  }
}

bool RotateAll(const QString& dir) {
  QStringList paths;
  for (const QString& name : QDir(dir).entryList({"*.jpg"}, QDir::Files, QDir::Name)) paths << dir + '/' + name;
  bool ok = !paths.isEmpty();
  {
    RotatePipeline pipeline(paths, imaging::kTransformRotate90, 4);
    for (int i = 0; i < paths.size(); ++i) {
      const RotatePipeline::Result r = pipeline.Commit(i);
      if (!r.ok) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(paths[i]), qPrintable(r.error));
        ok = false;
      }
    }
  }
  os::WaitForBatchWorkToEnd();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s <policy 0|1> [batch] | rotate <dir>\n", argv[0]);
    return 2;
  }
  QCoreApplication app(argc, argv);
  const std::string mode = argv[1];
  const long before = ResidentKb();
  if (mode == "rotate") {
    if (argc != 3 || !RotateAll(QString::fromLocal8Bit(argv[2]))) return 1;
  } else {
    if (std::atoi(argv[1]) != 0) os::KeepLargeBuffersInHeap();
    FreedBuffers(argc == 3 && std::string(argv[2]) == "batch");
  }
  std::printf("before %ld peak %ld after %ld\n", before, PeakKb(), ResidentKb());
  return 0;
}
