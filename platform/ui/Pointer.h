#pragma once
// The program-wide mouse pointer: one setting for all windows of the program at once, named by
// the classic pointer codes (0 default, 11 hourglass, 13 arrow with hourglass, 99 each window's
// own pointer). It is kept as at most one application override cursor, so that code which simply
// clears the override cursors (the error window) also brings the code back to 0.

namespace ui {

inline constexpr int vbDefault = 0;
inline constexpr int vbArrow = 1;
inline constexpr int vbCrosshair = 2;
inline constexpr int vbIbeam = 3;
inline constexpr int vbSizeAll = 5;
inline constexpr int vbSizeNESW = 6;
inline constexpr int vbSizeNS = 7;
inline constexpr int vbSizeNWSE = 8;
inline constexpr int vbSizeWE = 9;
inline constexpr int vbUpArrow = 10;
inline constexpr int vbHourglass = 11;
inline constexpr int vbNoDrop = 12;
inline constexpr int vbArrowHourglass = 13;
inline constexpr int vbArrowQuestion = 14;
inline constexpr int vbSizePointer = 15;
inline constexpr int vbCustom = 99;

// The current program-wide pointer code; 0 when no program-wide pointer is set.
int ScreenMousePointer();
// Sets the program-wide pointer. 0 and 99 leave every window its own pointer. Returns false for a
// code that names no pointer (nothing changes then).
bool SetScreenMousePointer(int code);

}  // namespace ui
