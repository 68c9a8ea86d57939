#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "Fakes.h"
#include "printing/frmPrintImages.h"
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
  ~MainWindow() {
    MainForm = nullptr;
    StatusTextHandler = nullptr;
  }
};

TEST(frmPrintImagesEntry, ClosingHidesTheWindowAndGivesTheMainWindowBack) {
  Sandbox sb;
  MainWindow main;
  frmPrintImages::Entry();
  frmPrintImages* f = frmPrintImages::Form();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->isVisible());
  EXPECT_FALSE(main.window.isEnabled());
  f->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frmPrintImages::Form(), f) << "the window stays loaded and keeps its state";
  EXPECT_FALSE(f->isVisible());
  EXPECT_TRUE(main.window.isEnabled());
  QTRY_VERIFY(main.window.isActiveWindow());

  // Opened again, the same window shows.
  frmPrintImages::Entry();
  EXPECT_EQ(frmPrintImages::Form(), f);
  EXPECT_TRUE(f->isVisible());
  frmPrintImages::Unload();
  EXPECT_EQ(main.status, (QStringList{"Print mode  ", "Print exited  ", "Print mode  ", "Print exited  "}));
  EXPECT_TRUE(sb.errors.reports.isEmpty());
  delete f;
}

}  // namespace
