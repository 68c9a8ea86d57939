#pragma once
// The width a fit of a grid's column to its contents gives when it measures every cell afresh:
// the heading and each shown cell as the view measures it, within the header's largest section.
// A fit that measures only the cells changed since the last one must come to the same.

#include <QHeaderView>
#include <QTableView>
#include <algorithm>

#include "platform/grid/SGGrid.h"

namespace testing_support {

inline int FreshFittingWidth(grid::SGGrid* g, int position) {
  QTableView* v = g->View();
  QHeaderView* h = v->horizontalHeader();
  const int logical = h->logicalIndex(position);
  int w = h->isHidden() ? 0 : h->sectionSizeHint(logical);
  for (int r = 0; r < v->model()->rowCount(); ++r)
    w = std::max(w, v->sizeHintForIndex(v->model()->index(r, logical)).width() + (v->showGrid() ? 1 : 0));
  return std::min(w, h->maximumSectionSize());
}

// The width the column at that position has now, in pixels.
inline int ShownWidth(grid::SGGrid* g, int position) {
  QHeaderView* h = g->View()->horizontalHeader();
  return h->sectionSize(h->logicalIndex(position));
}

}  // namespace testing_support
