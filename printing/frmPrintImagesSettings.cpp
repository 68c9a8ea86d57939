// The settings frame of the print window: the four number boxes, the two colour pickers and the
// six check boxes, each storing its value in "Print Images" as it changes, so that the controls
// and the store agree after every handler (but for a box holding an empty or invalid entry, which
// is put back from the store when the focus leaves it).

#include <QGroupBox>
#include <QLabel>

#include "platform/component/ControlHost.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ColorPicker.h"
#include "platform/ui/Twips.h"
#include "printing/PrintSettingsBoxes.h"
#include "printing/PrintSettingsText.h"
#include "printing/frmPrintImages.h"
#include "shell/RuntimeError.h"
#include "shell/Rounding.h"
#include "shell/modRegistry.h"

namespace {

const QString kSection = QStringLiteral("Print Images");

QByteArray Label(int box, const char* event) {
  return QByteArray("frmPrintImages.") + printing::kBoxes[size_t(box)].name + "_" + event;
}

}  // namespace

// ==============================================================================================
// Making the controls

void frmPrintImages::ConnectSettingsControls() {
  std::unique_ptr<component::ControlHost>* boxes[4] = {&mskWidth, &mskHeight, &mskSpacing, &mskDuplicates};
  for (int i = 0; i < 4; ++i) {
    component::ControlHost* box = boxes[i]->get();
    box->On("GotFocus", [this, i](component::Variant*, int) { SelectBox(i); });
    box->On("Change", [this, i](component::Variant*, int) { StoreBox(i); });
    box->On("LostFocus", [this, i](component::Variant*, int) { RefillBox(i); });
  }
  connect(cpkPrintBackground, &ui::ColorPicker::BeforeShowColorDialog, this,
          [this](bool* b, uint32_t* c) { cpkPrintBackground_BeforeShowColorDialog(b, c); });
  connect(cpkPageBackground, &ui::ColorPicker::BeforeShowColorDialog, this,
          [this](bool* b, uint32_t* c) { cpkPageBackground_BeforeShowColorDialog(b, c); });
  connect(cpkPrintBackground, &ui::ColorPicker::Change, this, [this](uint32_t c) { cpkPrintBackground_Change(c); });
  connect(cpkPageBackground, &ui::ColorPicker::Change, this, [this](uint32_t c) { cpkPageBackground_Change(c); });
  connect(chkCenter, &ui::CheckBox::Click, this, [this] { chkCenter_Click(); });
  connect(chkRotateImageForBestFit, &ui::CheckBox::Click, this, [this] { chkRotateImageForBestFit_Click(); });
  connect(chkShowFilename, &ui::CheckBox::Click, this, [this] { chkShowFilename_Click(); });
  connect(chkFillToMargins, &ui::CheckBox::Click, this, [this] { chkFillToMargins_Click(); });
  connect(chkMaximizePrintsPerPage, &ui::CheckBox::Click, this, [this] { chkMaximizePrintsPerPage_Click(); });
  connect(chkOnePrintPerPage, &ui::CheckBox::Click, this, [this] { chkOnePrintPerPage_Click(); });
}

// ==============================================================================================
// The boxes

void frmPrintImages::SelectBox(int box) {
  Guard(Label(box, "GotFocus").constData(), [&] {
    component::ControlHost* b = BoxOf(box);
    b->Put("SelStart", component::Variant::Long(0));
    b->Put("SelLength", component::Variant::Long(int32_t(b->Get("Text").StringValue().trimmed().size())));
  });
}

void frmPrintImages::StoreBox(int box) {
  Guard(Label(box, "Change").constData(), [&] {
    if (!bActivated) return;
    // An empty or invalid entry has no value: nothing is stored then.
    try {
      const double value = BoxOf(box)->Get("Value").Number();
      SetRegistry(kSection, printing::kBoxes[size_t(box)].valueName, printing::StoredNumber(value));
    } catch (...) {
    }
    bSettingsChanged = true;
  });
}

void frmPrintImages::RefillBox(int box) {
  Guard(Label(box, "LostFocus").constData(), [&] {
    component::ControlHost* b = BoxOf(box);
    if (!b->Get("Text").StringValue().isEmpty()) return;
    const printing::BoxSpec& spec = printing::kBoxes[size_t(box)];
    const QString stored = GetRegistry(kSection, spec.valueName, QString(spec.defaultText), "String").toString();
    b->Put("Value", LeadingNumber(stored));
  });
}

void frmPrintImages::mskWidth_GotFocus() { SelectBox(0); }
void frmPrintImages::mskHeight_GotFocus() { SelectBox(1); }
void frmPrintImages::mskSpacing_GotFocus() { SelectBox(2); }
void frmPrintImages::mskDuplicates_GotFocus() { SelectBox(3); }
void frmPrintImages::mskWidth_Change() { StoreBox(0); }
void frmPrintImages::mskHeight_Change() { StoreBox(1); }
void frmPrintImages::mskSpacing_Change() { StoreBox(2); }
void frmPrintImages::mskDuplicates_Change() { StoreBox(3); }
void frmPrintImages::mskWidth_LostFocus() { RefillBox(0); }
void frmPrintImages::mskHeight_LostFocus() { RefillBox(1); }
void frmPrintImages::mskSpacing_LostFocus() { RefillBox(2); }
void frmPrintImages::mskDuplicates_LostFocus() { RefillBox(3); }

