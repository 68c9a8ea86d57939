#include "platform/ui/Owner.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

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

// The shown windows that hold `window`: the one that holds it, the one that holds that in turn,
// and so on down to the last, the window a user can use. Empty when nothing holds it.
QList<QWidget*> Holders(QWidget* window) {
  QList<QWidget*> chain;
  for (QWidget* held = window; held;) {
    QWidget* next = nullptr;
    for (QWidget* w : HoldingWindows())
      if (w && w != held && w->isWindow() && w->isVisible() && OwnerWindow(w) == held) next = w;
    // A chain that comes round to a window already in it ends there.
    if (next && (next == window || chain.contains(next))) next = nullptr;
    if (next) chain.append(next);
    held = next;
  }
  return chain;
}

// The last window holding `window`, or nullptr when nothing holds it.
QWidget* Holder(QWidget* window) {
  const QList<QWidget*> chain = Holders(window);
  return chain.isEmpty() ? nullptr : chain.last();
}

bool IsHolding(const QWidget* window) {
  for (const QPointer<QWidget>& w : HoldingWindows())
    if (w == window) return true;
  return false;
}

// The foot of the chain `window` is in: the window it holds, the one that holds in turn, and so
// on down to a window that holds nothing (the main window under a tool under its manager).
QWidget* Foot(QWidget* window) {
  QList<QWidget*> seen{window};
  while (window->isVisible() && IsHolding(window)) {
    QWidget* owner = OwnerWindow(window);
    if (!owner || seen.contains(owner)) break;
    seen.append(owner);
    window = owner;
  }
  return window;
}

// Tells the window manager that `window` belongs to `owner` (the X hint WM_TRANSIENT_FOR; nullptr
// takes it away). It then keeps the window above its owner, minimises and restores the two
// together, and, the window being modal (Qt marks it so), hands every activation of the owner to
// it: a chain of held windows comes up in order from one click or pager request. Qt writes the
// hint for dialogs only and takes it off a plain window at each showing, so it is written again
// once the window is shown. Off X there is nothing to tell.
void TellWindowManagerOwner(QWidget* window, QWidget* owner) {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c || !window->internalWinId()) return;
  const auto w = xcb_window_t(window->internalWinId());
  const auto o = xcb_window_t(owner ? owner->internalWinId() : 0);
  if (o) xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &o);
  else xcb_delete_property(c, w, XCB_ATOM_WM_TRANSIENT_FOR);
  xcb_flush(c);
}

// Hands the activation of a held window (a click on it, Alt+Tab, a pager, the focus falling
// back to it as a question closes) on to the last window holding it: every window of the chain,
// from its foot up, is restored if it was minimised and raised, and the last takes the
// activation. A window manager told the owners does most of this itself; one that ignores them
// would leave the held window over the windows holding it, or one of them minimised out of
// sight, with nothing on the screen taking the keys. Also writes the owner hint as a holding
// window is shown.
class HeldActivation : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ShowToParent) {
      // Sent once a window's showing has gone to the window system, after Qt's own hints.
      if (watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        if (window->isWindow() && IsHolding(window))
          if (QWidget* owner = OwnerWindow(window)) TellWindowManagerOwner(window, owner);
      }
      return false;
    }
    if (event->type() != QEvent::WindowActivate || !watched->isWidgetType()) return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow() || QApplication::activePopupWidget()) return false;
    // A question over a window answers first; it is in front of its own window already.
    if (QWidget* m = QApplication::activeModalWidget(); m && m->windowModality() == Qt::ApplicationModal) return false;
    QWidget* holder = Holder(window);
    if (!holder) return false;
    // Once the activation has settled: a window shown over its owner passes the activation on
    // by itself, and the owner may be active for a moment on the way. The activation may also
    // have gone on meanwhile to a window holding this one (one being shown, or one restored
    // taking the activation asked for it): the chain still comes up.
    QTimer::singleShot(0, holder, [holder, held = QPointer<QWidget>(window)] {
      if (!held || Holder(held) != holder || !holder->isEnabled()) return;
      const QWidget* active = QApplication::activeWindow();
      if (active != held && !Holders(held).contains(active)) return;
      // The whole chain, from its foot up, so that it stands in order in front of other windows.
      QWidget* foot = Foot(held);
      for (QWidget* w : QList<QWidget*>{foot} + Holders(foot)) {
        if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        w->raise();
      }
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
  // A window shown already is told now; one not shown yet, as it is shown.
  if (window->isVisible()) TellWindowManagerOwner(window, owner ? owner->window() : nullptr);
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
