/*
 * Turns Qt's keys, modifiers and mouse buttons into vbKey codes and bit masks. Qt names a key by
 * the symbol it typed, while a key code stands for the key itself, so VirtualKeyCode leads shifted
 * symbols back to their key as on a US keyboard. Runs of letters, digits and function keys are
 * mapped by offset, the rest by a switch.
 */
#include "platform/ui/KeyCodes.h"

namespace ui {

namespace {
// The digit beneath a shifted digit's symbol, or 0.
int ShiftedDigit(int key) {
  // The result is the digit's character, which VirtualKeyCode hands out as the key code, so it has
  // to agree with vbKey0 and its followers. For ")" it is the character '0', which is 48 and not
  // the 0 that means no match.
  switch (key) {
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    default: return 0;
  }
}
}  // namespace

bool IsShiftedDigitSymbol(int key) { return ShiftedDigit(key) != 0; }

int VirtualKeyCode(const QKeyEvent* event) {
  const int key = event->key();
  // Qt gives the keypad's digits and operators the same key values as the main keys; only this
  // modifier tells them apart.
  const bool keypad = event->modifiers() & Qt::KeypadModifier;
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return vbKeyA + (key - Qt::Key_A);
  // The offset relies on each run of codes being consecutive: 7 gives vbKey0 + 7, or vbKeyNumpad0
  // + 7 from the keypad.
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return (keypad ? vbKeyNumpad0 : vbKey0) + (key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return vbKeyF1 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return vbKeyBack;
    case Qt::Key_Tab:
    // Shift+Tab arrives as Backtab, but it is the same key.
    case Qt::Key_Backtab: return vbKeyTab;
    case Qt::Key_Clear: return vbKeyClear;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vbKeyReturn;
    case Qt::Key_Shift: return vbKeyShift;
    case Qt::Key_Control: return vbKeyControl;
    case Qt::Key_Alt: return vbKeyMenu;
    case Qt::Key_Pause: return vbKeyPause;
    case Qt::Key_CapsLock: return vbKeyCapital;
    case Qt::Key_Escape: return vbKeyEscape;
    case Qt::Key_Space: return vbKeySpace;
    case Qt::Key_PageUp: return vbKeyPageUp;
    case Qt::Key_PageDown: return vbKeyPageDown;
    case Qt::Key_End: return vbKeyEnd;
    case Qt::Key_Home: return vbKeyHome;
    case Qt::Key_Left: return vbKeyLeft;
    case Qt::Key_Up: return vbKeyUp;
    case Qt::Key_Right: return vbKeyRight;
    case Qt::Key_Down: return vbKeyDown;
    case Qt::Key_Print: return vbKeySnapshot;
    case Qt::Key_Insert: return vbKeyInsert;
    case Qt::Key_Delete: return vbKeyDelete;
    case Qt::Key_Help: return vbKeyHelp;
    case Qt::Key_Meta: return vbKeyLeftWindows;
    case Qt::Key_Menu: return vbKeyApplications;
    case Qt::Key_NumLock: return vbKeyNumlock;
    case Qt::Key_ScrollLock: return vbKeyScrollLock;
    // Off the keypad an asterisk is Shift+8, so this gives '8'.
    case Qt::Key_Asterisk: return keypad ? vbKeyMultiply : ShiftedDigit(key);
    // The main plus sign shares its key with the equals sign.
    case Qt::Key_Plus: return keypad ? vbKeyAdd : vbKeyEquals;
    case Qt::Key_Equal: return vbKeyEquals;
    case Qt::Key_Minus: return keypad ? vbKeySubtract : vbKeyMinus;
    case Qt::Key_Underscore: return vbKeyMinus;
    case Qt::Key_Period: return keypad ? vbKeyDecimal : vbKeyPeriod;
    case Qt::Key_Greater: return vbKeyPeriod;
    case Qt::Key_Comma:
    case Qt::Key_Less: return vbKeyComma;
    case Qt::Key_Slash: return keypad ? vbKeyDivide : vbKeySlash;
    case Qt::Key_Question: return vbKeySlash;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return vbKeySemicolon;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return vbKeyBackQuote;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return vbKeyOpenBracket;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return vbKeyBackslash;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return vbKeyCloseBracket;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return vbKeyQuote;
    // The other shifted digits end here, such as "$" as '4'; a key with no code gives 0.
    default: return ShiftedDigit(key);
  }
}

// Bits add up, so Ctrl+Shift gives vbCtrlMask | vbShiftMask; other modifiers, such as Meta, leave
// no trace.
int ShiftMask(Qt::KeyboardModifiers modifiers) {
  return (modifiers & Qt::ShiftModifier ? vbShiftMask : 0) | (modifiers & Qt::ControlModifier ? vbCtrlMask : 0) |
         (modifiers & Qt::AltModifier ? vbAltMask : 0);
}

// Takes the set of buttons, so several can be in the mask at once; buttons beyond these three add
// nothing.
int ButtonMask(Qt::MouseButtons buttons) {
  return (buttons & Qt::LeftButton ? vbLeftButton : 0) | (buttons & Qt::RightButton ? vbRightButton : 0) |
         (buttons & Qt::MiddleButton ? vbMiddleButton : 0);
}

}  // namespace ui
