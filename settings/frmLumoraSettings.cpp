/*
 * Builds a six-tab settings dialog, fills its controls from the stored settings and writes changed
 * groups back. The constructor builds the pages and connects the handlers, then Load opens the
 * window and runs Form_Load once for a new one. From then on a handler only raises the flag of its
 * group and refreshes a caption; storage is untouched until OK or Apply calls SetLumoraSettings,
 * which goes through the flags group by group. That save also has the main window lay out or
 * relist its pictures through the replaceable hooks. Filling a control can raise the same flags as
 * a user's click, so the order "fill, then clear" matters throughout.
 */
#include "settings/frmLumoraSettings.h"

#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <algorithm>

#include "browser/frmLumora.h"
#include "browser/modViews.h"
#include "platform/ui/DefaultButtons.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/CheckListView.h"
#include "platform/ui/OptionGroup.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TabStrip.h"
#include "platform/ui/Twips.h"
#include "shell/Rounding.h"
#include "shell/RuntimeError.h"
#include "shell/clsMousePointer.h"
#include "shell/clsTooltip.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"

namespace {

// Each text serves three times: as the row's key, as the text shown, and as the value name in
// "General". Rewording one therefore also changes where its setting is stored, and the old choice
// would be read as the default, checked.
const char* const kConfirmations[] = {"Confirm Move",   "Confirm Copy",    "Confirm Delete",
                                      "Confirm Rename", "Confirm Publish", "Confirm Rotate"};

// The tooltip fields: the value name in "Tooltip" and the text the list shows.
const struct {
  // Used both as the row's key and as the stored name, so SetupTooltip and SetLumoraSettings must
  // keep agreeing on it.
  const char* key;
  // Display only, so it can be shortened freely: "Exposure Program" is stored under that name but
  // listed as "Exp Program".
  const char* text;
} kTooltipFields[] = {{"Dimensions", "Dimensions"},
                      {"Size", "Size"},
                      {"Date", "Date"},
                      {"Make", "Make"},
                      {"Model", "Model"},
                      {"Firmware", "Firmware"},
                      {"Shutter", "Shutter"},
                      {"FStop", "FStop"},
                      {"Exposure Program", "Exp Program"},
                      {"Meter", "Meter"},
                      {"EV", "EV"},
                      {"ISO", "ISO"},
                      {"Focal Length", "Focal Length"},
                      {"Subject Distance", "Subject Dist"},
                      {"Flash", "Flash"},
                      {"Max Aperture", "Max Aperture"}};

// Places a control by twips inside its parent.
template <class W>
W* At(W* w, double left, double top, double width = 0, double height = 0) {
  // Both sizes must be above zero to count; a width given without a height is ignored and the
  // control takes its natural size.
  if (width > 0 && height > 0) {
    w->setGeometry(ui::TwipsRect(left, top, width, height));
  } else {
    // The natural size comes from the text the control has now. A caption that changes later needs
    // its own adjustSize, as the Caption methods do.
    w->adjustSize();
    w->move(ui::TwipsToPixelsX(left), ui::TwipsToPixelsY(top));
  }
  // Handing the control back lets a caller create, place and store it in one expression.
  return w;
}

QGroupBox* Frame(QWidget* parent, const QString& caption, double left, double top, double width, double height,
                 bool bold = false) {
  auto* f = new QGroupBox(caption, parent);
  if (bold) {
    // Only the tab's own frame has a bold caption; the frames inside it keep the plain one.
    f->setObjectName(QStringLiteral("TabFrame"));
    f->setStyleSheet(QStringLiteral("QGroupBox#TabFrame { font-weight: bold; }"));
  }
  return At(f, left, top, width, height);
}

QLabel* Label(QWidget* parent, const QString& text, double left, double top, double width = 0, double height = 0,
              bool wrap = false) {
  auto* l = new QLabel(text, parent);
  // Plain text stops Qt from guessing at rich text, so characters that look like markup would be
  // shown as they are.
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(wrap);
  return At(l, left, top, width, height);
}

// A slider whose small change, large change and tick spacing are all its step.
ui::Slider* MakeSlider(QWidget* parent, int min, int max, int step, double left, double top, double width,
                       double height) {
  auto* s = new ui::Slider(parent);
  s->setOrientation(Qt::Horizontal);
  s->SetMin(min);
  s->SetMax(max);
  s->SetSmallChange(step);
  s->SetLargeChange(step);
  s->SetTickFrequency(step);
  s->setTickPosition(QSlider::TicksBelow);
  return At(s, left, top, width, height);
}

// A stored whole number as the controls take it: a fraction goes to the nearest whole number,
// halves to the even one.
int Whole(const QString& section, const QString& name, double fallback) {
  // For example, a stored 2.5 gives 2 and a stored 3.5 gives 4. The fallback applies when the
  // value is not stored.
  return RoundToLong(modRegistry::GetLong(section, name, fallback));
}

}  // namespace

