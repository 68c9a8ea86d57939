// The whole start-up on a generated folder, the placement of the main window, the toolbar and
// view set-up, the Favorites menu, and what closing the window saves.
#include <QMenu>
#include <QScreen>
#include <QSplitter>

#include "BrowserFixture.h"
#include "platform/imaging/ImageView.h"
#include "platform/registry/Reg.h"
#include "platform/ui/Twips.h"

using namespace browser_testing;

namespace {

// Runs the real start-up over a generated folder and settings written beforehand, then reads the
// outcome from the main window, its status panels and the settings store. The order matters: files
// and settings first, then Start(), then the checks. The toolbar and mouse tool tests instead take
// a window from Window() and call one set-up step directly. A test that opens the window in a loop
// ends each round with CloseMain(), so the next round starts a new one.
class Startup : public MainWindowTest {
 protected:
  frmLumora* Start(const QString& commandLine) {
    modStartup::Main(commandLine);
    frmLumora* f = frmLumora::Loaded();
    EXPECT_TRUE(f);
    return f;
  }
  // Reads a number from the "Main" section with -1 as the default, so -1 tells a test that the
  // value was never written.
  double Stored(const char* name) { return GetRegistry("Main", name, -1, "Long").toDouble(); }
};

TEST_F(Startup, TheLastFileIsSelectedAndScrolledIntoView) {
  // Enough files that the list has to scroll; a list that fits its box could not have row 18 at
  // the top.
  WriteMany(150);
  SetRegistry("Main", "Directory", Dir());
  SetRegistry("Main", "Last File", "IMG_020.JPG");  // found without regard to case
  frmLumora* f = Start("");
  ASSERT_TRUE(f->isVisible());
  EXPECT_TRUE(f->isEnabled());
  EXPECT_FALSE(frmAbout::IsVisible());
  EXPECT_EQ(f->lstFiles->SelCount(), 1);
  // Rows count from 0 and the names from 001, so img_020.jpg is row 19.
  EXPECT_EQ(f->lstFiles->ListIndex(), 19);
  EXPECT_TRUE(f->lstFiles->Selected(19));
  EXPECT_EQ(f->lstFiles->TopIndex(), 18);  // the current file is the second visible line
  EXPECT_EQ(SelectedNames(), QStringList{"img_020.jpg"});
  EXPECT_EQ(f->windowTitle(), "Lumora - " + Dir());
  // The first number counts the selected files and is not a position: the current file is the
  // twentieth, yet the panel says 1.
  EXPECT_EQ(Panel("TotalImages"), "1 / 150  ");
  EXPECT_EQ(StatusText(), "Image mode  ");
  // Menus and buttons follow the selection once the splash is gone.
  EXPECT_TRUE(f->mnuEdit->isEnabled());
  EXPECT_TRUE(f->tolTop->Button("Move")->Enabled());
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

// A stored name that matches no file must still leave one row selected, the first, with the list
// unscrolled.
TEST_F(Startup, AMissingLastFileSelectsTheFirst) {
  WriteMany(3);
  SetRegistry("Main", "Directory", Dir());
  SetRegistry("Main", "Last File", "gone.jpg");
  frmLumora* f = Start("");
  EXPECT_EQ(f->lstFiles->SelCount(), 1);
  EXPECT_TRUE(f->lstFiles->Selected(0));
  EXPECT_EQ(f->lstFiles->TopIndex(), 0);
}

TEST_F(Startup, ACommandLinePathOpensItsFolderWithThatFile) {
  WriteMany(5);
  Write("my photo.jpg", 0, LocalTime(2020, 1, 1, 0, 0, 0));
  // The stored directory points elsewhere on purpose, so that ending up in Dir() can only come
  // from the command line.
  SetRegistry("Main", "Directory", s.env.Root() + "/");
  // The path is quoted because the file name contains a space.
  frmLumora* f = Start("\"" + Dir() + "my photo.jpg\"");
  EXPECT_EQ(CurrentDirectory, Dir());
  // The name from the command line is already in the settings while the window is still open,
  // before any closing saves it.
  EXPECT_EQ(GetRegistry("Main", "Last File", "", "String").toString(), "my photo.jpg");
  ASSERT_EQ(f->lstFiles->SelCount(), 1);
  EXPECT_EQ(f->lstFiles->List(f->lstFiles->ListIndex()), "my photo.jpg");
}

TEST_F(Startup, AMissingStoredDirectoryFallsBackToTheProgramsDirectory) {
  // Opening for writing creates the file, and the temporary QFile closes it at once. An empty file
  // is enough, since the test only looks at the list of names.
  QFile(s.env.Root() + "/own.jpg").open(QIODevice::WriteOnly);
  SetRegistry("Main", "Directory", Dir() + "removed/");
  frmLumora* f = Start("");
  EXPECT_EQ(CurrentDirectory, s.env.Root() + "/");
  EXPECT_EQ(Listed(), QStringList{"own.jpg"});
  // The fallback is silent: neither a message nor a request for a folder comes up.
  EXPECT_TRUE(s.ui.messages.empty());
  EXPECT_TRUE(s.ui.folderRequests.empty());
  EXPECT_EQ(f->windowTitle(), "Lumora - " + s.env.Root() + "/");
}

TEST_F(Startup, FirstRunIsMaximisedOverACentredWindowOfTheScreen) {
  WriteMany(2);
  SetRegistry("Main", "Directory", Dir());
  frmLumora* f = Start("");
  // State 2 is maximised, 0 a normal window. With no state stored, the window comes up maximised.
  EXPECT_EQ(f->WindowState(), 2);
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  // The placement to which the window would be restored; geometry() would give the maximised one.
  // On a screen 1000 pixels wide it would be 930 wide at x = 35.
  const QRect normal = f->normalGeometry();
  // 93 % of the screen, centred (one pixel of rounding either way).
  EXPECT_NEAR(normal.width(), screen.width() * 0.93, 2);
  EXPECT_NEAR(normal.height(), screen.height() * 0.93, 2);
  EXPECT_NEAR(normal.x(), (screen.width() - normal.width()) / 2.0, 2);
  EXPECT_NEAR(normal.y(), (screen.height() - normal.height()) / 2.0, 2);
  // Nothing of the placement was written back during start-up.
  EXPECT_EQ(Stored("Left"), -1);
  EXPECT_EQ(Stored("Width"), -1);
}

TEST_F(Startup, StoredPlacementAndAPositionBeyondTheScreen) {
  WriteMany(2);
  SetRegistry("Main", "Directory", Dir());
  // The settings hold twips while Qt reports pixels, so each stored value is a pixel count times
  // this factor: at 15 twips per pixel, x = 30 is stored as 450.
  const double tx = ui::TwipsPerPixelX(), ty = ui::TwipsPerPixelY();
  const double sw = ui::ScreenWidthTwips();
  // The stored position is in twips, the expected corner of the window frame in pixels.
  struct Case {
    double left, top;
    QPoint expected;
  };
  const Case cases[] = {
      {30 * tx, 40 * ty, QPoint(30, 40)},
      {sw + tx * 10, 40 * ty, QPoint(0, 0)},  // beyond the screen's width
      {sw, 20 * ty, QPoint(int(sw / tx) - 400, 20)},  // at the very edge: moved back just onto it
  };
  for (const Case& c : cases) {
    // The whole placement is written anew in each round, because closing a normal window saves its
    // own position over these values.
    SetRegistry("Main", "Left", c.left);
    SetRegistry("Main", "Top", c.top);
    SetRegistry("Main", "Width", 400 * tx);
    SetRegistry("Main", "Height", 300 * ty);
    // Without a stored normal state the window would start maximised and its frame would not show
    // the stored position.
    SetRegistry("Main", "Window State", 0);
    frmLumora* f = Start("");
    EXPECT_EQ(f->WindowState(), 0);
    EXPECT_EQ(f->frameGeometry().topLeft(), c.expected) << c.left;
    EXPECT_EQ(f->frameGeometry().size(), QSize(400, 300));
    CloseMain();
  }
}

TEST_F(Startup, ClosingSavesTheLastFileStateAndPosition) {
  WriteMany(5);
  SetRegistry("Main", "Directory", Dir());
  SetRegistry("Main", "Window State", 0);
  const double tx = ui::TwipsPerPixelX(), ty = ui::TwipsPerPixelY();
  SetRegistry("Main", "Left", 50 * tx);
  SetRegistry("Main", "Top", 60 * ty);
  SetRegistry("Main", "Width", 500 * tx);
  SetRegistry("Main", "Height", 400 * ty);
  frmLumora* f = Start("");
  // Row 3 is the fourth file, img_004.jpg, which is the name expected in the settings below.
  Select({3});
  modViews::UpdateSelected();
  // Moved away from the stored 50, 60, so that the saved position must come from the window and
  // not from the old settings.
  f->move(70, 80);
  QWidget hidden;  // another window of the program, never shown
  bool hiddenClosed = false;
  // Notes a close event sent to the hidden window. Returning false lets the event go on to the
  // window as usual.
  struct Watch : QObject {
    bool* flag;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Close) *flag = true;
      return false;
    }
  } watch;
  watch.flag = &hiddenClosed;
  hidden.installEventFilter(&watch);
  // Closes the window, so f must not be used from here on; the checks read the settings and
  // Loaded() only.
  frmLumora::Unload();
  EXPECT_EQ(GetRegistry("Main", "Last File", "", "String").toString(), "img_004.jpg");
  EXPECT_EQ(Stored("Window State"), 0);
  EXPECT_DOUBLE_EQ(Stored("Left"), 70 * tx);
  EXPECT_DOUBLE_EQ(Stored("Top"), 80 * ty);
  EXPECT_TRUE(hiddenClosed) << "hidden windows are unloaded too";
  EXPECT_EQ(frmLumora::Loaded(), nullptr);
}

