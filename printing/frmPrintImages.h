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
#include "shell/ToolWindow.h"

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
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Opening();
  void MakeBoxes();
  void LoadSettings();
  void LoadPrinterSettings();

  // While Entry runs: a failure then gives the main window back (the window is closed hidden).
  bool entering_ = false;
  // The outer rectangle asked for before the frame was known; made good once it is shown.
  QRect wantedOuter_;
};