// The calls into the main window's views that a save may need. The struct is built on first use
// and returned by reference, so a hook that a caller replaces stays replaced for later saves.
frmLumoraSettings::BrowserHooks& frmLumoraSettings::Hooks() {
  static BrowserHooks hooks{[] { modViews::LoadJPGs(false, false); }, [] { modViews::RefreshDirectory(true, false); }};
  return hooks;
}

// Builds the controls with neutral contents; the stored values come later, in Form_Load. Sizes are
// in twips: at 15 twips to the pixel, 8490 by 5580 is 566 by 372 pixels.
frmLumoraSettings::frmLumoraSettings() : ToolWindow(8490, 5580) {
  setWindowTitle(AppTitle() + " - Settings");
  // A fixed dialog frame: no control box, no minimise or maximise button, not in the task bar.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(ui::TwipsToPixelsX(8490), ui::TwipsToPixelsY(5580));

  tabSettings = At(new ui::TabStrip(this), 0, 0, 8472, 5052);
  // All six tabs in view at once: compact tabs, no scroll arrows.
  tabSettings->setUsesScrollButtons(false);
  tabSettings->setElideMode(Qt::ElideNone);
  tabSettings->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 5px; }"));
  QStyle* st = style();
  // The order of the rows is the order of the tabs, and the index of the selected tab is what
  // "Last Settings Tab" stores. Moving a row makes an index stored earlier open a different tab.
  const struct {
    const char* caption;
    QStyle::StandardPixmap icon;
    void (frmLumoraSettings::*build)(QWidget*);
  } tabs[] = {{" General", QStyle::SP_ComputerIcon, &frmLumoraSettings::BuildGeneral},
              {" Image", QStyle::SP_FileDialogDetailedView, &frmLumoraSettings::BuildImage},
              {" Thumbnails", QStyle::SP_FileDialogListView, &frmLumoraSettings::BuildThumbnails},
              {" Slide Show", QStyle::SP_MediaPlay, &frmLumoraSettings::BuildSlideShow},
              {" Tooltip Settings", QStyle::SP_MessageBoxInformation, &frmLumoraSettings::BuildTooltip},
              {" Wallpaper", QStyle::SP_DesktopIcon, &frmLumoraSettings::BuildWallpaper}};
  for (const auto& t : tabs) {
    // The page has to exist before its builder runs, since the builder makes its frames children
    // of it.
    QWidget* page = tabSettings->AddTab(QString::fromLatin1(t.caption), nullptr, st->standardIcon(t.icon));
    (this->*t.build)(page);
  }

  // Where this system's font makes the tabs wider than the design, the dialog and the tab control
  // grow with them (the buttons keep their place from the right edge).
  const int extra = std::max(0, tabSettings->tabBar()->sizeHint().width() - tabSettings->width());
  // Extra is zero when the tabs fit, so the dialog never shrinks. If the tab bar asks for 600
  // pixels and the control has 565, extra is 35, and the window, the tab control and the buttons'
  // positions all move by 35. The fixed size must be set anew, because the one set above would
  // hold the window at its old width.
  if (extra > 0) {
    setFixedSize(width() + extra, height());
    tabSettings->resize(tabSettings->width() + extra, tabSettings->height());
  }
  cmdOK = At(new QPushButton(QStringLiteral("OK"), this), 5490, 5130, 855, 375);
  cmdApply = At(new QPushButton(QStringLiteral("Apply"), this), 6450, 5130, 855, 375);
  cmdCancel = At(new QPushButton(QStringLiteral("Cancel"), this), 7410, 5130, 855, 375);
  for (QPushButton* b : {cmdOK, cmdApply, cmdCancel}) b->move(b->x() + extra, b->y());
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  // Enter presses OK and Esc presses Cancel, wherever in the dialog no control takes the key.
  ui::SetDefaultButton(this, cmdOK);
  ui::SetCancelButton(this, cmdCancel);

  // This comes last because it connects to controls that the builders create. It also means that
  // setting ranges and steps while building cannot raise a changed flag.
  ConnectHandlers();
}

// ==============================================================================================
// The tabs' controls (places in twips inside their frames)

