#include "rename/frmRename.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTextCursor>
#include <QVBoxLayout>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <vector>

#include "browser/FileCommands.h"
#include "browser/modViews.h"
#include "browser/modViewsListed.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/SGGrid.h"
#include "platform/os/FileName.h"
#include "platform/os/FileTransfer.h"
#include "platform/imaging/Codec.h"
#include "platform/pipeline/OrderedPipeline.h"
#include "platform/registry/Reg.h"
#include "platform/ui/ActiveSizer.h"
#include "platform/ui/DefaultButtons.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ThemeIcons.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Twips.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/UiService.h"
#include "rename/FilenameMask.h"
#include "settings/frmFavoriteSettings.h"
#include "shell/FavoritesMenu.h"
#include "shell/Command.h"
#include "shell/IFavoriteTool.h"
#include "shell/IgnoreErrors.h"
#include "shell/Rounding.h"
#include "shell/EventStep.h"
#include "shell/RuntimeError.h"
#include "shell/clsMousePointer.h"
#include "shell/frmProgress.h"
#include "shell/modEXIF.h"
#include "shell/modFile.h"
#include "shell/modForms.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "shell/modViewsListGrids.h"
#include "viewedit/frmQuickView.h"
#include "platform/ui/Application.h"

namespace {

const QString kSection = QStringLiteral("Rename");
const QString kFiles = QStringLiteral("Files To Rename");
const QString kProposed = QStringLiteral("Proposed Filenames");
const QString kMissing = QStringLiteral("Tags Missing Data");
const QString kDefaultMask = QStringLiteral("<yyyy>-<mm>-<dd>_<hh12><nn><AP>_<000>");

// The three toolbar pictures: favorites, rename (text being typed) and exit, from the icon theme
// as in every other window.
QVector<QIcon> MakePictures() {
  return ui::ThemeIcons({{"starred", QStyle::SP_DirLinkIcon},
                         {"insert-text", QStyle::SP_FileDialogContentsView},
                         {"window-close", QStyle::SP_DialogCloseButton}});
}

// A grid column holding read-only text under the heading of every tool-window grid.
void AddTextColumn(grid::SGGrid* g, const QString& key, const QString& caption) {
  grid::Column c = g->Columns().Add(key);
  c.SetCaption(caption);
  c.SetDataType(grid::sgtText);
  c.SetReadOnly(true);
  c.HeadingStyle().SetBackColor(frmRename::Neutral);
}

// A check box's value as stored: 0 unticked, 1 ticked, 2 greyed.
int CheckValue(const QCheckBox* box) {
  switch (box->checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
  }
}
void SetCheckValue(QCheckBox* box, int value) {
  if (value < 0 || value > 2) RaiseError(errInvalidPropertyValue);
  if (value == 2) box->setTristate(true);
  box->setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

// How many names the opening's list takes between two looks at the clock.
constexpr int kNamesPerLook = 500;

void ShowFirstRowAndColumn(grid::SGGrid* g) {
  g->ScrollBy(-(g->RowCount() + 2), -1000);
  g->ScrollBy(-(g->ColumnCount() + 2), -1000);
}

}  // namespace

frmRename::frmRename() : ToolWindow(9885, 7275) {
  setWindowTitle(AppTitle() + " - Rename");
  setWindowFlag(Qt::WindowMinimizeButtonHint, false);
  imlTop = MakePictures();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  menuBar = new QMenuBar(this);
  layout->setMenuBar(menuBar);
  mnuTaskRoot = menuBar->addMenu(QStringLiteral("&Tasks"));
  mnuRename = mnuTaskRoot->addAction(QStringLiteral("Rename File(s)"));
  mnuRename->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  mnuTasksSep1 = mnuTaskRoot->addSeparator();
  mnuExit = mnuTaskRoot->addAction(QStringLiteral("Exit"));
  mnuExit->setShortcut(QKeySequence(Qt::Key_F12));
  mnuFavoritesRoot = menuBar->addMenu(QStringLiteral("F&avorites"));
  mnuAddCurrentSettings = mnuFavoritesRoot->addAction(QStringLiteral("Add Current Settings"));
  mnuAddCurrentSettings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  mnuManage = mnuFavoritesRoot->addAction(QStringLiteral("Manage..."));
  mnuManage->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  mnuFavorites << mnuFavoritesRoot->addSeparator();
  for (QAction* a : {mnuRename, mnuExit, mnuAddCurrentSettings, mnuManage}) a->setShortcutContext(Qt::WindowShortcut);
  connect(mnuRename, &QAction::triggered, this, [this] { mnuRename_Click(); });
  connect(mnuExit, &QAction::triggered, this, [this] { mnuExit_Click(); });
  connect(mnuAddCurrentSettings, &QAction::triggered, this, [this] { mnuAddCurrentSettings_Click(); });
  connect(mnuManage, &QAction::triggered, this, [this] { mnuManage_Click(); });

  tolTop = new ui::Toolbar(this);
  tolTop->setObjectName(QStringLiteral("tolTop"));
  tolTop->setFixedHeight(ui::TwipsToPixelsY(630));
  layout->addWidget(tolTop);
  connect(tolTop, &ui::Toolbar::ButtonClick, this, [this](ui::ToolbarButton* b) { tolTop_ButtonClick(b); });

  ActiveSizerMain = new ui::ActiveSizer(this);
  ActiveSizerMain->setOrientation(Qt::Horizontal);
  ActiveSizerMain->setChildrenCollapsible(false);
  auto* body = new QWidget(this);
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(ui::TwipsToPixelsX(120), ui::TwipsToPixelsY(120), ui::TwipsToPixelsX(120), 0);
  bodyLayout->addWidget(ActiveSizerMain);
  layout->addWidget(body, 1);

  splLeft = new QSplitter(Qt::Vertical, ActiveSizerMain);
  splLeft->setChildrenCollapsible(false);
  famSettings = new QGroupBox(QStringLiteral("Settings"), splLeft);
  famSettings->setMinimumSize(ui::TwipsToPixelsX(3808), ui::TwipsToPixelsY(2938));
  famSettings->setMouseTracking(true);
  famSettings->installEventFilter(this);
  auto place = [](QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(ui::TwipsRect(left, top, width, height));
  };
  Label2 = new QLabel(QStringLiteral("Filename Mask"), famSettings);
  place(Label2, 120, 360, 1440, 180 + 60);
  txtMask = new ui::WrappingLineBox(famSettings);
  txtMask->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtMask->setTabChangesFocus(true);
  place(txtMask, 120, 600, 3555, 1080);
  chkUseModifiedDate = new QCheckBox(QStringLiteral("Use Modified Date if No EXIF Date"), famSettings);
  place(chkUseModifiedDate, 120, 1800, 3555, 375);
  Label1 = new QLabel(QStringLiteral("Counter"), famSettings);
  place(Label1, 120, 2160, 900, 240);
  txtStartIndex = new QLineEdit(famSettings);
  txtStartIndex->setMaxLength(6);
  txtStartIndex->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  place(txtStartIndex, 120, 2400, 720, 360);
  cmdPreview = new QPushButton(QStringLiteral("Preview"), famSettings);
  place(cmdPreview, 2520, 2400, 1095, 375);
  // Enter in the mask, the counter or on the check box runs Preview.
  ui::SetDefaultButton(this, cmdPreview);
  for (QWidget* w : {static_cast<QWidget*>(txtMask), static_cast<QWidget*>(txtStartIndex), static_cast<QWidget*>(chkUseModifiedDate)})
    w->installEventFilter(this);

  sggTagGuide = new grid::SGGrid(splLeft);
  sggTagGuide->setObjectName(QStringLiteral("sggTagGuide"));
  sggRename = new grid::SGGrid(ActiveSizerMain);
  sggRename->setObjectName(QStringLiteral("sggRename"));
  splLeft->setSizes({ui::TwipsToPixelsY(2938), ui::TwipsToPixelsY(2728)});
  ActiveSizerMain->setSizes({ui::TwipsToPixelsX(3808), ui::TwipsToPixelsX(5728)});
  ActiveSizerMain->setStretchFactor(0, 0);
  ActiveSizerMain->setStretchFactor(1, 1);

  staStatus = new ui::StatusBar(this);
  staStatus->setObjectName(QStringLiteral("staStatus"));
  layout->addWidget(staStatus);

  connect(txtMask, &QPlainTextEdit::textChanged, this, [this] { txtMask_Change(); });
  connect(txtStartIndex, &QLineEdit::textChanged, this, [this] { txtStartIndex_Change(); });
  connect(chkUseModifiedDate, &QCheckBox::stateChanged, this, [this] { chkUseModifiedDate_Click(); });
  connect(cmdPreview, &QPushButton::clicked, this, [this] { cmdPreview_Click(); });
  connect(sggRename, &grid::SGGrid::MouseMove, this, &frmRename::sggRename_MouseMove);
  connect(sggRename, &grid::SGGrid::MouseUp, this, &frmRename::sggRename_MouseUp);
  connect(sggTagGuide, &grid::SGGrid::MouseMove, this, &frmRename::sggTagGuide_MouseMove);
  connect(sggTagGuide, &grid::SGGrid::MouseUp, this, &frmRename::sggTagGuide_MouseUp);
}

// What the favorite-settings manager reaches of this window. The window's own members of the same
// names (the status bar, the menu items) cannot be the interface's members themselves, so this
// small object stands for the window.
class frmRename::Favorites : public IFavoriteTool {
 public:
  explicit Favorites(frmRename* form) : form_(form) {}
  QWidget* Form() override { return form_; }
  ui::StatusBar* staStatus() override { return form_->staStatus; }
  QStringList mnuFavorites() override { return favoritesMenu::Names(form_->mnuFavorites); }
  void mnuFavorites_Load(const QStringList& names) override { form_->LoadFavoritesMenu(names); }
  void SetFavoriteRename(QString& sFavorite) override { form_->SetFavoriteRename(sFavorite); }

