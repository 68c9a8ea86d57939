/*
 * Turns Qt's value and release signals into Scroll and Change. Both user moves and SetValue arrive
 * through valueChanged, which raises Scroll first, then Change unless the thumb is down.
 * lastChanged_ holds the value last settled, so a release can tell whether a Change is still owed.
 */
#include "platform/ui/Slider.h"

#include "platform/error/RuntimeError.h"

namespace ui {

Slider::Slider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setRange(0, 10);
  setSingleStep(1);
  setPageStep(5);
  setTickInterval(1);
  setTickPosition(QSlider::TicksBelow);
  // Without tracking, valueChanged would wait for the release and Scroll could not follow the
  // drag.
  setTracking(true);
  lastChanged_ = value();
  connect(this, &QSlider::valueChanged, this, &Slider::OnValueChanged);
  connect(this, &QSlider::sliderReleased, this, &Slider::OnReleased);
}

void Slider::SetMin(int min) {
  if (min > maximum()) RaiseError(errInvalidPropertyValue);
  setMinimum(min);
}

void Slider::SetMax(int max) {
  if (max < minimum()) RaiseError(errInvalidPropertyValue);
  setMaximum(max);
}

void Slider::SetSmallChange(int step) {
  if (step < 0) RaiseError(errInvalidPropertyValue);
  setSingleStep(step);
}

void Slider::SetLargeChange(int step) {
  if (step < 0) RaiseError(errInvalidPropertyValue);
  setPageStep(step);
}

void Slider::SetTickFrequency(int every) {
  if (every < 0) RaiseError(errInvalidPropertyValue);
  setTickInterval(every);
}

void Slider::SetValue(int v) {
  if (v < minimum() || v > maximum()) RaiseError(errInvalidPropertyValue);
  setValue(v);
}

void Slider::OnValueChanged(int v) {
  emit Scroll();
  // While the thumb is held, the value is not settled yet: Change waits for the release.
  if (isSliderDown()) return;
  lastChanged_ = v;
  emit Change();
}

void Slider::OnReleased() {
  // A drag from 3 to 7 and back to 3 raises Scroll on the way but no Change.
  if (value() == lastChanged_) return;
  lastChanged_ = value();
  emit Change();
}

}  // namespace ui
