// The enabled state of the file commands, the file and thumbnail wording of the toolbar, the
// two status-panel sets, and the locking of every menu and button during a load.
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>

#include "BrowserFixture.h"

using namespace browser_testing;

namespace {

// Reads the file commands back as three groups, so that one row of a case table can be compared
// with the menus and with the buttons alike. The tests set up a listing and a selection, call the
// modViews function under test and then read the window.
class CommandState : public MainWindowTest {
 protected:
  // s is Select All, a is the state shared by the commands that work on a selection, and b is the
  // state shared by Edit and Wallpaper.
  struct Groups {
    bool s, a, b;
  };
  // Keeps both the AND and the OR of the ten menus. They agree only when the ten menus do: nine
  // enabled and one disabled gives a = false and anyA = true, and the check fails.
  Groups Menus(frmLumora* f) {
    bool a = true, anyA = false;
    for (QAction* x : {f->mnuMove, f->mnuCopy, f->mnuDelete, f->mnuRename, f->mnuPublish, f->mnuPrint, f->mnuList,
                       f->mnuSlideShow, f->mnuRotateRight, f->mnuRotateLeft}) {
      a = a && x->isEnabled();
      anyA = anyA || x->isEnabled();
    }
    EXPECT_EQ(a, anyA) << "group A menus move together";
    EXPECT_EQ(f->mnuEdit->isEnabled(), f->mnuWallpaper->isEnabled());
    return {f->mnuSelectAll->isEnabled(), a, f->mnuEdit->isEnabled()};
  }
  // The same folding over the nine button keys. No Select All or Copy button is read here, so s is
  // a fixed true and callers must not compare it.
  Groups Buttons(frmLumora* f) {
    bool a = true, anyA = false;
    for (const char* k : {"Move", "Delete", "Rename", "Publish", "Print", "RotateRight", "RotateLeft", "List", "SlideShow"}) {
      a = a && f->tolTop->Button(k)->Enabled();
      anyA = anyA || f->tolTop->Button(k)->Enabled();
    }
    EXPECT_EQ(a, anyA) << "group A buttons move together";
    EXPECT_EQ(f->tolTop->Button("Edit")->Enabled(), f->tolTop->Button("Wallpaper")->Enabled());
    return {true, a, f->tolTop->Button("Edit")->Enabled()};
  }
};

// Each case lists its own folder, sets the rows and the current entry, and calls
// SetMenusandButtons once. Group a needs a selected row; group b needs a current entry as well.
TEST_F(CommandState, GroupsFollowTheListingAndTheSelection) {
  struct Case {
    const char* name;
    int files;
    std::vector<int> selected;
    int current;  // -2: as UpdateSelected leaves it
    bool s, a, b;
    const char* moveTip;  // nullptr: unchanged from before
  };
  // The last two rows show what picks the wording: one row with a current entry still says
  // "File(s)", while three rows with a current entry say "Thumbnail(s)".
  const Case cases[] = {
      {"no file listed", 0, {}, -2, false, false, false, nullptr},
      {"listed, none selected", 37, {}, -1, true, false, false, nullptr},
      {"several, no current entry", 37, {1, 2, 3, 4, 5}, -1, true, true, false, "Move Selected File(s)..."},
      {"one selected", 37, {6}, 6, true, true, true, "Move Selected File(s)..."},
      {"several and a thumbnail clicked", 37, {1, 2, 3}, 2, true, true, true, "Move Selected Thumbnail(s)..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so the number of files listed is exactly c.files.
    QTemporaryDir dir;
    for (int i = 0; i < c.files; ++i) {
      // Two digits keep name order and number order alike: 7 gives f07.jpg, 36 gives f36.jpg. The
      // files stay empty because only their names are needed.
      QFile f(dir.path() + QStringLiteral("/f%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
      f.open(QIODevice::WriteOnly);
    }
    frmLumora* f = Window();
    f->show();
    CurrentDirectory = dir.path() + "/";
    modViews::RefreshDirectory(true, false);
    // Clears whatever the refresh selected; otherwise that row would be counted with those of the
    // case.
    Select({});
    for (int r : c.selected) f->lstFiles->SetSelected(r, true);
    // Skipped for -2, so the case without files keeps the index it already has.
    if (c.current != -2) f->lstFiles->SetListIndex(c.current);
    // A marker text: if it is still there afterwards, the call did not write the tip, which is
    // what a nullptr moveTip expects.
    f->tolTop->Button("Move")->SetToolTipText("before");
    modViews::SetMenusandButtons();
    Groups m = Menus(f), b = Buttons(f);
    EXPECT_EQ(m.s, c.s);
    EXPECT_EQ(m.a, c.a);
    EXPECT_EQ(m.b, c.b);
    EXPECT_EQ(b.a, c.a);
    EXPECT_EQ(b.b, c.b);
    EXPECT_EQ(f->tolTop->Button("Move")->ToolTipText(), c.moveTip ? QString(c.moveTip) : QString("before"));
    // Never touched: Open, Refresh, Exit and the three always-available buttons.
    for (QAction* x : {f->mnuOpenDir, f->mnuRefreshDir, f->mnuFileExit, f->mnuManage, f->mnuLumoraSettings,
                       f->mnuContents})
      EXPECT_TRUE(x->isEnabled());
    for (const char* k : {"OpenDir", "Favorites", "LumoraSettings"}) EXPECT_TRUE(f->tolTop->Button(k)->Enabled());
    // Selected over listed, with two trailing spaces: three rows of 37 read "3 / 37  ". An empty
    // folder has its own text instead of "0 / 0  ".
    EXPECT_EQ(Panel("TotalImages"), c.files == 0 ? QString("No Files  ")
                                                 : QStringLiteral("%1 / %2  ").arg(c.selected.size()).arg(c.files));
  }
}

// Three rows with a current entry give the thumbnail wording. Taking away only the current entry
// brings the file wording back, although the same three rows stay selected.
TEST_F(CommandState, ThumbnailWordingCoversEveryGroupAButton) {
  WriteMany(5);
  frmLumora* f = Open();
  Select({0, 1, 2});
  f->lstFiles->SetListIndex(1);
  modViews::SetMenusandButtons();
  const std::pair<const char*, const char*> tips[] = {
      {"Move", "Move Selected Thumbnail(s)..."},
      {"Delete", "Delete Selected Thumbnail(s)..."},
      {"Rename", "Rename Selected Thumbnail(s)..."},
      {"Publish", "Publish Selected Thumbnail(s)..."},
      {"Print", "Print Selected Thumbnail(s)..."},
      {"RotateRight", "Rotate Right Selected Thumbnail(s) (Lossless)"},
      {"RotateLeft", "Rotate Left Selected Thumbnail(s) (Lossless)"},
      {"List", "List Selected Thumbnail(s)"},
      {"SlideShow", "Slide Show Selected Thumbnail(s)"},
  };
  for (auto [key, tip] : tips) EXPECT_EQ(f->tolTop->Button(key)->ToolTipText(), tip) << key;
  // Edit is in the other group, and its tip does not change with the wording.
  EXPECT_EQ(f->tolTop->Button("Edit")->ToolTipText(), "Edit");

  f->lstFiles->SetListIndex(-1);
  modViews::SetMenusandButtons();
  EXPECT_EQ(f->tolTop->Button("RotateLeft")->ToolTipText(), "Rotate Left Selected File(s) (Lossless)");
  EXPECT_EQ(f->tolTop->Button("SlideShow")->ToolTipText(), "Slide Show Selected File(s)");
}

TEST_F(CommandState, NothingChangesWhileTheSplashShows) {
  WriteMany(3);
  frmLumora* f = Open();
  Select({});
  modViews::SetMenusandButtons();
  // The starting point has to be disabled, or finding the button disabled under the splash would
  // prove nothing.
  ASSERT_FALSE(f->tolTop->Button("Move")->Enabled());
  f->staStatus->Panel("TotalImages")->SetText("kept");
  // This selection would enable Move, so only the visible splash can hold the call back.
  Select({0});
  frmAbout::Entry(true);
  ASSERT_TRUE(frmAbout::IsVisible());
  modViews::SetMenusandButtons();
  EXPECT_FALSE(f->tolTop->Button("Move")->Enabled());
  EXPECT_FALSE(f->mnuMove->isEnabled());
  EXPECT_EQ(Panel("TotalImages"), "kept");
  frmAbout::Unload();
  // The same call with the same selection now takes effect, which shows that the splash was the
  // reason.
  modViews::SetMenusandButtons();
  EXPECT_TRUE(f->mnuMove->isEnabled());
}

// No row or one row gives the five panels of image mode; two rows give the four of thumbnail mode.
TEST_F(CommandState, StatusPanelSetsFollowTheSelectedCount) {
  WriteMany(4);
  frmLumora* f = Open();
  struct Expect {
    std::initializer_list<int> rows;
    QStringList keys;
    QStringList tips;
    // Compared with its trailing blanks: two after "Image mode", one after "Thumbnail mode".
    const char* status;
  };
  const Expect cases[] = {
      {{},
       {"TotalImages", "ImageSize", "ImageCoordinates", "PixelValue", "Status"},
       {"Selected / Total File(s)", "Image Size, Windows Size, Zoom Factor", "Image Coordinates", "RGB Pixel Value",
        "Status"},
       "Image mode  "},
      {{2},
       {"TotalImages", "ImageSize", "ImageCoordinates", "PixelValue", "Status"},
       {"Selected / Total File(s)", "Image Size, Windows Size, Zoom Factor", "Image Coordinates", "RGB Pixel Value",
        "Status"},
       "Image mode  "},
      {{0, 3},
       {"TotalImages", "ImageSize", "ThumbnailLoaded", "Status"},
       {"Selected / Total File(s)", "Image Size, Thumbnail Size", "Number of Thumbnails Loaded", "Status"},
       "Thumbnail mode "},
  };
  // The two-row case has to stay last: the check after the loop needs the thumbnail set, which has
  // no PixelValue panel.
  for (const Expect& c : cases) {
    Select(c.rows);
    modViews::SetMainStatus();
    EXPECT_EQ(f->staStatus->Keys(), c.keys);
    for (int i = 0; i < c.keys.size(); ++i) {
      // Panels are counted from 1 and the expected lists from 0, so i = 0 reads panel 1,
      // "TotalImages".
      ui::StatusPanel* p = f->staStatus->Panel(i + 1);
      EXPECT_EQ(p->ToolTipText(), c.tips[i]);
      EXPECT_EQ(p->MinWidth(), 100);
      EXPECT_EQ(p->AutoSize(), c.keys[i] == "Status" ? 1 : 2);
    }
    EXPECT_EQ(StatusText(), c.status);
  }
  // A write to a panel the set lacks is the "Element not found" error.
  EXPECT_THROW(f->staStatus->Panel("PixelValue"), RuntimeError);
}

TEST_F(CommandState, TheSameModeAgainKeepsItsPanelsWithTheirTextsEmptied) {
  WriteMany(6);
  frmLumora* f = Open();
  Select({0, 1, 2});
  modViews::SetMainStatus();
  // Kept to compare the object itself later: a new panel with equal properties would not pass.
  ui::StatusPanel* loaded = f->staStatus->Panel("ThumbnailLoaded");
  // Old texts are put in so that the emptying can be seen.
  for (const char* key : {"TotalImages", "ImageSize", "ThumbnailLoaded"}) f->staStatus->Panel(key)->SetText("old");
  modViews::SetMainStatus();
  // The same panels, as a new set would have them: empty but for the mode.
  EXPECT_EQ(f->staStatus->Panel("ThumbnailLoaded"), loaded);
  EXPECT_EQ(f->staStatus->Keys(), (QStringList{"TotalImages", "ImageSize", "ThumbnailLoaded", "Status"}));
  for (const char* key : {"TotalImages", "ImageSize", "ThumbnailLoaded"}) EXPECT_EQ(Panel(key), "") << key;
  EXPECT_EQ(StatusText(), "Thumbnail mode ");
  EXPECT_EQ(loaded->ToolTipText(), "Number of Thumbnails Loaded");
  EXPECT_EQ(loaded->AutoSize(), 2);
  EXPECT_EQ(f->staStatus->Panel("Status")->AutoSize(), 1);
  // Another mode gets its own set.
  Select({1});
  modViews::SetMainStatus();
  EXPECT_EQ(f->staStatus->Keys(), (QStringList{"TotalImages", "ImageSize", "ImageCoordinates", "PixelValue", "Status"}));
  EXPECT_EQ(StatusText(), "Image mode  ");
}

// The count needs both the thumbnail set of panels and a visible vsvThumbs; each is taken away in
// turn.
TEST_F(CommandState, ThumbnailCountIsWrittenOnlyWhileTheThumbnailsShow) {
  WriteMany(6);
  frmLumora* f = Open();
  Select({0, 1, 2, 3, 4});
  modViews::SetMainStatus();
  // Set by hand, as no thumbnail is loaded here; the panel text comes from this number alone.
  ThumbnailCount = 5;
  f->vsvThumbs->show();
  modViews::SetMenusandButtons();
  EXPECT_EQ(Panel("TotalImages"), "5 / 6  ");
  EXPECT_EQ(Panel("ThumbnailLoaded"), "5 Thumbnail(s) Loaded  ");
  f->vsvThumbs->hide();
  f->staStatus->Panel("ThumbnailLoaded")->SetText("kept");
  modViews::SetMenusandButtons();
  EXPECT_EQ(Panel("ThumbnailLoaded"), "kept");
  // In image mode the panel does not exist, and nothing fails.
  Select({1});
  modViews::SetMainStatus();
  // The thumbnails are shown while the image set is up, so a write to the absent ThumbnailLoaded
  // panel would raise an error here.
  f->vsvThumbs->show();
  modViews::SetMenusandButtons();
  EXPECT_TRUE(s.errors.reports.isEmpty());
  // The count is a global that outlives this test, so a 5 without views behind it must not stay.
  ThumbnailCount = 0;
}

// Locking ignores the selection and so does unlocking, so SetMenusandButtons has to follow
// ToggleMenus(true) to bring the right states back.
TEST_F(CommandState, ToggleMenusLocksEveryTopMenuAndButton) {
  WriteMany(3);
  frmLumora* f = Open();
  Select({});
  modViews::SetMenusandButtons();
  modViews::ToggleMenus(false);
  for (QMenu* m : {f->mnuFileRoot, f->mnuFavoritesRoot, f->mnuImageRoot, f->mnuViewRoot, f->mnuExtrasRoot,
                   f->mnuOptionsRoot, f->mnuHelpRoot})
    EXPECT_FALSE(m->menuAction()->isEnabled()) << m->title().toStdString();
  // Buttons are counted from 1 up to and including Count(). Those of another style than 0 are
  // passed over.
  for (int i = 1; i <= f->tolTop->Count(); ++i)
    if (f->tolTop->Button(i)->Style() == 0) {
      EXPECT_FALSE(f->tolTop->Button(i)->Enabled());
    }
  // Unlocked, every button is enabled until the selection rules run again.
  modViews::ToggleMenus(true);
  for (int i = 1; i <= f->tolTop->Count(); ++i)
    if (f->tolTop->Button(i)->Style() == 0) {
      EXPECT_TRUE(f->tolTop->Button(i)->Enabled());
    }
  EXPECT_TRUE(f->mnuHelpRoot->menuAction()->isEnabled());
  modViews::SetMenusandButtons();
  // With nothing selected, Move goes back from the enabled state that the unlock gave it.
  EXPECT_FALSE(f->tolTop->Button("Move")->Enabled());
}

// Counts the events of one kind a widget is sent.
class EventCounter : public QObject {
 public:
  // count is held by reference, so it must outlive the counter; the test can also set it back to
  // zero between steps.
  EventCounter(QObject* target, QEvent::Type type, int& count) : type_(type), count_(count) {
    target->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == type_) ++count_;
    // False lets the event go on to the widget, so counting does not stop the painting.
    return false;
  }

 private:
  QEvent::Type type_;
  int& count_;
};

// The menu bar hears of the locking once, and of every change made after it as before: a title
// renamed after a lock and an unlock takes the room its new text needs.
TEST_F(CommandState, TheMenuBarFollowsTitlesChangedAfterTheLock) {
  WriteMany(3);
  frmLumora* f = Open();
  QMenuBar* bar = f->menuBar();
  QAction* help = f->mnuHelpRoot->menuAction();
  const QString title = help->text();
  const int before = bar->actionGeometry(help).width();
  // A width of 0 would mean the bar has not been laid out, and the comparisons below would be
  // empty.
  ASSERT_GT(before, 0);
  // The bar draws its titles again, greyed or not, once it has heard of the lock.
  int paints = 0;
  EventCounter counter(bar, QEvent::Paint, paints);
  // Lock first, then unlock, so the title is changed below with the menus enabled again.
  for (bool enabled : {false, true}) {
    // Paints still waiting are delivered before the count is reset, so that only those caused by
    // ToggleMenus are counted.
    QCoreApplication::processEvents();
    paints = 0;
    modViews::ToggleMenus(enabled);
    // A repaint request is only queued; without running events the count would still be 0.
    QCoreApplication::processEvents();
    EXPECT_GT(paints, 0) << "after ToggleMenus(" << enabled << ")";
    for (QMenu* m : {f->mnuFileRoot, f->mnuFavoritesRoot, f->mnuImageRoot, f->mnuViewRoot, f->mnuExtrasRoot,
                     f->mnuOptionsRoot, f->mnuHelpRoot})
      EXPECT_EQ(m->menuAction()->isEnabled(), enabled) << m->title().toStdString();
    // Greying changes how a title looks, not the room it takes.
    EXPECT_EQ(bar->actionGeometry(help).width(), before);
  }
  help->setText(title + QStringLiteral(" with a much longer title"));
  EXPECT_GT(bar->actionGeometry(help).width(), before) << "the bar still hears of its titles' changes";
  // Going back to the old text must give the old width, so the bar follows a shorter title as well
  // as a longer one.
  help->setText(title);
  EXPECT_EQ(bar->actionGeometry(help).width(), before);
}

}  // namespace