 private:
  frmRename* form_;
};

frmRename::~frmRename() = default;

IFavoriteTool& frmRename::FavoriteTool() {
  if (!favoriteTool_) favoriteTool_ = std::make_unique<Favorites>(this);
  return *favoriteTool_;
}

// ==============================================================================================
// Opening and closing

void frmRename::Entry() {
  frmRename* f = Open({"Rename mode  ", "Rename exited  "}, false);
  if (!f) return;  // the hand-over failed and was reported; the main window is back
  if (f->isVisible()) {
    f->raise();
    f->activateWindow();
    return;
  }
  f->OpeningSteps("frmRename.Entry", [&] {
    // Events run between the steps of the opening once the window has its status bar (the window
    // not yet shown, the main window held): making its parts the first time costs some
    // milliseconds each.
    ToolOpening opening(f);
    f->activated_ = false;
    f->settingsChanged_ = f->renamed_ = f->invalidRows_ = f->missingData_ = false;
    f->renameRow_.clear();
    f->renameCol_.clear();
    f->guideRow_.clear();
    f->guideCol_.clear();
    f->Place();
    f->SetToolBar();
    f->SetRenameStatus();
    f->ActiveSizerMain->SizerOptionA = 5;
    opening.Step();
    f->AddTagGuideColumns();
    f->LoadTagGuide();
    opening.Step();
    // A mask never holds a line break: one stored by an earlier version is read without it.
    f->txtMask->SetText(GetRegistry(kSection, "Filename Mask", kDefaultMask, "String").toString());
    const int useModified = RoundToLong(GetRegistry(kSection, "Use Modified Date", 0, "Long").toDouble());
    SetCheckValue(f->chkUseModifiedDate, useModified);
    f->txtStartIndex->setText(GetRegistry(kSection, "Start Index", QStringLiteral("1"), "String").toString());
    f->RestoreFavorites();
    f->AddRenameColumns();
    opening.Step();
    f->txtMask->setToolTip(QStringLiteral("The Mask Used to Create New Filename(s)"));
    f->chkUseModifiedDate->setToolTip(
        QStringLiteral("Uses the File's Modified Date if No EXIF Date is Available When Using Date/Time Tags"));
    f->txtStartIndex->setToolTip(QStringLiteral("Sets the Starting Number When Using Counter Tags"));
    f->cmdPreview->setToolTip(QStringLiteral("Propose New Filenames"));
    // The window is painted before its list is made, and the list is made in steps that let
    // events run. The opening is the window's job: a close waits for it, and ends it before the
    // proposal when it came during the list.
    opening.Show();
    f->LoadRenameList(&opening);
    // The list's last steps and the build's set-up come between two passes of events.
    opening.Step();
    if (opening.Closing()) return;
    f->cmdPreview_Click();
  });
}

void frmRename::Place() {
  const double sw = ui::ScreenWidthTwips(), sh = ui::ScreenHeightTwips();
  auto get = [](const char* name, double def) { return GetRegistry(kSection, name, def, "Long").toDouble(); };
  ui::MoveFrameTwips(*this, get("Left", 0), get("Top", 0), get("Width", 0.9 * sw), get("Height", 0.9 * sh));
  const double cw = ui::PixelsToTwipsX(width()), ch = ui::PixelsToTwipsY(height());
  ui::MoveFrameTwips(*this, get("Left", (sw - cw) / 2), get("Top", (sh - ch) / 2), get("Width", cw), get("Height", ch));
  ui::KeepTitleBarOnScreen(*this);
  const int state = RoundToLong(get("Window State", 0));
  ui::SetWindowStateCode(*this, state);
}

void frmRename::Form_Unload() {
  activated_ = false;
  const int state = ui::WindowStateCode(*this);
  SetRegistry(kSection, "Window State", state);
  if (state == 0) {
    SetRegistry(kSection, "Left", double(float(ui::FrameLeftTwips(*this))));
    SetRegistry(kSection, "Top", double(float(ui::FrameTopTwips(*this))));
  }
  CancelRequested = false;
  if (renamed_) {
    // The main window lists the new names before it is handed back.
    hide();
    modForms::GiveBackMainForm();
    modViews::RefreshDirectory(true, false);
  }
}

bool frmRename::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Form_Activate();
  return ToolWindow::event(e);
}

