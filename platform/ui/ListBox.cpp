#include "platform/ui/ListBox.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

#include "shell/RuntimeError.h"

namespace ui {

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setUniformItemSizes(true);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ListBox::OnSelectionChanged);
  // Rows removed or the model reset change the selection without telling; count it again.
  connect(model(), &QAbstractItemModel::rowsRemoved, this, &ListBox::Resync);
  connect(model(), &QAbstractItemModel::rowsInserted, this, &ListBox::Resync);
  connect(model(), &QAbstractItemModel::modelReset, this, &ListBox::Resync);
  // Scrolled by the user or by a new current entry: a kept top line no longer applies.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    if (!applyingTop_ && isVisible()) pendingTop_ = -1;
  });
}

ListBox::~ListBox() {
  // The items go after this object; their removal must not reach it any more.
  disconnect(model(), nullptr, this, nullptr);
  disconnect(selectionModel(), nullptr, this, nullptr);
}

QString ListBox::List(int index) const {
  if (index < 0 || index >= count()) return QString();
  return item(index)->text();
}

void ListBox::Clear() {
  pendingTop_ = -1;
  clear();
  selected_.clear();
  selCount_ = 0;
}

void ListBox::AddItems(const QStringList& texts) { addItems(texts); }

bool ListBox::Selected(int index) const {
  if (index < 0 || index >= selected_.size()) RaiseError(errInvalidCall);
  return selected_[index] != 0;
}

void ListBox::SetSelected(int index, bool selected) {
  if (index < 0 || index >= count()) RaiseError(errInvalidCall);
  QModelIndex ix = model()->index(index, 0);
  selectionModel()->select(ix, selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void ListBox::SelectIndexes(const QVector<int>& indexes) {
  QItemSelection sel;
  int n = int(indexes.size());
  for (int i = 0; i < n;) {
    int first = indexes[i], last = first;
    if (first < 0 || first >= count()) RaiseError(errInvalidCall);
    while (i + 1 < n && indexes[i + 1] == last + 1) last = indexes[++i];
    if (last >= count()) RaiseError(errInvalidCall);
    sel.append(QItemSelectionRange(model()->index(first, 0), model()->index(last, 0)));
    ++i;
  }
  if (!sel.isEmpty()) selectionModel()->select(sel, QItemSelectionModel::Select);
}

int ListBox::ListIndex() const {
  QModelIndex c = selectionModel()->currentIndex();
  return c.isValid() ? c.row() : -1;
}

void ListBox::SetListIndex(int index) {
  if (index < -1 || index >= count()) RaiseError(errInvalidPropertyValue);
  QModelIndex ix = index < 0 ? QModelIndex() : model()->index(index, 0);
  selectionModel()->setCurrentIndex(ix, QItemSelectionModel::NoUpdate);
}

int ListBox::MaxTop() const { return std::max(0, verticalScrollBar()->maximum()); }

int ListBox::TopIndex() const {
  if (count() == 0) return 0;
  if (pendingTop_ >= 0) return isVisible() ? std::min(pendingTop_, MaxTop()) : pendingTop_;
  return std::clamp(verticalScrollBar()->value(), 0, count() - 1);
}

void ListBox::SetTopIndex(int index) {
  if (index < 0 || (count() > 0 && index >= count())) RaiseError(errInvalidPropertyValue);
  pendingTop_ = index;
  ApplyPendingTop();
}

void ListBox::ApplyPendingTop() {
  if (pendingTop_ < 0) return;
  applyingTop_ = true;
  verticalScrollBar()->setValue(std::min(pendingTop_, MaxTop()));
  applyingTop_ = false;
  // Laid out and able to show the wanted line at the top: nothing more to wait for.
  if (isVisible() && MaxTop() >= pendingTop_) pendingTop_ = -1;
}

void ListBox::updateGeometries() {
  applyingTop_ = true;  // a range that shrinks on the way moves the scroll bar by itself
  QListWidget::updateGeometries();
  applyingTop_ = false;
  ApplyPendingTop();
}

void ListBox::mousePressEvent(QMouseEvent* event) {
  emit MouseDown(int(event->button()));
  QListWidget::mousePressEvent(event);
}

void ListBox::mouseReleaseEvent(QMouseEvent* event) {
  QListWidget::mouseReleaseEvent(event);
  emit MouseUp(int(event->button()));
}

void ListBox::focusInEvent(QFocusEvent* event) {
  // The item view makes the first entry current when it gains the focus without one; here
  // "no current entry" means several files are selected and none was picked, so keep it so.
  bool hadCurrent = selectionModel()->currentIndex().isValid();
  QListWidget::focusInEvent(event);
  if (!hadCurrent && selectionModel()->currentIndex().isValid())
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void ListBox::OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  if (selected_.size() != count()) {
    Resync();
    return;
  }
  for (const QItemSelectionRange& r : deselected)
    for (int row = r.top(); row <= r.bottom(); ++row)
      if (row >= 0 && row < selected_.size() && selected_[row]) selected_[row] = 0, --selCount_;
  for (const QItemSelectionRange& r : selected)
    for (int row = r.top(); row <= r.bottom(); ++row)
      if (row >= 0 && row < selected_.size() && !selected_[row]) selected_[row] = 1, ++selCount_;
}

void ListBox::Resync() {
  selected_.fill(0, count());
  selCount_ = 0;
  const QItemSelection sel = selectionModel()->selection();
  for (const QItemSelectionRange& r : sel)
    for (int row = r.top(); row <= r.bottom(); ++row)
      if (row >= 0 && row < selected_.size() && !selected_[row]) selected_[row] = 1, ++selCount_;
}

}  // namespace ui
