#pragma once
// Where a floating window of the editor opens: "Left", "Top", "Width" and "Height" of its
// settings section (type "Long", twips). Missing values take the design size at the window's
// first place (FirstFloatingPlace); a stored size too small to see (0 or less) takes the design
// size, and a position beyond the right or bottom edge of the screen becomes 0, 0 (the size kept).

#include <QPointF>
#include <QRect>
#include <QString>

// The editor's two floating windows.
enum class Floating { Zoom, Histogram };

// Where one of them opens while no place is stored (twips, the top left corner): side by side in
// the top right corner of the editor's picture, the zoom window at the right edge and the
// histogram to its left, so that neither opens under the other. Where the two do not fit side by
// side, the histogram goes under the zoom window.
QPointF FirstFloatingPlace(Floating which);

// The window's rectangle in screen pixels.
QRect ReadFloatingPlacement(const QString& section, Floating which, double designWidthTwips, double designHeightTwips);