void frmRename::resizeEvent(QResizeEvent* e) {
  ToolWindow::resizeEvent(e);
  Form_Resize();
}

void frmRename::Form_Activate() {
  activated_ = true;
  Guard("frmRename.Form_Activate", [&] { ui::SetScreenMousePointer(ui::vbDefault); });
}

void frmRename::Form_Resize() {
  if (!activated_ || ui::WindowStateCode(*this) != 0) return;
  Guard("frmRename.Form_Resize", [&] {
    SetRegistry(kSection, "Width", double(float(ui::FrameWidthTwips(*this))));
    SetRegistry(kSection, "Height", double(float(ui::FrameHeightTwips(*this))));
  });
}

void frmRename::mnuExit_Click() {
  Guard("frmRename.mnuExit_Click", [&] { Unload(); });
}

// ==============================================================================================
// Toolbar, status bar, grids

void frmRename::SetToolBar() {
  Guard("frmRename.SetToolBar", [&] {
    tolTop->AllowCustomize = false;
    tolTop->SetImageList(&imlTop);
    tolTop->Clear();
    tolTop->AddRows({{4, "", 0, ""},
                     {0, "ManageFavorites", 1, "Manage Favorites..."},
                     {4, "", 0, ""},
                     {0, "Rename", 2, "Rename File(s)"},
                     {3, "", 0, ""},
                     {0, "Exit", 3, "Exit"}});
  });
}

void frmRename::SetRenameStatus() {
  Guard("frmRename.SetRenameStatus", [&] {
    staStatus->ClearPanels();
    ui::StatusPanel* total = staStatus->AddPanel(QStringLiteral("TotalFiles"));
    total->SetToolTipText(QStringLiteral("Total File(s)"));
    total->SetMinWidth(100);
    total->SetAutoSize(2);
    ui::StatusPanel* status = staStatus->AddPanel(QStringLiteral("Status"));
    status->SetToolTipText(QStringLiteral("Status"));
    status->SetMinWidth(100);
    status->SetAutoSize(1);
    status->SetText(QStringLiteral("Ready  "));
  });
}

void frmRename::SetStatus(const QString& text) { staStatus->SetPanelText(QStringLiteral("Status"), text); }

void frmRename::AddTagGuideColumns() {
  Guard("frmRename.AddTagGuideColumns", [&] {
    modViews::SetListDefaults(sggTagGuide);
    sggTagGuide->SetGridCaption(QStringLiteral("Tag Guide"));
    sggTagGuide->Columns().Clear();
    AddTextColumn(sggTagGuide, QStringLiteral("Tag"), QStringLiteral("Tag"));
    AddTextColumn(sggTagGuide, QStringLiteral("Description"), QStringLiteral("Description"));
  });
}

void frmRename::AddRenameColumns() {
  Guard("frmRename.AddRenameColumns", [&] {
    modViews::SetListDefaults(sggRename);
    sggRename->SetGridCaption(CurrentDirectory);
    sggRename->Columns().Clear();
    AddTextColumn(sggRename, kFiles, QStringLiteral("File(s) To Rename"));
    AddTextColumn(sggRename, kProposed, QStringLiteral("Proposed Filename(s)"));
    AddTextColumn(sggRename, kMissing, QStringLiteral("Tags Missing Data"));
  });
}

void frmRename::LoadTagGuide() {
  Guard("frmRename.LoadTagGuide", [&] {
    for (const FilenameMask::TagGuideRow& row : FilenameMask::TagGuide()) InsertTagGuide(row.Tag, row.Description);
    sggTagGuide->AutoSizeColumns(0, sggTagGuide->ColumnCount() - 1);
    ShowFirstRowAndColumn(sggTagGuide);
  });
}

void frmRename::InsertTagGuide(const QString& sTag, const QString& sDescription) {
  Guard("frmRename.InsertTagGuide", [&] {
    sggTagGuide->SetRowCount(sggTagGuide->RowCount() + 1);
    const int id = sggTagGuide->Rows().Item(sggTagGuide->RowCount()).Id();
    sggTagGuide->CellByKey(id, QStringLiteral("Tag")).SetValue(sTag);
    sggTagGuide->CellByKey(id, QStringLiteral("Description")).SetValue(sDescription);
  });
}

