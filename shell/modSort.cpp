/*
 * Sorts a string list in place by recursive quicksort around a middle pivot. The public overloads
 * settle the bounds and hand them to Sort, which partitions with Compare and exchanges texts
 * through SwapStrings.
 */
#include "shell/modSort.h"

#include "shell/Rounding.h"
#include "shell/RuntimeError.h"
#include "shell/frmError.h"

namespace modSort {

namespace {

// <0, 0, >0 as a compares to the pivot.
int Compare(const QString& a, const QString& b) {
  if (IsNumericText(a) && IsNumericText(b)) {
    double x = LeadingNumber(a.trimmed()), y = LeadingNumber(b.trimmed());
    return x < y ? -1 : x > y ? 1 : 0;
  }
  return QString::compare(a, b, Qt::CaseSensitive);
}

const QString& At(const QStringList& list, int i) {
  if (i < 0 || i >= list.size()) RaiseError(errSubscript);
  return list[i];
}

void Sort(QStringList& list, int lo, int hi) {
  Guard("modSort.QuickSortMe", [&] {
    if (lo >= hi) return;
    int mid = int(RoundHalfEven((double(lo) + double(hi)) / 2.0));
    // A copy, since the swaps below may move the pivot's element while others are still compared
    // to it. For lo 0 and hi 3 the middle 1.5 rounds to 2.
    const QString pivot = At(list, mid);
    int i = lo, j = hi;
    while (i <= j) {
      while (Compare(At(list, i), pivot) < 0) ++i;
      while (Compare(At(list, j), pivot) > 0) --j;
      // Elements equal to the pivot are swapped too, so both indexes advance and the loop ends.
      if (i <= j) {
        SwapStrings(list[i], list[j]);
        ++i;
        --j;
      }
    }
    if (lo < j) Sort(list, lo, j);
    if (i < hi) Sort(list, i, hi);
  });
}

}  // namespace

void QuickSortMe(QStringList& list, int& lo, int& hi) {
  if (lo == -1) lo = 0;
  if (hi == -1) hi = int(list.size()) - 1;
  Sort(list, lo, hi);
}

void QuickSortMe(QStringList& list) {
  int lo = -1, hi = -1;
  QuickSortMe(list, lo, hi);
}

void SwapStrings(QString& a, QString& b) { a.swap(b); }

}  // namespace modSort
