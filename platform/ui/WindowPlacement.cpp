#include "platform/ui/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QRect>
#include <QScreen>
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

namespace {

constexpr const char* kPlacerName = "ui::FramePlacer";

bool Framed(const QWidget& w) { return w.frameGeometry() != w.geometry(); }

// Places the client area so that the frame covers `outer`, with the frame as now known.
void PlaceClient(QWidget& w, const QRect& outer) {
  const QRect frame = w.frameGeometry(), client = w.geometry();
  const int dw = frame.width() - client.width(), dh = frame.height() - client.height();
  const QSize size(std::max(1, outer.width() - dw), std::max(1, outer.height() - dh));
  if (w.size() != size) w.resize(size);
  // move() takes the frame's position for a window; pos() reports it the same way.
  if (w.pos() != outer.topLeft()) w.move(outer.topLeft());
}

// Watches a window placed before the window manager framed it. When its frame is first known,
// the client area is placed again for that frame, and then, for as long as the window manager
// still answers with a frame elsewhere, corrected by the difference (a window manager that
// places the client area where the frame was asked for), a few times at most. Then it goes.
class FramePlacer : public QObject {
 public:
  FramePlacer(QWidget& w, const QRect& outer) : QObject(&w), w_(&w), outer_(outer) {
    setObjectName(QString::fromLatin1(kPlacerName));
    w.installEventFilter(this);
  }
  QRect Outer() const { return outer_; }
  void SetOuter(const QRect& outer) {
    outer_ = outer;
    tries_ = 0;
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o != w_) return false;
    switch (e->type()) {
      case QEvent::Show:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Paint:
      case QEvent::WindowStateChange:
        Check();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  void Check() {
    if (busy_ || !w_ || !w_->isVisible()) return;
    if (w_->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    if (!Framed(*w_)) return;  // not framed yet
    const QRect frame = w_->frameGeometry();
    if (frame == outer_ || tries_ >= 3) {
      Done();
      return;
    }
    busy_ = true;
    if (tries_++ == 0) {
      PlaceClient(*w_, outer_);
    } else {
      const QRect client = w_->geometry();
      const QSize size(std::max(1, client.width() + outer_.width() - frame.width()),
                       std::max(1, client.height() + outer_.height() - frame.height()));
      if (size != client.size()) w_->resize(size);
      if (frame.topLeft() != outer_.topLeft()) w_->move(w_->pos() + outer_.topLeft() - frame.topLeft());
    }
    busy_ = false;
  }
  void Done() {
    setObjectName(QString());
    if (w_) w_->removeEventFilter(this);
    deleteLater();
    w_ = nullptr;
  }

  QPointer<QWidget> w_;
  QRect outer_;
  int tries_ = 0;
  bool busy_ = false;
};

FramePlacer* PlacerOf(const QWidget& w) {
  for (QObject* child : w.children())
    if (child->objectName() == QLatin1String(kPlacerName)) return static_cast<FramePlacer*>(child);
  return nullptr;
}

}  // namespace

QRect MoveFrameTwips(QWidget& w, double left, double top, double width, double height) {
  const QRect outer = TwipsRect(left, top, width, height);
  PlaceClient(w, outer);
  FramePlacer* placer = PlacerOf(w);
  if (placer) placer->SetOuter(outer);  // placed again before the window manager framed it
  else if (w.isWindow() && !(w.isVisible() && Framed(w))) new FramePlacer(w, outer);
  return outer;
}

QRect TitleBarOnScreen(const QRect& outer, const QRect& screen) {
  if (screen.isEmpty()) return outer;
  QRect r = outer;
  // Beyond the width or the height of the screen: the corner, as a place stored for a larger
  // screen always came back.
  if (r.left() > screen.right() + 1 || r.top() > screen.bottom() + 1) {
    r.moveTopLeft(screen.topLeft());
    return r;
  }
  // The title bar's band: the top edge and the height of a title bar.
  constexpr int kTitleBar = 24;
  const bool onScreen = r.top() >= screen.top() && r.top() + kTitleBar - 1 <= screen.bottom() &&
                        r.left() >= screen.left() && r.right() <= screen.right();
  if (onScreen) return r;
  r.moveLeft(std::clamp(r.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - r.width())));
  r.moveTop(std::clamp(r.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - std::max(r.height(), kTitleBar))));
  return r;
}

void KeepTitleBarOnScreen(QWidget& w) {
  const FramePlacer* placer = PlacerOf(w);
  const QRect outer = placer ? placer->Outer() : w.frameGeometry();
  QScreen* screen = QGuiApplication::screenAt(outer.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect r = TitleBarOnScreen(outer, screen->availableGeometry());
  if (r != outer)
    MoveFrameTwips(w, PixelsToTwipsX(r.left()), PixelsToTwipsY(r.top()), PixelsToTwipsX(r.width()),
                   PixelsToTwipsY(r.height()));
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
