/*
 * Builds the window where published copies are set up, restores its settings and writes each
 * change back to the registry section "Publish". Entry starts the header reads, opens the window,
 * runs Load and then lists the files. The constructor only creates and wires the controls; Load
 * places the window, fills the toolbar and restores the values. After that a control's change
 * signal leads to a *_Change handler that stores the value, and the destination and suffix
 * handlers also re-apply the rule that enables Publish. FormActivated separates the opening phase
 * from use: until the window is first activated, resizes are not stored and toolbar clicks are
 * ignored.
 */
#include "publish/frmPublish.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "platform/grid/SGGrid.h"
#include "platform/ui/ActiveLink.h"
#include "platform/ui/ActiveSizer.h"
#include "platform/ui/ColorPicker.h"
#include "platform/ui/PlainTextBox.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Slider.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ThemeIcons.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Twips.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/UiService.h"
#include "publish/PublishRules.h"
#include "shell/Command.h"
#include "shell/IgnoreErrors.h"
#include "shell/RuntimeError.h"
#include "shell/modForms.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "shell/modViewsListGrids.h"
#include "platform/ui/Application.h"

using publishrules::Slider;

namespace {

// Loading and storing share this section, and each setting is found by its name alone. A name
// changed in LoadSettings but not in the matching handler makes the control come back with its
// default.
const QString kSection = QStringLiteral("Publish");
// A text for display, not a path: SetTooltips shows it on the Background link when no image is
// stored.
const QString kNoBackground = QStringLiteral("Background Image Not Defined");

// The toolbar's three pictures: favorites, publish (pages for the web) and exit, from the icon
// theme as in every other window.
QVector<QIcon> MakePictures() {
  // The order matters: SetToolBar refers to these icons by position, counted from 1.
  return ui::ThemeIcons({{"starred", QStyle::SP_DirLinkIcon},
                         {"web-browser", QStyle::SP_DriveNetIcon},
                         {"window-close", QStyle::SP_DialogCloseButton}});
}

ui::ActiveLink* MakeLink(QWidget* parent, const QString& caption) {
  auto* link = new ui::ActiveLink(parent);
  QFont f(QStringLiteral("MS Sans Serif"));
  f.setPointSizeF(8.25);
  f.setUnderline(true);
  link->setFont(f);
  link->SetCaption(caption);
  return link;
}

// The value comes back as a double, so twips with fractions survive. Callers that need an integer
// pass the result through WholeNumber.
double Long(const QString& name, double defaultValue) {
  return GetRegistry(kSection, name, defaultValue, QStringLiteral("Long")).toDouble();
}

QString Text(const QString& name, const QString& defaultValue) {
  return GetRegistry(kSection, name, defaultValue, QStringLiteral("String")).toString();
}

// Rounds a registry number to an integer without overflow. NaN, which is unequal to itself, gives
// 0, and values beyond 9.0e18 either way stop at that bound, just inside the range of long long,
// because llround has no defined result outside it. Halves round away from zero: 2.5 gives 3 and
// -2.5 gives -3.
long long WholeNumber(double value) {
  if (!(value == value)) return 0;
  if (value > 9.0e18) return 9000000000000000000LL;
  if (value < -9.0e18) return -9000000000000000000LL;
  return llround(value);
}

}  // namespace

frmPublish::frmPublish() : ToolWindow(9885, 7275) {
  setWindowTitle(AppTitle() + QStringLiteral(" - Publish"));
  // These flags replace the default set. No minimize button is asked for, so the title bar offers
  // maximize and close.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  // BuildControls has to come first: it creates mnuBar, to which BuildMenus adds its menus.
  BuildControls();
  BuildMenus();
}


