/*
 * Shows one tool's stored favorites in a grid, lets rows be checked for removal, and hands a
 * clicked favorite back to the tool. Entry disables the calling tool's window, then builds, places
 * and fills this one; holding_ records that the caller is still disabled, and GiveBack ends that
 * from closeEvent or the destructor. Checks and removals change only the grid. The stored section
 * and the caller's menu follow in Form_Unload, after Form_QueryUnload has asked about rows still
 * checked. A click on a link closes the window first and applies the favorite afterwards, so the
 * tool then already has its new menu.
 */
#include "settings/frmFavoriteSettings.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/grid/SGGrid.h"
#include "platform/registry/Reg.h"
#include "platform/ui/ActiveSizer.h"
#include "platform/ui/Owner.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ThemeIcons.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Twips.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/UiService.h"
#include "settings/FavoriteSettingsTable.h"
#include "settings/StoredPlacement.h"
#include "shell/Command.h"
#include "shell/IFavoriteTool.h"
#include "shell/IgnoreErrors.h"
#include "shell/Rounding.h"
#include "shell/RuntimeError.h"
#include "shell/frmProgress.h"
#include "shell/modForms.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "shell/modViewsListGrids.h"

namespace {

// Both the reading in Place and the writing in Form_Resize and Form_Unload use this one name, so
// changing it loses the placement stored so far.
const QString kPlacement = QStringLiteral("Manage Favorite Settings");
// Serves as key and caption of the check column. The key decides which column can be edited and
// which one is not a link.
const QString kRemove = QStringLiteral("Remove");
const QString kName = QStringLiteral("Name");

// The one open manager, or null. closeEvent clears it before the window is destroyed, so Entry can
// open a new manager while the old one still waits for its destruction.
QPointer<frmFavoriteSettings> instance_;

// Divides as doubles, so that 1 of 4 gives 25 and not the 0 of an integer division. The total must
// not be zero; the loading loop calls this only from inside a pass, where it is at least 1.
int Percent(int done, int total) { return RoundToLong(double(done) / double(total) * 100.0); }

// The store object pointed at a tool's favorites section.
registry::Reg& FavoritesKey(const QString& toolWord) {
  // Hive and path are set again on each call, and both users call this right before they read or
  // write, so neither depends on where the object pointed earlier.
  registry::Reg& r = registry::SettingsObject();
  r.hkey = registry::HiveUser;
  r.keypath = modRegistry::SectionPath(favoriteSettings::Section(toolWord));
  return r;
}

// A section that does not exist and one without values both give an empty list. The result code is
// read after enumvalues because it tells how that call ended.
QStringList StoredNames(const QString& toolWord) {
  registry::Reg& r = FavoritesKey(toolWord);
  if (!r.keyexists()) return {};
  const QStringList names = r.enumvalues();
  if (r.resultcode == registry::ResultNothingToEnumerate) return {};
  return names;
}

}  // namespace

frmFavoriteSettings* frmFavoriteSettings::Form() { return instance_.data(); }

// True means that no manager is in the way any more, also when none was open. False means the
// close was refused, as when the user cancels the question about checked rows.
bool frmFavoriteSettings::Unload() { return instance_ ? instance_->close() : true; }

