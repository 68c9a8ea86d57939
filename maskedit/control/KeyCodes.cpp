#include "maskedit/control/KeyCodes.h"

namespace velmira {

int16_t ShiftStateOf(const QKeyEvent* event) {
  int16_t s = ShiftStateOf(event->modifiers());
  int16_t own = 0;
  switch (event->key()) {
    case Qt::Key_Shift: own = 1; break;
    case Qt::Key_Control: own = 2; break;
    case Qt::Key_Alt: own = 4; break;
    default: return s;
  }
  return event->type() == QEvent::KeyRelease ? int16_t(s & ~own) : int16_t(s | own);
}

int CharacterCodeOf(const QKeyEvent* event) {
  const int key = event->key();
  const Qt::KeyboardModifiers m = event->modifiers();
  const bool ctrl = (m & Qt::ControlModifier) && !(m & Qt::AltModifier);
  switch (key) {
    case Qt::Key_Backspace: return ctrl ? 127 : 8;
    case Qt::Key_Return:
    case Qt::Key_Enter: return ctrl ? 10 : 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Delete: return -1;
    default: break;
  }
  // Ctrl with a letter types the letter's control character (Ctrl+C is 3, Ctrl+V 22).
  if (ctrl && key >= Qt::Key_A && key <= Qt::Key_Z) return key - Qt::Key_A + 1;
  const QString text = event->text();
  if (text.isEmpty()) return -1;
  const char16_t c = text.at(0).unicode();
  if (c == 127) return -1;  // some systems give Delete a text of its own
  if (ctrl && c >= 32) return -1;  // other Ctrl combinations type nothing
  return c;
}

}  // namespace velmira
