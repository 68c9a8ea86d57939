#pragma once
// The editor. For now it keeps only its bargain with the main window: opening it writes
// "Edit mode  " to the main window's status panel, disables the main window and sets
// CancelRequested (so a load still running there stops); the call returns at once, the editor
// being modeless. Closing it clears CancelRequested and gives the main window back with
// "Edit exited  ". Loading the image, the edit tools, undo and saving come with the editor proper.

#include <QString>

#include "shell/ToolWindow.h"

namespace imaging { class ImageObject; }

class frmEdit : public ToolWindow<frmEdit> {
  Q_OBJECT
 public:
  // sFilename: a full path, or "" to take imgXPass (the main view's image) instead.
  static void Entry(const QString& sFilename, imaging::ImageObject* imgXPass);

  frmEdit();

 protected:
  void Form_Unload() override;
};
