#include "settings/frmFavoriteDirectories.h"

#include <QCloseEvent>
#include <QPointer>

#include "platform/ui/Twips.h"
#include "shell/RuntimeError.h"
#include "shell/modForms.h"
#include "shell/modGlobals.h"

namespace {
QPointer<frmFavoriteDirectories> g_form;
}

frmFavoriteDirectories::frmFavoriteDirectories(QWidget* parent) : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(AppTitle());
  resize(ui::TwipsToPixelsX(7000), ui::TwipsToPixelsY(5000));
}

frmFavoriteDirectories::~frmFavoriteDirectories() = default;

frmFavoriteDirectories* frmFavoriteDirectories::Form() { return g_form; }

void frmFavoriteDirectories::Entry() {
  Guard("frmFavoriteDirectories.Entry", [] {
    modForms::EnterToolMode("Favorite directories  ");
    if (!g_form) g_form = new frmFavoriteDirectories();
    modForms::ShowOwnedByMain(g_form);
  });
}

void frmFavoriteDirectories::Unload() {
  if (g_form) g_form->close();
}

void frmFavoriteDirectories::closeEvent(QCloseEvent* event) {
  Form_Unload();
  event->accept();
}

void frmFavoriteDirectories::Form_Unload() {
  Guard("frmFavoriteDirectories.Form_Unload", [] {
    CancelRequested = false;
    modForms::ExitToolMode("Favorite directories exited  ");
  });
}
