#include "viewedit/frmEdit.h"

#include <QCloseEvent>
#include <QPointer>

#include "platform/ui/Twips.h"
#include "shell/RuntimeError.h"
#include "shell/modForms.h"
#include "shell/modGlobals.h"

namespace {
QPointer<frmEdit> g_form;
}

frmEdit::frmEdit(QWidget* parent) : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(AppTitle());
  resize(ui::TwipsToPixelsX(9000), ui::TwipsToPixelsY(6000));
}

frmEdit::~frmEdit() = default;

frmEdit* frmEdit::Form() { return g_form; }

void frmEdit::Entry(const QString&, imaging::ImageObject*) {
  Guard("frmEdit.Entry", [] {
    modForms::EnterToolMode("Edit mode  ");
    CancelRequested = true;
    if (!g_form) g_form = new frmEdit();
    modForms::ShowOwnedByMain(g_form);
  });
}

void frmEdit::Unload() {
  if (g_form) g_form->close();
}

void frmEdit::closeEvent(QCloseEvent* event) {
  Form_Unload();
  event->accept();
}

void frmEdit::Form_Unload() {
  Guard("frmEdit.Form_Unload", [] {
    CancelRequested = false;
    modForms::ExitToolMode("Edit exited  ");
  });
}
