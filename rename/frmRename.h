#pragma once
// The batch-rename tool window. It lists the files selected in the main window, keeps a filename
// mask of tags, a counter start and a date fallback switch (section "Rename", stored the moment
// they change), shows a guide of every tag, and proposes a new name or a status for every listed
// file (Preview). While it is open the main window is disabled.
//
// The tag language and the proposal of one row are plain functions (FilenameMask.h); this window
// reads the files ahead of its loop on worker threads and paints what the functions return.

#include <QIcon>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ui/WrappingLineBox.h"
#include "shell/ToolWindow.h"

class IFavoriteTool;
class ToolOpening;

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QSplitter;
namespace grid { class SGGrid; }
namespace ui {
class ActiveSizer;
class StatusBar;
class Toolbar;
class ToolbarButton;
}  // namespace ui

class frmRename : public ToolWindow<frmRename> {
  Q_OBJECT
 public:
  // Opens the window over the main window's selection and shows the first proposal.
  static void Entry();

  frmRename();
  ~frmRename() override;

  // Back colours of the result cells (OLE colours).
  static constexpr uint32_t NeedsAttention = 0x80FFFF;  // light yellow
  static constexpr uint32_t Failed = 0xC0C0FF;          // light red
  static constexpr uint32_t Done = 0xC0FFC0;            // light green
  static constexpr uint32_t Neutral = 0x8000000F;       // the button face

  // Controls.
  QMenuBar* menuBar;
  QMenu* mnuTaskRoot;
  QAction* mnuRename;
  QAction* mnuTasksSep1;
  QAction* mnuExit;
  QMenu* mnuFavoritesRoot;
  QAction* mnuAddCurrentSettings;
  QAction* mnuManage;
  QVector<QAction*> mnuFavorites;  // item 0 is the separator
  ui::Toolbar* tolTop;
  ui::StatusBar* staStatus;
  ui::ActiveSizer* ActiveSizerMain;
  QSplitter* splLeft;
  QGroupBox* famSettings;
  QLabel* Label2;
  ui::WrappingLineBox* txtMask;
  QCheckBox* chkUseModifiedDate;
  QLabel* Label1;
  QLineEdit* txtStartIndex;
  QPushButton* cmdPreview;
  grid::SGGrid* sggRename;
  grid::SGGrid* sggTagGuide;

  // Event handlers and commands.
  void Form_Activate();
  void Form_Resize();
  void famSettings_MouseMove();
  void txtMask_Change();
  // Returns false when the typed character is refused (the key is dropped).
  bool txtMask_KeyPress(int KeyAscii);
  void txtStartIndex_Change();
  bool txtStartIndex_KeyPress(int KeyAscii);
  void txtStartIndex_GotFocus();
  void chkUseModifiedDate_Click();
  void sggRename_MouseMove(int Button, int Shift, int X, int Y);
  void sggRename_MouseUp(int Button, int Shift, int X, int Y);
  void sggTagGuide_MouseMove(int Button, int Shift, int X, int Y);
  void sggTagGuide_MouseUp(int Button, int Shift, int X, int Y);
  void tolTop_ButtonClick(ui::ToolbarButton* Button);
  void mnuExit_Click();
  void cmdPreview_Click();
  void mnuRename_Click();
  void mnuAddCurrentSettings_Click();
  void mnuManage_Click();
  void mnuFavorites_Click(int Index);

  // Renames the rows whose proposal is a name; true when the last thing that decided it was a
  // renamed row (a later cancel or No makes it false).
  bool RenameTheFiles();
  // Applies the favorite of that name and runs the Preview.
  void SetFavoriteRename(QString& sFavorite);
  // The name of favorites menu item Index (1 and up).
  QString FavoriteCaption(int index) const;
  // The window as the favorite-settings manager uses it.
  IFavoriteTool& FavoriteTool();

  // Fills the result columns of every row from the mask.
  void Apply(const QString& sMask);

  // The window's flags, as the commands read them.
  bool SettingsChanged() const { return settingsChanged_; }
  bool InvalidRows() const { return invalidRows_; }
  bool MissingData() const { return missingData_; }
  bool Renamed() const { return renamed_; }
  bool Activated() const { return activated_; }

 protected:
  void Form_Unload() override;
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void Load();
  void Place();
  void SetToolBar();
  void SetRenameStatus();
  void AddTagGuideColumns();
  void AddRenameColumns();
  void LoadTagGuide();
  void InsertTagGuide(const QString& sTag, const QString& sDescription);
  // With an opening, lets events run between its steps.
  void LoadRenameList(ToolOpening* opening = nullptr);
  void RestoreFavorites();
  // Replaces the favorites of the Favorites menu (the separator stays) by one item per name.
  void LoadFavoritesMenu(const QStringList& names);
  void AddFavoriteItem(const QString& name);
  void SetStatus(const QString& text);
  int ColumnPosition(const QString& key);

  bool activated_ = false;
  bool settingsChanged_ = false;
  bool renamed_ = false;
  bool invalidRows_ = false;
  bool missingData_ = false;
  bool stopped_ = false;      // the last rename run was declined, cancelled or stopped by a No
  QStringList failedNames_;   // the files whose rename failed and was passed over in the last run
  // The last run's renames in their order (each pair the name before and after), and the names
  // of the listed files it left as they were.
  std::vector<std::pair<QString, QString>> renames_;
  QStringList keptNames_;
  QString renameRow_, renameCol_;  // the link cell of sggRename
  QString guideRow_, guideCol_;    // the link cell of sggTagGuide
  QVector<QIcon> imlTop;
  class Favorites;
  std::unique_ptr<Favorites> favoriteTool_;
};
