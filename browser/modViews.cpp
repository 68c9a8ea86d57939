#include "browser/modViews.h"

#include <QHash>
#include <QActionEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QSet>
#include <algorithm>
#include <ctime>
#include <unistd.h>

#include "browser/frmLumora.h"
#include "browser/modViewsListed.h"
#include "platform/imaging/ImageView.h"
#include "platform/os/CaseFold.h"
#include "platform/os/FileName.h"
#include "shell/Command.h"
#include "platform/os/StagedFile.h"
#include "shell/RuntimeError.h"
#include "shell/clsTooltip.h"
#include "shell/frmAbout.h"
#include "shell/frmError.h"
#include "shell/modFile.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "shell/modSort.h"

namespace modViews {

namespace {

// The file commands that need at least one selected file (group A) and those that need one
// current file (group B), in the menus and on the toolbar. Copy has no button.
QList<QAction*> GroupAMenus(frmLumora* f) {
  return {f->mnuMove,    f->mnuCopy,  f->mnuDelete,    f->mnuRename,      f->mnuPublish,
          f->mnuPrint,   f->mnuList,  f->mnuSlideShow, f->mnuRotateRight, f->mnuRotateLeft};
}
QList<QAction*> GroupBMenus(frmLumora* f) { return {f->mnuEdit, f->mnuWallpaper}; }

struct Wording {
  const char* key;
  const char* file;
  const char* thumbnail;
};
const Wording kGroupA[] = {
    {"Move", "Move Selected File(s)...", "Move Selected Thumbnail(s)..."},
    {"Delete", "Delete Selected File(s)...", "Delete Selected Thumbnail(s)..."},
    {"Rename", "Rename Selected File(s)...", "Rename Selected Thumbnail(s)..."},
    {"Publish", "Publish Selected File(s)...", "Publish Selected Thumbnail(s)..."},
    {"Print", "Print Selected File(s)...", "Print Selected Thumbnail(s)..."},
    {"RotateRight", "Rotate Right Selected File(s) (Lossless)", "Rotate Right Selected Thumbnail(s) (Lossless)"},
    {"RotateLeft", "Rotate Left Selected File(s) (Lossless)", "Rotate Left Selected Thumbnail(s) (Lossless)"},
    {"List", "List Selected File(s)", "List Selected Thumbnail(s)"},
    {"SlideShow", "Slide Show Selected File(s)", "Slide Show Selected Thumbnail(s)"},
};
const char* const kGroupB[] = {"Edit", "Wallpaper"};

void SetGroupAButtons(ui::Toolbar* t, bool enabled) {
  for (const Wording& w : kGroupA) t->Button(w.key)->SetEnabled(enabled);
}
void SetGroupBButtons(ui::Toolbar* t, bool enabled) {
  for (const char* k : kGroupB) t->Button(k)->SetEnabled(enabled);
}
void WordGroupA(ui::Toolbar* t, bool thumbnails) {
  for (const Wording& w : kGroupA) t->Button(w.key)->SetToolTipText(thumbnails ? w.thumbnail : w.file);
}
void SetMenus(const QList<QAction*>& items, bool enabled) {
  for (QAction* a : items) a->setEnabled(enabled);
}

[[noreturn]] void EndAtOnce() { ::_exit(1); }

// The part of a sort key after its fixed-width digits and the bar: the file name, which may
// itself hold a bar on this file system.
QString NameOfKey(const QString& key) {
  int bar = key.indexOf('|');
  return bar < 0 ? key : key.mid(bar + 1);
}

}  // namespace

// ==============================================================================================
// Sort keys

QString SizeKey(qint64 bytes, const QString& name) {
  return QStringLiteral("%1|").arg(bytes, 15, 10, QLatin1Char('0')) + name;
}

QString DateKey(qint64 modifiedSecondsSinceEpoch, const QString& name) {
  time_t t = time_t(modifiedSecondsSinceEpoch);
  struct tm lt {};
  if (!localtime_r(&t, &lt)) RaiseError(errInvalidCall);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%03d%02d%02d%02d|", lt.tm_year + 1900, lt.tm_yday + 1, lt.tm_hour, lt.tm_min,
                lt.tm_sec);
  return QString::fromLatin1(buf) + name;
}

