#pragma once
// In-place quicksort of texts: numeric texts compare as numbers, others by code unit.

#include <QString>
#include <QStringList>

namespace modSort {

// Sorts list[lo..hi]; -1 stands for the list's own bound and is written back.
void QuickSortMe(QStringList& list, int& lo, int& hi);
void QuickSortMe(QStringList& list);
// Exchanges two texts without copying characters.
void SwapStrings(QString& a, QString& b);

}  // namespace modSort
