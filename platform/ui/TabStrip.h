#pragma once
// A tab strip: tabs with captions kept exactly as given (a leading blank included), each with a
// page for the controls of that tab. Tabs are numbered from 0. Click is raised whenever another
// tab becomes the selected one, by the user or by code.

#include <QIcon>
#include <QString>
#include <QTabWidget>

namespace ui {

class TabStrip : public QTabWidget {
  Q_OBJECT
 public:
  explicit TabStrip(QWidget* parent = nullptr);

  // Adds a tab at the end and returns its page (a new empty one when none is given).
  QWidget* AddTab(const QString& caption, QWidget* page = nullptr, const QIcon& icon = QIcon());
  int TabCount() const { return count(); }
  // The caption as given; a number outside 0..TabCount-1 is "Invalid property value".
  QString Caption(int index) const;
  QWidget* Page(int index) const;

  // The selected tab, -1 while there is none.
  int SelectedIndex() const { return currentIndex(); }
  // A number outside 0..TabCount-1 is "Invalid property value".
  void SetSelectedIndex(int index);
  // The caption of the selected tab ("" while there is none).
  QString SelectedItem() const;

 signals:
  void Click();

 private:
  void CheckIndex(int index) const;

  bool adding_ = false;
};

}  // namespace ui