QStringList SortedNames(ui::FileListBox& files, int sortBy, int sortOrder) {
  const int n = files.ListCount();
  QStringList names;
  names.reserve(n);
  if (sortBy == 1 || sortBy == 2) {
    QStringList keys;
    keys.reserve(n);
    for (int i = 0; i < n; ++i) {
      // Each file is looked at once. One that went away since the directory was read is left
      // out; the rest are listed.
      const ui::FileListBox::Entry* e = nullptr;
      try {
        e = &files.Info(i);
      } catch (const RuntimeError& err) {
        if (err.Number() != errFileNotFound) throw;
        continue;
      }
      keys << (sortBy == 1 ? SizeKey(e->size, e->name) : DateKey(qint64(e->modified), e->name));
    }
    modSort::QuickSortMe(keys);
    for (const QString& k : keys) names << NameOfKey(k);
  } else {
    for (int i = 0; i < n; ++i) names << files.List(i);
  }
  if (sortOrder == 1) std::reverse(names.begin(), names.end());
  return names;
}

// ==============================================================================================
// Listing and selection

namespace {

// Whether the list shows the listing's entries in its order (descending: the other way round).
bool ShowsListing(ui::ListBox& lst, const ui::FileListBox& files, bool descending) {
  const int n = lst.ListCount();
  if (n != files.ListCount()) return false;
  for (int i = 0; i < n; ++i)
    if (lst.List(i) != files.List(descending ? n - 1 - i : i)) return false;
  return true;
}

// RefreshDirectory, selecting the entries named in alsoSelect (when given) too, in the same pass
// as the entries selected before. After a rename run (renamed given), alsoSelect holds the names
// of the run's files that kept theirs, and the renamed files are selected under their new names.
void Relist(bool bNewDir, bool bKeep, const QStringList* alsoSelect, const ui::FileListBox::Renames* renamed = nullptr) {
  Command("modViews.RefreshDirectory", [&] {
    frmLumora* f = frmLumora::Form();
    ui::ListBox* lst = f->lstFiles;

    // A directory that went away: let the user pick one, else fall back to the program's own.
    try {
      f->dirCurrent.SetPath(CurrentDirectory);
    } catch (const RuntimeError&) {
      QString chosen =
          modFile::DirBrowser(f, "Refresh: Select valid directory", modFile::QualifyPath(AppPath()), false);
      if (!chosen.isEmpty()) {
        CurrentDirectory = chosen;
      } else {
        CurrentDirectory = modFile::QualifyPath(AppPath());
        try {
          f->dirCurrent.SetPath(CurrentDirectory);
        } catch (const RuntimeError&) {
          EndAtOnce();
        }
      }
    }
    SetRegistry("Main", "Directory", CurrentDirectory);
    f->setWindowTitle(AppTitle() + " - " + os::ShownName(CurrentDirectory));

    const double by = GetRegistry("General", "Sort By", 0, "Long").toDouble();
    const int sortBy = by == 1 ? 1 : by == 2 ? 2 : 0;
    const int sortOrder = GetRegistry("General", "Sort Order", 0, "Long").toDouble() == 1 ? 1 : 0;
    const bool startingUp = frmAbout::IsVisible();

    // After a rename run whose renames are all that changed in the folder, the listing takes
    // them in and each entry keeps its selection under its new name: the folder's names are
    // read once to see that, but nothing is sorted or matched by name again. A list in name
    // order that shows the listing is followed entry by entry; anything else is listed anew.
    f->filFiles.SetPath(CurrentDirectory);
    std::vector<ui::FileListBox::Origin> from;
    bool follow = renamed && !startingUp && sortBy == 0 && ShowsListing(*lst, f->filFiles, sortOrder == 1) &&
                  f->filFiles.TakeRenames(*renamed, &from);
    // Staging files a killed run left behind go when their folder is listed again: the
    // listing's reading of the folder finds them (a folder of thousands of files is read once).
    if (!follow) f->filFiles.Refresh();
    if (os::RemoveStagingLeftovers(CurrentDirectory, f->filFiles.DotNames()) > 0 && f->filFiles.Hidden) {
      f->filFiles.Refresh();
      follow = false;
    }

    const int topBefore = lst->TopIndex();
    const int countBefore = lst->ListCount();
    QString currentBefore;
    QStringList selectedBefore;
    std::vector<char> wasSelected;
    if (!startingUp) {
      if (lst->ListIndex() >= 0) currentBefore = lst->List(lst->ListIndex());
      if (follow) {
        wasSelected.resize(size_t(countBefore));
        for (int i = 0; i < countBefore; ++i) wasSelected[size_t(i)] = lst->Selected(i);
      } else {
        for (int i = 0, n = lst->ListCount(); i < n; ++i)
          if (lst->Selected(i)) selectedBefore << lst->List(i);
      }
    }
    const int currentIndexBefore = lst->ListIndex();

    lst->setUpdatesEnabled(false);
    lst->setFocusPolicy(Qt::StrongFocus);
    // The names as listed, in list order (what List gives back for each entry), and the same
    // names case-folded for matching the remembered ones. Listed by name, they are folded
    // already: the listing folded each name once to sort it.
    QStringList listed, folded;
    if (f->filFiles.ListCount() > 0) {
      listed = SortedNames(f->filFiles, sortBy, sortOrder);
      const int n = int(listed.size());
      folded.reserve(n);
      if (sortBy == 0 && n == f->filFiles.ListCount()) {
        for (int i = 0; i < n; ++i) folded << f->filFiles.Folded(sortOrder == 1 ? n - 1 - i : i);
      } else {
        for (const QString& name : listed) folded << os::CaseFolded(name);
      }
    }
    // The entries whose names are unchanged stay; the others take the new names in place.
    lst->Refill(listed);
    lst->setUpdatesEnabled(true);

    const int count = lst->ListCount();
    if (startingUp) {
      const QString last = GetRegistry("Main", "Last File", "", "String").toString();
      for (int i = 0; i < count; ++i) {
        if (QString::compare(lst->List(i), last, Qt::CaseInsensitive) == 0) {
          lst->SetSelected(i, true);
          UpdateSelected();
          break;
        }
      }
      if (count > 0 && lst->SelCount() == 0) {
        lst->SetSelected(0, true);
        UpdateSelected();
      }
      if (lst->ListIndex() >= 1) lst->SetTopIndex(lst->ListIndex() - 1);
    } else {
      int newCurrent = 0;
      QVector<int> reselect;
      if (follow) {
        // Each entry where it was: selected again when it was selected, when the run renamed it,
        // or when it is one of the run's files that kept their names.
        QSet<QString> kept;
        kept.reserve(alsoSelect ? alsoSelect->size() : 0);
        if (alsoSelect)
          for (const QString& s : *alsoSelect) kept.insert(os::CaseFolded(s));
        const bool descending = sortOrder == 1;
        for (int i = 0; i < count; ++i) {
          const ui::FileListBox::Origin& o = from[size_t(descending ? count - 1 - i : i)];
          const int was = descending ? countBefore - 1 - o.index : o.index;
          if (was == currentIndexBefore && wasSelected[size_t(was)]) newCurrent = i;
          if (wasSelected[size_t(was)] || o.renamed || (!kept.isEmpty() && kept.contains(folded[i]))) reselect << i;
        }
      } else {
        // Every list entry against every remembered name, without regard to case: a set of the
        // remembered names does it in one pass.
        QSet<QString> remembered;
        remembered.reserve(selectedBefore.size() + (alsoSelect ? alsoSelect->size() : 0) +
                           (renamed ? qsizetype(renamed->size()) : 0));
        for (const QString& s : selectedBefore) remembered.insert(os::CaseFolded(s));
        const QString currentFolded = os::CaseFolded(currentBefore);
        const bool currentRemembered = remembered.contains(currentFolded);
        if (alsoSelect)
          for (const QString& s : *alsoSelect) remembered.insert(os::CaseFolded(s));
        if (renamed)
          for (const auto& r : *renamed) remembered.insert(os::CaseFolded(r.second));
        reselect.reserve(std::min<qsizetype>(count, remembered.size()));
        for (int i = 0; i < count; ++i) {
          const QString& name = folded[i];
          if (!remembered.contains(name)) continue;
          reselect << i;
          if (currentRemembered && name == currentFolded) newCurrent = i;
        }
      }
      lst->SelectIndexes(reselect);

      if (count > 0 && topBefore < count) {
        lst->SetListIndex(newCurrent);
        lst->SetTopIndex(topBefore);
      }
      const int selectedCount = follow ? int(std::count(wasSelected.begin(), wasSelected.end(), 1)) : int(selectedBefore.size());
      if (bNewDir) {
        if (count > 0 && lst->SelCount() == 0) lst->SetSelected(0, true);
        LoadJPGs(true, true);
      } else if (!bKeep && lst->SelCount() != selectedCount) {
        LoadJPGs(true, true);
      } else {
        UpdateSelected();
        if (SharedTooltip) SharedTooltip->Destroy();
      }
    }
    lst->setFocus(Qt::OtherFocusReason);
  });
}

}  // namespace

