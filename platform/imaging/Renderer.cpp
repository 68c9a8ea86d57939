/*
 * Fills the whole destination with the back colour, then draws over it the part of the source
 * rectangle that lies within the picture, at the full rectangle's scale.
 */
#include "platform/imaging/Renderer.h"

#include <QPainter>
#include <algorithm>

#include "platform/imaging/ImageView.h"
#include "platform/ui/Twips.h"

namespace imaging {

void Renderer::DrawRegion(QPainter& dc, const ImageObject* image, int srcLeft, int srcTop, int srcWidth,
                          int srcHeight, int dstLeft, int dstTop, int dstWidth, int dstHeight, uint32_t rasterOp,
                          int) const {
  // Refused before the painter is touched, so nothing is drawn; sizes of at least 1 also keep the
  // scale's divisions below from dividing by zero.
  if (rasterOp != kRasterCopy || srcWidth < 1 || srcHeight < 1 || dstWidth < 1 || dstHeight < 1)
    throw ImagingError(QStringLiteral("Invalid procedure call or argument"));
  const QImage& p = (image ? *image : view_.CurrentImage()).Picture();
  // Real numbers throughout: coordinates near the ends of the int range must not overflow.
  const QRectF dst(dstLeft, dstTop, double(dstWidth), double(dstHeight));
  const QRectF src(srcLeft, srcTop, double(srcWidth), double(srcHeight));
  dc.save();
  dc.setRenderHint(QPainter::SmoothPixmapTransform, false);
  dc.fillRect(dst, ui::FromOleColor(view_.BackColor()));
  const QRectF inside = src.intersected(QRectF(0, 0, p.width(), p.height()));
  if (!p.isNull() && !inside.isEmpty()) {
    const double sx = dst.width() / src.width(), sy = dst.height() / src.height();
    // A source from -10, 100 wide, drawn 200 wide gives sx = 2: picture column 0 lands 20 right of
    // dst.left().
    const QRectF target(dst.left() + (inside.left() - src.left()) * sx, dst.top() + (inside.top() - src.top()) * sy,
                        inside.width() * sx, inside.height() * sy);
    dc.drawImage(target, p, inside);
  }
  dc.restore();
}

}  // namespace imaging
