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

// Places the main view again by the same rule after its picture box changed size (the window
// was resized, or its layout settled after the first image was shown), so that the image is
// never left cut off or off centre. Nothing while a load runs or no image is shown; a zoom
// chosen from the pop-up menu is kept.
void FollowPictureBox();

}  // namespace modViews
