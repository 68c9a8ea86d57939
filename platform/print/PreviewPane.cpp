/*
 * Fits one, two or four sheets of paper into a pane at one common scale and steps between those
 * three views, keeping no state between calls.
 */
#include "platform/print/PreviewPane.h"

#include <algorithm>

namespace print {

bool IsPreviewZoom(int32_t code) {
  return code == ZoomTwoPages || code == ZoomWholePage || code == ZoomFourPages;
}

int PagesShownFor(int32_t code) {
  switch (code) {
    case ZoomTwoPages:
      return 2;
    case ZoomFourPages:
      return 4;
    default:
      return 1;
  }
}

int32_t NextZoom(int32_t code, bool in) {
  // From the smallest pages to the largest.
  static const int32_t order[] = {ZoomFourPages, ZoomTwoPages, ZoomWholePage};
  const int n = 3;
  // A code outside the table counts as the whole page, so zooming out from it gives two pages.
  int at = 2;
  for (int i = 0; i < n; ++i)
    if (order[i] == code) at = i;
  at = std::clamp(at + (in ? 1 : -1), 0, n - 1);
  return order[at];
}

std::vector<QRectF> PaneLayout(const QSizeF& pane, const QSizeF& paperInches, int32_t zoom,
                               int first, int count) {
  std::vector<QRectF> out;
  if (pane.isEmpty() || paperInches.isEmpty()) return out;
  const int cols = zoom == ZoomWholePage ? 1 : 2;
  const int rows = zoom == ZoomFourPages ? 2 : 1;
  const double gap = 8;
  const double slotW = (pane.width() - gap * (cols + 1)) / cols;
  const double slotH = (pane.height() - gap * (rows + 1)) / rows;
  if (slotW <= 1 || slotH <= 1) return out;
  // The smaller ratio keeps the sheet inside its slot: 8.5 by 11 inches in a slot of 425 by 440
  // gives min(50, 40) = 40 pixels per inch, so 340 by 440.
  const double s = std::min(slotW / paperInches.width(), slotH / paperInches.height());
  const QSizeF size(paperInches.width() * s, paperInches.height() * s);
  for (int i = 0; i < cols * rows; ++i) {
    const int page = first + i;
    // A skipped page leaves its slot empty; the others keep their places.
    if (page < 1 || page > count) continue;
    const int c = i % cols, r = i / cols;
    const double x = gap + c * (slotW + gap) + (slotW - size.width()) / 2;
    const double y = gap + r * (slotH + gap) + (slotH - size.height()) / 2;
    out.emplace_back(x, y, size.width(), size.height());
  }
  return out;
}

}  // namespace print
