/*
 * Holds one process-wide hook under a mutex; a run copies it out, then calls the copy.
 */
#include "platform/imaging/WorkerHook.h"

#include <mutex>

namespace imaging {
namespace {

std::mutex g_mutex;
std::function<void(const char*)>& Hook() {
  static std::function<void(const char*)> hook;
  return hook;
}

}  // namespace

void SetWorkerHookForTesting(std::function<void(const char* work)> hook) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Hook() = std::move(hook);
}

void RunWorkerHook(const char* work) {
  std::function<void(const char*)> hook;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    hook = Hook();
  }
  // The lock is already released, so a hook that blocks stalls no other worker or setter.
  if (hook) hook(work);
}

}  // namespace imaging