void frmRename::LoadRenameList(ToolOpening* opening) {
  Command("frmRename.LoadRenameList", [&] {
    // The names as selected now: events run between the steps below.
    const QVector<SelectedFile> selected = SelectedFiles;
    const auto step = [&] {
      if (opening) opening->Step();
      return !opening || !opening->Closing();
    };
    sggRename->SetRowCount(0);
    const int files = selected.size() - 1;
    if (files > 0) {
      // One append per file, as the list is read; the grid adds the rows at its end.
      const int first = sggRename->RowCount() + 1;
      // In stretches while events run between them: the rows' cells are fresh memory the first
      // time a window lists so many.
      sggRename->ReserveRows(first - 1 + files);
      for (int added = 0; added < files;) {
        added = opening ? std::min(files, added + kNamesPerLook) : files;
        sggRename->SetRowCount(first - 1 + added);
        if (!step()) return;
      }
      const int position = ColumnPosition(kFiles);
      // The grid hears of the names as one notice per stretch of rows, not one per row.
      grid::HeldChanges held(sggRename->Model());
      for (int i = 1; i <= files; ++i) {
        sggRename->CellByIndex(first + i - 1, position).SetValue(selected[i].FileName);
        if (opening && i % kNamesPerLook == 0 && opening->Due()) {
          held.Flush();
          if (!step()) return;
        }
      }
    }
    if (!step()) return;
    sggRename->AutoSizeColumns(0, sggRename->ColumnCount() - 1);
    if (!step()) return;
    sggRename->SortColumn(-1, -1, kFiles, grid::sgSortAscending, grid::sgSortByDataType);
    ShowFirstRowAndColumn(sggRename);
    staStatus->SetPanelText(QStringLiteral("TotalFiles"), QString::number(sggRename->RowCount()) + " file(s)  ");
  });
}

int frmRename::ColumnPosition(const QString& key) { return sggRename->Columns().Item(key).Position(); }

// ==============================================================================================
// The settings: stored the moment they change

void frmRename::txtMask_Change() {
  Guard("frmRename.txtMask_Change", [&] {
    SetRegistry(kSection, "Filename Mask", txtMask->toPlainText());
    settingsChanged_ = true;
  });
}

void frmRename::txtStartIndex_Change() {
  Guard("frmRename.txtStartIndex_Change", [&] {
    SetRegistry(kSection, "Start Index", txtStartIndex->text());
    settingsChanged_ = true;
  });
}

void frmRename::chkUseModifiedDate_Click() {
  Guard("frmRename.chkUseModifiedDate_Click", [&] {
    SetRegistry(kSection, "Use Modified Date", CheckValue(chkUseModifiedDate));
    settingsChanged_ = true;
  });
}

bool frmRename::txtMask_KeyPress(int KeyAscii) {
  bool pass = true;
  Guard("frmRename.txtMask_KeyPress", [&] {
    static const QString refused = QStringLiteral("\"'*+,/:?[\\]|");
    if (KeyAscii > 0 && KeyAscii < 0x10000 && refused.contains(QChar(KeyAscii))) {
      pass = false;
      ui::MsgBox("The " + QString(QChar(KeyAscii)) + " character is not allowed.", ui::Buttons::OK,
                 ui::Icon::Information);
    }
  });
  return pass;
}

bool frmRename::txtStartIndex_KeyPress(int KeyAscii) {
  if (KeyAscii == 8 || (KeyAscii >= '0' && KeyAscii <= '9')) return true;
  Guard("frmRename.txtStartIndex_KeyPress", [&] { ui::Ui().Beep(); });
  return false;
}

void frmRename::txtStartIndex_GotFocus() {
  Guard("frmRename.txtStartIndex_GotFocus", [&] { txtStartIndex->selectAll(); });
}

bool frmRename::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress && (watched == txtMask || watched == txtStartIndex)) {
    auto* k = static_cast<QKeyEvent*>(e);
    // A typed character: what the key puts into the box (Backspace is 8, control keys below 32).
    // Keys without a character (arrows, Delete, function keys) reach the box unfiltered.
    // Tab moves the focus and Enter presses the default button; neither is a typed character.
    const QString text = k->text();
    const bool typed = k->key() != Qt::Key_Delete && k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab &&
                       k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter;
    if (!text.isEmpty() && typed) {
      const int code = text.at(0).unicode();
      const bool pass = watched == txtMask ? txtMask_KeyPress(code) : txtStartIndex_KeyPress(code);
      if (!pass) return true;
    }
  } else if (e->type() == QEvent::FocusIn) {
    if (watched == txtStartIndex) {
      // After the box's own focus handling, which would otherwise place the caret again.
      QMetaObject::invokeMethod(this, [this] { txtStartIndex_GotFocus(); }, Qt::QueuedConnection);
    }
  } else if (e->type() == QEvent::MouseMove && watched == famSettings) {
    famSettings_MouseMove();
  }
  return ToolWindow::eventFilter(watched, e);
}

// ==============================================================================================
// Link cells

void frmRename::famSettings_MouseMove() {
  Guard("frmRename.famSettings_MouseMove", [&] { modViews::ClearHighlights(sggRename, renameRow_, renameCol_); });
}

void frmRename::sggRename_MouseMove(int, int, int X, int Y) {
  if (!Guard("frmRename.sggRename_MouseMove", [&] { modViews::ClearHighlights(sggTagGuide, guideRow_, guideCol_); }))
    return;
  modViews::HoverLink(sggRename, X, Y, renameRow_, renameCol_);
}

void frmRename::sggTagGuide_MouseMove(int, int, int X, int Y) {
  if (!Guard("frmRename.sggTagGuide_MouseMove", [&] { modViews::ClearHighlights(sggRename, renameRow_, renameCol_); }))
    return;
  modViews::HoverLink(sggTagGuide, X, Y, guideRow_, guideCol_);
}

void frmRename::sggRename_MouseUp(int, int, int X, int Y) {
  Command("frmRename.sggRename_MouseUp", [&] {
    if (sggRename->HitTest(X, Y) != grid::sgHitCell) return;
    const int row = sggRename->MouseRow();
    if (sggRename->CellByIndex(row, sggRename->MouseCol()).Style().ForeColor() != modViews::LinkForeColor) return;
    const QString path = CurrentDirectory + sggRename->CellByIndex(row, ColumnPosition(kFiles)).Text();
    if (!modViews::ValidImage(path, false)) return;
    frmQuickView::Entry(path, this);
  });
}

