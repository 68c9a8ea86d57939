#include "X11Session.h"

#include <QAbstractNativeEventFilter>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <signal.h>
#include <xcb/xcb.h>

namespace x11_testing {

xcb_connection_t* Connection() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

namespace {
bool WindowManagerRunning() {
  xcb_connection_t* c = Connection();
  if (!c) return false;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const char name[] = "_NET_SUPPORTING_WM_CHECK";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
  if (!atom) return false;
  xcb_get_property_reply_t* prop = xcb_get_property_reply(
      c, xcb_get_property(c, 0, screen->root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
  free(atom);
  if (!prop) return false;
  const bool up = xcb_get_property_value_length(prop) >= 4;
  free(prop);
  return up;
}

// A round through the window manager. The window manager takes this program's requests for
// its top-level windows (map, move, resize) in the order they were made and answers each
// before the next. So a size asked for a small window of the tests' own, never mapped, comes
// back (the server's ConfigureNotify for it) only after the window manager has dealt with
// everything asked before, and after the events it sent this program for those, which the
// server delivers in order.
class WindowManagerEcho : public QAbstractNativeEventFilter {
 public:
  WindowManagerEcho() { qApp->installNativeEventFilter(this); }
  ~WindowManagerEcho() override {
    if (qApp) qApp->removeNativeEventFilter(this);
  }

  bool RoundTrip(const QDeadlineTimer& deadline) {
    xcb_connection_t* c = Connection();
    if (!c) return false;
    if (!window_) {
      const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
      window_ = xcb_generate_id(c);
      const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
      xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, screen->root, -100, -100, uint16_t(width_), 1, 0,
                        XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    }
    // A size it has not had lately, so that a late answer to an earlier round is not taken for
    // this one's.
    width_ = width_ % 97 + 1;
    answered_ = false;
    const uint32_t width = uint32_t(width_);
    xcb_configure_window(c, window_, XCB_CONFIG_WINDOW_WIDTH, &width);
    xcb_flush(c);
    if (!QTest::qWaitFor([&] { return answered_; }, std::max<qint64>(1, deadline.remainingTime()))) return false;
    // The window system's events taken with the answer reach the widgets now.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    return true;
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || !window_) return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    if ((e->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY) return false;
    const auto* configure = static_cast<const xcb_configure_notify_event_t*>(message);
    if (configure->window == window_ && configure->width == width_) answered_ = true;
    return false;
  }

 private:
  xcb_window_t window_ = 0;
  int width_ = 1;
  bool answered_ = false;
};

WindowManagerEcho& Echo() {
  static WindowManagerEcho echo;
  return echo;
}

QString Describe(const QRect& r) {
  return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}
}  // namespace

bool WaitForWindowManager(int ms) {
  QElapsedTimer t;
  t.start();
  while (!WindowManagerRunning()) {
    if (t.elapsed() > ms) return false;
    QThread::msleep(20);
  }
  return true;
}

WindowManagerHold::WindowManagerHold(int ms) {
  bool ok = false;
  const int pid = qEnvironmentVariableIntValue("LUMORA_TEST_WM_PID", &ok);
  if (!ok || pid <= 0 || kill(pid, SIGSTOP) != 0) return;
  pid_ = pid;
  timer_ = std::thread([this, ms] {
    std::unique_lock<std::mutex> held(lock_);
    wake_.wait_for(held, std::chrono::milliseconds(ms), [this] { return released_; });
    kill(pid_, SIGCONT);
  });
}

WindowManagerHold::~WindowManagerHold() {
  if (!timer_.joinable()) return;
  {
    std::lock_guard<std::mutex> held(lock_);
    released_ = true;
  }
  wake_.notify_all();
  timer_.join();
}

QImage GrabScreen() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

QRect PlaceOnServer(const QWidget* w) {
  const QWidget* top = w->window();
  xcb_connection_t* c = Connection();
  if (!c || !top->windowHandle()) return QRect();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
      c, xcb_translate_coordinates(c, xcb_window_t(top->windowHandle()->winId()), root, 0, 0), nullptr);
  if (!at) return QRect();
  const QPoint origin(at->dst_x, at->dst_y);
  free(at);
  return QRect(origin + w->mapTo(top, QPoint(0, 0)), w->size());
}

bool WaitForFramed(QWidget* w, int ms, bool decorated) {
  const QDeadlineTimer deadline(ms);
  QElapsedTimer t;
  t.start();
  const QPointer<QWidget> window(w);
  const auto framed = [&] {
    // A maximised or full-screen window may be shown without decorations.
    return !decorated || w->frameGeometry() != w->geometry() ||
           (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) ||
           (w->windowFlags() & (Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint));
  };
  const bool exposed = QTest::qWaitForWindowExposed(w, int(std::max<qint64>(1, deadline.remainingTime())));
  int rounds = 0, calm = 0;
  bool echoed = true;
  if (exposed) {
    // Still: two rounds in a row through the window manager leave the frame as it was. Whatever
    // the program asked of the window manager while the first ran (a placement made good once
    // the frame is known) is answered within the second.
    while (window && calm < 2 && !deadline.hasExpired()) {
      const QRect before = w->frameGeometry();
      echoed = Echo().RoundTrip(deadline);
      if (!echoed || !window) break;
      ++rounds;
      calm = framed() && w->frameGeometry() == before ? calm + 1 : 0;
    }
    if (window && calm >= 2) return true;
  }
  fprintf(stderr, "WaitForFramed: %s after %lld ms: %s, %d rounds through the window manager%s, frame %s, client %s\n",
          window ? w->metaObject()->className() : "a window since gone", qint64(t.elapsed()),
          exposed ? "exposed" : "never exposed", rounds, echoed ? "" : " (the last unanswered)",
          window ? qPrintable(Describe(w->frameGeometry())) : "-", window ? qPrintable(Describe(w->geometry())) : "-");
  return false;
}

bool WaitForScreen(const std::function<bool(const QImage&)>& test, int ms, QImage* shot) {
  QImage last;
  const bool ok = QTest::qWaitFor(
      [&] {
        last = GrabScreen();
        return test(last);
      },
      ms);
  if (shot) *shot = last;
  return ok;
}

void SaveShot(const QImage& image, const QString& name) {
  const QString dir = qEnvironmentVariable("LUMORA_TEST_SHOTS");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  image.save(dir + "/" + name + ".png");
}

int CountNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance) {
  int n = 0;
  const QRect r = area & image.rect();
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
          std::abs(c.blue() - colour.blue()) <= tolerance)
        ++n;
    }
  return n;
}

int CountDark(const QImage& image, const QRect& area) {
  int n = 0;
  const QRect r = area & image.rect();
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() < 100 && c.green() < 100 && c.blue() < 100) ++n;
    }
  return n;
}

}  // namespace x11_testing
