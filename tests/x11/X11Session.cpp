#include "X11Session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <cstdlib>
#include <xcb/xcb.h>

namespace x11_testing {

namespace {
bool WindowManagerRunning() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return false;
  xcb_connection_t* c = x11->connection();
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

QImage GrabScreen() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

bool WaitForFramed(QWidget* w, int ms, bool decorated) {
  QElapsedTimer t;
  t.start();
  if (!QTest::qWaitForWindowExposed(w, ms)) return false;
  QRect last;
  int same = 0;
  return QTest::qWaitFor(
      [&] {
        const QRect now = w->frameGeometry();
        // A maximised or full-screen window may be shown without decorations.
        const bool framed = !decorated || now != w->geometry() ||
                            (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) ||
                            (w->windowFlags() & (Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint));
        same = now == last && framed ? same + 1 : 0;
        last = now;
        return same >= 5;
      },
      std::max(1, ms - int(t.elapsed())));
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
