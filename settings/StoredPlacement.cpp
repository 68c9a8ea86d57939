/*
 * Restores a window's frame from a settings section in two moves, brings its title bar back onto
 * the screen, and applies the stored window state last, after the normal frame is set.
 */
#include "settings/StoredPlacement.h"

#include <QWidget>

#include "platform/ui/Twips.h"
#include "platform/ui/WindowPlacement.h"
#include "shell/modRegistry.h"

namespace settings {

void PlaceFromStore(QWidget& w, const QString& section, double screenShare) {
  auto get = [&](const char* name, double fallback) {
    return modRegistry::GetLong(section, QString::fromLatin1(name), fallback);
  };
  const double screenW = ui::ScreenWidthTwips(), screenH = ui::ScreenHeightTwips();
  // Two passes: first from the screen, then with the window as now placed for the defaults.
  ui::MoveFrameTwips(w, get("Left", 0), get("Top", 0), get("Width", screenShare * screenW),
                     get("Height", screenShare * screenH));
  // Measured after the first move, so centring uses the real frame: a width of 6000 on a 20000
  // screen gives a default left of 7000.
  const double width = ui::FrameWidthTwips(w), height = ui::FrameHeightTwips(w);
  ui::MoveFrameTwips(w, get("Left", (screenW - width) / 2), get("Top", (screenH - height) / 2), get("Width", width),
                     get("Height", height));
  ui::KeepTitleBarOnScreen(w);
  ui::SetWindowStateCode(w, int(get("Window State", 0)));
}

}  // namespace settings