void frmPublish::BuildControls() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  mnuBar = new QMenuBar(this);
  outer->setMenuBar(mnuBar);
  tolTop = new ui::Toolbar(this);
  outer->addWidget(tolTop);
  ActiveSizerMain = new ui::ActiveSizer(this);
  outer->addWidget(ActiveSizerMain, 1);
  staStatus = new ui::StatusBar(this);
  outer->addWidget(staStatus);

  famSettings = new QGroupBox(QStringLiteral("Settings"), ActiveSizerMain);
  // Without tracking, Qt reports mouse moves only while a button is held. famSettings_MouseMove
  // needs the plain moves too, to clear the grid's link highlight once the pointer is over the
  // frame.
  famSettings->setMouseTracking(true);
  famSettings->installEventFilter(this);
  auto* g = new QGridLayout(famSettings);
  int row = 0;
  urlDestinationDirectory = MakeLink(famSettings, QStringLiteral("Destination Directory"));
  urlExplore = MakeLink(famSettings, QStringLiteral("Explore"));
  g->addWidget(urlDestinationDirectory, row, 0, Qt::AlignLeft);
  g->addWidget(urlExplore, row++, 1, Qt::AlignRight);
  txtDestinationDirectory = new ui::PlainTextBox(famSettings);
  txtDestinationDirectory->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtDestinationDirectory->setTabChangesFocus(true);
  // Room for three lines of text plus 12 pixels for the borders: with a line spacing of 13 the box
  // is 51 pixels high.
  txtDestinationDirectory->setFixedHeight(txtDestinationDirectory->fontMetrics().lineSpacing() * 3 + 12);
  txtDestinationDirectory->installEventFilter(this);
  g->addWidget(txtDestinationDirectory, row++, 0, 1, 2);
  lblFilenameSuffix = new QLabel(QStringLiteral("Filename Suffix (Required)"), famSettings);
  g->addWidget(lblFilenameSuffix, row++, 0, 1, 2);
  txtFilenameSuffix = new QLineEdit(QStringLiteral("_Pub"), famSettings);
  txtFilenameSuffix->installEventFilter(this);
  g->addWidget(txtFilenameSuffix, row++, 0, 1, 2);

  // Creates a label and the slider below it, and hands both back through the pointer references.
  // The label goes into grid row `at` and the slider into `at + 1`, so each pair of calls for
  // columns 0 and 1 is followed by row += 2. The parameter type Slider is the enum from
  // publishrules; the widget is ui::Slider.
  auto slider = [&](QLabel*& label, ui::Slider*& s, const QString& caption, Slider kind, int column, int at) {
    label = new QLabel(caption, famSettings);
    label->setTextFormat(Qt::PlainText);
    s = new ui::Slider(famSettings);
    // The range comes from the same rules and the same kind that LoadSettings uses to clamp stored
    // values.
    const publishrules::SliderRange r = publishrules::RangeOf(kind);
    s->SetMax(r.maximum);  // every maximum lies above the slider's first range
    s->SetMin(r.minimum);
    s->SetSmallChange(r.step);
    s->SetLargeChange(r.step);
    s->SetTickFrequency(r.tickEvery);
    g->addWidget(label, at, column);
    g->addWidget(s, at + 1, column);
  };
  slider(lblSize, sldSize, QStringLiteral("Size"), Slider::Size, 0, row);
  slider(lblCompression, sldCompression, QStringLiteral("Compression"), Slider::Compression, 1, row);
  row += 2;
  slider(lblSharpen, sldSharpen, QStringLiteral("Sharpen"), Slider::Sharpen, 0, row);
  slider(lblGamma, sldGamma, QStringLiteral("Gamma"), Slider::Gamma, 1, row);
  row += 2;
  auto* rule = new QFrame(famSettings);
  rule->setFrameShape(QFrame::HLine);
  rule->setStyleSheet(QStringLiteral("color: #808080; border-top: 1px dashed #808080;"));
  g->addWidget(rule, row++, 0, 1, 2);

  chkCreateWebPages = new QCheckBox(QStringLiteral("Create Web Pages"), famSettings);
  g->addWidget(chkCreateWebPages, row, 0);
  auto* links = new QHBoxLayout;
  urlUpdate = MakeLink(famSettings, QStringLiteral("Update"));
  urlView = MakeLink(famSettings, QStringLiteral("View"));
  links->addStretch(1);
  links->addWidget(urlUpdate);
  links->addSpacing(12);
  links->addWidget(urlView);
  g->addLayout(links, row++, 1);

  lblIndexPageTitle = new QLabel(QStringLiteral("Index Page Title"), famSettings);
  txtIndexPageTitle = new QLineEdit(famSettings);
  txtIndexPageTitle->installEventFilter(this);
  lblText = new QLabel(QStringLiteral("Text"), famSettings);
  cpkText = new ui::ColorPicker(famSettings);
  urlBackground = MakeLink(famSettings, QStringLiteral("Background"));
  cpkBackground = new ui::ColorPicker(famSettings);
  g->addWidget(lblIndexPageTitle, row, 0);
  auto* colours = new QGridLayout;
  colours->addWidget(lblText, 0, 0);
  colours->addWidget(urlBackground, 0, 1);
  colours->addWidget(cpkText, 1, 0);
  colours->addWidget(cpkBackground, 1, 1);
  // Spans two rows, beside the title label and the title box, which is why row advances by 2
  // afterwards.
  g->addLayout(colours, row, 1, 2, 1);
  g->addWidget(txtIndexPageTitle, row + 1, 0);
  row += 2;
  slider(lblColumns, sldColumns, QStringLiteral("Columns"), Slider::Columns, 0, row);
  slider(lblThumbnailSize, sldThumbnailSize, QStringLiteral("Thumb Size"), Slider::ThumbnailSize, 1, row);
  row += 2;
  lblHomePageURL = new QLabel(QStringLiteral("Home Page URL"), famSettings);
  txtHomePageURL = new QLineEdit(famSettings);
  txtHomePageURL->installEventFilter(this);
  g->addWidget(lblHomePageURL, row++, 0, 1, 2);
  g->addWidget(txtHomePageURL, row++, 0, 1, 2);
  // The empty row below the last control takes the spare height, so the controls stay together at
  // the top.
  g->setRowStretch(row, 1);

  // Hidden in the design: shown while "Create Web Pages" is checked.
  for (QWidget* w : std::initializer_list<QWidget*>{urlView, urlUpdate, lblIndexPageTitle, txtIndexPageTitle, lblText,
                                                    cpkText, cpkBackground, urlBackground, lblColumns, sldColumns,
                                                    lblThumbnailSize, sldThumbnailSize, lblHomePageURL,
                                                    txtHomePageURL})
    w->setVisible(false);

  sggPublish = new grid::SGGrid(ActiveSizerMain);
  ActiveSizerMain->addWidget(famSettings);
  ActiveSizerMain->addWidget(sggPublish);
  const int frameWidth = ui::TwipsToPixelsX(4540);
  // The settings frame gets a fixed starting width, about 302 pixels at 15 twips to the pixel. The
  // grid gets the rest, but at least 100 pixels even when the window is narrower than the frame.
  ActiveSizerMain->setSizes({frameWidth, std::max(100, width() - frameWidth)});
  ActiveSizerMain->setStretchFactor(1, 1);

  imlTop = MakePictures();
  // The toolbar is given a pointer to the member, not to a local list, so the icons exist for as
  // long as the window does.
  tolTop->SetImageList(&imlTop);

  // The wiring of the events.
  connect(txtDestinationDirectory, &QPlainTextEdit::textChanged, this, [this] { txtDestinationDirectory_Change(); });
  // The wiring follows the setting of ranges and starting texts, such as "_Pub" above. Building
  // the window therefore runs none of these handlers and overwrites no stored setting.
  connect(txtFilenameSuffix, &QLineEdit::textChanged, this, [this] { txtFilenameSuffix_Change(); });
  connect(txtIndexPageTitle, &QLineEdit::textChanged, this, [this] { txtIndexPageTitle_Change(); });
  connect(txtHomePageURL, &QLineEdit::textChanged, this, [this] { txtHomePageURL_Change(); });
  connect(sldSize, &ui::Slider::Change, this, [this] { sldSize_Change(); });
  connect(sldCompression, &ui::Slider::Change, this, [this] { sldCompression_Change(); });
  connect(sldSharpen, &ui::Slider::Change, this, [this] { sldSharpen_Change(); });
  connect(sldGamma, &ui::Slider::Change, this, [this] { sldGamma_Change(); });
  connect(sldColumns, &ui::Slider::Change, this, [this] { sldColumns_Change(); });
  connect(sldThumbnailSize, &ui::Slider::Change, this, [this] { sldThumbnailSize_Change(); });
  connect(chkCreateWebPages, &QCheckBox::toggled, this, [this] { chkCreateWebPages_Click(); });
  connect(cpkText, &ui::ColorPicker::Change, this, [this](uint32_t c) { cpkText_Change(c); });
  connect(cpkBackground, &ui::ColorPicker::Change, this, [this](uint32_t c) { cpkBackground_Change(c); });
  // The inner lambda captures the picker by value, because the loop variable is gone by the time
  // the dialog opens.
  for (ui::ColorPicker* picker : {cpkText, cpkBackground}) {
    // The full dialog opens on the picker's current colour.
    connect(picker, &ui::ColorPicker::BeforeShowColorDialog, this, [picker](bool* fullOpen, uint32_t* color) {
      *fullOpen = true;
      *color = picker->PickedColor();
    });
  }
  connect(tolTop, &ui::Toolbar::ButtonClick, this, [this](ui::ToolbarButton* b) { tolTop_ButtonClick(b); });
  connect(sggPublish, &grid::SGGrid::MouseMove, this,
          [this](int b, int s, int x, int y) { sggPublish_MouseMove(b, s, x, y); });
  connect(sggPublish, &grid::SGGrid::MouseUp, this, [this](int b, int s, int x, int y) { sggPublish_MouseUp(b, s, x, y); });
  // The links use assigned callbacks instead of Qt signals. BeforeJump passes its flag on by
  // reference, so what a handler writes into it is seen by the link.
  urlDestinationDirectory->Click = [this] { urlDestinationDirectory_Click(); };
  urlExplore->BeforeJump = [this](bool& c) { urlExplore_BeforeJump(c); };
  urlUpdate->BeforeJump = [this](bool& c) { urlUpdate_BeforeJump(c); };
  urlView->BeforeJump = [this](bool& c) { urlView_Click(c); };
  urlBackground->BeforeJump = [this](bool& c) { urlBackground_BeforeJump(c); };
}

