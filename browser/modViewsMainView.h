#pragma once
// The main view of the browser: its one entry (LoadJPGs), image mode and thumbnail mode, and
// the rule that sizes the image view in its picture box.

#include <QRectF>

namespace modViews {

// The one entry to the main view. bReset empties the view and rebuilds the selection first
// (and sets bOut). bOut loads the selection; without it what is loaded is only laid out again.
void LoadJPGs(bool bReset, bool& bOut);
inline void LoadJPGs(bool bReset, bool&& bOut) {
  bool out = bOut;
  LoadJPGs(bReset, out);
}

// Shows the one selected file (bLoad) or lays out the image already shown. A photograph larger
// than the view is decoded at the largest reduction that still covers the view (libjpeg's 1/2 to
// 1/8), standing in for the whole picture: memory follows what is shown, not the file.
void ImageMode(bool bLoad);
// Loads finer pixels for the picture of image mode, which the view asked for (DetailWanted): the
// whole picture, decoded on a worker with the load's progress and cancel, when whole (zoomed, 1:1,
// the magnifier), else a stand-in that covers the view as it is now. A load that fails or is
// cancelled leaves the picture shown as it was. Nothing while another load runs (it is done once
// that ends), or when the view's pixels suffice by now.
void LoadDetail(bool whole);
// Shows the selected files as thumbnails (bLoad) or places the existing ones again.
void ThumbnailMode(bool bLoad);

// True while image mode loads a file or thumbnail mode runs.
bool IsLayoutBusy();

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