void frmLumoraSettings::BuildGeneral(QWidget* page) {
  // The choices in each option group are stored by their index, so their order here is part of the
  // stored format: for "Sort By", Name is 0, Size is 1 and Modified Date is 2.
  QGroupBox* main = Frame(page, QStringLiteral("General Settings"), 240, 240, 7845, 3750, true);
  QGroupBox* sortBy = Frame(main, QStringLiteral("Sort File(s) By"), 240, 360, 1815, 1575);
  optSortBy = new ui::OptionGroup(this);
  int i = 0;
  // The counter only spaces the buttons: they stand 300, 660 and 1020 twips down the frame. It has
  // to go back to 0 before each further group.
  for (const char* c : {"Name", "Size", "Modified Date"}) At(optSortBy->Add(c, sortBy), 240, 300 + 360 * i++);
  QGroupBox* order = Frame(main, QStringLiteral("Sort Order"), 240, 2160, 1815, 1215);
  optSortOrder = new ui::OptionGroup(this);
  i = 0;
  for (const char* c : {"Ascending", "Descending"}) At(optSortOrder->Add(c, order), 240, 300 + 360 * i++);
  QGroupBox* exif = Frame(main, QStringLiteral("EXIF Date"), 2280, 360, 1815, 1575);
  optEXIFDate = new ui::OptionGroup(this);
  i = 0;
  for (const char* c : {"Original", "Digitized", "Modified"}) At(optEXIFDate->Add(c, exif), 240, 300 + 360 * i++);
  QGroupBox* confirm = Frame(main, QStringLiteral("Confirmations"), 4320, 360, 3255, 3015);
  // The list stays empty here; SetupGeneral adds its rows.
  lsvGeneral = At(new ui::CheckListView(confirm), 240, 360, 2760, 2040);
  Label(confirm, QStringLiteral("Delete moves files to the trash"), 360, 2520, 2535, 390, true);
}

void frmLumoraSettings::BuildImage(QWidget* page) {
  QGroupBox* main = Frame(page, QStringLiteral("Image Settings"), 240, 240, 7845, 3750, true);
  optSelectView = new ui::OptionGroup(this);
  At(optSelectView->Add(QStringLiteral("Auto-Fit"), main), 480, 600);
  At(optSelectView->Add(QStringLiteral("Fit"), main), 1560, 600);
  Label(main, QStringLiteral("Auto-Fit resizes images that are larger than the display window."), 480, 960, 6375, 255);
  // Placed without a size, because CaptionImagePreLoad later puts in a longer text and fits the
  // label to it.
  lblImagePreLoad = Label(main, QStringLiteral("Image Pre-Load Rate"), 480, 1560);
  // The slider counts positions 0 to 3, not the stored rates; PreLoadPosition and PreLoadStored
  // translate between the two.
  sldImagePreLoad = MakeSlider(main, 0, 3, 1, 360, 1800, 7095, 630);
  Label(main,
        QStringLiteral("When enabled, image pre-load displays a preview image before the full image is loaded. "
                       "This is useful when the images are large."),
        480, 2400, 6975, 495, true);
}

void frmLumoraSettings::BuildThumbnails(QWidget* page) {
  QGroupBox* main = Frame(page, QStringLiteral("Thumbnail Settings"), 240, 240, 7845, 3750, true);
  lblThumbSize = Label(main, QStringLiteral("Size"), 480, 600);
  sldThumbSize = MakeSlider(main, 10, 500, 50, 360, 840, 7092, 636);
  lblThumbColumns = Label(main, QStringLiteral("Columns"), 480, 1680);
  // Position 0 is a choice of its own, shown as "Automatic", and not a count of columns.
  sldThumbColumns = MakeSlider(main, 0, 20, 1, 360, 1920, 7092, 636);
}

void frmLumoraSettings::BuildSlideShow(QWidget* page) {
  QGroupBox* main = Frame(page, QStringLiteral("Slide Show Settings"), 360, 240, 7845, 3750, true);
  lblSlideShowDelay = Label(main, QStringLiteral("Interval"), 408, 612);
  sldSlideShowDelay = MakeSlider(main, 0, 30, 1, 312, 840, 7272, 636);
  chkSlideShowRepeat = At(new ui::CheckBox(QStringLiteral("Repeat"), main), 480, 1680);
  chkSlideShowViewAZ = At(new ui::CheckBox(QStringLiteral("Reverse Order"), main), 480, 2040);
  chkSlideShowBeep = At(new ui::CheckBox(QStringLiteral("Beep At End of Show"), main), 480, 2400);
  Label(main,
        QStringLiteral("The spacebar toggles the timer on/off. Slower systems loading large images may not keep an "
                       "accurate interval."),
        480, 3120, 6930, 390, true);
}

