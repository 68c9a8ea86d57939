/*
 * Shows a busy pointer until the object is destroyed, then restores the saved one.
 */
#include "shell/clsMousePointer.h"

#include "platform/ui/Pointer.h"
#include "shell/RuntimeError.h"

void clsMousePointer::Hourglass() {
  Guard("clsMousePointer.Hourglass", [&] {
    // A second call on the same object would overwrite the original pointer.
    saved_ = int16_t(ui::ScreenMousePointer());
    ui::SetScreenMousePointer(ui::vbHourglass);
  });
}

void clsMousePointer::ArrowHourglass() {
  Guard("clsMousePointer.ArrowHourglass", [&] {
    saved_ = int16_t(ui::ScreenMousePointer());
    ui::SetScreenMousePointer(ui::vbArrowHourglass);
  });
}

void clsMousePointer::Class_Terminate() {
  Guard("clsMousePointer.Class_Terminate", [&] {
    // Raised inside Guard, so a refused value is reported, not thrown from the destructor.
    if (!ui::SetScreenMousePointer(saved_)) RaiseError(errInvalidPropertyValue);
  });
}

clsMousePointer::~clsMousePointer() { Class_Terminate(); }
