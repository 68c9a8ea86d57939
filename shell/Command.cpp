/*
 * Runs a window's work inside Guard, after setting the busy pointer.
 */
#include "shell/Command.h"

#include "shell/RuntimeError.h"
#include "shell/clsMousePointer.h"

bool Command(const char* label, const std::function<void()>& body) {
  return Command(label, BusyPointer::Hourglass, body);
}

bool Command(const char* label, BusyPointer busy, const std::function<void()>& body) {
  // Declared outside Guard, so it is destroyed only once Guard has returned.
  clsMousePointer pointer;
  return Guard(label, [&] {
    if (busy == BusyPointer::ArrowHourglass) pointer.ArrowHourglass();
    else pointer.Hourglass();
    body();
  });
}
