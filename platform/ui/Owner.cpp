#include "platform/ui/Owner.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace ui {

namespace {
const char* const kOwnerProperty = "lumoraOwnerWindow";
}

void SetOwnerWindow(QWidget* window, QWidget* owner) {
  if (!window) return;
  QWidget* ownerWindow = owner ? owner->window() : nullptr;
  window->setProperty(kOwnerProperty, QVariant::fromValue(QPointer<QWidget>(ownerWindow)));
  window->winId();  // the native window must exist to carry the owner
  if (QWindow* w = window->windowHandle()) {
    QWindow* o = nullptr;
    if (ownerWindow) {
      ownerWindow->winId();
      o = ownerWindow->windowHandle();
    }
    w->setTransientParent(o);
  }
}

QWidget* OwnerWindow(QWidget* window) {
  if (!window) return nullptr;
  return window->property(kOwnerProperty).value<QPointer<QWidget>>().data();
}

void SetTopMost(QWidget* window, bool bTopMost) {
  if (!window) return;
  if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == bTopMost) return;
  bool visible = window->isVisible();
  QWidget* owner = OwnerWindow(window);
  window->setWindowFlag(Qt::WindowStaysOnTopHint, bTopMost);
  // Changing the flags recreates the native window: the owner has to be given again.
  if (owner) SetOwnerWindow(window, owner);
  if (visible) window->show();
}

void FocusWindow(QWidget* window) {
  if (!window || !window->isVisible() || !window->isEnabled()) return;
  QWidget* top = window->window();
  top->activateWindow();
  QWidget* f = window->focusWidget();
  if (f && f->isEnabled() && f->isVisible()) f->setFocus(Qt::ActiveWindowFocusReason);
  else window->setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace ui
