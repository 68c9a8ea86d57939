#pragma once
// The print window. For now it keeps only its bargain with the main window: while it is open the
// main window is disabled and its status panel reads "Print mode  "; closing it hides the window
// (it stays loaded and keeps its state) and gives the main window back with "Print exited  ". The
// print settings, the page layout, the preview and the printing come with the window proper.

#include "shell/ToolWindow.h"

class frmPrintImages : public ToolWindow<frmPrintImages> {
  Q_OBJECT
 public:
  // Opens (or shows again) the window modeless, owned by the main window; returns once it is shown.
  static void Entry();

  frmPrintImages();
};
