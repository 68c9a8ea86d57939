// The file commands of the main window: move, copy and delete, lossless rotate, the desktop
// wallpaper and the Favorites menu entries. Each is the Click handler of its menu item; the
// toolbar reaches the same handlers by key.
#include "browser/frmLumora.h"

void frmLumora::mnuMove_Click() {}
void frmLumora::mnuCopy_Click() {}
void frmLumora::mnuDelete_Click() {}
void frmLumora::mnuRotateLeft_Click() {}
void frmLumora::mnuRotateRight_Click() {}
void frmLumora::mnuWallpaper_Click() {}
void frmLumora::mnuAddCurrentDirectory_Click() {}
void frmLumora::mnuFavorites_Click(int) {}
