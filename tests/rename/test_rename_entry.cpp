/*
 * Opens the rename window over a minimal main window and closes it again, checking who is enabled,
 * what status text arrives and where the focus ends up. The helper publishes its widget and a
 * status callback through the globals MainForm and StatusTextHandler. It must therefore exist
 * before Entry runs and outlive Unload.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "Fakes.h"
#include "rename/frmRename.h"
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
  // The handler captures this, so both globals are cleared before the members they point to are
  // destroyed.
  ~MainWindow() {
    MainForm = nullptr;
    StatusTextHandler = nullptr;
  }
};

TEST(frmRenameEntry, MainWindowIsDisabledWhileOpenAndComesBackWithTheFocus) {
  Sandbox sb;
  MainWindow main;
  frmRename::Entry();
  ASSERT_NE(frmRename::Form(), nullptr);
  EXPECT_TRUE(frmRename::Form()->isVisible());
  EXPECT_TRUE(frmRename::Form()->isEnabled()) << "the tool window stays usable over the disabled main window";
  EXPECT_FALSE(main.window.isEnabled());
  EXPECT_EQ(main.status, QStringList{"Rename mode  "});
  frmRename::Unload();
  EXPECT_TRUE(main.window.isEnabled());
  EXPECT_EQ(main.status, (QStringList{"Rename mode  ", "Rename exited  "}));
  QTRY_VERIFY(main.window.isActiveWindow());
  // Runs a deletion still queued by deleteLater, so Form() is read after the window object is
  // gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frmRename::Form(), nullptr);
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

}  // namespace
