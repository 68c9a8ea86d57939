// The keyboard protocol of the main window, the menu tree with its shortcuts, and the commands
// that every menu item, shortcut and toolbar button reaches.
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <functional>

#include "BrowserFixture.h"
#include "exiflist/frmList.h"
#include "platform/ui/Pointer.h"
#include "maskedit/test_control_support.h"
#include "printing/frmPrintImages.h"
#include "publish/frmPublish.h"
#include "rename/frmRename.h"
#include "settings/frmFavoriteDirectories.h"
#include "settings/frmLumoraSettings.h"
#include "viewedit/frmEdit.h"
#include "viewedit/frmSlideShow.h"

using namespace browser_testing;

namespace {

class Keys : public MainWindowTest {
 protected:
  frmLumora* Active() {
    frmLumora* f = Open();
    f->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(f));
    f->lstFiles->setFocus();
    QApplication::processEvents();  // the list lays out its entries
    return f;
  }
};

TEST_F(Keys, KeyDownOfACancelKeySetsTheFlagAndKeyUpReloads) {
  WriteMany(3);
  frmLumora* f = Active();
  struct Case {
    int code;
    bool cancels, reloads;
  };
  const Case cases[] = {{40, true, true},  {27, true, false},  {33, true, true},  {48, true, true},
                        {65, true, true},  {90, true, true},   {96, true, true},  {105, true, true},
                        {114, false, false}, {13, false, false}, {32, false, false}, {106, false, false}};
  auto* elsewhere = new QLineEdit(f);  // somewhere else the focus can be
  elsewhere->show();
  for (const Case& c : cases) {
    CancelRequested = false;
    f->Form_KeyDown(c.code);
    EXPECT_EQ(CancelRequested, c.cancels) << c.code;
    f->staStatus->Panel("Status")->SetText("untouched");
    elsewhere->setFocus();
    ASSERT_TRUE(elsewhere->hasFocus());
    f->Form_KeyUp(c.code);
    EXPECT_EQ(StatusText(), c.reloads ? "Image mode  " : "untouched") << c.code;
    EXPECT_TRUE(f->lstFiles->hasFocus()) << "the list has the focus again after " << c.code;
  }
  CancelRequested = false;
}

TEST_F(Keys, CtrlAndShiftFollowTheKeysAndActivationClearsThem) {
  WriteMany(2);
  frmLumora* f = Active();
  f->Form_KeyDown(17);
  f->Form_KeyDown(16);
  EXPECT_TRUE(f->CtrlDown);
  EXPECT_TRUE(f->ShiftDown);
  EXPECT_FALSE(CancelRequested);
  f->staStatus->Panel("Status")->SetText("untouched");
  f->Form_KeyUp(17);
  EXPECT_FALSE(f->CtrlDown);
  EXPECT_TRUE(f->ShiftDown);
  EXPECT_EQ(StatusText(), "untouched");
  f->Form_Activate();
  EXPECT_FALSE(f->ShiftDown);

  // Through real key events on the list.
  QTest::keyPress(f->lstFiles, Qt::Key_Control);
  EXPECT_TRUE(f->CtrlDown);
  QTest::keyRelease(f->lstFiles, Qt::Key_Control);
  EXPECT_FALSE(f->CtrlDown);
}

TEST_F(Keys, NoReloadBeforeActivationOrWhileTheListHasTheMouse) {
  WriteMany(2);
  frmLumora* f = Active();
  f->staStatus->Panel("Status")->SetText("untouched");
  f->ListMouseDown = true;
  f->Form_KeyUp(40);
  EXPECT_EQ(StatusText(), "untouched");
  f->ListMouseDown = false;
  f->FormActivated = false;
  f->Form_KeyUp(40);
  EXPECT_EQ(StatusText(), "untouched");
}

