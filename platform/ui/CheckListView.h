#pragma once
// A list view with a check box before each item. Items are added with a key (unique, matched
// without regard to case) and the text shown, and found by key. The user's changes of a check
// raise ItemCheck(key, checked); a click on the list, or a check changed from the keyboard,
// raises Click. Checks set by code raise nothing. The items stay in the order added unless
// sorting is switched on.

#include <QListWidget>
#include <QString>
#include <QStringList>

#include "platform/ui/SteadyView.h"

namespace ui {

class CheckListView : public SteadyView<QListWidget> {
  Q_OBJECT
 public:
  explicit CheckListView(QWidget* parent = nullptr);

  // Adds an item at the end; a key already used is "Key is not unique in collection".
  void Add(const QString& key, const QString& text);
  int ItemCount() const { return count(); }
  QStringList Keys() const;
  // By key; an unknown key is "Element not found".
  QString Text(const QString& key) const;
  bool Checked(const QString& key) const;
  void SetChecked(const QString& key, bool checked);
  void Clear();

  // The key of the selected item, "" when none is selected.
  QString SelectedKey() const;
  // Leaves no item selected.
  void Deselect();

  bool Sorted() const { return isSortingEnabled(); }
  void SetSorted(bool sorted);

 signals:
  void ItemCheck(const QString& key, bool checked);
  void Click();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QListWidgetItem* Find(const QString& key) const;
  QListWidgetItem* Item(const QString& key) const;

  bool byCode_ = false;
  bool userChecked_ = false;
};

}  // namespace ui
