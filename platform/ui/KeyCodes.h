#pragma once
// The key codes, shift masks and button masks that key and mouse events carry in this system:
// the virtual-key numbers of the platform the program was first written for (46 Delete,
// 8 Backspace, 65 the A key), whatever the windowing system reports.

#include <QKeyEvent>
#include <Qt>

namespace ui {

// The virtual-key codes by name.
inline constexpr int vbKeyBack = 8;  // Backspace
inline constexpr int vbKeyTab = 9;
inline constexpr int vbKeyClear = 12;
inline constexpr int vbKeyReturn = 13;  // Enter
inline constexpr int vbKeyShift = 16;
inline constexpr int vbKeyControl = 17;
inline constexpr int vbKeyMenu = 18;  // Alt
inline constexpr int vbKeyPause = 19;
inline constexpr int vbKeyCapital = 20;  // Caps Lock
inline constexpr int vbKeyEscape = 27;
inline constexpr int vbKeySpace = 32;
inline constexpr int vbKeyPageUp = 33;
inline constexpr int vbKeyPageDown = 34;
inline constexpr int vbKeyEnd = 35;
inline constexpr int vbKeyHome = 36;
inline constexpr int vbKeyLeft = 37;
inline constexpr int vbKeyUp = 38;
inline constexpr int vbKeyRight = 39;
inline constexpr int vbKeyDown = 40;
inline constexpr int vbKeySnapshot = 44;  // Print Screen
inline constexpr int vbKeyInsert = 45;
inline constexpr int vbKeyDelete = 46;
inline constexpr int vbKeyHelp = 47;
inline constexpr int vbKey0 = 48;  // the digits: vbKey0 + n
inline constexpr int vbKey9 = 57;
inline constexpr int vbKeyA = 65;  // the letters: vbKeyA + n
inline constexpr int vbKeyZ = 90;
inline constexpr int vbKeyLeftWindows = 91;
inline constexpr int vbKeyApplications = 93;  // the context-menu key
inline constexpr int vbKeyNumpad0 = 96;  // the keypad digits: vbKeyNumpad0 + n
inline constexpr int vbKeyNumpad9 = 105;
inline constexpr int vbKeyMultiply = 106;
inline constexpr int vbKeyAdd = 107;
inline constexpr int vbKeySubtract = 109;
inline constexpr int vbKeyDecimal = 110;
inline constexpr int vbKeyDivide = 111;
inline constexpr int vbKeyF1 = 112;  // the function keys: vbKeyF1 + n - 1
inline constexpr int vbKeyNumlock = 144;
inline constexpr int vbKeyScrollLock = 145;
inline constexpr int vbKeySemicolon = 186;  // the punctuation keys, named by their key on the usual layout
inline constexpr int vbKeyEquals = 187;
inline constexpr int vbKeyComma = 188;
inline constexpr int vbKeyMinus = 189;
inline constexpr int vbKeyPeriod = 190;
inline constexpr int vbKeySlash = 191;
inline constexpr int vbKeyBackQuote = 192;
inline constexpr int vbKeyOpenBracket = 219;
inline constexpr int vbKeyBackslash = 220;
inline constexpr int vbKeyCloseBracket = 221;
inline constexpr int vbKeyQuote = 222;

// Shift state and mouse button bits.
inline constexpr int vbShiftMask = 1;
inline constexpr int vbCtrlMask = 2;
inline constexpr int vbAltMask = 4;
inline constexpr int vbLeftButton = 1;
inline constexpr int vbRightButton = 2;
inline constexpr int vbMiddleButton = 4;

// The virtual-key code of a key event; 0 for a key that has none. A shifted digit of the usual
// layout ("!", "*" off the keypad) reports the digit's key.
int VirtualKeyCode(const QKeyEvent* event);
// Whether a Qt key is the symbol on a shifted digit of the usual layout ("!" ... ")", "*").
bool IsShiftedDigitSymbol(int key);
// Shift mask: 1 Shift, 2 Ctrl, 4 Alt, added together.
int ShiftMask(Qt::KeyboardModifiers modifiers);
// Button mask: 1 left, 2 right, 4 middle, added together.
int ButtonMask(Qt::MouseButtons buttons);

}  // namespace ui