TEST_F(Keys, TheDownArrowInTheListShowsTheNextFile) {
  WriteMany(4);
  frmLumora* f = Active();
  ASSERT_EQ(SelectedNames(), QStringList{"img_001.jpg"});
  QTest::keyPress(f->lstFiles, Qt::Key_Down);
  EXPECT_TRUE(CancelRequested);
  // Repeated key-downs of a held key load nothing; only the release does.
  EXPECT_EQ(SelectedNames(), QStringList{"img_001.jpg"});
  QTest::keyRelease(f->lstFiles, Qt::Key_Down);
  EXPECT_EQ(SelectedNames(), QStringList{"img_002.jpg"});
  EXPECT_EQ(f->lstFiles->ListIndex(), 1);
  EXPECT_EQ(Panel("TotalImages"), "1 / 4  ");
  CancelRequested = false;
}

TEST_F(Keys, OneKeyOntoAnUnreadableFileWarnsOnce) {
  // The warning's box takes keys of its own (the one that dismisses it) while the list's key
  // release is still on its way to the list's parents; each of them must not reload again.
  Write("img_001.jpg");
  testing_support::WriteFile(Dir() + "img_002.jpg", QByteArray());
  frmLumora* f = Active();
  ASSERT_EQ(SelectedNames(), QStringList{"img_001.jpg"});
  QWidget box;  // stands in for the modal box the warning shows
  box.show();
  s.ui.onMessage = [&](const ui::MessageRequest&) { QTest::keyClick(&box, Qt::Key_Return); };
  QTest::keyPress(f->lstFiles, Qt::Key_Down);
  QTest::keyRelease(f->lstFiles, Qt::Key_Down);
  ASSERT_EQ(s.ui.messages.size(), 1u) << s.ui.MessageTexts().join("\n").toStdString();
  EXPECT_EQ(s.ui.messages[0].text, Dir() + "img_002.jpg is invalid.");
  EXPECT_EQ(f->lstFiles->ListIndex(), 1);
  CancelRequested = false;
}

TEST_F(Keys, AMouseReleaseOnTheListShowsTheNewSelection) {
  WriteMany(4);
  frmLumora* f = Active();
  QRect r2 = f->lstFiles->visualItemRect(f->lstFiles->item(2));
  QTest::mousePress(f->lstFiles->viewport(), Qt::LeftButton, Qt::NoModifier, r2.center());
  EXPECT_TRUE(f->ListMouseDown);
  EXPECT_TRUE(CancelRequested);
  QTest::mouseRelease(f->lstFiles->viewport(), Qt::LeftButton, Qt::NoModifier, r2.center());
  EXPECT_FALSE(f->ListMouseDown);
  EXPECT_EQ(SelectedNames(), QStringList{"img_003.jpg"});
  QRect r3 = f->lstFiles->visualItemRect(f->lstFiles->item(3));
  QTest::mouseClick(f->lstFiles->viewport(), Qt::LeftButton, Qt::ShiftModifier, r3.center());
  EXPECT_EQ(SelectedNames(), (QStringList{"img_003.jpg", "img_004.jpg"}));
  EXPECT_EQ(StatusText(), "Thumbnail mode ");
  CancelRequested = false;
}

// ----------------------------------------------------------------------------------------------

class Dispatch : public Keys {};

