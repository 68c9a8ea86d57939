/*
 * Moves and clicks the server's pointer through XTEST, using the connection Qt itself holds. Each
 * event is followed by a round trip, so a click's motion, press and release reach the server in
 * that order, and the button acts at the new position.
 */
#include "RealPointer.h"

#include <QGuiApplication>
#include <QWidget>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace x11_testing {

namespace {

// Null when Qt does not run on its X11 platform; sending then does nothing.
xcb_connection_t* Connection() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

void Fake(uint8_t type, uint8_t detail, int x = 0, int y = 0) {
  xcb_connection_t* c = Connection();
  if (!c) return;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_test_fake_input(c, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root : XCB_NONE, int16_t(x),
                      int16_t(y), 0);
  // The round trip makes sure the server has taken the event before the test goes on.
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace

void PointerTo(const QPoint& global) { Fake(XCB_MOTION_NOTIFY, 0, global.x(), global.y()); }

void ClickAt(const QPoint& global) {
  PointerTo(global);
  Fake(XCB_BUTTON_PRESS, 1);
  Fake(XCB_BUTTON_RELEASE, 1);
}

QPoint CentreOf(const QWidget* w) { return w->mapToGlobal(w->rect().center()); }

}  // namespace x11_testing
