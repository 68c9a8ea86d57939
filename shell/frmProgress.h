#pragma once
// The shared progress window of every long operation: a 0-100 "%" bar, the task name and Cancel.
// The owner is disabled while it shows. Cancel and Esc set CancelRequested when cancel is allowed.
//
// The protocol of a long operation: clear CancelRequested; open the window (preferably through a
// ProgressScope, so that it closes and the owner comes back on every way out); after each item
// set the bar, run DoEvents() and leave the loop when CancelRequested is set.

#include <QPoint>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
namespace ui { class ProgressBar; }

class frmProgress : public QWidget {
  Q_OBJECT
 public:
  // Opens the window for the owner and returns at once.
  static void Entry(QWidget* frmForm, const QString& sTaskName, bool bCancelEnabled, bool bTopMost);
  // The open window, or nullptr.
  static frmProgress* Form();
  // Sets the bar (a whole percentage 0..100); nothing when the window is not open.
  static void SetValue(int percent);
  // Closes the window and enables the owner again; nothing when it is not open.
  static void Unload();

  explicit frmProgress(QWidget* parent = nullptr);
  ~frmProgress() override;

  // The owner of the open window (nullptr when none or when it is gone).
  static QWidget* Owner();
  // Whether the window was asked to stay above every window of the system.
  bool TopMost() const { return topMost_; }

  ui::ProgressBar* prgProgress;
  QLabel* lblTaskName;
  QPushButton* cmdCancel;

  void cmdCancel_Click();
  void Form_KeyUp(int KeyCode, int Shift);
  void Form_MouseDown(int Button, const QPoint& globalPos);
  void lblTaskName_MouseDown(int Button, const QPoint& globalPos);
  void prgProgress_MouseDown(int Button, const QPoint& globalPos);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Form_Activate();
  void Form_UnLoad();
  // The drag by the window's body: the left button moves the window with the pointer; the
  // position is written when the button is released (at once for any other button).
  void MouseDown(const char* label, int Button, const QPoint& globalPos);
  void DragTo(const QPoint& globalPos);
  void DragEnd(const char* label);
  void SavePosition();

  bool topMost_ = false;
  bool dragging_ = false;
  QPoint dragOffset_;
  const char* dragLabel_ = "frmProgress.Form_MouseDown";
};

// Opens the progress window for its lifetime: whatever way the operation ends, the window
// closes and the owner is enabled again.
class ProgressScope {
 public:
  ProgressScope(QWidget* frmForm, const QString& sTaskName, bool bCancelEnabled, bool bTopMost) {
    frmProgress::Entry(frmForm, sTaskName, bCancelEnabled, bTopMost);
  }
  ~ProgressScope() { frmProgress::Unload(); }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;
};
