#include "viewedit/FloatingPlacement.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/ui/Toolbar.h"
#include "platform/ui/Twips.h"
#include "shell/modRegistry.h"
#include "viewedit/frmEdit.h"
#include "viewedit/frmHistogram.h"
#include "viewedit/frmZoom.h"

QPointF FirstFloatingPlace(Floating which) {
  // The editor covers the screen with its picture under the toolbar; the windows open before the
  // editor is shown, so the picture's place is taken from the screen and the toolbar's height.
  QRect area;
  if (QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
  if (frmEdit* editor = frmEdit::Form()) area.setTop(area.top() + editor->tolTop->sizeHint().height());
  const QSize zoom(ui::TwipsToPixelsX(frmZoom::kDesignWidth), ui::TwipsToPixelsY(frmZoom::kDesignHeight));
  const QSize histogram(ui::TwipsToPixelsX(frmHistogram::kDesignWidth), ui::TwipsToPixelsY(frmHistogram::kDesignHeight));
  // A few pixels apart, so that a rounding of either size never makes them overlap.
  const int gap = 4;
  const QPoint zoomAt(qMax(area.left(), area.right() + 1 - zoom.width()), area.top());
  QPoint at = zoomAt;
  if (which == Floating::Histogram) {
    at = QPoint(zoomAt.x() - gap - histogram.width(), area.top());
    if (at.x() < area.left())
      at = QPoint(qMax(area.left(), area.right() + 1 - histogram.width()), area.top() + zoom.height() + gap);
  }
  return QPointF(ui::PixelsToTwipsX(at.x()), ui::PixelsToTwipsY(at.y()));
}

QRect ReadFloatingPlacement(const QString& section, Floating which, double designWidthTwips, double designHeightTwips) {
  auto read = [&](const char* name, double defaultValue) {
    return GetRegistry(section, QString::fromLatin1(name), defaultValue, "Long").toDouble();
  };
  const double screenW = ui::ScreenWidthTwips(), screenH = ui::ScreenHeightTwips();
  const QPointF first = FirstFloatingPlace(which);
  double left = read("Left", first.x());
  double top = read("Top", first.y());
  double width = read("Width", designWidthTwips);
  double height = read("Height", designHeightTwips);
  if (!(ui::TwipsToPixelsX(width) >= 1)) width = designWidthTwips;
  if (!(ui::TwipsToPixelsY(height) >= 1)) height = designHeightTwips;
  if (left > screenW || top > screenH) left = top = 0;
  return ui::TwipsRect(left, top, width, height);
}