void frmLumoraSettings::BuildTooltip(QWidget* page) {
  QGroupBox* main = Frame(page, QStringLiteral("Tooltip Settings"), 360, 240, 7845, 3750, true);
  lsvTooltip = At(new ui::CheckListView(main), 492, 480, 7080, 1332);
  lsvTooltip->setViewMode(QListView::ListMode);
  lsvTooltip->setFlow(QListView::TopToBottom);
  // With wrapping on, the 16 fields run down the low list and continue in further columns.
  lsvTooltip->setWrapping(true);
  QGroupBox* delay = Frame(main, QStringLiteral("Delay"), 240, 1920, 7332, 1572);
  lblTooltipDelayImage = Label(delay, QStringLiteral("Image"), 360, 360);
  lblTooltipDelayThumbs = Label(delay, QStringLiteral("Thumbnails"), 2760, 360);
  lblTooltipDelayEdit = Label(delay, QStringLiteral("Edit Mode"), 5160, 360);
  // The image and thumbnail delays start at -1, which stands for a disabled tooltip. The edit
  // delay below starts at 0 because it has no such position.
  sldToolTipDelayImage = MakeSlider(delay, -1, 15, 1, 240, 600, 2112, 636);
  sldToolTipDelayThumbs = MakeSlider(delay, -1, 15, 1, 2640, 600, 2112, 636);
  sldToolTipDelayEdit = MakeSlider(delay, 0, 15, 1, 5040, 600, 2112, 636);
  Label(delay, QStringLiteral("Edit mode is enabled/disabled from the edit toolbar."), 360, 1260);
}

void frmLumoraSettings::BuildWallpaper(QWidget* page) {
  QGroupBox* main = Frame(page, QStringLiteral("Wallpaper Settings"), 240, 240, 7845, 3750, true);
  lblWallPaper = Label(main, QStringLiteral("Percent of Screen"), 408, 612);
  sldWallpaper = MakeSlider(main, 10, 100, 10, 312, 840, 7272, 636);
  Label(main,
        QStringLiteral("If the desktop does not show the new wallpaper, choose 'Lumora' in its background "
                       "settings.  Set its placement to 'Centered'."),
        480, 1440, 7020, 390, true);
}

// ==============================================================================================
// Handlers: each sets its group's flag; a slider's also sets its caption, a list's deselects

void frmLumoraSettings::ConnectHandlers() {
  // Makes a handler that raises one flag and then, if given, runs a caption method. The returned
  // lambda captures by value because it runs long after this call's parameters are gone. The inner
  // lambda can capture by reference, since it is used only during the handler's own call.
  auto flag = [this](const char* label, bool frmLumoraSettings::*f, void (frmLumoraSettings::*caption)() = nullptr) {
    return [this, label, f, caption] {
      Guard(label, [&] {
        this->*f = true;
        if (caption) (this->*caption)();
      });
    };
  };
  connect(optSortBy, &ui::OptionGroup::Click, this, flag("frmLumoraSettings.optSortBy_Click", &frmLumoraSettings::GeneralOptionsChanged));
  connect(optSortOrder, &ui::OptionGroup::Click, this,
          flag("frmLumoraSettings.optSortOrder_Click", &frmLumoraSettings::GeneralOptionsChanged));
  connect(optEXIFDate, &ui::OptionGroup::Click, this,
          flag("frmLumoraSettings.optEXIFDate_Click", &frmLumoraSettings::GeneralOptionsChanged));
  // Written out rather than made by flag because it also has to clear the selection. The save
  // reads the check marks alone, so a selected row means nothing here.
  connect(lsvGeneral, &ui::CheckListView::Click, this, [this] {
    Guard("frmLumoraSettings.lsvGeneral_Click", [&] {
      lsvGeneral->Deselect();
      GeneralConfirmationsChanged = true;
    });
  });
  connect(optSelectView, &ui::OptionGroup::Click, this,
          flag("frmLumoraSettings.optSelectView_Click", &frmLumoraSettings::ImageChanged));
  connect(sldImagePreLoad, &ui::Slider::Change, this,
          flag("frmLumoraSettings.sldImagePreLoad_Change", &frmLumoraSettings::ImageChanged,
               &frmLumoraSettings::CaptionImagePreLoad));
  connect(sldThumbColumns, &ui::Slider::Change, this,
          flag("frmLumoraSettings.sldThumbColumns_Change", &frmLumoraSettings::ThumbnailChanged,
               &frmLumoraSettings::CaptionThumbColumns));
  connect(sldThumbSize, &ui::Slider::Change, this,
          flag("frmLumoraSettings.sldThumbSize_Change", &frmLumoraSettings::ThumbnailChanged,
               &frmLumoraSettings::CaptionThumbSize));
  connect(sldSlideShowDelay, &ui::Slider::Change, this,
          flag("frmLumoraSettings.sldSlideShowDelay_Change", &frmLumoraSettings::SlideShowChanged,
               &frmLumoraSettings::CaptionSlideShowDelay));
  connect(chkSlideShowRepeat, &ui::CheckBox::Click, this,
          flag("frmLumoraSettings.chkSlideShowRepeat_Click", &frmLumoraSettings::SlideShowChanged));
  connect(chkSlideShowBeep, &ui::CheckBox::Click, this,
          flag("frmLumoraSettings.chkSlideShowBeep_Click", &frmLumoraSettings::SlideShowChanged));
  connect(chkSlideShowViewAZ, &ui::CheckBox::Click, this,
          flag("frmLumoraSettings.chkSlideShowViewAZ_Click", &frmLumoraSettings::SlideShowChanged));
  connect(lsvTooltip, &ui::CheckListView::Click, this, [this] {
    Guard("frmLumoraSettings.lsvTooltip_Click", [&] {
      TooltipChanged = true;
      lsvTooltip->Deselect();
    });
  });
  // The three delay sliders share one flag and one caption method, so moving any of them refreshes
  // all three captions and has the whole tooltip group saved.
  connect(sldToolTipDelayImage, &ui::Slider::Change, this,
          flag("frmLumoraSettings.sldToolTipDelayImage_Change", &frmLumoraSettings::TooltipChanged,
               &frmLumoraSettings::CaptionTooltipDelays));
  connect(sldToolTipDelayThumbs, &ui::Slider::Change, this,
          flag("frmLumoraSettings.sldToolTipDelayThumbs_Change", &frmLumoraSettings::TooltipChanged,
               &frmLumoraSettings::CaptionTooltipDelays));
  connect(sldToolTipDelayEdit, &ui::Slider::Change, this,
          flag("frmLumoraSettings.sldToolTipDelayEdit_Change", &frmLumoraSettings::TooltipChanged,
               &frmLumoraSettings::CaptionTooltipDelays));
  connect(sldWallpaper, &ui::Slider::Change, this,
          flag("frmLumoraSettings.sldWallpaper_Change", &frmLumoraSettings::WallpaperChanged,
               &frmLumoraSettings::CaptionWallpaper));
}

