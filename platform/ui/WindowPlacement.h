#pragma once
// A top-level window's placement as the settings keep it: the outer frame's position and size
// in twips, the client area's size in twips, and the window state as a number (0 normal,
// 1 minimised, 2 maximised).

#include <QRect>

class QWidget;

namespace ui {

double FrameLeftTwips(const QWidget& w);
double FrameTopTwips(const QWidget& w);
double FrameWidthTwips(const QWidget& w);
double FrameHeightTwips(const QWidget& w);
double ClientWidthTwips(const QWidget& w);
double ClientHeightTwips(const QWidget& w);

// The one placement of every window that keeps its place: the outer frame is to cover this
// rectangle (twips). It is placed now as far as the frame is known; a window not yet framed by
// the window manager (before it is first shown, there is no frame, and Qt may place the client
// area where the frame was meant to be) is placed again, position and size, as soon as it is.
// Returns the rectangle in pixels.
QRect MoveFrameTwips(QWidget& w, double left, double top, double width, double height);

// Whether the window is still being placed as MoveFrameTwips asked: shown, but not yet framed
// where it belongs. Its moves and sizes meanwhile are the placement's and the window manager's
// framing, none the user's.
bool PlacementPending(const QWidget& w);

// After a place read from the settings: a window whose title bar would lie off the screen is
// brought back onto it, keeping its size (see TitleBarOnScreen).
void KeepTitleBarOnScreen(QWidget& w);

// An outer rectangle (pixels) whose title bar lies on `screen`: one that starts beyond the width
// or the height of the screen comes to the top-left corner, as a place stored for a larger screen
// always did; one whose top edge is above the screen, below its bottom or beside it moves just
// far enough onto it. The size is kept.
QRect TitleBarOnScreen(const QRect& outer, const QRect& screen);

int WindowStateCode(const QWidget& w);
// 1 minimises, 2 maximises, anything else shows the window normal; other state flags are kept.
void SetWindowStateCode(QWidget& w, int state);

}  // namespace ui
