// The main window's file commands on folders made by the tests: the Favorites menu, delete to
// the trash, move and copy, lossless rotate and the desktop wallpaper. Every question goes to the
// scripted UI, every program start to the recording OS service.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>

#include "../platform/TmpfsMount.h"
#include "BrowserFixture.h"
#include "JpegFiles.h"
#include "browser/frmLumora.h"
#include "browser/FileCommands.h"
#include "browser/modViews.h"
#include "platform/imaging/Codec.h"
#include "platform/imaging/ImageView.h"
#include "platform/os/StagedFile.h"
#include "platform/registry/Reg.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/Twips.h"
#include "shell/RuntimeError.h"
#include "shell/clsTooltip.h"
#include "shell/frmAbout.h"
#include "shell/frmProgress.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "shell/modStartup.h"
#include "support/DisguisedNames.h"
#include "support/Fakes.h"
#include "support/HeldWorkers.h"

namespace {

using jpegfiles::Read;

// The line break inside the program's message texts; expected texts must use it too, since they
// are compared whole.
const QString kCrLf = "\r\n";

// Calls back at every change of the progress bar of the progress window, from the moment the
// window is shown.
class ProgressWatcher : public QObject {
 public:
  // Filters the whole application because the progress window does not exist yet: the command
  // under test makes it later.
  explicit ProgressWatcher(std::function<void(int)> onValue) : onValue_(std::move(onValue)) {
    qApp->installEventFilter(this);
  }
  ~ProgressWatcher() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show) {
      auto* p = qobject_cast<frmProgress*>(o);
      // A window can be shown more than once. Without this check a second Show would connect again
      // and report each value twice.
      if (p && !watched_.contains(p->prgProgress)) {
        watched_ << p->prgProgress;
        // The watcher is the context object, so the connection ends with it and cannot call into a
        // test's locals afterwards.
        QObject::connect(p->prgProgress, &QProgressBar::valueChanged, this, [this](int v) {
          // Drops the return to 0, so that only progress made is reported.
          if (v > 0) onValue_(v);
        });
      }
    }
    // The event is only looked at, so it goes on to its receiver.
    return false;
  }

 private:
  std::function<void(int)> onValue_;
  // A QPointer turns null when its bar is destroyed, so a new bar at the same address is not taken
  // for one already watched.
  QList<QPointer<QObject>> watched_;
};

// Runs the commands on real files. WriteFiles records the bytes it wrote, so that a test can tell
// a file left alone, a turned one and a moved one apart byte for byte.
class FileCommandsTest : public browser_testing::MainWindowTest {
 protected:
  // A second folder, used as destination and as favorite. Its path() has no trailing slash, so
  // tests add one where a directory text is compared.
  QTemporaryDir other;

  void SetUp() override {
    MainWindowTest::SetUp();
    // Points the program's own directory into the test's environment root; the wallpaper tests
    // look for the bitmap here.
    WindowsDirectory = s.env.Root() + "/data/Torvane Consulting/Lumora/";
  }

