#pragma once
// Real input for the desktop tests: pointer moves, button presses and keys are handed to the X
// server through its test extension, and come back to the program as a user's would, through
// the window manager and the server's own focus and pointer rules.

#include <QPoint>
#include <QSize>
#include <cstdint>
#include <initializer_list>

class QWidget;

namespace x11_testing {

// X key symbols the tests type.
inline constexpr uint32_t kKeyReturn = 0xff0d;
inline constexpr uint32_t kKeyEscape = 0xff1b;
inline constexpr uint32_t kKeyF12 = 0xffc9;
inline constexpr uint32_t kKeyF9 = 0xffc6;
inline constexpr uint32_t kKeySpace = 0x0020;
inline constexpr uint32_t kKeyDown = 0xff54;
inline constexpr uint32_t kKeyDelete = 0xffff;
inline constexpr uint32_t kKeyF4 = 0xffc1;
inline constexpr uint32_t kKeyControl = 0xffe3;
inline constexpr uint32_t kKeyAlt = 0xffe9;
inline constexpr uint32_t kKeyTab = 0xff09;

// The pointer to `global` (screen pixels).
void MovePointer(QPoint global);
// The left button down and up where the pointer is.
void PressLeft();
void ReleaseLeft();
// Wheel notches where the pointer is: positive turns it toward the user (what is below comes
// into sight), negative away.
void TurnWheel(int notches);
// The pointer to `global`, then a left click there.
void ClickAt(QPoint global);
// A key symbol's key down and up, with nothing held.
void TapKey(uint32_t keysym);
// A key symbol's key down and up while the modifier keys `held` are held down (Ctrl+G). All of
// it reaches the server at once: a window manager's binding that goes on for as long as the
// modifier is held (openbox's Alt+Tab) may take its grab only once the modifier is up, and then
// waits for a release it never sees; hold such a modifier with PressKey and ReleaseKey.
void TapKeyHeld(uint32_t keysym, std::initializer_list<uint32_t> held);
// A key symbol's key down, or its key up, alone.
void PressKey(uint32_t keysym);
void ReleaseKey(uint32_t keysym);
// The window that has the X server's input focus now (a round trip to the server).
uint32_t FocusedWindow();
// The window manager asked to close the window, as a pager or `wmctrl -c` asks it: it sends the
// window the same request as its close box and Alt+F4.
void AskWindowManagerToClose(const QWidget* window);
// The window manager asked to activate the window, as a pager or `wmctrl -a` asks it (a click on
// the window's task button): it raises the window and gives it the focus, as Alt+Tab does.
void AskWindowManagerToActivate(const QWidget* window);
// The window manager asked to give the window a new size (of its client area), as a pager or a
// key of the window manager asks it: the window manager resizes the window as a drag of its frame
// does, the program hears of it only once done.
void AskWindowManagerToResize(const QWidget* window, QSize client);
// Where the window is in the window manager's stacking order, bottom first (its list of the
// windows it manages); -1 when it is not in it.
int StackingPlace(const QWidget* window);
// The X server's atom named `name`; none (0) when it cannot be had.
uint32_t AtomNamed(const char* name);
// The centre of `widget` on the screen.
QPoint CentreOf(const QWidget* widget);

}  // namespace x11_testing
