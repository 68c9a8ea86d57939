/*
 * Feeds pointer, button and key events to the X server through XTEST, and puts requests to the
 * window manager as client messages on the root window. Input goes through one sender, with key
 * symbols first turned into key codes by the server's current mapping. Both kinds of sending end
 * in a round trip, so calls take effect on the server in the order they are made. The remaining
 * functions read the server's state: atoms, stacking order and focus.
 */
#include "RealInput.h"

#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "X11Session.h"

namespace x11_testing {

namespace {

// `detail` is the key code or button number; for a motion it is 0, which makes x and y absolute
// positions on the root window.
void Fake(uint8_t type, uint8_t detail, int16_t x = 0, int16_t y = 0) {
  xcb_connection_t* c = Connection();
  if (!c) return;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_test_fake_input(c, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root : XCB_NONE, x, y, 0);
  // The round trip makes sure the server has taken the event before the test goes on.
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// The first key code that gives `keysym` without a modifier.
uint8_t KeyCodeOf(uint32_t keysym) {
  xcb_connection_t* c = Connection();
  if (!c) return 0;
  const xcb_setup_t* setup = xcb_get_setup(c);
  // Key codes lie between 8 and 255, so the count is at most 248 and fits the request's 8-bit
  // field.
  const int count = setup->max_keycode - setup->min_keycode + 1;
  xcb_get_keyboard_mapping_reply_t* map =
      xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, uint8_t(count)), nullptr);
  if (!map) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
  const int per = map->keysyms_per_keycode;
  uint8_t code = 0;
  // Each key code has `per` symbols in a row, the unmodified one first. With min_keycode 8 and 7
  // symbols per code, k = 30 looks at syms[210] and gives key code 38. Code 0 is no valid key, so
  // it can stand for "not found".
  for (int k = 0; k < count && !code; ++k)
    if (per > 0 && syms[k * per] == keysym) code = uint8_t(setup->min_keycode + k);
  free(map);
  return code;
}

// A request to the window manager about one of its windows (a client message to the root
// window, as EWMH defines it), sent as a pager sends it.
void AskWindowManager(const char* message, const QWidget* window, std::initializer_list<uint32_t> data) {
  xcb_connection_t* c = Connection();
  if (!c || !window) return;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_client_message_event_t e{};
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = xcb_window_t(window->winId());
  e.type = AtomNamed(message);
  int i = 0;
  // The message carries five 32-bit values, so `data` may hold at most five; those not given stay
  // zero.
  for (uint32_t d : data) e.data.data32[i++] = d;
  // The event goes to the root window with the masks a window manager listens on; the window it
  // concerns is named only inside the event.
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&e));
  // This confirms that the server has handled the message, not that the window manager has acted
  // on it: callers still have to wait for the result.
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// The source of the requests: 2, a pager, which the window manager obeys without second guesses.
constexpr uint32_t kFromPager = 2;

}  // namespace

uint32_t AtomNamed(const char* name) {
  xcb_connection_t* c = Connection();
  // The 0 asks the server to create the atom if it does not exist yet, so an unknown name still
  // gets one.
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
  const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
  free(r);
  return atom;
}

void AskWindowManagerToClose(const QWidget* window) {
  AskWindowManager("_NET_CLOSE_WINDOW", window, {XCB_CURRENT_TIME, kFromPager});
}

void AskWindowManagerToActivate(const QWidget* window) {
  // Here the source comes before the time, the reverse of the close request. The last value would
  // name the requester's own active window.
  AskWindowManager("_NET_ACTIVE_WINDOW", window, {kFromPager, XCB_CURRENT_TIME, uint32_t(XCB_NONE)});
}

void AskWindowManagerToResize(const QWidget* window, QSize client) {
  // Width and height given, the place left as it is (the window's own gravity).
  constexpr uint32_t kWidthAndHeight = (1u << 10) | (1u << 11);
  // Bits 10 and 11 mark width and height as present and the source starts at bit 12, so the flags
  // come to 0x2C00; the two zeros are the unused x and y.
  AskWindowManager("_NET_MOVERESIZE_WINDOW", window,
                   {kWidthAndHeight | (kFromPager << 12), 0, 0, uint32_t(client.width()), uint32_t(client.height())});
}

int StackingPlace(const QWidget* window) {
  xcb_connection_t* c = Connection();
  if (!c || !window) return -1;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_get_property_reply_t* r = xcb_get_property_reply(
      c, xcb_get_property(c, 0, root, AtomNamed("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 0, 1024), nullptr);
  if (!r) return -1;
  const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(r));
  // The length is in bytes: 12 bytes are three windows, and the topmost of them has place 2. A
  // missing property has length 0 and leaves the place at -1.
  const int count = xcb_get_property_value_length(r) / int(sizeof(xcb_window_t));
  int place = -1;
  for (int i = 0; i < count; ++i)
    if (ids[i] == xcb_window_t(window->winId())) place = i;
  free(r);
  return place;
}

void MovePointer(QPoint global) { Fake(XCB_MOTION_NOTIFY, 0, int16_t(global.x()), int16_t(global.y())); }

void PressLeft() { Fake(XCB_BUTTON_PRESS, 1); }

void ReleaseLeft() { Fake(XCB_BUTTON_RELEASE, 1); }

void TurnWheel(int notches) {
  // X reports the wheel as buttons 4 (away) and 5 (toward the user).
  const uint8_t button = notches > 0 ? 5 : 4;
  // One notch is a press and release pair, so -3 sends three pairs of button 4, and 0 sends
  // nothing.
  for (int i = 0; i < std::abs(notches); ++i) {
    Fake(XCB_BUTTON_PRESS, button);
    Fake(XCB_BUTTON_RELEASE, button);
  }
}

void ClickAt(QPoint global) {
  MovePointer(global);
  PressLeft();
  ReleaseLeft();
}

void TapKey(uint32_t keysym) {
  const uint8_t code = KeyCodeOf(keysym);
  if (!code) return;
  Fake(XCB_KEY_PRESS, code);
  Fake(XCB_KEY_RELEASE, code);
}

void PressKey(uint32_t keysym) {
  if (const uint8_t code = KeyCodeOf(keysym)) Fake(XCB_KEY_PRESS, code);
}

void ReleaseKey(uint32_t keysym) {
  if (const uint8_t code = KeyCodeOf(keysym)) Fake(XCB_KEY_RELEASE, code);
}

void TapKeyHeld(uint32_t keysym, std::initializer_list<uint32_t> held) {
  for (uint32_t m : held)
    if (const uint8_t code = KeyCodeOf(m)) Fake(XCB_KEY_PRESS, code);
  TapKey(keysym);
  // Released in reverse order, as nested keys are. A modifier without a key code is skipped here
  // just as it was when pressing.
  for (auto it = std::rbegin(held); it != std::rend(held); ++it)
    if (const uint8_t code = KeyCodeOf(*it)) Fake(XCB_KEY_RELEASE, code);
}

uint32_t FocusedWindow() {
  xcb_connection_t* c = Connection();
  if (!c) return 0;
  xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  // 0 also means that no window has the focus, and 1 is X's PointerRoot, so not every value is a
  // window's id.
  const uint32_t focus = r ? r->focus : 0;
  free(r);
  return focus;
}

QPoint CentreOf(const QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }

}  // namespace x11_testing
