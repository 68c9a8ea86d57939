/*
 * Lists the favorite directories in a grid with the JPG count, JPG size and date of each folder,
 * and lets the user find, check and remove folders. Entry opens the window and LoadFavoritesList
 * fills the grid from the main window's menu; from then on the grid and paths_, which maps a row
 * id to its exact path, are the working copy. RowStatistics fills a row for both the first load
 * and RefreshGrid. Form_QueryUnload asks about checked rows, and Form_Unload then rebuilds the
 * main menu and the stored section from what is left.
 */
#include "settings/frmFavoriteDirectories.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

#include "browser/frmLumora.h"
#include "browser/modViews.h"
#include "platform/grid/SGGrid.h"
#include "platform/os/FileName.h"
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
#include "settings/DirectoryStatistics.h"
#include "settings/StoredPlacement.h"
#include "shell/Command.h"
#include "shell/IgnoreErrors.h"
#include "shell/Rounding.h"
#include "shell/RuntimeError.h"
#include "shell/clsSearch.h"
#include "shell/frmProgress.h"
#include "shell/modFile.h"
#include "shell/modForms.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "shell/modViewsListGrids.h"
#include "platform/ui/Application.h"

namespace {

const QString kPlacement = QStringLiteral("Manage Favorite Directories");
const QString kFavorites = QStringLiteral("Favorite Directories");

// Sets a flag for as long as the object lives, whatever way the work ends.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

// The total must not be 0; the callers divide only inside a loop that has at least one pass. 2 of
// 3 gives 67.
int Percent(int done, int total) { return RoundToLong(double(done) / double(total) * 100.0); }

}  // namespace

