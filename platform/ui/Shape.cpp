/*
 * Paints an unfilled outline from a kind, a colour and a width, each setter storing its value and
 * asking for a repaint. A width of 0, which negative widths become, draws nothing.
 */
#include "platform/ui/Shape.h"

#include <QPainter>

#include "platform/ui/Twips.h"

namespace ui {

Shape::Shape(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
}

void Shape::SetShapeKind(int kind) {
  kind_ = kind;
  update();
}

void Shape::SetBorderColor(uint32_t ole) {
  borderColor_ = ole;
  update();
}

void Shape::SetBorderWidth(int width) {
  borderWidth_ = qMax(0, width);
  update();
}

QRect Shape::OutlineRect() const {
  QRect r = rect();
  if (kind_ == Square) {
    // A 100 by 60 widget gives a side of 60, placed at x 20, y 0.
    int side = qMin(r.width(), r.height());
    r = QRect(r.x() + (r.width() - side) / 2, r.y() + (r.height() - side) / 2, side, side);
  }
  return r;
}

void Shape::paintEvent(QPaintEvent*) {
  if (borderWidth_ <= 0) return;
  QPainter p(this);
  QPen pen(FromOleColor(borderColor_));
  pen.setWidth(borderWidth_);
  pen.setJoinStyle(Qt::MiterJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // The pen is centred on the path: keep the whole border inside the outline.
  int inset = borderWidth_ / 2;
  // An odd pen needs one pixel more at the right and bottom: width 3 insets by 1 and 2, width 2 by
  // 1 all round.
  QRect r = OutlineRect().adjusted(inset, inset, -inset - (borderWidth_ % 2 ? 1 : 0),
                                   -inset - (borderWidth_ % 2 ? 1 : 0));
  p.drawRect(r);
}

}  // namespace ui
