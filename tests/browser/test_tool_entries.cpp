// The batch tool windows the main window opens: each disables the main window while it is open,
// says so in the status panel, and gives the main window back with the focus when it closes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <utility>
#include <vector>
#include <stdexcept>

#include "Fakes.h"
#include "browser/BrowserFixture.h"
#include "exiflist/frmList.h"
#include "platform/ui/Toolbar.h"
#include "publish/frmPublish.h"
#include "rename/frmRename.h"
#include "shell/ToolWindow.h"
#include "shell/modGlobals.h"
#include "support/Patience.h"

using namespace testing_support;

namespace {

// A button's key and the icon theme's name of the picture that says what it does.
using Pictures = std::vector<std::pair<const char*, const char*>>;

// Describes one tool window through callables, so the same two test bodies can run for Rename,
// Publish and List. The form is fetched by a call rather than stored as a pointer because the
// answer changes: a window after entry(), null once it has been unloaded.
struct ToolCase {
  const char* word;
  std::function<void()> entry;
  std::function<QWidget*()> form;
  std::function<void()> unload;
  Pictures pictures;
};

// GoogleTest finds this overload through the argument's namespace and prints the word for a
// failing parameter, where it would otherwise dump the struct's bytes.
void PrintTo(const ToolCase& tool, std::ostream* os) { *os << tool.word; }

class ToolEntry : public ::testing::TestWithParam<ToolCase> {};

TEST_P(ToolEntry, MainWindowIsDisabledWhileOpenAndComesBackWithTheFocus) {
  const ToolCase& tool = GetParam();
  const QString word = tool.word;
  Sandbox sb;
  FakeMainWindow main;
  tool.entry();
  QWidget* form = tool.form();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->isEnabled()) << "the tool window stays usable over the disabled main window";
  EXPECT_FALSE(main.window.isEnabled());
  // The two trailing spaces belong to the status text, and the whole list is compared, so a second
  // message during opening would fail here as well.
  EXPECT_EQ(main.status, QStringList{word + " mode  "});
  tool.unload();
  EXPECT_TRUE(main.window.isEnabled());
  EXPECT_EQ(main.status, (QStringList{word + " mode  ", word + " exited  "}));
  // Enabling takes effect at once and can be checked directly, but activation depends on the
  // window system's answer, so the focus is waited for with a time limit.
  ASSERT_TRUE(QTest::qWaitFor([&] { return main.window.isActiveWindow(); }, testing_support::kPatienceMs));
  // Deferred deletes are not run by ordinary event processing at this level. Sending them here
  // finishes off the unloaded window before the fakes on the stack go away.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(tool.form(), nullptr);
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

// The toolbar shows each keyed button with its picture from the icon theme (a name the theme
// does not know would show Qt's own plain picture instead), and no two buttons alike.
void ExpectThemePictures(const ui::Toolbar* bar, const Pictures& pictures) {
  QStringList names;
  // Buttons are numbered from 1, so the loop includes Count() itself.
  for (int i = 1; i <= bar->Count(); ++i) {
    const ui::ToolbarButton* b = bar->Button(i);
    // Buttons of another style are left out of the names and therefore out of the count compared
    // below.
    if (b->Style() == 0) names << bar->Picture(b->Image()).name();
  }
  // Catches a button added to the bar but not to the table: with three pairs expected, a fourth
  // plain button gives 4 against 3. It has to come before the next check, which shortens the list.
  EXPECT_EQ(names.size(), int(pictures.size()));
  // removeDuplicates() returns how many entries it dropped. Three names with two alike give 1 and
  // leave two in the list, so the failure message shows the names after the removal.
  EXPECT_EQ(names.removeDuplicates(), 0) << names.join(", ").toStdString();
  for (const auto& [key, name] : pictures) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(QIcon::hasThemeIcon(QString::fromLatin1(name)));
    // Goes from the key to the button, then through its image to the picture. The std::string on
    // the left makes this a comparison of text, not of char pointers.
    EXPECT_EQ(bar->Picture(bar->Button(QString::fromLatin1(key))->Image()).name().toStdString(), name);
  }
}

