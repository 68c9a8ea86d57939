#pragma once
// The publish window. For now it keeps only its bargain with the main window: while it is open the
// main window is disabled and its status panel reads "Publish mode  "; closing it gives the main
// window back with "Publish exited  ". The file list, the publish settings, the pipeline and the
// web pages come with the window proper.

#include "shell/ToolWindow.h"

class frmPublish : public ToolWindow<frmPublish> {
  Q_OBJECT
 public:
  // Opens the window modeless, owned by the main window; returns once it is shown.
  static void Entry();

  frmPublish();
};