frmFavoriteDirectories::frmFavoriteDirectories() : ToolWindow(9885, 7275) {
  setWindowTitle(AppTitle() + " - Manage Favorite Directories");
  setWindowFlag(Qt::WindowMinimizeButtonHint, false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  mnuBar = new QMenuBar(this);
  layout->setMenuBar(mnuBar);
  mnuTasksRoot = mnuBar->addMenu(QStringLiteral("&Tasks"));
  // Builds each menu item with its shortcut and handler in one place. The window context limits
  // the key to this window, so F5 or Delete does nothing here while another window is active.
  auto add = [this](QMenu* menu, const QString& caption, const QKeySequence& key, void (frmFavoriteDirectories::*handler)()) {
    QAction* a = menu->addAction(caption);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    return a;
  };
  mnuFindJPGs = add(mnuTasksRoot, "Find JPG(s)...", QKeySequence(Qt::CTRL | Qt::Key_F), &frmFavoriteDirectories::mnuFindJPGs_Click);
  mnuTasksRoot->addSeparator();
  mnuRefresh = add(mnuTasksRoot, "Refresh", QKeySequence(Qt::Key_F5), &frmFavoriteDirectories::mnuRefresh_Click);
  mnuTasksRoot->addSeparator();
  mnuRemoveChecked = add(mnuTasksRoot, "Remove Checked From Favorites", QKeySequence(Qt::Key_Delete),
                         &frmFavoriteDirectories::mnuRemoveChecked_Click);
  mnuTasksRoot->addSeparator();
  mnuExit = add(mnuTasksRoot, "&Exit", QKeySequence(Qt::Key_F12), &frmFavoriteDirectories::mnuExit_Click);
  mnuCheckRoot = mnuBar->addMenu(QStringLiteral("&Check"));
  mnuCheckAll = add(mnuCheckRoot, "All", QKeySequence(Qt::CTRL | Qt::Key_A), &frmFavoriteDirectories::mnuCheckAll_Click);
  mnuCheckNone = add(mnuCheckRoot, "None", QKeySequence(Qt::CTRL | Qt::Key_N), &frmFavoriteDirectories::mnuCheckNone_Click);

  tolTop = new ui::Toolbar(this);
  layout->addWidget(tolTop);
  // SetToolBar refers to these icons by position, counted from 1, so the order here must match the
  // numbers there.
  imlTop = ui::ThemeIcons({{"edit-find", QStyle::SP_FileDialogContentsView},
                           {"view-refresh", QStyle::SP_BrowserReload},
                           {"edit-delete", QStyle::SP_TrashIcon},
                           {"edit-select-all", QStyle::SP_DialogApplyButton},
                           {"edit-clear", QStyle::SP_DialogCancelButton},
                           {"window-close", QStyle::SP_DialogCloseButton}});
  connect(tolTop, &ui::Toolbar::ButtonClick, this, [this](ui::ToolbarButton* b) { tolTop_ButtonClick(b); });

  ActiveSizerMain = new ui::ActiveSizer(this);
  layout->addWidget(ActiveSizerMain, 1);
  sggFavoriteDirs = new grid::SGGrid(ActiveSizerMain);
  ActiveSizerMain->addWidget(sggFavoriteDirs);
  connect(sggFavoriteDirs, &grid::SGGrid::MouseMove, this,
          [this](int b, int s, int x, int y) { sggFavoriteDirs_MouseMove(b, s, x, y); });
  connect(sggFavoriteDirs, &grid::SGGrid::MouseUp, this,
          [this](int b, int s, int x, int y) { sggFavoriteDirs_MouseUp(b, s, x, y); });

  staStatus = new ui::StatusBar(this);
  layout->addWidget(staStatus);
}

// ==============================================================================================
// Opening

void frmFavoriteDirectories::Entry() {
  // Asked before Open, because afterwards the form exists in both cases. A window that is already
  // open is only shown again and keeps its rows and check marks.
  const bool fresh = Form() == nullptr;
  frmFavoriteDirectories* f = Open({"Favorite directories  ", "Favorite directories exited  "}, false);
  if (!f) return;
  f->OpeningSteps("frmFavoriteDirectories.Entry", [&] {
    if (fresh) {
      f->bActivated = false;
      f->bBusy = false;
      f->sLinkRow.clear();
      f->sLinkCol.clear();
      f->Place();
      f->SetToolBar();
      f->SetStatusBar();
      f->ActiveSizerMain->SizerOptionA = 5;
      f->AddFavoritesColumns();
    }
    modForms::ShowOwnedByMain(f);
    if (fresh) {
      ui::JobScope job(f);  // the first load is the window's own job: a close waits for it
      f->LoadFavoritesList();
    }
  });
}

void frmFavoriteDirectories::Place() { settings::PlaceFromStore(*this, kPlacement, 0.9); }

void frmFavoriteDirectories::SetToolBar() {
  Guard("frmFavoriteDirectories.SetToolBar", [&] {
    tolTop->AllowCustomize = false;
    tolTop->SetImageList(&imlTop);
    tolTop->Clear();
    // The second value is the key that tolTop_ButtonClick compares, the third the position in
    // imlTop, from 1 for the search icon to 6 for the close icon. Rows without a key start no
    // command.
    tolTop->AddRows({{4, "", 0, ""},
                     {0, "FindJPGs", 1, "Find JPG(s)..."},
                     {3, "", 0, ""},
                     {0, "Refresh", 2, "Refresh"},
                     {0, "RemoveChecked", 3, "Remove Checked From Favorites"},
                     {3, "", 0, ""},
                     {0, "CheckAll", 4, "Check All"},
                     {0, "CheckNone", 5, "Check None"},
                     {3, "", 0, ""},
                     {0, "Exit", 6, "Exit"}});
  });
}

void frmFavoriteDirectories::SetStatusBar() {
  Guard("frmFavoriteDirectories.SetStatusBar", [&] {
    staStatus->ClearPanels();
    // WriteTotals and SetStatus find their panels by these keys, so a renamed key must be changed
    // there as well.
    const char* keys[] = {"TotalDirectories", "TotalFiles", "TotalSize", "Status"};
    const char* tips[] = {"Total Directories", "Total File(s)", "Total Size", "Status"};
    for (int i = 0; i < 4; ++i) {
      ui::StatusPanel* p = staStatus->AddPanel(QString::fromLatin1(keys[i]));
      p->SetToolTipText(QString::fromLatin1(tips[i]));
      p->SetMinWidth(100);
      p->SetAutoSize(i < 3 ? 2 : 1);
    }
  });
}

void frmFavoriteDirectories::AddFavoritesColumns() {
  Guard("frmFavoriteDirectories.AddFavoritesColumns", [&] {
    grid::SGGrid* g = sggFavoriteDirs;
    modViews::SetListDefaults(g);
    g->SetAlign(1);
    g->SetGridCaption(QStringLiteral("Favorite Directories"));
    g->SetAllowEdit(true);
    g->Columns().Clear();
    struct Col {
      const char* key;
      const char* caption;
      int type;
    };
    static const Col cols[] = {{"Remove", "Remove", grid::sgtText},
                               {"Directory", "Directory", grid::sgtText},
                               {"Files", "Files", grid::sgtNumber},
                               {"Size", "Size (MB)", grid::sgtNumber},
                               {"Created", "Created", grid::sgtDate}};
    for (const Col& c : cols) {
      grid::Column col = g->Columns().Add(QString::fromLatin1(c.key));
      col.SetCaption(QString::fromLatin1(c.caption));
      col.SetDataType(c.type);
      col.HeadingStyle().SetBackColor(ui::SysColorButtonFace);
      const bool remove = QLatin1String(c.key) == QLatin1String("Remove");
      // The grid as a whole allows editing only for the sake of the Remove check box; every other
      // column is locked here.
      col.SetReadOnly(!remove);
      col.SetEditor(remove ? grid::sgEditorCheckBox : grid::sgEditorNone);
    }
  });
}

// ==============================================================================================
// Statistics

int frmFavoriteDirectories::AppendRow(const QString& path, bool remove) {
  grid::SGGrid* g = sggFavoriteDirs;
  g->SetRowCount(g->RowCount() + 1);
  // Positions run from 1, so RowCount() now names the new row. The id is what paths_ is keyed by,
  // since a row's position shifts when a row above it is removed.
  const int id = g->Rows().Item(g->RowCount()).Id();
  FillRow(id, path, remove);
  return id;
}

void frmFavoriteDirectories::FillRow(int rowId, const QString& path, bool remove) {
  grid::SGGrid* g = sggFavoriteDirs;
  // The cell holds only what os::ShownName makes of the path. Code that needs the folder takes it
  // from paths_, not from the grid.
  paths_.insert(rowId, path);
  g->CellByKey(rowId, QStringLiteral("Remove")).SetValue(remove);
  g->CellByKey(rowId, QStringLiteral("Directory")).SetValue(os::ShownName(path));
}

void frmFavoriteDirectories::RowStatistics(clsSearch& search, int rowId, double& files, double& bytes) {
  grid::SGGrid* g = sggFavoriteDirs;
  const QString dir = paths_.value(rowId);
  // Each cell is written under its own IgnoreErrors, so a failure in one leaves the others filled
  // and does not disturb the totals.
  auto put = [&](const char* key, const QVariant& value, uint32_t back) {
    IgnoreErrors([&] {
      grid::Cell c = g->CellByKey(rowId, QString::fromLatin1(key));
      c.SetValue(value);
      c.Style().SetBackColor(back);
    });
  };
  // Set only while a find is finishing: found_ then holds the count and bytes of each folder with
  // hits, and such a folder need not be searched again. The pointer refers into that hash, which
  // must stay unchanged while it is used.
  const QPair<int64_t, int64_t>* known = nullptr;
  if (found_) {
    const auto it = found_->constFind(dir);
    if (it != found_->constEnd()) known = &it.value();
  }
  // A folder the search has just listed, and found files in, is there.
  if (!known && !DirectoryStatistics::FolderPresent(dir)) {
    // The back colour is more than decoration: sggFavoriteDirs_MouseMove reads it to refuse a
    // link. The row adds nothing to files and bytes.
    for (const char* key : {"Files", "Size", "Created"}) put(key, QStringLiteral("?"), MissingBackColor);
    return;
  }
  int64_t count = 0, size = 0;
  if (known) {
    count = known->first;
    size = known->second;
  } else {
    // One search serves the whole load; every search replaces the results of the one before.
    IgnoreErrors([&] { search.FindFiles(dir, QStringLiteral("*.jpg"), clsSearch::NotFolder, false, false, nullptr); });
    count = search.Count();
    size = search.Size();
  }
  put("Files", QString::number(count), PresentBackColor);
  put("Size", DirectoryStatistics::MegabytesText(double(size)), PresentBackColor);
  IgnoreErrors([&] {
    const QDateTime when = DirectoryStatistics::FolderDate(dir);
    // The Created column shows the folder's last-write time. When that cannot be read, the cell
    // keeps what it had.
    if (!when.isValid()) return;
    put("Created", DirectoryStatistics::DateText(when), PresentBackColor);
  });
  files += double(count);
  bytes += double(size);
}

void frmFavoriteDirectories::WriteTotals(double files, double bytes) {
  // Counts every row, including folders that are missing, while files and bytes come from the
  // folders that were present.
  staStatus->SetPanelText(QStringLiteral("TotalDirectories"), DirectoryStatistics::DirectoriesText(sggFavoriteDirs->RowCount()));
  staStatus->SetPanelText(QStringLiteral("TotalFiles"), DirectoryStatistics::FilesText(files));
  staStatus->SetPanelText(QStringLiteral("TotalSize"), DirectoryStatistics::SizeText(bytes));
}

void frmFavoriteDirectories::LoadFavoritesList() {
  Command("frmFavoriteDirectories.LoadFavoritesList", [&] {
    clsSearch search;
    double files = 0, bytes = 0;
    {
      // The inner block ends the progress scope before the final status and the totals are
      // written.
      ProgressScope progress(this, QStringLiteral("Loading Favorites"), false, false);
      SetStatus(QStringLiteral("Loading favorite directories  "));
      // The favorites as the main window loaded them: each item keeps its folder's exact path.
      // Taken before the loop, whose passes of events may rebuild the main window's menu.
      QStringList favorites;
      // Item 0 of the menu is the separator, so favorites start at 1. Without a main window the
      // list stays empty and the load ends with zero totals.
      if (frmLumora* main = frmLumora::Loaded())
        for (int i = 1; i < int(main->mnuFavorites.size()); ++i) favorites << main->FavoriteCaption(i);
      const int n = int(favorites.size());
      for (int i = 1; i <= n; ++i) {
        const int id = AppendRow(favorites[i - 1], false);
        RowStatistics(search, id, files, bytes);
        frmProgress::SetValue(Percent(i, n));
      }
    }
    SetStatus(QStringLiteral("Load complete  "));
    WriteTotals(files, bytes);
    sggFavoriteDirs->AutoSizeColumns(0, sggFavoriteDirs->ColumnCount() - 1);
    sggFavoriteDirs->ScrollBy(-1000, -1000);
  });
}

void frmFavoriteDirectories::RefreshGrid() {
  Command("frmFavoriteDirectories.RefreshGrid", [&] {
    // While this is set, tolTop_ButtonClick ignores the toolbar, which keeps its commands from
    // changing rows during the loop.
    FlagScope busy(bBusy);
    clsSearch search;
    double files = 0, bytes = 0;
    {
      ProgressScope progress(this, QStringLiteral("Updating List"), false, false);
      const int n = sggFavoriteDirs->RowCount();
      for (int i = 1; i <= n; ++i) {
        // A row that fails is passed over and the loop goes on; its share is just absent from the
        // totals, which start at 0 on every refresh.
        IgnoreErrors([&] { RowStatistics(search, sggFavoriteDirs->Rows().Item(i).Id(), files, bytes); });
        frmProgress::SetValue(Percent(i, n));
      }
    }
    WriteTotals(files, bytes);
    sggFavoriteDirs->AutoSizeColumns(0, sggFavoriteDirs->ColumnCount() - 1);
  });
}

void frmFavoriteDirectories::mnuFindJPGs_Click() {
  Command("frmFavoriteDirectories.mnuFindJPGs_Click", BusyPointer::ArrowHourglass, [&] {
    SetStatus(QStringLiteral("Find JPG(s)  "));
    const QString start =
        modFile::DirBrowser(this, QStringLiteral("Find: Select starting directory"), CurrentDirectory, false);
    // An empty path is the cancelled dialog; nothing has been changed or marked busy yet.
    if (start.isEmpty()) {
      SetStatus(QStringLiteral("Find cancelled  "));
      return;
    }
    FlagScope busy(bBusy);
    clsSearch search;
    SetStatus(QStringLiteral("Scannning folders  "));
    search.FindFiles(start, QStringLiteral("*.jpg"), clsSearch::NotFolder, true, true, this);
    // The whole result is dropped here, before the grid is touched, so a cancelled search adds no
    // partial list of folders.
    if (CancelRequested) {
      SetStatus(QStringLiteral("Find cancelled  "));
      return;
    }
    grid::SGGrid* g = sggFavoriteDirs;
    // The check marks of the rows there before the search are put back after it.
    QVector<QPair<int, QVariant>> marks;
    for (int i = 1; i <= g->RowCount(); ++i) {
      const int id = g->Rows().Item(i).Id();
      marks.append({id, g->CellByKey(id, QStringLiteral("Remove")).Value()});
    }
    // Paths name folders exactly: "/photos/a/" and "/photos/A/" are two folders. One set of the
    // listed paths answers the duplicate test for every found file.
    QSet<QString> listed;
    for (int i = 1; i <= g->RowCount(); ++i) listed.insert(paths_.value(g->Rows().Item(i).Id()));
    QStringList found;
    QHash<QString, QPair<int64_t, int64_t>> counted;
    const int64_t count = search.Count();
    for (int64_t k = 1; k <= count; ++k) {
      const QString folder = DirectoryStatistics::FolderOfFile(search.FileArray(double(k)));
      if (folder.isEmpty()) continue;
      // Counted before the listed test, so folders already in the grid get fresh numbers too.
      // Files /a/x.jpg of 100 bytes and /a/y.jpg of 200 make {2, 300} for /a/, and a new folder
      // enters found once, because its first file puts it in listed.
      QPair<int64_t, int64_t>& c = counted[folder];
      ++c.first;
      c.second += search.FileSize(k);
      if (listed.contains(folder)) continue;
      listed.insert(folder);
      found << folder;
    }
    // The new rows are appended at once, checked, in the order the search found their folders.
    const int first = g->RowCount() + 1;
    g->SetRowCount(g->RowCount() + int(found.size()));
    // With 3 rows before the search and 2 new folders, first is 4 and the loop fills positions 4
    // and 5.
    for (int k = 0; k < found.size(); ++k) FillRow(g->Rows().Item(first + k).Id(), found[k], true);
    for (const auto& [id, value] : marks) g->CellByKey(id, QStringLiteral("Remove")).SetValue(value);
    // counted is a local, so found_ must be null again when this work ends, also when RefreshGrid
    // raises. Otherwise a later refresh would read a dead hash.
    struct Found {
      const QHash<QString, QPair<int64_t, int64_t>>*& at;
      ~Found() { at = nullptr; }
    } foundScope{found_};
    found_ = &counted;
    // Runs while found_ is set, so it searches the disk only for rows in whose folders the find
    // met no file.
    RefreshGrid();
    SetStatus(QStringLiteral("Find complete  "));
  });
}

// ==============================================================================================
// Commands

void frmFavoriteDirectories::SetStatus(const QString& text) { staStatus->SetPanelText(QStringLiteral("Status"), text); }

bool frmFavoriteDirectories::Checked(int row) {
  const int id = sggFavoriteDirs->Rows().Item(row).Id();
  return sggFavoriteDirs->CellByKey(id, QStringLiteral("Remove")).Value().toBool();
}

void frmFavoriteDirectories::mnuCheckAll_Click() {
  Guard("frmFavoriteDirectories.mnuCheckAll_Click", [&] {
    for (int i = 1; i <= sggFavoriteDirs->RowCount(); ++i)
      sggFavoriteDirs->CellByKey(sggFavoriteDirs->Rows().Item(i).Id(), QStringLiteral("Remove")).SetValue(true);
    SetStatus(QStringLiteral("Check all complete  "));
  });
}

void frmFavoriteDirectories::mnuCheckNone_Click() {
  Guard("frmFavoriteDirectories.mnuCheckNone_Click", [&] {
    for (int i = 1; i <= sggFavoriteDirs->RowCount(); ++i)
      sggFavoriteDirs->CellByKey(sggFavoriteDirs->Rows().Item(i).Id(), QStringLiteral("Remove")).SetValue(false);
    SetStatus(QStringLiteral("Check none complete  "));
  });
}

// Takes the checked rows out of the grid and paths_ only. The stored favorites and the main
// window's menu change when Form_Unload runs.
void frmFavoriteDirectories::mnuRemoveChecked_Click() {
  Command("frmFavoriteDirectories.mnuRemoveChecked_Click", [&] {
    grid::SGGrid* g = sggFavoriteDirs;
    // The link is cleared first because sLinkRow may name a row that is about to go.
    modViews::ClearHighlights(g, sLinkRow, sLinkCol);
    // Runs from the bottom because a removal moves later rows up. Going down with rows 2 and 3
    // checked, row 3 would become row 2 and be passed over.
    for (int i = g->RowCount(); i >= 1; --i) {
      if (!Checked(i)) continue;
      const int id = g->Rows().Item(i).Id();
      g->CellByKey(id, QStringLiteral("Remove")).SetValue(false);
      g->Rows().Remove(id);
      paths_.remove(id);
    }
    RefreshGrid();
    mnuCheckNone_Click();
    // Set after mnuCheckNone_Click, which leaves its own text in the same panel.
    SetStatus(QStringLiteral("Remove complete  "));
  });
}

void frmFavoriteDirectories::mnuRefresh_Click() {
  Command("frmFavoriteDirectories.mnuRefresh_Click", [&] {
    SetStatus(QStringLiteral("Refreshing list  "));
    RefreshGrid();
    SetStatus(QStringLiteral("Refresh complete  "));
  });
}

void frmFavoriteDirectories::mnuExit_Click() {
  Guard("frmFavoriteDirectories.mnuExit_Click", [&] { close(); });
}

void frmFavoriteDirectories::tolTop_ButtonClick(ui::ToolbarButton* Button) {
  // Clicks are dropped until the window has been activated once, and while a refresh or find is
  // marked busy.
  if (!bActivated || bBusy || !Button) return;
  Command("frmFavoriteDirectories.tolTop_ButtonClick", [&] {
    const QString key = Button->Key();
    if (key == QLatin1String("FindJPGs")) mnuFindJPGs_Click();
    else if (key == QLatin1String("Refresh")) mnuRefresh_Click();
    else if (key == QLatin1String("RemoveChecked")) mnuRemoveChecked_Click();
    else if (key == QLatin1String("CheckAll")) mnuCheckAll_Click();
    else if (key == QLatin1String("CheckNone")) mnuCheckNone_Click();
    else if (key == QLatin1String("Exit")) mnuExit_Click();
  });
}

// ==============================================================================================
// The grid's link

void frmFavoriteDirectories::sggFavoriteDirs_MouseMove(int, int, int X, int Y) {
  // Nothing here is ever reported: a cell that cannot be read does not become a link.
  grid::SGGrid* g = sggFavoriteDirs;
  IgnoreErrors([&] {
    if (g->HitTest(X, Y) != grid::sgHitCell) {
      modViews::ClearHighlights(g, sLinkRow, sLinkCol);
      return;
    }
    const int row = g->MouseRow(), col = g->MouseCol();
    const QString rowKey = QString::number(g->Rows().Item(row).Id());
    const QString colKey = g->Columns().ItemAt(col).Key();
    // This column holds the check box, so a click there must not be taken for opening the folder.
    if (colKey == QLatin1String("Remove")) {
      modViews::ClearHighlights(g, sLinkRow, sLinkCol);
      return;
    }
    // Still over the same link: leaving early avoids clearing and repainting it on every mouse
    // move.
    if (rowKey == sLinkRow && colKey == sLinkCol) return;
    modViews::ClearHighlights(g, sLinkRow, sLinkCol);
    // Only a row whose statistics show a folder that is there links.
    grid::Cell files = g->CellByKey(rowKey.toInt(), QStringLiteral("Files"));
    // An empty Files text means the statistics of the row have not been written yet.
    if (files.Text().isEmpty() || files.Style().BackColor() == MissingBackColor) return;
    grid::Cell cell = g->CellByKey(rowKey.toInt(), colKey);
    grid::Style s = cell.Style();
    s.SetLinkState(grid::sgLinkHover);
    // sggFavoriteDirs_MouseUp recognises a link by this colour alone, so both places must use the
    // same constant.
    s.SetForeColor(LinkForeColor);
    s.Font().SetUnderline(true);
    sLinkRow = rowKey;
    sLinkCol = colKey;
    g->RefreshCell(row, col);
  });
}

void frmFavoriteDirectories::sggFavoriteDirs_MouseUp(int, int, int X, int Y) {
  Command("frmFavoriteDirectories.sggFavoriteDirs_MouseUp", [&] {
    grid::SGGrid* g = sggFavoriteDirs;
    if (g->HitTest(X, Y) != grid::sgHitCell) return;
    // Blocks further input to the window while the click is handled; the paths that keep the
    // window open must enable it again.
    setEnabled(false);
    const int id = g->Rows().Item(g->MouseRow()).Id();
    const QString colKey = g->Columns().ItemAt(g->MouseCol()).Key();
    grid::Cell cell = g->CellByKey(id, colKey);
    // The hover style decides whether the click counts, so a click on a missing folder or in the
    // Remove column ends here.
    if (cell.Style().ForeColor() != LinkForeColor) {
      setEnabled(true);
      return;
    }
    const QString dir = paths_.value(id);
    // close() fails when the user cancels the question in Form_QueryUnload, which has by then
    // enabled the window again.
    if (!close()) return;  // the close was cancelled: the window stays as it was
    // A folder whose presence cannot even be tested counts as present; the listing deals with it.
    bool present = true;
    IgnoreErrors([&] { present = DirectoryStatistics::FolderPresent(dir); });
    if (!present) return;
    const QString qualified = modFile::QualifyPath(dir);
    // Folder names are compared exactly: on this system case makes another folder.
    if (qualified == CurrentDirectory) return;
    CurrentDirectory = qualified;
    if (frmLumora::Loaded()) modViews::RefreshDirectory(true, false);
  });
}

// ==============================================================================================
// Window events

bool frmFavoriteDirectories::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Form_Activate();
  return ToolWindow::event(e);
}

