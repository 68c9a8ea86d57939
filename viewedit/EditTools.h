#pragma once
// The arithmetic of the editor's mouse tools, without widgets: the crop proportion taken at a
// press, the proportion forced on a dragged rectangle, the wheel's zoom step and the region of
// the picture the zoom window shows.

#include <QString>

namespace edittools {

// The height-to-width ratio a selection is held to, from the stored crop texts (an upright
// proportion) and the picture's size: 0 (freehand) when either text has no non-zero leading
// number; turned on its side for a landscape or square picture.
double CropRatio(const QString& widthText, const QString& heightText, int imageWidth, int imageHeight);

// Forces the ratio r (> 0) on the rectangle from the fixed corner (x1, y1) to the moving corner
// (x2, y2): the pointer's horizontal distance is kept when the drag is no steeper than r, its
// vertical distance otherwise; the rectangle stays on the side the pointer went. The changed
// coordinate is rounded halves to even and held within +-1e9, however extreme the ratio.
void LockRatio(double r, int x1, int y1, int& x2, int& y2);

// The zoom factor after a wheel turn of `amount` units (3 a notch) at `increment` percent per
// notch, held to 0.01 .. 1000.
double WheelZoom(double zoomFactor, double increment, double amount);

// The picture region the zoom window shows around the image pixel (x, y): w x h image pixels
// stretched over the window's inside of W x H pixels, enlarged m times. A magnification of 0,
// less or none is taken as 1.
struct Region {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Region&) const = default;
};
Region ZoomRegion(double m, int W, int H, int x, int y);

}  // namespace edittools
