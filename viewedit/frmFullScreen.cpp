#include "viewedit/frmFullScreen.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>

#include "platform/ui/Owner.h"
#include "shell/RuntimeError.h"
#include "shell/modGlobals.h"

namespace {
QPointer<frmFullScreen> g_form;
}

frmFullScreen::frmFullScreen(QWidget* parent) : QDialog(parent, Qt::Window | Qt::FramelessWindowHint) {
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::black);
  setPalette(p);
  setAutoFillBackground(true);
  if (QScreen* s = QGuiApplication::primaryScreen()) setGeometry(s->geometry());
}

frmFullScreen::~frmFullScreen() = default;

frmFullScreen* frmFullScreen::Form() { return g_form; }

void frmFullScreen::Entry(const QString&, imaging::ImageObject*) {
  Guard("frmFullScreen.Entry", [] {
    frmFullScreen form;
    g_form = &form;
    ui::SetOwnerWindow(&form, MainForm);
    form.setModal(true);
    form.exec();
    g_form = nullptr;
  });
}

void frmFullScreen::keyPressEvent(QKeyEvent* event) {
  // Esc closes on its release, not here.
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F12) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void frmFullScreen::keyReleaseEvent(QKeyEvent* event) {
  if (!event->isAutoRepeat() && (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F12)) {
    accept();
    return;
  }
  QDialog::keyReleaseEvent(event);
}

void frmFullScreen::mouseReleaseEvent(QMouseEvent* event) {
  if (rect().contains(event->position().toPoint())) accept();
}
