#pragma once
// Sizes of a picture resized with its proportions kept.

#include <QSize>

namespace imaging {

// The size with the longer side exactly n pixels (larger or smaller than it was); the shorter side
// is rounded, halves to the even neighbour, and never below 1 pixel.
QSize FitLongerSide(int width, int height, int n);

// The size of a picture of width x height fitted into a box with its proportions kept: the picture's
// own when it fits, else the side that touches the box is exactly the box's and the other is
// rounded half up, never below 1 pixel. Never enlarged.
QSize FitInBox(int width, int height, int boxWidth, int boxHeight);

}  // namespace imaging
