#pragma once
// The renderer of the image view: draws a region of a picture stretched over a rectangle of any
// paint device, each picture pixel a sharp block (no smoothing), so that an enlarged region shows
// its pixels as they are. The part of the region beyond the picture is drawn in the view's back
// colour.

#include <cstdint>

class QPainter;

namespace imaging {

class ImageObject;
class ImageView;

// The raster operation of a plain copy, the only one drawn.
inline constexpr uint32_t kRasterCopy = 0xCC0020;

class Renderer {
 public:
  // Draws the source rectangle srcLeft, srcTop, srcWidth x srcHeight of `image` (null: the view's
  // own picture), in picture pixels, stretched over the destination rectangle of the painter's
  // device. Other raster operations than the copy, and sizes below 1, are refused (an error);
  // an empty picture draws the back colour alone. The last argument is accepted for callers.
  void DrawRegion(QPainter& dc, const ImageObject* image, int srcLeft, int srcTop, int srcWidth, int srcHeight,
                  int dstLeft, int dstTop, int dstWidth, int dstHeight, uint32_t rasterOp = kRasterCopy,
                  int = 0) const;

 private:
  friend class ImageView;
  explicit Renderer(const ImageView& view) : view_(view) {}
  const ImageView& view_;
};

}  // namespace imaging
