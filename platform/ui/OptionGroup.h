#pragma once
// A group of option buttons of which one at most is selected, numbered from 0 in the order added
// (a control array of option buttons). The buttons are placed by their owner wherever it likes;
// the group keeps them exclusive. Click(index) is raised whenever an option becomes the selected
// one, by the user or by code.

#include <QObject>
#include <QString>
#include <QVector>

class QButtonGroup;
class QRadioButton;
class QWidget;

namespace ui {

class OptionGroup : public QObject {
  Q_OBJECT
 public:
  explicit OptionGroup(QObject* parent = nullptr);

  // Adds option number Count() with that caption, a child of `parent`.
  QRadioButton* Add(const QString& caption, QWidget* parent);
  int Count() const { return int(buttons_.size()); }
  // Option `index`; a number outside 0..Count-1 is "Invalid property value".
  QRadioButton* Option(int index) const;

  bool Value(int index) const;
  // Selecting an option clears the others; clearing the selected one leaves none selected.
  void SetValue(int index, bool selected);
  // The selected option, -1 when none is.
  int Selected() const;

 signals:
  void Click(int index);

 private:
  QButtonGroup* group_;
  QVector<QRadioButton*> buttons_;
};

}  // namespace ui
