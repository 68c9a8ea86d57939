#include "publish/frmPublish.h"

#include <QCloseEvent>
#include <QPointer>

#include "platform/ui/Twips.h"
#include "shell/RuntimeError.h"
#include "shell/modForms.h"
#include "shell/modGlobals.h"

namespace {
QPointer<frmPublish> g_form;
}

frmPublish::frmPublish(QWidget* parent) : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(AppTitle());
  resize(ui::TwipsToPixelsX(9000), ui::TwipsToPixelsY(6000));
}

frmPublish::~frmPublish() = default;

frmPublish* frmPublish::Form() { return g_form; }

void frmPublish::Entry() {
  Guard("frmPublish.Entry", [] {
    modForms::EnterToolMode("Publish mode  ");
    if (!g_form) g_form = new frmPublish();
    modForms::ShowOwnedByMain(g_form);
  });
}

void frmPublish::Unload() {
  if (g_form) g_form->close();
}

void frmPublish::closeEvent(QCloseEvent* event) {
  Form_Unload();
  event->accept();
}

void frmPublish::Form_Unload() {
  Guard("frmPublish.Form_Unload", [] { modForms::ExitToolMode("Publish exited  "); });
}