TEST_F(Startup, ClosingMaximisedOrWithSeveralSelected) {
  WriteMany(5);
  SetRegistry("Main", "Directory", Dir());
  // A marker that saving the position would overwrite; it must survive because the window is
  // maximised when it closes.
  SetRegistry("Main", "Left", 123);
  SetRegistry("Main", "Last File", "img_002.jpg");
  frmLumora* f = Start("");
  ASSERT_EQ(f->WindowState(), 2);
  Select({0, 1, 2});
  modViews::UpdateSelected();  // several and no thumbnail clicked: no current entry
  frmLumora::Unload();
  EXPECT_EQ(Stored("Window State"), 2);
  EXPECT_EQ(Stored("Left"), 123) << "left and top are kept only for a normal window";
  // The default "x" would come back if the value were missing. The empty text shows that closing
  // overwrote img_002.jpg because there was no current entry.
  EXPECT_EQ(GetRegistry("Main", "Last File", "x", "String").toString(), "");
}

TEST_F(Startup, ToolbarViewsAndFavorites) {
  WriteMany(2);
  SetRegistry("Main", "Directory", Dir());
  SetRegistry("Main", "Cursor", 12);
  // Stored with b before a, so that a menu sorted by name would fail the check on the order below.
  SetRegistry("Favorite Directories", "/photos/b/", "/photos/b/");
  SetRegistry("Favorite Directories", "/photos/a/", "/photos/a/");
  frmLumora* f = Start("");

  // 22 buttons: a placeholder, seven separators and fourteen command buttons.
  ASSERT_EQ(f->tolTop->Count(), 22);
  QString styles;
  // Buttons count from 1. Each adds one digit for its style: 4 for the placeholder, 3 for a
  // separator, 0 for a command button.
  for (int i = 1; i <= 22; ++i) styles += QString::number(f->tolTop->Button(i)->Style());
  EXPECT_EQ(styles, "4003000300303003003030");
  const char* keys[] = {"OpenDir", "Favorites", "Move", "Delete", "Rename", "Publish", "Print", "Edit", "RotateLeft",
                        "RotateRight", "List", "SlideShow", "Wallpaper", "LumoraSettings"};
  // The keys stand in the order of their pictures, and pictures count from 1: OpenDir has image 1,
  // LumoraSettings image 14.
  for (int i = 0; i < 14; ++i) EXPECT_EQ(f->tolTop->Button(keys[i])->Image(), i + 1) << keys[i];
  EXPECT_FALSE(f->tolTop->AllowCustomize);

  // The main view: magnifier from the settings, checked in the pop-up menu alone.
  EXPECT_EQ(f->ImgXMain->MouseTool(), imaging::kToolMagnifier);
  EXPECT_TRUE(f->mnuPopUpImageMagnifier->isChecked());
  EXPECT_FALSE(f->mnuPopUpImageZoom->isChecked());
  EXPECT_TRUE(f->ImgXMain->AutoZoom());
  EXPECT_EQ(f->ImgXMain->focusPolicy(), Qt::NoFocus);
  imaging::ImageView* t = f->imgXThumbnail[0];
  EXPECT_TRUE(t->isHidden());
  EXPECT_EQ(t->BorderStyle(), 5);
  EXPECT_EQ(t->BorderWidth(), 3);
  EXPECT_EQ(t->BackColor(), modViews::ThumbnailPlain);
  // A border in the background's colour cannot be seen, although it is 3 wide.
  EXPECT_EQ(t->BorderColor(), t->BackColor());
  EXPECT_TRUE(t->AutoZoom());
  EXPECT_TRUE(t->CenterImage());
  EXPECT_FALSE(t->ProgressEvents());

  // The Favorites menu: its separator, then the favorites in the store's order.
  ASSERT_EQ(f->mnuFavorites.size(), 3);
  EXPECT_TRUE(f->mnuFavorites[0]->isSeparator());
  EXPECT_EQ(f->mnuFavorites[1]->text(), "/photos/b/");
  EXPECT_EQ(f->mnuFavorites[2]->text(), "/photos/a/");
  // Nothing follows the favorites in the menu.
  EXPECT_EQ(f->mnuFavoritesRoot->actions().last(), f->mnuFavorites[2]);
}

