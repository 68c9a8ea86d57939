/*
 * Gives a window its default and cancel buttons through one event filter on the top-level window.
 * The first Set call creates the filter as a child of that window, and later calls find it there
 * and change its buttons. A key press that reaches the window is matched to a button, which is
 * clicked, and the event stops there.
 */
#include "platform/ui/DefaultButtons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace ui {

namespace {

// Watches the keys that reach the window itself: those no control under the focus has taken.
class WindowKeys : public QObject {
 public:
  explicit WindowKeys(QWidget* window) : QObject(window), window_(window) {
    setObjectName(QStringLiteral("ui::WindowKeys"));
    window->installEventFilter(this);
  }

  static WindowKeys* Of(QWidget* window) {
    // The class has no Q_OBJECT, so qobject_cast could not pick it out; dynamic_cast can.
    for (QObject* c : window->children())
      if (auto* k = dynamic_cast<WindowKeys*>(c)) return k;
    return new WindowKeys(window);
  }

  // QPointer turns null when its button is deleted, and the key then passes on.
  QPointer<QAbstractButton> defaultButton;
  QPointer<QAbstractButton> cancelButton;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_ || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad's Enter carries this modifier and must still count; Shift, Ctrl or Alt with the
    // key lets it through.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier) return false;
    QAbstractButton* press = nullptr;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // A push button of this window with the focus is pressed itself, as in a dialog.
      QWidget* focus = QApplication::focusWidget();
      auto* focused = qobject_cast<QPushButton*>(focus);
      press = focused && focused->window() == window_ ? focused : defaultButton.data();
    } else if (key->key() == Qt::Key_Escape) {
      press = cancelButton.data();
    }
    if (!press || !press->isEnabled() || !press->isVisibleTo(window_) || !window_->isEnabled()) return false;
    // A key held down clicks once; its repeats are still taken, so they reach nothing else.
    if (!key->isAutoRepeat()) press->click();
    key->accept();
    return true;
  }

 private:
  QWidget* window_;
};

}  // namespace

void SetDefaultButton(QWidget* window, QAbstractButton* button) {
  if (!window) return;
  WindowKeys::Of(window->window())->defaultButton = button;
}

void SetCancelButton(QWidget* window, QAbstractButton* button) {
  if (!window) return;
  WindowKeys::Of(window->window())->cancelButton = button;
}

}  // namespace ui