// Builds only what is the same for every tool. The columns and rows depend on sToolWord, which
// Entry sets after construction, so they are added there.
frmFavoriteSettings::frmFavoriteSettings() : QWidget(nullptr, Qt::Window) {
  setWindowTitle(AppTitle() + " - Manage Favorite Settings");
  setWindowFlag(Qt::WindowMinimizeButtonHint, false);
  resize(ui::TwipsToPixelsX(9885), ui::TwipsToPixelsY(7275));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  mnuBar = new QMenuBar(this);
  layout->setMenuBar(mnuBar);
  // The shortcuts work within this window only, so Delete or F12 pressed in another window does
  // not reach these handlers.
  auto add = [this](QMenu* menu, const QString& caption, const QKeySequence& key, void (frmFavoriteSettings::*handler)()) {
    QAction* a = menu->addAction(caption);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    return a;
  };
  mnuTasksRoot = mnuBar->addMenu(QStringLiteral("&Tasks"));
  mnuRemoveChecked = add(mnuTasksRoot, "Remove Checked From Favorites", QKeySequence(Qt::Key_Delete),
                         &frmFavoriteSettings::mnuRemoveChecked_Click);
  mnuTasksSep1 = mnuTasksRoot->addSeparator();
  mnuExit = add(mnuTasksRoot, "&Exit", QKeySequence(Qt::Key_F12), &frmFavoriteSettings::mnuExit_Click);
  mnuCheckRoot = mnuBar->addMenu(QStringLiteral("&Check"));
  mnuCheckAll = add(mnuCheckRoot, "All", QKeySequence(Qt::CTRL | Qt::Key_A), &frmFavoriteSettings::mnuCheckAll_Click);
  mnuCheckNone = add(mnuCheckRoot, "None", QKeySequence(Qt::CTRL | Qt::Key_N), &frmFavoriteSettings::mnuCheckNone_Click);

  tolTop = new ui::Toolbar(this);
  layout->addWidget(tolTop);
  // The order matters: SetToolBar picks these pictures by their place, counted from 1, so the
  // trash icon is picture 1 and the close icon picture 4.
  imlTop = ui::ThemeIcons({{"edit-delete", QStyle::SP_TrashIcon},
                           {"edit-select-all", QStyle::SP_DialogApplyButton},
                           {"edit-clear", QStyle::SP_DialogCancelButton},
                           {"window-close", QStyle::SP_DialogCloseButton}});
  connect(tolTop, &ui::Toolbar::ButtonClick, this, [this](ui::ToolbarButton* b) { tolTop_ButtonClick(b); });

  ActiveSizerMain = new ui::ActiveSizer(this);
  layout->addWidget(ActiveSizerMain, 1);
  sggFavoriteSettings = new grid::SGGrid(ActiveSizerMain);
  ActiveSizerMain->addWidget(sggFavoriteSettings);
  connect(sggFavoriteSettings, &grid::SGGrid::MouseMove, this,
          [this](int b, int s, int x, int y) { sggFavoriteSettings_MouseMove(b, s, x, y); });
  connect(sggFavoriteSettings, &grid::SGGrid::MouseUp, this,
          [this](int b, int s, int x, int y) { sggFavoriteSettings_MouseUp(b, s, x, y); });

  staStatus = new ui::StatusBar(this);
  layout->addWidget(staStatus);
}

// After an ordinary close holding_ is already false and nothing is left to do here.
frmFavoriteSettings::~frmFavoriteSettings() {
  // Destroyed while open (not closed): the caller must not stay disabled.
  if (holding_) GiveBack();
}

// The tool is handed out only while its window pointer is still set. Users test the result for
// null instead of reading caller_ directly.
IFavoriteTool* frmFavoriteSettings::Caller() const { return callerForm_ ? caller_ : nullptr; }

// ==============================================================================================
// Opening

