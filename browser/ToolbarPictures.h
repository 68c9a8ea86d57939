#pragma once
// The 14 pictures of the main toolbar, from the desktop's icon theme: open folder, favorites,
// move, delete, rename, publish, print, edit, rotate left, rotate right, list, slide show,
// wallpaper and settings, in that order (picture numbers 1 to 14).

#include <QIcon>
#include <QVector>

namespace ToolbarPictures {
QVector<QIcon> Make();
}
