#include "printing/frmPrintImages.h"

#include <QCloseEvent>
#include <QPointer>

#include "platform/ui/Twips.h"
#include "shell/RuntimeError.h"
#include "shell/modForms.h"
#include "shell/modGlobals.h"

namespace {
QPointer<frmPrintImages> g_form;
}

frmPrintImages::frmPrintImages(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(AppTitle());
  resize(ui::TwipsToPixelsX(9000), ui::TwipsToPixelsY(6000));
}

frmPrintImages::~frmPrintImages() = default;

frmPrintImages* frmPrintImages::Form() { return g_form; }

void frmPrintImages::Entry() {
  Guard("frmPrintImages.Entry", [] {
    modForms::EnterToolMode("Print mode  ");
    if (!g_form) g_form = new frmPrintImages();
    modForms::ShowOwnedByMain(g_form);
  });
}

void frmPrintImages::Unload() {
  if (g_form && g_form->isVisible()) g_form->close();
}

void frmPrintImages::closeEvent(QCloseEvent* event) {
  // Closing hides the window: it keeps its state for the next opening.
  event->ignore();
  Form_QueryUnload();
}

void frmPrintImages::Form_QueryUnload() {
  Guard("frmPrintImages.Form_QueryUnload", [&] {
    hide();
    modForms::ExitToolMode("Print exited  ");
  });
}
