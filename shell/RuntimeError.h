#pragma once
// The program's error handling: the one numbered error type (platform/error) and the helper every
// procedure runs its body under, which turns any failure into one report "label - description"
// through the error window and then lets the procedure return.

#include <functional>

#include "platform/error/RuntimeError.h"

// Runs body; on any failure reports "label - description" through frmError::Entry and returns
// false. Returns true when the body finished.
bool Guard(const char* label, const std::function<void()>& body);
