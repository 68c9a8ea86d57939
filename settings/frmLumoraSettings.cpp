#include "settings/frmLumoraSettings.h"

#include <QCloseEvent>
#include <QPointer>

#include "platform/ui/Owner.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Twips.h"
#include "shell/RuntimeError.h"
#include "shell/modForms.h"
#include "shell/modGlobals.h"

namespace {
QPointer<frmLumoraSettings> g_form;
}

frmLumoraSettings::frmLumoraSettings(QWidget* parent) : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(AppTitle());
  resize(ui::TwipsToPixelsX(7000), ui::TwipsToPixelsY(5000));
  Form_Load();
}

frmLumoraSettings::~frmLumoraSettings() = default;

frmLumoraSettings* frmLumoraSettings::Form() { return g_form; }

frmLumoraSettings* frmLumoraSettings::Load() {
  if (!g_form) {
    g_form = new frmLumoraSettings();
    ui::SetOwnerWindow(g_form, MainForm);
  }
  return g_form;
}

void frmLumoraSettings::Unload() {
  if (g_form) g_form->close();
}

void frmLumoraSettings::Form_Load() {
  Guard("frmLumoraSettings.Form_Load", [] { modForms::EnterToolMode(AppTitle() + " settings mode  "); });
}

bool frmLumoraSettings::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Form_Activate();
  return QWidget::event(e);
}

void frmLumoraSettings::Form_Activate() {
  Guard("frmLumoraSettings.Form_Activate", [] { ui::SetScreenMousePointer(ui::vbDefault); });
}

void frmLumoraSettings::closeEvent(QCloseEvent* event) {
  Form_Unload();
  event->accept();
}

void frmLumoraSettings::Form_Unload() {
  Guard("frmLumoraSettings.Form_Unload", [] { modForms::ExitToolMode(AppTitle() + " settings exited  "); });
}
