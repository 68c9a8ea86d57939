/*
 * Opens the publish window over a real, focusable main window and checks the handover in both
 * directions: the main window is disabled on entry, then enabled and active again after Unload,
 * with a status text for each step.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "Fakes.h"
#include "publish/frmPublish.h"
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
    // Without activation first, the later check that the focus comes back would prove little.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    MainForm = &window;
    StatusTextHandler = [this](const QString& s) { status << s; };
  }
  ~MainWindow() {
    // Cleared because both refer to this object, which is about to go.
    MainForm = nullptr;
    StatusTextHandler = nullptr;
  }
};

TEST(frmPublishEntry, MainWindowIsDisabledWhileOpenAndComesBackWithTheFocus) {
  Sandbox sb;
  MainWindow main;
  frmPublish::Entry();
  ASSERT_NE(frmPublish::Form(), nullptr);
  EXPECT_TRUE(frmPublish::Form()->isVisible());
  EXPECT_TRUE(frmPublish::Form()->isEnabled()) << "the tool window stays usable over the disabled main window";
  EXPECT_FALSE(main.window.isEnabled());
  EXPECT_EQ(main.status, QStringList{"Publish mode  "});
  frmPublish::Unload();
  EXPECT_TRUE(main.window.isEnabled());
  EXPECT_EQ(main.status, (QStringList{"Publish mode  ", "Publish exited  "}));
  QTRY_VERIFY(main.window.isActiveWindow());
  // The form is deleted later, so Form() is checked after the pending deletes run.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frmPublish::Form(), nullptr);
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

}  // namespace