void frmFavoriteSettings::Entry(IFavoriteTool& frmForm, const QString& sFormName) {
  if (frmFavoriteSettings* open = Form()) {
    // One manager at a time: the one open keeps its caller.
    IgnoreErrors([&] { ui::FocusWindow(open); });
    return;
  }
  // Declared outside the guarded block so that the failure branch below can still reach a window
  // that was only partly set up.
  QPointer<frmFavoriteSettings> made;
  const bool ok = Guard("frmFavoriteSettings.Entry", [&] {
    made = new frmFavoriteSettings();
    instance_ = made;
    frmFavoriteSettings* f = made;
    f->bActivated = false;
    f->sLinkRow.clear();
    f->sLinkCol.clear();
    f->caller_ = &frmForm;
    f->callerForm_ = frmForm.Form();
    // The columns, the stored section and the setter called by a click are all chosen by this
    // word, so it must be set before AddFavoritesColumns and LoadFavoritesList.
    f->sToolWord = sFormName;
    // Set before the caller is disabled, so that a failure in any later step still leads the
    // destructor to enable it again.
    f->holding_ = true;
    frmForm.staStatus()->SetPanelText(QStringLiteral("Status"), QStringLiteral("Favorite settings  "));
    if (f->callerForm_) f->callerForm_->setEnabled(false);
    f->Place();
    f->SetToolBar();
    f->SetStatusBar();
    f->ActiveSizerMain->SizerOptionA = 5;
    f->AddFavoritesColumns();
    ui::SetHoldingOwner(f, f->callerForm_);
    modForms::BeforeShowing(f);
    f->show();
    f->raise();
    f->activateWindow();
    ui::JobScope job(f);  // the first load is the window's own job: a close waits for it
    f->LoadFavoritesList();
  });
  // A window half opened is taken away; its destruction gives the caller back.
  if (!ok && made) {
    // The destruction comes later, so the pointer is cleared now; otherwise an Entry in between
    // would focus this hidden window instead of opening a new one.
    if (instance_ == made) instance_ = nullptr;
    made->hide();
    ui::DestroyWhenIdle(made);
  }
}

void frmFavoriteSettings::Place() { settings::PlaceFromStore(*this, kPlacement, 0.8); }

void frmFavoriteSettings::SetToolBar() {
  Guard("frmFavoriteSettings.SetToolBar", [&] {
    tolTop->AllowCustomize = false;
    tolTop->SetImageList(&imlTop);
    tolTop->Clear();
    // The second value of a button is the key tolTop_ButtonClick compares, the third its picture
    // in imlTop. A renamed key must be changed in both places.
    tolTop->AddRows({{4, "", 0, ""},
                     {0, "RemoveChecked", 1, "Remove Checked From Favorites"},
                     {3, "", 0, ""},
                     {0, "CheckAll", 2, "Check All"},
                     {0, "CheckNone", 3, "Check None"},
                     {3, "", 0, ""},
                     {0, "Exit", 4, "Exit"}});
  });
}

void frmFavoriteSettings::SetStatusBar() {
  Guard("frmFavoriteSettings.SetStatusBar", [&] {
    staStatus->ClearPanels();
    // The keys are also the names by which WriteTotal and SetStatus find their panels.
    const char* keys[] = {"Total Settings", "Status"};
    for (int i = 0; i < 2; ++i) {
      ui::StatusPanel* p = staStatus->AddPanel(QString::fromLatin1(keys[i]));
      p->SetToolTipText(QString::fromLatin1(keys[i]));
      p->SetMinWidth(100);
      p->SetAutoSize(i == 0 ? 2 : 1);
    }
  });
}

void frmFavoriteSettings::AddFavoritesColumns() {
  Guard("frmFavoriteSettings.AddFavoritesColumns", [&] {
    grid::SGGrid* g = sggFavoriteSettings;
    modViews::SetListDefaults(g);
    g->SetAlign(1);
    g->SetGridCaption(QStringLiteral("Manage Favorite Settings"));
    g->SetAllowEdit(true);
    g->Columns().Clear();
    auto column = [g](const QString& key, const QString& caption, bool number) {
      grid::Column col = g->Columns().Add(key);
      col.SetCaption(caption);
      col.SetDataType(number ? grid::sgtNumber : grid::sgtText);
      col.HeadingStyle().SetBackColor(ui::SysColorButtonFace);
      const bool remove = key == kRemove;
      // Only the check mark can be edited. The name must stay as it was loaded, because
      // Form_Unload takes the favorites to keep from the text of that column.
      col.SetReadOnly(!remove);
      col.SetEditor(remove ? grid::sgEditorCheckBox : grid::sgEditorNone);
    };
    column(kRemove, kRemove, false);
    column(kName, kName, false);
    // LoadFavoritesList finds the cells by the keys RenderRecord returns, so the keys of these
    // columns have to match those.
    for (const favoriteSettings::Column& c : favoriteSettings::ToolColumns(sToolWord)) column(c.key, c.caption, c.number);
  });
}

