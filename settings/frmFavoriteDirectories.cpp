#include "settings/frmFavoriteDirectories.h"

#include "shell/modGlobals.h"

frmFavoriteDirectories::frmFavoriteDirectories() : ToolWindow(7000, 5000) {}

void frmFavoriteDirectories::Entry() { Open({"Favorite directories  ", "Favorite directories exited  "}); }

void frmFavoriteDirectories::Form_Unload() { CancelRequested = false; }
