#include "platform/os/Memory.h"

#include <malloc.h>

#include <mutex>

namespace os {

void KeepLargeBuffersInHeap() {
  static std::once_flag once;
  std::call_once(once, [] {
    ::mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
  });
}

}  // namespace os