void frmRename::sggTagGuide_MouseUp(int, int, int X, int Y) {
  Guard("frmRename.sggTagGuide_MouseUp", [&] {
    if (sggTagGuide->HitTest(X, Y) != grid::sgHitCell) return;
    const int row = sggTagGuide->MouseRow();
    if (sggTagGuide->CellByIndex(row, sggTagGuide->MouseCol()).Style().ForeColor() != modViews::LinkForeColor) return;
    const int tagPosition = sggTagGuide->Columns().Item(QStringLiteral("Tag")).Position();
    // Replaces the selection (at the caret when nothing is selected); stored like typing.
    txtMask->textCursor().insertText(sggTagGuide->CellByIndex(row, tagPosition).Text());
    IgnoreErrors([&] { txtMask->setFocus(Qt::OtherFocusReason); });
  });
}

void frmRename::tolTop_ButtonClick(ui::ToolbarButton* Button) {
  if (!activated_) return;
  Command("frmRename.tolTop_ButtonClick", [&] {
    const QString key = Button ? Button->Key() : QString();
    if (key == "ManageFavorites") mnuManage_Click();
    else if (key == "Rename") mnuRename_Click();
    else if (key == "Exit") mnuExit_Click();
  });
}

// ==============================================================================================
// The proposal

void frmRename::cmdPreview_Click() {
  Command("frmRename.cmdPreview_Click", [&] {
    settingsChanged_ = false;
    SetStatus(QStringLiteral("Proposing filename(s)...  "));
    Apply(txtMask->toPlainText());
    SetStatus(CancelRequested ? QStringLiteral("Proposed filename(s) cancelled  ")
                              : QStringLiteral("Proposed filename(s) complete  "));
    IgnoreErrors([&] { txtMask->setFocus(Qt::OtherFocusReason); });
  });
}

namespace {
// What a worker reads of one listed file ahead of the loop.
// The record itself stays on the worker: its tags are expanded there, and only the text they make
// comes to the loop.
struct RowRead {
  std::optional<QDateTime> modified;    // nullopt: the file does not count as found
  FilenameMask::FileExpansion expanded;  // the date and EXIF tags, when the mask has tags to expand
};
}  // namespace

void frmRename::Apply(const QString& sMask) {
  clsMousePointer busy;
  busy.Hourglass();
  Guard("frmRename.Apply", [&] {
    CancelRequested = false;
    if (sMask.isEmpty()) {
      ui::Ui().Beep();
      return;
    }
    // The window's own pointer comes back however the proposal ends.
    setCursor(Qt::BusyCursor);
    struct PointerBack {
      QWidget* w;
      ~PointerBack() { w->unsetCursor(); }
    } pointerBack{this};
    IgnoreErrors([&] { sggRename->SetFocus(); });
    invalidRows_ = false;
    missingData_ = false;
    bool anyValid = false;

    const int rows = sggRename->RowCount();
    const int filesAt = ColumnPosition(kFiles), proposedAt = ColumnPosition(kProposed), missingAt = ColumnPosition(kMissing);
    QStringList names;
    names.reserve(rows);
    // The grid hears of the cells written as one notice per stretch of rows (flushed before
    // events run), not one per cell.
    grid::HeldChanges held(sggRename->Model());
    for (int r = 1; r <= rows; ++r) {
      names << sggRename->CellByIndex(r, filesAt).Text();
      for (int at : {proposedAt, missingAt}) {
        grid::Cell c = sggRename->CellByIndex(r, at);
        c.SetValue(QString());
        c.Style().SetBackColor(Neutral);
      }
    }

    const std::optional<int32_t> start = FilenameMask::StartCounter(txtStartIndex->text());
    if (!start) RaiseError(errOverflow);
    int32_t counter = *start;
    const bool useModified = chkUseModifiedDate->checkState() == Qt::Checked;
    const bool expand = sMask.contains(u'<');

    ProgressScope progress(this, QStringLiteral("Proposing Filename(s)"), true, false);
    // A pass of events between the window's last one (its first paint, in an opening) and the
    // proposal's set-up, itself a stretch of work over every row: the progress window is painted
    // and whatever came meanwhile is answered first.
    DoEvents();
    FilenameMask::NameChecks checks(modViews::ListedFiles());
    // The files are looked up and their EXIF records read on worker threads, a few rows ahead
    // of this loop, which keeps the rows' order, the progress and the cancel.
    // The record's texts are made into its fields there too (pure work on the texts), with the
    // choice of date read once before.
    const QString dir = CurrentDirectory;
    const int dateChoice = expand ? int(modRegistry::GetLong("General", "EXIF Date", 0)) : 0;
    const bool exifFields = FilenameMask::NamesExifFields(sMask);
    const std::vector<int> dateOnly = {modEXIF::DateTag(dateChoice)};
    pipeline::OrderedPipeline<RowRead> ahead(rows, [names, dir, expand, dateChoice, sMask, useModified, exifFields, dateOnly](int i) {
      RowRead r;
      if (!expand) {
        r.modified = FilenameMask::StatListedFile(dir, names[i]);
        return r;
      }
      // The file is looked up once and opened once, for its date and its EXIF record alike.
      if (!FilenameMask::IsListedFileName(names[i])) return r;
      const imaging::JpegFileRead file = imaging::ReadJpegFile(dir + names[i]);
      if (file.found) r.modified = FilenameMask::ListedFileModified(file.status);
      if (!r.modified) return r;
      FilenameMask::RowInputs in;
      in.Name = names[i];
      in.Modified = r.modified;
      in.UseModifiedDate = useModified;
      const auto expandWith = [&](const std::vector<int>* tags) {
        in.Exif = modEXIF::ExifFromTexts(modEXIF::ExifTextsOf(file, tags), dateChoice);
        return FilenameMask::ExpandFileTags(sMask, in);
      };
      // A mask of dates and counters needs the record's date alone; the text of every other tag
      // is made only for a mask that names one, or whose date tags happen to spell one.
      r.expanded = expandWith(exifFields ? nullptr : &dateOnly);
      if (!exifFields && r.expanded.MetExifFields) r.expanded = expandWith(nullptr);
      return r;
    }, 0, pipeline::kListItemsAhead);

    EventStep events(rows);
    // Events also run while the loop waits for files still being read.
    const pipeline::WhileWaiting waiting = events.Waiting([&] { held.Flush(); });
    for (int row = 1; row <= rows; ++row) {
      if (CancelRequested) break;
      std::optional<RowRead> taken;
      try {
        taken.emplace(ahead.Take(row - 1, waiting));
      } catch (const pipeline::Cancelled&) {
        break;  // Cancel or Esc while the file was being read: its row stays empty
      }
      const RowRead& read = *taken;
      const float random = read.modified && expand ? FilenameMask::NextRandom() : 0.0f;
      const FilenameMask::RowResult result = FilenameMask::ProposeExpanded(
          sMask, read.modified.has_value(), names[row - 1], read.expanded, counter, random, checks);
      if (result.Abort) RaiseError(errOverflow);

      const bool isName = !result.Proposal.contains(u'<');
      if (isName) anyValid = true;
      grid::Cell proposed = sggRename->CellByIndex(row, proposedAt);
      grid::Cell missing = sggRename->CellByIndex(row, missingAt);
      proposed.SetValue(result.Proposal);
      missing.SetValue(result.MissingTags);
      if (!isName) {
        proposed.Style().SetBackColor(NeedsAttention);
        invalidRows_ = true;
      }
      if (!result.MissingTags.isEmpty()) {
        missing.Style().SetBackColor(NeedsAttention);
        missingData_ = true;
      }
      // Every tenth row shows its progress and lets events run, through the shared step: a
      // long list does it once a moment has passed (or input waits), not at each tenth row,
      // since sizing the columns over thousands of rows costs more than proposing ten names.
      if (row % 10 == 0 && events.Due()) {
        held.Flush();
        frmProgress::SetValue(int(RoundHalfEven(double(row) / rows * 100.0)));
        sggRename->AutoSizeColumns(0, sggRename->ColumnCount() - 1);
        events.Step(true);
      }
    }
    ahead.Cancel();
    held.Flush();
    frmProgress::Unload();
    sggRename->AutoSizeColumns(0, sggRename->ColumnCount() - 1);
    if (!anyValid) {
      for (int r = 1; r <= rows; ++r) sggRename->CellByIndex(r, proposedAt).Style().SetBackColor(Failed);
    }
  });
}