void frmPublish::BuildMenus() {
  mnuTasksRoot = mnuBar->addMenu(QStringLiteral("&Tasks"));
  mnuPublish = mnuTasksRoot->addAction(QStringLiteral("Publish"));
  mnuPublish->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  // Starts disabled; ApplyPublishRule turns it on once both the destination and the suffix hold
  // text.
  mnuPublish->setEnabled(false);
  connect(mnuPublish, &QAction::triggered, this, [this] { mnuPublish_Click(); });
  mnuTasksRoot->addSeparator();
  mnuExit = mnuTasksRoot->addAction(QStringLiteral("Exit"));
  mnuExit->setShortcut(QKeySequence(Qt::Key_F12));
  connect(mnuExit, &QAction::triggered, this, [this] { mnuExit_Click(); });
  mnuFavoritesRoot = mnuBar->addMenu(QStringLiteral("F&avorites"));
  mnuAddCurrentSettings = mnuFavoritesRoot->addAction(QStringLiteral("Add Current Settings"));
  mnuAddCurrentSettings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  connect(mnuAddCurrentSettings, &QAction::triggered, this, [this] { mnuAddCurrentSettings_Click(); });
  mnuManage = mnuFavoritesRoot->addAction(QStringLiteral("Manage..."));
  mnuManage->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  connect(mnuManage, &QAction::triggered, this, [this] { mnuManage_Click(); });
  // The separator takes index 0, so the stored favorites that follow are numbered from 1, as
  // FavoriteCaption expects.
  mnuFavorites << mnuFavoritesRoot->addSeparator();
  // The shortcuts work while this window is the active one, so the same keys can mean something
  // else in other windows.
  for (QAction* a : {mnuPublish, mnuExit, mnuAddCurrentSettings, mnuManage}) a->setShortcutContext(Qt::WindowShortcut);
  addActions({mnuPublish, mnuExit, mnuAddCurrentSettings, mnuManage});
}