void RefreshDirectory(bool bNewDir, bool bKeep) { Relist(bNewDir, bKeep, nullptr); }

void RefreshDirectorySelecting(const QStringList& names) { Relist(false, true, &names); }

void RefreshDirectoryRenamed(const ui::FileListBox::Renames& renamed, const QStringList& others) {
  Relist(false, true, &others, &renamed);
}

void UpdateSelected() {
  Guard("modViews.UpdateSelected", [&] {
    frmLumora* f = frmLumora::Form();
    ui::ListBox* lst = f->lstFiles;
    SelectedFiles = QVector<SelectedFile>(1);

    // Highlighted thumbnails, when there are any, are the selection.
    for (int j = 1; j <= ThumbnailCount && j < f->imgXThumbnail.size(); ++j) {
      imaging::ImageView* v = f->imgXThumbnail[j];
      if (v && v->BorderColor() == ThumbnailHighlighted) SelectedFiles.append(SelectedFile{v->ImageInfo().SourceFileName(), int16_t(j)});
    }

    if (SelectedFiles.size() == 1) {
      const int sel = lst->SelCount();
      for (int i = 0, n = lst->ListCount(); i < n && SelectedFiles.size() - 1 < sel; ++i) {
        if (!lst->Selected(i)) continue;
        qsizetype ordinal = SelectedFiles.size();
        if (ordinal > 32767) RaiseError(errOverflow);  // the record's ordinal is 16-bit
        SelectedFiles.append(SelectedFile{lst->List(i), int16_t(ordinal)});
      }
      if (sel == 1) {
        for (int i = 0, n = lst->ListCount(); i < n; ++i) {
          if (lst->Selected(i)) {
            lst->SetListIndex(i);
            break;
          }
        }
      } else {
        // No current entry, and the list keeps its place.
        int top = lst->TopIndex();
        lst->SetListIndex(-1);
        if (lst->ListCount() > 0) lst->SetTopIndex(std::min(top, lst->ListCount() - 1));
      }
    }
    SetMenusandButtons();
  });
}

