#pragma once
// The EXIF list window. For now it keeps only its bargain with the main window: while it is open the
// main window is disabled and its status panel reads "List mode  "; closing it gives the main
// window back with "List exited  ". The column switches, the EXIF grid, grouping, export and
// printing come with the window proper.

#include "shell/ToolWindow.h"

class frmList : public ToolWindow<frmList> {
  Q_OBJECT
 public:
  // Opens the window modeless, owned by the main window; returns once it is shown.
  static void Entry();

  frmList();
};
