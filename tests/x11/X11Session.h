#pragma once
// Helpers for tests on a real X server: the window manager, the screen's pixels and the pointer.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class QWidget;
struct xcb_connection_t;

namespace x11_testing {

// How long the tests wait for anything the program or the window manager is to do. It only
// bounds a hang: every wait ends as soon as what it waits for has happened, and a machine
// loaded with other work may take many seconds to map, frame or paint a window.
inline constexpr int kPatienceMs = 30000;

// The program's connection to the X server.
xcb_connection_t* Connection();
// True once a window manager has announced itself on the root window (waits up to `ms`).
bool WaitForWindowManager(int ms);
// Waits, running events, until the window is exposed, framed by the window manager and no longer
// moving: the same frame before and after two rounds through the window manager, so that nothing
// the program or the window manager still has in hand can move it. What a test of a window's
// place needs. A window the window manager does not decorate (frameless, bypassing it) is framed
// once still. On failure, says on stderr what it saw last.
bool WaitForFramed(QWidget* w, int ms = kPatienceMs, bool decorated = true);
// Holds the window manager up for `ms` from now, as a machine too busy to run it would: its
// process is stopped, and goes on by itself afterwards while the test goes on meanwhile. It
// goes on at the latest when this object goes. Needs the window manager's process, which
// with-x-server.sh names.
class WindowManagerHold {
 public:
  explicit WindowManagerHold(int ms);
  ~WindowManagerHold();
  WindowManagerHold(const WindowManagerHold&) = delete;
  WindowManagerHold& operator=(const WindowManagerHold&) = delete;
  // False when there was no window manager's process to hold.
  bool Held() const { return pid_ > 0; }

 private:
  int pid_ = 0;
  std::mutex lock_;
  std::condition_variable wake_;
  bool released_ = false;
  std::thread timer_;
};
// Waits, running events, until `test` holds for a fresh grab of the screen; the last grab is left
// in *shot when given. What a test of what is drawn needs, however slow the machine.
bool WaitForScreen(const std::function<bool(const QImage&)>& test, int ms = kPatienceMs, QImage* shot = nullptr);
// The whole screen as the X server holds it now, read without running the program's events.
QImage GrabScreen();
// Where `w` is on the screen as the X server has it now, read without running the program's
// events: while the program takes none, its own idea of a window's place may still be where it
// was before the window manager placed it.
QRect PlaceOnServer(const QWidget* w);
// Saves `image` as `name`.png in the folder LUMORA_TEST_SHOTS names, when it is set.
void SaveShot(const QImage& image, const QString& name);
// Pixels of `area` in `image` whose colour is within `tolerance` (per channel) of `colour`.
int CountNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance);
// Pixels of `area` that are dark (every channel below 100), as text is.
int CountDark(const QImage& image, const QRect& area);

}  // namespace x11_testing
