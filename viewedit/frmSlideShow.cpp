#include "viewedit/frmSlideShow.h"

#include <QKeyEvent>
#include <QMouseEvent>

void frmSlideShow::ShowModal() { ShowOnce("frmSlideShow.ShowModal"); }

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