// ==============================================================================================
// Renaming and favorites

namespace {
const QString kFavorites = QStringLiteral("Favorite Settings - Rename");
const QString kCrLf = QStringLiteral("\r\n");

// The characters the first platform refuses in a file name: only EXIF text or a pasted mask
// brings them into a proposal, and such a rename fails as it always did there.
bool HasRefusedCharacter(const QString& name) {
  for (QChar c : name)
    if (c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'|') return true;
  return false;
}

// A menu caption shows "&" as itself; the name is kept in the action's data.
}  // namespace

void frmRename::mnuRename_Click() {
  Command("frmRename.mnuRename_Click", [&] {
    const bool result = RenameTheFiles();
    if (stopped_ || (!result && failedNames_.isEmpty())) SetStatus(QStringLiteral("Rename cancelled  "));
    else if (!failedNames_.isEmpty()) SetStatus(fileCommands::FailureStatus(QStringLiteral("Rename"), failedNames_));
    else SetStatus(QStringLiteral("Rename complete  "));
    // Every listed file is selected again under its current name, renamed or not: the run's
    // renames are handed over as they were made, so the main list can take them in.
    modViews::RefreshDirectoryRenamed(renames_, keptNames_);
  });
}

bool frmRename::RenameTheFiles() {
  bool result = false;
  failedNames_.clear();
  renames_.clear();
  keptNames_.clear();
  std::vector<char> renamedRows;
  stopped_ = false;
  clsMousePointer busy;
  busy.Hourglass();
  Guard("frmRename.RenameTheFiles", [&] {
    if (settingsChanged_) {
      const ui::Answer a = ui::MsgBox(
          QStringLiteral("The settings have changed but not been previewed.") + kCrLf +
              QStringLiteral("The rename operation uses the proposed filename(s) list to rename.") + kCrLf +
              QStringLiteral("Do you want to update the list with the current settings before renaming?"),
          ui::Buttons::YesNoCancel, ui::Icon::Question);
      if (a == ui::Answer::Yes) {
        cmdPreview_Click();
      } else if (a != ui::Answer::No) {
        stopped_ = true;
        return;
      }
    }
    ui::Answer go = ui::Answer::OK;
    if (!invalidRows_ && !missingData_) {
      if (modRegistry::GetBool("General", "Confirm Rename", true))
        go = ui::MsgBox(QStringLiteral("Rename file(s)?"), ui::Buttons::OKCancel, ui::Icon::Question);
    } else if (invalidRows_) {
      go = ui::MsgBox(QStringLiteral("Rename file(s)?") + kCrLf + kCrLf + QStringLiteral("Some proposed filename(s) are not valid.") +
                          kCrLf + QStringLiteral("These files(s) will not be renamed!"),
                      ui::Buttons::OKCancel, ui::Icon::Exclamation);
    } else {
      go = ui::MsgBox(QStringLiteral("Rename file(s)?") + kCrLf + kCrLf +
                          QStringLiteral("Some file(s) have tags that were not filled with data!"),
                      ui::Buttons::OKCancel, ui::Icon::Exclamation);
    }
    if (go != ui::Answer::OK) {
      stopped_ = true;
      return;
    }

    CancelRequested = false;
    ProgressScope progress(this, QStringLiteral("Renaming File(s)"), true, false);
    // The folder is opened once: each file is then found by its name in it, without walking the
    // folder's path again, and a folder moved or replaced during the run is not followed to
    // files the user never saw in this list.
    // (Shared with the look ahead below, whose last work may end after this run.)
    const auto folder = std::make_shared<const os::Folder>(CurrentDirectory);
    const int rows = sggRename->RowCount();
    const int filesAt = ColumnPosition(kFiles), proposedAt = ColumnPosition(kProposed), missingAt = ColumnPosition(kMissing);
    bool anyRenamed = false;
    // The rows' cells are read and written in place in the grid's model, each row's reached once
    // rather than through a cell object per cell, and the grid hears of the changes once per
    // stretch of rows, before anything is shown. The columns' places are read again after every
    // pass of events (the window is disabled meanwhile, so they stay).
    grid::GridModel* model = sggRename->Model();
    const QHeaderView* header = sggRename->View()->horizontalHeader();
    int filesCol = 0, proposedCol = 0, missingCol = 0;
    auto readColumns = [&] {
      filesCol = header->logicalIndex(filesAt);
      proposedCol = header->logicalIndex(proposedAt);
      missingCol = header->logicalIndex(missingAt);
    };
    readColumns();
    const QVariant complete = QStringLiteral("<Complete>"), error = QStringLiteral("<Error>");
    auto emptyText = [](const QVariant& value) {
      if (value.metaType() == QMetaType::fromType<QString>()) return static_cast<const QString*>(value.constData())->isEmpty();
      return grid::GridModel::TextOf(value).isEmpty();
    };
    auto outcome = [&](int row, const QVariant& text, uint32_t colour) {
      grid::GridModel::CellRow& cells = model->rows[row - 1].cells;
      grid::GridModel::CellData& proposed = cells[proposedCol];
      proposed.value = text;
      proposed.style.backColor = colour;
      model->CellChanged(row - 1, proposedCol);
      // The missing-tags cell is mostly clear already; leaving it alone then spares the grid a
      // change to repaint and measure for every renamed file.
      grid::GridModel::CellData& missing = cells[missingCol];
      bool changed = false;
      if (!emptyText(missing.value)) {
        missing.value = QString();
        changed = true;
      }
      if (missing.style.backColor != Neutral) {
        missing.style.backColor = Neutral;
        changed = true;
      }
      if (changed) model->CellChanged(row - 1, missingCol);
    };
    grid::HeldChanges held(model);
    bool asked = false;  // a failure's question was answered during this run
    // A failed row: its cells, then the question; false when the user stops the run.
    auto failed = [&](int row, const QString& oldName, const QString& why) {
      outcome(row, error, Failed);
      held.Flush();
      asked = true;
      const ui::Answer a = ui::MsgBox(QStringLiteral("Unable to rename ") + os::ShownName(oldName) + "." + kCrLf + why +
                                          kCrLf + kCrLf + QStringLiteral("Continue?"),
                                      ui::Buttons::YesNo, ui::Icon::Question);
      readColumns();
      if (a == ui::Answer::Yes) {
        failedNames_ << os::ShownName(oldName);
        return true;
      }
      result = false;
      stopped_ = true;
      return false;
    };

    // Each file to rename is looked at on a worker a stretch of rows ahead of this loop, by the
    // name its row has now. Only a file seen read-only there, or a row whose name has changed
    // since, gets the whole check (and the change of its mode) at its turn, just before its
    // rename; the others are known to need none. The proposal's check as one plain file name is
    // made there too, and holds at the row's turn while its proposal is still the same text.
    struct Ahead {
      QString name, proposal;
      bool renamed = false;  // the proposal names a file to rename (not empty, no "<")
    };
    auto ahead = std::make_shared<std::vector<Ahead>>(size_t(rows > 0 ? rows : 0));
    auto textAt = [&](int row, int column) { return grid::GridModel::TextOf(model->rows[row - 1].cells[column].value); };
    // Whether the cell still holds the very text read before (the same shared text, so the same
    // characters): the loop then takes that reading and copies nothing out of the grid again.
    auto sameText = [&](int row, int column, const QString& known) {
      const QVariant& value = model->rows[row - 1].cells[column].value;
      if (value.metaType() != QMetaType::fromType<QString>()) return false;
      const QString& now = *static_cast<const QString*>(value.constData());
      return now.size() == known.size() && now.constData() == known.constData();
    };
    for (int i = 0; i < rows; ++i) {
      Ahead& a = (*ahead)[size_t(i)];
      a.proposal = textAt(i + 1, proposedCol);
      a.renamed = !a.proposal.isEmpty() && !a.proposal.contains(u'<');
      if (a.renamed) a.name = textAt(i + 1, filesCol);
    }
    struct Seen {
      bool needsCheck = true;
      bool plainName = false;  // the proposal is one plain file name the rename may use
    };
    // A look is far cheaper than a rename and its result a flag: one worker, started once for
    // the whole list, runs through it well ahead of the renames. A window refilled by turns
    // would wake the worker again and again, and on a busy machine the loop would catch up
    // with it and wait each time. Looks made before a question was answered may be old by
    // then: the rest of such a run checks every file at its turn.
    const int window = std::max(rows, 1);
    auto plainName = [](const QString& proposal) {
      return FilenameMask::IsSafeFileName(proposal) && !HasRefusedCharacter(proposal);
    };
    pipeline::OrderedPipeline<Seen> lookAhead(rows, [folder, plainName, rowsAhead = std::shared_ptr<const std::vector<Ahead>>(ahead)](int i) {
      Seen seen;
      const Ahead& a = (*rowsAhead)[size_t(i)];
      struct stat st;
      if (a.renamed) {
        seen.needsCheck = !modFile::IsHidden(a.name) && folder->Stat(a.name, &st) && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR);
        seen.plainName = plainName(a.proposal);
      }
      return seen;
    }, 1, window);

    renames_.reserve(size_t(rows > 0 ? rows : 0));
    renamedRows.assign(size_t(rows > 0 ? rows : 0), 0);
    EventStep events(rows);
    // Events also run while the loop waits for a look still being made; the columns are read
    // again after them.
    const pipeline::WhileWaiting waiting = events.Waiting([&] { held.Flush(); }, [&] { readColumns(); });
    for (int row = 1; row <= rows; ++row) {
      if (CancelRequested) {
        result = false;
        stopped_ = true;
        break;
      }
      const Ahead& before = (*ahead)[size_t(row - 1)];
      QString readProposal, readName;
      const bool sameProposal = sameText(row, proposedCol, before.proposal);
      const QString& proposal = sameProposal ? before.proposal : (readProposal = textAt(row, proposedCol));
      if (sameProposal ? before.renamed : !proposal.isEmpty() && !proposal.contains(u'<')) {
        const QString& oldName = sameText(row, filesCol, before.name) ? before.name : (readName = textAt(row, filesCol));
        std::optional<Seen> looked;
        try {
          looked.emplace(lookAhead.Take(row - 1, waiting));
        } catch (const pipeline::Cancelled&) {
          // Cancel or Esc while the file was being looked at: it keeps its name.
          result = false;
          stopped_ = true;
          break;
        }
        const Seen& seen = *looked;
        const bool fullCheck = seen.needsCheck || asked || (&oldName != &before.name && oldName != before.name);
        bool goOn = true;
        if (fullCheck && !modFile::ClearReadAttr(*folder, oldName)) {
          goOn = failed(row, oldName, QStringLiteral("Not able to clear Read-Only attribute."));
        } else {
          // The name is checked again as one plain file name just before it is used, and the
          // rename never replaces a file that took the name since the proposal.
          QString why;
          int err = 0;
          if (!(before.renamed && (sameProposal || proposal == before.proposal) ? seen.plainName : plainName(proposal)))
            why = StandardErrorDescription(52) + ".";
          else if (!folder->RenameNoReplace(oldName, proposal, &err))
            why = os::ErrorText(err) + ".";
          if (!why.isEmpty()) {
            goOn = failed(row, oldName, why);
          } else {
            model->rows[row - 1].cells[filesCol].value = proposal;
            model->CellChanged(row - 1, filesCol);
            renames_.emplace_back(oldName, proposal);
            renamedRows[size_t(row - 1)] = 1;
            outcome(row, complete, Done);
            invalidRows_ = true;
            renamed_ = true;
            anyRenamed = true;
            result = true;
          }
        }
        if (!goOn) break;
      }
      if (row % 10 == 0 && events.Due()) {
        frmProgress::SetValue(int(RoundHalfEven(double(row) / rows * 100.0)));
        held.Flush();
        events.Step(true);
        readColumns();
      }
    }
    held.Flush();
    // The folder's entries reach the disk once, after the last rename, while the windows show
    // the new names (shown whole).
    if (anyRenamed) {
      folder->SyncInBackground();
      sggRename->AutoSizeColumns(0, sggRename->ColumnCount() - 1);
    }
    frmProgress::Unload();
    IgnoreErrors([&] { activateWindow(); });
  });
  IgnoreErrors([&] {
    const int filesAt = ColumnPosition(kFiles);
    for (int r = 1; r <= sggRename->RowCount(); ++r)
      if (size_t(r - 1) >= renamedRows.size() || !renamedRows[size_t(r - 1)])
        keptNames_ << sggRename->CellByIndex(r, filesAt).Text();
  });
  return result;
}

