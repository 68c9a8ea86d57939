#pragma once
// Toolbar pictures from the desktop's icon theme, by their freedesktop names ("document-print",
// "edit-undo"), so that every toolbar shows the pictures the user knows from other programs, at
// any size. Where the desktop names no theme (a bare X session, the offscreen platform) the
// theme installed with the program's dependencies stands in; where neither has the name, Qt's
// own standard picture for the job is shown.

#include <QIcon>
#include <QStyle>
#include <QVector>
#include <functional>
#include <initializer_list>

class QPainter;

namespace ui {

// The theme that stands in for the desktop's.
inline constexpr char kFallbackIconTheme[] = "Adwaita";

// One picture: its freedesktop icon name and the standard picture shown when no theme has it.
struct ThemePicture {
  const char* name;
  QStyle::StandardPixmap fallback;
};

// The picture of that name from the desktop's theme or the fallback theme, else the standard one.
QIcon ThemeIcon(const ThemePicture& picture);
// A toolbar's image list, numbered from 1 in the order given.
QVector<QIcon> ThemeIcons(std::initializer_list<ThemePicture> pictures);

// A picture for a job no icon theme names (a photo tool), drawn by `paint` on a 48 x 48 canvas
// and scaled to whatever size is asked, so that it stays sharp beside the theme's pictures.
// Disabled, it is drawn faded.
QIcon DrawnIcon(std::function<void(QPainter&)> paint);

}  // namespace ui
