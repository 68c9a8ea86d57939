#pragma once
// Owned windows. A window that belongs to another one (a progress window over its operation's
// window, a tool window over the main window) stays in front of its owner without being its Qt
// child: disabling the owner must not disable the owned window too.

class QWidget;

namespace ui {

// Makes `window` (a top-level widget) owned by the window of `owner`; nullptr removes the owner.
void SetOwnerWindow(QWidget* window, QWidget* owner);
// Makes `window` owned by `owner` and holding it, for a window that holds its owner until it
// closes (a tool window over the main window, a manager over its tool, a preview over its list).
// The window manager is told that the window belongs to its owner, and keeps it above it. An
// activation of the held owner, or of a window it holds, brings the whole chain to the front in
// order (a window of it minimised is restored), the last window holding active. With `modal` the
// window is modal to its owner too: while it is
// shown its owner, and every window the owner belongs to, takes no input and the window manager's
// close of it (close box, Alt+F4, a pager) is refused. The modality takes effect at the window's
// next showing; nullptr as owner removes owner, holding and modality.
void SetHoldingOwner(QWidget* window, QWidget* owner, bool modal = true);
// The window to show a window of `owner` over: the owner itself, or, while the owner is held by
// a modal window (directly or through others), the last window holding it, so that a window shown
// for a held owner (a progress window) is not held with it.
QWidget* ShownOwner(QWidget* owner);
// The owner set by SetOwnerWindow, or nullptr.
QWidget* OwnerWindow(QWidget* window);
// Puts the window above every window of the system, or back among the ordinary ones, keeping its
// visibility.
void SetTopMost(QWidget* window, bool bTopMost);
// Activates the window and gives it (or its last focused control) the keyboard focus. A window
// that cannot take it is left alone.
void FocusWindow(QWidget* window);

}  // namespace ui