// ==============================================================================================
// Listing

void frmFavoriteSettings::LoadFavoritesList() {
  Command("frmFavoriteSettings.LoadFavoritesList", [&] {
    IFavoriteTool* caller = Caller();
    if (!caller) return;
    grid::SGGrid* g = sggFavoriteSettings;
    {
      // The inner block ends the progress display before the completion text, the total and the
      // column widths are written.
      ProgressScope progress(this, QStringLiteral("Loading Favorites"), false, false);
      SetStatus(QStringLiteral("Loading favorite settings  "));
      listedFolds_.clear();
      // Remembers, in folded form, which names the section held at loading. The closing passes
      // them on with the kept names, so that a favorite removed here can be told from one another
      // copy stored meanwhile.
      for (const QString& name : StoredNames(sToolWord)) listedFolds_.insert(registry::FoldName(name));
      // The rows come from the caller's menu and keep its order, while the names remembered above
      // come from the store.
      const QStringList names = caller->mnuFavorites();
      const int n = int(names.size());
      const QString section = favoriteSettings::Section(sToolWord);
      for (int i = 1; i <= n; ++i) {
        g->SetRowCount(g->RowCount() + 1);
        // Rows are counted from 1, so after the count has grown it is the position of the new row:
        // with two rows before, the new one is Item(3). Cells are then addressed by the row's
        // identifier, not its position.
        const int id = g->Rows().Item(g->RowCount()).Id();
        g->CellByKey(id, kRemove).SetValue(false);
        g->CellByKey(id, kName).SetValue(names[i - 1]);
        favoriteSettings::CheckToolWord(sToolWord);
        const QString record = GetRegistry(section, names[i - 1], QString(), "String").toString();
        // A damaged record is reported once; its row keeps the cells read before the failure,
        // so that the favorite is still listed and kept.
        QVector<favoriteSettings::Cell> cells;
        Guard("frmFavoriteSettings.LoadFavoritesList",
              [&] { favoriteSettings::RenderRecord(sToolWord, record, *caller, cells); });
        for (const favoriteSettings::Cell& c : cells) {
          grid::Cell cell = g->CellByKey(id, c.key);
          cell.SetValue(c.text);
          if (c.colored) cell.Style().SetBackColor(c.backColor);
        }
        frmProgress::SetValue(Percent(i, n));
      }
    }
    SetStatus(QStringLiteral("Load complete  "));
    WriteTotal();
    // Column positions start at 0 here, unlike rows: five columns are 0 to 4.
    g->AutoSizeColumns(0, g->ColumnCount() - 1);
    g->ScrollBy(-1000, -1000);
  });
}

// ==============================================================================================
// Commands

void frmFavoriteSettings::SetStatus(const QString& text) { staStatus->SetPanelText(QStringLiteral("Status"), text); }

void frmFavoriteSettings::WriteTotal() {
  staStatus->SetPanelText(QStringLiteral("Total Settings"),
                          QString::number(sggFavoriteSettings->RowCount()) + QStringLiteral(" settings  "));
}

// Takes a position from 1 to RowCount, not an identifier. Positions shift when a row is removed,
// so a result holds only until the next removal.
bool frmFavoriteSettings::Checked(int row) {
  const int id = sggFavoriteSettings->Rows().Item(row).Id();
  return sggFavoriteSettings->CellByKey(id, kRemove).Value().toBool();
}

void frmFavoriteSettings::mnuCheckAll_Click() {
  Guard("frmFavoriteSettings.mnuCheckAll_Click", [&] {
    for (int i = 1; i <= sggFavoriteSettings->RowCount(); ++i)
      sggFavoriteSettings->CellByKey(sggFavoriteSettings->Rows().Item(i).Id(), kRemove).SetValue(true);
    SetStatus(QStringLiteral("Check all complete  "));
  });
}

