#pragma once
// The favorite-settings manager: one window shared by the tool windows that keep named favorite
// settings (rename, publish, EXIF list, print). It lists the calling tool's favorites field by
// field, marks rows for removal, and applies a favorite to the tool when one of its cells is
// clicked. Nothing is written while it is open: when it closes, the tool's favorites section is
// rewritten from the kept rows in one store transaction (a kill leaves the old section or the
// new one, and favorites another running copy added meanwhile stay), and the tool's Favorites
// menu is rebuilt from the section as it then is.
//
// Its caller is itself a tool window that holds the main window, so the manager does not hand
// over the main window as ToolWindow does: it disables its caller instead, is owned by it, and
// on every way out (closed, destroyed while open, a failed opening) enables the caller again,
// writes "Favorite settings exited  " into its status bar and gives it the focus.

#include <QIcon>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVector>
#include <QWidget>

#include "shell/UnloadQuery.h"

class IFavoriteTool;
class QAction;
class QMenu;
class QMenuBar;
namespace grid { class SGGrid; }
namespace ui {
class ActiveSizer;
class StatusBar;
class Toolbar;
class ToolbarButton;
}  // namespace ui

class frmFavoriteSettings : public QWidget, public UnloadQuery {
  Q_OBJECT
 public:
  // Opens the manager over the caller's favorites; sFormName is the caller's tool word
  // ("Rename", "Publish", "List" or "Print"). Returns once the window is shown and listed.
  static void Entry(IFavoriteTool& frmForm, const QString& sFormName);
  // The open manager, or nullptr.
  static frmFavoriteSettings* Form();
  // Closes the open manager as the user would; false when it stayed open.
  static bool Unload();

  ~frmFavoriteSettings() override;

  // ---- controls -------------------------------------------------------------------------------
  QMenuBar* mnuBar;
  QMenu* mnuTasksRoot;
  QAction* mnuRemoveChecked;
  QAction* mnuTasksSep1;
  QAction* mnuExit;
  QMenu* mnuCheckRoot;
  QAction* mnuCheckAll;
  QAction* mnuCheckNone;
  ui::Toolbar* tolTop;
  QVector<QIcon> imlTop;  // pictures 1..4 of the toolbar
  ui::ActiveSizer* ActiveSizerMain;
  grid::SGGrid* sggFavoriteSettings;
  ui::StatusBar* staStatus;

  bool Activated() const { return bActivated; }
  QString ToolWord() const { return sToolWord; }
  QString LinkRow() const { return sLinkRow; }
  QString LinkCol() const { return sLinkCol; }

  // ---- handlers ---------------------------------------------------------------------------------
  void mnuRemoveChecked_Click();
  void mnuExit_Click();
  void mnuCheckAll_Click();
  void mnuCheckNone_Click();
  void tolTop_ButtonClick(ui::ToolbarButton* Button);
  // X, Y: the pointer in the grid's pixels.
  void sggFavoriteSettings_MouseMove(int Button, int Shift, int X, int Y);
  void sggFavoriteSettings_MouseUp(int Button, int Shift, int X, int Y);
  void Form_Activate();
  void Form_Resize();

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  frmFavoriteSettings();

  void Place();
  void SetToolBar();
  void SetStatusBar();
  void AddFavoritesColumns();
  void LoadFavoritesList();
  // Asks about the checked rows; false when the closing is cancelled.
  bool Form_QueryUnload();
  // The question of a close while the manager holds its caller; the main window's close asks it
  // before its own steps.
  bool QueryUnload() override;
  // The rewrite of the section and the caller's menu, and the placement.
  void Form_Unload();
  // Enables the caller, writes the exit phrase and gives it the focus; once.
  void GiveBack();
  void SetStatus(const QString& text);
  void WriteTotal();
  bool Checked(int row);
  // The caller, or nullptr when its window is gone.
  IFavoriteTool* Caller() const;

  IFavoriteTool* caller_ = nullptr;
  QPointer<QWidget> callerForm_;
  QString sToolWord;
  bool bActivated = false;
  bool holding_ = false;  // the caller is disabled by this window
  QString sLinkRow;
  QString sLinkCol;
  // The closing question's answer: drop the checked rows.
  bool removeChecked_ = false;
  // The section's names as the store folds them, when the listing read it: a name stored since
  // then was written by another running copy and survives the closing.
  QSet<QString> listedFolds_;
};
