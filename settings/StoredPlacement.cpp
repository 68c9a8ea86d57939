#include "settings/StoredPlacement.h"

#include <QWidget>
#include <algorithm>

#include "platform/ui/Twips.h"
#include "platform/ui/WindowPlacement.h"
#include "shell/modRegistry.h"

namespace settings {

void PlaceFromStore(QWidget& w, const QString& section, double screenShare) {
  auto get = [&](const char* name, double fallback) {
    return modRegistry::GetLong(section, QString::fromLatin1(name), fallback);
  };
  auto moveTo = [&](double left, double top, double width, double height) {
    w.resize(std::max(1, ui::TwipsToPixelsX(width)), std::max(1, ui::TwipsToPixelsY(height)));
    w.move(ui::TwipsToPixelsX(left), ui::TwipsToPixelsY(top));
  };
  const double screenW = ui::ScreenWidthTwips(), screenH = ui::ScreenHeightTwips();
  // Two passes: first from the screen, then with the window as now placed for the defaults.
  moveTo(get("Left", 0), get("Top", 0), get("Width", screenShare * screenW), get("Height", screenShare * screenH));
  const double width = ui::PixelsToTwipsX(w.width()), height = ui::PixelsToTwipsY(w.height());
  const double left = get("Left", (screenW - width) / 2), top = get("Top", (screenH - height) / 2);
  moveTo(left, top, get("Width", width), get("Height", height));
  if (left > screenW || top > screenH) w.move(0, 0);
  ui::SetWindowStateCode(w, int(get("Window State", 0)));
}

}  // namespace settings