// ==============================================================================================
// Favorites

void frmRename::RestoreFavorites() {
  Guard("frmRename.RestoreFavorites", [&] {
    registry::Reg& reg = registry::SettingsObject();
    reg.hkey = registry::HiveUser;
    reg.keypath = modRegistry::SectionPath(kFavorites);
    if (!reg.keyexists()) return;
    const QStringList names = reg.enumvalues();
    if (reg.resultcode == registry::ResultNothingToEnumerate) return;
    for (const QString& name : names) AddFavoriteItem(name);
  });
}

void frmRename::AddFavoriteItem(const QString& name) {
  favoritesMenu::Add(mnuFavoritesRoot, mnuFavorites, name, this, [this](int index) { mnuFavorites_Click(index); });
}

void frmRename::LoadFavoritesMenu(const QStringList& names) {
  favoritesMenu::Load(mnuFavoritesRoot, mnuFavorites, names, this, [this](int index) { mnuFavorites_Click(index); });
}

QString frmRename::FavoriteCaption(int index) const { return favoritesMenu::Caption(mnuFavorites, index); }

void frmRename::mnuAddCurrentSettings_Click() {
  Command("frmRename.mnuAddCurrentSettings_Click", [&] {
    bool noName = false;
    const QString name = favoritesMenu::AskNewName(mnuFavorites, &noName);
    if (noName) {
      SetStatus(QStringLiteral("Add favorite cancelled  "));
      return;
    }
    if (name.isEmpty()) return;
    SetRegistry(kFavorites, name,
                txtMask->toPlainText() + "|" + QString::number(CheckValue(chkUseModifiedDate)) + "|" + txtStartIndex->text());
    while (mnuFavorites.size() > 1) delete mnuFavorites.takeLast();
    RestoreFavorites();
    SetStatus(name + QStringLiteral(" added to favorites  "));
  });
}