// Gives a number that is not negative a leading blank where the minus sign would stand: 5 becomes
// " 5" and -1 stays "-1". Added to "Columns = ", the 5 is therefore shown after two blanks.
QString frmLumoraSettings::SignedNumber(int value) {
  return (value < 0 ? QString() : QStringLiteral(" ")) + QString::number(value);
}

// Turns the stored rate into a slider position: 0, 2 and 4 give 0, 1 and 2, and anything else
// gives 3. The value is compared unrounded, so a stored 2.4 also lands on 3, not on 1.
int frmLumoraSettings::PreLoadPosition(double stored) {
  if (stored == 0) return 0;
  if (stored == 2) return 1;
  if (stored == 4) return 2;
  return 3;
}

// The way back from PreLoadPosition for the rates 0, 2, 4 and 8. Other stored values do not
// survive a round trip: a stored 5 is shown at position 3 and becomes 8 when the image group is
// next saved.
int frmLumoraSettings::PreLoadStored(int position) {
  switch (position) {
    case 0: return 0;
    case 1: return 2;
    case 2: return 4;
    default: return 8;
  }
}

// The default covers position 3, the slider's last. A new position would need a case here and in
// both conversions above.
QString frmLumoraSettings::PreLoadCaption(int position) {
  switch (position) {
    case 0: return QStringLiteral("Image Pre-Load Rate = Off");
    case 1: return QStringLiteral("Image Pre-Load Rate = Slow (High Image Quality)");
    case 2: return QStringLiteral("Image Pre-Load Rate = Medium (Medium Image Quality)");
    default: return QStringLiteral("Image Pre-Load Rate = Fast (Low Image Quality)");
  }
}

void frmLumoraSettings::CaptionImagePreLoad() {
  lblImagePreLoad->setText(PreLoadCaption(sldImagePreLoad->Value()));
  // The label has no layout to resize it, so without this a longer caption would be cut off at the
  // old width.
  lblImagePreLoad->adjustSize();
}

void frmLumoraSettings::CaptionThumbColumns() {
  const int v = sldThumbColumns->Value();
  // For example, 0 reads "Columns = Automatic", while other values go through SignedNumber.
  lblThumbColumns->setText(v == 0 ? QStringLiteral("Columns = Automatic") : "Columns = " + SignedNumber(v));
  lblThumbColumns->adjustSize();
}

void frmLumoraSettings::CaptionThumbSize() {
  lblThumbSize->setText("Size = " + SignedNumber(sldThumbSize->Value()) + " Pixels");
  lblThumbSize->adjustSize();
}

void frmLumoraSettings::CaptionSlideShowDelay() {
  lblSlideShowDelay->setText("Interval = " + SignedNumber(sldSlideShowDelay->Value()) + " Second(s)");
  lblSlideShowDelay->adjustSize();
}

