#pragma once
// The key codes, shift states and character codes that the control's key events carry: the
// virtual-key numbers of the platform the control was first written for (46 Delete, 8
// Backspace, 65 the A key), whatever the windowing system reports.

#include <QKeyEvent>
#include <Qt>
#include <cstdint>

#include "platform/ui/KeyCodes.h"

namespace velmira {

// The virtual-key code of a key event; 0 for a key that has none.
inline int16_t KeyCodeOf(const QKeyEvent* event) { return int16_t(ui::VirtualKeyCode(event)); }
// Shift state: 1 Shift, 2 Ctrl, 4 Alt, added together.
inline int16_t ShiftStateOf(Qt::KeyboardModifiers modifiers) { return int16_t(ui::ShiftMask(modifiers)); }
// The shift state of a key event, the modifier key itself counted as down while it goes down
// and as up once it comes up.
int16_t ShiftStateOf(const QKeyEvent* event);
// The character code a key types, control characters included (8 Backspace, 13 Enter, 27 Esc,
// 3 for Ctrl+C, 22 for Ctrl+V); -1 for a key that types nothing (Delete, arrows, function keys).
int CharacterCodeOf(const QKeyEvent* event);
// Mouse buttons: 1 left, 2 right, 4 middle, added together.
inline int16_t ButtonsOf(Qt::MouseButtons buttons) { return int16_t(ui::ButtonMask(buttons)); }

}  // namespace velmira