// ---- opening ----------------------------------------------------------------------------------

void frmPublish::Entry() {
  // With a window already open no reads are started and Load is not run again, so its settings and
  // list stay as they are.
  if (Form()) {
    Open({QStringLiteral("Publish mode  "), QStringLiteral("Publish exited  ")});
    return;
  }
  // The files' headers are read while the window is built; a window that fails to open
  // drops the reads.
  std::shared_ptr<ListReads> reads = StartListReads();
  frmPublish* f = Open({QStringLiteral("Publish mode  "), QStringLiteral("Publish exited  ")}, false);
  if (!f) return;
  // Load runs before the window is shown, so it appears with its place and settings already
  // restored. When a step fails, the reads are released on return and no listing starts.
  if (!f->OpeningSteps("frmPublish.Entry", [&] {
        f->Load();
        modForms::ShowOwnedByMain(f);
      }))
    return;
  // Showing the window can process events, and the window may be closed by then. The pointer is
  // only compared here, never followed, before it is known to be the current form still.
  if (Form() == f) {
    ui::JobScope job(f);  // the first load is the window's own job: a close waits for it
    f->LoadPublishList(std::move(reads));
  }
}

void frmPublish::Load() {
  // Must come before PlaceWindow: the moves there raise resize events, and Form_Resize would store
  // the interim sizes over the saved ones if the flag were set.
  FormActivated = false;
  CurrentDirectoryChanged = false;
  LinkRowKey.clear();
  LinkColumnKey.clear();
  PlaceWindow();
  // The toolbar is filled before LoadSettings, since restoring the texts fires their change
  // handlers, which set the state of the Publish button.
  SetToolBar();
  SetStatusBar();
  ActiveSizerMain->SizerOptionA = 5;
  LoadSettings();
  SetSliderLabels();
  SetTooltips();
  for (ui::ColorPicker* picker : {cpkText, cpkBackground}) picker->SetOtherButtonCaption(QStringLiteral("Other..."));
  // Called directly because restoring a text equal to the present one raises no change signal: a
  // stored "_Pub" over the initial "_Pub" would leave the rule unapplied by the suffix box.
  ApplyPublishRule();
  AddPublishColumns();
  // toggled fires only when the check state changes, so a stored 0 on the unchecked box runs no
  // handler. This call brings the page controls in line in either case.
  chkCreateWebPages_Click();
  RestoreFavorites();
}

