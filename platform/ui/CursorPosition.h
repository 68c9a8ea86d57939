#pragma once
// The pointer's position on the screen, in screen pixels, as the system reports it. Every reader
// of the pointer's screen position goes through here, so that tests can put the pointer where
// they need it without a real pointer.

#include <QPoint>
#include <functional>

namespace ui {

// The pointer's screen position now.
QPoint GetCursorPos();
// Replaces where the position comes from (tests); an empty function restores the system's.
// Returns the source in use before.
std::function<QPoint()> SetCursorPosSource(std::function<QPoint()> source);

}  // namespace ui
