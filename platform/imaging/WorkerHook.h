#pragma once
// Tests hold the imaging component's own workers (a decode started ahead, a JPEG written while
// the caller waits) at the start of their work, to see what the waiting thread does meanwhile.

#include <functional>

namespace imaging {

// `hook` runs on each such worker just before it starts, with the kind of work ("decode",
// "write", "copy" for a picture copied from another object), on a decode's worker once more as it
// has told its first percent ("decoding"), and on the worker that copies the first rows of a
// crop ("crop"); an empty function removes it.
void SetWorkerHookForTesting(std::function<void(const char* work)> hook);
// Runs the hook, if one is set (a worker's first step).
void RunWorkerHook(const char* work);

}  // namespace imaging
