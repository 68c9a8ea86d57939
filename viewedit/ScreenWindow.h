#pragma once
// The viewer's screen windows (full screen, the slide show): black, borderless, covering the
// screen that holds the main window, shown modal over the main window, whose status panel and
// enabled state they leave alone. One instance at a time, alive while it is shown.
//
// A window may be asked to close from inside a load of its own view (a key or click handled
// while the load lets events run). Unload hides it at once; the object itself lives until the
// modal loop has returned, which is after every handler on the stack, the load included, has
// returned. Loads check Unloading() before they start.

#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QScreen>
#include <functional>

#include "platform/ui/Owner.h"
#include "shell/RuntimeError.h"
#include "shell/modForms.h"
#include "shell/modGlobals.h"

// The custom pointer of the screen windows: a 32 x 32 picture with a fully transparent mask.
inline QCursor TransparentPointer() {
  QPixmap blank(32, 32);
  blank.fill(Qt::transparent);
  return QCursor(blank, 0, 0);
}

template <class F>
class ScreenWindow : public QDialog {
 public:
  // The open window, or nullptr.
  static F* Form() { return instance_; }

  // True once the window has been asked to close.
  bool Unloading() const { return unloading_; }

  // Screen size in device pixels (what the views are sized to draw at).
  static QSize DeviceScreenSize(const QWidget* w) {
    const QScreen* s = w->screen();
    if (!s) return QSize();
    return s->geometry().size() * s->devicePixelRatio();
  }

 protected:
  ScreenWindow() : QDialog(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    setAutoFillBackground(true);
    // The screen that holds the main window, the primary one when there is none.
    QScreen* s = MainForm && MainForm->screen() ? MainForm->screen() : QGuiApplication::primaryScreen();
    if (s) setGeometry(s->geometry());
    setWindowState(Qt::WindowFullScreen);
  }

  // The window's own closing steps (Form_Unload); run once.
  virtual void Form_Unload() {}

  // Closes the window: hidden at once, destroyed when the modal call returns.
  void Unload() {
    if (!unloading_) {
      unloading_ = true;
      Guard(unloadLabel_, [this] { Form_Unload(); });
    }
    if (isVisible()) done(QDialog::Accepted);
  }

  // Esc going down must not close a screen window the way it closes a dialog.
  void keyPressEvent(QKeyEvent* event) override { event->accept(); }
  void keyReleaseEvent(QKeyEvent* event) override { event->accept(); }
  // Closing by any other way (the window manager, accept() from outside) runs the same steps.
  void done(int r) override {
    if (!unloading_) {
      unloading_ = true;
      Guard(unloadLabel_, [this] { Form_Unload(); });
    }
    QDialog::done(r);
  }

  // Makes a new window, lets `load` set it up (the window's Entry steps or Form_Load), then,
  // unless it asked to close meanwhile, shows it modal owned by the main window and returns when
  // it has closed. A failure is reported under label.
  static void ShowOnce(const char* label, const char* unloadLabel, const std::function<void(F&)>& load) {
    Guard(label, [&] {
      F form;
      form.unloadLabel_ = unloadLabel;
      struct Slot {
        explicit Slot(F* f) { instance_ = f; }
        ~Slot() { instance_ = nullptr; }
      } slot(&form);
      ui::SetOwnerWindow(&form, MainForm);
      form.setModal(true);
      load(form);
      if (form.unloading_) return;
      modForms::BeforeShowing(&form);
      form.exec();
    });
  }

 private:
  static inline F* instance_ = nullptr;
  bool unloading_ = false;
  const char* unloadLabel_ = "";
};
