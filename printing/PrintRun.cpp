/*
 * Chooses how much an image is reduced when it is loaded for printing and words the warning for
 * failed pages; neither function keeps state.
 */
#include "printing/PrintRun.h"

#include <QStringList>
#include <algorithm>

#include "printing/PreviewRender.h"

namespace PrintRun {

namespace {

int ByCell(int cellSide, int longSide) {
  if (cellSide < 2) {
    if (longSide <= 320) return 1;
    if (longSide <= 640) return 2;
    if (longSide <= 1280) return 4;
    return 8;
  }
  // A cell side of 3 gives 2 for a long side of 1281 but 1 for 1280.
  if (cellSide <= 4) return longSide <= 1280 ? 1 : 2;
  return 1;
}

}  // namespace

int PrintLoadScale(int cellSide, int longSide) {
  return PreviewRender::NoFinerThanPrinted(ByCell(cellSide, longSide), cellSide, longSide);
}

QString FailureText(const std::vector<int>& pages, QString firstFailure) {
  std::vector<int> sorted = pages;
  std::sort(sorted.begin(), sorted.end());
  // std::unique drops only adjacent repeats, hence the sort first: {3, 1, 3} becomes 1, 3.
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  QStringList numbers;
  for (int p : sorted) numbers << QString::number(p);
  while (firstFailure.endsWith('.')) firstFailure.chop(1);
  return "Could not print page(s) " + numbers.join(", ") + ".\r\n" + firstFailure + ".";
}

}  // namespace PrintRun