void frmFavoriteSettings::mnuCheckNone_Click() {
  Guard("frmFavoriteSettings.mnuCheckNone_Click", [&] {
    for (int i = 1; i <= sggFavoriteSettings->RowCount(); ++i)
      sggFavoriteSettings->CellByKey(sggFavoriteSettings->Rows().Item(i).Id(), kRemove).SetValue(false);
    SetStatus(QStringLiteral("Check none complete  "));
  });
}

// Takes the rows out of the grid only; the stored favorites go when the window closes. As no
// checked row is left, that closing asks no question about them.
void frmFavoriteSettings::mnuRemoveChecked_Click() {
  Command("frmFavoriteSettings.mnuRemoveChecked_Click", [&] {
    grid::SGGrid* g = sggFavoriteSettings;
    // Done before any row goes, while the remembered link still names a row that exists.
    modViews::ClearHighlights(g, sLinkRow, sLinkCol);
    // Runs from the last row up because a removal moves the following rows down by one position.
    // With rows 2 and 3 checked, an upward count would remove 2, find the former row 3 in its
    // place and step past it.
    for (int i = g->RowCount(); i >= 1; --i) {
      if (!Checked(i)) continue;
      g->Rows().Remove(g->Rows().Item(i).Id());
    }
    WriteTotal();
    mnuCheckNone_Click();
    // Comes after mnuCheckNone_Click, which writes a status of its own that this one has to
    // replace.
    SetStatus(QStringLiteral("Remove complete  "));
  });
}

void frmFavoriteSettings::mnuExit_Click() {
  // Goes through closeEvent like any other closing, so the question, the storing and the return to
  // the caller all take place.
  Guard("frmFavoriteSettings.mnuExit_Click", [&] { close(); });
}

void frmFavoriteSettings::tolTop_ButtonClick(ui::ToolbarButton* Button) {
  // Clicks are ignored until the window has been activated for the first time, and again once it
  // has closed.
  if (!bActivated || !Button) return;
  Command("frmFavoriteSettings.tolTop_ButtonClick", [&] {
    const QString key = Button->Key();
    if (key == QLatin1String("RemoveChecked")) mnuRemoveChecked_Click();
    else if (key == QLatin1String("CheckAll")) mnuCheckAll_Click();
    else if (key == QLatin1String("CheckNone")) mnuCheckNone_Click();
    else if (key == QLatin1String("Exit")) mnuExit_Click();
  });
}

// ==============================================================================================
// The grid's link

void frmFavoriteSettings::sggFavoriteSettings_MouseMove(int, int, int X, int Y) {
  // Nothing here is ever reported: a cell that cannot be read does not become a link.
  grid::SGGrid* g = sggFavoriteSettings;
  IgnoreErrors([&] {
    // The hit test comes first, so the mouse column is looked up only when the pointer is over a
    // cell.
    if (g->HitTest(X, Y) == grid::sgHitCell && g->Columns().ItemAt(g->MouseCol()).Key() == kRemove) {
      modViews::ClearHighlights(g, sLinkRow, sLinkCol);
      return;
    }
    // Every cell but Remove is a link, empty ones too: a click on any of them picks the favorite.
    modViews::HoverLink(g, X, Y, sLinkRow, sLinkCol, true);
  });
}

