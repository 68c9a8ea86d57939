#pragma once
// The sizing rule of the main image view, apart from the window so that it can be checked on
// its own. The procedures themselves (LoadJPGs, ImageMode, ThumbnailMode) are declared in
// modViews.h.

#include <QRectF>

namespace modViews {

// Where the main view goes inside a picture box of W x H pixels for an image of w x h pixels.
// bFit ("Image"/"Select View" 1) always takes the whole box; otherwise an image that fits is
// shown 1:1 in the middle (halves kept), and a larger one takes the whole box.
QRectF ImageViewRect(double W, double H, double w, double h, bool bFit);

}  // namespace modViews
