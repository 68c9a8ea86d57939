/*
 * Disables the main window while a tool is open and shows tool windows owned by it. EnterToolMode
 * leaves MainForm disabled until ExitToolMode or GiveBackMainForm runs.
 */
#include "shell/modForms.h"

#include <QWidget>

#include "platform/ui/Owner.h"
#include "shell/IgnoreErrors.h"
#include "shell/modGlobals.h"

namespace modForms {

namespace {
std::function<void(QWidget*)>& ShowingFault() {
  static std::function<void(QWidget*)> fault;
  return fault;
}
}  // namespace

void EnterToolMode(const QString& sStatus) {
  SetStatusText(sStatus);
  if (MainForm) MainForm->setEnabled(false);
}

void GiveBackMainForm() {
  if (!MainForm) return;
  // Enabling comes first because a disabled window cannot take the focus.
  MainForm->setEnabled(true);
  IgnoreErrors([] { ui::FocusWindow(MainForm); });
}

void ExitToolMode(const QString& sStatus) {
  if (MainForm) MainForm->setEnabled(true);
  SetStatusText(sStatus);
  GiveBackMainForm();
}

void BeforeShowing(QWidget* form) {
  if (ShowingFault()) ShowingFault()(form);
}

void SetShowingFaultForTests(std::function<void(QWidget*)> fault) { ShowingFault() = std::move(fault); }

void ShowOwnedByMain(QWidget* form) {
  if (!form) return;
  // Runs before the owner is set, so a fault raised here leaves the form unshown.
  BeforeShowing(form);
  ui::SetOwnerWindow(form, MainForm);
  form->show();
  form->raise();
  form->activateWindow();
}

}  // namespace modForms