TEST_F(Dispatch, MenuTreeCaptionsShortcutsAndFirstStates) {
  frmLumora* f = Window();
  struct Item {
    QAction* a;
    const char* caption;
    QKeySequence key;
    bool enabled;
  };
  const Item items[] = {
      {f->mnuOpenDir, "Open...", QKeySequence("Ctrl+O"), true},
      {f->mnuRefreshDir, "Refresh", QKeySequence("F5"), true},
      {f->mnuSelectAll, "Select &All", QKeySequence("Ctrl+A"), false},
      {f->mnuMove, "Move...", QKeySequence("Ctrl+X"), false},
      {f->mnuCopy, "Copy...", QKeySequence("Ctrl+C"), false},
      {f->mnuDelete, "Delete...", QKeySequence("Del"), false},
      {f->mnuRename, "Rename...", QKeySequence("Ctrl+N"), false},
      {f->mnuPublish, "Publish...", QKeySequence("Ctrl+Q"), false},
      {f->mnuPrint, "Print...", QKeySequence("Ctrl+P"), false},
      {f->mnuFileExit, "E&xit", QKeySequence("F12"), true},
      {f->mnuAddCurrentDirectory, "Add Current Directory", QKeySequence("Ctrl+F"), true},
      {f->mnuManage, "Manage...", QKeySequence("Ctrl+G"), true},
      {f->mnuEdit, "Edit", QKeySequence("Ctrl+E"), false},
      {f->mnuRotateLeft, "Rotate Left (Lossless)", QKeySequence("Ctrl+L"), false},
      {f->mnuRotateRight, "Rotate Right (Lossless)", QKeySequence("Ctrl+R"), false},
      {f->mnuList, "List", QKeySequence("F8"), false},
      {f->mnuSlideShow, "Slide Show", QKeySequence("F9"), false},
      {f->mnuWallpaper, "Wallpaper Desktop", QKeySequence("Ctrl+W"), false},
      {f->mnuLumoraSettings, "Lumora Settings...", QKeySequence("F2"), true},
      {f->mnuContents, "Contents...", QKeySequence("F1"), true},
      {f->mnuVersion, nullptr, QKeySequence("Ctrl+F1"), true},
  };
  for (const Item& i : items) {
    if (i.caption) {
      EXPECT_EQ(i.a->text(), i.caption);
    }
    EXPECT_EQ(i.a->shortcut(), i.key) << i.a->text().toStdString();
    EXPECT_EQ(i.a->isEnabled(), i.enabled) << i.a->text().toStdString();
    EXPECT_FALSE(i.a->isChecked());
  }
  QStringList tops;
  for (QAction* a : f->menuBar()->actions()) tops << a->text();
  EXPECT_EQ(tops, (QStringList{"&File", "F&avorites", "&Image", "&View", "&Extras", "&Options", "&Help"}));
  // The File menu in order, separators as "-".
  QStringList file;
  for (QAction* a : f->mnuFileRoot->actions()) file << (a->isSeparator() ? QString("-") : a->text());
  EXPECT_EQ(file, (QStringList{"Open...", "-", "Refresh", "Select &All", "-", "Move...", "Copy...", "-", "Delete...",
                               "-", "Rename...", "-", "Publish...", "Print...", "-", "E&xit"}));
  QStringList popup;
  for (QAction* a : f->mnuPopUpImage->actions()) popup << (a->isSeparator() ? QString("-") : a->text());
  EXPECT_EQ(popup, (QStringList{"Full Screen", "-", "Normal (1:1)", "Fit", "-", "Zoom", "Pan", "Magnifier"}));
  EXPECT_FALSE(f->menuBar()->actions().contains(f->mnuPopUpImage->menuAction()));
}

TEST_F(Dispatch, EveryToolbarKeyReachesItsMenuHandler) {
  frmLumora* f = Window();
  const std::pair<const char*, frmLumora::Handler> table[] = {
      {"OpenDir", &frmLumora::mnuOpenDir_Click},
      {"Favorites", &frmLumora::mnuManage_Click},
      {"Move", &frmLumora::mnuMove_Click},
      {"Delete", &frmLumora::mnuDelete_Click},
      {"Rename", &frmLumora::mnuRename_Click},
      {"Publish", &frmLumora::mnuPublish_Click},
      {"Print", &frmLumora::mnuPrint_Click},
      {"List", &frmLumora::mnuList_Click},
      {"SlideShow", &frmLumora::mnuSlideShow_Click},
      {"Edit", &frmLumora::mnuEdit_Click},
      {"RotateRight", &frmLumora::mnuRotateRight_Click},
      {"RotateLeft", &frmLumora::mnuRotateLeft_Click},
      {"Wallpaper", &frmLumora::mnuWallpaper_Click},
      {"LumoraSettings", &frmLumora::mnuLumoraSettings_Click},
  };
  int commandButtons = 0;
  for (int i = 1; i <= f->tolTop->Count(); ++i) {
    ui::ToolbarButton* b = f->tolTop->Button(i);
    if (b->Style() != 0) {
      EXPECT_EQ(frmLumora::HandlerForKey(b->Key()), nullptr);
      continue;
    }
    ++commandButtons;
    auto it = std::find_if(std::begin(table), std::end(table), [&](auto& row) { return b->Key() == row.first; });
    ASSERT_NE(it, std::end(table)) << b->Key().toStdString();
    EXPECT_TRUE(frmLumora::HandlerForKey(b->Key()) == it->second) << b->Key().toStdString();
  }
  EXPECT_EQ(commandButtons, 14);
  EXPECT_EQ(frmLumora::HandlerForKey("openDir"), nullptr) << "keys compare with case";
  EXPECT_EQ(frmLumora::HandlerForKey("Copy"), nullptr);
}