double frmPublish::LeftTwips() const { return ui::FrameLeftTwips(*this); }
double frmPublish::TopTwips() const { return ui::FrameTopTwips(*this); }

void frmPublish::MoveTwips(double left, double top, double width, double height) {
  ui::MoveFrameTwips(*this, left, top, width, height);
}

// Places the window in two passes, because centring needs the size the frame really took. The
// first pass uses the stored size or 90% of the screen; the second centres the measured frame
// unless a position is stored. On a screen 28800 twips wide with nothing stored, the width is
// 25920 and the left edge (28800 - 25920) / 2 = 1440.
void frmPublish::PlaceWindow() {
  const double sw = ui::ScreenWidthTwips(), sh = ui::ScreenHeightTwips();
  MoveTwips(Long("Left", 0), Long("Top", 0), Long("Width", 0.9 * sw), Long("Height", 0.9 * sh));
  const double cw = ui::FrameWidthTwips(*this), ch = ui::FrameHeightTwips(*this);
  MoveTwips(Long("Left", (sw - cw) / 2), Long("Top", (sh - ch) / 2), Long("Width", cw), Long("Height", ch));
  // Corrected before the window state is set, so a window that opens maximized also has a
  // reachable place to return to.
  ui::KeepTitleBarOnScreen(*this);
  const int state = publishrules::WindowStateValue(WholeNumber(Long("Window State", 0)));
  setWindowState(state == 2 ? Qt::WindowMaximized : Qt::WindowNoState);
}

void frmPublish::SetToolBar() {
  tolTop->AllowCustomize = false;
  tolTop->Clear();
  // The second value of a row is the key that tolTop_ButtonClick compares, the third the position
  // in imlTop counted from 1, with 0 where there is no picture. "Publish" with 2 gets the second
  // icon of MakePictures.
  tolTop->AddRows({{4, "", 0, ""},
                   {0, "ManageFavorites", 1, "Manage Favorites..."},
                   {3, "", 0, ""},
                   {0, "Publish", 2, "Publish"},
                   {3, "", 0, ""},
                   {0, "Exit", 3, "Exit"}});
  // A refill creates new buttons, so the state is copied from the menu item to keep the two alike.
  tolTop->Button(QStringLiteral("Publish"))->SetEnabled(mnuPublish->isEnabled());
}

void frmPublish::SetStatusBar() {
  staStatus->ClearPanels();
  struct Spec {
    const char* key;
    const char* tip;
    int autoSize;
    const char* text;
  };
  const Spec specs[3] = {{"TotalFiles", "Total File(s)", 2, ""}, {"TotalSize", "Total Size", 2, ""},
                         {"Status", "Status", 1, "Ready  "}};
  for (const Spec& s : specs) {
    // SetStatus finds its panel by the key "Status", so that key cannot be changed here alone.
    ui::StatusPanel* p = staStatus->AddPanel(QString::fromLatin1(s.key));
    p->SetToolTipText(QString::fromLatin1(s.tip));
    p->SetMinWidth(100);
    p->SetAutoSize(s.autoSize);
    p->SetText(QString::fromLatin1(s.text));
  }
}

void frmPublish::SetStatus(const QString& text) { staStatus->SetPanelText(QStringLiteral("Status"), text); }

