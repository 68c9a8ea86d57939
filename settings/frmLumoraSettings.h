#pragma once
// The program settings dialog. For now it keeps only its bargain with the main window: loading it
// writes the program's title and " settings mode  " to the main window's status panel and
// disables the main window; closing it gives the main window back with the title and " settings
// exited  ". The tabs and the settings themselves come with the dialog proper.

#include "shell/ToolWindow.h"

class frmLumoraSettings : public ToolWindow<frmLumoraSettings> {
  Q_OBJECT
 public:
  // Loads the dialog (once) and returns it, owned by the main window; the caller shows it,
  // modeless, with show(). nullptr when it could not be loaded (the failure is reported).
  static frmLumoraSettings* Load();

  frmLumoraSettings();

 protected:
  bool event(QEvent* event) override;

 private:
  void Form_Activate();
};
