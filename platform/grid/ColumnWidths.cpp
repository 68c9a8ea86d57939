#include "platform/grid/ColumnWidths.h"

#include <QAbstractProxyModel>
#include <QFont>
#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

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

// The view may show the rows through a proxy (grouping): the cell is measured as the view shows
// it, with the view's delegate; a row hidden from the view is measured by the same delegate.
int ColumnWidths::SizeHint(const QModelIndex& cell) const {
  QModelIndex shown = cell;
  if (auto* proxy = qobject_cast<QAbstractProxyModel*>(view_->model())) shown = proxy->mapFromSource(cell);
  if (shown.isValid()) return view_->sizeHintForIndex(shown).width();
  QStyleOptionViewItem option;
  option.initFrom(view_);
  option.font = view_->font();
  return view_->itemDelegate()->sizeHint(option, cell).width();
}

// A cell of plain text on one line measures as its text's advance, rounded up, plus margins that
// depend only on its look (column, font, check box, shown or hidden): the delegate gives those
// once per look, and every other text of that look is measured by the font alone, as the
// delegate's layout of a single unwrapped line would measure it.
bool ColumnWidths::PlainText(const QString& text) {
  if (text.isEmpty() || text.back().isSpace()) return false;
  for (const QChar c : text)
    if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
        c.category() == QChar::Separator_Paragraph || c == u'\t')
      return false;
  return true;
}

int ColumnWidths::TextAdvance(const QFontMetricsF& metrics, const QString& text) {
  return int(std::ceil(metrics.horizontalAdvance(text)));
}

// The cells of one look (column, font, check box, shown or hidden) in one fit: the widths of the
// texts measured so far, and the font and margins found from the delegate by its first plain text.
struct ColumnWidths::Look {
  int column;
  bool shown, bold, underline, check;
  double size;
  QHash<QString, int> widths;
  std::optional<QFontMetricsF> metrics;
  int margin = 0;
};

int ColumnWidths::Measure(const QModelIndex& cell, Look& look) const {
  const int grid = view_->showGrid() ? 1 : 0;
  const QString text = model_->data(cell, Qt::DisplayRole).toString();
  if (look.check || !PlainText(text)) return SizeHint(cell) + grid;
  if (!look.metrics) {
    const QFont font = model_->data(cell, Qt::FontRole).value<QFont>().resolve(view_->font());
    look.metrics.emplace(font);
    const int whole = SizeHint(cell) + grid;
    look.margin = whole - TextAdvance(*look.metrics, text);
    return whole;
  }
  return TextAdvance(*look.metrics, text) + look.margin;
}

int ColumnWidths::FittingWidth(int logical) {
  if (allDirty_) {
    allDirty_ = false;
    for (const GridModel::RowData& r : model_->rows)
      for (const GridModel::ColumnData& c : model_->columns) dirty_.insert(KeyOf(r.id, c.serial));
  }
  // Cells of one column showing the same text in the same font measure the same: a long list
  // repeating a handful of texts ("4 x 3", "?", a date) is measured once per text in this pass.
  std::vector<Look> looks;
  auto* proxy = qobject_cast<QAbstractProxyModel*>(view_->model());
  for (const quint64 key : std::as_const(dirty_)) {
    const int row = model_->PositionOf(int(key >> 32));
    const int serial = int(uint32_t(key));
    const int column = model_->LogicalOfSerial(serial);
    if (row < 0 || column < 0) continue;
    std::map<int, int>& counts = counts_[serial];
    if (const auto m = measured_.find(key); m != measured_.end()) {
      if (auto w = counts.find(*m); w != counts.end() && --w->second == 0) counts.erase(w);
    }
    const QModelIndex cell = model_->index(row, column);
    const GridModel::CellData& data = model_->rows[row].cells[column];
    const StyleData& style = data.style;
    // A row the view hides (grouping) is measured another way (SizeHint): it is its own look.
    const bool shown = !proxy || proxy->mapFromSource(cell).isValid();
    const bool check = model_->columns[column].editor == sgEditorCheckBox;
    auto look = std::find_if(looks.begin(), looks.end(), [&](const Look& l) {
      return l.column == column && l.shown == shown && l.bold == style.bold && l.underline == style.underline &&
             l.check == check && l.size == style.size;
    });
    if (look == looks.end()) look = looks.insert(looks.end(), Look{column, shown, style.bold, style.underline, check, style.size, {}, {}, 0});
    const QString text = GridModel::TextOf(data.value);
    auto known = look->widths.constFind(text);
    if (known == look->widths.constEnd()) known = look->widths.insert(text, Measure(cell, *look));
    const int width = *known;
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
