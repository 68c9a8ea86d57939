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

// Places the window so that its outer frame covers this rectangle (twips), as far as the frame is
// known: before the window is first shown there is none yet, and the client area takes the whole
// size. Returns the rectangle in pixels, for windows that make the size good once shown.
QRect MoveFrameTwips(QWidget& w, double left, double top, double width, double height);

int WindowStateCode(const QWidget& w);
// 1 minimises, 2 maximises, anything else shows the window normal; other state flags are kept.
void SetWindowStateCode(QWidget& w, int state);

}  // namespace ui
