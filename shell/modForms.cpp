#include "shell/modForms.h"

#include <QWidget>

#include "platform/ui/Owner.h"
#include "shell/IgnoreErrors.h"
#include "shell/modGlobals.h"

namespace modForms {

void EnterToolMode(const QString& sStatus) {
  SetStatusText(sStatus);
  if (MainForm) MainForm->setEnabled(false);
}

void GiveBackMainForm() {
  if (!MainForm) return;
  MainForm->setEnabled(true);
  IgnoreErrors([] { ui::FocusWindow(MainForm); });
}

void ExitToolMode(const QString& sStatus) {
  if (MainForm) MainForm->setEnabled(true);
  SetStatusText(sStatus);
  GiveBackMainForm();
}

void ShowOwnedByMain(QWidget* form) {
  if (!form) return;
  ui::SetOwnerWindow(form, MainForm);
  form->show();
  form->raise();
  form->activateWindow();
}

}  // namespace modForms