void frmLumoraSettings::CaptionTooltipDelays() {
  // Only a caption that allows it turns a negative delay into words: -1 gives "Image: Disabled",
  // and 2 gives the name, the number and "Second(s)".
  auto text = [](const QString& name, int v, bool canDisable) {
    if (canDisable && v < 0) return name + ": Disabled";
    return name + ": " + SignedNumber(v) + " Second(s)";
  };
  lblTooltipDelayImage->setText(text(QStringLiteral("Image"), sldToolTipDelayImage->Value(), true));
  lblTooltipDelayThumbs->setText(text(QStringLiteral("Thumbnails"), sldToolTipDelayThumbs->Value(), true));
  lblTooltipDelayEdit->setText(text(QStringLiteral("Edit Mode"), sldToolTipDelayEdit->Value(), false));
  for (QLabel* l : {lblTooltipDelayImage, lblTooltipDelayThumbs, lblTooltipDelayEdit}) l->adjustSize();
}

void frmLumoraSettings::CaptionWallpaper() {
  lblWallPaper->setText("Percent of Screen = " + SignedNumber(sldWallpaper->Value()) + "%");
  lblWallPaper->adjustSize();
}

// ==============================================================================================
// Loading: each setup procedure fills its tab and clears its flags last

frmLumoraSettings* frmLumoraSettings::Load() {
  // This must be asked before Open, after which a window exists either way. A dialog that was
  // already open is not filled again, so edits not yet applied stay in its controls. When Open
  // yields nothing, nothing is filled and the null pointer is returned.
  const bool fresh = Form() == nullptr;
  frmLumoraSettings* f = Open({AppTitle() + " settings mode  ", AppTitle() + " settings exited  "}, false);
  if (f && fresh) f->Form_Load();
  return f;
}

// Fills the tabs one after another, then picks the tab and places the window. It must run after
// the constructor, since it uses every tab's controls.
void frmLumoraSettings::Form_Load() {
  Guard("frmLumoraSettings.Form_Load", [&] {
    ClearFlags();
    tabSettings->move(0, 0);
    SetupGeneral();
    SetupImage();
    SetupThumbnail();
    SetupSlideShow();
    SetupTooltip();
    SetupWallpaper();
    // A stored tab outside 0..5 opens the first tab.
    const int last = Whole(QStringLiteral("Main"), QStringLiteral("Last Settings Tab"), 0);
    tabSettings->SetSelectedIndex(last > tabSettings->TabCount() - 1 || last < 0 ? 0 : last);
    // Centred on the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect r = screen->availableGeometry();
      // The position uses the window's present size, so a dialog widened for its tabs is still
      // centred.
      move(r.center() - QPoint(width() / 2, height() / 2));
    }
  });
}

// Lists the same seven flags as AnyChanged; a new flag has to be added to both, or a change would
// linger after Apply or go unnoticed.
void frmLumoraSettings::ClearFlags() {
  GeneralOptionsChanged = GeneralConfirmationsChanged = ImageChanged = ThumbnailChanged = SlideShowChanged =
      TooltipChanged = WallpaperChanged = false;
}

bool frmLumoraSettings::AnyChanged() const {
  return GeneralOptionsChanged || GeneralConfirmationsChanged || ImageChanged || ThumbnailChanged ||
         SlideShowChanged || TooltipChanged || WallpaperChanged;
}

// Options that were never stored fall back to index 0, the first choice, and confirmations fall
// back to checked.
void frmLumoraSettings::SetupGeneral() {
  Guard("frmLumoraSettings.SetupGeneral", [&] {
    const QString g = QStringLiteral("General");
    optSortBy->SetValue(Whole(g, QStringLiteral("Sort By"), 0), true);
    optSortOrder->SetValue(Whole(g, QStringLiteral("Sort Order"), 0), true);
    optEXIFDate->SetValue(Whole(g, QStringLiteral("EXIF Date"), 0), true);
    // Emptied first, so that filling the list again does not double its rows.
    lsvGeneral->Clear();
    for (const char* key : kConfirmations) lsvGeneral->Add(QString::fromLatin1(key), QString::fromLatin1(key));
    // A second pass, because a row is checked by its key and so must already be in the list.
    for (const char* key : kConfirmations)
      lsvGeneral->SetChecked(QString::fromLatin1(key), modRegistry::GetBool(g, QString::fromLatin1(key), true));
    lsvGeneral->Deselect();
    // Setting the controls above can run their handlers. Cleared any earlier, the flags could be
    // raised again, and OK would rewrite settings the user never touched.
    GeneralOptionsChanged = false;
    GeneralConfirmationsChanged = false;
  });
}

void frmLumoraSettings::SetupImage() {
  Guard("frmLumoraSettings.SetupImage", [&] {
    optSelectView->SetValue(Whole(QStringLiteral("Image"), QStringLiteral("Select View"), 0), true);
    // Read without Whole, because PreLoadPosition matches exact rates and sends a fraction to the
    // last position.
    const int position = PreLoadPosition(modRegistry::GetLong(QStringLiteral("Image"), QStringLiteral("Image Pre-Load Rate"), 0));
    // The caption is set here and not left to the slider's handler, since a slider already
    // standing at the position may report no change.
    lblImagePreLoad->setText(PreLoadCaption(position));
    lblImagePreLoad->adjustSize();
    sldImagePreLoad->SetValue(position);
    ImageChanged = false;
  });
}

