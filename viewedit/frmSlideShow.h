#pragma once
// The slide show: a black, borderless window as large as the screen, modal over the main window.
// For now it keeps only its bargain with the main window: ShowModal returns when the window has
// unloaded, by a click on it or by Esc or F12, and it leaves the main window's status panel and
// enabled state alone. Showing the selected images in turn comes with the window proper.

#include "viewedit/ScreenWindow.h"

class frmSlideShow : public ScreenWindow<frmSlideShow> {
  Q_OBJECT
 public:
  // Loads the window and shows it modal, owned by the main window; returns when it has unloaded.
  static void ShowModal();

  frmSlideShow() = default;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};
