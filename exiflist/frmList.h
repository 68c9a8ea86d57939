#pragma once
// The EXIF list window. For now it keeps only its bargain with the main window: while it is open the
// main window is disabled and its status panel reads "List mode  "; closing it gives the main
// window back with "List exited  ". The column switches, the EXIF grid, grouping, export and
// printing come with the window proper.

#include <QWidget>

class frmList : public QWidget {
  Q_OBJECT
 public:
  // Opens the window modeless, owned by the main window; returns once it is shown.
  static void Entry();
  // The open window, or nullptr.
  static frmList* Form();
  // Closes the window as the user would.
  static void Unload();

  explicit frmList(QWidget* parent = nullptr);
  ~frmList() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Form_Unload();
};
