#pragma once
// A slider that holds a whole number in Min..Max, with the arrow-key step (SmallChange), the
// page step (LargeChange) and a tick every TickFrequency. Change is raised after every change of
// the value, whether the user moved it or code set Value; while the user drags the thumb, Scroll
// follows each position and Change comes once, when the thumb is let go.

#include <QSlider>

namespace ui {

class Slider : public QSlider {
  Q_OBJECT
 public:
  explicit Slider(QWidget* parent = nullptr);

  int Min() const { return minimum(); }
  int Max() const { return maximum(); }
  // A new end that leaves Value outside brings Value to it (and raises Change).
  void SetMin(int min);
  void SetMax(int max);
  int SmallChange() const { return singleStep(); }
  void SetSmallChange(int step);
  int LargeChange() const { return pageStep(); }
  void SetLargeChange(int step);
  int TickFrequency() const { return tickInterval(); }
  void SetTickFrequency(int every);

  int Value() const { return value(); }
  // A value outside Min..Max is refused with "Invalid property value"; it is never clamped.
  void SetValue(int value);

 signals:
  void Change();
  // Each new position while it moves: dragging, keys, clicks beside the thumb, code.
  void Scroll();

 private:
  void OnValueChanged(int value);
  void OnReleased();

  int lastChanged_ = 0;
};

}  // namespace ui
