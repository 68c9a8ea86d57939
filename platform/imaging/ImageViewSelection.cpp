// The selection rectangle of the image view: kept in image pixels, drawn as a dashed outline
// over the picture, drawn and moved with the select tool.

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/imaging/ImageView.h"

namespace imaging {

namespace {

// The pixel corner nearest to an image point, inside the picture (0..size).
int Corner(double v, int size) {
  // NaN and infinity go to 0 here, because neither the clamps nor lround give a usable result for
  // NaN.
  if (!std::isfinite(v)) return 0;
  // The inner clamp keeps lround within the range of long. A corner may equal size: in a picture
  // 100 wide, 99.6 gives 100, the edge after the last pixel.
  return int(std::clamp(std::lround(std::clamp(v, -1e9, 1e9)), 0L, long(size)));
}

}  // namespace

void ImageView::SetSelectionVisible(bool on) {
  if (selectionVisible_ == on) return;
  selectionVisible_ = on;
  update();
}

// Negative sizes become 0; the position is not held to the picture, and Selected is not sent.
void ImageView::SetSelection(int left, int top, int width, int height) {
  selection_ = QRect(left, top, std::max(0, width), std::max(0, height));
  update();
}

void ImageView::SetSelectionWidth(int width) { SetSelection(selection_.x(), selection_.y(), width, selection_.height()); }

void ImageView::SetSelectionHeight(int height) { SetSelection(selection_.x(), selection_.y(), selection_.width(), height); }

void ImageView::SelectPress(const QPointF& viewPoint) {
  const QImage& p = image_.Picture();
  const QPointF ip = ViewToImage(viewPoint);
  if (selectionVisible_ && selection_.width() > 0 && selection_.height() > 0 &&
      QRectF(selection_).contains(ip)) {
    selecting_ = 2;
    selectGrab_ = ip;
    // Each drag step offsets this saved rectangle, not the last one drawn, so rounding does not
    // add up over a long move.
    selectMoveFrom_ = selection_;
    return;
  }
  selecting_ = 1;
  // ViewToImage does not clamp, so a press beside the picture anchors at its nearest edge.
  selectAnchor_ = QPoint(Corner(ip.x(), p.width()), Corner(ip.y(), p.height()));
  selection_ = QRect(selectAnchor_, QSize(0, 0));
  selectionVisible_ = true;
  update();
}

void ImageView::SelectDrag(const QPointF& viewPoint) {
  const QImage& p = image_.Picture();
  if (p.isNull()) return;
  const QPointF ip = ViewToImage(viewPoint);
  if (selecting_ == 2) {
    // Moved whole, and kept inside the picture.
    const QRect& from = selectMoveFrom_;
    const long dx = std::lround(std::clamp(ip.x() - selectGrab_.x(), -1e9, 1e9));
    const long dy = std::lround(std::clamp(ip.y() - selectGrab_.y(), -1e9, 1e9));
    // The inner max keeps the upper bound from going below 0 when the selection is wider than the
    // picture. With a picture 100 wide and a selection 30 wide at 60, a move by 25 stops at 70.
    const int left = int(std::clamp(long(from.x()) + dx, 0L, long(std::max(0, p.width() - from.width()))));
    const int top = int(std::clamp(long(from.y()) + dy, 0L, long(std::max(0, p.height() - from.height()))));
    selection_ = QRect(left, top, from.width(), from.height());
    update();
    return;
  }
  // Handlers get copies, so a changed fixed corner lasts for this step only.
  int x1 = selectAnchor_.x(), y1 = selectAnchor_.y();
  int x2 = Corner(ip.x(), p.width()), y2 = Corner(ip.y(), p.height());
  emit BeforeMouseToolRender(x1, y1, x2, y2, mouseTool_);
  x1 = std::clamp(x1, 0, p.width());
  y1 = std::clamp(y1, 0, p.height());
  // A corner the handler put beyond the picture: the rectangle shrinks toward the fixed corner,
  // both sides alike, so that a forced proportion survives.
  const double dx = double(x2) - x1, dy = double(y2) - y1;
  // Picture 100 by 80, fixed corner (60, 20), moving corner (120, 80): the width allows 40/60, the
  // height 60/60, so s is 2/3 and the corner lands on (100, 60), still square.
  double s = 1.0;
  if (dx > 0) s = std::min(s, (p.width() - x1) / dx);
  if (dx < 0) s = std::min(s, x1 / -dx);
  if (dy > 0) s = std::min(s, (p.height() - y1) / dy);
  if (dy < 0) s = std::min(s, y1 / -dy);
  if (s < 1.0) {
    x2 = std::clamp(int(x1 + std::lround(dx * s)), 0, p.width());
    y2 = std::clamp(int(y1 + std::lround(dy * s)), 0, p.height());
  }
  // Built from a size, since QRect's two-point form counts the second point as inside and would
  // add a pixel.
  selection_ = QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QSize(std::abs(x2 - x1), std::abs(y2 - y1)));
  update();
}

// Selected is also sent after a plain click, with width and height 0.
void ImageView::SelectRelease() {
  selecting_ = 0;
  if (selection_.width() <= 0 || selection_.height() <= 0) selection_ = QRect(selection_.topLeft(), QSize(0, 0));
  update();
  emit Selected(selection_.x(), selection_.y(), selection_.width(), selection_.height());
}

void ImageView::PaintSelection(QPainter& painter, const QRectF& imageRect, double zoom) const {
  if (!selectionVisible_ || selection_.width() <= 0 || selection_.height() <= 0) return;
  const QRectF r(imageRect.left() + selection_.x() * zoom, imageRect.top() + selection_.y() * zoom,
                 selection_.width() * zoom, selection_.height() * zoom);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
  // A one-pixel pen draws past the right and bottom of the rectangle, hence the -1. The white line
  // shows through the gaps of the black dashes, keeping the outline visible on dark and light
  // pictures.
  painter.drawRect(r.adjusted(0, 0, -1, -1));
  painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
  painter.drawRect(r.adjusted(0, 0, -1, -1));
  painter.restore();
}

}  // namespace imaging