TEST_P(ToolEntry, EveryToolbarButtonShowsItsOwnPictureOfTheIconTheme) {
  const ToolCase& tool = GetParam();
  Sandbox sb;
  FakeMainWindow main;
  tool.entry();
  QWidget* form = tool.form();
  ASSERT_NE(form, nullptr);
  const ui::Toolbar* bar = form->findChild<ui::Toolbar*>();
  ASSERT_NE(bar, nullptr);
  ExpectThemePictures(bar, tool.pictures);
  tool.unload();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

class MainToolbar : public browser_testing::MainWindowTest {};

TEST_F(MainToolbar, EveryButtonShowsItsOwnPictureOfTheIconTheme) {
  ExpectThemePictures(Window()->tolTop, {{"OpenDir", "folder-open"},
                                         {"Favorites", "user-bookmarks"},
                                         {"Move", "go-jump"},
                                         {"Delete", "edit-delete"},
                                         {"Rename", "insert-text"},
                                         {"Publish", "web-browser"},
                                         {"Print", "document-print"},
                                         {"Edit", "applications-graphics"},
                                         {"RotateLeft", "object-rotate-left"},
                                         {"RotateRight", "object-rotate-right"},
                                         {"List", "x-office-spreadsheet"},
                                         {"SlideShow", "x-office-presentation"},
                                         {"Wallpaper", "preferences-desktop-wallpaper"},
                                         {"LumoraSettings", "preferences-system"}});
}

// Three cases times two parameterised tests give six tests. The word becomes the last part of the
// test name, as in Tools/ToolEntry.<test>/Rename, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Tools, ToolEntry,
    ::testing::Values(ToolCase{"Rename", [] { frmRename::Entry(); }, [] { return (QWidget*)frmRename::Form(); },
                               [] { frmRename::Unload(); },
                               {{"ManageFavorites", "starred"}, {"Rename", "insert-text"}, {"Exit", "window-close"}}},
                      ToolCase{"Publish", [] { frmPublish::Entry(); }, [] { return (QWidget*)frmPublish::Form(); },
                               [] { frmPublish::Unload(); },
                               {{"ManageFavorites", "starred"}, {"Publish", "web-browser"}, {"Exit", "window-close"}}},
                      ToolCase{"List", [] { frmList::Entry(); }, [] { return (QWidget*)frmList::Form(); },
                               [] { frmList::Unload(); },
                               {{"ManageFavorites", "starred"},
                                {"Print", "document-print"},
                                {"ExportToExcel", "x-office-spreadsheet"},
                                {"Exit", "window-close"}}}),
    [](const ::testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.word); });

}  // namespace

// Tool windows of the test: one whose opening or own closing steps fail, one that hides on
// closing. (Outside the unnamed namespace, for the meta-object compiler.)
struct Faults {
  // Static because Entry() creates the window itself and leaves no way to pass a flag in. They
  // outlast a test, so whoever sets one must clear it again or later windows of this class fail
  // too.
  static inline bool failLoad = false;
  static inline bool failUnload = false;
};

class frmFaulty : public ToolWindow<frmFaulty> {
  Q_OBJECT
 public:
  static void Entry() { Open({"Faulty mode  ", "Faulty exited  "}); }
  // The base part is already built when this throws, so the base destructor runs during unwinding
  // although no frmFaulty ever came to exist.
  frmFaulty() : ToolWindow(3000, 2000) {
    if (Faults::failLoad) throw std::runtime_error("the window could not be made");
  }

 protected:
  void Form_Unload() override {
    if (Faults::failUnload) throw std::runtime_error("the window could not clean up");
  }
};

// With OnClose::Hide an unload keeps the instance, which lets a test tell the state of being open
// apart from the existence of the window.
class frmKept : public ToolWindow<frmKept> {
  Q_OBJECT
 public:
  static void Entry() { Open({"Kept mode  ", "Kept exited  "}); }
  frmKept() : ToolWindow(3000, 2000, OnClose::Hide) {}
};

// A window whose button unloads it and then, still in the click, lets the events run.
class frmSelfClosing : public ToolWindow<frmSelfClosing> {
  Q_OBJECT
 public:
  static void Entry() { Open({"Closing mode  ", "Closing exited  "}); }
  frmSelfClosing() : ToolWindow(3000, 2000), cmdExit(new QPushButton("Exit", this)) {
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
  }
  QPushButton* cmdExit;
  // What the click saw after the unload.
  static inline bool formGone = false, hidden = false, mainBack = false, aliveAfterEvents = false;

 private:
  // The results go into static members because the test reads them when the window may already be
  // gone. The guarded pointer turns null if the window is destroyed, so `this` is not touched
  // after the unload without asking it first.
  void cmdExit_Click() {
    QPointer<frmSelfClosing> self(this);
    QWidget* main = MainForm;
    Unload();
    formGone = Form() == nullptr;
    hidden = self && self->isHidden();
    mainBack = main && main->isEnabled();
    QCoreApplication::processEvents();
    // processEvents() may hold back deletes posted at the current level, while this call runs
    // them. A window merely posted for deletion by the unload would therefore die here, inside its
    // own click handler.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    aliveAfterEvents = !self.isNull();
  }
};

