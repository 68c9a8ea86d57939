#pragma once
// The publish window: the selected files of the browsed folder published as processed copies
// with thumbnails and, when asked, web pages. The controls hold the live settings; each writes
// its value to the section "Publish" the moment it changes, and the window reads them all back
// when it opens. While it is open the main window is disabled.

#include <QString>
#include <QStringList>
#include <QVector>
#include <QIcon>
#include <memory>

#include "shell/ToolWindow.h"

class IFavoriteTool;

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
namespace grid {
class Cell;
class SGGrid;
}  // namespace grid
namespace webpages { struct Settings; }
namespace ui {
class ActiveLink;
class ActiveSizer;
class ColorPicker;
class Slider;
class StatusBar;
class Toolbar;
class ToolbarButton;
}  // namespace ui

class frmPublish : public ToolWindow<frmPublish> {
  Q_OBJECT
 public:
  // Opens the window modeless, owned by the main window, with the stored settings, then lists
  // the selected files. A failure on the way is reported and leaves no window open.
  static void Entry();

  frmPublish();
  ~frmPublish() override;

  // ---- controls -------------------------------------------------------------------------------
  ui::Toolbar* tolTop;
  QVector<QIcon> imlTop;  // Manage Favorites, Publish, Exit
  ui::StatusBar* staStatus;
  QMenuBar* mnuBar;
  QMenu* mnuTasksRoot;
  QAction* mnuPublish;
  QAction* mnuExit;
  QMenu* mnuFavoritesRoot;
  QAction* mnuAddCurrentSettings;
  QAction* mnuManage;
  QVector<QAction*> mnuFavorites;  // item 0 is the separator
  ui::ActiveSizer* ActiveSizerMain;
  QGroupBox* famSettings;
  grid::SGGrid* sggPublish;

  ui::ActiveLink* urlDestinationDirectory;
  ui::ActiveLink* urlExplore;
  QPlainTextEdit* txtDestinationDirectory;
  QLabel* lblFilenameSuffix;
  QLineEdit* txtFilenameSuffix;
  QLabel* lblSize;
  ui::Slider* sldSize;
  QLabel* lblCompression;
  ui::Slider* sldCompression;
  QLabel* lblSharpen;
  ui::Slider* sldSharpen;
  QLabel* lblGamma;
  ui::Slider* sldGamma;
  QCheckBox* chkCreateWebPages;
  ui::ActiveLink* urlUpdate;
  ui::ActiveLink* urlView;
  QLabel* lblIndexPageTitle;
  QLineEdit* txtIndexPageTitle;
  QLabel* lblText;
  ui::ColorPicker* cpkText;
  ui::ActiveLink* urlBackground;
  ui::ColorPicker* cpkBackground;
  QLabel* lblColumns;
  ui::Slider* sldColumns;
  QLabel* lblThumbnailSize;
  ui::Slider* sldThumbnailSize;
  QLabel* lblHomePageURL;
  QLineEdit* txtHomePageURL;

  // ---- window state ---------------------------------------------------------------------------
  bool FormActivated = false;
  bool CurrentDirectoryChanged = false;
  QString LinkRowKey;     // the grid's link cell
  QString LinkColumnKey;
  // The files of the last run that were not written (for the status line).
  QStringList FailedFiles;

  // The texts of the settings controls.
  QString DestinationText() const;
  void SetDestinationText(const QString& text);

  // ---- procedures -----------------------------------------------------------------------------
  void SetToolBar();
  void SetStatusBar();
  void SetStatus(const QString& text);
  void AddPublishColumns();
  // The reads of the selected files' headers for the list, on worker threads
  // (frmPublishList.cpp). Started as the window opens, they go on while it is built.
  class ListReads;
  static std::shared_ptr<ListReads> StartListReads();
  // Lists the selected files, taking what `reads` read when they were started for the same
  // files, reading them itself otherwise.
  void LoadPublishList(std::shared_ptr<ListReads> reads = nullptr);
  // The Publish command rule: the menu item and the toolbar button are enabled exactly while
  // both the destination and the suffix hold text.
  void ApplyPublishRule();