void frmFavoriteDirectories::Form_Activate() {
  Guard("frmFavoriteDirectories.Form_Activate", [&] {
    bActivated = true;
    ui::SetScreenMousePointer(ui::vbDefault);
  });
}

void frmFavoriteDirectories::resizeEvent(QResizeEvent* e) {
  ToolWindow::resizeEvent(e);
  Form_Resize();
}

void frmFavoriteDirectories::Form_Resize() {
  // Sizes set while the window is being placed, before its first activation, are not written back
  // as if the user had chosen them.
  if (!bActivated) return;
  Guard("frmFavoriteDirectories.Form_Resize", [&] {
    // A minimized or maximized size is not stored, so the last normal size survives for the next
    // opening.
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) return;
    SetRegistry(kPlacement, QStringLiteral("Width"), RoundToLong(ui::FrameWidthTwips(*this)));
    SetRegistry(kPlacement, QStringLiteral("Height"), RoundToLong(ui::FrameHeightTwips(*this)));
  });
}

bool frmFavoriteDirectories::Form_QueryUnload() {
  // Cleared first, so that a Yes from an earlier question cannot carry over when no row is checked
  // now.
  removeChecked_ = false;
  bool anyChecked = false;
  for (int i = sggFavoriteDirs->RowCount(); i >= 1 && !anyChecked; --i) anyChecked = Checked(i);
  if (!anyChecked) return true;
  const ui::Answer answer = ui::MsgBox(QStringLiteral("Do you want to remove checked favorite(s)?"),
                                       ui::Buttons::YesNoCancel, ui::Icon::Question, AppTitle());
  if (answer == ui::Answer::Cancel) {
    // A click on a link disabled the window before calling close(), and a cancelled close has to
    // undo that.
    setEnabled(true);
    IgnoreErrors([&] { ui::FocusWindow(this); });
    return false;
  }
  // No also closes the window, but the checked rows are then kept as favorites.
  removeChecked_ = answer == ui::Answer::Yes;
  return true;
}

