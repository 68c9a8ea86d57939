#include "viewedit/frmFullScreen.h"

#include <QKeyEvent>
#include <QMouseEvent>

void frmFullScreen::Entry(const QString&, imaging::ImageObject*) { ShowOnce("frmFullScreen.Entry"); }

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
