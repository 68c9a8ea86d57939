#pragma once
// A list box that Qt does not offer in this form: multi-selection with a current entry, a top
// line that waits for the layout, and a selected-count that costs nothing.

#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QVector>

#include "platform/ui/SteadyView.h"

namespace ui {

// An extended multi-selection list (click, Shift-click, Ctrl-click, keyboard).
// Every entry's selected flag is mirrored in a plain vector, so that asking whether an entry is
// selected and how many are costs nothing even with thousands of disjoint selected entries.
class ListBox : public SteadyView<QListWidget> {
  Q_OBJECT
 public:
  explicit ListBox(QWidget* parent = nullptr);
  ~ListBox() override;

  int ListCount() const { return count(); }
  // The exact text of an entry (kept beside the items, so reading it copies nothing out of them;
  // the entries' texts change through Clear, AddItems and Refill only).
  QString List(int index) const;
  void Clear();
  void AddItems(const QStringList& texts);
  // Makes the list hold exactly texts, as Clear and AddItems do, but reusing the entries: the
  // entries before the first and after the last changed text are left alone, those between take
  // the new texts in place, and only the difference in number is added or removed. Afterwards nothing is
  // selected or current and the list is at its top, as after Clear. The view hears of the
  // changed entries once, not entry by entry.
  void Refill(const QStringList& texts);
  // Off, Refill clears the list and adds every entry again: the result refilling in place must
  // equal, kept so the two can be held side by side.
  void SetRefillInPlace(bool inPlace) { refillInPlace_ = inPlace; }

  bool Selected(int index) const;
  void SetSelected(int index, bool selected);
  // Selects the given entries (ascending indexes) in one step; others keep their state.
  void SelectIndexes(const QVector<int>& indexes);
  int SelCount() const { return selCount_; }

  // The entry with the keyboard focus, -1 for none. Setting it never changes a selected flag.
  int ListIndex() const;
  void SetListIndex(int index);

  // The first visible entry. A top line set while the list is not laid out yet (a hidden window)
  // is kept and applied, as far as the list can scroll, each time the list is laid out, until
  // the list is scrolled some other way.
  int TopIndex() const;
  void SetTopIndex(int index);

 signals:
  void MouseDown(int button);
  void MouseUp(int button);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void updateGeometries() override;

 private:
  void OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
  void Resync();
  void ApplyPendingTop();

  int MaxTop() const;

  void InsertEntries(int row, const QStringList& texts);
  void SetEntryText(int index, const QString& text, const QString& shown);

  QStringList texts_;  // every entry's exact text, in list order
  bool refillInPlace_ = true;
  QVector<char> selected_;
  int selCount_ = 0;
  int pendingTop_ = -1;
  bool applyingTop_ = false;
};

}  // namespace ui