// ==============================================================================================
// Command and status state

void SetMenusandButtons() {
  // While the splash shows, start-up is running; it calls again once the splash is gone.
  if (frmAbout::IsVisible()) return;
  Command("modViews.SetMenusandButtons", [&] {
    frmLumora* f = frmLumora::Form();
    ui::ListBox* lst = f->lstFiles;
    ui::Toolbar* t = f->tolTop;
    const int count = lst->ListCount();
    const int sel = lst->SelCount();
    const int current = lst->ListIndex();

    if (count == 0) {
      f->mnuSelectAll->setEnabled(false);
      SetMenus(GroupAMenus(f), false);
      SetMenus(GroupBMenus(f), false);
      SetGroupAButtons(t, false);
      SetGroupBButtons(t, false);
    } else {
      f->mnuSelectAll->setEnabled(true);
      if (sel < 1) {
        SetMenus(GroupAMenus(f), false);
        SetMenus(GroupBMenus(f), false);
        SetGroupAButtons(t, false);
        SetGroupBButtons(t, false);
      } else {
        SetMenus(GroupAMenus(f), true);
        WordGroupA(t, false);
        if (current >= 0) {
          SetMenus(GroupBMenus(f), true);
          if (sel > 1) WordGroupA(t, true);
        } else {
          SetMenus(GroupBMenus(f), false);
        }
        SetGroupAButtons(t, true);
        SetGroupBButtons(t, current >= 0);
      }
    }

    // The counts go to the panels the current set has.
    const QString total = QString::number(sel) + " / " + QString::number(count) + "  ";
    f->staStatus->SetPanelText("TotalImages", count == 0 ? QStringLiteral("No Files  ") : total);
    if (!f->vsvThumbs->isHidden())
      f->staStatus->SetPanelText("ThumbnailLoaded", QString::number(ThumbnailCount) + " Thumbnail(s) Loaded  ");
  });
}

