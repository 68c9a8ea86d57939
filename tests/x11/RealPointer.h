#pragma once
// The X server's own pointer, moved and clicked through the XTEST extension: the program gets
// the motion and button events a user's mouse gives, from the server, in the server's order.

#include <QPoint>

class QWidget;

namespace x11_testing {

// Moves the pointer to a point of the screen.
void PointerTo(const QPoint& global);
// Moves the pointer there and presses and releases the left button.
void ClickAt(const QPoint& global);
// The centre of a widget on the screen.
QPoint CentreOf(const QWidget* w);

}  // namespace x11_testing
