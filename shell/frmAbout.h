#pragma once
// The About box, and during start-up the splash. While the splash is visible, start-up is running.

#include <QDeadlineTimer>
#include <QDialog>

class QLabel;
class QPushButton;
namespace ui { class LinkLabel; }

class frmAbout : public QDialog {
  Q_OBJECT
 public:
  // With bShowAsSplash: shows the splash top-most and returns at once. Without: the modal About box.
  static void Entry(bool bShowAsSplash);
  // True while the window (splash or box) is visible: the listing, the image check and the menu
  // state take it as the sign that start-up is running.
  static bool IsVisible();
  // Appends one "." to the splash's status label and repaints it at once.
  static void AddStatusDot();
  // Unloads the window; enables and focuses the main window.
  static void Unload();
  // The loaded window, or nullptr.
  static frmAbout* Form();

  explicit frmAbout(QWidget* parent = nullptr);
  ~frmAbout() override;

  QLabel* imgIcon;
  QLabel* lblStartupStatus;
  QLabel* lblVersion;
  ui::LinkLabel* urlWebPage;
  QPushButton* cmdOK;

  void cmdOK_Click();

 public slots:
  // Esc: the OK button is also the cancel button; the splash has no button to press.
  void reject() override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Form_Activate();
  void Form_Unload();
  void Fill();

  // Until when the splash's painting waits for the window system to put it on the screen.
  QDeadlineTimer onScreenBy_{0};
};
