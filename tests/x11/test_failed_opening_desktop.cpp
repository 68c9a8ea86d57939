// Openings that fail part-way, on a desktop with the window manager: whichever window the main
// window opens (a tool window, the editor, a modal viewer), a failure on its way to the screen is
// reported once and gives the main window back, enabled, focused and taking clicks; nothing is
// left holding it unseen. A photo whose header reads but whose picture does not decode opens the
// editor empty after its message, for the user to leave.
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

#include "RealInput.h"
#include "X11Session.h"
#include "browser/BrowserFixture.h"
#include "browser/modViewsMainView.h"
#include "exiflist/frmList.h"
#include "exiflist/frmPrintList.h"
#include "maskedit/test_control_support.h"
#include "platform/ImagingFixtures.h"
#include "platform/imaging/ImageView.h"
#include "platform/ui/Toolbar.h"
#include "printing/frmPrintImages.h"
#include "publish/frmPublish.h"
#include "rename/frmRename.h"
#include "settings/frmFavoriteDirectories.h"
#include "settings/frmFavoriteSettings.h"
#include "shell/modForms.h"
#include "shell/modGlobals.h"
#include "viewedit/frmEdit.h"
#include "viewedit/frmFullScreen.h"
#include "viewedit/frmQuickView.h"
#include "viewedit/frmSlideShow.h"

using namespace browser_testing;
using namespace x11_testing;

namespace {

class OpeningDesktop;

// A window the main window opens, how the test opens it, and what its failed opening leaves.
struct OpeningCase {
  const char* name;
  // Opens the window as a user does (a menu command, a key); returns once the opening has ended.
  std::function<void(OpeningDesktop&)> open;
  // The label the failure is reported under.
  const char* label;
  // The window, while it is on the screen; nullptr when it is gone or hidden.
  std::function<QWidget*()> shown;
  // The main window's "Status" text once the opening has failed.
  const char* status;
};

void PrintTo(const OpeningCase& c, std::ostream* os) { *os << c.name; }

class OpeningDesktop : public MainWithEditorTest {
 public:
  QPointer<frmLumora> main;

  // The main window listing three photos, the first selected and shown, framed and active.
  void SetUp() override {
    MainWithEditorTest::SetUp();
    ASSERT_EQ(velmira_test::ComponentRegistry::Register(velmira_test::LibraryPath()), component::S_OK);
    qputenv("CUPS_SERVER", QFile::encodeName(cups.path() + "/no-server.sock"));
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
      ASSERT_TRUE(fixtures::WriteBytes(Dir() + name, fixtures::MakeJpeg(640, 480)));
    main = Open();
    main->activateWindow();
    ASSERT_TRUE(WaitForFramed(main));
    ASSERT_TRUE(QTest::qWaitForWindowActive(main, kPatienceMs));
    ASSERT_TRUE(QTest::qWaitFor([] { return !modViews::IsLayoutBusy(); }, kPatienceMs));
    ClickList({0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return ImageLoaded && !modViews::IsLayoutBusy() && main->mnuEdit->isEnabled(); },
                                kPatienceMs));
  }

  void TearDown() override {
    modForms::SetShowingFaultForTests(nullptr);
    if (frmFavoriteSettings::Form()) frmFavoriteSettings::Unload();
    if (frmPrintList::Form()) frmPrintList::Form()->close();
    if (frmFavoriteDirectories::Form()) frmFavoriteDirectories::Unload();
    frmRename::Unload();
    frmPublish::Unload();
    frmList::Unload();
    delete frmPrintImages::Form();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MainWithEditorTest::TearDown();
    qunsetenv("CUPS_SERVER");
  }

  // The next window to go on the screen fails on its way there.
  void FailTheNextShowing() {
    modForms::SetShowingFaultForTests([this](QWidget* w) {
      if (failedOn_) return;
      failedOn_ = w;
      throw std::runtime_error("the window could not be shown");
    });
  }
  QPointer<QWidget> failedOn_;

  // The main window is back for the user: enabled, with the keyboard focus, and a click on the
  // title of its Help menu opens it.
  void ExpectTheMainWindowBack() {
    ASSERT_TRUE(main);
    EXPECT_TRUE(QTest::qWaitFor([&] { return main->isEnabled() && FocusedWindow() == main->winId(); }, kPatienceMs))
        << "enabled " << main->isEnabled() << ", focus " << FocusedWindow() << " (main " << main->winId() << ")";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != main && w->isVisible() && w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup)
        ADD_FAILURE() << w->metaObject()->className() << " is still on the screen";
    QMenu* help = main->mnuHelpRoot;
    // A window that closes may have the main window list its folder again, its menus locked
    // meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !modViews::IsLayoutBusy() && help->menuAction()->isEnabled(); }, kPatienceMs));
    const QRect title = main->menuBar()->actionGeometry(help->menuAction());
    ASSERT_FALSE(title.isEmpty());
    ClickAt(main->menuBar()->mapToGlobal(title.center()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return help->isVisible(); }, kPatienceMs)) << "the main window took no click";
    help->hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !help->isVisible(); }, kPatienceMs));
  }

 private:
  QTemporaryDir cups;
};

