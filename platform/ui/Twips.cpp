/*
 * Converts stored lengths and colour numbers to and from what Qt draws with. Each length
 * conversion reads the logical DPI of the primary screen afresh, horizontal and vertical apart, so
 * a result holds only while that screen setting does. With no screen, 96 DPI and 1024 x 768 stand
 * in.
 */
#include "platform/ui/Twips.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <cmath>

namespace ui {

namespace {
double Dpi(bool x) {
  QScreen* s = QGuiApplication::primaryScreen();
  if (!s) return 96.0;
  double d = x ? s->logicalDotsPerInchX() : s->logicalDotsPerInchY();
  return d > 0 ? d : 96.0;
}
QSize ScreenSize() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().size() : QSize(1024, 768);
}
}  // namespace

double TwipsPerPixelX() { return 1440.0 / Dpi(true); }
double TwipsPerPixelY() { return 1440.0 / Dpi(false); }
int TwipsToPixelsX(double twips) { return int(std::lround(twips / TwipsPerPixelX())); }
int TwipsToPixelsY(double twips) { return int(std::lround(twips / TwipsPerPixelY())); }
double PixelsToTwipsX(double pixels) { return pixels * TwipsPerPixelX(); }
double PixelsToTwipsY(double pixels) { return pixels * TwipsPerPixelY(); }
// Each value is rounded by itself, so a right edge can differ from its own rounding: at 96 DPI
// left 20 and width 20 give 1 + 1 = 2 pixels, while 40 twips round to 3.
QRect TwipsRect(double left, double top, double width, double height) {
  return QRect(TwipsToPixelsX(left), TwipsToPixelsY(top), TwipsToPixelsX(width), TwipsToPixelsY(height));
}
double ScreenWidthTwips() { return PixelsToTwipsX(ScreenSize().width()); }
double ScreenHeightTwips() { return PixelsToTwipsY(ScreenSize().height()); }

uint32_t OleColor(const QColor& c) {
  return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

QColor FromOleColor(uint32_t ole) {
  if (ole & 0x80000000u) {
    QPalette p = QGuiApplication::palette();
    // The low byte alone picks the entry: 0x8000000F gives 0x0F, the button colour. An unlisted
    // number takes the window colour.
    switch (ole & 0xFF) {
      case 0x0C: return p.color(QPalette::Dark);
      case 0x0F: return p.color(QPalette::Button);
      case 0x05: return p.color(QPalette::Base);
      case 0x07: return p.color(QPalette::WindowText);  // menu text
      case 0x08: return p.color(QPalette::Text);
      case 0x0D: return p.color(QPalette::Highlight);
      case 0x0E: return p.color(QPalette::HighlightedText);
      case 0x12: return p.color(QPalette::ButtonText);
      default: return p.color(QPalette::Window);
    }
  }
  return QColor(int(ole & 0xFF), int((ole >> 8) & 0xFF), int((ole >> 16) & 0xFF));
}

}  // namespace ui