void frmFavoriteSettings::sggFavoriteSettings_MouseUp(int, int, int X, int Y) {
  Command("frmFavoriteSettings.sggFavoriteSettings_MouseUp", [&] {
    grid::SGGrid* g = sggFavoriteSettings;
    if (g->HitTest(X, Y) != grid::sgHitCell) return;
    setEnabled(false);
    // Whatever stops the click before the closing leaves the window usable.
    QPointer<frmFavoriteSettings> self(this);
    // Enables the window again on every way out while armed, early returns and exceptions
    // included. The guarded pointer covers a window destroyed in the meantime.
    struct Reenable {
      QPointer<frmFavoriteSettings>& w;
      bool armed = true;
      ~Reenable() {
        if (armed && w) w->setEnabled(true);
      }
    } reenable{self};
    const int id = g->Rows().Item(g->MouseRow()).Id();
    const QString colKey = g->Columns().ItemAt(g->MouseCol()).Key();
    // The link colour is the test for a link: a cell that is not highlighted when the button is
    // released does nothing.
    if (colKey == kRemove || g->CellByKey(id, colKey).Style().ForeColor() != modViews::LinkForeColor) return;
    favoriteSettings::CheckToolWord(sToolWord);
    // Name, tool word and caller are copied before the closing, so that applying the favorite does
    // not depend on the state of the closed window.
    QString name = g->CellByKey(id, kName).Text();
    const QString word = sToolWord;
    IFavoriteTool* caller = Caller();
    QPointer<QWidget> callerForm = callerForm_;
    // From here the closing takes over: Form_QueryUnload enables the window itself on Cancel, and
    // after an accepted close it must not be enabled again.
    reenable.armed = false;
    // The closing asks about checked rows; after Cancel the window stays and nothing applies.
    if (!close()) return;
    // Tested after the closing as well, because the tool's window may have gone while the question
    // was open.
    if (!caller || !callerForm) return;
    if (word == QLatin1String("Rename")) caller->SetFavoriteRename(name);
    else if (word == QLatin1String("Publish")) caller->SetFavoritePublish(name);
    else if (word == QLatin1String("Print")) caller->SetFavoritePrint(name);
    else if (word == QLatin1String("List")) caller->SetFavoriteList(name);
  });
}

// ==============================================================================================
// Window events

bool frmFavoriteSettings::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Form_Activate();
  return QWidget::event(e);
}

void frmFavoriteSettings::Form_Activate() {
  Guard("frmFavoriteSettings.Form_Activate", [&] {
    bActivated = true;
    ui::SetScreenMousePointer(ui::vbDefault);
  });
}

void frmFavoriteSettings::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Form_Resize();
}

void frmFavoriteSettings::Form_Resize() {
  // Resizing before the first activation, such as the placing done by Entry, is not the user's and
  // is not stored.
  if (!bActivated) return;
  Guard("frmFavoriteSettings.Form_Resize", [&] {
    // Only the size of a normal window is stored, so that a maximized one does not overwrite the
    // size to go back to.
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) return;
    SetRegistry(kPlacement, QStringLiteral("Width"), RoundToLong(ui::FrameWidthTwips(*this)));
    SetRegistry(kPlacement, QStringLiteral("Height"), RoundToLong(ui::FrameHeightTwips(*this)));
  });
}

// The question and the storing run only while the caller is held, so a second close of the same
// window skips them. Form_Unload comes before GiveBack, so the caller's menu is dealt with before
// its window is enabled.
void frmFavoriteSettings::closeEvent(QCloseEvent* event) {
  if (holding_) {
    if (!QueryUnloadOnce()) {
      event->ignore();
      return;
    }
    Form_Unload();
    bActivated = false;
    CancelRequested = false;
    GiveBack();
  }
  // Closed is gone: it is no longer the open one, and it is destroyed once every handler on the
  // stack has returned (the link click that closed it goes on to apply the favorite).
  if (instance_ == this) instance_ = nullptr;
  event->accept();
  ui::DestroyWhenIdle(this);
}

// If the question fails, keep stays false and the window can still close. removeChecked_ is then
// false, so checked rows are not dropped.
bool frmFavoriteSettings::QueryUnload() {
  if (!holding_) return true;
  bool keep = false;
  Guard("frmFavoriteSettings.Form_Unload", [&] { keep = !Form_QueryUnload(); });
  return !keep;
}