void frmLumoraSettings::SetupThumbnail() {
  Guard("frmLumoraSettings.SetupThumbnail", [&] {
    sldThumbColumns->SetValue(Whole(QStringLiteral("Thumbnail"), QStringLiteral("Columns"), 0));
    CaptionThumbColumns();
    sldThumbSize->SetValue(Whole(QStringLiteral("Thumbnail"), QStringLiteral("Size"), 150));
    // The caption reads the slider and not the store, so it shows the position the slider really
    // took.
    CaptionThumbSize();
    ThumbnailChanged = false;
  });
}

void frmLumoraSettings::SetupSlideShow() {
  Guard("frmLumoraSettings.SetupSlideShow", [&] {
    const QString s = QStringLiteral("SlideShow");
    sldSlideShowDelay->SetValue(Whole(s, QStringLiteral("Delay"), 2));
    CaptionSlideShowDelay();
    // The check boxes are loaded from numbers, and 0, the fallback, leaves them unticked.
    chkSlideShowRepeat->SetValue(Whole(s, QStringLiteral("Repeat"), 0));
    chkSlideShowBeep->SetValue(Whole(s, QStringLiteral("Beep At End"), 0));
    chkSlideShowViewAZ->SetValue(Whole(s, QStringLiteral("Reverse"), 0));
    SlideShowChanged = false;
  });
}

void frmLumoraSettings::SetupTooltip() {
  Guard("frmLumoraSettings.SetupTooltip", [&] {
    const QString t = QStringLiteral("Tooltip");
    // Keeps the rows in the order of the table above instead of sorting them by text.
    lsvTooltip->SetSorted(false);
    lsvTooltip->Clear();
    for (const auto& f : kTooltipFields) lsvTooltip->Add(QString::fromLatin1(f.key), QString::fromLatin1(f.text));
    for (const auto& f : kTooltipFields)
      lsvTooltip->SetChecked(QString::fromLatin1(f.key), modRegistry::GetBool(t, QString::fromLatin1(f.key), true));
    lsvTooltip->Deselect();
    sldToolTipDelayImage->SetValue(Whole(t, QStringLiteral("Delay Image"), 2));
    sldToolTipDelayThumbs->SetValue(Whole(t, QStringLiteral("Delay Thumbs"), 2));
    sldToolTipDelayEdit->SetValue(Whole(t, QStringLiteral("Delay Edit"), 0));
    // Called once, after all three sliders have their values, because it reads all three.
    CaptionTooltipDelays();
    TooltipChanged = false;
  });
}

void frmLumoraSettings::SetupWallpaper() {
  Guard("frmLumoraSettings.SetupWallpaper", [&] {
    // Without a stored value the wallpaper takes the full 100 percent.
    sldWallpaper->SetValue(Whole(QStringLiteral("Wallpaper"), QStringLiteral("Percent of Screen"), 100));
    CaptionWallpaper();
    WallpaperChanged = false;
  });
}

// ==============================================================================================
// Buttons and the write-back

void frmLumoraSettings::cmdOK_Click() {
  Guard("frmLumoraSettings.cmdOK_Click", [&] {
    // The save reads the controls, so it has to come before the close.
    SetLumoraSettings();
    close();
  });
}

void frmLumoraSettings::cmdApply_Click() {
  Guard("frmLumoraSettings.cmdApply_Click", [&] {
    SetLumoraSettings();
    // The dialog stays open after Apply. With the flags down, a later OK writes only the groups
    // changed since then.
    ClearFlags();
  });
}

void frmLumoraSettings::cmdCancel_Click() {
  // Nothing is written for the raised flags, but settings already saved with Apply are not taken
  // back.
  Guard("frmLumoraSettings.cmdCancel_Click", [&] { close(); });
}

