/*
 * Maps Qt's three check states to 0, 1 and 2 and back. A user's click, by way of nextCheckState,
 * and SetValue both end in setCheckState, whose stateChanged signal raises Click.
 */
#include "platform/ui/CheckBox.h"

#include <algorithm>

#include "platform/error/RuntimeError.h"

namespace ui {

CheckBox::CheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
  setTristate(true);
  connect(this, &QCheckBox::stateChanged, this, [this](int) { emit Click(); });
}

int CheckBox::Value() const {
  switch (checkState()) {
    case Qt::Checked: return vbChecked;
    case Qt::PartiallyChecked: return vbGrayed;
    default: return vbUnchecked;
  }
}

void CheckBox::SetValue(int v) {
  switch (v) {
    case vbUnchecked: setCheckState(Qt::Unchecked); break;
    case vbChecked: setCheckState(Qt::Checked); break;
    case vbGrayed: setCheckState(Qt::PartiallyChecked); break;
    default: RaiseError(errInvalidPropertyValue);
  }
}

QRect PlaceShowingCaption(QCheckBox* box, QRect place) {
  place.setWidth(std::max(place.width(), box->sizeHint().width()));
  box->setGeometry(place);
  return place;
}

// With tristate on, Qt's own step takes a clear box to greyed. Here a greyed box goes to checked,
// and the next click clears it.
void CheckBox::nextCheckState() {
  setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

}  // namespace ui
