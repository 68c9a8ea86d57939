#pragma once
// The busy pointer. A command holds one of these in a local variable for its whole duration and
// calls Hourglass (or ArrowHourglass); however the command ends (normal end, early return, a
// failure reported through the error window), releasing the object puts back the pointer that
// was there before. Nested commands restore in reverse order, so the outermost object restores
// the pointer that was there before the first.

#include <cstdint>

class clsMousePointer {
 public:
  clsMousePointer() = default;
  ~clsMousePointer();  // Class_Terminate
  clsMousePointer(const clsMousePointer&) = delete;
  clsMousePointer& operator=(const clsMousePointer&) = delete;

  // Saves the program's current pointer and shows the hourglass (11).
  void Hourglass();
  // Saves the program's current pointer and shows the arrow with hourglass (13).
  void ArrowHourglass();

 private:
  void Class_Terminate();
  int16_t saved_ = 0;  // 0 when nothing was saved: releasing then sets the default pointer
};