// Writes each flagged group as a whole, so one changed check box rewrites every value of its
// group. It leaves the flags as they are; cmdApply_Click clears them afterwards.
void frmLumoraSettings::SetLumoraSettings() {
  clsMousePointer pointer;
  Guard("frmLumoraSettings.SetLumoraSettings", [&] {
    pointer.Hourglass();
    // Remembers that a full relist is due at the end, which makes a layout in between needless.
    // With the sort order and the thumbnail size both changed, the layout is skipped and Relist
    // runs once.
    bool GeneralOptionsWritten = false;
    // This can be null when no main window is loaded, so both lambdas test it before using its
    // controls. They look at visibility each time they are called, not once here.
    frmLumora* main = frmLumora::Loaded();
    // The view the main window shows: its image or its thumbnails.
    auto imageShown = [main] { return main && main->picMain->isVisible(); };
    auto thumbnailsShown = [main] { return main && main->vsvThumbs->isVisible(); };
    const QString general = QStringLiteral("General");

    if (GeneralOptionsChanged) {
      const struct {
        ui::OptionGroup* group;
        const char* name;
      } options[] = {{optSortBy, "Sort By"}, {optSortOrder, "Sort Order"}, {optEXIFDate, "EXIF Date"}};
      for (const auto& o : options) {
        // Stores the index of the chosen button; a group with no button chosen writes nothing and
        // keeps its old value.
        for (int i = 0; i < o.group->Count(); ++i)
          if (o.group->Value(i)) SetRegistry(general, QString::fromLatin1(o.name), i);
      }
      GeneralOptionsWritten = true;
    }
    if (GeneralConfirmationsChanged) {
      for (const char* key : kConfirmations)
        SetRegistry(general, QString::fromLatin1(key), lsvGeneral->Checked(QString::fromLatin1(key)));
    }
    if (ImageChanged) {
      for (int i = 0; i < optSelectView->Count(); ++i)
        if (optSelectView->Value(i)) SetRegistry(QStringLiteral("Image"), QStringLiteral("Select View"), i);
      // Stores the rate, not the slider position: position 2 is written as 4.
      SetRegistry(QStringLiteral("Image"), QStringLiteral("Image Pre-Load Rate"), PreLoadStored(sldImagePreLoad->Value()));
      // The layout runs now only if the image is on view and no relist will follow. Otherwise,
      // including when there is no main window, ImageLoaded is cleared instead.
      if (imageShown() && !GeneralOptionsWritten) Hooks().LayOut();
      else ImageLoaded = false;
    }
    if (ThumbnailChanged) {
      SetRegistry(QStringLiteral("Thumbnail"), QStringLiteral("Columns"), sldThumbColumns->Value());
      SetRegistry(QStringLiteral("Thumbnail"), QStringLiteral("Size"), sldThumbSize->Value());
      // The same choice as for the image group, but decided by whether the thumbnails are on view.
      if (thumbnailsShown() && !GeneralOptionsWritten) Hooks().LayOut();
      else ImageLoaded = false;
    }
    // Nothing on view is refreshed for this group; its values are only stored.
    if (SlideShowChanged) {
      const QString s = QStringLiteral("SlideShow");
      SetRegistry(s, QStringLiteral("Delay"), sldSlideShowDelay->Value());
      SetRegistry(s, QStringLiteral("Repeat"), chkSlideShowRepeat->Value());
      SetRegistry(s, QStringLiteral("Beep At End"), chkSlideShowBeep->Value());
      SetRegistry(s, QStringLiteral("Reverse"), chkSlideShowViewAZ->Value());
    }
    // The check marks are written under the fields' keys, not under the shorter texts that the
    // list shows.
    if (TooltipChanged) {
      const QString t = QStringLiteral("Tooltip");
      for (const auto& f : kTooltipFields)
        SetRegistry(t, QString::fromLatin1(f.key), lsvTooltip->Checked(QString::fromLatin1(f.key)));
      SetRegistry(t, QStringLiteral("Delay Image"), sldToolTipDelayImage->Value());
      SetRegistry(t, QStringLiteral("Delay Thumbs"), sldToolTipDelayThumbs->Value());
      SetRegistry(t, QStringLiteral("Delay Edit"), sldToolTipDelayEdit->Value());
      // The next tooltip is built from the new settings.
      if (SharedTooltip) SharedTooltip->Destroy();
    }
    if (WallpaperChanged) {
      SetRegistry(QStringLiteral("Wallpaper"), QStringLiteral("Percent of Screen"), sldWallpaper->Value());
    }
    // Last on purpose: by now every flagged group is stored, so whatever the relist reads is
    // already the new value.
    if (GeneralOptionsWritten) Hooks().Relist();
  });
}

// ==============================================================================================
// Window events

bool frmLumoraSettings::event(QEvent* e) {
  // The event still goes on to ToolWindow, so the base class keeps its own handling of activation.
  if (e->type() == QEvent::WindowActivate) Form_Activate();
  return ToolWindow::event(e);
}

void frmLumoraSettings::Form_Activate() {
  // Sets the pointer back to the default shape whenever the dialog becomes the active window.
  Guard("frmLumoraSettings.Form_Activate", [] { ui::SetScreenMousePointer(ui::vbDefault); });
}

void frmLumoraSettings::Form_Unload() {
  // Written without looking at any changed flag, since the selected tab belongs to no group.
  // Form_Load reads it back and checks its range.
  SetRegistry(QStringLiteral("Main"), QStringLiteral("Last Settings Tab"), tabSettings->SelectedIndex());
}