TEST_F(Dispatch, TheOpenButtonAsksForAFolderAndReportsTheOutcome) {
  WriteMany(2);
  QTemporaryDir other;
  QFile(other.path() + "/new.jpg").open(QIODevice::WriteOnly);
  frmLumora* f = Active();

  // Before the first activation the toolbar does nothing at all.
  f->FormActivated = false;
  f->tolTop->Button("OpenDir")->Action()->trigger();
  EXPECT_TRUE(s.ui.folderRequests.empty());
  f->FormActivated = true;

  f->tolTop->Button("OpenDir")->Action()->trigger();  // the user cancels
  ASSERT_EQ(s.ui.folderRequests.size(), 1u);
  EXPECT_EQ(s.ui.folderRequests[0].prompt, "Open: Select directory");
  EXPECT_EQ(s.ui.folderRequests[0].initialFolder, Dir());
  EXPECT_FALSE(s.ui.folderRequests[0].extended);
  EXPECT_EQ(StatusText(), "Open directory cancelled  ");
  EXPECT_EQ(CurrentDirectory, Dir());

  s.ui.folders.push_back(other.path());
  f->mnuOpenDir->trigger();
  EXPECT_EQ(StatusText(), "Open directory complete  ");
  EXPECT_EQ(CurrentDirectory, other.path() + "/");
  EXPECT_EQ(GetRegistry("Main", "Directory", "", "String").toString(), other.path() + "/");
  EXPECT_EQ(Listed(), QStringList{"new.jpg"});
  EXPECT_EQ(SelectedNames(), QStringList{"new.jpg"});
  EXPECT_TRUE(f->lstFiles->hasFocus());
}

TEST_F(Dispatch, RefreshWaitsForTheFirstActivation) {
  WriteMany(2);
  frmLumora* f = Active();
  Write("img_000.jpg");
  f->FormActivated = false;
  f->mnuRefreshDir_Click();
  EXPECT_EQ(f->lstFiles->ListCount(), 2);
  f->FormActivated = true;
  QTest::keyClick(f->lstFiles, Qt::Key_F5);
  EXPECT_EQ(f->lstFiles->ListCount(), 3);
  EXPECT_EQ(StatusText(), "Refresh complete  ");
}

