#pragma once
// The default and cancel buttons of a window that is not a dialog (a tool window, the progress
// window). Qt gives a default button its meaning in dialogs only; here, as in a dialog, Enter
// that no control of the window takes (a one-line box, a check box, an option, the window
// itself) presses the default button, or the push button that has the focus, and Esc that no
// control takes presses the cancel button. A multi-line text box keeps its Enter. A button that
// is disabled or hidden is not pressed, and the key goes on as if there were none.

class QAbstractButton;
class QWidget;

namespace ui {

// Makes `button` (a control of `window`) the window's default button; nullptr removes it.
void SetDefaultButton(QWidget* window, QAbstractButton* button);
// Makes `button` the window's cancel button; nullptr removes it.
void SetCancelButton(QWidget* window, QAbstractButton* button);

}  // namespace ui
