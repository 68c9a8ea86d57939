#pragma once
// The main window: the browser. It holds the menu tree, the toolbar, the status bar, the file
// list beside the view area (the image view and the thumbnail viewport share one place), the
// hidden file and directory lists, and the handlers of its own events and of its commands.

#include <QMainWindow>
#include <QPointer>
#include <QVector>
#include <functional>

#include "platform/ui/ActiveSizer.h"
#include "platform/ui/DirListBox.h"
#include "platform/ui/FileListBox.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Toolbar.h"

class QMenu;
class QScrollArea;
namespace imaging { class ImageView; }

class frmLumora : public QMainWindow {
  Q_OBJECT
 public:
  // The window, loaded (created hidden, Form_Load) on first use.
  static frmLumora* Form();
  // The window when it is loaded, else nullptr.
  static frmLumora* Loaded();
  // Closes the window: every other window's closing question is asked first, and unless one of
  // them keeps its window open, Form_Unload runs, every other window is unloaded and the program
  // ends.
  static void Unload();
  // Tests replace the way the program ends after the unload; nullptr restores it.
  static void SetEndProgram(std::function<void()> end);

  // ---- controls -------------------------------------------------------------------------------
  ui::Toolbar* tolTop;
  QVector<QIcon> imlTop;  // pictures 1..14 of the toolbar
  ui::StatusBar* staStatus;
  ui::ActiveSizer* ActiveSizerMain;
  ui::ListBox* lstFiles;
  ui::ActiveSizerStack* ActiveSizerRight;
  QScrollArea* vsvThumbs;
  QWidget* picMain;
  // The one shown image, inside picMain.
  imaging::ImageView* ImgXMain;
  // A control array inside vsvThumbs: element 0 is the hidden template, 1..ThumbnailCount the
  // thumbnails.
  QVector<imaging::ImageView*> imgXThumbnail;
  // Loads element Index (1 and up) as a hidden copy of the template; an existing one is kept.
  imaging::ImageView* LoadThumbnail(int Index);
  // Unloads element Index (1 and up).
  void UnloadThumbnail(int Index);
  ui::FileListBox filFiles;
  ui::DirListBox dirCurrent;

  // ---- menus ----------------------------------------------------------------------------------
  QMenu* mnuFileRoot;
  QAction* mnuOpenDir;
  QAction* mnuRefreshDir;
  QAction* mnuSelectAll;
  QAction* mnuMove;
  QAction* mnuCopy;
  QAction* mnuDelete;
  QAction* mnuRename;
  QAction* mnuPublish;
  QAction* mnuPrint;
  QAction* mnuFileExit;
  QMenu* mnuFavoritesRoot;
  QAction* mnuAddCurrentDirectory;
  QAction* mnuManage;
  // A control array: element 0 is the separator made with the window; the favorites follow.
  QVector<QAction*> mnuFavorites;
  QMenu* mnuImageRoot;
  QAction* mnuEdit;
  QAction* mnuRotateLeft;
  QAction* mnuRotateRight;
  QMenu* mnuViewRoot;
  QAction* mnuList;
  QAction* mnuSlideShow;
  QMenu* mnuExtrasRoot;
  QAction* mnuWallpaper;
  QMenu* mnuOptionsRoot;
  QAction* mnuLumoraSettings;
  QMenu* mnuHelpRoot;
  QAction* mnuContents;
  QAction* mnuVersion;
  // Never in the menu bar: the image view's pop-up menu.
  QMenu* mnuPopUpImage;
  QAction* mnuPopUpFullScreen;
  QAction* mnuPopUpImageNormal;
  QAction* mnuPopUpImageFit;
  QAction* mnuPopUpImageZoom;
  QAction* mnuPopUpImagePan;
  QAction* mnuPopUpImageMagnifier;

  // Adds one item below the last of mnuFavorites and returns it; Index is its place.
  QAction* LoadFavoritesItem(const QString& caption);
  // The caption of a Favorites item as it was loaded (the folder's path).
  QString FavoriteCaption(int Index) const;

  // ---- form-level flags -----------------------------------------------------------------------
  bool FormActivated = false;
  bool FormResizing = false;
  bool ListMouseDown = false;
  bool CtrlDown = false;
  bool ShiftDown = false;
  bool HighlightAtMouseDown = false;

  // ---- window placement in twips --------------------------------------------------------------
  double LeftTwips() const;
  double TopTwips() const;
  double WidthTwips() const;
  double HeightTwips() const;
  double ScaleWidthTwips() const;
  double ScaleHeightTwips() const;
  // Moves the outer window to a rectangle in twips.
  void MoveTwips(double left, double top, double width, double height);
  // 0 normal, 1 minimised, 2 maximised.
  int WindowState() const;
  void SetWindowState(int state);

