#include "platform/ui/ListBox.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include "platform/error/RuntimeError.h"
#include "platform/os/FileName.h"

namespace ui {

ListBox::ListBox(QWidget* parent) : SteadyView(parent) {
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
  if (texts_.size() == count()) return texts_[index];
  // Entries added past this class: read out of the item.
  const QListWidgetItem* it = item(index);
  const QVariant exact = it->data(Qt::UserRole);
  return exact.isValid() ? exact.toString() : it->text();
}

void ListBox::Clear() {
  pendingTop_ = -1;
  texts_.clear();
  clear();
  selected_.clear();
  selCount_ = 0;
}

void ListBox::AddItems(const QStringList& texts) { InsertEntries(count(), texts); }

void ListBox::InsertEntries(int row, const QStringList& texts) {
  // A name that is not plain text (bytes that are not UTF-8, control characters) shows in its
  // readable form; the entry keeps the exact text, which is what List gives back.
  QStringList shown = os::ShownNames(texts);
  if (texts_.size() == count()) {
    // Known before the view hears of the new rows, which may ask for their texts at once.
    QStringList after = texts_.mid(row);
    texts_.resize(row);
    texts_ += texts;
    texts_ += after;
  }
  insertItems(row, shown);
  for (int i = 0; i < texts.size(); ++i)
    if (shown[i] != texts[i]) item(row + i)->setData(Qt::UserRole, texts[i]);
}

void ListBox::SetEntryText(int index, const QString& text, const QString& shown) {
  QListWidgetItem* it = item(index);
  it->setText(shown);
  if (shown != text) it->setData(Qt::UserRole, text);
  else if (it->data(Qt::UserRole).isValid()) it->setData(Qt::UserRole, QVariant());
}

void ListBox::Refill(const QStringList& texts) {
  if (!refillInPlace_ || texts_.size() != count()) {
    Clear();
    AddItems(texts);
    return;
  }
  pendingTop_ = -1;
  // Nothing selected and no current entry, as a cleared list has.
  selectionModel()->clear();
  // The entries before the first change and after the last one stay as they are; those between
  // take the new texts in place, and only the difference in number is added or removed there.
  const int oldCount = count(), newCount = int(texts.size());
  int front = 0;
  while (front < oldCount && front < newCount && texts_[front] == texts[front]) ++front;
  int back = 0;
  while (back < oldCount - front && back < newCount - front && texts_[oldCount - 1 - back] == texts[newCount - 1 - back])
    ++back;
  const int oldMiddle = oldCount - front - back, newMiddle = newCount - front - back;
  const int reused = std::min(oldMiddle, newMiddle);
  int firstChanged = -1, lastChanged = -1;
  {
    // Each changed entry would tell the view on its own; it is told of them all once below.
    const QSignalBlocker quiet(model());
    for (int i = front; i < front + reused; ++i) {
      const QString& text = texts[i];
      if (texts_[i] == text) continue;
      SetEntryText(i, text, os::ShownName(text));
      texts_[i] = text;
      if (firstChanged < 0) firstChanged = i;
      lastChanged = i;
    }
  }
  if (firstChanged >= 0) emit model()->dataChanged(model()->index(firstChanged, 0), model()->index(lastChanged, 0));
  if (oldMiddle > reused) {
    const int row = front + reused, n = oldMiddle - reused;
    texts_.remove(row, n);
    model()->removeRows(row, n);
  } else if (newMiddle > reused) {
    InsertEntries(front + reused, texts.mid(front + reused, newMiddle - reused));
  }
  // At the top, as a cleared list is.
  applyingTop_ = true;
  verticalScrollBar()->setValue(0);
  applyingTop_ = false;
}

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
  // Entries added or removed past this class: their texts are read out of the items from now on.
  if (texts_.size() != count()) texts_.clear();
  selected_.fill(0, count());
  selCount_ = 0;
  const QItemSelection sel = selectionModel()->selection();
  for (const QItemSelectionRange& r : sel)
    for (int row = r.top(); row <= r.bottom(); ++row)
      if (row >= 0 && row < selected_.size() && !selected_[row]) selected_[row] = 1, ++selCount_;
}

}  // namespace ui
