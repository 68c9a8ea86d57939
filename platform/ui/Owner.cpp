#include "platform/ui/Owner.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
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

namespace {

// The windows set to hold their owner, held weakly. Looked through on each activation: the
// application's list of top-level widgets is found by walking every widget of the program, a
// grid's thousands of views among them.
QList<QPointer<QWidget>>& HoldingWindows() {
  static QList<QPointer<QWidget>> windows;
  return windows;
}

// The shown window that holds `window`, and the one that holds that in turn, down to the last:
// the window a user can use. Nullptr when nothing holds it.
QWidget* Holder(QWidget* window) {
  QWidget* found = nullptr;
  for (QWidget* held = window; held;) {
    QWidget* next = nullptr;
    for (QWidget* w : HoldingWindows())
      if (w && w != held && w->isWindow() && w->isVisible() && OwnerWindow(w) == held) next = w;
    if (next) found = next;
    held = next;
  }
  return found;
}

// Hands the activation of a held window (a click on it, Alt+Tab, a pager, the focus falling
// back to it as a question closes) on to the window that holds it, brought to the front: the
// window manager would otherwise leave the held window over it, taking nothing.
class HeldActivation : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::WindowActivate || !watched->isWidgetType()) return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow() || QApplication::activePopupWidget()) return false;
    // A question over a window answers first; it is in front of its own window already.
    if (QWidget* m = QApplication::activeModalWidget(); m && m->windowModality() == Qt::ApplicationModal) return false;
    QWidget* holder = Holder(window);
    if (!holder) return false;
    // Once the activation has settled: a window shown over its owner passes the activation on
    // by itself, and the owner may be active for a moment on the way.
    QTimer::singleShot(0, holder, [holder, held = QPointer<QWidget>(window)] {
      if (!held || QApplication::activeWindow() != held || Holder(held) != holder || !holder->isEnabled()) return;
      holder->raise();
      holder->activateWindow();
    });
    return false;
  }
};

}  // namespace

void SetHoldingOwner(QWidget* window, QWidget* owner, bool modal) {
  if (!window) return;
  static HeldActivation* watch = nullptr;
  if (!watch && qApp) {
    watch = new HeldActivation;
    watch->setParent(qApp);
    qApp->installEventFilter(watch);
  }
  QList<QPointer<QWidget>>& holding = HoldingWindows();
  holding.removeIf([window](const QPointer<QWidget>& w) { return !w || w == window; });
  if (owner) holding.append(window);
  // Qt applies a window's modality as it is shown; a shown window keeps the one it has.
  if (!window->isVisible()) window->setWindowModality(owner && modal ? Qt::WindowModal : Qt::NonModal);
  SetOwnerWindow(window, owner);
}

QWidget* ShownOwner(QWidget* owner) {
  if (!owner) return nullptr;
  QWidget* holder = Holder(owner->window());
  return holder && holder->windowModality() == Qt::WindowModal ? holder : owner;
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
