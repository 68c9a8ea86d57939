#pragma once
// The print window: the selected images, the print settings, the page setup and the preview of
// the laid-out pages. Closing it hides it; it stays loaded, with its favorites menu and the
// printer state of its preview control, until the program ends, and every opening reads all other
// settings again from "Print Images".

#include <QPushButton>
#include <QString>
#include <QVariant>
#include <QVector>
#include <cstdint>
#include <memory>
#include <vector>

#include "printing/PageTemplate.h"
#include "printing/PreviewRender.h"
#include "shell/ToolWindow.h"

class IFavoriteTool;
class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
namespace component { class ControlHost; }
namespace grid { class SGGrid; }
namespace imaging { class ImageView; }
namespace print { class VSPrinter; }
namespace ui {
class ActiveSizer;
class CheckBox;
class ColorPicker;
class StatusBar;
class Toolbar;
class ToolbarButton;
}  // namespace ui

class frmPrintImages : public ToolWindow<frmPrintImages> {
  Q_OBJECT
 public:
  // Opens the window, or shows the hidden one again, modeless and owned by the main window.
  static void Entry();

  frmPrintImages();
  ~frmPrintImages() override;

  // The names of printer codes and lengths, as the status bar and the favorites manager show
  // them. The codes are 16-bit: a caller converts a wider value with RoundToInteger, which
  // raises the overflow error in the caller.
  static QString GetOrientation(int16_t iPrinterValue);
  static QString GetPaperSize(int16_t iPrinterValue);
  static QString GetPrintQuality(int16_t iPrinterValue);
  static QString GetColorMode(int16_t iPrinterValue);
  // Twips (a number, or a text holding one with "." as the decimal point) as inches with at most
  // one decimal; anything else is reported under "frmPrintImages.ToInches" and gives "".
  static QString ToInches(const QVariant& vTwips);

  // Window procedures.
  void Form_Activate();
  void Form_Resize();
  void SetToolBar();
  void SetStatusBar();
  void UpdateStatusBar();
  void tolTop_ButtonClick(ui::ToolbarButton* Button);
  void mnuExit_Click();
  void mnuPageSetup_Click();
  void SavePrinterSettings();

  // Lays the usable rows of the list out on pages from the boxes, the check boxes and the page
  // setup (frmPrintImagesTemplate.cpp): true when the template was built. A refused run keeps the
  // previous template and offsets when it stops before laying out (no prints, zero size).
  bool Template();

  // Preview and the preview control's events (frmPrintImagesPreview.cpp).
  void cmdPreview_Click();
  void vspPreview_AfterUserPage();
  void vspPreview_AfterUserZoom();
  void vspPreview_Error();
  PreviewRender::RunWindow PreviewRunWindow();

  // Print (frmPrintImagesPrint.cpp).
  void mnuPrint_Click();

  // Print favorites (frmPrintImagesFavorites.cpp). The record of a favorite: the twelve settings
  // controls, then the printer, its four codes, copies and the margins left, right, top, bottom.
  void RestoreFavorites();
  void mnuAddCurrentSettings_Click();
  void mnuFavorites_Click(int Index);
  void mnuManage_Click();
  // Applies the favorite stored under the name (not changed) and previews.
  void SetFavoritePrint(QString& sFavorite);
  // The name of favorite item Index (from 1), as stored ("" for none).
  QString FavoriteCaption(int Index) const;
  // The window as the favorite-settings manager reaches it.
  IFavoriteTool& FavoriteTool();

  // The print list (frmPrintImagesList.cpp).
  void AddPrintImagesColumns();
  void LoadPrintImagesList();
  void sggPrintImages_MouseMove(int Button, int Shift, int X, int Y);
  void sggPrintImages_MouseUp(int Button, int Shift, int X, int Y);
  void famSettings_MouseMove(int Button, int Shift, int X, int Y);

