/*
 * Shows the modal dialog for the editor's settings: stored values are loaded into sliders, check
 * boxes and two masked crop boxes, and changed groups are written back on OK or Apply. The slider
 * table drives most of it: Build creates a label and a slider from each row, LoadSlider fills them
 * from the registry, and SetLumoraSettings writes them back under the same section and value
 * names. A change raises the flag of its settings group, and that flag decides whether the group
 * is written. Build has to run before Form_Load, which fills the controls and adds the crop boxes
 * to the row made there. Closing goes through done, which stores the selected tab whatever the
 * result.
 */
#include "viewedit/frmEditSettings.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

#include "platform/component/ControlHost.h"
#include "platform/component/StdObjects.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TabStrip.h"
#include "platform/ui/Twips.h"
#include "shell/IgnoreErrors.h"
#include "shell/Rounding.h"
#include "shell/RuntimeError.h"
#include "shell/clsMousePointer.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"

namespace {

// Does not own the dialog, which lives on the stack of Entry. It is null while no dialog is open.
QPointer<frmEditSettings> g_form;

// Sizes the tab table and the frame array in Build, and bounds the stored tab number in Form_Load,
// so it has to equal the number of enumerators in Tab.
constexpr int kTabCount = 8;

// A number as the captions write it: a blank in the place of the sign for a number that is not
// negative, "." as the decimal point whatever the locale, no zero before the point (" .5").
QString SignedText(double v) {
  // Up to 15 significant digits without trailing zeros: 0.5 becomes "0.5" and then ".5", so the
  // result is " .5", while -0.5 gives "-.5". A plain 0 has no "0." to shorten and stays " 0".
  QString digits = QString::number(std::fabs(v), 'g', 15);
  if (digits.startsWith("0.")) digits.remove(0, 1);
  return (v < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + digits;
}

}  // namespace

// One slider of the dialog: where it lives, its setting, its range and its caption.
struct frmEditSettings::SliderPart {
  // Pointers to members let one static table describe the fields of whatever dialog instance is
  // open. Build fills the slider and label fields through them, and the change handler sets the
  // flag the same way.
  ui::Slider* frmEditSettings::*slider;
  QLabel* frmEditSettings::*label;
  bool frmEditSettings::*flag;
  // Build puts it between "frmEditSettings." and "_Change" to form the label passed to Guard.
  const char* name;     // the control's name, for the handler's label
  // An enumerator of Tab, used as the index into the frames of Build.
  int tab;
  // With the value name below, the registry key that LoadSlider reads and SetLumoraSettings
  // writes. Changing either string detaches the row from settings already stored.
  const char* section;
  const char* value;
  // Used twice: as the slider's value at creation and as the fallback handed to GetRegistry.
  int defaultValue;
  int min, max, small, large, ticks;
  const char* caption;  // before the number
  const char* suffix;   // after it
  // Affects the caption alone; the slider and the registry keep the unscaled number.
  int scale;            // the caption shows the value times this
  const char* below;    // a fixed text under the slider, or null

