#pragma once
// The shared progress window of every long operation: a 0-100 "%" bar, the task name and Cancel.
// The owner is disabled while it shows. Cancel and Esc set CancelRequested when cancel is allowed.

#include <QString>
#include <QWidget>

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
