#pragma once
// Printing's own rules beside the drawing it shares with the preview (printing/PreviewRender).

#include <QString>
#include <vector>

namespace PrintRun {

// The print load-scale rule: 1 loads the whole image, 2, 4 or 8 that fraction of its sides. Large
// cells get every pixel a print can show; only small cells, very large images in middle-sized
// cells, and images with more pixels than any print resolves are reduced (NoFinerThanPrinted).
int PrintLoadScale(int cellSide, int longSide);

// The warning after a print command in which pages did not reach the printer: their numbers and
// the first failure's description.
QString FailureText(const std::vector<int>& pages, QString firstFailure);

}  // namespace PrintRun