void frmPublish::LoadSettings() {
  loading_ = true;
  // The destructor clears the flag on every way out, also when a registry read throws halfway.
  struct Restore {
    bool& flag;
    ~Restore() { flag = false; }
  } restore{loading_};
  // The default is joined without a separator, so CurrentDirectory has to end in one: "/photos/"
  // gives "/photos/Publish/".
  SetDestinationText(Text(QStringLiteral("Destination Directory"), CurrentDirectory + QStringLiteral("Publish/")));
  txtFilenameSuffix->setText(Text(QStringLiteral("Filename Suffix"), QStringLiteral("_Pub")));
  // A stored value a slider cannot take is brought into its range and stored back.
  auto restoreSlider = [&](ui::Slider* s, Slider kind, const char* name, double def) {
    const long long stored = WholeNumber(Long(QString::fromLatin1(name), def));
    // Clamping the wide integer, before it is narrowed to int, keeps a huge stored number from
    // wrapping round to a value that looks valid. A value already in range is not written back
    // here.
    const int value = publishrules::Clamp(kind, stored);
    s->SetValue(value);
    if (value != stored) SetRegistry(kSection, QString::fromLatin1(name), value);
  };
  restoreSlider(sldSize, Slider::Size, "Size", 640);
  restoreSlider(sldCompression, Slider::Compression, "Compression", 25);
  restoreSlider(sldSharpen, Slider::Sharpen, "Sharpen", 0);
  restoreSlider(sldGamma, Slider::Gamma, "Gamma", 0);
  chkCreateWebPages->setChecked(publishrules::CheckValue(WholeNumber(Long(QStringLiteral("Create Web Pages"), 0))) != 0);
  txtIndexPageTitle->setText(Text(QStringLiteral("Index Page Title"), QString()));
  // A stored system colour is negative, and the conversion to uint32_t wraps it modulo 2^32 to the
  // original bits: -2147483633 becomes 0x8000000F. This undoes the int32_t cast in cpkText_Change,
  // and the background colour works the same way.
  cpkText->SetPickedColor(uint32_t(WholeNumber(Long(QStringLiteral("Web Page Text Color"), 0))));
  cpkBackground->SetPickedColor(uint32_t(WholeNumber(Long(QStringLiteral("Web Page Background Color"), 0xFFFFFF))));
  restoreSlider(sldColumns, Slider::Columns, "Columns", 3);
  restoreSlider(sldThumbnailSize, Slider::ThumbnailSize, "Thumbnail Size", 200);
  txtHomePageURL->setText(Text(QStringLiteral("Home Page URL"), QString()));
}

// Sets the captions from the sliders' current values, so after loading they are right whether or
// not restoring a value raised a Change event.
void frmPublish::SetSliderLabels() {
  lblSize->setText(publishrules::SliderLabel(Slider::Size, sldSize->Value()));
  lblCompression->setText(publishrules::SliderLabel(Slider::Compression, sldCompression->Value()));
  lblSharpen->setText(publishrules::SliderLabel(Slider::Sharpen, sldSharpen->Value()));
  lblGamma->setText(publishrules::SliderLabel(Slider::Gamma, sldGamma->Value()));
  lblColumns->setText(publishrules::SliderLabel(Slider::Columns, sldColumns->Value()));
  lblThumbnailSize->setText(publishrules::SliderLabel(Slider::ThumbnailSize, sldThumbnailSize->Value()));
}

void frmPublish::SetTooltips() {
  urlExplore->SetTipText(QStringLiteral("Explore Destination Directory"));
  urlDestinationDirectory->SetTipText(QStringLiteral("Browse for Destination Directory"));
  txtDestinationDirectory->setToolTip(QStringLiteral("The Destination Directory Path"));
  txtFilenameSuffix->setToolTip(QStringLiteral("A Required Filename Suffix"));
  sldSize->setToolTip(QStringLiteral("The Size of the New Image in Pixels  (0 = Original Size)"));
  sldCompression->setToolTip(QStringLiteral("Larger Values Yield Smaller File Sizes But Reduced Image Quality"));
  sldSharpen->setToolTip(QStringLiteral("Sharpens the Image"));
  sldGamma->setToolTip(QStringLiteral("Brightens or Darkens the Image"));
  chkCreateWebPages->setToolTip(
      QStringLiteral("Creates the Web Pages Needed for Sharing the Published File(s) on the Internet"));
  txtIndexPageTitle->setToolTip(QStringLiteral("The Title of the Web Page Index"));
  cpkText->setToolTip(QStringLiteral("The Web Pages Text Color"));
  cpkBackground->setToolTip(QStringLiteral("The Web Pages Background Color"));
  sldColumns->setToolTip(QStringLiteral("The Number of Columns for the Thumbnails in the Index Page"));
  sldThumbnailSize->setToolTip(QStringLiteral("The Size of the Thumbnails in the Index Page"));
  urlView->SetTipText(QStringLiteral("View Web Pages"));
  urlUpdate->SetTipText(QStringLiteral("Update Web Pages"));
  // Unlike the other tips, this one shows a stored value, so it has to be set again when the
  // background image changes.
  urlBackground->SetTipText(Text(QStringLiteral("Web Page Background Image"), kNoBackground));
  txtHomePageURL->setToolTip(QStringLiteral("Example: http://www.example.com/"));
}

QString frmPublish::DestinationText() const { return txtDestinationDirectory->toPlainText(); }

void frmPublish::SetDestinationText(const QString& text) {
  // Equal text is left alone, because setPlainText would reset the undo history and the cursor and
  // cause another write to the registry.
  if (txtDestinationDirectory->toPlainText() != text) txtDestinationDirectory->setPlainText(text);
}

