/*
 * Opens the list window over a stub main window and checks the handover both ways: the main window
 * is disabled and told of the mode while the list is open, then enabled, told of the exit and made
 * active again after the unload.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "Fakes.h"
#include "exiflist/frmList.h"
#include "shell/modGlobals.h"

using namespace testing_support;

namespace {

// A stand-in for the main window: it can be disabled and take the focus, and it records what is
// written to its "Status" panel.
struct MainWindow {
  QWidget window;
  QStringList status;
  MainWindow() {
    window.resize(640, 480);
    new QLineEdit(&window);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    MainForm = &window;
    StatusTextHandler = [this](const QString& s) { status << s; };
  }
  // The handler captures this object and MainForm points into it, so both globals are cleared
  // before it goes.
  ~MainWindow() {
    MainForm = nullptr;
    StatusTextHandler = nullptr;
  }
};

TEST(frmListEntry, MainWindowIsDisabledWhileOpenAndComesBackWithTheFocus) {
  Sandbox sb;
  MainWindow main;
  frmList::Entry();
  ASSERT_NE(frmList::Form(), nullptr);
  EXPECT_TRUE(frmList::Form()->isVisible());
  EXPECT_TRUE(frmList::Form()->isEnabled()) << "the tool window stays usable over the disabled main window";
  EXPECT_FALSE(main.window.isEnabled());
  EXPECT_EQ(main.status, QStringList{"List mode  "});
  frmList::Unload();
  EXPECT_TRUE(main.window.isEnabled());
  EXPECT_EQ(main.status, (QStringList{"List mode  ", "List exited  "}));
  QTRY_VERIFY(main.window.isActiveWindow());
  // Runs the pending deferred deletions first, since Form() is expected to be null only after
  // them.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frmList::Form(), nullptr);
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

}  // namespace
