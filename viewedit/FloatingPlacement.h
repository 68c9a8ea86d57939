#pragma once
// Where a floating window of the editor opens: "Left", "Top", "Width" and "Height" of its
// settings section (type "Long", twips). Missing values take the design size, centred on the
// screen; a stored size too small to see (0 or less) takes the design size, and a position
// beyond the right or bottom edge of the screen becomes 0, 0 (the size kept).

#include <QRect>
#include <QString>

// The window's rectangle in screen pixels.
QRect ReadFloatingPlacement(const QString& section, double designWidthTwips, double designHeightTwips);
