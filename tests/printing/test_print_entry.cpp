/*
 * Enters and leaves the print window twice through its static entry points, checking that a close
 * only hides it and that the main window, disabled while it shows, is enabled again.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "PrintWindowFixture.h"
#include "shell/modGlobals.h"
#include "support/Patience.h"

using print_test::PrintWindowTest;

namespace {

using frmPrintImagesEntry = PrintWindowTest;

TEST_F(frmPrintImagesEntry, ClosingHidesTheWindowAndGivesTheMainWindowBack) {
  frmPrintImages::Entry();
  frmPrintImages* f = frmPrintImages::Form();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->isVisible());
  EXPECT_FALSE(main.window.isEnabled());
  f->close();
  // Runs any deletion the close queued, so a window that deleted itself would fail the next check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frmPrintImages::Form(), f) << "the window stays loaded and keeps its state";
  EXPECT_FALSE(f->isVisible());
  EXPECT_TRUE(main.window.isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return main.window.isActiveWindow(); }, testing_support::kPatienceMs));

  // Opened again, the same window shows.
  frmPrintImages::Entry();
  EXPECT_EQ(frmPrintImages::Form(), f);
  EXPECT_TRUE(f->isVisible());
  frmPrintImages::Unload();
  // Unloading the visible window also reports the exit, which completes the second pair.
  EXPECT_EQ(main.status, (QStringList{"Print mode  ", "Print exited  ", "Print mode  ", "Print exited  "}));
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

}  // namespace
