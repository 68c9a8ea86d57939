#pragma once
// The hidden host of the common file dialog `dlgMain`. A user reaches dlgMain (which loads the
// host), sets the dialog's properties, calls ShowOpen or ShowSave, reads FileName back and then
// unloads the host. With CancelError set, Cancel in the dialog raises error 32755, which the
// user's code takes as the user's cancellation. The dialogs go through the program's dialog
// service, so tests answer them from a script.

#include <QString>
#include <QWidget>
#include <cstdint>

// The error number of a cancelled common dialog.
inline constexpr int cdlCancel = 32755;

// Flags of the common dialog that change what it does here.
inline constexpr int32_t cdlOFNOverwritePrompt = 0x2;
inline constexpr int32_t cdlOFNHideReadOnly = 0x4;
inline constexpr int32_t cdlOFNFileMustExist = 0x1000;
inline constexpr int32_t cdlOFNExplorer = 0x80000;

class CommonDialog {
 public:
  bool CancelError = false;
  QString DialogTitle;
  QString FileName;  // in: the proposed name; out: the chosen full path
  QString InitDir;
  int32_t Flags = 0;
  QString Filter;    // "Description|*.ext|Description|*.a;*.b"
  int FilterIndex = 1;

  // The open-file dialog. Cancel: error cdlCancel with CancelError, else FileName is kept.
  void ShowOpen();
  // The save-file dialog; asks before replacing a file when Flags hold the overwrite prompt.
  void ShowSave();

 private:
  void Show(bool save);
};

class frmCommonDialog : public QWidget {
  Q_OBJECT
 public:
  // The dialog of the host; the first use loads the host.
  static CommonDialog& dlgMain();
  // Unloads the host; the next use of dlgMain starts from a fresh dialog.
  static void Unload();
  // The loaded host, or nullptr.
  static frmCommonDialog* Form();

  explicit frmCommonDialog(QWidget* parent = nullptr);

  // Runs when a dialog of the host is about to show.
  void Form_Activate();

 private:
  void Form_Load();
  CommonDialog dialog_;
};
