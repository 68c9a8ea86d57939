#include "platform/ui/WindowPlacement.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>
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

// A reading of a frame still being made: a margin below zero.
bool BeingMade(const QMargins& m) { return m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0; }

// The margins of the window manager's frame as the window system has them now, or none while the
// frame is being made. The widget keeps a copy of them taken when its window last moved: taken
// while the window manager was still framing the window, the copy is no frame at all or that of a
// frame not yet sized (margins below zero), and it stays so for as long as the window does not
// move. The window's own reading is taken again after each change the window system reports; the
// widget's copy is brought up to it here, through the move the widget would have heard of.
QMargins KnownMargins(QWidget& w) {
  QWindow* window = w.windowHandle();
  if (!window) return {};
  const QMargins m = window->frameMargins();
  if (BeingMade(m)) return {};
  const QRect frame = w.frameGeometry(), client = w.geometry();
  const QMargins held(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                      frame.bottom() - client.bottom());
  if (held != m) {
    QMoveEvent moved(window->position(), window->position());
    QCoreApplication::sendEvent(window, &moved);
  }
  return m;
}

// The frame the window manager gives a window of the kind of `w`, as it framed another of the
// program's windows on the screen now (one of the same kind, normal, and as resizable), or none.
QMargins LikelyMargins(const QWidget& w) {
  constexpr Qt::WindowFlags kDecoration = Qt::WindowType_Mask | Qt::FramelessWindowHint | Qt::CustomizeWindowHint |
                                          Qt::WindowTitleHint | Qt::X11BypassWindowManagerHint;
  const bool fixed = w.minimumSize() == w.maximumSize();
  for (QWidget* other : QApplication::topLevelWidgets()) {
    if (other == &w || !other->isVisible() || (other->windowFlags() & kDecoration) != (w.windowFlags() & kDecoration) ||
        (other->minimumSize() == other->maximumSize()) != fixed ||
        (other->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
      continue;
    const QWindow* window = other->windowHandle();
    if (!window || !window->isExposed()) continue;
    const QMargins m = window->frameMargins();
    if (!BeingMade(m) && !m.isNull()) return m;
  }
  return {};
}

// Places the client area so that the frame covers `outer`, with the frame as now known. A window
// not framed yet is given the size of its client area in the frame it is likely to get: shown at
// the size it keeps, it is painted once, not again once the window manager has framed it.
void PlaceClient(QWidget& w, const QRect& outer) {
  const QRect frame = w.frameGeometry(), client = w.geometry();
  int dw = frame.width() - client.width(), dh = frame.height() - client.height();
  if (dw == 0 && dh == 0 && w.isWindow() && !(w.windowHandle() && w.windowHandle()->isExposed())) {
    const QMargins likely = LikelyMargins(w);
    dw = likely.left() + likely.right();
    dh = likely.top() + likely.bottom();
  }
  const QSize size(std::max(1, outer.width() - dw), std::max(1, outer.height() - dh));
  if (w.size() != size) w.resize(size);
  // move() takes the frame's position for a window; pos() reports it the same way.
  if (w.pos() != outer.topLeft()) w.move(outer.topLeft());
}

// Watches a window placed before the window manager framed it. When its frame is first known,
// the client area is placed again for that frame, and then, for as long as the window manager
// still answers with a frame elsewhere, corrected by the difference (a window manager that
// places the client area where the frame was asked for), a few times at most. Then it goes.
//
// It acts once the window manager has mapped the window: a request made while the window manager
// is still taking the window in can be answered with the place it was first shown at. It looks
// again after every event of the window system about the window (reparented into its frame,
// configured, mapped): the window manager's last word on the frame may change neither the
// window's place nor its size, and so reach the widget as no event at all. It goes only when the
// window system itself reports the frame where it belongs: the widget's own geometry is what was
// asked for as soon as it is asked.
class FramePlacer : public QObject, public QAbstractNativeEventFilter {
 public:
  FramePlacer(QWidget& w, const QRect& outer) : QObject(&w), w_(&w), outer_(outer) {
    setObjectName(QString::fromLatin1(kPlacerName));
    w.installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~FramePlacer() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
  QRect Outer() const { return outer_; }
  // Placed again before the window manager framed it.
  void PlaceAgain(const QRect& outer) {
    busy_ = true;
    PlaceClient(*w_, outer);
    busy_ = false;
    outer_ = outer;
    tries_ = 0;
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o != w_) return false;
    switch (e->type()) {
      case QEvent::Move:
      case QEvent::Resize:
        // Once the window is on the screen, a move or a size the program gives it is the window's
        // place from then on; the window system's own reports come as spontaneous events.
        if (!busy_ && !e->spontaneous() && w_->isVisible() && w_->windowHandle() &&
            w_->windowHandle()->isExposed()) {
          Done();
          break;
        }
        Check(false);
        break;
      case QEvent::Show:
      case QEvent::Paint:
      case QEvent::WindowStateChange:
        Check(false);
        break;
      default:
        break;
    }
    return false;
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (!w_ || queued_ || type != "xcb_generic_event_t") return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    xcb_window_t about = 0;
    switch (e->response_type & 0x7f) {
      case XCB_CONFIGURE_NOTIFY:
        about = reinterpret_cast<const xcb_configure_notify_event_t*>(e)->window;
        break;
      case XCB_REPARENT_NOTIFY:
        about = reinterpret_cast<const xcb_reparent_notify_event_t*>(e)->window;
        break;
      case XCB_MAP_NOTIFY:
        about = reinterpret_cast<const xcb_map_notify_event_t*>(e)->window;
        break;
      default:
        return false;
    }
    if (about == 0 || about != xcb_window_t(w_->internalWinId())) return false;
    // After the window system's own handling of the event.
    queued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          queued_ = false;
          Check(true);
        },
        Qt::QueuedConnection);
    return false;
  }

 private:
  // reported: after an event of the window system about the window.
  void Check(bool reported) {
    if (busy_ || !w_ || !w_->isVisible()) return;
    if (w_->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    // Under X the window manager takes the window in (a frame, a place) before it maps it; a
    // window system without one frames the window as it is made.
    const bool managed = QGuiApplication::platformName() == QLatin1String("xcb");
    const QWindow* window = w_->windowHandle();
    if (!window || (managed && !window->isExposed())) return;  // not mapped yet
    busy_ = true;
    const QMargins margins = KnownMargins(*w_);
    busy_ = false;
    if (!w_ || margins.isNull()) return;  // not framed yet
    const QRect frame = w_->frameGeometry();
    if (frame == outer_) {
      if (reported || !managed) Done();
      return;
    }
    if (tries_ >= 3) {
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
  bool queued_ = false;  // a look after an event of the window system is on its way
};

FramePlacer* PlacerOf(const QWidget& w) {
  for (QObject* child : w.children())
    if (child->objectName() == QLatin1String(kPlacerName)) return static_cast<FramePlacer*>(child);
  return nullptr;
}

}  // namespace

QRect MoveFrameTwips(QWidget& w, double left, double top, double width, double height) {
  const QRect outer = TwipsRect(left, top, width, height);
  if (FramePlacer* placer = PlacerOf(w)) {
    placer->PlaceAgain(outer);
    return outer;
  }
  PlaceClient(w, outer);
  if (w.isWindow() && !(w.isVisible() && !KnownMargins(w).isNull())) new FramePlacer(w, outer);
  return outer;
}

bool PlacementPending(const QWidget& w) { return PlacerOf(w) != nullptr; }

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
