#pragma once
// A command of a window (a menu item, a button, a mouse or key handler that does work): the busy
// pointer for as long as it runs, and any failure reported as "label - description" through the
// error window, after which the command ends. The pointer that was there before comes back however
// the command ends, after the error window has closed.

#include <functional>

enum class BusyPointer { Hourglass, ArrowHourglass };

// Runs body under label with the hourglass (or the given pointer). Returns true when the body
// finished, false when it failed and the failure was reported.
bool Command(const char* label, const std::function<void()>& body);
bool Command(const char* label, BusyPointer busy, const std::function<void()>& body);
