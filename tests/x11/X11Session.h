#pragma once
// Helpers for tests on a real X server: the window manager, the screen's pixels and the pointer.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>

class QWidget;

namespace x11_testing {

// True once a window manager has announced itself on the root window (waits up to `ms`).
bool WaitForWindowManager(int ms);
// Waits, running events, until the window is exposed, framed by the window manager and no longer
// moving (the same frame over several rounds of events). What a test of a window's place needs.
// A window the window manager does not decorate (frameless, bypassing it) is framed once still.
bool WaitForFramed(QWidget* w, int ms = 30000, bool decorated = true);
// Waits, running events, until `test` holds for a fresh grab of the screen; the last grab is left
// in *shot when given. What a test of what is drawn needs, however slow the machine.
bool WaitForScreen(const std::function<bool(const QImage&)>& test, int ms = 30000, QImage* shot = nullptr);
// The whole screen as the X server holds it now, read without running the program's events.
QImage GrabScreen();
// Saves `image` as `name`.png in the folder LUMORA_TEST_SHOTS names, when it is set.
void SaveShot(const QImage& image, const QString& name);
// Pixels of `area` in `image` whose colour is within `tolerance` (per channel) of `colour`.
int CountNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance);
// Pixels of `area` that are dark (every channel below 100), as text is.
int CountDark(const QImage& image, const QRect& area);

}  // namespace x11_testing