TEST_F(Startup, SetToolBarTwiceGivesTheSameInitialButtons) {
  frmLumora* f = Window();
  // Changes the state and text of one button first, so that the second SetToolBar() has something
  // to put back.
  f->tolTop->Button("Move")->SetEnabled(true);
  f->tolTop->Button("Move")->SetToolTipText("changed");
  modStartup::SetToolBar();
  ASSERT_EQ(f->tolTop->Count(), 22);
  QStringList enabled;
  for (int i = 1; i <= 22; ++i)
    if (f->tolTop->Button(i)->Style() == 0 && f->tolTop->Button(i)->Enabled()) enabled << f->tolTop->Button(i)->Key();
  // Only these three commands start enabled. Move, for one, becomes enabled once a file is
  // selected, as the first test shows.
  EXPECT_EQ(enabled, (QStringList{"OpenDir", "Favorites", "LumoraSettings"}));
  EXPECT_EQ(f->tolTop->Button("Move")->ToolTipText(), "Move Selected File(s)...");
  EXPECT_EQ(f->tolTop->Button("Wallpaper")->ToolTipText(), "WallPaper Desktop");
  // Still 22 and not 44: the actions of the first set-up are gone from the widget.
  EXPECT_EQ(f->tolTop->actions().size(), 22);
}

