#pragma once
// Sets the desktop wallpaper through the running desktop's own settings tool, started through
// the OS service with an argument list. Which desktop runs is read from XDG_CURRENT_DESKTOP and,
// failing that, DESKTOP_SESSION. Where no known desktop runs, nothing is started and the caller
// warns the user.

#include <QString>

namespace os {

enum class Desktop { Unknown, Gnome, Plasma, Xfce, Mate, Cinnamon };

// The desktop named by the two variables' texts (XDG_CURRENT_DESKTOP is a ":"-separated list).
Desktop DetectDesktop(const QString& xdgCurrentDesktop, const QString& desktopSession);
// The same from the environment.
Desktop DetectDesktop();

// Shows the image file as the wallpaper of the given desktop; false when the desktop is unknown
// or its tool failed.
bool SetDesktopWallpaper(const QString& imagePath, Desktop desktop);
// The same for the running desktop.
bool SetDesktopWallpaper(const QString& imagePath);

}  // namespace os