  // The trash of the home volume: "files/" holds what was deleted, and "info/" a .trashinfo record
  // under the same name.
  QString HomeTrash() const { return qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/"; }

  // Files "a.jpg", "b.jpg", ... of distinct sizes (multiples of 16, so a turn trims nothing).
  QStringList WriteFiles(int n, const QString& dir = QString()) {
    QStringList names;
    for (int i = 0; i < n; ++i) {
      const QString name = QString(QChar('a' + i)) + ".jpg";
      // The width grows with i and the height goes round in threes: a.jpg is 64 x 32, b.jpg 80 x
      // 48, d.jpg 112 x 32. No picture is square, so a quarter turn always shows in its size.
      const QByteArray data = jpegfiles::Make(64 + 16 * i, 32 + 16 * (i % 3), i);
      EXPECT_TRUE(jpegfiles::Write((dir.isEmpty() ? Dir() : dir) + name, data));
      // Keyed by bare name, so writing the same name into another folder replaces the entry.
      contents[name] = data;
      names << name;
    }
    return names;
  }

  // The window with its tool bar, views and status bar, shown listing dir but not activated.
  frmLumora* ShowListing(const QString& dir) {
    // Builds the window by hand for a folder other than Dir(). Tool bar, views and status panels
    // are set up before the refresh, which is the last step and lists CurrentDirectory.
    frmLumora* f = frmLumora::Form();
    modStartup::SetToolBar();
    modStartup::SetImgX();
    modViews::SetMainStatus();
    CurrentDirectory = dir;
    f->show();
    modViews::RefreshDirectory(true, false);
    return f;
  }

  // Selects the given rows only and rebuilds SelectedFiles.
  void Select(std::initializer_list<int> rows) {
    frmLumora* f = frmLumora::Form();
    // All rows are cleared first, because rows selected earlier or by a refresh would otherwise
    // join the new selection.
    for (int r = 0; r < f->lstFiles->ListCount(); ++r) f->lstFiles->SetSelected(r, false);
    for (int r : rows) f->lstFiles->SetSelected(r, true);
    modViews::UpdateSelected();
  }

  // Reads the marks in the list itself, while SelectedNames() gives the program's own selection.
  // Tests compare both where the two must agree.
  QStringList SelectedListed() const {
    QStringList out;
    // Loaded() rather than Form(): the null check in the loop then gives an empty list when there
    // is no window.
    frmLumora* f = frmLumora::Loaded();
    for (int i = 0; f && i < f->lstFiles->ListCount(); ++i)
      if (f->lstFiles->Selected(i)) out << f->lstFiles->List(i);
    return out;
  }

  // Thumbnail views 1..n showing the given files, the way the grid holds them.
  void MakeThumbnails(const QStringList& names) {
    frmLumora* f = frmLumora::Form();
    for (int j = 1; j <= names.size(); ++j) {
      // Views are numbered from 1 and names from 0, so view 1 gets names[0]. The order of names is
      // the order of the grid, which need not be that of the list.
      imaging::ImageView* v = f->LoadThumbnail(j);
      v->Loader().LoadFile(Dir() + names[j - 1], 0, imaging::kNoUndo);
      // Plain means not highlighted. A test highlights single views afterwards to narrow the
      // selection to them.
      v->SetBorderColor(modViews::ThumbnailPlain);
    }
    // Set by hand because the views were not made by thumbnail mode, and commands go by this
    // count.
    ThumbnailCount = int(names.size());
  }
  QSize PictureSize(imaging::ImageView* v) const {
    return QSize(v->ImageInfo().ImageWidth(), v->ImageInfo().ImageHeight());
  }
  QSize FileSize(const QByteArray& data) const {
    int w = 0, h = 0;
    jpegfiles::Size(data, &w, &h);
    return QSize(w, h);
  }

  // The bytes expected under each name. A test that damages a file on purpose stores the damaged
  // bytes here too.
  QMap<QString, QByteArray> contents;
};

// ---------------------------------------------------------------------------------------------
// Favorites

TEST_F(FileCommandsTest, AddingAFavoriteStoresItOnceWhateverTheLetterCase) {
  frmLumora* f = Open();
  CurrentDirectory = "/photos/";
  f->mnuAddCurrentDirectory_Click();
  // One entry is there before any favorite is added, so the first favorite makes two and has index
  // 1.
  ASSERT_EQ(f->mnuFavorites.size(), 2);
  EXPECT_EQ(f->mnuFavorites[1]->text(), "/photos/");
  EXPECT_EQ(GetRegistry("Favorite Directories", "/photos/", "", "String").toString(), "/photos/");
  EXPECT_EQ(StatusText(), "/photos/ added to favorites  ");
  EXPECT_TRUE(s.ui.messages.empty());

  // The same path in capitals counts as the same favorite: a message is shown, and neither the
  // menu nor the status changes.
  CurrentDirectory = "/PHOTOS/";
  f->SetStatus("before  ");
  f->mnuAddCurrentDirectory_Click();
  ASSERT_EQ(s.ui.messages.size(), 1u);
  EXPECT_EQ(s.ui.messages[0].text, "This directory is already a favorite.");
  EXPECT_EQ(s.ui.messages[0].icon, ui::Icon::Information);
  EXPECT_EQ(s.ui.messages[0].title, "Lumora");
  EXPECT_EQ(f->mnuFavorites.size(), 2);
  EXPECT_EQ(StatusText(), "before  ");
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

TEST_F(FileCommandsTest, FavoritesComeBackAfterARestartInOrder) {
  frmLumora* f = Open();
  // Not in alphabetical order, so a sorted menu could not pass for one in the order of adding. One
  // name has a space in it.
  const QStringList dirs = {"/zeta/", "/alpha/", "/mid dle/"};
  for (const QString& d : dirs) {
    CurrentDirectory = d;
    f->mnuAddCurrentDirectory_Click();
  }
  CloseMain();
  // Closing the window and the registry stands for the restart: the new window starts without
  // favorites and has to get them from the store.
  registry::CloseAll();
  frmLumora* again = frmLumora::Form();
  ASSERT_EQ(again->mnuFavorites.size(), 1);
  modStartup::RestoreFavorites();
  QStringList captions;
  for (int i = 1; i < again->mnuFavorites.size(); ++i) captions << again->mnuFavorites[i]->text();
  EXPECT_EQ(captions, dirs);
}

TEST_F(FileCommandsTest, AFavoriteWithAnAmpersandShowsItAndOpensThatFolder) {
  frmLumora* f = Open();
  const QString folder = other.path() + "/Tom & Jerry/";
  ASSERT_TRUE(QDir().mkpath(folder));
  CurrentDirectory = folder;
  f->mnuAddCurrentDirectory_Click();
  ASSERT_EQ(f->mnuFavorites.size(), 2);
  // In a menu text a single & marks the shortcut letter and is not shown; && shows one. The folder
  // path itself keeps its single &.
  EXPECT_EQ(f->mnuFavorites[1]->text(), QString(folder).replace("&", "&&")) << "not a shortcut mark";
  // Another folder is made current first, so the click really has to change CurrentDirectory to
  // the folder with the ampersand.
  CurrentDirectory = Dir();
  f->mnuAddCurrentDirectory_Click();
  f->mnuFavorites_Click(1);
  EXPECT_EQ(CurrentDirectory, folder);
  EXPECT_TRUE(s.ui.messages.empty());
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

TEST_F(FileCommandsTest, MissingFavoriteWarnsAndChangesNothing) {
  WriteFiles(2);
  frmLumora* f = Open();
  const QString gone = other.path() + "/gone/";
  // Adds the entry without the folder existing, as when a drive has been taken away since.
  f->LoadFavoritesItem(gone);
  // A known value is stored first, so a click that saved the missing folder would be noticed.
  SetRegistry("Main", "Directory", Dir());
  f->SetStatus("before  ");
  f->mnuFavorites_Click(1);
  ASSERT_EQ(s.ui.messages.size(), 1u);
  EXPECT_EQ(s.ui.messages[0].text, "Directory " + gone + " is missing or offline.");
  EXPECT_EQ(s.ui.messages[0].icon, ui::Icon::Exclamation);
  EXPECT_EQ(CurrentDirectory, Dir());
  EXPECT_EQ(GetRegistry("Main", "Directory", "", "String").toString(), Dir());
  EXPECT_EQ(Listed(), QStringList({"a.jpg", "b.jpg"}));
  // The missing folder stays in the menu; it may only be offline.
  EXPECT_EQ(f->mnuFavorites.size(), 2);
  EXPECT_EQ(StatusText(), "before  ");
}

TEST_F(FileCommandsTest, OpeningAFavoriteListsIt) {
  // One file here and three there, so the listing alone tells which folder is shown.
  WriteFiles(1);
  const QString there = other.path() + "/";
  WriteFiles(3, there);
  frmLumora* f = Open();
  f->LoadFavoritesItem(there);
  f->mnuFavorites_Click(1);
  EXPECT_EQ(CurrentDirectory, there);
  EXPECT_EQ(GetRegistry("Main", "Directory", "", "String").toString(), there);
  EXPECT_EQ(Listed(), QStringList({"a.jpg", "b.jpg", "c.jpg"}));
  EXPECT_EQ(StatusText(), "Favorite " + there + " selected  ");
}

// ---------------------------------------------------------------------------------------------
// Delete

TEST_F(FileCommandsTest, DeleteMovesTheShownFileToTheTrashAndShowsTheNext) {
  WriteFiles(4);
  frmLumora* f = Open();
  Select({1});
  // No answer is scripted, and the question is then answered in favour of going on.
  f->mnuDelete_Click();
  ASSERT_EQ(s.ui.messages.size(), 1u);
  EXPECT_EQ(s.ui.messages[0].text, "Are you sure you want to delete the selected file(s)?");
  EXPECT_EQ(s.ui.messages[0].buttons, ui::Buttons::OKCancel);
  EXPECT_EQ(s.ui.messages[0].icon, ui::Icon::Question);
  EXPECT_FALSE(QFileInfo::exists(Dir() + "b.jpg"));
  EXPECT_EQ(Read(HomeTrash() + "files/b.jpg"), contents["b.jpg"]);
  EXPECT_TRUE(QFileInfo::exists(HomeTrash() + "info/b.jpg.trashinfo"));
  EXPECT_EQ(Listed(), QStringList({"a.jpg", "c.jpg", "d.jpg"}));
  // With row 1 gone, c.jpg has moved up into it and takes over the selection.
  EXPECT_EQ(SelectedListed(), QStringList({"c.jpg"}));
  EXPECT_EQ(SelectedNames(), QStringList({"c.jpg"}));
  EXPECT_EQ(StatusText(), "Delete complete  ");
  EXPECT_TRUE(f->isEnabled());
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

TEST_F(FileCommandsTest, DeleteWordingAndCancel) {
  WriteFiles(3);
  frmLumora* f = Open();
  Select({0, 1});
  f->lstFiles->SetListIndex(1);  // a thumbnail was clicked
  // The wording depends on the current entry set above; the Cancel must leave the list whole and
  // enable the window again.
  s.ui.answers = {ui::Answer::Cancel};
  f->mnuDelete_Click();
  ASSERT_EQ(s.ui.messages.size(), 1u);
  EXPECT_EQ(s.ui.messages[0].text, "Are you sure you want to delete the selected thumbnail(s)?");
  EXPECT_EQ(StatusText(), "Delete cancelled  ");
  EXPECT_EQ(Listed(), QStringList({"a.jpg", "b.jpg", "c.jpg"}));
  EXPECT_TRUE(f->isEnabled());
}

TEST_F(FileCommandsTest, DeletingTheLastEntriesSelectsTheNewLast) {
  WriteFiles(4);
  frmLumora* f = Open();
  SetRegistry("General", "Confirm Delete", false);
  // The last two of four rows: no entry follows them, so the selection falls back to the new last
  // one, b.jpg.
  Select({2, 3});
  f->mnuDelete_Click();
  EXPECT_TRUE(s.ui.messages.empty());
  EXPECT_EQ(Listed(), QStringList({"a.jpg", "b.jpg"}));
  EXPECT_EQ(SelectedListed(), QStringList({"b.jpg"}));
  EXPECT_EQ(StatusText(), "Delete complete  ");
}

TEST_F(FileCommandsTest, DeleteOnAVolumeWithoutTrashAsksBeforeDeletingForGood) {
  // A file system of its own: the home trash lies on another volume, so the program has to look
  // for a trash on this one.
  TmpfsMount vol;
  REQUIRE_TMPFS(vol);
  // The volume's trash would be a directory of this name. A plain file in its place keeps it from
  // being made.
  jpegfiles::Write(vol.Path() + "/.Trash-" + QString::number(::getuid()), "blocks the trash");
  QDir(vol.Path()).mkpath("photos");
  const QString dir = vol.Path() + "/photos/";
  WriteFiles(3, dir);
  frmLumora* f = ShowListing(dir);
  // Without the usual confirmation, the one message of each case is the question about the missing
  // trash.
  SetRegistry("General", "Confirm Delete", false);

  // No skips the file and the run still completes, while Cancel ends the run. Both keep the file,
  // so Yes must come last or the rows would shift between the cases.
  struct Case {
    ui::Answer answer;
    bool deleted;
    const char* status;
  } cases[] = {{ui::Answer::No, false, "Delete complete  "},
               {ui::Answer::Cancel, false, "Delete cancelled  "},
               {ui::Answer::Yes, true, "Delete complete  "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.answer));
    Select({0});
    // Taken before the command, because the selection has moved on once the file is deleted.
    const QString path = dir + SelectedNames().value(0);
    s.ui.messages.clear();
    s.ui.answers = {c.answer};
    f->mnuDelete_Click();
    ASSERT_EQ(s.ui.messages.size(), 1u);
    EXPECT_EQ(s.ui.messages[0].text, "There is no trash for " + path + "." + kCrLf + kCrLf + "Delete it permanently?");
    EXPECT_EQ(QFileInfo::exists(path), !c.deleted);
    EXPECT_EQ(StatusText(), c.status);
  }
}

TEST_F(FileCommandsTest, DeleteThatFailsNamesTheFiles) {
  WriteFiles(3);
  frmLumora* f = Open();
  SetRegistry("General", "Confirm Delete", false);
  // Both rows are selected before b.jpg disappears, so the command still tries it. One failure
  // must not keep a.jpg from being deleted.
  Select({0, 1});
  QFile::remove(Dir() + "b.jpg");  // gone behind the program's back
  f->mnuDelete_Click();
  EXPECT_FALSE(QFileInfo::exists(Dir() + "a.jpg"));
  EXPECT_EQ(StatusText(), "Delete failed: b.jpg  ");
  ASSERT_EQ(s.ui.messages.size(), 1u);
  // Only the start is compared; the reason given by the system follows the colon.
  EXPECT_TRUE(s.ui.messages[0].text.startsWith("Unable to delete:" + kCrLf + "b.jpg: "))
      << s.ui.messages[0].text.toStdString();
}

TEST_F(FileCommandsTest, DeletingHighlightedThumbnailsClosesUpTheRestWithoutReading) {
  WriteFiles(5);
  frmLumora* f = Open();
  SetRegistry("General", "Confirm Delete", false);
  Select({0, 1, 2, 3, 4});
  // The grid was built under another sort order: its views are in reverse list order.
  MakeThumbnails({"e.jpg", "d.jpg", "c.jpg", "b.jpg", "a.jpg"});
  // View 2 is d.jpg and view 4 is b.jpg, because the grid runs backwards. UpdateSelected then
  // narrows the five selected files to the highlighted two, in grid order.
  f->imgXThumbnail[2]->SetBorderColor(modViews::ThumbnailHighlighted);  // d.jpg
  f->imgXThumbnail[4]->SetBorderColor(modViews::ThumbnailHighlighted);  // b.jpg
  f->lstFiles->SetListIndex(3);
  modViews::UpdateSelected();
  ASSERT_EQ(SelectedNames(), QStringList({"d.jpg", "b.jpg"}));
  // A file that is kept changes on disk: its thumbnail must keep the picture it had.
  jpegfiles::Write(Dir() + "e.jpg", jpegfiles::Make(160, 160, 77));

  // contents still has the first e.jpg, 128 x 48, while the file on disk is now 160 x 160. A view
  // that read its file again would have the wrong size below.
  f->mnuDelete_Click();

  EXPECT_EQ(Listed(), QStringList({"a.jpg", "c.jpg", "e.jpg"}));
  ASSERT_EQ(ThumbnailCount, 3);
  QStringList shown;
  for (int j = 1; j <= 3; ++j) {
    imaging::ImageView* v = f->imgXThumbnail[j];
    shown << v->ImageInfo().SourceFileName();
    EXPECT_EQ(v->BorderColor(), modViews::ThumbnailPlain) << j;
    // Each view holds its own file's picture, as loaded before the delete.
    EXPECT_EQ(PictureSize(v), FileSize(contents[v->ImageInfo().SourceFileName()])) << j;
  }
  EXPECT_EQ(shown, QStringList({"a.jpg", "c.jpg", "e.jpg"}));
  // Three views and the slot at index 0, which the numbering from 1 leaves out.
  EXPECT_EQ(f->imgXThumbnail.size(), 4);  // the surplus views are gone
  // With the highlighted files gone, the files that remain are the selection, now in list order.
  EXPECT_EQ(SelectedNames(), QStringList({"a.jpg", "c.jpg", "e.jpg"}));
  EXPECT_EQ(f->lstFiles->ListIndex(), -1);
  EXPECT_EQ(StatusText(), "Delete complete  ");
}

// ---------------------------------------------------------------------------------------------
// Move and copy

TEST_F(FileCommandsTest, MoveCancelledInTheFolderDialogAsksNothing) {
  // No folder is scripted, which the program sees as the dialog being cancelled.
  WriteFiles(2);
  frmLumora* f = Open();
  Select({0});
  f->mnuMove_Click();
  ASSERT_EQ(s.ui.folderRequests.size(), 1u);
  EXPECT_EQ(s.ui.folderRequests[0].prompt, "Move: Select destination directory");
  EXPECT_TRUE(s.ui.folderRequests[0].extended);
  EXPECT_TRUE(s.ui.messages.empty());
  EXPECT_EQ(StatusText(), "Move cancelled  ");
  EXPECT_EQ(Listed(), QStringList({"a.jpg", "b.jpg"}));
  EXPECT_TRUE(f->isEnabled());
}

TEST_F(FileCommandsTest, MoveConfirmsMovesAndSelectsTheFollowingEntry) {
  WriteFiles(4);
  frmLumora* f = Open();
  Select({1, 2});
  const QString dest = other.path() + "/";
  // Given without a trailing slash; the question shows the folder with the slash added.
  s.ui.folders = {other.path()};
  f->mnuMove_Click();
  ASSERT_EQ(s.ui.messages.size(), 1u);
  EXPECT_EQ(s.ui.messages[0].text, "Are you sure you want to move the selected file(s) to " + kCrLf + dest + "?");
  EXPECT_EQ(Read(dest + "b.jpg"), contents["b.jpg"]);
  EXPECT_EQ(Read(dest + "c.jpg"), contents["c.jpg"]);
  EXPECT_EQ(Listed(), QStringList({"a.jpg", "d.jpg"}));
  // Rows 1 and 2 are gone, and d.jpg, the entry after them, is now row 1.
  EXPECT_EQ(SelectedListed(), QStringList({"d.jpg"}));
  EXPECT_EQ(StatusText(), "Move complete  ");
}

TEST_F(FileCommandsTest, MoveAndCopyAskAboutANameThatExists) {
  WriteFiles(3);
  frmLumora* f = Open();
  // The general questions are off, so the one message left is the one about b.jpg.
  SetRegistry("General", "Confirm Move", false);
  SetRegistry("General", "Confirm Copy", false);
  const QString dest = other.path() + "/";
  // The file c.jpg comes after the conflict, so where it ends up tells whether the run went on.
  // Skipping b.jpg still moves c.jpg; Cancel leaves it at the source.
  struct Case {
    bool move;
    ui::Answer answer;
    bool destinationBReplaced;
    bool cAtDestination, cAtSource;
    const char* status;
  } cases[] = {
      {true, ui::Answer::No, false, true, false, "Move complete  "},       // skip b, go on
      {true, ui::Answer::Cancel, false, false, true, "Move cancelled  "},  // stop at b
      {false, ui::Answer::Yes, true, true, true, "Copy complete  "},       // replace b
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.move ? "move " : "copy ") + std::to_string(int(c.answer)));
    // Each case starts from the same state: a destination holding only an older b.jpg, and a
    // source holding the three files again.
    QDir(dest).removeRecursively();
    QDir().mkpath(dest);
    jpegfiles::Write(dest + "b.jpg", "older b");
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg"})
      if (!QFileInfo::exists(Dir() + n)) jpegfiles::Write(Dir() + n, contents[n]);
    // Files were put back outside the program, so the list has to be read again before rows are
    // selected.
    modViews::RefreshDirectory(true, false);
    Select({0, 1, 2});
    s.ui.messages.clear();
    s.ui.folders = {dest};
    s.ui.answers = {c.answer};
    c.move ? f->mnuMove_Click() : f->mnuCopy_Click();
    ASSERT_EQ(s.ui.messages.size(), 1u);
    EXPECT_EQ(s.ui.messages[0].text, "The file " + dest + "b.jpg already exists." + kCrLf + kCrLf + "Replace it?");
    EXPECT_EQ(s.ui.messages[0].buttons, ui::Buttons::YesNoCancel);
    EXPECT_EQ(Read(dest + "b.jpg"), c.destinationBReplaced ? contents["b.jpg"] : QByteArray("older b"));
    EXPECT_EQ(Read(Dir() + "b.jpg"), contents["b.jpg"]);  // a skipped or copied source stays
    // a.jpg is handled before the conflict, so it arrives in each case; a Cancel at b.jpg does not
    // undo it.
    EXPECT_EQ(Read(dest + "a.jpg"), contents["a.jpg"]);
    EXPECT_EQ(QFileInfo::exists(Dir() + "a.jpg"), !c.move);
    EXPECT_EQ(QFileInfo::exists(dest + "c.jpg"), c.cAtDestination);
    EXPECT_EQ(QFileInfo::exists(Dir() + "c.jpg"), c.cAtSource);
    EXPECT_EQ(StatusText(), c.status);
  }
}

TEST_F(FileCommandsTest, CopyLeavesTheListAndNamesFailures) {
  WriteFiles(2);
  frmLumora* f = Open();
  Select({0, 1});
  s.ui.folders = {Dir()};  // into the folder itself: each file is its own destination
  s.ui.answers = {ui::Answer::OK};
  f->mnuCopy_Click();
  ASSERT_EQ(s.ui.folderRequests.size(), 1u);
  EXPECT_EQ(s.ui.folderRequests[0].prompt, "Copy: Select destination directory");
  EXPECT_EQ(s.ui.messages[0].text, "Are you sure you want to copy the selected file(s) to " + kCrLf + Dir() + "?");
  // Failed names are joined by " / ".
  EXPECT_EQ(StatusText(), "Copy failed: a.jpg / b.jpg  ");
  EXPECT_EQ(Read(Dir() + "a.jpg"), contents["a.jpg"]);
  // A file copied onto itself must be neither emptied nor doubled under another name.
  EXPECT_EQ(jpegfiles::Entries(Dir()), QStringList({"a.jpg", "b.jpg"}));
  EXPECT_EQ(Listed(), QStringList({"a.jpg", "b.jpg"}));
  EXPECT_EQ(SelectedListed(), QStringList({"a.jpg", "b.jpg"}));

  s.ui.messages.clear();
  // The failed copy left both rows selected, so this second copy needs no new selection.
  s.ui.folders = {other.path()};
  f->mnuCopy_Click();
  EXPECT_EQ(StatusText(), "Copy complete  ");
  EXPECT_EQ(Read(other.path() + "/b.jpg"), contents["b.jpg"]);
  EXPECT_EQ(Listed(), QStringList({"a.jpg", "b.jpg"}));
}

// ---------------------------------------------------------------------------------------------
// Lossless rotate

TEST_F(FileCommandsTest, RotateRefusesAnUnknownDirection) {
  WriteFiles(1);
  frmLumora* f = Open();
  Select({0});
  f->SetStatus("before  ");
  // The direction is compared with its letter case: "right" in small letters counts as unknown.
  // Neither the file nor the status may change.
  f->RotateFiles("right");
  ASSERT_EQ(s.ui.messages.size(), 1u);
  EXPECT_EQ(s.ui.messages[0].text, "Invalid rotate direction specified.");
  EXPECT_EQ(s.ui.messages[0].icon, ui::Icon::Information);
  EXPECT_EQ(Read(Dir() + "a.jpg"), contents["a.jpg"]);
  EXPECT_EQ(StatusText(), "before  ");
}

TEST_F(FileCommandsTest, RotatingFiveFilesReportsEachAndTurnsThemAll) {
  WriteFiles(5);
  frmLumora* f = Open();
  Select({0, 1, 2, 3, 4});
  // Each move of the bar is recorded with the status it stands beside.
  QStringList statuses;
  QList<int> bars;
  bool disabledWhileOpen = true;
  // Declared after the lists it fills, so it is destroyed before them.
  ProgressWatcher watcher([&](int v) {
    statuses << StatusText();
    bars << v;
    // Once false it stays false, so a single moment with the window enabled fails the test.
    disabledWhileOpen = disabledWhileOpen && !f->isEnabled();
  });
  f->mnuRotateRight_Click();

  ASSERT_EQ(s.ui.messages.size(), 1u);
  EXPECT_EQ(s.ui.messages[0].text, "Overwrite selected file(s) with RIGHT rotated copy?" + kCrLf + "This operation is lossless.");
  EXPECT_EQ(statuses.join('|'), "Rotating file 1/5  |Rotating file 2/5  |Rotating file 3/5  |Rotating file 4/5  |"
                                "Rotating file 5/5  ");
  // Five files make 20 percent each, and the status beside each step names the file that step
  // belongs to.
  EXPECT_EQ(bars, QList<int>({20, 40, 60, 80, 100}));
  EXPECT_TRUE(disabledWhileOpen);
  EXPECT_EQ(StatusText(), "Rotate Right complete  ");
  for (const QString name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}) {
    const QByteArray now = Read(Dir() + name);
    // The file must equal a direct lossless turn of the original bytes; a picture decoded and
    // compressed again would differ.
    EXPECT_EQ(now, imaging::LosslessTransform(contents[name], imaging::kTransformRotate90)) << name.toStdString();
    EXPECT_EQ(FileSize(now), FileSize(contents[name]).transposed()) << name.toStdString();
  }
  EXPECT_EQ(frmProgress::Form(), nullptr);
  EXPECT_TRUE(f->isEnabled());
  EXPECT_EQ(jpegfiles::Entries(Dir()).size(), 5);  // no staging file left
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

// A turn that takes long (a large file, a slow disk) does not hold back Esc: events run while
// the loop waits for it, the Esc ends the wait, and the file waited for is left as it was, with
// no question about it; the run ends once the turn still running has ended and its staging file
// is gone.
TEST_F(FileCommandsTest, EscWhileATurnIsStillBeingMadeLeavesThatFileAndTheRestUntouched) {
  WriteFiles(3);
  frmLumora* f = Open();
  SetRegistry("General", "Confirm Rotate", false);
  Select({0, 1, 2});
  // The held workers keep the first turn from finishing, so that Esc arrives while the run is
  // waiting for it.
  testing_support::HeldWorkers held;
  testing_support::EscWhileHeld esc(held);
  f->mnuRotateRight_Click();
  // These checks come first: unchanged files mean little unless Esc really went out during the
  // hold and the hold did not end by running out of time.
  EXPECT_TRUE(esc.escPosted);
  EXPECT_TRUE(esc.releasedAfterCancel);
  EXPECT_FALSE(held.TimedOut());
  EXPECT_EQ(StatusText(), "Rotate Right cancelled  ");
  for (const QString name : {"a.jpg", "b.jpg", "c.jpg"}) EXPECT_EQ(Read(Dir() + name), contents[name]) << name.toStdString();
  EXPECT_EQ(jpegfiles::Entries(Dir()).size(), 3);  // no staging file left
  EXPECT_TRUE(s.ui.messages.empty());
  EXPECT_EQ(frmProgress::Form(), nullptr);
  EXPECT_TRUE(f->isEnabled());
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

TEST_F(FileCommandsTest, RotateTurnsTheShownPictureAndTheFilesOwnThumbnail) {
  WriteFiles(3);
  frmLumora* f = Open();
  SetRegistry("General", "Confirm Rotate", false);
  // Image mode: the one file shown turns with it.
  Select({1});
  // Loaded by hand, so the main view is known to show b.jpg when the command looks for the picture
  // to turn.
  f->ImgXMain->Loader().LoadFile(Dir() + "b.jpg", 0, imaging::kNoUndo);
  const QSize before = PictureSize(f->ImgXMain);
  f->mnuRotateLeft_Click();
  EXPECT_EQ(PictureSize(f->ImgXMain), before.transposed());
  // A turn to the left is a turn by 270 degrees.
  EXPECT_EQ(Read(Dir() + "b.jpg"), imaging::LosslessTransform(contents["b.jpg"], imaging::kTransformRotate270));
  EXPECT_EQ(StatusText(), "Rotate Left complete  ");

  // Thumbnails: b.jpg got no thumbnail, so view 2 shows c.jpg. Turning b.jpg must not turn it.
  f->ImgXMain->Eraser().ClearImage(imaging::kNoUndo);
  Select({0, 1, 2});
  MakeThumbnails({"a.jpg", "c.jpg"});
  // Three files are selected but only two have views, so file 2 and view 2 are different pictures.
  // Matched by position, view 2 would turn for b.jpg and again for c.jpg, ending at its old 96 x
  // 64 instead of 64 x 96.
  const QSize a = PictureSize(f->imgXThumbnail[1]), c = PictureSize(f->imgXThumbnail[2]);
  f->mnuRotateRight_Click();
  EXPECT_EQ(PictureSize(f->imgXThumbnail[1]), a.transposed());
  EXPECT_EQ(PictureSize(f->imgXThumbnail[2]), c.transposed());  // once, for c.jpg itself
  EXPECT_EQ(f->imgXThumbnail[2]->ImageInfo().SourceFileName(), "c.jpg");
}

TEST_F(FileCommandsTest, ReadOnlyFileIsTurnedAndStaysReadable) {
  WriteFiles(1);
  frmLumora* f = Open();
  Select({0});
  ::chmod(QFile::encodeName(Dir() + "a.jpg").constData(), 0444);
  // The file has just been made read-only, and the turn has to succeed all the same.
  f->mnuRotateRight_Click();
  EXPECT_EQ(StatusText(), "Rotate Right complete  ");
  const QByteArray now = Read(Dir() + "a.jpg");
  EXPECT_EQ(now, imaging::LosslessTransform(contents["a.jpg"], imaging::kTransformRotate90));
  struct stat st;
  ASSERT_EQ(::stat(QFile::encodeName(Dir() + "a.jpg").constData(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IRUSR);
  EXPECT_TRUE(st.st_mode & S_IWUSR);  // the read-only state was cleared to turn it
}

TEST_F(FileCommandsTest, NoAtTheLastFileReportsTheRunCancelled) {
  WriteFiles(2);
  frmLumora* f = Open();
  SetRegistry("General", "Confirm Rotate", false);
  Select({0, 1});
  // Spoiled after the listing, so it is still selected and the run meets it last.
  jpegfiles::Write(Dir() + "b.jpg", "no picture");
  s.ui.answers = {ui::Answer::No};
  f->mnuRotateRight_Click();
  ASSERT_EQ(s.ui.messages.size(), 1u);
  EXPECT_EQ(s.ui.messages[0].text, Dir() + "b.jpg is invalid." + kCrLf + kCrLf + "Continue?");
  // a.jpg was done before the question and stays turned. The answer No counts as a cancel even
  // though no file is left to skip.
  EXPECT_EQ(Read(Dir() + "a.jpg"), imaging::LosslessTransform(contents["a.jpg"], imaging::kTransformRotate90));
  EXPECT_EQ(StatusText(), "Rotate Right cancelled  ");
}

TEST_F(FileCommandsTest, DamagedAndCutFilesAreRefusedWithTheirReasonAndLeftByteForByte) {
  WriteFiles(4);
  // b.jpg damaged in the middle of its data, c.jpg cut short; both still show what decodes.
  const QByteArray big = jpegfiles::Make(640, 480, 7, true);
  contents["b.jpg"] = testing_support::DamageScanData(big);
  // The first two thirds keep the start of the file, so the picture opens and only its end is
  // lacking.
  contents["c.jpg"] = big.left(big.size() * 2 / 3);
  // Empty bytes would mean that no damage was made, and the test would then check an empty file.
  ASSERT_FALSE(contents["b.jpg"].isEmpty());
  for (const QString name : {"b.jpg", "c.jpg"}) ASSERT_TRUE(jpegfiles::Write(Dir() + name, contents[name]));
  frmLumora* f = Open();
  SetRegistry("General", "Confirm Rotate", false);
  Select({0, 1, 2, 3});
  // One answer for each bad file. Yes goes on to the next, so d.jpg, after both, is still turned.
  s.ui.answers = {ui::Answer::Yes, ui::Answer::Yes};
  f->mnuRotateRight_Click();
  ASSERT_EQ(s.ui.messages.size(), 2u);
  EXPECT_EQ(s.ui.messages[0].text, "Unable to Right rotate " + Dir() + "b.jpg." + kCrLf + "Image data is damaged." +
                                       kCrLf + kCrLf + "Continue?");
  EXPECT_EQ(s.ui.messages[1].text, "Unable to Right rotate " + Dir() + "c.jpg." + kCrLf +
                                       "Image file is incomplete." + kCrLf + kCrLf + "Continue?");
  for (const QString name : {"b.jpg", "c.jpg"}) EXPECT_EQ(Read(Dir() + name), contents[name]) << name.toStdString();
  for (const QString name : {"a.jpg", "d.jpg"})
    EXPECT_EQ(Read(Dir() + name), imaging::LosslessTransform(contents[name], 5)) << name.toStdString();
  EXPECT_EQ(StatusText(), "Rotate Right complete  ");
  EXPECT_EQ(jpegfiles::Entries(Dir()).size(), 4);  // no staging file left
}

TEST_F(FileCommandsTest, CancelStopsTheRunAndLeavesTheRestUntouched) {
  WriteFiles(5);
  frmLumora* f = Open();
  SetRegistry("General", "Confirm Rotate", false);
  Select({0, 1, 2, 3, 4});
  // Cancel is pressed while the second file is done.
  ProgressWatcher watcher([&](int v) {
    // 40 is two files of five, so a.jpg and b.jpg are finished and the run must stop before c.jpg.
    // No question is asked about a cancel.
    if (v == 40 && frmProgress::Form()) frmProgress::Form()->cmdCancel_Click();
  });
  f->mnuRotateRight_Click();
  EXPECT_EQ(StatusText(), "Rotate Right cancelled  ");
  for (const QString name : {"a.jpg", "b.jpg"})
    EXPECT_EQ(Read(Dir() + name), imaging::LosslessTransform(contents[name], 5)) << name.toStdString();
  for (const QString name : {"c.jpg", "d.jpg", "e.jpg"}) EXPECT_EQ(Read(Dir() + name), contents[name]) << name.toStdString();
  EXPECT_EQ(jpegfiles::Entries(Dir()).size(), 5);
}

TEST_F(FileCommandsTest, RotateOnAFullDiskAsksAndKeepsEveryOriginal) {
  // Small enough to be filled up at once. The pictures are written first and the filler takes the
  // rest.
  TmpfsMount vol(QStringLiteral("size=400k"));
  REQUIRE_TMPFS(vol);
  const QString dir = vol.Path() + "/";
  QStringList names;
  for (int i = 0; i < 3; ++i) {
    const QString name = QString("full%1.jpg").arg(i);
    contents[name] = jpegfiles::Make(224, 224, i, true, 95);
    ASSERT_TRUE(jpegfiles::Write(dir + name, contents[name]));
    names << name;
  }
  {
    QFile filler(dir + ".filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'z');
    // Writes until a block no longer fits. The filler closes at the end of this scope, before the
    // command needs room for a turned copy.
    while (filler.write(block) == block.size()) {
    }
  }
  frmLumora* f = ShowListing(dir);
  SetRegistry("General", "Confirm Rotate", false);
  Select({0, 1, 2});

  // Yes goes on after each failure, so each of the three files asks: three messages and
  // "complete". No stops at the first: one message and "cancelled".
  for (ui::Answer answer : {ui::Answer::Yes, ui::Answer::No}) {
    SCOPED_TRACE(int(answer));
    s.ui.messages.clear();
    s.ui.answers = {answer, answer, answer};
    f->mnuRotateRight_Click();
    ASSERT_EQ(s.ui.messages.size(), answer == ui::Answer::Yes ? 3u : 1u);
    EXPECT_EQ(s.ui.messages[0].text, "Unable to Right rotate " + dir + "full0.jpg." + kCrLf + "Disk full." + kCrLf +
                                         kCrLf + "Continue?");
    EXPECT_EQ(s.ui.messages[0].buttons, ui::Buttons::YesNo);
    // The originals must survive whole in both rounds, which also lets the second round start from
    // the same files.
    for (const QString& n : names) EXPECT_EQ(Read(dir + n), contents[n]) << n.toStdString();
    EXPECT_EQ(StatusText(), answer == ui::Answer::Yes ? "Rotate Right complete  " : "Rotate Right cancelled  ");
    QStringList left = jpegfiles::Entries(dir);
    // The filler belongs to the test; anything else beyond the three pictures would be a copy left
    // half written.
    left.removeAll(".filler");
    EXPECT_EQ(left, names);
  }
}

// ---------------------------------------------------------------------------------------------
// Wallpaper

TEST_F(FileCommandsTest, TheLongestNamesAreRotatedCopiedMovedAndDeleted) {
  // Names of 255 bytes (the most a name may have) and 254, with two-byte letters in them.
  QStringList names;
  // A name this long leaves no room for an addition, so a temporary name made by lengthening it
  // would be refused by the file system.
  for (int bytes : {255, 254}) {
    // The first letter takes two bytes, so the length is measured in encoded bytes. Padding runs
    // to bytes - 4, and ".jpg" fills the rest: 251 + 4 = 255.
    QString name = QString::fromUtf8(bytes == 255 ? "Öl A " : "Öl B ");
    while (QFile::encodeName(name).size() < bytes - 4) name += 'x';
    name += ".jpg";
    ASSERT_EQ(QFile::encodeName(name).size(), bytes);
    const QByteArray data = jpegfiles::Make(64 + 16 * int(names.size()), 48, bytes);
    ASSERT_TRUE(jpegfiles::Write(Dir() + name, data));
    contents[name] = data;
    names << name;
  }
  frmLumora* f = Open();
  // "A" sorts before "B", so row 0 is the 255-byte name and row 1 the 254-byte one.
  ASSERT_EQ(Listed(), names);

  Select({0, 1});
  f->mnuRotateRight_Click();
  EXPECT_EQ(StatusText(), "Rotate Right complete  ");
  // The turned bytes are what the copy, the move and the delete below have to carry on.
  QMap<QString, QByteArray> turned;
  for (const QString& name : names) {
    turned[name] = imaging::LosslessTransform(contents[name], imaging::kTransformRotate90);
    EXPECT_EQ(Read(Dir() + name), turned[name]) << QFile::encodeName(name).size();
  }

  Select({0, 1});
  s.ui.folders = {other.path()};
  f->mnuCopy_Click();
  EXPECT_EQ(StatusText(), "Copy complete  ");
  for (const QString& name : names) EXPECT_EQ(Read(other.path() + '/' + name), turned[name]);

  // A third folder, because the copy has already put this name into the second one and the move
  // would ask about replacing it.
  QTemporaryDir third;
  Select({0});
  s.ui.folders = {third.path()};
  f->mnuMove_Click();
  EXPECT_EQ(StatusText(), "Move complete  ");
  EXPECT_EQ(Read(third.path() + '/' + names[0]), turned[names[0]]);
  EXPECT_EQ(Listed(), QStringList({names[1]}));

  Select({0});
  f->mnuDelete_Click();
  EXPECT_EQ(StatusText(), "Delete complete  ");
  EXPECT_TRUE(Listed().isEmpty());
  // The name in the trash is looked up, not assumed: 254 bytes and the 10 of ".trashinfo" make
  // 264, over the limit, so the name cannot be kept whole.
  QStringList trashed = QDir(HomeTrash() + "files").entryList(QDir::Files | QDir::Hidden);
  ASSERT_EQ(trashed.size(), 1);
  EXPECT_EQ(Read(HomeTrash() + "files/" + trashed[0]), turned[names[1]]);
  EXPECT_TRUE(QFileInfo::exists(HomeTrash() + "info/" + trashed[0] + ".trashinfo"));

  // Nothing but the pictures anywhere: no staging or temporary file was left.
  EXPECT_TRUE(jpegfiles::Entries(Dir()).isEmpty());
  EXPECT_EQ(jpegfiles::Entries(other.path()), names);
  EXPECT_EQ(jpegfiles::Entries(third.path()), QStringList({names[0]}));
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

TEST_F(FileCommandsTest, ListingAFolderRemovesTheStagingLeftOverByAKilledRun) {
  WriteFiles(2);
  // Left by a killed run two minutes ago and by one killed a moment ago, and one a running
  // writer holds right now.
  const QString old = Dir() + ".a.jpg.lumora-turn-4k2x", fresh = Dir() + ".b.jpg.lumora-part-9q";
  // Both are plain files that no process holds open, as a killed run leaves them.
  ASSERT_TRUE(jpegfiles::Write(old, "half a turn"));
  ASSERT_TRUE(jpegfiles::Write(fresh, "half a copy"));
  struct timespec t[2];
  ::clock_gettime(CLOCK_REALTIME, &t[0]);
  t[0].tv_sec -= 120;
  // Both access and modification time go back two minutes. The other leftover keeps the present
  // time, so the two differ in age.
  t[1] = t[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(old).constData(), t, 0), 0);
  // A real staging file, held open until the test ends, for the same picture as the old leftover.
  os::StagedFile live(Dir() + "a.jpg", "turn");
  ASSERT_TRUE(live.IsOpen());

  Open();
  EXPECT_EQ(Listed(), QStringList({"a.jpg", "b.jpg"}));
  // Both leftovers go whatever their age, and the held one stays: what counts is whether a writer
  // still has it, not how old it is.
  EXPECT_EQ(jpegfiles::Entries(Dir()), QStringList({QFileInfo(live.Path()).fileName(), "a.jpg", "b.jpg"}));
}

TEST(WallpaperSize, FollowsTheLongerSideAndTheShareOfTheScreen) {
  // A 1024 x 768 screen at 15 twips a pixel unless a case says otherwise.
  struct Case {
    // Picture size in pixels, then the share in percent, then the screen in twips: 15360 / 15 =
    // 1024 and 11520 / 15 = 768.
    int w, h;
    double percent;
    float sw, sh;
    QSize expected;
  } cases[] = {
      {3000, 2000, 50, 15360, 11520, {512, 341}},
      {3000, 2000, 100, 15360, 11520, {1024, 683}},
      {3000, 2000, 10, 15360, 11520, {102, 68}},
      {3000, 2000, 9, 15360, 11520, {1024, 683}},
      {3000, 2000, 150, 15360, 11520, {1024, 683}},
      {3000, 2000, 0, 15360, 11520, {1024, 683}},
      {3000, 2000, -20, 15360, 11520, {1024, 683}},
      {2000, 3000, 100, 15360, 11520, {512, 768}},
      {1200, 1200, 100, 19200, 14400, {1280, 1280}},
  };
  // 3000 x 2000 at 50 percent gives a width of 512 and a height of 512 * 2000 / 3000 = 341.3, so
  // 341. Shares of 9, 150, 0 and -20 count as 100, while 10 is still taken. The square picture
  // follows the width, so its 1280 exceeds the 960 pixels of screen height.
  for (const Case& c : cases) {
    EXPECT_EQ(fileCommands::WallpaperSize(c.w, c.h, c.percent, c.sw, c.sh, 15, 15), c.expected)
        << c.w << "x" << c.h << " at " << c.percent;
  }
  // A picture without size has no ratio to keep, so it is an error and not an empty size.
  EXPECT_THROW(fileCommands::WallpaperSize(0, 0, 100, 15360, 11520, 15, 15), RuntimeError);
}

TEST(WallpaperSize, HalvesGoToTheEvenNeighbour) {
  // 1024 x 512 at 16 twips a pixel: a screen 16016 twips wide gives a height of exactly 500.5,
  // which becomes 500; one 16048 twips wide gives 501.5, which becomes 502.
  EXPECT_EQ(fileCommands::WallpaperSize(1024, 512, 100, 16016, 11520, 16, 16), QSize(1001, 500));
  EXPECT_EQ(fileCommands::WallpaperSize(1024, 512, 100, 16048, 11520, 16, 16), QSize(1003, 502));
}

TEST_F(FileCommandsTest, WallpaperWritesTheBitmapAndSetsItThroughTheDesktop) {
  const QByteArray picture = jpegfiles::Make(320, 208, 5);
  jpegfiles::Write(Dir() + "wall.jpg", picture);
  frmLumora* f = Open();
  Select({0});
  SetRegistry("Wallpaper", "Percent of Screen", 50);
  // The desktop is chosen by this variable. It belongs to the whole process, so it is taken away
  // again right after the command.
  qputenv("XDG_CURRENT_DESKTOP", "GNOME");
  // The counter is read before and after; an equal value means the command did its decoding on
  // another thread.
  const int64_t uiWork = imaging::WholePictureWorkOnMainThread();
  f->mnuWallpaper_Click();
  qunsetenv("XDG_CURRENT_DESKTOP");
  EXPECT_EQ(imaging::WholePictureWorkOnMainThread(), uiWork) << "the photograph was decoded on the user-interface thread";

  const QString bmp = WindowsDirectory + "Lumora.bmp";
  // The format is named, so a file of another kind under the .bmp name would not load.
  QImage written(bmp, "BMP");
  ASSERT_FALSE(written.isNull());
  // Worked out from the screen the test runs on, so the check does not depend on one screen size.
  const QSize expected = fileCommands::WallpaperSize(320, 208, 50, float(ui::ScreenWidthTwips()),
                                                     float(ui::ScreenHeightTwips()), float(ui::TwipsPerPixelX()),
                                                     float(ui::TwipsPerPixelY()));
  EXPECT_EQ(written.size(), expected);
  ASSERT_GE(s.os.programs.size(), 1);
  EXPECT_EQ(s.os.programs[0], "gsettings");
  // The path goes out as an encoded file URI: the folder name has a space, which must arrive as
  // %20.
  EXPECT_EQ(s.os.programArguments[0], QStringList({"set", "org.gnome.desktop.background", "picture-uri",
                                                   QUrl::fromLocalFile(bmp).toString(QUrl::FullyEncoded)}));
  EXPECT_EQ(StatusText(), "Wallpaper complete  ");
  EXPECT_EQ(frmProgress::Form(), nullptr);
  EXPECT_TRUE(f->isEnabled());
  EXPECT_TRUE(s.ui.messages.empty());
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

TEST_F(FileCommandsTest, WallpaperWithoutAKnownDesktopWarnsInsteadOfClaimingSuccess) {
  jpegfiles::Write(Dir() + "wall.jpg", jpegfiles::Make(64, 48, 1));
  frmLumora* f = Open();
  Select({0});
  qputenv("XDG_CURRENT_DESKTOP", "Hyprland");
  // Set as well, so that the session of the machine running the test cannot supply a desktop the
  // program knows.
  qputenv("DESKTOP_SESSION", "hyprland");
  f->mnuWallpaper_Click();
  qunsetenv("XDG_CURRENT_DESKTOP");
  qunsetenv("DESKTOP_SESSION");
  // With no known desktop nothing is started, and the user gets a warning and the status "not
  // set".
  EXPECT_TRUE(s.os.programs.isEmpty());
  ASSERT_EQ(s.ui.messages.size(), 1u);
  EXPECT_EQ(s.ui.messages[0].icon, ui::Icon::Exclamation);
  EXPECT_TRUE(s.ui.messages[0].text.startsWith("Unable to set the desktop wallpaper.")) << s.ui.messages[0].text.toStdString();
  EXPECT_NE(StatusText(), "Wallpaper complete  ");
  EXPECT_EQ(StatusText(), "Wallpaper not set  ");
  EXPECT_TRUE(f->isEnabled());
}

TEST_F(FileCommandsTest, WallpaperOfAnUnreadableFileIsCancelled) {
  jpegfiles::Write(Dir() + "bad.jpg", "not a picture");
  frmLumora* f = Open();
  s.ui.messages.clear();  // showing the file in image mode has warned about it already
  Select({0});
  f->mnuWallpaper_Click();
  ASSERT_EQ(s.ui.messages.size(), 1u);
  EXPECT_EQ(s.ui.messages[0].text, Dir() + "bad.jpg is invalid.");
  EXPECT_EQ(StatusText(), "Wallpaper cancelled  ");
  // The run ends before the bitmap is written, so the desktop is never pointed at a broken or old
  // picture.
  EXPECT_FALSE(QFileInfo::exists(WindowsDirectory + "Lumora.bmp"));
  EXPECT_TRUE(s.os.programs.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// The pure helpers

TEST(KeptThumbnails, MatchesByNameWhateverTheGridOrder) {
  struct Case {
    // The result lists, for each selected file in order, the number of the view that shows it.
    // Views count from 1, so with the grid reversed a.jpg is found at 5, c.jpg at 3 and e.jpg at
    // 1.
    QStringList selected;
    QVector<QString> views;
    QVector<int> expected;
  } cases[] = {
      {{"a.jpg", "c.jpg", "e.jpg"}, {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}, {1, 3, 5}},
      {{"a.jpg", "c.jpg", "e.jpg"}, {"e.jpg", "d.jpg", "c.jpg", "b.jpg", "a.jpg"}, {5, 3, 1}},
      // Names that differ only in case are different files here.
      {{"A.jpg", "a.jpg"}, {"a.jpg", "A.jpg"}, {2, 1}},
      // A selected file without a thumbnail takes none; no view is taken twice.
      {{"x.jpg", "a.jpg", "a.jpg"}, {"a.jpg"}, {1}},
      {{}, {"a.jpg"}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fileCommands::KeptThumbnails(c.selected, c.views), c.expected) << c.selected.join(",").toStdString();
}

// A name that would turn its line round or write a line of its own shows escaped in the rotate
// error's question and in the file list, and the question keeps its own lines.
class DisguisedNameCommandsTest : public FileCommandsTest,
                                  public testing::WithParamInterface<testing_support::DisguisedName> {};

TEST_P(DisguisedNameCommandsTest, TheRotateErrorAndTheListShowTheNameEscaped) {
  const testing_support::DisguisedName& n = GetParam();
  WriteFiles(1);
  // The damage makes the turn fail, which is what brings the name into a question.
  ASSERT_TRUE(jpegfiles::Write(Dir() + n.name, testing_support::DamageScanData(jpegfiles::Make(640, 480, 7, true))));
  frmLumora* f = Open();
  SetRegistry("General", "Confirm Rotate", false);
  ASSERT_EQ(f->lstFiles->ListCount(), 2);
  // The list keeps the real name for finding the file, while the item's text shows the escaped
  // one. Mixing them up would either break the command or show the disguise.
  EXPECT_EQ(f->lstFiles->List(1), n.name);
  EXPECT_EQ(f->lstFiles->item(1)->text(), n.shown);
  Select({0, 1});
  s.ui.answers = {ui::Answer::Yes};
  f->mnuRotateRight_Click();
  ASSERT_EQ(s.ui.messages.size(), 1u);
  // The comparison is of the whole text, so a line break or turning mark let through from the name
  // would fail it.
  EXPECT_EQ(s.ui.messages[0].text, "Unable to Right rotate " + Dir() + n.shown + "." + kCrLf + "Image data is damaged." +
                                       kCrLf + kCrLf + "Continue?");
  EXPECT_EQ(StatusText(), "Rotate Right complete  ");
}

// Runs the test once for each disguised name, with a label of its own in the results.
INSTANTIATE_TEST_SUITE_P(Names, DisguisedNameCommandsTest, testing::ValuesIn(testing_support::DisguisedNames()),
                         testing_support::DisguisedNameLabel);

TEST(FailureStatus, NamesAtMostFiveFiles) {
  EXPECT_EQ(fileCommands::FailureStatus("Move", {"a.jpg"}), "Move failed: a.jpg  ");
  // Seven names: five are written out and the remaining two are only counted, which keeps the
  // status line short.
  EXPECT_EQ(fileCommands::FailureStatus("Delete", {"1", "2", "3", "4", "5", "6", "7"}),
            "Delete failed: 1 / 2 / 3 / 4 / 5 and 2 more  ");
  // A name that holds the separator of a plain list stays one name.
  EXPECT_EQ(fileCommands::FailureStatus("Copy", {"zz.jpg, beach.jpg", "c.jpg"}), "Copy failed: zz.jpg, beach.jpg / c.jpg  ");
}

}  // namespace

namespace {

// With the real grid: thumbnails made by thumbnail mode close up after a delete and turn with
// their files.
TEST_F(FileCommandsTest, TheGridFollowsDeleteAndRotate) {
  WriteFiles(5);
  frmLumora* f = Open();
  SetRegistry("General", "Confirm Delete", false);
  SetRegistry("General", "Confirm Rotate", false);
  Select({0, 1, 2, 3, 4});
  // Makes the views, their places and ThumbnailCount itself, where MakeThumbnails sets them by
  // hand.
  modViews::LoadJPGs(true, true);
  ASSERT_EQ(ThumbnailCount, 5);
  // Pictures are kept by file name and places by position, because a delete moves the pictures to
  // other views while the places stay.
  QMap<QString, QImage> pictures;
  QVector<QRect> places;
  for (int j = 1; j <= 5; ++j) {
    pictures[f->imgXThumbnail[j]->ImageInfo().SourceFileName()] = f->imgXThumbnail[j]->CurrentImage().Picture();
    places << f->imgXThumbnail[j]->geometry();
  }
  // Views 1 and 4 are a.jpg and d.jpg, as this grid follows the list.
  f->imgXThumbnail[1]->SetBorderColor(modViews::ThumbnailHighlighted);
  f->imgXThumbnail[4]->SetBorderColor(modViews::ThumbnailHighlighted);
  modViews::UpdateSelected();
  ASSERT_EQ(SelectedNames(), QStringList({"a.jpg", "d.jpg"}));

  f->mnuDelete_Click();

  ASSERT_EQ(ThumbnailCount, 3);
  for (int j = 1; j <= 3; ++j) {
    imaging::ImageView* v = f->imgXThumbnail[j];
    // The rest closes up: b.jpg moves from view 2 to 1, c.jpg from 3 to 2 and e.jpg from 5 to 3.
    EXPECT_EQ(v->ImageInfo().SourceFileName(), QStringList({"b.jpg", "c.jpg", "e.jpg"})[j - 1]);
    EXPECT_TRUE(v->CurrentImage().Picture() == pictures[v->ImageInfo().SourceFileName()]) << j;
    EXPECT_EQ(v->geometry(), places[j - 1]) << j;  // the views keep their places in the grid
  }
  // The three that remain are the selection, so the rotate below needs no new one and turns them
  // all.
  EXPECT_EQ(SelectedNames(), QStringList({"b.jpg", "c.jpg", "e.jpg"}));

  f->mnuRotateRight_Click();
  EXPECT_EQ(StatusText(), "Rotate Right complete  ");
  for (int j = 1; j <= 3; ++j) {
    imaging::ImageView* v = f->imgXThumbnail[j];
    // Looked up by the name the view has now, since its number no longer tells which picture it
    // had before the delete.
    const QImage before = pictures[v->ImageInfo().SourceFileName()];
    EXPECT_EQ(v->CurrentImage().Picture().size(), before.size().transposed()) << j;
  }
}

}  // namespace