  // The sign blank of SignedText follows the blank that ends the caption, so two blanks stand
  // before a positive number. The magnification slider at 2, with scale 100, reads "Zoom Window
  // Magnification =  200%".
  QString Caption(int v) const {
    return QString::fromUtf8(caption) + SignedText(double(v) * scale) + QString::fromUtf8(suffix);
  }
};

namespace {

using F = frmEditSettings;

// The values are positions: they index the tab table and the frames, and the selected one is
// stored as "Last Settings Tab". Reordering them means reordering kTabs too, and makes a number
// stored earlier open a different tab.
enum Tab { Crop, Sharpen, RedEye, AutoLevel, Gamma, Save, Zoom, TouchUp };

}  // namespace

namespace {

// The tabs, in tab order, with their frames.
struct TabPart {
  const char* caption;  // as stored: a leading blank on all but "Touch Up"
  const char* frame;
};
// Build adds the pages in this order, so row n has to describe the tab whose enumerator is n.
constexpr TabPart kTabs[kTabCount] = {
    {" Crop", "Crop Settings"},           {" Sharpen", "Sharpen Settings"}, {" Red Eye", "Red Eye Settings"},
    {" Auto Level", "Auto Level Settings"}, {" Gamma", "Gamma Settings"},     {" Save", "Save Settings"},
    {" Zoom", "Zoom Settings"},           {"Touch Up", "Touch Up Settings"},
};

// Rows of the same tab appear from top to bottom in table order. Rows sharing a flag are written
// together when either slider changes. The section names are storage keys and need not match the
// tab captions: "TouchUp" has no blank, "Touch Up" on the tab has one. The change handlers keep
// pointers to these rows, which static storage keeps valid.
const F::SliderPart kSliders[] = {
    {&F::sldSaveCompression, &F::lblSaveCompression, &F::SaveChanged, "sldSaveCompression", Save, "Save",
     "Save Compression", 25, 0, 99, 5, 5, 5, "Save Compression = ", "%", 1, nullptr},
    {&F::sldSaveAsCompression, &F::lblSaveAsCompression, &F::SaveChanged, "sldSaveAsCompression", Save, "Save",
     "SaveAs Compression", 25, 0, 99, 5, 5, 5, "Save As Compression = ", "%", 1,
     "Larger compression values yield smaller file sizes, but also reduce image quality. (Default 25)"},
    {&F::sldSharpen, &F::lblSharpen, &F::SharpenChanged, "sldSharpen", Sharpen, "Sharpen", "Increment", 5, 0, 50, 1,
     5, 5, "Increment = ", "%", 1, nullptr},
    {&F::sldGamma, &F::lblGamma, &F::GammaChanged, "sldGamma", Gamma, "Gamma", "Increment", 5, 0, 50, 1, 5, 5,
     "Increment = ", "%", 1, nullptr},
    {&F::sldRedEyeSaturation, &F::lblRedEyeSaturation, &F::RedEyeChanged, "sldRedEyeSaturation", RedEye, "Red Eye",
     "Saturation", 50, 0, 100, 5, 5, 5, "Saturation = ", "%", 1,
     "The percent that red is allowed to dominate the other colors before it is reduced. (Default 50)"},
    {&F::sldRedEyeColorRange, &F::lblRedEyeColorRange, &F::RedEyeChanged, "sldRedEyeColorRange", RedEye, "Red Eye",
     "Color Range", 50, 0, 100, 5, 5, 5, "Color Range = ", "%", 1,
     "Red bandwidth. Higher values cause pixels with more cyan and yellow to be reduced. (Default 50)"},
    {&F::sldAutoLevelLow, &F::lblAutoLevelLow, &F::AutoLevelChanged, "sldAutoLevelLow", AutoLevel, "Auto Level",
     "Low", 2, 0, 50, 5, 5, 5, "Low Threshold = ", "", 1, "Pixels below this level are set to black. (Default 2)"},
    {&F::sldAutoLevelHigh, &F::lblAutoLevelHigh, &F::AutoLevelChanged, "sldAutoLevelHigh", AutoLevel, "Auto Level",
     "High", 254, 205, 255, 5, 5, 5, "High Threshold = ", "", 1,
     "Pixels above this level are set to white. (Default 254)"},
    {&F::sldZoomIncrement, &F::lblZoomIncrement, &F::ZoomGroupChanged, "sldZoomIncrement", Zoom, "Zoom", "Increment",
     10, 0, 99, 10, 10, 10, "Increment = ", "%", 1,
     "Controls the percent change when rolling the wheel on a wheel mouse."},
    {&F::sldZoomMag, &F::lblZoomMag, &F::ZoomGroupChanged, "sldZoomMag", Zoom, "Zoom", "Zoom Window Magnification",
     1, 1, 10, 1, 1, 1, "Zoom Window Magnification = ", "%", 100, "100% is actual pixel values (1:1)."},
    {&F::sldTouchUpBrushSize, &F::lblTouchUpBrushSize, &F::TouchUpChanged, "sldTouchUpBrushSize", TouchUp, "TouchUp",
     "Brush Size", 10, 1, 25, 1, 1, 1, "Brush Size = ", " Pixel(s)", 1, nullptr},
    {&F::sldTouchUpBrushOpacity, &F::lblTouchUpBrushOpacity, &F::TouchUpChanged, "sldTouchUpBrushOpacity", TouchUp,
     "TouchUp", "Brush Opacity", 50, 0, 100, 25, 25, 25, "Opacity = ", "%", 1, nullptr},
};

// Finds the table row by comparing member pointers, so callers name the slider field and need no
// row index.
const F::SliderPart& PartOf(ui::Slider* F::*slider) {
  for (const F::SliderPart& p : kSliders)
    if (p.slider == slider) return p;
  // Reached when a slider has no row in the table. No return follows, so RaiseError must not come
  // back.
  RaiseError(errInvalidCall);
}

}  // namespace

// Null unless a dialog is running inside Entry, so callers have to test the result.
frmEditSettings* frmEditSettings::Form() { return g_form.data(); }

// Blocks until the dialog is closed. The pointer is set before exec so that Form() answers while
// the dialog runs.
void frmEditSettings::Entry(QWidget* owner) {
  frmEditSettings dialog(owner);
  g_form = &dialog;
  dialog.exec();
  // Cleared before the dialog goes out of scope, so Form() does not hand it out during its
  // destruction.
  g_form = nullptr;
}

frmEditSettings::frmEditSettings(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Lumora - Edit Settings");
  // A fixed dialog frame with a caption and no control box, minimise or maximise button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  // Twips are 1/1440 inch: at 96 dpi, 15 to the pixel, this is 566 by 372 pixels. The fixed
  // positions of the buttons depend on this size.
  setFixedSize(ui::TwipsToPixelsX(8490), ui::TwipsToPixelsY(5580));
  // Form_Load needs the sliders, the check boxes and the crop row that Build creates.
  Build();
  Form_Load();
  // Centred on the screen.
  if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

frmEditSettings::~frmEditSettings() {
  // The controls raise events (focus, hide) while they are destroyed; none reaches a handler.
  unloading_ = true;
  // Released while fraCropRow, the widget they were created in, still exists; the base class
  // destructor deletes it later with the other child widgets.
  mskCropWidth_.reset();
  mskCropHeight_.reset();
}

// Creates the controls with their design values and connects them; stored values come later in
// Form_Load. The widgets end up with Qt parents, which delete them, so the member pointers own
// nothing.
void frmEditSettings::Build() {
  // The dialog's texts are 8.25 point, so the eight tab captions fit across its width.
  QFont small = font();
  small.setPointSizeF(8.25);
  setFont(small);
  tabSettings = new ui::TabStrip(this);
  tabSettings->resize(ui::TwipsToPixelsX(8472), ui::TwipsToPixelsY(5052));
  // Indexed by Tab. The layouts belong to their group boxes; this array is needed only while the
  // controls are being added.
  QVBoxLayout* frames[kTabCount];
  for (int t = 0; t < kTabCount; ++t) {
    QWidget* page = tabSettings->AddTab(QString::fromUtf8(kTabs[t].caption));
    auto* pageLayout = new QVBoxLayout(page);
    auto* frame = new QGroupBox(QString::fromUtf8(kTabs[t].frame), page);
    QFont bold = frame->font();
    bold.setBold(true);
    frame->setFont(bold);
    pageLayout->addWidget(frame);
    frames[t] = new QVBoxLayout(frame);
  }
  // The children of the bold frames take the dialog's regular font again (set explicitly, or
  // they would inherit the frame's bold).
  QFont regular = font();
  // Needed even if the dialog's font is not bold: the call marks the weight as explicitly set, and
  // Qt takes unmarked attributes from the parent's font.
  regular.setBold(false);
  // Appends to the frame of the tab, so the order of the calls is the order on the page. Adding to
  // the layout also gives the widget its parent.
  auto add = [&](int tab, QWidget* w) {
    w->setFont(regular);
    frames[tab]->addWidget(w);
  };
  auto text = [&](int tab, const QString& s) {
    auto* l = new QLabel(s);
    l->setWordWrap(true);
    // Keeps Qt from guessing whether a text is rich text and interpreting it as markup.
    l->setTextFormat(Qt::PlainText);
    add(tab, l);
  };

  // The crop row: "Ratio", then width, a bold "X" and height; the boxes come in Form_Load.
  text(Crop, "Ratio");
  // Has no layout of its own; its contents stand at fixed twips. The width box takes 0 to 1095,
  // the "X" 1200 to 1440 and the height box 1560 to 2655, which leaves gaps of 105 and 120.
  fraCropRow = new QWidget;
  fraCropRow->setFixedHeight(ui::TwipsToPixelsY(375));
  add(Crop, fraCropRow);
  auto* x = new QLabel("X", fraCropRow);
  QFont xFont = regular;
  xFont.setBold(true);
  xFont.setPointSizeF(9.75);
  x->setFont(xFont);
  x->setGeometry(ui::TwipsRect(1200, 0, 240, 375));
  x->setAlignment(Qt::AlignCenter);
  text(Crop, QStringLiteral("Example: 5x7 will crop the image using the ratio 5x7 which is useful for printing a 5\"x7\" "
                            "print. Setting either value to 0 disables locked aspect ratios allowing freehand "
                            "cropping."));

  for (const SliderPart& p : kSliders) {
    // Carries the caption without a number until LoadSlider or a change of the slider sets the
    // full text.
    QLabel* label = new QLabel(QString::fromUtf8(p.caption));
    label->setTextFormat(Qt::PlainText);
    add(p.tab, label);
    auto* s = new ui::Slider;
    s->SetMax(p.max);  // first: a minimum above the new slider's maximum would be refused
    s->SetMin(p.min);
    s->SetSmallChange(p.small);
    s->SetLargeChange(p.large);
    s->SetTickFrequency(p.ticks);
    s->SetValue(p.defaultValue);  // the design value
    add(p.tab, s);
    this->*p.label = label;
    this->*p.slider = s;
    const QString handler = QStringLiteral("frmEditSettings.%1_Change").arg(QString::fromUtf8(p.name));
    // Connected after the range and the design value are set, so those calls do not mark the group
    // as changed. The row pointer refers to the static table, and the label string is copied into
    // the handler.
    connect(s, &ui::Slider::Change, this, [this, part = &p, handler] {
      if (unloading_) return;
      // A named variable, because the character pointer given to Guard is valid only as long as
      // this byte array lives.
      const QByteArray l = handler.toUtf8();
      Guard(l.constData(), [&] {
        (this->*part->label)->setText(part->Caption((this->*part->slider)->Value()));
        this->*part->flag = true;
      });
    });
    // Added after the slider so that it appears beneath it; rows with a null text get none.
    if (p.below) text(p.tab, QString::fromUtf8(p.below));
  }

  chkSaveConfirmation = new ui::CheckBox("Display Confirmation");
  chkSaveExitConfirmation = new ui::CheckBox("Display Confirmation on Exit or Revert");
  for (ui::CheckBox* c : {chkSaveConfirmation, chkSaveExitConfirmation}) {
    // Set before the Click handlers are connected, so it cannot raise SaveChanged.
    c->SetValue(ui::vbChecked);  // both marked at design
    add(Save, c);
  }
  connect(chkSaveConfirmation, &ui::CheckBox::Click, this, [this] {
    if (!unloading_) Guard("frmEditSettings.chkSaveConfirmation_click", [&] { SaveChanged = true; });
  });
  connect(chkSaveExitConfirmation, &ui::CheckBox::Click, this, [this] {
    if (!unloading_) Guard("frmEditSettings.chkSaveExitConfirmation_click", [&] { SaveChanged = true; });
  });
  text(TouchUp, "The Ctrl key activates the brush.");
  // The stretch takes up the spare height, keeping the controls together at the top of their
  // frame.
  for (QVBoxLayout* f : frames) f->addStretch(1);

  cmdOK = new QPushButton("OK", this);
  cmdApply = new QPushButton("Apply", this);
  cmdCancel = new QPushButton("Cancel", this);
  // Enter presses OK unless another button has the focus.
  cmdOK->setDefault(true);
  // The buttons belong to the dialog itself, below the tab strip: the strip ends at 5052 twips,
  // they run from 5130 to 5505, and the dialog is 5580 high.
  cmdOK->setGeometry(ui::TwipsRect(5490, 5130, 855, 375));
  cmdApply->setGeometry(ui::TwipsRect(6450, 5130, 855, 375));
  cmdCancel->setGeometry(ui::TwipsRect(7410, 5130, 855, 375));
  connect(cmdOK, &QPushButton::clicked, this, &frmEditSettings::cmdOK_Click);
  connect(cmdApply, &QPushButton::clicked, this, &frmEditSettings::cmdApply_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmEditSettings::cmdCancel_Click);
}

// Can fail when the control library is not available, so Form_Load calls it under Guard and drops
// both boxes on failure.
void frmEditSettings::CreateCropBoxes() {
  auto font = component::ComPtr<component::IFont>::Adopt(component::CreateStdFont("MS Sans Serif", 9.75));
  const component::PropertyBag bag{{"_extentx", 1931},
                                   {"_extenty", 661},
                                   {"font", component::Variant::Object(font.get())},
                                   {"fontsize", 9.75},
                                   {"forecolor", 0},
                                   {"inputformat", 1},
                                   {"mask", "##.##"}};
  // Creates one box, connects its events, loads its properties and places it. The member is
  // assigned last, so a failure on the way leaves it null.
  auto make = [&](std::unique_ptr<component::ControlHost>& box, double left, const QString& valueName,
                  const char* changeLabel, const char* gotLabel, const char* lostLabel) {
    std::unique_ptr<component::ControlHost> b = component::ControlHost::Create("Velmira.MaskedTextBox", fraCropRow);
    // The handlers need the address after b has been moved from. Moving the unique_ptr leaves the
    // object where it is, so this pointer stays valid as long as the member holds the box.
    component::ControlHost* host = b.get();
    b->On("Change", [this, changeLabel](component::Variant*, int) {
      if (!unloading_) Guard(changeLabel, [&] { CropChanged = true; });
    });
    b->On("GotFocus", [this, host, gotLabel](component::Variant*, int) {
      if (!unloading_) Guard(gotLabel, [&] { Crop_GotFocus(host); });
    });
    // Not wrapped in Guard here, because Crop_LostFocus does that itself with the label it is
    // given.
    b->On("LostFocus", [this, host, valueName, lostLabel](component::Variant*, int) {
      if (!unloading_) Crop_LostFocus(host, valueName, lostLabel);
    });
    b->Load(bag);
    b->Move(left, 0, 1095, 375);
    box = std::move(b);
  };
  make(mskCropWidth_, 0, "Width", "frmEditSettings.mskCropWidth_Change", "frmEditSettings.mskCropWidth_GotFocus",
       "frmEditSettings.mskCropWidth_LostFocus");
  make(mskCropHeight_, 1560, "Height", "frmEditSettings.mskCropHeight_Change",
       "frmEditSettings.mskCropHeight_GotFocus", "frmEditSettings.mskCropHeight_LostFocus");
}

void frmEditSettings::Form_Load() {
  // The masked edits come with the form: a library that cannot be had is reported once, and the
  // dialog opens with every other tab working and the crop values left as stored.
  if (!Guard("frmEditSettings.Form_Load", [&] { CreateCropBoxes(); })) {
    // Both go even if the first was created: loading and saving the ratio work on the pair, and
    // SetupCrop and SetLumoraSettings skip it when either is null.
    mskCropWidth_.reset();
    mskCropHeight_.reset();
  }
  Guard("frmEditSettings.Form_Load", [&] {
    SaveChanged = SharpenChanged = GammaChanged = RedEyeChanged = false;
    AutoLevelChanged = ZoomGroupChanged = TouchUpChanged = CropChanged = false;
    tabSettings->move(0, 0);
  });
  // These calls come after the flags are cleared, and each has its own Guard, so a group that
  // fails to load does not keep the following ones from loading.
  SetupSave();
  SetupSharpen();
  SetupGamma();
  SetupRedEye();
  SetupAutoLevel();
  SetupZoom();
  SetupTouchUp();
  SetupCrop();
  Guard("frmEditSettings.Form_Load", [&] {
    // With eight tabs, 0 to 7 are accepted; a stored 8 or -1 selects tab 0.
    const int last = int(GetRegistry("Edit", "Last Settings Tab", 0, "Long").toDouble());
    // A tab number the dialog never wrote (above the last tab, or negative) opens the first tab.
    tabSettings->SetSelectedIndex(last > kTabCount - 1 || last < 0 ? 0 : last);
  });
}

// Sets the caption itself instead of waiting for a Change event, so the number appears even when
// the stored value equals the design value. It is read back from the slider, so the caption shows
// what the slider holds.
void frmEditSettings::LoadSlider(const SliderPart& p) {
  ui::Slider* s = this->*p.slider;
  const QVariant stored = GetRegistry(p.section, p.value, p.defaultValue, "Long");
  s->SetValue(RoundToLong(stored.toDouble()));
  (this->*p.label)->setText(p.Caption(s->Value()));
}

void frmEditSettings::SetupSave() {
  Guard("frmEditSettings.SetupSave", [&] {
    LoadSlider(PartOf(&F::sldSaveCompression));
    LoadSlider(PartOf(&F::sldSaveAsCompression));
    // The fallback of 1 leaves the box checked, as at design, when nothing has been stored.
    chkSaveConfirmation->SetValue(RoundToInteger(GetRegistry("Save", "Confirm", 1, "Long").toDouble()));
    chkSaveExitConfirmation->SetValue(RoundToInteger(GetRegistry("Save", "Exit Confirm", 1, "Long").toDouble()));
  });
}

void frmEditSettings::SetupSharpen() {
  Guard("frmEditSettings.SetupSharpen", [&] { LoadSlider(PartOf(&F::sldSharpen)); });
}

void frmEditSettings::SetupGamma() {
  Guard("frmEditSettings.SetupGamma", [&] { LoadSlider(PartOf(&F::sldGamma)); });
}

void frmEditSettings::SetupRedEye() {
  Guard("frmEditSettings.SetupRedEye", [&] {
    LoadSlider(PartOf(&F::sldRedEyeSaturation));
    LoadSlider(PartOf(&F::sldRedEyeColorRange));
  });
}

void frmEditSettings::SetupAutoLevel() {
  Guard("frmEditSettings.SetupAutoLevel", [&] {
    LoadSlider(PartOf(&F::sldAutoLevelLow));
    LoadSlider(PartOf(&F::sldAutoLevelHigh));
  });
}

void frmEditSettings::SetupZoom() {
  Guard("frmEditSettings.SetupZoom", [&] {
    LoadSlider(PartOf(&F::sldZoomIncrement));
    LoadSlider(PartOf(&F::sldZoomMag));
  });
}

void frmEditSettings::SetupTouchUp() {
  Guard("frmEditSettings.SetupTouchUp", [&] {
    LoadSlider(PartOf(&F::sldTouchUpBrushSize));
    LoadSlider(PartOf(&F::sldTouchUpBrushOpacity));
  });
}

void frmEditSettings::SetupCrop() {
  if (!mskCropWidth_ || !mskCropHeight_) return;  // reported when the form loaded
  Guard("frmEditSettings.SetupCrop", [&] {
    const QString w = GetRegistry("Crop", "Width", "0", "String").toString();
    // The ratio is stored as text, so it is turned into a number before it goes to the control.
    mskCropWidth_->Put("Value", LeadingNumber(w));
    const QString h = GetRegistry("Crop", "Height", "0", "String").toString();
    mskCropHeight_->Put("Value", LeadingNumber(h));
  });
}

void frmEditSettings::Crop_GotFocus(component::ControlHost* box) {
  // The whole entry selected, so that the first digit typed replaces it.
  box->Put("SelStart", 0);
  // Trimmed, so blanks at the ends of the text are not counted: "5.5 " gives a length of 3.
  box->Put("SelLength", int32_t(box->Get("Text").StringValue().trimmed().size()));
}

// A box that still has text is left alone. The replacement is read from the registry at that
// moment, so after Apply it is the applied value and not the one the dialog opened with.
void frmEditSettings::Crop_LostFocus(component::ControlHost* box, const QString& valueName, const char* label) {
  Guard(label, [&] {
    if (!box->Get("Text").StringValue().isEmpty()) return;
    // Emptied, or not matching the mask: the stored value comes back.
    const QString stored = GetRegistry("Crop", valueName, "1", "String").toString();
    box->Put("Value", LeadingNumber(stored));
  });
}

// Shared by OK and Apply. It leaves the flags standing; cmdApply_Click clears them afterwards,
// while OK closes the dialog.
void frmEditSettings::SetLumoraSettings() {
  Guard("frmEditSettings.SetLumoraSettings", [&] {
    clsMousePointer pointer;
    pointer.Hourglass();
    // Takes the key from the slider's table row, so saving and loading cannot use different names.
    auto write = [&](ui::Slider* F::*slider) {
      const SliderPart& p = PartOf(slider);
      SetRegistry(p.section, p.value, (this->*slider)->Value());
    };
    if (SaveChanged) {
      write(&F::sldSaveCompression);
      write(&F::sldSaveAsCompression);
      SetRegistry("Save", "Confirm", chkSaveConfirmation->Value());
      SetRegistry("Save", "Exit Confirm", chkSaveExitConfirmation->Value());
    }
    if (ZoomGroupChanged) {
      write(&F::sldZoomIncrement);
      // Kept in step with the stored setting. The value is unscaled: the slider at 3 gives 3.0
      // although its caption says 300%.
      ZoomWindowMagnification = double(sldZoomMag->Value());
      write(&F::sldZoomMag);
    }
    if (SharpenChanged) write(&F::sldSharpen);
    if (GammaChanged) write(&F::sldGamma);
    if (RedEyeChanged) {
      write(&F::sldRedEyeSaturation);
      write(&F::sldRedEyeColorRange);
    }
    if (AutoLevelChanged) {
      write(&F::sldAutoLevelLow);
      write(&F::sldAutoLevelHigh);
    }
    if (TouchUpChanged) {
      write(&F::sldTouchUpBrushSize);
      write(&F::sldTouchUpBrushOpacity);
    }
    // Without the boxes the stored ratio stays untouched. The numbers are written as text with "."
    // as the decimal point in any locale and without the sign blank: 5 becomes "5" and 0.5 becomes
    // ".5".
    if (CropChanged && mskCropWidth_ && mskCropHeight_) {
      // Each box on its own: one that cannot give its value keeps the stored one.
      IgnoreErrors([&] { SetRegistry("Crop", "Width", SignedText(mskCropWidth_->Get("Value").Number()).trimmed()); });
      IgnoreErrors(
          [&] { SetRegistry("Crop", "Height", SignedText(mskCropHeight_->Get("Value").Number()).trimmed()); });
    }
  });
}

void frmEditSettings::cmdOK_Click() {
  SetLumoraSettings();
  accept();
}

void frmEditSettings::cmdApply_Click() {
  SetLumoraSettings();
  Guard("frmEditSettings.cmdApply_Click", [&] {
    // A later OK or Apply then writes just the groups changed since this one.
    SaveChanged = SharpenChanged = GammaChanged = RedEyeChanged = false;
    AutoLevelChanged = ZoomGroupChanged = TouchUpChanged = CropChanged = false;
  });
}

// Writes none of the pending changes, but what an earlier Apply stored stays stored.
void frmEditSettings::cmdCancel_Click() { reject(); }

void frmEditSettings::done(int result) {
  // Every way out (OK, Cancel, Esc, the window closed) unloads the dialog once.
  if (!unloading_) {
    // Set before Form_Unload, so a second call of done skips it, and control events from here on
    // are ignored by the handlers.
    unloading_ = true;
    Form_Unload();
  }
  QDialog::done(result);
}

// Runs on Cancel as well, so the tab is remembered even when the settings are discarded. Form_Load
// reads this number the next time the dialog opens.
void frmEditSettings::Form_Unload() {
  Guard("frmEditSettings.Form_Unload",
        [&] { SetRegistry("Edit", "Last Settings Tab", int(int16_t(tabSettings->SelectedIndex()))); });
}

void frmEditSettings::Form_Activate() { ui::SetScreenMousePointer(ui::vbDefault); }

// Watches for the activation without consuming it: the event still goes to QDialog, which needs it
// for its own handling.
bool frmEditSettings::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Form_Activate();
  return QDialog::event(e);
}