  // The settings controls (frmPrintImagesSettings.cpp).
  void mskWidth_GotFocus();
  void mskHeight_GotFocus();
  void mskSpacing_GotFocus();
  void mskDuplicates_GotFocus();
  void mskWidth_Change();
  void mskHeight_Change();
  void mskSpacing_Change();
  void mskDuplicates_Change();
  void mskWidth_LostFocus();
  void mskHeight_LostFocus();
  void mskSpacing_LostFocus();
  void mskDuplicates_LostFocus();
  void cpkPrintBackground_BeforeShowColorDialog(bool* bFullOpen, uint32_t* lColor);
  void cpkPageBackground_BeforeShowColorDialog(bool* bFullOpen, uint32_t* lColor);
  void cpkPrintBackground_Change(uint32_t lColor);
  void cpkPageBackground_Change(uint32_t lColor);
  void chkCenter_Click();
  void chkRotateImageForBestFit_Click();
  void chkShowFilename_Click();
  void chkFillToMargins_Click();
  void chkMaximizePrintsPerPage_Click();
  void chkOnePrintPerPage_Click();

  // Placement in twips (the outer frame) and the client size.
  double LeftTwips() const;
  double TopTwips() const;
  double WidthTwips() const;
  double HeightTwips() const;
  double ScaleWidthTwips() const;
  double ScaleHeightTwips() const;
  void MoveTwips(double left, double top, double width, double height);
  int WindowState() const;  // 0 normal, 1 minimised, 2 maximised
  void SetWindowState(int state);

  // Form-level state.
  bool bActivated = false;
  bool bSettingsChanged = false;
  QString sLinkRowId;
  QString sLinkColumnKey;
  std::vector<PageTemplate::TemplatePage> TemplatePages;
  double dCenterOffsetX = 0;
  double dCenterOffsetY = 0;

  // Controls.
  QMenuBar* menuBar;
  QMenu* mnuTasksRoot;
  QAction* mnuPageSetup;
  QAction* mnuPrint;
  QAction* mnuExit;
  QMenu* mnuFavoritesRoot;
  QAction* mnuAddCurrentSettings;
  QAction* mnuManage;
  // Item 0 is the separator; the saved favorites follow it.
  QVector<QAction*> mnuFavorites;
  ui::Toolbar* tolTop;
  QVector<QIcon> imlTop;
  ui::StatusBar* staStatus;
  ui::ActiveSizer* ActiveSizerMain;
  QWidget* colLeft;
  QGroupBox* famSettings;
  QLabel* lblPagesGenerated;
  QPushButton* cmdPreview;
  ui::CheckBox* chkFillToMargins;
  ui::CheckBox* chkMaximizePrintsPerPage;
  ui::CheckBox* chkOnePrintPerPage;
  ui::CheckBox* chkCenter;
  ui::CheckBox* chkRotateImageForBestFit;
  ui::CheckBox* chkShowFilename;
  ui::ColorPicker* cpkPrintBackground;
  ui::ColorPicker* cpkPageBackground;
  grid::SGGrid* sggPrintImages;
  print::VSPrinter* vspPreview;
  imaging::ImageView* ImgXPreview;

  // The four number boxes (masked edit controls), declared last: they raise events while they
  // are destroyed, and their handlers use everything above.
  std::unique_ptr<component::ControlHost> mskWidth;
  std::unique_ptr<component::ControlHost> mskHeight;
  std::unique_ptr<component::ControlHost> mskSpacing;
  std::unique_ptr<component::ControlHost> mskDuplicates;

 protected:
  void Form_Unload() override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Opening();
  void MakeBoxes();
  void MakeSettingsControls();
  void ConnectSettingsControls();
  void SetTooltips();
  // Rules shared by the four boxes; `box` is 0 width, 1 height, 2 spacing, 3 duplicates.
  component::ControlHost* BoxOf(int box) const;
  void SelectBox(int box);
  void StoreBox(int box);
  void RefillBox(int box);
  void StoreCheckBox(const char* label, ui::CheckBox* chk, const char* valueName);
  void Interlock(const char* label, ui::CheckBox* clicked, const char* clickedName, ui::CheckBox* other,
                 const char* otherName);
  void LoadSettings();
  void LoadPrinterSettings();
  // The pages of a print command, from its first page to its end phrase. False when a page was not
  // printed for a failure (the user was told which).
  bool PrintPages();

  std::unique_ptr<IFavoriteTool> favoriteTool_;
  // While Entry runs: a failure then gives the main window back (the window is closed hidden).
  bool entering_ = false;
};
