#pragma once
// Helpers for tests on a real X server: the window manager, the screen's pixels and the pointer.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

namespace x11_testing {

// True once a window manager has announced itself on the root window (waits up to `ms`).
bool WaitForWindowManager(int ms);
// The whole screen as the X server holds it now, read without running the program's events.
QImage GrabScreen();
// Saves `image` as `name`.png in the folder LUMORA_TEST_SHOTS names, when it is set.
void SaveShot(const QImage& image, const QString& name);
// Pixels of `area` in `image` whose colour is within `tolerance` (per channel) of `colour`.
int CountNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance);
// Pixels of `area` that are dark (every channel below 100), as text is.
int CountDark(const QImage& image, const QRect& area);

}  // namespace x11_testing
