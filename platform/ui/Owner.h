#pragma once
// Owned windows. A window that belongs to another one (a progress window over its operation's
// window, a tool window over the main window) stays in front of its owner without being its Qt
// child: disabling the owner must not disable the owned window too.

class QWidget;

namespace ui {

// Makes `window` (a top-level widget) owned by the window of `owner`; nullptr removes the owner.
void SetOwnerWindow(QWidget* window, QWidget* owner);
// The owner set by SetOwnerWindow, or nullptr.
QWidget* OwnerWindow(QWidget* window);
// Puts the window above every window of the system, or back among the ordinary ones, keeping its
// visibility.
void SetTopMost(QWidget* window, bool bTopMost);
// Activates the window and gives it (or its last focused control) the keyboard focus. A window
// that cannot take it is left alone.
void FocusWindow(QWidget* window);

}  // namespace ui
