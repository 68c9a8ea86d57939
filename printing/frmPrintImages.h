#pragma once
// The print window. For now it keeps only its bargain with the main window: while it is open the
// main window is disabled and its status panel reads "Print mode  "; closing it hides the window
// (it stays loaded and keeps its state) and gives the main window back with "Print exited  ". The
// print settings, the page layout, the preview and the printing come with the window proper.

#include <QWidget>

class frmPrintImages : public QWidget {
  Q_OBJECT
 public:
  // Opens (or shows again) the window modeless, owned by the main window; returns once it is shown.
  static void Entry();
  // The loaded window, shown or hidden, or nullptr.
  static frmPrintImages* Form();
  // Closes the window as the user would: it is hidden, not unloaded.
  static void Unload();

  explicit frmPrintImages(QWidget* parent = nullptr);
  ~frmPrintImages() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Form_QueryUnload();
};
