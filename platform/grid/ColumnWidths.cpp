#include "platform/grid/ColumnWidths.h"

#include <QHeaderView>
#include <QTableView>

#include "platform/grid/GridModel.h"

namespace grid {

ColumnWidths::ColumnWidths(QTableView* view, GridModel* model) : QObject(model), view_(view), model_(model) {
  connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& a, const QModelIndex& b) {
    if (allDirty_) return;
    for (int r = a.row(); r <= b.row(); ++r)
      for (int c = a.column(); c <= b.column(); ++c)
        if (r >= 0 && r < model_->rows.size() && c >= 0 && c < model_->columns.size())
          dirty_.insert(KeyOf(model_->rows[r].id, model_->columns[c].serial));
  });
  connect(model, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) { MarkRows(first, last); });
  connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this](const QModelIndex&, int first, int last) { Forget(first, last); });
  connect(model, &QAbstractItemModel::columnsInserted, this, [this] { ResetAll(); });
  connect(model, &QAbstractItemModel::columnsRemoved, this, [this] { ResetAll(); });
  connect(model, &QAbstractItemModel::modelReset, this, [this] { ResetAll(); });
}

void ColumnWidths::ResetAll() {
  allDirty_ = true;
  dirty_.clear();
  measured_.clear();
  counts_.clear();
}

void ColumnWidths::MarkRows(int first, int last) {
  if (allDirty_) return;
  for (int r = first; r <= last && r < model_->rows.size(); ++r)
    for (const GridModel::ColumnData& c : model_->columns) dirty_.insert(KeyOf(model_->rows[r].id, c.serial));
}

void ColumnWidths::Forget(int first, int last) {
  if (allDirty_) return;
  for (int r = first; r <= last && r < model_->rows.size(); ++r) {
    for (const GridModel::ColumnData& c : model_->columns) {
      const quint64 key = KeyOf(model_->rows[r].id, c.serial);
      dirty_.remove(key);
      const auto m = measured_.find(key);
      if (m == measured_.end()) continue;
      std::map<int, int>& counts = counts_[c.serial];
      if (auto w = counts.find(*m); w != counts.end() && --w->second == 0) counts.erase(w);
      measured_.erase(m);
    }
  }
}

int ColumnWidths::FittingWidth(int logical) {
  if (allDirty_) {
    allDirty_ = false;
    for (const GridModel::RowData& r : model_->rows)
      for (const GridModel::ColumnData& c : model_->columns) dirty_.insert(KeyOf(r.id, c.serial));
  }
  for (const quint64 key : std::as_const(dirty_)) {
    const int row = model_->PositionOf(int(key >> 32));
    const int serial = int(uint32_t(key));
    const int column = model_->LogicalOfSerial(serial);
    if (row < 0 || column < 0) continue;
    std::map<int, int>& counts = counts_[serial];
    if (const auto m = measured_.find(key); m != measured_.end()) {
      if (auto w = counts.find(*m); w != counts.end() && --w->second == 0) counts.erase(w);
    }
    const int width = view_->sizeHintForIndex(model_->index(row, column)).width() + (view_->showGrid() ? 1 : 0);
    measured_.insert(key, width);
    ++counts[width];
  }
  dirty_.clear();
  const std::map<int, int>& counts = counts_[model_->columns[logical].serial];
  const int content = counts.empty() ? 0 : counts.rbegin()->first;
  QHeaderView* h = view_->horizontalHeader();
  const int heading = h->isHidden() ? 0 : h->sectionSizeHint(logical);
  return qMax(content, heading);
}

}  // namespace grid
