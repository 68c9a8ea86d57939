/*
 * Builds the print window and readies it afresh at each opening. The constructor creates the
 * controls; Opening then restores placement, settings and printer values from the store, shows the
 * window, loads the image list and runs the first preview. vspPreview holds the live printer
 * values: page setup changes them there, and both the store and the status bar are filled from it.
 * Two flags decide which events count: while bActivated is false, toolbar clicks are ignored and
 * sizes are not stored, and while entering_ is true, a close goes to the base class even if the
 * window is not yet visible.
 */
#include "printing/frmPrintImages.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <array>
#include <tuple>
#include <cmath>

#include "platform/component/ControlHost.h"
#include "platform/grid/SGGrid.h"
#include "platform/imaging/ImageView.h"
#include "platform/print/VSPrinter.h"
#include "platform/ui/DefaultButtons.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ColorPicker.h"
#include "platform/ui/ActiveSizer.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ThemeIcons.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Twips.h"
#include "platform/ui/WindowPlacement.h"
#include "printing/PrintSettingsBoxes.h"
#include "printing/PrintSettingsText.h"
#include "shell/IFavoriteTool.h"
#include "shell/RuntimeError.h"
#include "shell/Rounding.h"
#include "shell/clsMousePointer.h"
#include "shell/frmError.h"
#include "shell/modForms.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "platform/ui/Application.h"