class FailedOpeningDesktop : public OpeningDesktop, public ::testing::WithParamInterface<OpeningCase> {};

const OpeningCase kOpenings[] = {
    {"Rename", [](OpeningDesktop& t) { t.main->mnuRename->trigger(); }, "frmRename.Entry",
     [] { return static_cast<QWidget*>(frmRename::Form()); }, "Rename exited  "},
    {"Publish", [](OpeningDesktop& t) { t.main->mnuPublish->trigger(); }, "frmPublish.Entry",
     [] { return static_cast<QWidget*>(frmPublish::Form()); }, "Publish exited  "},
    {"List", [](OpeningDesktop& t) { t.main->mnuList->trigger(); }, "frmList.Entry",
     [] { return static_cast<QWidget*>(frmList::Form()); }, "List exited  "},
    {"Print", [](OpeningDesktop& t) { t.main->mnuPrint->trigger(); }, "frmPrintImages.Entry",
     [] {
       frmPrintImages* f = frmPrintImages::Form();
       return f && f->isVisible() ? static_cast<QWidget*>(f) : nullptr;
     },
     "Print exited  "},
    {"FavoriteDirectories", [](OpeningDesktop& t) { t.main->mnuManage->trigger(); },
     "frmFavoriteDirectories.Entry", [] { return static_cast<QWidget*>(frmFavoriteDirectories::Form()); },
     "Favorite directories exited  "},
    {"Editor", [](OpeningDesktop&) { TapKeyHeld('e', {kKeyControl}); }, "frmEdit.Entry", [] { return static_cast<QWidget*>(frmEdit::Form()); }, "Edit exited  "},
    {"FullScreen", [](OpeningDesktop& t) { t.main->mnuPopUpFullScreen->trigger(); }, "frmFullScreen.Entry",
     [] { return static_cast<QWidget*>(frmFullScreen::Form()); }, "Full screen complete  "},
    {"SlideShow", [](OpeningDesktop& t) { t.main->mnuSlideShow->trigger(); }, "frmSlideShow.ShowModal",
     [] { return static_cast<QWidget*>(frmSlideShow::Form()); }, nullptr},
};

TEST_P(FailedOpeningDesktop, GivesTheMainWindowBackForTheUser) {
  const OpeningCase& c = GetParam();
  s.errors.reports.clear();
  FailTheNextShowing();
  c.open(*this);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !failedOn_.isNull() || !s.errors.reports.isEmpty(); }, kPatienceMs))
      << "the opening never came to its showing";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !c.shown() && main->isEnabled(); }, kPatienceMs))
      << "the window holds the main window unseen";
  EXPECT_EQ(s.errors.reports, QStringList{QString::fromLatin1(c.label) + " - the window could not be shown"});
  if (c.status) {
    EXPECT_EQ(StatusText(), c.status);
  }
  ASSERT_NO_FATAL_FAILURE(ExpectTheMainWindowBack());

  // The same window opens as usual afterwards, and closing it gives the main window back again.
  modForms::SetShowingFaultForTests(nullptr);
  if (std::string(c.name) == "SlideShow" || std::string(c.name) == "FullScreen") return;  // modal: they block
  c.open(*this);
  if (std::string(c.name) == "Editor") {
    ASSERT_TRUE(QTest::qWaitFor([] { return frmEdit::Form(); }, kPatienceMs));
  }
  QPointer<QWidget> w = c.shown();
  ASSERT_TRUE(w) << "the window no longer opens";
  ASSERT_TRUE(WaitForFramed(w));
  EXPECT_FALSE(main->isEnabled());
  AskWindowManagerToClose(w);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !c.shown() && main->isEnabled(); }, kPatienceMs));
  EXPECT_TRUE(s.errors.reports.size() == 1) << s.errors.reports.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, FailedOpeningDesktop, ::testing::ValuesIn(kOpenings),
                         [](const ::testing::TestParamInfo<OpeningCase>& i) { return std::string(i.param.name); });

