// Pixels painted one by one (SetPixel) repaint only their part of the view: the reduced copy of
// the picture is brought in line inside the damaged rectangle alone, each of its pixels the mean
// of the picture pixels it covers, and only the view rectangle over them is repainted.

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/imaging/ImageView.h"

namespace imaging {

void ImageView::PixelsChanged(const QRect& imageRect) {
  // One growing rectangle until the next paint, so that the pending repaint stays one rectangle.
  damage_ = damage_.united(imageRect);
  const Layout l = ComputeLayout();
  if (!l.image.isEmpty()) {
    const QRectF shown(l.image.left() + damage_.x() * l.zoom, l.image.top() + damage_.y() * l.zoom,
                       damage_.width() * l.zoom, damage_.height() * l.zoom);
    update(shown.toAlignedRect().adjusted(-1, -1, 1, 1));
  }
  emit Changed();
}

void ImageView::PatchScaled(const QImage& picture, const QRect& damage) const {
  const int pw = picture.width(), ph = picture.height();
  const int dw = scaled_.width(), dh = scaled_.height();
  if (pw <= 0 || ph <= 0 || dw <= 0 || dh <= 0) return;
  const double fx = double(dw) / pw, fy = double(dh) / ph;
  const QRect d = damage.intersected(QRect(0, 0, pw, ph));
  if (d.isEmpty()) return;
  // The copy's pixels whose footprint meets the damage, one more on each side for rounding.
  const int x0 = std::max(0, int(std::floor(d.left() * fx)) - 1);
  const int x1 = std::min(dw, int(std::ceil((d.right() + 1) * fx)) + 1);
  const int y0 = std::max(0, int(std::floor(d.top() * fy)) - 1);
  const int y1 = std::min(dh, int(std::ceil((d.bottom() + 1) * fy)) + 1);
  for (int y = y0; y < y1; ++y) {
    const int sy0 = std::clamp(int(std::floor(y / fy)), 0, ph - 1);
    const int sy1 = std::clamp(int(std::ceil((y + 1) / fy)), sy0 + 1, ph);
    QRgb* out = reinterpret_cast<QRgb*>(scaled_.scanLine(y));
    for (int x = x0; x < x1; ++x) {
      const int sx0 = std::clamp(int(std::floor(x / fx)), 0, pw - 1);
      const int sx1 = std::clamp(int(std::ceil((x + 1) / fx)), sx0 + 1, pw);
      int64_t r = 0, g = 0, b = 0;
      for (int sy = sy0; sy < sy1; ++sy) {
        const QRgb* in = reinterpret_cast<const QRgb*>(picture.constScanLine(sy));
        for (int sx = sx0; sx < sx1; ++sx) r += qRed(in[sx]), g += qGreen(in[sx]), b += qBlue(in[sx]);
      }
      const int64_t n = int64_t(sy1 - sy0) * (sx1 - sx0);
      out[x] = qRgb(int((r + n / 2) / n), int((g + n / 2) / n), int((b + n / 2) / n));
    }
  }
}

}  // namespace imaging
