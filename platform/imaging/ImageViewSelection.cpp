// The selection rectangle of the image view: kept in image pixels, drawn as a dashed outline
// over the picture.

#include <QPainter>

#include "platform/imaging/ImageView.h"

namespace imaging {

void ImageView::SetSelectionVisible(bool on) {
  if (selectionVisible_ == on) return;
  selectionVisible_ = on;
  update();
}

void ImageView::SetSelection(int left, int top, int width, int height) {
  selection_ = QRect(left, top, std::max(0, width), std::max(0, height));
  update();
}

void ImageView::PaintSelection(QPainter& painter, const QRectF& imageRect, double zoom) const {
  if (!selectionVisible_ || selection_.width() <= 0 || selection_.height() <= 0) return;
  const QRectF r(imageRect.left() + selection_.x() * zoom, imageRect.top() + selection_.y() * zoom,
                 selection_.width() * zoom, selection_.height() * zoom);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
  painter.drawRect(r.adjusted(0, 0, -1, -1));
  painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
  painter.drawRect(r.adjusted(0, 0, -1, -1));
  painter.restore();
}

}  // namespace imaging
