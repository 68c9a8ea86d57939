#pragma once
// The thumbnail grid of the main window: square views placed row by row in the scrollable
// viewport vsvThumbs, touching each other, in a fixed or automatic number of columns. Places
// and sizes are in twips, as the settings and the viewport keep them.
//
// Besides thumbnail mode itself, the commands that change files on disk use this to keep the
// grid in step without reading any file again: find the view of a file, turn a view's picture,
// remove views and close up the rest.

#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QVector>

class frmLumora;
namespace imaging { class ImageView; }

namespace ThumbnailGrid {

// ---- layout, in twips -----------------------------------------------------------------------

// Columns that fit a viewport: (width - side / 2) / side to the nearest whole number, halves to
// the even neighbour, at least 1.
int AutoColumns(double viewportWidth, double side);
// The stored "Thumbnail"/"Columns", or automatic columns when it is 0.
int Columns(double stored, double viewportWidth, double side);
// Top left of thumbnail k (1-based): columns fill a row, then the next row starts.
QPointF Position(int k, int columns, double side);
// Rows taken by n thumbnails.
int Rows(int n, int columns);
// The scrollable area of n thumbnails: as wide as the columns used (fewer when n is smaller).
QSizeF ScrollArea(int n, int columns, double side);

// ---- the main window's grid -----------------------------------------------------------------

// Sizes the hidden template view to "Size" pixels square and returns its side in twips as
// read back (a whole number of pixels).
double SizeTemplate(double sizePixels);
// The columns for the current settings and viewport width.
int CurrentColumns(double side);
// The scrollable area of vsvThumbs (ScrollWidth, ScrollHeight), in twips.
void SetScrollArea(double scrollWidth, double scrollHeight);
double ScrollWidth();
double ScrollHeight();
// Places view k (1..ThumbnailCount) at its grid position for the given columns and side.
void Place(int k, int columns, double side);
// Places every view again for the current settings and viewport and sets the scrollable area;
// no file is read.
void Relayout();
// The largest picture a thumbnail view shows at 1:1, inside its border, in pixels.
QSize PictureBox();
// Watches the viewport of the window being built: a click on its empty area runs
// frmLumora::vsvThumbs_Click, and a resize keeps the scrollable area at least the viewport's size.
void Attach(frmLumora* form);
// Loads view k as a copy of the template, hidden, with its mouse events connected.
imaging::ImageView* NewView(int k);

// ---- pictures near sight ------------------------------------------------------------------

// True when view k lies far from the part of the grid in sight (more than a viewport's height
// beyond two viewports above or below it, or a viewport's width to the side): its picture is
// then kept packed, not as pixels.
bool FarFromSight(int k);
// The first number from which every view placed at the given columns and side lies below the
// kept part of the grid (so is far from sight) while the top of the grid is in sight, as it is
// when a grid is made.
int FirstFarBelowTop(int columns, double side);
// The number of the last view that is in sight, at least in part, while the top of the grid is in
// sight (whether or not there are that many views).
int LastInSightAtTop(int columns, double side);
// Brings back the pixels of the views in sight, in the order their rows are shown, shows the
// views near sight that were made far from it, and parks the pictures of the views far from
// sight. Runs whenever the grid scrolls or is laid out again; nothing else about a view changes
// (highlight, turn, name, place).
void SettlePictures();
// Stacks the shown views over the hidden ones. Painting a view looks at every sibling stacked
// above it, and a grid made views near sight first and thousands of hidden ones after: with the
// shown ones on top each paint looks at a few siblings, not at the whole grid.
void RaiseShown();

// ---- for the commands that change files -------------------------------------------------------

// The number (1..ThumbnailCount) of the view that shows fileName (a name without directory),
// 0 when none does. The exact name wins; otherwise the first view whose name matches without
// regard to case.
int Find(const QString& fileName);
// Turns view k's picture clockwise by a multiple of 90 degrees (90, 180, 270; -90 is 270).
void Rotate(int k, int degrees);
// Unloads the given views (numbers 1..ThumbnailCount, any order; others are ignored), numbers
// the remaining ones 1..n again in their order, sets ThumbnailCount to n and lays the grid out
// again. Pictures are moved, not read again.
void Remove(const QVector<int>& numbers);

}  // namespace ThumbnailGrid
