#pragma once
// The errors of the controls whose parts are found by key or by a 1-based index (the toolbar's
// buttons, the status bar's panels).

#include <QVector>

namespace ui {

inline constexpr int errElementNotFound = 35601;
inline constexpr int errKeyNotUnique = 35602;

// "Element not found": no part has that key or index.
[[noreturn]] void RaiseElementNotFound();
// "Key is not unique in collection": a part with that key exists already.
[[noreturn]] void RaiseKeyNotUnique();

// Part number `index` (1-based) of `parts`; a number outside is "Element not found".
template <class Part>
Part* PartAt(const QVector<Part*>& parts, int index) {
  if (index < 1 || index > parts.size()) RaiseElementNotFound();
  return parts[index - 1];
}

}  // namespace ui
