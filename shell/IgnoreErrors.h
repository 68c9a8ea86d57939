#pragma once
// A step whose failure is ignored: a failure ends the step where it happened, nothing is
// reported, and the caller goes on with its next step. Where a procedure ignores errors over a
// stretch, each statement of the stretch that may fail is a step of its own.

#include <utility>

// Runs step; any failure in it is dropped. Returns true when the step ran to its end.
template <class Step>
bool IgnoreErrors(Step&& step) noexcept {
  try {
    std::forward<Step>(step)();
    return true;
  } catch (...) {
    return false;
  }
}
