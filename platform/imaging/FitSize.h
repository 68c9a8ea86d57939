#pragma once
// The size of a picture resized with its proportions kept so that its longer side is exactly n
// pixels (larger or smaller than it was); the shorter side is rounded, halves to the even
// neighbour, and never below 1 pixel.

#include <QSize>

namespace imaging {

QSize FitLongerSide(int width, int height, int n);

}  // namespace imaging
