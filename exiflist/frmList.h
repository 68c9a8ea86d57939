#pragma once
// The EXIF list window: the EXIF data of the selected files as a grid, one row per file, with 16
// column switches, grouping by one column and a remembered column order, and the export of the
// grid to a spreadsheet workbook. While it is open the main window is disabled.

#include <QString>
#include <QVector>
#include <functional>
#include <memory>

#include "shell/ToolWindow.h"

class IFavoriteTool;
class ToolOpening;

class QAction;
class QCheckBox;
class QGroupBox;
class QIcon;
class QMenu;
class QMenuBar;
class QPushButton;
namespace grid { class SGGrid; }
namespace ui {
class ActiveSizer;
class StatusBar;
class Toolbar;
class ToolbarButton;
}  // namespace ui

class frmList : public ToolWindow<frmList> {
  Q_OBJECT
 public:
  // Opens the window modeless, owned by the main window, and builds the list.
  static void Entry();

  // What the link cell's click opens in place of the quick view (the path, the owner), when set;
  // for tests that look at the clicks without the modal window.
  static inline std::function<void(const QString& path, QWidget* owner)> QuickViewEntry;

  frmList();
  ~frmList() override;

  // The 16 column switches in their order: the caption, which is also the value name in "List"
  // and the key of the column it switches.
  static const QStringList& SwitchNames();

  QMenuBar* mnuBar;
  QMenu* mnuTasksRoot;
  QAction* mnuPrint;
  QAction* mnuExportToExcel;
  QAction* mnuExit;
  QMenu* mnuFavoritesRoot;
  QAction* mnuAddCurrentSettings;
  QAction* mnuManage;
  QVector<QAction*> mnuFavorites;  // item 0 is the separator; the favorites follow
  ui::Toolbar* tolTop;
  ui::ActiveSizer* ActiveSizerMain;
  QGroupBox* famSettings;
  QVector<QCheckBox*> chkColumns;  // chkDimensions ... chkMaximumAperture
  QPushButton* cmdPreview;
  grid::SGGrid* sggList;
  ui::StatusBar* staStatus;

  bool bActivated = false;
  bool bColumnOrderChanged = false;
  bool bSettingsChanged = false;
  QString sLinkRowId;
  QString sLinkColumnKey;

  // Window events and commands.
  void Form_Activate();
  void Form_Resize();
  void SetToolBar();
  void SetStatusBar();
  void tolTop_ButtonClick(ui::ToolbarButton* Button);
  void mnuExit_Click();
  void mnuPrint_Click();
  void mnuManage_Click();
  void mnuAddCurrentSettings_Click();
  void mnuFavorites_Click(int Index);
  void mnuExportToExcel_Click();
  // The handler of the switch at index (0..15) of SwitchNames.
  void chkColumn_Click(int index);
  void famSettings_MouseMove(int Button, int Shift, int X, int Y);
  void sggList_MouseMove(int Button, int Shift, int X, int Y);
  void sggList_MouseUp(int Button, int Shift, int X, int Y);

  // The list build.
  void AddListColumns();
  // With an opening, lets events run between its steps.
  void LoadListList(ToolOpening* opening = nullptr);
  void cmdPreview_Click();

  // Grouping and column order.
  void sggList_BeforeGroupChange(int Kind, int Reserved, int Level, int& OptionA, int& OptionB, int Reserved2,
                                 bool& Cancel);
  void sggList_AfterGroupChange(int Kind, int Index);
  void RestoreListGrouping(const QString& text);
  void RestoreListColumnOrder();
  void sggList_ColMove(int Column, int FromPosition, int ToPosition);

  // List favorites: named column choices in "Favorite Settings - List", one value per name, the
  // 16 switch values joined by "|".
  void RestoreFavorites();
  // Applies the favorite stored under the name and runs Preview; reports nothing (a field that
  // cannot be applied leaves its switch as it is).
  void SetFavoriteList(QString& sFavorite);
  // The name of favorites menu item Index (1 and up); "" for none.
  QString FavoriteCaption(int index) const;
  // The current switches as a favorite's record.
  QString ListFavorite() const;
  // The window as the favorite-settings manager sees it.
  IFavoriteTool& FavoriteTool();

  // Placement in twips: the outer frame, and the inner (scale) size.
  double LeftTwips() const;
  double TopTwips() const;
  double WidthTwips() const;
  double HeightTwips() const;
  double ScaleWidthTwips() const;
  double ScaleHeightTwips() const;
  void MoveTwips(double left, double top, double width, double height);
  int WindowState() const;  // 0 normal, 1 minimised, 2 maximised
  void SetWindowState(int state);

 protected:
  void Form_Unload() override;
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct ListReads;
  void EntrySteps();
  // The names of the rows in their order.
  QVector<QString> ListedNames();
  void LoadFavoriteItems(const QStringList& names);
  QVector<QIcon>* imlTop_;
  // Made on first use. A unique_ptr so that deleting it where the interface is not defined fails
  // to compile instead of skipping the adapter's destructor.
  std::unique_ptr<IFavoriteTool> favoriteTool_;
  // The records of the rows listed last, read from the listing on for the build that follows.
  std::unique_ptr<ListReads> readsAhead_;
};
