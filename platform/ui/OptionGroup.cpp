#include "platform/ui/OptionGroup.h"

#include <QButtonGroup>
#include <QRadioButton>

#include "platform/error/RuntimeError.h"

namespace ui {

OptionGroup::OptionGroup(QObject* parent) : QObject(parent), group_(new QButtonGroup(this)) {
  group_->setExclusive(true);
  connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    if (on) emit Click(id);
  });
}

QRadioButton* OptionGroup::Add(const QString& caption, QWidget* parent) {
  auto* b = new QRadioButton(caption, parent);
  // Buttons in different frames are still one group: Qt's own grouping by parent is turned off.
  b->setAutoExclusive(false);
  group_->addButton(b, int(buttons_.size()));
  buttons_.push_back(b);
  return b;
}

QRadioButton* OptionGroup::Option(int index) const {
  if (index < 0 || index >= buttons_.size()) RaiseError(errInvalidPropertyValue);
  return buttons_[index];
}

bool OptionGroup::Value(int index) const { return Option(index)->isChecked(); }

void OptionGroup::SetValue(int index, bool selected) {
  QRadioButton* b = Option(index);
  if (selected || !b->isChecked()) {
    b->setChecked(selected);
    return;
  }
  // An exclusive group keeps its checked button; to leave none selected, let go of it briefly.
  group_->setExclusive(false);
  b->setChecked(false);
  group_->setExclusive(true);
}

int OptionGroup::Selected() const { return group_->checkedId(); }

}  // namespace ui
