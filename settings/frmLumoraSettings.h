#pragma once
// The program settings dialog: six tabs of the browser's and the viewers' options. Every control
// is filled from the store when the dialog loads; a change in a group sets that group's dirty
// flag, and OK or Apply write back only the flagged groups and make the main window lay its
// view out again or list its folder again as the changed values need. Cancel writes nothing but
// the tab last shown. While the dialog is loaded the main window is disabled and its status
// panel says so.

#include <QString>
#include <functional>

#include "shell/ToolWindow.h"

class QLabel;
class QPushButton;
namespace ui {
class CheckBox;
class CheckListView;
class OptionGroup;
class Slider;
class TabStrip;
}  // namespace ui

class frmLumoraSettings : public ToolWindow<frmLumoraSettings> {
  Q_OBJECT
 public:
  // Loads the dialog (once) and returns it, owned by the main window; the caller shows it,
  // modeless, with show(). nullptr when it could not be loaded (the failure is reported).
  static frmLumoraSettings* Load();

  frmLumoraSettings();

  // What writing the settings asks of the main window: lay the current view out again from the
  // settings without reloading a file, and list the folder again (reloading the view). Tests
  // wrap them to count the calls; the defaults call the main window's view engine.
  struct BrowserHooks {
    std::function<void()> LayOut;
    std::function<void()> Relist;
  };
  static BrowserHooks& Hooks();

  // ---- controls -------------------------------------------------------------------------------
  ui::TabStrip* tabSettings;
  QPushButton* cmdOK;
  QPushButton* cmdApply;
  QPushButton* cmdCancel;
  // General
  ui::OptionGroup* optSortBy;
  ui::OptionGroup* optSortOrder;
  ui::OptionGroup* optEXIFDate;
  ui::CheckListView* lsvGeneral;
  // Image
  ui::OptionGroup* optSelectView;
  QLabel* lblImagePreLoad;
  ui::Slider* sldImagePreLoad;
  // Thumbnails
  QLabel* lblThumbSize;
  ui::Slider* sldThumbSize;
  QLabel* lblThumbColumns;
  ui::Slider* sldThumbColumns;
  // Slide show
  QLabel* lblSlideShowDelay;
  ui::Slider* sldSlideShowDelay;
  ui::CheckBox* chkSlideShowRepeat;
  ui::CheckBox* chkSlideShowViewAZ;
  ui::CheckBox* chkSlideShowBeep;
  // Tooltip
  ui::CheckListView* lsvTooltip;
  QLabel* lblTooltipDelayImage;
  QLabel* lblTooltipDelayThumbs;
  QLabel* lblTooltipDelayEdit;
  ui::Slider* sldToolTipDelayImage;
  ui::Slider* sldToolTipDelayThumbs;
  ui::Slider* sldToolTipDelayEdit;
  // Wallpaper
  QLabel* lblWallPaper;
  ui::Slider* sldWallpaper;

  // ---- the dirty flags, one per group -------------------------------------------------------
  bool GeneralOptionsChanged = false;
  bool GeneralConfirmationsChanged = false;
  bool ImageChanged = false;
  bool ThumbnailChanged = false;
  bool SlideShowChanged = false;
  bool TooltipChanged = false;
  bool WallpaperChanged = false;
  bool AnyChanged() const;

  // ---- handlers -----------------------------------------------------------------------------
  void cmdOK_Click();
  void cmdApply_Click();
  void cmdCancel_Click();
  void SetLumoraSettings();

  // The pre-load rate as stored and as the slider shows it, and the caption of a position.
  static int PreLoadPosition(double stored);
  static int PreLoadStored(int position);
  static QString PreLoadCaption(int position);
  // A slider's number as it follows a caption: a blank (or the sign) before the digits.
  static QString SignedNumber(int value);

 protected:
  bool event(QEvent* event) override;
  void Form_Unload() override;

 private:
  void Form_Load();
  void Form_Activate();
  void BuildGeneral(QWidget* page);
  void BuildImage(QWidget* page);
  void BuildThumbnails(QWidget* page);
  void BuildSlideShow(QWidget* page);
  void BuildTooltip(QWidget* page);
  void BuildWallpaper(QWidget* page);
  void ConnectHandlers();
  void SetupGeneral();
  void SetupImage();
  void SetupThumbnail();
  void SetupSlideShow();
  void SetupTooltip();
  void SetupWallpaper();
  void ClearFlags();
  // The slider captions.
  void CaptionImagePreLoad();
  void CaptionThumbColumns();
  void CaptionThumbSize();
  void CaptionSlideShowDelay();
  void CaptionTooltipDelays();
  void CaptionWallpaper();
};
