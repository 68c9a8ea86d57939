#pragma once
// The rename window. For now it keeps only its bargain with the main window: while it is open the
// main window is disabled and its status panel reads "Rename mode  "; closing it gives the main
// window back with "Rename exited  ". The file list, the filename mask, its preview and the
// renaming itself come with the window proper.

#include "shell/ToolWindow.h"

class frmRename : public ToolWindow<frmRename> {
  Q_OBJECT
 public:
  // Opens the window modeless, owned by the main window; returns once it is shown.
  static void Entry();

  frmRename();
};
