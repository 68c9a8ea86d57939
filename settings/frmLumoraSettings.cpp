#include "settings/frmLumoraSettings.h"

#include <QEvent>

#include "platform/ui/Pointer.h"
#include "shell/RuntimeError.h"
#include "shell/modGlobals.h"

frmLumoraSettings::frmLumoraSettings() : ToolWindow(7000, 5000) {}

frmLumoraSettings* frmLumoraSettings::Load() {
  return Open({AppTitle() + " settings mode  ", AppTitle() + " settings exited  "}, false);
}

bool frmLumoraSettings::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Form_Activate();
  return ToolWindow::event(e);
}

void frmLumoraSettings::Form_Activate() {
  Guard("frmLumoraSettings.Form_Activate", [] { ui::SetScreenMousePointer(ui::vbDefault); });
}