namespace {

// The reads and writes of settings below share this section, so changing the text would cut the
// window off from the values already stored.
const QString kSection = QStringLiteral("Print Images");

// The Windows paper-size names, by code 1 to 68. The backslash sequences are four plain
// characters each, as the printer drivers name those papers.
const std::array<const char*, 68> kPaperNames = {
    "Letter 8 1/2 x 11 in",
    "Letter Small 8 1/2 x 11 in",
    "Tabloid 11 x 17 in",
    "Ledger 17 x 11 in",
    "Legal 8 1/2 x 14 in",
    "Statement 5 1/2 x 8 1/2 in",
    "Executive 7 1/4 x 10 1/2 in",
    "A3 297 x 420 mm",
    "A4 210 x 297 mm",
    "A4 Small 210 x 297 mm",
    "A5 148 x 210 mm",
    "B4 (JIS) 250 x 354",
    "B5 (JIS) 182 x 257 mm",
    "Folio 8 1/2 x 13 in",
    "Quarto 215 x 275 mm",
    "10x14 in",
    "11x17 in",
    "Note 8 1/2 x 11 in",
    "Envelope #9 3 7/8 x 8 7/8",
    "Envelope #10 4 1/8 x 9 1/2",
    "Envelope #11 4 1/2 x 10 3/8",
    "Envelope #12 4 \\276 x 11",
    "Envelope #14 5 x 11 1/2",
    "C size sheet",
    "D size sheet",
    "E size sheet",
    "Envelope DL 110 x 220mm",
    "Envelope C5 162 x 229 mm",
    "Envelope C3  324 x 458 mm",
    "Envelope C4  229 x 324 mm",
    "Envelope C6  114 x 162 mm",
    "Envelope C65 114 x 229 mm",
    "Envelope B4  250 x 353 mm",
    "Envelope B5  176 x 250 mm",
    "Envelope B6  176 x 125 mm",
    "Envelope 110 x 230 mm",
    "Envelope Monarch 3.875 x 7.5 in",
    "6 3/4 Envelope 3 5/8 x 6 1/2 in",
    "US Std Fanfold 14 7/8 x 11 in",
    "German Std Fanfold 8 1/2 x 12 in",
    "German Legal Fanfold 8 1/2 x 13 in",
    "B4 (ISO) 250 x 353 mm",
    "Japanese Postcard 100 x 148 mm",
    "9 x 11 in",
    "10 x 11 in",
    "15 x 11 in",
    "Envelope Invite 220 x 220 mm",
    "RESERVED",
    "RESERVED",
    "Letter Extra 9 \\275 x 12 in",
    "Legal Extra 9 \\275 x 15 in",
    "Tabloid Extra 11.69 x 18 in",
    "A4 Extra 9.27 x 12.69 in",
    "Letter Transverse 8 \\275 x 11 in",
    "A4 Transverse 210 x 297 mm",
    "Letter Extra Transverse 9\\275 x 12 in",
    "SuperA/SuperA/A4 227 x 356 mm",
    "SuperB/SuperB/A3 305 x 487 mm",
    "Letter Plus 8.5 x 12.69 in",
    "A4 Plus 210 x 330 mm",
    "A5 Transverse 148 x 210 mm",
    "B5 (JIS) Transverse 182 x 257 mm",
    "A3 Extra 322 x 445 mm",
    "A5 Extra 174 x 235 mm",
    "B5 (ISO) Extra 201 x 276 mm",
    "A2 420 x 594 mm",
    "A3 Transverse 297 x 420 mm",
    "A3 Extra Transverse 322 x 445 mm",
};

// A failing step of the printer settings is passed over without a message.
template <class F>
bool Quietly(F&& f) {
  // The catch takes any exception type. The result matters only to LoadPrinterSettings, which uses
  // it to learn whether the stored device was accepted; its other calls ignore it.
  try {
    f();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

// ==============================================================================================
// The window and its controls

frmPrintImages::frmPrintImages() : ToolWindow(9885, 7275, OnClose::Hide) {
  setObjectName("frmPrintImages");
  setWindowTitle("Lumora - Print Image(s)");
  setWindowFlag(Qt::WindowMinimizeButtonHint, false);
  setWindowFlag(Qt::Tool, false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  menuBar = new QMenuBar(this);
  layout->setMenuBar(menuBar);
  mnuTasksRoot = menuBar->addMenu("&Tasks");
  mnuPageSetup = mnuTasksRoot->addAction("Page Setup...");
  mnuPageSetup->setShortcut(QKeySequence(Qt::Key_F2));
  mnuTasksRoot->addSeparator();
  mnuPrint = mnuTasksRoot->addAction("Print...");
  mnuPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  mnuTasksRoot->addSeparator();
  mnuExit = mnuTasksRoot->addAction("Exit");
  mnuExit->setShortcut(QKeySequence(Qt::Key_F12));
  mnuFavoritesRoot = menuBar->addMenu("F&avorites");
  mnuAddCurrentSettings = mnuFavoritesRoot->addAction("Add Current Settings");
  mnuAddCurrentSettings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  mnuManage = mnuFavoritesRoot->addAction("Manage...");
  mnuManage->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  // The separator is the list's first entry and stays for the window's life. Opening therefore
  // takes a size below 2 to mean that no favorite has been added to the menu yet.
  mnuFavorites.push_back(mnuFavoritesRoot->addSeparator());
  connect(mnuPageSetup, &QAction::triggered, this, [this] { mnuPageSetup_Click(); });
  connect(mnuPrint, &QAction::triggered, this, [this] { mnuPrint_Click(); });
  connect(mnuAddCurrentSettings, &QAction::triggered, this, [this] { mnuAddCurrentSettings_Click(); });
  connect(mnuManage, &QAction::triggered, this, [this] { mnuManage_Click(); });
  connect(mnuExit, &QAction::triggered, this, [this] { mnuExit_Click(); });

  // The order counts: the rows in SetToolBar name these pictures by position, starting at 1, so
  // "starred" is 1 for ManageFavorites and "window-close" is 4 for Exit.
  imlTop = ui::ThemeIcons({{"starred", QStyle::SP_DirLinkIcon},
                           {"document-page-setup", QStyle::SP_FileDialogDetailedView},
                           {"document-print", QStyle::SP_FileIcon},
                           {"window-close", QStyle::SP_DialogCloseButton}});
  tolTop = new ui::Toolbar(this);
  layout->addWidget(tolTop);
  connect(tolTop, &ui::Toolbar::ButtonClick, this, [this](ui::ToolbarButton* b) { tolTop_ButtonClick(b); });

  ActiveSizerMain = new ui::ActiveSizer(this);
  layout->addWidget(ActiveSizerMain, 1);
  colLeft = new QWidget(ActiveSizerMain);
  auto* left = new QVBoxLayout(colLeft);
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(0);
  famSettings = new QGroupBox("Settings (Measurements in Inches)", colLeft);
  famSettings->setFixedSize(ui::TwipsToPixelsX(4393), ui::TwipsToPixelsY(3043));
  // The frame's places are laid out for a small dialog font.
  QFont small = famSettings->font();
  // Set before the frame's labels, boxes and buttons are created, so that they start from the
  // small font; the bold label below copies it and changes only the weight.
  small.setPointSizeF(7.5);
  famSettings->setFont(small);
  left->addWidget(famSettings);
  sggPrintImages = new grid::SGGrid(colLeft);
  sggPrintImages->setMinimumHeight(ui::TwipsToPixelsY(1200));
  left->addWidget(sggPrintImages, 1);
  vspPreview = new print::VSPrinter(ActiveSizerMain);
  ActiveSizerMain->addWidget(colLeft);
  ActiveSizerMain->addWidget(vspPreview);
  // Index 1 is vspPreview, the second widget added, so extra width goes to the preview while the
  // settings column keeps its own.
  ActiveSizerMain->setStretchFactor(1, 1);
  ActiveSizerMain->SetSplitterLayout(
      QStringLiteral("%1,%2").arg(ui::TwipsToPixelsX(4393)).arg(ui::TwipsToPixelsX(5113)));

  lblPagesGenerated = new QLabel("Page(s) Generated:", famSettings);
  QFont bold = lblPagesGenerated->font();
  bold.setBold(true);
  // The bold font has to be in place before the geometry is set, because the label's height comes
  // from its size hint.
  lblPagesGenerated->setFont(bold);
  // Wide enough for the count as it grows, up to the Preview button.
  lblPagesGenerated->setGeometry(ui::TwipsToPixelsX(240), ui::TwipsToPixelsY(2640), ui::TwipsToPixelsX(2820),
                                 lblPagesGenerated->sizeHint().height());
  cmdPreview = new QPushButton("Preview", famSettings);
  // The button starts at 3120 twips, 60 to the right of the label's end at 240 + 2820 = 3060. A
  // wider label would run under it.
  cmdPreview->setGeometry(ui::TwipsRect(3120, 2520, 1095, 375));
  // Enter in a size box, on a check box or on a colour runs Preview.
  ui::SetDefaultButton(this, cmdPreview);

  // Never shown: the loader of the prints of the preview and of the printing.
  ImgXPreview = new imaging::ImageView(this);
  ImgXPreview->setGeometry(ui::TwipsRect(9885 - 615 - 120, 0, 615, 615));
  ImgXPreview->setVisible(false);

  staStatus = new ui::StatusBar(this);
  layout->addWidget(staStatus);

  // These calls create the boxes, check boxes and pickers inside famSettings, so they have to run
  // before anything connects to those controls or reads them through BoxOf.
  MakeBoxes();
  MakeSettingsControls();
  ConnectSettingsControls();
  connect(sggPrintImages, &grid::SGGrid::MouseMove, this,
          [this](int b, int s, int x, int y) { sggPrintImages_MouseMove(b, s, x, y); });
  connect(sggPrintImages, &grid::SGGrid::MouseUp, this,
          [this](int b, int s, int x, int y) { sggPrintImages_MouseUp(b, s, x, y); });
  // Without tracking, Qt reports mouse moves over the frame only while a button is held. The event
  // filter installed next passes the moves on to famSettings_MouseMove.
  famSettings->setMouseTracking(true);
  famSettings->installEventFilter(this);
  connect(cmdPreview, &QPushButton::clicked, this, [this] { cmdPreview_Click(); });
  connect(vspPreview, &print::VSPrinter::AfterUserPage, this, [this] { vspPreview_AfterUserPage(); });
  connect(vspPreview, &print::VSPrinter::AfterUserZoom, this, [this] { vspPreview_AfterUserZoom(); });
  connect(vspPreview, &print::VSPrinter::Error, this, [this] { vspPreview_Error(); });
}

frmPrintImages::~frmPrintImages() = default;

void frmPrintImages::MakeBoxes() {
  // The members stand in the order of kBoxes: width, height, spacing, duplicates. BoxOf repeats
  // this order in its switch, so a change to the table has to be made in all three places.
  std::unique_ptr<component::ControlHost>* boxes[4] = {&mskWidth, &mskHeight, &mskSpacing, &mskDuplicates};
  for (size_t i = 0; i < printing::kBoxes.size(); ++i) {
    const printing::BoxSpec& spec = printing::kBoxes[i];
    std::unique_ptr<component::ControlHost> box =
        component::ControlHost::Create(QStringLiteral("Velmira.MaskedTextBox"), famSettings);
    // Mask and invalid-entry rule come from the table; the input format and font are the same for
    // all four boxes. Only the width box has rule 1, which keeps the focus on a bad entry.
    box->Load({{"InputFormat", component::Variant::Long(1)},
               {"Mask", component::Variant::String(spec.mask)},
               {"OnInvalidEntry", component::Variant::Long(spec.onInvalidEntry)},
               {"FontName", component::Variant::String("MS Sans Serif")},
               {"FontSize", component::Variant::Single(9.75f)}});
    box->Move(spec.left, spec.top, spec.width, 360);
    *boxes[i] = std::move(box);
  }

  auto label = [this](const QString& text, int leftTwips, int topTwips, bool boldText = false) {
    auto* l = new QLabel(text, famSettings);
    if (boldText) {
      QFont f = l->font();
      f.setBold(true);
      l->setFont(f);
    }
    // The label is moved but never sized: Qt gives such a child its size hint when it is first
    // shown, so the text fits whatever the font.
    l->move(ui::TwipsToPixelsX(leftTwips), ui::TwipsToPixelsY(topTwips));
    return l;
  };
  label("Print Size (Width x Height)", 240, 360);
  // Stands in the gap between the width box, which ends at 240 + 720 = 960 twips, and the height
  // box, which starts at 1440.
  label("X", 1080, 720, true);
  label("Spacing", 2520, 360);
  label("Duplicates", 3480, 360);
}

void frmPrintImages::MakeSettingsControls() {
  auto check = [this](const char* caption, int left, int top, int value) {
    auto* c = new ui::CheckBox(caption, famSettings);
    // Laid out for a smaller dialog font: a longer caption widens its box.
    ui::PlaceShowingCaption(c, ui::TwipsRect(left, top, 2175, 255));
    // This design value is what remains when LoadSettings meets a stored value that the check box
    // refuses.
    c->SetValue(value);
    return c;
  };
  chkFillToMargins = check("Fill to Margins", 240, 1080, 0);
  // The design value is 0, but LoadSettings falls back to 1 when nothing is stored, so on a first
  // opening the box is normally checked.
  chkMaximizePrintsPerPage = check("Maximize Prints Per Page", 240, 1320, 0);
  chkOnePrintPerPage = check("One Print Per Page", 240, 1560, 0);
  chkCenter = check("Center", 240, 1800, 1);
  chkRotateImageForBestFit = check("Rotate Image for Best Fit", 240, 2040, 1);
  chkShowFilename = check("Show Filename", 240, 2280, 0);

  // Builds a caption and its picker as a pair in the frame's right column, both at 2520 twips, in
  // line with the Spacing box. Only the picker is returned, as the caption is not needed again and
  // its parent owns it.
  auto picker = [this](const char* caption, int labelTop, int top) {
    auto* l = new QLabel(caption, famSettings);
    l->move(ui::TwipsToPixelsX(2520), ui::TwipsToPixelsY(labelTop));
    auto* p = new ui::ColorPicker(famSettings);
    p->setGeometry(ui::TwipsRect(2520, top, 1695, 315));
    QFont f = p->font();
    f.setPointSizeF(8.25);
    p->setFont(f);
    return p;
  };
  cpkPrintBackground = picker("Print Background Color", 1080, 1320);
  cpkPageBackground = picker("Page Background Color", 1680, 1920);
}

void frmPrintImages::SetTooltips() {
  // Opening calls this on each opening, after the controls have been made. The box tips come from
  // kBoxes by the same index that BoxOf uses, so tip and box cannot drift apart.
  for (int i = 0; i < 4; ++i) BoxOf(i)->Widget()->setToolTip(printing::kBoxes[size_t(i)].tooltip);
  cpkPrintBackground->setToolTip("The Background Color of the Prints");
  cpkPageBackground->setToolTip("The Background Color of the Page Less the Margins");
  chkFillToMargins->setToolTip(
      "Overrides the Print Size by Either Reducing or Stretching the Image(s) to Fit the Print Area");
  chkMaximizePrintsPerPage->setToolTip(
      "Automatically Flips the Print Size to Maximize the Number of Prints That Will Fit on Each Page");
  chkOnePrintPerPage->setToolTip("Allows Only One Print on Each Page");
  chkCenter->setToolTip("Centers the Group of Print(s) on the Page");
  chkRotateImageForBestFit->setToolTip("Automatically Flips the Image(s) to Best Fit the Print Size");
  chkShowFilename->setToolTip("Shows the Filename at the Bottom Center of Each Print");
  cmdPreview->setToolTip("Update Preview Pane");
}

// ==============================================================================================
// Opening

void frmPrintImages::Entry() {
  // A null result means that there is no window to ready, and nothing further is done.
  frmPrintImages* f = Open({"Print mode  ", "Print exited  "}, false);
  if (!f) return;
  f->entering_ = true;
  // Opening runs a preview and other long steps, during which the window may be destroyed. The
  // QPointer then turns null, and the flag is cleared only on a window that still exists.
  QPointer<frmPrintImages> form(f);
  f->OpeningSteps("frmPrintImages.Entry", [f] {
    ui::JobScope job(f);  // the first load is the window's own job: a close waits for it
    f->Opening();
  });
  if (form) form->entering_ = false;
}

// The order of the steps counts. bActivated is false from the start until the call of
// Form_Activate, so the moves and the state change in between reach Form_Resize without
// overwriting the stored size. The printer values have to be in vspPreview before the status bar
// is filled, and the image list has to be loaded before the preview is made.
void frmPrintImages::Opening() {
  // 1. Form-level state.
  bActivated = false;
  bSettingsChanged = false;
  sLinkRowId.clear();
  sLinkColumnKey.clear();
  dCenterOffsetX = 0;
  dCenterOffsetY = 0;
  TemplatePages.clear();

  // 3 to 6. Placement: the stored rectangle, or 90 % of the screen; then the client size that
  // leaves, centred.
  const double sw = ui::ScreenWidthTwips(), sh = ui::ScreenHeightTwips();
  // Each value is looked up on its own, so a store that holds only some of the four mixes them
  // with computed defaults.
  auto get = [](const char* name, double def) { return GetRegistry(kSection, name, def, "Long").toDouble(); };
  MoveTwips(get("Left", 0), get("Top", 0), get("Width", 0.9 * sw), get("Height", 0.9 * sh));
  // The client size is known only after the first move, hence two moves. On a screen 28800 twips
  // wide with nothing stored, the first frame is 25920 wide; if its borders take 240, cw is 25680
  // and the left edge becomes (28800 - 25680) / 2 = 1560. With all four values stored, both moves
  // are the same.
  const double cw = ScaleWidthTwips(), ch = ScaleHeightTwips();
  MoveTwips(get("Left", (sw - cw) / 2), get("Top", (sh - ch) / 2), get("Width", cw), get("Height", ch));
  // A stored position can lie outside the screens now in use, so this check follows the final
  // move.
  ui::KeepTitleBarOnScreen(*this);
  SetWindowState(RoundToLong(get("Window State", 0)));

  // 7, 8.
  SetToolBar();
  SetStatusBar();
  ActiveSizerMain->SizerOptionA = 5;

  // 9. The preview control's display settings.
  print::VSPrinter* v = vspPreview;
  v->PreviewOptionA = 1;
  v->PreviewOptionB = QString();
  v->PreviewOptionC = false;
  v->PreviewOptionD = true;
  v->PreviewOptionE = false;
  v->PreviewOptionF = true;
  v->PreviewOptionG = 1;
  v->PreviewOptionH = 1;
  v->PreviewOptionI = 1;
  v->DrawStyle = 4;
  v->PreviewOptionJ = ui::SysColorHighlight;
  v->PreviewOptionK = 0;
  v->PreviewOptionL = 1;
  v->PreviewOptionM = 0;
  v->FillColor = 0xFFFFFF;
  v->PreviewOptionN = 1;
  v->PreviewOptionO = false;
  v->PreviewOptionP = 0;
  v->PreviewOptionQ = 4;
  v->setToolTip(QString());
  v->PreviewOptionR = 11.0f;
  v->PreviewOptionS = false;
  v->PreviewOptionT = false;

  // 10. The hidden loader.
  imaging::ImageView* t = ImgXPreview;
  t->setVisible(false);
  t->SetBackColor(0x80000010);  // the button-shadow system colour
  t->SetBorderStyle(0);
  t->SetDisplayOption('G', 0);
  t->SetDisplayOption('B', 0);
  t->SetDisplayOption('C', 1);
  t->SetAutoZoom(true);
  t->SetCenterImage(true);
  t->SetDisplayOption('D', 0);
  t->setFocusPolicy(Qt::NoFocus);
  t->SetDisplayOption('A', 0);
  t->SetProgressEvents(false);
  t->SetDisplayOption('E', 1);
  t->SetDisplayOption('F', 1);
  t->SetUndoLevels(0);

  // 11. The colour pickers.
  for (ui::ColorPicker* p : {cpkPrintBackground, cpkPageBackground}) p->SetOtherButtonCaption("Other...");

  // 12, 13, 14.
  LoadSettings();
  // Has to come before UpdateStatusBar, which reads printer, paper, page size and margins back
  // from vspPreview and not from the store.
  LoadPrinterSettings();
  vspPreview->SetZoomMode(RoundToLong(get("Zoom Mode", 3)));

  // 15.
  UpdateStatusBar();

  // 16. The favorites menu lasts while the window does.
  if (mnuFavorites.size() < 2) RestoreFavorites();

  // 17, 18.
  AddPrintImagesColumns();
  SetTooltips();

  // 19. Shown modeless over the main window, and active.
  modForms::ShowOwnedByMain(this);
  // Called directly because event() passes over window activation while entering_ is set. From
  // here on toolbar clicks are accepted and size changes are stored.
  Form_Activate();

  // 20.
  LoadPrintImagesList();

  // 21. The window always opens with a current preview.
  cmdPreview_Click();
}

void frmPrintImages::LoadSettings() {
  // The boxes: a stored number a box refuses (a hand-edited or older store) is reported, and
  // the box takes its default instead, so that no later opening fails on it.
  for (int i = 0; i < 4; ++i) {
    const printing::BoxSpec& spec = printing::kBoxes[size_t(i)];
    component::ControlHost* box = BoxOf(i);
    const QString stored = GetRegistry(kSection, spec.valueName, QString(spec.defaultText), "String").toString();
    // Guard's result tells whether the box took the value, and only after a failure is the default
    // put in. Each box has its own Guard, so one bad entry does not keep the others from loading.
    if (!Guard("frmPrintImages.Entry", [&] { box->Put("Value", LeadingNumber(stored)); }))
      box->Put("Value", LeadingNumber(spec.defaultText));
  }

  // The pickers and the check boxes; a stored value a control refuses is reported like a box's,
  // and the control keeps its design value.
  const std::pair<ui::ColorPicker*, const char*> pickers[] = {{cpkPrintBackground, "Print Background"},
                                                              {cpkPageBackground, "Page Background"}};
  for (const auto& [picker, name] : pickers) {
    Guard("frmPrintImages.Entry", [&] {
      // The cast keeps the bits of a negative stored number: -2147483633 becomes 0x8000000F, the
      // form of a system colour. The fallback 0xFFFFFF is white.
      picker->SetPickedColor(uint32_t(RoundToLong(GetRegistry(kSection, name, 0xFFFFFF, "Long").toDouble())));
    });
  }
  // The third value is used when nothing is stored. The names are the keys in the store, and their
  // spelling has to stay as it is for existing settings to be found.
  const std::tuple<ui::CheckBox*, const char*, int> checks[] = {
      {chkFillToMargins, "Fill to Margins", 0},
      {chkMaximizePrintsPerPage, "Maximize Prints Per Page", 1},
      {chkOnePrintPerPage, "One Print Per Page", 0},
      {chkCenter, "Center", 1},
      {chkRotateImageForBestFit, "Rotate Image For Best Fit", 1},
      {chkShowFilename, "Show Filename", 0},
  };
  for (const auto& [chk, name, def] : checks) {
    // One Guard for each check box, so that a refused value stops neither the rest of the loop nor
    // the opening.
    Guard("frmPrintImages.Entry",
          [&] { chk->SetValue(RoundToInteger(GetRegistry(kSection, name, def, "Long").toDouble())); });
  }
}

// Takes an index in the order of kBoxes. Any number outside 0 to 2 gives the duplicates box, so
// callers have to stay within 0 to 3. The pointer is only lent; the window's unique_ptr members
// keep ownership.
component::ControlHost* frmPrintImages::BoxOf(int box) const {
  switch (box) {
    case 0: return mskWidth.get();
    case 1: return mskHeight.get();
    case 2: return mskSpacing.get();
    default: return mskDuplicates.get();
  }
}

void frmPrintImages::LoadPrinterSettings() {
  // Every failing step here is passed over without a message: the control keeps its own value.
  auto number = [](const char* name, double def) { return GetRegistry(kSection, name, def, "Long").toDouble(); };
  // The device is tried before anything else: if it is refused, none of the other stored values is
  // applied, as they belonged to that printer.
  const QString device = GetRegistry(kSection, "Device", QString(), "String").toString();
  if (!Quietly([&] { vspPreview->SetDeviceName(device); })) {
    // The stored printer is gone: the default one, whose values replace the stored ones.
    Quietly([&] { vspPreview->SetDeviceName(QString()); });
    // Stores what vspPreview now reports, so the next opening finds the replacement printer and
    // does not come through this branch for the old name again.
    SavePrinterSettings();
    return;
  }
  // Each value has its own Quietly, so a paper size that the printer refuses does not stop the
  // margins from being set. The fallbacks match the texts further down: orientation 0 is Portrait,
  // paper size 1 is Letter, print quality -4 is High and color mode 2 is Color.
  Quietly([&] { vspPreview->SetPageOrientation(RoundToLong(number("Orientation", 0))); });
  Quietly([&] { vspPreview->SetPaperSize(RoundToLong(number("Paper Size", 1))); });
  Quietly([&] { vspPreview->SetPrintQuality(RoundToLong(number("Print Quality", -4))); });
  Quietly([&] { vspPreview->SetColorMode(RoundToLong(number("Color Mode", 2))); });
  Quietly([&] { vspPreview->SetCopyCount(RoundToInteger(number("Copies", 1))); });
  // Margins are in twips, 1440 to the inch, so each falls back to one inch.
  Quietly([&] { vspPreview->SetMarginLeft(number("Margin Left", 1440)); });
  Quietly([&] { vspPreview->SetMarginRight(number("Margin Right", 1440)); });
  Quietly([&] { vspPreview->SetMarginTop(number("Margin Top", 1440)); });
  Quietly([&] { vspPreview->SetMarginBottom(number("Margin Bottom", 1440)); });
}

// ==============================================================================================
// Toolbar and status bar

void frmPrintImages::SetToolBar() {
  Guard("frmPrintImages.SetToolBar", [&] {
    tolTop->AllowCustomize = false;
    tolTop->SetImageList(&imlTop);
    // SetToolBar runs at each opening of a window that stays loaded, so without Clear the rows
    // would be added again each time.
    tolTop->Clear();
    // The second value of a row is its key, which tolTop_ButtonClick compares letter by letter; a
    // renamed key has to be changed there too. The third is the picture's position in imlTop.
    tolTop->AddRows({{4, "", 0, ""},
                     {0, "ManageFavorites", 1, "Manage Favorites..."},
                     {4, "", 0, ""},
                     {0, "PageSetup", 2, "Page Setup..."},
                     {3, "", 0, ""},
                     {0, "Print", 3, "Print..."},
                     {3, "", 0, ""},
                     {0, "Exit", 4, "Exit"}});
  });
}

void frmPrintImages::SetStatusBar() {
  Guard("frmPrintImages.SetStatusBar", [&] {
    // The panels are rebuilt at each opening, so the old ones have to go first. UpdateStatusBar
    // finds them by the keys listed here and has to run after this method.
    staStatus->ClearPanels();
    const std::pair<const char*, const char*> panels[] = {
        {"Printer", "Printer"},
        {"Orientation", "Orientation"},
        {"Paper Size", "Paper Size"},
        {"Page Size", "Page Size (W x H)"},
        {"Print Area", "Print Area (W x H)"},
        {"Margins", "Margins (Left, Right, Top, Bottom)"},
        {"Status", "Status"},
    };
    for (const auto& [key, tip] : panels) {
      ui::StatusPanel* p = staStatus->AddPanel(key);
      p->SetToolTipText(tip);
      p->SetMinWidth(100);
      // The key is wrapped in a QString so that the text is compared; two char pointers would
      // compare by address.
      p->SetAutoSize(QString(key) == "Status" ? 1 : 2);
    }
    staStatus->SetPanelText("Status", "Ready  ");
  });
}

// Shows the printer values as vspPreview holds them now. It has to be called after each change to
// them, as LoadPrinterSettings and the page setup dialog make; nothing here updates the panels by
// itself.
void frmPrintImages::UpdateStatusBar() {
  Guard("frmPrintImages.UpdateStatusBar", [&] {
    const print::VSPrinter* v = vspPreview;
    const QString inch = QStringLiteral("\"");
    staStatus->SetPanelText("Printer", v->DeviceName() + "  ");
    staStatus->SetPanelText("Orientation", GetOrientation(RoundToInteger(v->PageOrientation())) + "  ");
    staStatus->SetPanelText("Paper Size", GetPaperSize(RoundToInteger(v->PaperSize())) + "  ");
    staStatus->SetPanelText("Page Size",
                            ToInches(v->PageWidth()) + inch + " x " + ToInches(v->PageHeight()) + inch + "  ");
    // The print area is the page less its margins. A Letter page of 12240 x 15840 twips with 1440
    // on each side leaves 9360 x 12960, which is 6.5 x 9 inches.
    staStatus->SetPanelText("Print Area", ToInches(v->PageWidth() - v->MarginLeft() - v->MarginRight()) + inch +
                                              " x " +
                                              ToInches(v->PageHeight() - v->MarginTop() - v->MarginBottom()) +
                                              inch + "  ");
    staStatus->SetPanelText("Margins", ToInches(v->MarginLeft()) + inch + ", " + ToInches(v->MarginRight()) + inch +
                                           ", " + ToInches(v->MarginTop()) + inch + ", " +
                                           ToInches(v->MarginBottom()) + inch + "  ");
  });
}

void frmPrintImages::tolTop_ButtonClick(ui::ToolbarButton* Button) {
  // Clicks that arrive while the window is still opening, or after Form_Unload, are dropped.
  if (!bActivated || !Button) return;
  clsMousePointer pointer;
  Guard("frmPrintImages.tolTop_ButtonClick", [&] {
    pointer.Hourglass();
    const QString key = Button->Key();
    // Runs the same handlers as the menu, so button and menu entry cannot behave differently. An
    // unknown or empty key matches no branch and does nothing.
    if (key == "PageSetup") mnuPageSetup_Click();
    else if (key == "Print") mnuPrint_Click();
    else if (key == "ManageFavorites") mnuManage_Click();
    else if (key == "Exit") mnuExit_Click();
  });
}

void frmPrintImages::mnuExit_Click() {
  // Goes through closeEvent like the window's own close button, so a visible window is hidden and
  // stays loaded.
  Guard("frmPrintImages.mnuExit_Click", [&] { close(); });
}

// ==============================================================================================
// Page setup and the printer values

void frmPrintImages::mnuPageSetup_Click() {
  Guard("frmPrintImages.mnuPageSetup_Click", [&] {
    staStatus->SetPanelText("Status", "Page setup  ");
    // A result of 0 means the dialog was cancelled, and then store, panels and preview stay as
    // they were. Otherwise the new values are already in vspPreview, from where the calls below
    // take them.
    if (vspPreview->PrinterDialog(1) != 0) {
      SavePrinterSettings();
      UpdateStatusBar();
      cmdPreview_Click();
      // Written after the preview has run, so that this text is the one left in the panel.
      staStatus->SetPanelText("Status", "Page setup complete  ");
    } else {
      staStatus->SetPanelText("Status", "Page setup cancelled  ");
    }
  });
}

// The counterpart of LoadPrinterSettings, with the same names in the store: a name changed in one
// has to be changed in the other. All writes share one Guard, so an error in one leaves the values
// after it as they were stored before.
void frmPrintImages::SavePrinterSettings() {
  Guard("frmPrintImages.SavePrinterSettings", [&] {
    const print::VSPrinter* v = vspPreview;
    SetRegistry(kSection, "Device", v->DeviceName());
    SetRegistry(kSection, "Orientation", RoundToLong(v->PageOrientation()));
    SetRegistry(kSection, "Paper Size", RoundToLong(v->PaperSize()));
    SetRegistry(kSection, "Print Quality", RoundToLong(v->PrintQuality()));
    SetRegistry(kSection, "Color Mode", RoundToLong(v->ColorMode()));
    SetRegistry(kSection, "Copies", int(RoundToInteger(v->CopyCount())));
    // Margins can have a fraction of a twip, which StoredNumber keeps, while the codes above are
    // rounded to whole numbers.
    SetRegistry(kSection, "Margin Left", printing::StoredNumber(v->MarginLeft()));
    SetRegistry(kSection, "Margin Right", printing::StoredNumber(v->MarginRight()));
    SetRegistry(kSection, "Margin Top", printing::StoredNumber(v->MarginTop()));
    SetRegistry(kSection, "Margin Bottom", printing::StoredNumber(v->MarginBottom()));
  });
}

// Only 1 reads as Landscape; 0 and any other value read as Portrait.
QString frmPrintImages::GetOrientation(int16_t iPrinterValue) {
  return iPrinterValue == 1 ? QStringLiteral("Landscape") : QStringLiteral("Portrait");
}

QString frmPrintImages::GetPaperSize(int16_t iPrinterValue) {
  // The table covers codes 1 to 68. Zero, negative codes and the drivers' own larger ones have no
  // entry, and without this check they would index outside the array.
  if (iPrinterValue < 1 || iPrinterValue > int(kPaperNames.size())) return QStringLiteral("Custom");
  // Codes start at 1 and the array at 0: code 9 reads entry 8, "A4 210 x 297 mm".
  return QString::fromLatin1(kPaperNames[size_t(iPrinterValue - 1)]);
}

QString frmPrintImages::GetPrintQuality(int16_t iPrinterValue) {
  // The named levels are negative codes. A positive value, which Windows drivers use for a
  // resolution such as 600, ends as "Other".
  switch (iPrinterValue) {
    case -4: return QStringLiteral("High");
    case -3: return QStringLiteral("Medium");
    case -2: return QStringLiteral("Low");
    case -1: return QStringLiteral("Draft");
    default: return QStringLiteral("Other");
  }
}

QString frmPrintImages::GetColorMode(int16_t iPrinterValue) {
  // Every code but 2 reads as Monochrome, unknown ones included.
  return iPrinterValue == 2 ? QStringLiteral("Color") : QStringLiteral("Monochrome");
}

// Accepts twips as text or as a number. When the value cannot be converted, the error is handled
// by this method's own Guard and the result stays empty, so a caller such as UpdateStatusBar can
// still fill its remaining panels.
QString frmPrintImages::ToInches(const QVariant& vTwips) {
  QString result;
  Guard("frmPrintImages.ToInches", [&] {
    double twips = 0;
    if (vTwips.typeId() == QMetaType::QString) {
      const QString text = vTwips.toString();
      if (!IsNumericText(text)) RaiseError(errTypeMismatch);
      twips = LeadingNumber(text);
    } else {
      bool ok = false;
      twips = vTwips.toDouble(&ok);
      if (!ok) RaiseError(errTypeMismatch);
    }
    // Infinity and NaN pass both conversions above but have no length in inches, so they stop
    // here.
    if (!std::isfinite(twips)) RaiseError(errOverflow);
    result = PageTemplate::ToInchesText(twips);
  });
  return result;
}

// ==============================================================================================
// Life of the window

void frmPrintImages::Form_Activate() {
  // Reached from Opening and later from event() at each activation. Besides setting the flag it
  // takes one cursor off Qt's override stack, which does nothing when the stack is empty.
  Guard("frmPrintImages.Form_Activate", [&] {
    bActivated = true;
    QApplication::restoreOverrideCursor();
  });
}

void frmPrintImages::Form_Resize() {
  Guard("frmPrintImages.Form_Resize", [&] {
    // Any state other than 0 is skipped, so that a maximized size does not replace the normal one
    // that the next opening needs.
    if (!bActivated || WindowState() != 0) return;
    // The detour through float rounds to single precision: 9885.1 is stored as 9885.099609375.
    // Form_Unload treats the position the same way.
    SetRegistry(kSection, "Width", double(float(WidthTwips())));
    SetRegistry(kSection, "Height", double(float(HeightTwips())));
  });
}

void frmPrintImages::Form_Unload() {
  // Cleared first, so that size changes during the closing no longer reach the store.
  bActivated = false;
  const int state = WindowState();
  SetRegistry(kSection, "Window State", state);
  // The position is stored here, and only in the normal state. The size is missing because
  // Form_Resize has stored it at each change.
  if (state == 0) {
    SetRegistry(kSection, "Left", double(float(LeftTwips())));
    SetRegistry(kSection, "Top", double(float(TopTwips())));
  }
  CancelRequested = false;
  // Only a window still on screen empties its preview and loader. When closeEvent calls this for a
  // hidden window, the clearing is skipped.
  if (isVisible()) {
    vspPreview->ClearDocument();
    ImgXPreview->Eraser().ClearImage(QString());
  }
}

void frmPrintImages::closeEvent(QCloseEvent* event) {
  // entering_ is tested as well because the window is not yet visible during the first steps of
  // Opening; without it, a close at that moment would be taken for the end of the program.
  if (isVisible() || entering_) {
    // Closed by the user: it hides and stays loaded (the base gives the main window back).
    ToolWindow::closeEvent(event);
    return;
  }
  // Closed while hidden: the program ends, and the window really unloads.
  Guard("frmPrintImages.Form_Unload", [&] { Form_Unload(); });
  // Has a Guard of its own, so that an error while storing the placement does not keep tool mode
  // from being left or the close from being accepted.
  Guard("frmPrintImages.Form_Unload", [&] { modForms::ExitToolMode("Print exited  "); });
  event->accept();
  Unloaded();
}

bool frmPrintImages::event(QEvent* e) {
  // While entering_ is set, activation is left to Opening, which calls Form_Activate itself once
  // the window is set up. The event goes on to the base class in either case.
  if (e->type() == QEvent::WindowActivate && isVisible() && !entering_) Form_Activate();
  return ToolWindow::event(e);
}

bool frmPrintImages::eventFilter(QObject* watched, QEvent* e) {
  // Only watches: the event is passed on below and reaches the frame as usual. The handler gets
  // the held buttons, 0 for the shift state, and the position inside the frame in whole pixels.
  if (watched == famSettings && e->type() == QEvent::MouseMove) {
    auto* m = static_cast<QMouseEvent*>(e);
    famSettings_MouseMove(int(m->buttons()), 0, int(m->position().x()), int(m->position().y()));
  }
  return ToolWindow::eventFilter(watched, e);
}

void frmPrintImages::resizeEvent(QResizeEvent* e) {
  // The base class handles the new size first; Form_Resize then decides whether it is stored, and
  // ignores the calls that come while the window is being built or placed.
  ToolWindow::resizeEvent(e);
  Form_Resize();
}

// ==============================================================================================
// Placement

double frmPrintImages::LeftTwips() const { return ui::FrameLeftTwips(*this); }
double frmPrintImages::TopTwips() const { return ui::FrameTopTwips(*this); }
double frmPrintImages::WidthTwips() const { return ui::FrameWidthTwips(*this); }
double frmPrintImages::HeightTwips() const { return ui::FrameHeightTwips(*this); }
// The client area, without title bar and borders, unlike the four frame measures above. Opening
// uses it to work out the centred default placement.
double frmPrintImages::ScaleWidthTwips() const { return ui::ClientWidthTwips(*this); }
double frmPrintImages::ScaleHeightTwips() const { return ui::ClientHeightTwips(*this); }

// Takes frame measures, the same ones that LeftTwips, TopTwips, WidthTwips and HeightTwips return,
// so a stored rectangle puts the window back where it was.
void frmPrintImages::MoveTwips(double left, double top, double width, double height) {
  ui::MoveFrameTwips(*this, left, top, width, height);
}

// State 0 is the one in which Form_Resize and Form_Unload store size and position; SetWindowState
// takes the same codes.
int frmPrintImages::WindowState() const { return ui::WindowStateCode(*this); }

void frmPrintImages::SetWindowState(int state) { ui::SetWindowStateCode(*this, state); }
