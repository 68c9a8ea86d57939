/*
 * Stores each item's key in the item's own data and finds items by a scan over the list. Qt
 * reports a change of an item the same way whether code or the user made it, so two flags tell
 * them apart: byCode_ silences the report while code works on items, and userChecked_ tells the
 * key handler that a key press changed a check.
 */
#include "platform/ui/CheckListView.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/ui/KeyedCollection.h"

namespace ui {

namespace {
constexpr int KeyRole = Qt::UserRole;
}

CheckListView::CheckListView(QWidget* parent) : SteadyView(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSortingEnabled(false);
  connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* it) {
    if (byCode_) return;
    userChecked_ = true;
    emit ItemCheck(it->data(KeyRole).toString(), it->checkState() == Qt::Checked);
  });
}

QListWidgetItem* CheckListView::Find(const QString& key) const {
  for (int i = 0; i < count(); ++i)
    if (item(i)->data(KeyRole).toString().compare(key, Qt::CaseInsensitive) == 0) return item(i);
  return nullptr;
}

QListWidgetItem* CheckListView::Item(const QString& key) const {
  QListWidgetItem* it = Find(key);
  if (!it) RaiseElementNotFound();
  return it;
}

void CheckListView::Add(const QString& key, const QString& text) {
  if (Find(key)) RaiseKeyNotUnique();
  byCode_ = true;
  auto* it = new QListWidgetItem(text);
  it->setData(KeyRole, key);
  it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  it->setCheckState(Qt::Unchecked);
  addItem(it);
  byCode_ = false;
}

QStringList CheckListView::Keys() const {
  QStringList keys;
  for (int i = 0; i < count(); ++i) keys << item(i)->data(KeyRole).toString();
  return keys;
}

QString CheckListView::Text(const QString& key) const { return Item(key)->text(); }

bool CheckListView::Checked(const QString& key) const { return Item(key)->checkState() == Qt::Checked; }

// The lookup comes before the flag is set, so that an unknown key cannot leave byCode_ on and
// silence the user's later changes.
void CheckListView::SetChecked(const QString& key, bool checked) {
  QListWidgetItem* it = Item(key);
  byCode_ = true;
  it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  byCode_ = false;
}

void CheckListView::Clear() {
  byCode_ = true;
  clear();
  byCode_ = false;
}

QString CheckListView::SelectedKey() const {
  const QList<QListWidgetItem*> sel = selectedItems();
  return sel.isEmpty() ? QString() : sel.front()->data(KeyRole).toString();
}

void CheckListView::Deselect() { clearSelection(); }

// Switching sorting off leaves the items in the order they have by then; the order of adding is
// not restored.
void CheckListView::SetSorted(bool sorted) {
  setSortingEnabled(sorted);
  if (sorted) sortItems();
}

void CheckListView::mouseReleaseEvent(QMouseEvent* event) {
  QListWidget::mouseReleaseEvent(event);  // a click on a box checks it here
  // Click is raised here whether or not a check changed, after any ItemCheck, so the flag is only
  // reset.
  userChecked_ = false;
  emit Click();
}

void CheckListView::keyPressEvent(QKeyEvent* event) {
  // Cleared first so that only a check changed by this key counts: an arrow key that just moves
  // the selection raises no Click.
  userChecked_ = false;
  QListWidget::keyPressEvent(event);
  if (userChecked_) {
    userChecked_ = false;
    emit Click();
  }
}

}  // namespace ui