void frmPublish::ApplyPublishRule() {
  const bool on = !DestinationText().isEmpty() && !txtFilenameSuffix->text().isEmpty();
  mnuPublish->setEnabled(on);
  // The text handlers can run before SetToolBar has filled the bar. Publish is its fourth row, so
  // with fewer than four there is no such button to ask for.
  if (tolTop->Count() >= 4) tolTop->Button(QStringLiteral("Publish"))->SetEnabled(on);
}

// ---- handlers ---------------------------------------------------------------------------------

void frmPublish::txtDestinationDirectory_Change() {
  // Two separate scopes: an error while storing the path does not keep the Publish rule from being
  // applied to the new text.
  IgnoreErrors([&] { SetRegistry(kSection, QStringLiteral("Destination Directory"), DestinationText()); });
  IgnoreErrors([&] { ApplyPublishRule(); });
}

void frmPublish::txtFilenameSuffix_Change() {
  Guard("frmPublish.txtFilenameSuffix_Change", [&] {
    SetRegistry(kSection, QStringLiteral("Filename Suffix"), txtFilenameSuffix->text());
    ApplyPublishRule();
  });
}

void frmPublish::txtIndexPageTitle_Change() {
  Guard("frmPublish.txtIndexPageTitle_Change",
        [&] { SetRegistry(kSection, QStringLiteral("Index Page Title"), txtIndexPageTitle->text()); });
}

void frmPublish::txtHomePageURL_Change() {
  Guard("frmPublish.txtHomePageURL_Change",
        [&] { SetRegistry(kSection, QStringLiteral("Home Page URL"), txtHomePageURL->text()); });
}

// Generates one handler per slider, which stores the value first and then rewrites the caption.
// The control's name is pasted into the method name, so it must match a sld..._Change declaration
// in the header.
#define PUBLISH_SLIDER_CHANGE(control, label, kind, name)                                   \
  void frmPublish::control##_Change() {                                                     \
    Guard("frmPublish." #control "_Change", [&] {                                           \
      SetRegistry(kSection, QStringLiteral(name), control->Value());                        \
      label->setText(publishrules::SliderLabel(Slider::kind, control->Value()));            \
    });                                                                                     \
  }
// The last argument is the registry name and must equal the one LoadSettings reads. It can differ
// from the enum name, as "Thumbnail Size" does from ThumbnailSize.
PUBLISH_SLIDER_CHANGE(sldSize, lblSize, Size, "Size")
PUBLISH_SLIDER_CHANGE(sldCompression, lblCompression, Compression, "Compression")
PUBLISH_SLIDER_CHANGE(sldSharpen, lblSharpen, Sharpen, "Sharpen")
PUBLISH_SLIDER_CHANGE(sldGamma, lblGamma, Gamma, "Gamma")
PUBLISH_SLIDER_CHANGE(sldColumns, lblColumns, Columns, "Columns")
PUBLISH_SLIDER_CHANGE(sldThumbnailSize, lblThumbnailSize, ThumbnailSize, "Thumbnail Size")
#undef PUBLISH_SLIDER_CHANGE

void frmPublish::chkCreateWebPages_Click() {
  // Runs on a toggle and once from Load. The widget list has to match the one hidden in
  // BuildControls: a page control missing here would never appear.
  Guard("frmPublish.chkCreateWebPages_Click", [&] {
    const bool on = chkCreateWebPages->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{urlView, urlUpdate, lblIndexPageTitle, txtIndexPageTitle, lblText,
                                                      cpkText, cpkBackground, urlBackground, lblColumns, sldColumns,
                                                      lblThumbnailSize, sldThumbnailSize, lblHomePageURL,
                                                      txtHomePageURL})
      w->setVisible(on);
    SetRegistry(kSection, QStringLiteral("Create Web Pages"), on ? 1 : 0);
  });
}

void frmPublish::cpkText_Change(uint32_t color) {
  // Stored as the OLE number reads back: a system colour (top bit set) is negative.
  Guard("frmPublish.cpkText_Change",
        [&] { SetRegistry(kSection, QStringLiteral("Web Page Text Color"), double(int32_t(color))); });
}

void frmPublish::cpkBackground_Change(uint32_t color) {
  // Same signed form as the text colour: 0x8000000F is stored as -2147483633, while plain white,
  // 0xFFFFFF, stays 16777215.
  Guard("frmPublish.cpkBackground_Change",
        [&] { SetRegistry(kSection, QStringLiteral("Web Page Background Color"), double(int32_t(color))); });
}

void frmPublish::famSettings_MouseMove() {
  Guard("frmPublish.famSettings_MouseMove", [&] { modViews::ClearHighlights(sggPublish, LinkRowKey, LinkColumnKey); });
}

