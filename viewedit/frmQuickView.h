#pragma once
// The quick view: a small, sizable window that shows one file at an eighth of its resolution,
// fitted on black, modal over the window that opened it (the batch tools open it for a clicked
// file). A click on the picture or any key coming up closes it. It keeps its place and size in
// "Quick View" and shows the file's EXIF tooltip over the picture.

#include <QDialog>
#include <QString>

namespace imaging { class ImageView; }
namespace ui { class ActiveSizerStack; }

class frmQuickView : public QDialog {
  Q_OBJECT
 public:
  // Shows sFilename (a full path) modal, owned by frmForm; returns when the window has closed,
  // or at once when the file fails the image check (the check has told the user why).
  static void Entry(const QString& sFilename, QWidget* frmForm);
  // The open window, or nullptr.
  static frmQuickView* Form();

  ~frmQuickView() override;

  ui::ActiveSizerStack* ActiveSizerMain = nullptr;
  imaging::ImageView* imgXQuickView = nullptr;

  // The window's outer size in twips, as stored.
  double WidthTwips() const;
  double HeightTwips() const;

 protected:
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  frmQuickView();
  void Form_Activate();
  void Form_Resize();
  void Form_Unload();
  void Form_KeyUp(int KeyCode, int Shift);
  void imgXQuickView_Click();
  void ImgXQuickView_MouseMove(int Button, int Shift, double X, double Y);
  // Closes the window (the modal call returns); Form_Unload runs once.
  void Unload();
  void MoveTwips(double left, double top, double width, double height);

  bool bActivated = false;
  bool unloaded_ = false;
};
