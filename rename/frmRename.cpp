#include "rename/frmRename.h"

#include <QCloseEvent>
#include <QPointer>

#include "platform/ui/Twips.h"
#include "shell/RuntimeError.h"
#include "shell/modForms.h"
#include "shell/modGlobals.h"

namespace {
QPointer<frmRename> g_form;
}

frmRename::frmRename(QWidget* parent) : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(AppTitle());
  resize(ui::TwipsToPixelsX(9000), ui::TwipsToPixelsY(6000));
}

frmRename::~frmRename() = default;

frmRename* frmRename::Form() { return g_form; }

void frmRename::Entry() {
  Guard("frmRename.Entry", [] {
    modForms::EnterToolMode("Rename mode  ");
    if (!g_form) g_form = new frmRename();
    modForms::ShowOwnedByMain(g_form);
  });
}

void frmRename::Unload() {
  if (g_form) g_form->close();
}

void frmRename::closeEvent(QCloseEvent* event) {
  Form_Unload();
  event->accept();
}

void frmRename::Form_Unload() {
  Guard("frmRename.Form_Unload", [] { modForms::ExitToolMode("Rename exited  "); });
}
