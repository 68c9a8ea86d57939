#include "shell/modViewsListGrids.h"

#include <QVariant>

#include "platform/grid/SGGrid.h"
#include "platform/ui/Twips.h"
#include "shell/IgnoreErrors.h"
#include "shell/RuntimeError.h"

namespace modViews {

void SetListDefaults(grid::SGGrid* grid) {
  Guard("modViews.SetListDefaults", [&] {
    if (!grid) RaiseError(errObjectVariable);
    // The same values on every grid, in this order; a refused value leaves the rest unset.
    grid->SetAlign(int16_t(0));
    grid->SetProperty(69, int32_t(1));
    grid->SetProperty(97, false);
    grid->SetProperty(96, false);
    grid->SetProperty(98, false);  // the favorites managers switch user edits on afterwards
    grid->SetProperty(85, int32_t(1));
    grid->SetProperty(141, true);
    grid->SetProperty(113, true);
    grid->SetProperty(1, QVariant::fromValue<uint32_t>(ui::SysColorAppWorkspace));
    grid->SetGridCaption("");
    grid->SetProperty(110, true);
    grid->SetProperty(36, 1200.0f);
    grid->SetProperty(108, true);
    grid->SetRowCount(0);
    grid->SetProperty(10, int32_t(0));
    grid->SetEnterKeyBehavior(2);
    grid->SetProperty(90, true);
    grid->SetProperty(49, int32_t(0));
    grid->SetProperty(145, false);  // the EXIF list switches grouping on afterwards
    grid->SetProperty(2, int32_t(1));
    grid->SetProperty(24, int32_t(7));
    grid->SetProperty(26, int32_t(0));
    grid->SetProperty(21, int32_t(5));
    grid->SetProperty(18, QVariant::fromValue<uint32_t>(0xC0FFFF));
    grid->SetProperty(54, int32_t(1));
    grid->SetProperty(92, int32_t(0));
    grid->SetProperty(91, int32_t(0));
    grid->SetProperty(3, int32_t(3));
    grid->SetProperty(40, true);
    grid->SetTabKeyBehavior(0);
    grid->SetTabStop(false);
    grid->SetProperty(33, int32_t(2));
    grid->SetProperty(39, int32_t(0));
    grid->SetProperty(38, int32_t(0));  // the EXIF list lets columns move afterwards
    grid->SetProperty(16, false);
  });
}

namespace {
// The normal look of a cell; the caller has found it.
void NormalLook(grid::SGGrid* g, grid::Cell& cell) {
  grid::Style s = cell.Style();
  s.SetLinkState(grid::sgLinkNormal);
  s.SetForeColor(NormalForeColor);
  s.Font().SetUnderline(false);
  g->RefreshCell(cell.Row().Index(), cell.Column().Position());
}
}  // namespace

void ClearHighlights(grid::SGGrid* grid, QString& sRowKey, QString& sColumnKey) {
  // Errors are ignored from the start: a cell that is gone is simply forgotten.
  if (sColumnKey.isEmpty()) return;
  IgnoreErrors([&] {
    bool ok = false;
    int rowId = sRowKey.trimmed().toInt(&ok);
    if (grid && ok) {
      grid::Cell cell = grid->CellByKey(rowId, sColumnKey);
      NormalLook(grid, cell);
    }
  });
  sRowKey.clear();
  sColumnKey.clear();
}

bool HoverLink(grid::SGGrid* grid, int X, int Y, QString& sRowKey, QString& sColumnKey, bool bLinkEmptyCells) {
  try {
    if (!grid) return false;
    if (grid->HitTest(X, Y) != grid::sgHitCell) {
      ClearHighlights(grid, sRowKey, sColumnKey);
      return false;
    }
    int row = grid->MouseRow();
    int col = grid->MouseCol();
    QString rowKey = QString::number(grid->Rows().Item(row).Id());
    QString colKey = grid->Columns().ItemAt(col).Key();
    if (rowKey == sRowKey && colKey == sColumnKey) return true;
    ClearHighlights(grid, sRowKey, sColumnKey);
    grid::Cell cell = grid->CellByKey(rowKey.toInt(), colKey);
    if (!bLinkEmptyCells && cell.Text().isEmpty()) return false;
    grid::Style s = cell.Style();
    s.SetLinkState(grid::sgLinkHover);
    s.SetForeColor(LinkForeColor);
    s.Font().SetUnderline(true);
    sRowKey = rowKey;
    sColumnKey = colKey;
    grid->RefreshCell(row, col);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace modViews