void frmRename::mnuFavorites_Click(int Index) {
  Command("frmRename.mnuFavorites_Click", [&] {
    QString name = FavoriteCaption(Index);
    SetFavoriteRename(name);
    SetStatus(QStringLiteral("Favorite ") + name + QStringLiteral(" selected  "));
  });
}

void frmRename::SetFavoriteRename(QString& sFavorite) {
  Command("frmRename.SetFavoriteRename", [&] {
    QString data = GetRegistry(kFavorites, sFavorite, QString(), "String").toString();
    if (!data.isEmpty()) {
      // Cut from the left at each first bar; the counter is the whole rest, bars included.
      qsizetype bar = data.indexOf(u'|');
      if (bar < 0) RaiseError(errInvalidCall);
      txtMask->SetText(data.left(bar));
      data = data.mid(bar + 1);
      bar = data.indexOf(u'|');
      if (bar < 0) RaiseError(errInvalidCall);
      const QString check = data.left(bar);
      if (!IsNumericText(check)) RaiseError(errTypeMismatch);
      const double value = LeadingNumber(check);
      if (value != RoundHalfEven(value) || value < 0 || value > 2) RaiseError(errInvalidPropertyValue);
      SetCheckValue(chkUseModifiedDate, int(value));
      txtStartIndex->setText(data.mid(bar + 1));
    }
    cmdPreview_Click();
  });
}

void frmRename::mnuManage_Click() {
  Guard("frmRename.mnuManage_Click", [&] { frmFavoriteSettings::Entry(FavoriteTool(), QStringLiteral("Rename")); });
}
