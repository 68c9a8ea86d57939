#include "viewedit/frmSlideShow.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>

#include "platform/ui/Owner.h"
#include "shell/RuntimeError.h"
#include "shell/modGlobals.h"

namespace {
QPointer<frmSlideShow> g_form;
}

frmSlideShow::frmSlideShow(QWidget* parent) : QDialog(parent, Qt::Window | Qt::FramelessWindowHint) {
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::black);
  setPalette(p);
  setAutoFillBackground(true);
  if (QScreen* s = QGuiApplication::primaryScreen()) setGeometry(s->geometry());
}

frmSlideShow::~frmSlideShow() = default;

frmSlideShow* frmSlideShow::Form() { return g_form; }

void frmSlideShow::ShowModal() {
  Guard("frmSlideShow.ShowModal", [] {
    frmSlideShow form;
    g_form = &form;
    ui::SetOwnerWindow(&form, MainForm);
    form.setModal(true);
    form.exec();
    g_form = nullptr;
  });
}

void frmSlideShow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F12) {
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void frmSlideShow::mouseReleaseEvent(QMouseEvent* event) {
  if (rect().contains(event->position().toPoint())) accept();
}
