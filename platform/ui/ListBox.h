#pragma once
// A list box that Qt does not offer in this form: multi-selection with a current entry, a top
// line that waits for the layout, and a selected-count that costs nothing.

#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QVector>

namespace ui {

// An extended multi-selection list (click, Shift-click, Ctrl-click, keyboard).
// Every entry's selected flag is mirrored in a plain vector, so that asking whether an entry is
// selected and how many are costs nothing even with thousands of disjoint selected entries.
class ListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit ListBox(QWidget* parent = nullptr);
  ~ListBox() override;

  int ListCount() const { return count(); }
  QString List(int index) const;
  void Clear();
  void AddItems(const QStringList& texts);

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

  QVector<char> selected_;
  int selCount_ = 0;
  int pendingTop_ = -1;
  bool applyingTop_ = false;
};

}  // namespace ui
