#include "viewedit/frmEdit.h"

#include "shell/modGlobals.h"

frmEdit::frmEdit() : ToolWindow(9000, 6000) {}

void frmEdit::Entry(const QString&, imaging::ImageObject*) {
  // A load still running in the main window stops.
  CancelRequested = true;
  Open({"Edit mode  ", "Edit exited  "});
}

void frmEdit::Form_Unload() { CancelRequested = false; }