TEST_F(Dispatch, SelectAllSelectsEveryFileAndShowsThem) {
  WriteMany(6);
  frmLumora* f = Active();
  QTest::keyClick(f->lstFiles, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(f->lstFiles->SelCount(), 6);
  EXPECT_EQ(SelectedFiles.size(), 7);
  EXPECT_EQ(Panel("TotalImages"), "6 / 6  ");
  EXPECT_EQ(StatusText(), "Thumbnail mode ");
  EXPECT_FALSE(f->mnuEdit->isEnabled());

  // On an empty list the item is disabled, and the handler itself selects nothing but reloads.
  QTemporaryDir empty;
  CurrentDirectory = empty.path() + "/";
  modViews::RefreshDirectory(true, false);
  EXPECT_FALSE(f->mnuSelectAll->isEnabled());
  f->staStatus->Panel("Status")->SetText("untouched");
  f->mnuSelectAll_Click();
  EXPECT_EQ(f->lstFiles->SelCount(), 0);
  EXPECT_EQ(StatusText(), "Image mode  ");
}

TEST_F(Dispatch, ToolButtonsOpenTheirWindowsWhichKeepTheMainWindowDisabled) {
  // The print window's boxes are Velmira controls.
  velmira_test::ComponentRegistry components;
  ASSERT_EQ(velmira_test::ComponentRegistry::Register(velmira_test::LibraryPath()), component::S_OK);
  WriteMany(3);
  frmLumora* f = Active();
  Select({0, 1});
  modViews::UpdateSelected();
  struct Case {
    const char* key;
    std::function<QWidget*()> form;
    std::function<void()> close;
    QString open, closed;
  };
  const Case cases[] = {
      {"Rename", [] { return frmRename::Form(); }, [] { frmRename::Unload(); }, "Rename mode  ", "Rename exited  "},
      {"Publish", [] { return frmPublish::Form(); }, [] { frmPublish::Unload(); }, "Publish mode  ",
       "Publish exited  "},
      {"Print", [] { return frmPrintImages::Form(); }, [] { frmPrintImages::Unload(); }, "Print mode  ",
       "Print exited  "},
      {"List", [] { return frmList::Form(); }, [] { frmList::Unload(); }, "List mode  ", "List exited  "},
      {"Favorites", [] { return frmFavoriteDirectories::Form(); }, [] { frmFavoriteDirectories::Unload(); },
       "Favorite directories  ", "Favorite directories exited  "},
      {"LumoraSettings", [] { return frmLumoraSettings::Form(); }, [] { frmLumoraSettings::Unload(); },
       "Lumora settings mode  ", "Lumora settings exited  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    f->tolTop->Button(c.key)->Action()->trigger();
    ASSERT_TRUE(c.form());
    EXPECT_TRUE(c.form()->isVisible());
    EXPECT_EQ(StatusText(), c.open);
    EXPECT_FALSE(f->isEnabled());
    c.close();
    QApplication::processEvents();
    EXPECT_TRUE(f->isEnabled());
    EXPECT_EQ(StatusText(), c.closed);
  }
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

TEST_F(Dispatch, EditChecksTheFileFirst) {
  WriteMany(2);
  frmLumora* f = Active();
  Select({1});
  modViews::UpdateSelected();
  QFile::remove(Dir() + "img_002.jpg");
  f->mnuEdit->trigger();
  EXPECT_FALSE(frmEdit::Form()) << "a missing file opens no editor";
  EXPECT_EQ(s.ui.messages.size(), 1u);

  Write("img_002.jpg");
  f->tolTop->Button("Edit")->Action()->trigger();
  ASSERT_TRUE(frmEdit::Form());
  EXPECT_EQ(StatusText(), "Edit mode  ");
  EXPECT_FALSE(f->isEnabled());
  frmEdit::Unload();
  QApplication::processEvents();
  EXPECT_TRUE(f->isEnabled());
  CancelRequested = false;
}

TEST_F(Dispatch, TheSlideShowIsWaitedFor) {
  WriteMany(2);
  frmLumora* f = Active();
  Select({0, 1});
  modViews::UpdateSelected();
  QString whileOpen;
  QTimer::singleShot(0, [&] {
    whileOpen = StatusText();
    if (frmSlideShow::Form()) frmSlideShow::Form()->accept();
  });
  QTest::keyClick(f->lstFiles, Qt::Key_F9);
  EXPECT_EQ(whileOpen, "Slide show started  ");
  EXPECT_EQ(StatusText(), "Slide show complete  ");
  EXPECT_FALSE(frmSlideShow::Form());
}

TEST_F(Dispatch, ShortcutsOfDisabledOrLockedItemsDoNothing) {
  WriteMany(3);
  frmLumora* f = Active();
  modViews::ToggleMenus(false);
  f->staStatus->Panel("Status")->SetText("untouched");
  QTest::keyClick(f->lstFiles, Qt::Key_O, Qt::ControlModifier);
  EXPECT_TRUE(s.ui.folderRequests.empty());
  modViews::ToggleMenus(true);
  QTest::keyClick(f->lstFiles, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(s.ui.folderRequests.size(), 1u);
}

TEST_F(Dispatch, HelpReportsAMissingHelpProgram) {
  frmLumora* f = Window();
  s.os.startResult = false;
  f->mnuContents->trigger();
  const QString path = s.env.Root() + "/Help";
  ASSERT_EQ(s.os.programs.size(), 1);
  EXPECT_EQ(s.os.programs[0], path);
  ASSERT_EQ(s.ui.messages.size(), 1u);
  EXPECT_EQ(s.ui.messages[0].text, "Unable to open " + path);
  EXPECT_EQ(s.ui.messages[0].icon, ui::Icon::Exclamation);
  EXPECT_EQ(s.ui.messages[0].buttons, ui::Buttons::OK);
  EXPECT_EQ(s.ui.messages[0].title, "Lumora");
  EXPECT_TRUE(s.errors.reports.isEmpty());

  s.os.startResult = true;
  f->mnuContents_Click();
  EXPECT_EQ(s.ui.messages.size(), 1u) << "a started help program asks nothing";
}

TEST_F(Dispatch, ExitUnloadsTheWindowAndEndsTheProgram) {
  WriteMany(2);
  bool ended = false;
  frmLumora::SetEndProgram([&] { ended = true; });
  frmLumora* f = Active();
  Select({1});
  modViews::UpdateSelected();
  QTest::keyClick(f->lstFiles, Qt::Key_F12);
  EXPECT_TRUE(ended);
  EXPECT_EQ(frmLumora::Loaded(), nullptr);
  EXPECT_EQ(GetRegistry("Main", "Last File", "", "String").toString(), "img_002.jpg");
  frmLumora::SetEndProgram([] {});
}

TEST_F(Dispatch, ActivationWordsTheSlideShowAndWallpaperButtons) {
  WriteMany(4);
  frmLumora* f = Active();
  SetRegistry("SlideShow", "Delay", 5);
  SetRegistry("Wallpaper", "Percent of Screen", 75);
  f->Form_Activate();
  EXPECT_EQ(f->tolTop->Button("SlideShow")->ToolTipText(), "Slide Show Selected File(s) (5 sec)");
  EXPECT_EQ(f->tolTop->Button("Wallpaper")->ToolTipText(), "Wallpaper Desktop (75%)");
  Select({0, 1, 2});
  f->lstFiles->SetListIndex(2);
  SetRegistry("SlideShow", "Delay", "2.5");
  ui::SetScreenMousePointer(ui::vbHourglass);
  f->Form_Activate();
  EXPECT_EQ(f->tolTop->Button("SlideShow")->ToolTipText(), "Slide Show Selected Thumbnail(s) (2.5 sec)");
  EXPECT_EQ(ui::ScreenMousePointer(), ui::vbDefault);
}

TEST_F(Dispatch, ResizingANormalWindowKeepsItsSize) {
  WriteMany(2);
  SetRegistry("Main", "Window State", 0);
  frmLumora* f = Active();
  f->showNormal();
  f->resize(640, 480);
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(GetRegistry("Main", "Width", 0, "Long").toDouble(), f->WidthTwips());
  EXPECT_DOUBLE_EQ(GetRegistry("Main", "Height", 0, "Long").toDouble(), f->HeightTwips());
  // The resize is followed by the splitter's report, which stores the layout without a relayout.
  f->staStatus->Panel("Status")->SetText("untouched");
  f->resize(660, 480);
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_FALSE(f->FormResizing);
  EXPECT_EQ(StatusText(), "untouched");
  EXPECT_EQ(GetRegistry("Main", "Splitter", "", "String").toString(), f->ActiveSizerMain->SplitterLayout());
}

}  // namespace