void frmPublish::tolTop_ButtonClick(ui::ToolbarButton* Button) {
  // Clicks before the first activation are dropped, since the window may still be loading.
  if (!FormActivated || !Button) return;
  // The key is copied out first, so the comparisons below do not depend on the button while a
  // command runs.
  const QString key = Button->Key();
  Command("frmPublish.tolTop_ButtonClick", [&] {
    if (key == QLatin1String("Publish")) mnuPublish_Click();
    else if (key == QLatin1String("Exit")) mnuExit_Click();
    else if (key == QLatin1String("ManageFavorites")) mnuManage_Click();
  });
}

void frmPublish::mnuExit_Click() { Unload(); }

void frmPublish::Form_Activate() {
  FormActivated = true;
  IgnoreErrors([] { ui::SetScreenMousePointer(0); });
}

void frmPublish::Form_Resize() {
  // Sizes are stored only in the normal state. A maximized size would otherwise replace the one
  // the window should return to.
  if (!FormActivated || windowState() != Qt::WindowNoState) return;
  Guard("frmPublish.Form_Resize", [&] {
    SetRegistry(kSection, QStringLiteral("Width"), double(float(ui::FrameWidthTwips(*this))));
    SetRegistry(kSection, QStringLiteral("Height"), double(float(ui::FrameHeightTwips(*this))));
  });
}

void frmPublish::Form_Unload() {
  // Cleared first, so resizes and toolbar clicks arriving while the window closes are ignored.
  FormActivated = false;
  // Tests the flag alone, because Qt can combine it with others. The values 2 and 0 are the ones
  // PlaceWindow reads back.
  const int state = windowState() & Qt::WindowMaximized ? 2 : 0;
  SetRegistry(kSection, QStringLiteral("Window State"), state);
  // A maximized window keeps the previously stored corner, since its present one is not where it
  // sits in the normal state.
  if (state == 0) {
    SetRegistry(kSection, QStringLiteral("Left"), double(float(LeftTwips())));
    SetRegistry(kSection, QStringLiteral("Top"), double(float(TopTwips())));
  }
  CancelRequested = false;
}

bool frmPublish::event(QEvent* e) {
  // The handler runs first and the event still goes on to the base class, so normal activation is
  // not affected.
  if (e->type() == QEvent::WindowActivate) Form_Activate();
  return ToolWindow::event(e);
}

void frmPublish::resizeEvent(QResizeEvent* e) {
  // The base class handles the event before the frame is measured for storing.
  ToolWindow::resizeEvent(e);
  Form_Resize();
}

bool frmPublish::TypedCharacterAllowed(QObject* box, QChar c) {
  using publishrules::Filter;
  // The two boxes have different rules; a box other than the suffix box is judged as a
  // destination.
  const Filter filter = box == txtFilenameSuffix ? Filter::Suffix : Filter::Destination;
  if (!publishrules::Refuses(filter, c)) return true;
  ui::MsgBox(publishrules::RefusalText(c), ui::Buttons::OK, ui::Icon::Information);
  return false;
}

bool frmPublish::eventFilter(QObject* watched, QEvent* e) {
  // Returning true from this method swallows an event. The mouse and focus branches let theirs go
  // on, so the controls still react as usual.
  if (watched == famSettings && e->type() == QEvent::MouseMove) {
    famSettings_MouseMove();
  } else if (e->type() == QEvent::KeyPress && (watched == txtDestinationDirectory || watched == txtFilenameSuffix)) {
    auto* key = static_cast<QKeyEvent*>(e);
    if (watched == txtDestinationDirectory && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
      return true;  // a folder path holds no line break
    const QString typed = key->text();
    // Checks just single printable characters. Backspace and other control characters, keys
    // without text and Ctrl combinations such as Ctrl+C go through unchecked, so editing and
    // shortcuts keep working.
    if (typed.size() == 1 && typed[0].isPrint() && !(key->modifiers() & Qt::ControlModifier) &&
        !TypedCharacterAllowed(watched, typed[0]))
      return true;
  } else if (e->type() == QEvent::FocusIn) {
    // Queued, so the selection is made after the event that gave the focus. When that was a mouse
    // click, the press would place the cursor and undo a selection made at once.
    if (auto* line = qobject_cast<QLineEdit*>(watched)) QMetaObject::invokeMethod(line, &QLineEdit::selectAll, Qt::QueuedConnection);
    else if (watched == txtDestinationDirectory) txtDestinationDirectory->selectAll();
  }
  return ToolWindow::eventFilter(watched, e);
}