bool frmFavoriteSettings::Form_QueryUnload() {
  // Each closing starts afresh. Only a Yes sets it again; No closes the window and keeps the
  // checked rows as favorites.
  removeChecked_ = false;
  bool anyChecked = false;
  for (int i = sggFavoriteSettings->RowCount(); i >= 1 && !anyChecked; --i) anyChecked = Checked(i);
  if (!anyChecked) return true;
  const ui::Answer answer = ui::MsgBox(QStringLiteral("Do you want to remove checked favorite(s)?"),
                                       ui::Buttons::YesNoCancel, ui::Icon::Question, AppTitle());
  if (answer == ui::Answer::Cancel) {
    // A click on a link has disabled the window before closing it, so Cancel must make it usable
    // again.
    setEnabled(true);
    IgnoreErrors([&] { ui::FocusWindow(this); });
    return false;
  }
  removeChecked_ = answer == ui::Answer::Yes;
  return true;
}

// The steps are guarded separately, so that a failure to store the favorites still lets the menu
// and the window placement be dealt with.
void frmFavoriteSettings::Form_Unload() {
  QStringList kept;
  Guard("frmFavoriteSettings.Form_Unload", [&] {
    grid::SGGrid* g = sggFavoriteSettings;
    const int n = g->RowCount();
    for (int i = 1; i <= n; ++i) {
      if (removeChecked_ && Checked(i)) continue;
      kept << g->CellByKey(g->Rows().Item(i).Id(), kName).Text();
    }
  });
  IFavoriteTool* caller = Caller();
  // The section is rewritten in one transaction from what is stored at that moment: a kill or a
  // failure leaves the old section whole, and favorites another copy wrote meanwhile stay. The
  // caller's menu then follows the section as it is, written or not.
  bool known = false;
  QStringList menu;
  const bool written = Guard("frmFavoriteSettings.Form_Unload", [&] {
    favoriteSettings::CheckToolWord(sToolWord);
    // Reached only when CheckToolWord has let the word pass. Otherwise the caller's menu is left
    // alone.
    known = true;
    FavoritesKey(sToolWord).updatevalues([&](const QVector<QPair<QString, QString>>& stored) {
      auto values = favoriteSettings::ClosingValues(stored, listedFolds_, kept);
      // The menu is filled from the very values returned for storing, so the two agree, including
      // favorites added by another copy.
      menu.clear();
      for (const auto& v : values) menu << v.first;
      return values;
    });
  });
  if (known && caller) {
    Guard("frmFavoriteSettings.Form_Unload", [&] {
      // After a failed write the collected names may never have reached the store, so the menu is
      // taken from what is stored now.
      if (!written) menu = StoredNames(sToolWord);
      caller->mnuFavorites_Load(menu);
    });
  }
  Guard("frmFavoriteSettings.Form_Unload", [&] {
    // Minimized is tested first, so a window that is both minimized and maximized is stored as 1.
    // The position is stored only for state 0, as the frame of the other two is not the normal
    // one.
    const int state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    SetRegistry(kPlacement, QStringLiteral("Window State"), state);
    if (state == 0) {
      SetRegistry(kPlacement, QStringLiteral("Left"), RoundToLong(ui::FrameLeftTwips(*this)));
      SetRegistry(kPlacement, QStringLiteral("Top"), RoundToLong(ui::FrameTopTwips(*this)));
    }
  });
}

void frmFavoriteSettings::GiveBack() {
  // Cleared first, so that the destructor does not give the caller back a second time.
  holding_ = false;
  if (!Caller()) return;
  // Enabled before the status text is written, so that a failure there cannot leave the tool
  // disabled.
  callerForm_->setEnabled(true);
  Guard("frmFavoriteSettings.Form_Unload", [&] {
    caller_->staStatus()->SetPanelText(QStringLiteral("Status"), QStringLiteral("Favorite settings exited  "));
  });
  IgnoreErrors([&] { ui::FocusWindow(callerForm_); });
}