void frmFavoriteDirectories::Form_Unload() {
  grid::SGGrid* g = sggFavoriteDirs;
  QStringList kept;
  const int n = g->RowCount();
  for (int i = 1; i <= n; ++i) {
    // Checked rows are left out of kept instead of being removed from the grid. The menu and the
    // stored section are both built from kept, so they agree.
    if (removeChecked_ && Checked(i)) continue;
    kept << paths_.value(g->Rows().Item(i).Id());
  }
  // The menu is rebuilt from the grid: the separator (item 0) stays, the favorites follow.
  if (frmLumora* main = frmLumora::Loaded()) {
    // Stops at size 1, which is the separator. Each action is taken from the list and the menu
    // before it is deleted, so neither holds a dead pointer.
    while (main->mnuFavorites.size() > 1) {
      QAction* a = main->mnuFavorites.takeLast();
      main->mnuFavoritesRoot->removeAction(a);
      delete a;
    }
    for (const QString& path : kept) main->LoadFavoritesItem(path);
  }
  // The section is replaced in one transaction: a crash leaves the old favorites or the new.
  registry::Reg& r = registry::SettingsObject();
  r.hkey = registry::HiveUser;
  r.keypath = QString::fromUtf8(modGlobals::ProgramKey) + kFavorites;
  if (kept.isEmpty()) {
    if (r.keyexists()) r.deletekey();
  } else {
    QVector<QPair<QString, QString>> values;
    values.reserve(kept.size());
    for (const QString& path : kept) values.append({path, path});
    r.rewritevalues(values);
  }
  // Minimized is tested first; the codes 1, 2 and 0 are what PlaceFromStore reads back on the next
  // opening.
  const int state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
  SetRegistry(kPlacement, QStringLiteral("Window State"), state);
  // Only a normal window has a position worth storing; otherwise the earlier Left and Top stay.
  if (state == 0) {
    SetRegistry(kPlacement, QStringLiteral("Left"), RoundToLong(ui::FrameLeftTwips(*this)));
    SetRegistry(kPlacement, QStringLiteral("Top"), RoundToLong(ui::FrameTopTwips(*this)));
  }
  bActivated = false;
  CancelRequested = false;
}