namespace {

// Holds back the change notices a menu bar is sent while it lives, and tells the bar of them at
// once when it goes. The bar measures and places every title again (and takes every title's
// access key again) at each notice: the top menus locked and unlocked around every load would
// otherwise have it do so for each menu. A native bar keeps its notices, one per menu, for it
// mirrors each menu's state outside the program.
class HeldMenuBarChanges : public QObject {
 public:
  explicit HeldMenuBarChanges(QMenuBar* bar) : bar_(bar->isNativeMenuBar() ? nullptr : bar) {
    if (bar_) bar_->installEventFilter(this);
  }
  ~HeldMenuBarChanges() override {
    if (!bar_) return;
    bar_->removeEventFilter(this);
    if (changed_) {
      // The bar lays out from every action's state, whichever action a notice names.
      QActionEvent e(QEvent::ActionChanged, changed_);
      QCoreApplication::sendEvent(bar_, &e);
    }
  }
  HeldMenuBarChanges(const HeldMenuBarChanges&) = delete;
  HeldMenuBarChanges& operator=(const HeldMenuBarChanges&) = delete;

  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != bar_ || e->type() != QEvent::ActionChanged) return false;
    changed_ = static_cast<QActionEvent*>(e)->action();
    return true;
  }

 private:
  QMenuBar* bar_;
  QAction* changed_ = nullptr;
};

}  // namespace

void ToggleMenus(bool bEnabled) {
  Command("modViews.ToggleMenus", [&] {
    frmLumora* f = frmLumora::Form();
    {
      HeldMenuBarChanges held(f->menuBar());
      for (QMenu* m : {f->mnuFileRoot, f->mnuFavoritesRoot, f->mnuImageRoot, f->mnuViewRoot, f->mnuExtrasRoot,
                       f->mnuOptionsRoot, f->mnuHelpRoot}) {
        m->menuAction()->setEnabled(bEnabled);
        m->setEnabled(bEnabled);
      }
    }
    for (const char* key : {"OpenDir", "Favorites", "Move", "Delete", "Rename", "Print", "Publish", "Edit",
                            "RotateRight", "RotateLeft", "List", "SlideShow", "Wallpaper", "LumoraSettings"})
      f->tolTop->Button(QString::fromLatin1(key))->SetEnabled(bEnabled);
  });
}

void SetMainStatus() {
  Command("modViews.SetMainStatus", [&] {
    frmLumora* f = frmLumora::Form();
    ui::StatusBar* s = f->staStatus;
    struct PanelSpec {
      const char* key;
      const char* tip;
    };
    static const PanelSpec imageSet[] = {{"TotalImages", "Selected / Total File(s)"},
                                         {"ImageSize", "Image Size, Windows Size, Zoom Factor"},
                                         {"ImageCoordinates", "Image Coordinates"},
                                         {"PixelValue", "RGB Pixel Value"},
                                         {"Status", "Status"}};
    static const PanelSpec thumbnailSet[] = {{"TotalImages", "Selected / Total File(s)"},
                                             {"ImageSize", "Image Size, Thumbnail Size"},
                                             {"ThumbnailLoaded", "Number of Thumbnails Loaded"},
                                             {"Status", "Status"}};
    const bool images = f->lstFiles->SelCount() <= 1;
    const PanelSpec* set = images ? imageSet : thumbnailSet;
    const int n = images ? 5 : 4;
    QStringList keys;
    for (int i = 0; i < n; ++i) keys << QString::fromLatin1(set[i].key);
    if (s->Keys() == keys) {
      // The panels the set has already (every load of the same mode): their texts go back to
      // empty, as new panels would have them. Taking them down and making them again would
      // lay the window out twice at the end of every load.
      for (int i = 0; i < n; ++i) s->Panel(i + 1)->SetText(QString());
    } else {
      s->ClearPanels();
      for (int i = 0; i < n; ++i) s->AddPanel(keys[i]);
      for (int i = 0; i < n; ++i) s->Panel(i + 1)->SetToolTipText(QString::fromLatin1(set[i].tip));
      for (int i = 0; i < n; ++i) s->Panel(i + 1)->SetMinWidth(100);
      for (int i = 0; i < n; ++i) s->Panel(i + 1)->SetAutoSize(keys[i] == QLatin1String("Status") ? 1 : 2);
    }
    s->SetPanelText("Status", images ? QStringLiteral("Image mode  ") : QStringLiteral("Thumbnail mode "));
  });
}

}  // namespace modViews
