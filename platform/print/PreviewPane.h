#pragma once
// Where the preview pane puts its pages: the zoom codes, how many pages a code shows and the
// rectangles of the pages in view. Pure layout, so the pane paints only what is in view.

#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <vector>

namespace print {

// The pane's zoom codes. Every code the pane reports, it accepts back.
enum PreviewZoom : int32_t {
  ZoomTwoPages = 2,    // two pages side by side
  ZoomWholePage = 3,   // one whole page
  ZoomFourPages = 4,   // four pages, two by two
};

bool IsPreviewZoom(int32_t code);
// Pages shown at once by a zoom code.
int PagesShownFor(int32_t code);
// The next code when the user zooms in (true) or out; the same code at either end.
int32_t NextZoom(int32_t code, bool in);

// The paper rectangles of the pages in view, first page `first` (from 1) of `count`, on a pane of
// `pane` pixels, each scaled to fit its slot with a gap around it. Pages beyond `count` get none.
std::vector<QRectF> PaneLayout(const QSizeF& pane, const QSizeF& paperInches, int32_t zoom,
                               int first, int count);

}  // namespace print
