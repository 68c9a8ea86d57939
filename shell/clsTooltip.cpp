#include "shell/clsTooltip.h"

#include "platform/os/FileName.h"
#include "platform/ui/Balloon.h"
#include "shell/RuntimeError.h"

clsTooltip::clsTooltip() {
  Guard("clsTooltip.Class_Initialize", [&] { Class_Initialize(); });
}

void clsTooltip::Class_Initialize() {
  parent_ = nullptr;
  title_.clear();
  text_.clear();
}

clsTooltip::~clsTooltip() {
  Guard("clsTooltip.Class_Terminate", [&] { DestroyWindow(); });
}

void clsTooltip::DestroyWindow() {
  delete window_.data();
  window_ = nullptr;
}

void clsTooltip::Create(bool bCenter, int32_t lDelay, int32_t lVisible) {
  Guard("clsTooltip.Create", [&] {
    if (lDelay < 0 || lVisible < 0) {
      Destroy();
      return;
    }
    DestroyWindow();
    if (!parent_) return;
    // The tool area is the control's area now; it is not updated when the control is resized.
    // The title is a file's name: it shows the way every name is shown.
    window_ = new ui::BalloonWindow(parent_, parent_->rect(), os::ShownName(title_), text_, bCenter, lDelay, lVisible);
  });
}

void clsTooltip::Destroy() {
  Guard("clsTooltip.Destroy", [&] {
    Class_Initialize();
    DestroyWindow();
  });
}

QWidget* clsTooltip::HwndParentControl() const { return parent_; }
void clsTooltip::SetHwndParentControl(QWidget* control) { parent_ = control; }
QString clsTooltip::Title() const { return title_; }
void clsTooltip::SetTitle(const QString& title) { title_ = title; }
QString clsTooltip::Text() const { return text_; }
void clsTooltip::SetText(const QString& text) { text_ = text; }
ui::BalloonWindow* clsTooltip::Window() const { return window_; }
