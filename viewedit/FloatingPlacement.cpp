#include "viewedit/FloatingPlacement.h"

#include "platform/ui/Twips.h"
#include "shell/modRegistry.h"

QRect ReadFloatingPlacement(const QString& section, double designWidthTwips, double designHeightTwips) {
  auto read = [&](const char* name, double defaultValue) {
    return GetRegistry(section, QString::fromLatin1(name), defaultValue, "Long").toDouble();
  };
  const double screenW = ui::ScreenWidthTwips(), screenH = ui::ScreenHeightTwips();
  double left = read("Left", (screenW - designWidthTwips) / 2);
  double top = read("Top", (screenH - designHeightTwips) / 2);
  double width = read("Width", designWidthTwips);
  double height = read("Height", designHeightTwips);
  if (!(ui::TwipsToPixelsX(width) >= 1)) width = designWidthTwips;
  if (!(ui::TwipsToPixelsY(height) >= 1)) height = designHeightTwips;
  if (left > screenW || top > screenH) left = top = 0;
  return ui::TwipsRect(left, top, width, height);
}
