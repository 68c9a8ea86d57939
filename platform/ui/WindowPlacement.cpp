#include "platform/ui/WindowPlacement.h"

#include <QRect>
#include <QWidget>
#include <algorithm>

#include "platform/ui/Twips.h"

namespace ui {

double FrameLeftTwips(const QWidget& w) { return PixelsToTwipsX(w.frameGeometry().x()); }
double FrameTopTwips(const QWidget& w) { return PixelsToTwipsY(w.frameGeometry().y()); }
double FrameWidthTwips(const QWidget& w) { return PixelsToTwipsX(w.frameGeometry().width()); }
double FrameHeightTwips(const QWidget& w) { return PixelsToTwipsY(w.frameGeometry().height()); }
double ClientWidthTwips(const QWidget& w) { return PixelsToTwipsX(w.width()); }
double ClientHeightTwips(const QWidget& w) { return PixelsToTwipsY(w.height()); }

QRect MoveFrameTwips(QWidget& w, double left, double top, double width, double height) {
  const QRect outer = TwipsRect(left, top, width, height);
  const int dw = w.frameGeometry().width() - w.width(), dh = w.frameGeometry().height() - w.height();
  w.resize(std::max(1, outer.width() - dw), std::max(1, outer.height() - dh));
  w.move(outer.topLeft());
  return outer;
}

int WindowStateCode(const QWidget& w) {
  if (w.isMinimized()) return 1;
  if (w.isMaximized()) return 2;
  return 0;
}

void SetWindowStateCode(QWidget& w, int state) {
  Qt::WindowStates s = w.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (state == 1) s |= Qt::WindowMinimized;
  if (state == 2) s |= Qt::WindowMaximized;
  w.setWindowState(s);
}

}  // namespace ui
