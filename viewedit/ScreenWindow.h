#pragma once
// The viewer's screen windows (full screen, the slide show): black, borderless, as large as the
// screen, shown modal over the main window, whose status panel and enabled state they leave
// alone. One instance at a time, alive while it is shown.

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

#include "platform/ui/Owner.h"
#include "shell/RuntimeError.h"
#include "shell/modGlobals.h"

template <class F>
class ScreenWindow : public QDialog {
 public:
  // The open window, or nullptr.
  static F* Form() { return instance_; }

 protected:
  ScreenWindow() : QDialog(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    setAutoFillBackground(true);
    if (QScreen* s = QGuiApplication::primaryScreen()) setGeometry(s->geometry());
  }

  // Shows a new window modal, owned by the main window, and returns when it has closed; a failure
  // is reported under label.
  static void ShowOnce(const char* label) {
    Guard(label, [] {
      F form;
      struct Slot {
        explicit Slot(F* f) { instance_ = f; }
        ~Slot() { instance_ = nullptr; }
      } slot(&form);
      ui::SetOwnerWindow(&form, MainForm);
      form.setModal(true);
      form.exec();
    });
  }

 private:
  static inline F* instance_ = nullptr;
};