  // ---- handlers -------------------------------------------------------------------------------
  void txtDestinationDirectory_Change();
  void txtFilenameSuffix_Change();
  void txtIndexPageTitle_Change();
  void txtHomePageURL_Change();
  void sldSize_Change();
  void sldCompression_Change();
  void sldSharpen_Change();
  void sldGamma_Change();
  void sldColumns_Change();
  void sldThumbnailSize_Change();
  void chkCreateWebPages_Click();
  void cpkText_Change(uint32_t color);
  void cpkBackground_Change(uint32_t color);
  void famSettings_MouseMove();
  void tolTop_ButtonClick(ui::ToolbarButton* Button);
  void mnuExit_Click();
  void sggPublish_MouseMove(int Button, int Shift, int X, int Y);
  void sggPublish_MouseUp(int Button, int Shift, int X, int Y);

  // The favorites (frmPublishFavorites.cpp).
  void mnuAddCurrentSettings_Click();
  void mnuManage_Click();
  void mnuFavorites_Click(int Index);
  // Applies the favorite of that name to the controls.
  void SetFavoritePublish(QString& sFavorite);
  // The name of favorites menu item Index (1 and up).
  QString FavoriteCaption(int index) const;
  // The window as the favorite-settings manager uses it.
  IFavoriteTool& FavoriteTool();

  // The commands and links (frmPublishCommands.cpp).
  void mnuPublish_Click();
  void urlDestinationDirectory_Click();
  void urlExplore_BeforeJump(bool& Cancel);
  void urlUpdate_BeforeJump(bool& Cancel);
  void urlView_Click(bool& Cancel);
  void urlBackground_BeforeJump(bool& Cancel);

  // The runs (frmPublishRun.cpp) and the pages (frmPublishPages.cpp): true when the run went
  // through, false when it was declined, cancelled or failed.
  bool Publish();
  bool UpdateThumbs();
  bool CreateWebPages();

  // The text with every (or the first) occurrence of one text replaced; identical texts are
  // warned about and give the text unchanged.
  QString ReplaceString(const QString& sMainString, const QString& sStringToReplace,
                        const QString& sReplacementString, bool bAllOccurances);
  // The page settings as the controls hold them, and the listed file names in list order.
  webpages::Settings PageSettings() const;
  QStringList ListedFiles() const;

 protected:
  void Form_Unload() override;
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Load();
  void BuildControls();
  void BuildMenus();
  void PlaceWindow();
  void LoadSettings();
  void SetTooltips();
  void SetSliderLabels();
  void Form_Activate();
  void Form_Resize();
  // Whether a typed character may go into the box; shows the refusal otherwise.
  bool TypedCharacterAllowed(QObject* box, QChar c);
  // Placement in twips.
  double LeftTwips() const;
  double TopTwips() const;
  void MoveTwips(double left, double top, double width, double height);

  // The destination exists, or was created after the question; false after a No or a failure
  // (warned).
  bool EnsureDestination(const QString& D);
  // A cell of a row (1-based) by column key; whether the row carries the skip mark.
  grid::Cell RowCell(int row, const char* key) const;
  bool RowMarked(int row) const;
  void SetResults(int row, const QString& text, uint32_t back);
  // The results cell from what lies at P now; a failed row is marked to be tried again.
  void ShowWritten(int row, const QString& P, bool failed);
  // The suffix and the destination as a run takes them: a warning and false when they would
  // write elsewhere than meant.
  bool CheckRunSettings(const QString& D);
  // Why a row is left out of a run and of the pages: marked as missing or unreadable (when
  // listed or by a run), its published names longer than a file name may be, or a published
  // name (the thumbnail's too, when `thumbnails`) that is another row's or a listed source's in
  // the destination, ignoring case. Indexed by row, 1-based; no message.
  enum class LeftOut { No, Unreadable, TooLong, Clash };
  QVector<LeftOut> LeftOutRows(const QString& D, bool thumbnails) const;
  // One warning that names the rows left out, grouped by why; none when there are none.
  void WarnLeftOut(const QVector<LeftOut>& rows) const;
  // Refreshes the main window's list when a run wrote into the browsed folder.
  void RefreshIfChanged();
  // Whether path is the file of a listed source.
  bool IsListedSource(const QString& path) const;

  // The Favorites menu: appends one item per stored favorite; replaces the items by the names.
  void RestoreFavorites();
  void LoadFavoritesMenu(const QStringList& names);
  void AddFavoriteItem(const QString& name);

  bool loading_ = false;
  class Favorites;
  Favorites* favoriteTool_ = nullptr;  // made on first use, deleted with the window
};