// ==============================================================================================
// The colour pickers

void frmPrintImages::cpkPrintBackground_BeforeShowColorDialog(bool* bFullOpen, uint32_t* lColor) {
  Guard("frmPrintImages.cpkPrintBackground_BeforeShowColorDialog", [&] {
    *bFullOpen = true;
    *lColor = cpkPrintBackground->PickedColor();
  });
}

void frmPrintImages::cpkPageBackground_BeforeShowColorDialog(bool* bFullOpen, uint32_t* lColor) {
  Guard("frmPrintImages.cpkPageBackground_BeforeShowColorDialog", [&] {
    *bFullOpen = true;
    *lColor = cpkPageBackground->PickedColor();
  });
}

// Colours are stored as the decimal text of the 32-bit value as the store reads it back (a
// system colour, top bit set, is negative), so that it reads back as the same colour.
void frmPrintImages::cpkPrintBackground_Change(uint32_t lColor) {
  Guard("frmPrintImages.cpkPrintBackground_Change", [&] {
    SetRegistry(kSection, "Print Background", QString::number(int32_t(lColor)));
    bSettingsChanged = true;
  });
}

void frmPrintImages::cpkPageBackground_Change(uint32_t lColor) {
  Guard("frmPrintImages.cpkPageBackground_Change", [&] {
    SetRegistry(kSection, "Page Background", QString::number(int32_t(lColor)));
    bSettingsChanged = true;
  });
}

// ==============================================================================================
// The check boxes

void frmPrintImages::StoreCheckBox(const char* label, ui::CheckBox* chk, const char* valueName) {
  Guard(label, [&] {
    SetRegistry(kSection, valueName, QString::number(RoundToInteger(chk->Value())));
    bSettingsChanged = true;
  });
}

void frmPrintImages::chkCenter_Click() { StoreCheckBox("frmPrintImages.chkCenter_Click", chkCenter, "Center"); }

void frmPrintImages::chkRotateImageForBestFit_Click() {
  StoreCheckBox("frmPrintImages.chkRotateImageForBestFit_Click", chkRotateImageForBestFit, "Rotate Image For Best Fit");
}

void frmPrintImages::chkShowFilename_Click() {
  StoreCheckBox("frmPrintImages.chkShowFilename_Click", chkShowFilename, "Show Filename");
}

void frmPrintImages::chkFillToMargins_Click() {
  Guard("frmPrintImages.chkFillToMargins_Click", [&] {
    SetRegistry(kSection, "Fill To Margins", QString::number(RoundToInteger(chkFillToMargins->Value())));
    bSettingsChanged = true;
    // The size boxes keep their values while Fill to Margins overrides them.
    const bool enabled = chkFillToMargins->Value() != ui::vbChecked;
    mskWidth->Put("Enabled", component::Variant::Bool(enabled));
    mskHeight->Put("Enabled", component::Variant::Bool(enabled));
  });
}

// Maximize Prints Per Page and One Print Per Page: at most one of the pair is checked; checking
// one greys the other if it was checked, and unchecking one brings a greyed other back. Setting
// the other box runs its own handler at once, which finds nothing more to change and stores the
// pair; the outer handler then stores the pair again, so the store always ends on the boxes.
void frmPrintImages::Interlock(const char* label, ui::CheckBox* clicked, const char* clickedName,
                               ui::CheckBox* other, const char* otherName) {
  Guard(label, [&] {
    if (!bActivated) return;
    if (clicked->Value() == ui::vbChecked) {
      if (other->Value() == ui::vbChecked) other->SetValue(ui::vbGrayed);
    } else if (other->Value() == ui::vbGrayed) {
      other->SetValue(ui::vbChecked);
    }
    SetRegistry(kSection, clickedName, QString::number(RoundToInteger(clicked->Value())));
    SetRegistry(kSection, otherName, QString::number(RoundToInteger(other->Value())));
    bSettingsChanged = true;
  });
}

void frmPrintImages::chkMaximizePrintsPerPage_Click() {
  Interlock("frmPrintImages.chkMaximizePrintsPerPage_Click", chkMaximizePrintsPerPage, "Maximize Prints Per Page",
            chkOnePrintPerPage, "One Print Per Page");
}

void frmPrintImages::chkOnePrintPerPage_Click() {
  Interlock("frmPrintImages.chkOnePrintPerPage_Click", chkOnePrintPerPage, "One Print Per Page",
            chkMaximizePrintsPerPage, "Maximize Prints Per Page");
}