// A stored cursor setting and the tool it must give. An invalid QVariant stands for a setting that
// is absent.
struct CursorCase {
  QVariant stored;
  int tool;
};

TEST_F(Startup, MouseToolOfTheMainView) {
  // Only 2 and 12 have a tool of their own; other numbers, a missing value and the text "2.5",
  // which must not be cut to 2, give the zoom tool.
  const CursorCase cases[] = {{2, imaging::kToolPan}, {12, imaging::kToolMagnifier}, {3, imaging::kToolZoom},
                              {1, imaging::kToolZoom}, {5, imaging::kToolZoom},     {"2.5", imaging::kToolZoom},
                              {QVariant(), imaging::kToolZoom}};
  for (const CursorCase& c : cases) {
    frmLumora* f = Window();
    if (c.stored.isValid()) SetRegistry("Main", "Cursor", c.stored);
    else {
      // An absent value has to be deleted explicitly, since the one written in the round before is
      // still in the store.
      registry::Reg& r = registry::SettingsObject();
      r.keypath = modRegistry::SectionPath("Main");
      r.valuename = "Cursor";
      r.deletevalue();
    }
    modStartup::SetImgX();
    EXPECT_EQ(f->ImgXMain->MouseTool(), c.tool) << c.stored.toString().toStdString();
    QAction* checked = c.tool == imaging::kToolPan ? f->mnuPopUpImagePan
                       : c.tool == imaging::kToolMagnifier ? f->mnuPopUpImageMagnifier
                                                           : f->mnuPopUpImageZoom;
    EXPECT_TRUE(checked->isChecked());
    CloseMain();
  }
}

TEST_F(Startup, TheSplitterLayoutComesBackAndIsKeptAfterADrag) {
  WriteMany(3);
  SetRegistry("Main", "Directory", Dir());
  SetRegistry("Main", "Window State", 0);
  SetRegistry("Main", "Width", 700 * ui::TwipsPerPixelX());
  SetRegistry("Main", "Height", 500 * ui::TwipsPerPixelY());
  SetRegistry("Main", "Splitter", "150,520");
  frmLumora* f = Start("");
  // Lets pending layout events run before the sizes are read.
  QApplication::processEvents();
  QList<int> sizes = f->ActiveSizerMain->sizes();
  ASSERT_EQ(sizes.size(), 2);
  // Compares the share and not the pixels, as the room inside the window need not be 670: 150 of
  // 670 is about 0.22.
  EXPECT_NEAR(double(sizes[0]) / (sizes[0] + sizes[1]), 150.0 / 670, 0.02);

  f->Form_Activate();
  // A marker text: only a new layout of the view puts the mode text back.
  f->staStatus->Panel("Status")->SetText("untouched");
  f->ActiveSizerMain->setSizes({200, 400});
  // setSizes() does not emit this signal, so the test sends it itself.
  emit f->ActiveSizerMain->splitterMoved(200, 1);  // what a drag of the handle reports
  EXPECT_EQ(GetRegistry("Main", "Splitter", "", "String").toString(), f->ActiveSizerMain->SplitterLayout());
  EXPECT_EQ(StatusText(), "Image mode  ") << "a drag lays the view out again";
}

}  // namespace