namespace {

TEST(ToolWindowBase, AWindowUnloadedByItsOwnClickLivesUntilTheClickHasReturned) {
  Sandbox sb;
  FakeMainWindow main;
  frmSelfClosing::Entry();
  QPointer<frmSelfClosing> f = frmSelfClosing::Form();
  ASSERT_TRUE(f);
  // The click needs a window that is really on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
  // The click is delivered synchronously, so the handler has run to its end and filled the static
  // results when this returns.
  QTest::mouseClick(f->cmdExit, Qt::LeftButton);
  EXPECT_TRUE(frmSelfClosing::formGone) << "an unloaded window is no longer the open one";
  EXPECT_TRUE(frmSelfClosing::hidden);
  EXPECT_TRUE(frmSelfClosing::mainBack);
  EXPECT_TRUE(frmSelfClosing::aliveAfterEvents) << "destroyed under its own click";
  // With the click over, the running events may now destroy the window, which the guarded pointer
  // shows by turning null.
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.isNull(); }, testing_support::kPatienceMs));
  EXPECT_EQ(main.status, (QStringList{"Closing mode  ", "Closing exited  "}));
  // Opening again makes a new window.
  frmSelfClosing::Entry();
  EXPECT_NE(frmSelfClosing::Form(), nullptr);
  frmSelfClosing::Unload();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

TEST(ToolWindowBase, AFailedOpeningGivesTheMainWindowBackAndReportsIt) {
  Sandbox sb;
  FakeMainWindow main;
  Faults::failLoad = true;
  frmFaulty::Entry();
  // Cleared before the checks, so that a failing assertion cannot leave the fault switched on for
  // the next test.
  Faults::failLoad = false;
  EXPECT_EQ(frmFaulty::Form(), nullptr);
  EXPECT_TRUE(main.window.isEnabled()) << "the main window is not left disabled";
  // Both messages appear although the constructor threw: the opening one is sent before the window
  // is made, and the exit one is part of undoing the failed opening.
  EXPECT_EQ(main.status, (QStringList{"Faulty mode  ", "Faulty exited  "}));
  EXPECT_EQ(sb.errors.reports, QStringList{"frmFaulty.Entry - the window could not be made"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return main.window.isActiveWindow(); }, testing_support::kPatienceMs));
}

TEST(ToolWindowBase, AFailingCloseStillGivesTheMainWindowBack) {
  Sandbox sb;
  FakeMainWindow main;
  frmFaulty::Entry();
  ASSERT_NE(frmFaulty::Form(), nullptr);
  EXPECT_FALSE(main.window.isEnabled());
  Faults::failUnload = true;
  frmFaulty::Unload();
  Faults::failUnload = false;
  EXPECT_TRUE(main.window.isEnabled());
  EXPECT_EQ(main.status, (QStringList{"Faulty mode  ", "Faulty exited  "}));
  // The report joins the class, the step that failed and the exception's text. The exception stops
  // there and does not reach the caller of Unload().
  EXPECT_EQ(sb.errors.reports, QStringList{"frmFaulty.Form_Unload - the window could not clean up"});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frmFaulty::Form(), nullptr);
}

TEST(ToolWindowBase, OneInstanceGivesTheMainWindowBackOncePerOpening) {
  Sandbox sb;
  FakeMainWindow main;
  frmKept::Entry();
  frmKept* first = frmKept::Form();
  ASSERT_NE(first, nullptr);
  frmKept::Entry();
  EXPECT_EQ(frmKept::Form(), first) << "opening again shows the same window";
  frmKept::Unload();
  frmKept::Unload();  // already hidden: nothing more to give back
  // Two openings and two unloads leave three messages: the second opening announces itself again,
  // one unload ends both, and the other finds nothing open. Openings are not counted against
  // closings.
  EXPECT_EQ(main.status, (QStringList{"Kept mode  ", "Kept mode  ", "Kept exited  "}));
  EXPECT_TRUE(main.window.isEnabled());

  // Destroyed while open rather than closed: the main window comes back all the same.
  frmKept::Entry();
  EXPECT_FALSE(main.window.isEnabled());
  // Bypasses Unload(), so giving the main window back and clearing Form() must also happen on the
  // destruction path.
  delete frmKept::Form();
  EXPECT_EQ(frmKept::Form(), nullptr);
  EXPECT_TRUE(main.window.isEnabled());
  EXPECT_EQ(main.status.last(), "Kept exited  ");
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

}  // namespace

#include "test_tool_entries.moc"
