#pragma once
// The grid procedures every tool window shares: the common baseline of a grid, and the hover
// highlight that shows the cell under the pointer as a link (blue, underlined).
//
// A window keeps, for each of its grids, the remembered link cell as two texts: the row key (the
// row's identifier as a decimal number) and the column key; both are "" while no cell is a link.

#include <QString>

namespace grid { class SGGrid; }

namespace modViews {

// The link look of a cell, and the normal one.
inline constexpr unsigned int LinkForeColor = 0xFF0000;  // blue (OLE colour)
inline constexpr unsigned int NormalForeColor = 0;       // black

// Puts the program's common baseline on a grid before the window adds its caption and columns:
// no rows, no caption, not in the tab order, and the shared options.
void SetListDefaults(grid::SGGrid* grid);

// Gives the remembered cell its normal look again, repaints it and forgets it (both keys become
// ""). An empty column key means nothing is highlighted: nothing changes then, not even the row
// key. A cell that no longer exists is simply forgotten; nothing is ever reported.
void ClearHighlights(grid::SGGrid* grid, QString& sRowKey, QString& sColumnKey);

// The hover step of a grid's mouse move: clears the remembered cell when the pointer is not on a
// cell, and otherwise makes the cell under the pointer the link cell (when it has text, or
// always with bLinkEmptyCells). Returns true when a cell under the pointer is the link cell.
// Failures are ignored: a cell that cannot be read does not become a link.
bool HoverLink(grid::SGGrid* grid, int X, int Y, QString& sRowKey, QString& sColumnKey,
               bool bLinkEmptyCells = false);

}  // namespace modViews