// A window that a tool window opens over itself (a quick look from its list, its favorites
// manager, the list's print preview) and that fails on its way to the screen: the failure is
// reported once and the tool window is usable again, nothing left holding it.
struct OverToolCase {
  const char* name;
  // Opens the window from the tool window; returns once the opening has ended.
  std::function<void(frmList&)> open;
  const char* label;
  std::function<QWidget*()> shown;
};

void PrintTo(const OverToolCase& c, std::ostream* os) { *os << c.name; }

class FailedOverToolDesktop : public OpeningDesktop, public ::testing::WithParamInterface<OverToolCase> {};

const OverToolCase kOverTool[] = {
    {"QuickView", [](frmList& l) { frmQuickView::Entry(CurrentDirectory + "a.jpg", &l); }, "frmQuickView.Entry",
     [] { return static_cast<QWidget*>(frmQuickView::Form()); }},
    {"Manager", [](frmList& l) { l.mnuManage_Click(); }, "frmFavoriteSettings.Entry",
     [] { return static_cast<QWidget*>(frmFavoriteSettings::Form()); }},
    {"Preview", [](frmList& l) { l.mnuPrint_Click(); }, "frmPrintList.Entry",
     [] { return static_cast<QWidget*>(frmPrintList::Form()); }},
};

TEST_P(FailedOverToolDesktop, LeavesTheToolWindowUsable) {
  const OverToolCase& c = GetParam();
  main->mnuList->trigger();
  QPointer<frmList> list = frmList::Form();
  ASSERT_TRUE(list);
  ASSERT_TRUE(WaitForFramed(list));
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->isEnabled() && FocusedWindow() == list->winId(); }, kPatienceMs));
  s.errors.reports.clear();
  FailTheNextShowing();
  c.open(*list);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !c.shown() && list->isEnabled(); }, kPatienceMs))
      << "the window holds the list unseen";
  EXPECT_EQ(s.errors.reports, QStringList{QString::fromLatin1(c.label) + " - the window could not be shown"});
  EXPECT_EQ(QApplication::activeModalWidget(), list.data()) << "a window is left modal over the list";
  EXPECT_TRUE(QTest::qWaitFor([&] { return FocusedWindow() == list->winId(); }, kPatienceMs));
  // The list's own close box still closes it and gives the main window back.
  AskWindowManagerToClose(list);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !frmList::Form() && main->isEnabled(); }, kPatienceMs));
  ASSERT_NO_FATAL_FAILURE(ExpectTheMainWindowBack());
}

INSTANTIATE_TEST_SUITE_P(Windows, FailedOverToolDesktop, ::testing::ValuesIn(kOverTool),
                         [](const ::testing::TestParamInfo<OverToolCase>& i) { return std::string(i.param.name); });

class EditorOnAPhotoThatDoesNotDecode : public OpeningDesktop {};

// A photo whose header reads but whose picture does not decode (a Huffman table that claims more
// codes than a table holds): Ctrl+E says the file is invalid, then the editor is on the screen,
// empty and active over the main window; F12 leaves it and the main window is back.
TEST_F(EditorOnAPhotoThatDoesNotDecode, OpensEmptyAfterItsMessageAndLeaves) {
  QByteArray bogus = fixtures::MakeJpeg(640, 480);
  const qsizetype dht = bogus.indexOf(QByteArray("\xFF\xC4", 2));
  ASSERT_GT(dht, 0);
  for (int i = 0; i < 16; ++i) bogus[dht + 5 + i] = char(0xFF);
  ASSERT_TRUE(fixtures::WriteBytes(Dir() + "b.jpg", bogus));
  ClickList({1});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !modViews::IsLayoutBusy() && main->mnuEdit->isEnabled(); }, kPatienceMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return FocusedWindow() == main->winId(); }, kPatienceMs));
  s.ui.messages.clear();
  TapKeyHeld('e', {kKeyControl});
  ASSERT_TRUE(QTest::qWaitFor([] { return frmEdit::Form() != nullptr; }, kPatienceMs)) << "no editor";
  QPointer<frmEdit> editor = frmEdit::Form();
  ASSERT_TRUE(WaitForFramed(editor, kPatienceMs, false));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor && editor->bActivated && FocusedWindow() == editor->winId(); },
                              kPatienceMs));
  EXPECT_TRUE(editor->ImgXEdit->IsEmpty());
  EXPECT_EQ(s.ui.MessageTexts(), QStringList{Dir() + "b.jpg is invalid."});
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
  EXPECT_FALSE(main->isEnabled());
  TapKey(kKeyF12);
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor.isNull() || !editor->isVisible(); }, kPatienceMs));
  ASSERT_NO_FATAL_FAILURE(ExpectTheMainWindowBack());
  EXPECT_EQ(StatusText(), "Edit exited  ");
}

}  // namespace
