#pragma once
// The favorite-directories manager. For now it keeps only its bargain with the main window: while
// it is open the main window is disabled and its status panel reads "Favorite directories  ";
// closing it clears CancelRequested and gives the main window back with "Favorite directories
// exited  ". It leaves the favorites as they are; the list of favorites, their removal and the
// folder search come with the manager proper.

#include "shell/ToolWindow.h"

class frmFavoriteDirectories : public ToolWindow<frmFavoriteDirectories> {
  Q_OBJECT
 public:
  // Opens the manager modeless, owned by the main window; returns once it is shown.
  static void Entry();

  frmFavoriteDirectories();

 protected:
  void Form_Unload() override;
};
