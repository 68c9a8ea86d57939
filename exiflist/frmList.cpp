#include "exiflist/frmList.h"

#include <QCloseEvent>
#include <QPointer>

#include "platform/ui/Twips.h"
#include "shell/RuntimeError.h"
#include "shell/modForms.h"
#include "shell/modGlobals.h"

namespace {
QPointer<frmList> g_form;
}

frmList::frmList(QWidget* parent) : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(AppTitle());
  resize(ui::TwipsToPixelsX(9000), ui::TwipsToPixelsY(6000));
}

frmList::~frmList() = default;

frmList* frmList::Form() { return g_form; }

void frmList::Entry() {
  Guard("frmList.Entry", [] {
    modForms::EnterToolMode("List mode  ");
    if (!g_form) g_form = new frmList();
    modForms::ShowOwnedByMain(g_form);
  });
}

void frmList::Unload() {
  if (g_form) g_form->close();
}

void frmList::closeEvent(QCloseEvent* event) {
  Form_Unload();
  event->accept();
}

void frmList::Form_Unload() {
  Guard("frmList.Form_Unload", [] { modForms::ExitToolMode("List exited  "); });
}
