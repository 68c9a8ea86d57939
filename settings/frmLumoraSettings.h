#pragma once
// The program settings dialog. For now it keeps only its bargain with the main window: loading it
// writes the program's title and " settings mode  " to the main window's status panel and
// disables the main window; closing it gives the main window back with the title and " settings
// exited  ". The tabs and the settings themselves come with the dialog proper.

#include <QWidget>

class frmLumoraSettings : public QWidget {
  Q_OBJECT
 public:
  // Loads the dialog (once) and returns it, owned by the main window; the caller shows it,
  // modeless, with show().
  static frmLumoraSettings* Load();
  // The loaded dialog, or nullptr.
  static frmLumoraSettings* Form();
  // Closes the dialog as the user would.
  static void Unload();

  explicit frmLumoraSettings(QWidget* parent = nullptr);
  ~frmLumoraSettings() override;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Form_Load();
  void Form_Activate();
  void Form_Unload();
};
