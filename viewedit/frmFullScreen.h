#pragma once
// Full screen: a black, borderless window as large as the screen, modal over the main window.
// For now it keeps only its bargain with the main window: Entry returns when the window has
// closed, by a click on it or by releasing Esc or F12. Showing the image comes with the window
// proper.

#include <QString>

#include "viewedit/ScreenWindow.h"

namespace imaging { class ImageObject; }

class frmFullScreen : public ScreenWindow<frmFullScreen> {
  Q_OBJECT
 public:
  // sFilename: a full path, or "" to take imgXPass (the main view's image) instead.
  static void Entry(const QString& sFilename, imaging::ImageObject* imgXPass);

  frmFullScreen() = default;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};
