#pragma once
// The favorite-directories manager: a grid of the main window's favorites with the number of JPEG
// files each holds, their size and the folder's date; a click on a row's link opens that folder in
// the main window; rows are checked for removal; Find JPG(s) adds every folder below a chosen one
// that holds JPEG files itself. Nothing is written while the window is open: when it closes, the
// Favorites menu and the section "Favorite Directories" are rebuilt from the grid, the section in
// one transaction, so that a crash leaves the old favorites or the new ones, never a part.
//
// A folder's path is bytes: the Directory cell shows it as a person reads it (os::ShownName), and
// the window keeps the exact path of every row beside the grid for everything it does with it.

#include <QHash>
#include <QIcon>
#include <QString>
#include <QVector>

#include "shell/ToolWindow.h"

class QAction;
class QMenu;
class QMenuBar;
class clsSearch;
namespace grid { class SGGrid; }
namespace ui {
class ActiveSizer;
class StatusBar;
class Toolbar;
class ToolbarButton;
}  // namespace ui

class frmFavoriteDirectories : public ToolWindow<frmFavoriteDirectories> {
  Q_OBJECT
 public:
  // Opens the manager modeless, owned by the main window, placed as it was left and filled with
  // the favorites of the main window's Favorites menu.
  static void Entry();

  frmFavoriteDirectories();

  // The back colours of the statistic cells: a folder that is there, and one that is missing.
  static constexpr uint32_t PresentBackColor = 0x8000000F;  // button face
  static constexpr uint32_t MissingBackColor = 0x80FFFF;    // light yellow
  static constexpr uint32_t LinkForeColor = 0xFF0000;       // blue

  // ---- controls -------------------------------------------------------------------------------
  QMenuBar* mnuBar;
  QMenu* mnuTasksRoot;
  QAction* mnuFindJPGs;
  QAction* mnuRefresh;
  QAction* mnuRemoveChecked;
  QAction* mnuExit;
  QMenu* mnuCheckRoot;
  QAction* mnuCheckAll;
  QAction* mnuCheckNone;
  ui::Toolbar* tolTop;
  QVector<QIcon> imlTop;  // pictures 1..6 of the toolbar
  ui::ActiveSizer* ActiveSizerMain;
  grid::SGGrid* sggFavoriteDirs;
  ui::StatusBar* staStatus;

  // The exact path of a grid row (by its identifier), as it is stored and opened.
  QString RowPath(int rowId) const { return paths_.value(rowId); }
  bool Activated() const { return bActivated; }
  bool Busy() const { return bBusy; }
  QString LinkRow() const { return sLinkRow; }
  QString LinkCol() const { return sLinkCol; }

  // ---- handlers ---------------------------------------------------------------------------------
  void mnuFindJPGs_Click();
  void mnuRefresh_Click();
  void mnuRemoveChecked_Click();
  void mnuExit_Click();
  void mnuCheckAll_Click();
  void mnuCheckNone_Click();
  void tolTop_ButtonClick(ui::ToolbarButton* Button);
  // X, Y: the pointer in the grid's pixels.
  void sggFavoriteDirs_MouseMove(int Button, int Shift, int X, int Y);
  void sggFavoriteDirs_MouseUp(int Button, int Shift, int X, int Y);
  void Form_Activate();
  void Form_Resize();

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool Form_QueryUnload() override;
  void Form_Unload() override;

 private:
  void Place();
  void SetToolBar();
  void SetStatusBar();
  void AddFavoritesColumns();
  void LoadFavoritesList();
  void RefreshGrid();
  // Appends a row for a folder and returns its identifier.
  int AppendRow(const QString& path, bool remove);
  // Puts a folder into an empty row: its check mark and its path.
  void FillRow(int rowId, const QString& path, bool remove);
  // The three statistic cells of one row; adds to the totals when the folder is there.
  void RowStatistics(clsSearch& search, int rowId, double& files, double& bytes);
  void WriteTotals(double files, double bytes);
  void SetStatus(const QString& text);
  bool Checked(int row);

  bool bActivated = false;
  bool bBusy = false;
  QString sLinkRow;
  QString sLinkCol;
  // The closing question's answer: drop the checked rows.
  bool removeChecked_ = false;
  QHash<int, QString> paths_;
  // While a Find refreshes the grid: the number and bytes of the JPEG files its search found in
  // each folder, which are that folder's statistics without reading it again.
  const QHash<QString, QPair<int64_t, int64_t>>* found_ = nullptr;
};
