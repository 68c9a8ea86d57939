#pragma once
// Full screen: one picture alone on a black screen with no frame and no visible pointer, modal
// over the main window until a click, or Esc or F12 coming up. Opened with a path, the window
// loads the file itself once it is active (a reduced picture first when "Image Pre-Load Rate"
// asks for one, then the whole picture at the screen's resolution); opened with the main view's
// picture, it shows that at once.
// Esc or F12 going down and a click on the picture cancel a running load.

#include <QString>
#include <functional>

#include "viewedit/ScreenWindow.h"

namespace imaging {
class ImageObject;
class ImageView;
}  // namespace imaging

class frmFullScreen : public ScreenWindow<frmFullScreen> {
  Q_OBJECT
 public:
  // sFilename: a full path, or "" to take imgXPass (the main view's image) instead.
  static void Entry(const QString& sFilename, imaging::ImageObject* imgXPass);

  frmFullScreen();

  imaging::ImageView* imgXFull = nullptr;
  bool bCancelLoad = false;
  QString sImagePath;
  int iScreenWidth = 0;
  int iScreenHeight = 0;

  // Called before each load into the view, with its reduction (1 for the whole file, and for
  // the whole picture of a file larger than the screen the reduction that still covers the
  // screen); tests count the loads through it. (After a reduced picture, the whole one has been
  // decoding on a worker thread since before the reduced load began.)
  static inline std::function<void(const QString& path, int scale)> LoadHook;
  // True while the activation's loads run.
  bool LoadRunning() const { return loading_; }

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Form_Activate();
  void Form_KeyDown(int KeyCode, int Shift);
  void Form_KeyUp(int KeyCode, int Shift);
  void Form_Click();
  void imgXFull_Click();
  void imgXFull_Progress(int Percent, const QString& Task, bool& Cancel);
  void LoadOnActivation();

  bool loading_ = false;
  bool loadTried_ = false;  // the file is loaded on the first activation only
  bool formPressed_ = false;
};
