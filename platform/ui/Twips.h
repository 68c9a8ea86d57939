#pragma once
// Placements are kept in twips, 1440 per inch, at the screen's logical DPI (15 twips a pixel at
// 96 DPI). Colours are OLE numbers &H00BBGGRR; a number with the top bit set is a system colour.

#include <QColor>
#include <QRect>
#include <cstdint>

namespace ui {

// Twips per pixel of the primary screen (15 at 96 DPI).
double TwipsPerPixelX();
double TwipsPerPixelY();
int TwipsToPixelsX(double twips);
int TwipsToPixelsY(double twips);
double PixelsToTwipsX(double pixels);
double PixelsToTwipsY(double pixels);
QRect TwipsRect(double left, double top, double width, double height);
// The primary screen's size in twips.
double ScreenWidthTwips();
double ScreenHeightTwips();

// OLE colour numbers.
uint32_t OleColor(const QColor& c);  // &H00BBGGRR
QColor FromOleColor(uint32_t ole);   // system colours (top bit set) map to the palette
inline constexpr uint32_t SysColorAppWorkspace = 0x8000000C;
inline constexpr uint32_t SysColorButtonFace = 0x8000000F;
inline constexpr uint32_t SysColorWindow = 0x80000005;
inline constexpr uint32_t SysColorWindowText = 0x80000008;
inline constexpr uint32_t SysColorMenuText = 0x80000007;
inline constexpr uint32_t SysColorHighlight = 0x8000000D;
inline constexpr uint32_t SysColorHighlightText = 0x8000000E;

}  // namespace ui
