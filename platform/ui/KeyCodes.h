#pragma once
// The key codes, shift masks and button masks that key and mouse events carry in this system:
// the virtual-key numbers of the platform the program was first written for (46 Delete,
// 8 Backspace, 65 the A key), whatever the windowing system reports.

#include <QKeyEvent>
#include <Qt>

namespace ui {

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