  // The main window's "Status" panel; a missing panel is ignored.
  void SetStatus(const QString& text);

  // ---- event handlers of the window -----------------------------------------------------------
  void Form_Load();
  void Form_Activate();
  void Form_GotFocus();
  void Form_Resize();
  void ActiveSizerMain_AfterSizeChildren();
  void Form_KeyDown(int KeyCode);
  void Form_KeyUp(int KeyCode);
  void Form_Unload();

  // ---- commands: every one has exactly one handler ------------------------------------------
  void tolTop_ButtonClick(ui::ToolbarButton* Button);
  void mnuOpenDir_Click();
  void mnuRefreshDir_Click();
  void mnuSelectAll_Click();
  void mnuFileExit_Click();
  void mnuManage_Click();
  void mnuLumoraSettings_Click();
  void mnuEdit_Click();
  void mnuRename_Click();
  void mnuPublish_Click();
  void mnuPrint_Click();
  void mnuList_Click();
  void mnuSlideShow_Click();
  void mnuVersion_Click();
  void mnuContents_Click();
  // File commands (frmLumoraFiles.cpp).
  void mnuMove_Click();
  void mnuCopy_Click();
  void mnuDelete_Click();
  void mnuRotateLeft_Click();
  void mnuRotateRight_Click();
  void mnuWallpaper_Click();
  void mnuAddCurrentDirectory_Click();
  void mnuFavorites_Click(int Index);
  // The full paths of SelectedFiles, in order: what delete, move and copy act on.
  QStringList GetSelectedFiles();
  // Turns every selected file a quarter, "Right" or "Left", in place and without loss.
  void RotateFiles(const QString& sDirection);
  // The image view's pop-up menu (frmLumoraViewEvents.cpp).
  void mnuPopUpFullScreen_Click();
  void mnuPopUpImageNormal_Click();
  void mnuPopUpImageFit_Click();
  void mnuPopUpImageZoom_Click();
  void mnuPopUpImagePan_Click();
  void mnuPopUpImageMagnifier_Click();

  // ---- the main view's and the thumbnails' mouse (frmLumoraViewEvents.cpp) -------------------
  // Events of ImgXMain: X, Y in view pixels, for MouseMovePixel the image pixel; Button 1 left,
  // 2 right.
  void ImgXMain_MouseMove(int Button, int Shift, double X, double Y);
  void ImgXMain_MouseMovePixel(int Button, int Shift, int X, int Y);
  void ImgXMain_MouseUp(int& Button, int Shift, double X, double Y);
  void ImgXMain_Progress(int Percent, const QString& Task, bool& Cancel);
  // Events of thumbnail Index (1..ThumbnailCount).
  void ImgXThumbnail_MouseMove(int Index);
  void imgXThumbnail_MouseDown(int Index);
  void imgXThumbnail_MouseUp(int Index, int Button);
  // A click on the thumbnail viewport outside the thumbnails.
  void vsvThumbs_Click();
  // Connects a thumbnail view's mouse to the handlers above (its number is looked up per event,
  // so views may be renumbered).
  void ConnectThumbnailEvents(imaging::ImageView* view);

  // ---- the file list's mouse ----------------------------------------------------------------
  void lstFiles_MouseDown();
  void lstFiles_MouseUp();

  // The toolbar's dispatch: the menu handler a button key runs, nullptr for none.
  using Handler = void (frmLumora::*)();
  static Handler HandlerForKey(const QString& key);

  // Virtual-key code of a key event (65 for A, 40 for Down, 96..105 for the keypad digits...).
  static int VirtualKeyCode(const class QKeyEvent* event);

  ~frmLumora() override;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  frmLumora();
  void BuildMenus();
  void BuildControls();
  QAction* AddItem(QMenu* menu, const QString& caption, const QKeySequence& shortcut, Handler handler,
                   bool enabled = true);
  void FocusList();
  // Runs a command on the user's files with this window disabled; however the command ends, the
  // window is usable again and the list has the focus (frmLumoraFiles.cpp).
  void FileCommand(const char* label, const std::function<void()>& body);
  // Connects the main view's events, the pop-up menu's and the thumbnail viewport's.
  void ConnectViewEvents();

  bool unloading_ = false;
  // The other windows' closing questions are being asked: a further close is the same one.
  bool asking_ = false;
};
