/*
 * Checks how two windows take over a fake main window and give it back. Loading either one
 * disables that window and writes a status text; unloading enables it, adds an exit text and lets
 * it become active again. The mouse pointer and CancelRequested are process-wide, so the tests set
 * them first to see what the windows make of them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "Fakes.h"
#include "platform/ui/Pointer.h"
#include "settings/frmFavoriteDirectories.h"
#include "settings/frmLumoraSettings.h"
#include "shell/modGlobals.h"
#include "support/Patience.h"

using namespace testing_support;
using MainWindow = testing_support::FakeMainWindow;

namespace {

TEST(SettingsEntry, TheSettingsDialogMarksTheMainWindowWhileLoaded) {
  Sandbox sb;
  MainWindow main;
  ui::SetScreenMousePointer(ui::vbHourglass);  // the command holds the hourglass
  frmLumoraSettings* f = frmLumoraSettings::Load();
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(main.window.isEnabled()) << "loading alone disables the main window";
  EXPECT_EQ(main.status, QStringList{"Lumora settings mode  "});
  f->show();
  // Activation shows the normal pointer.
  ASSERT_TRUE(QTest::qWaitFor([] { return ui::ScreenMousePointer() == ui::vbDefault; }, testing_support::kPatienceMs))
      << "pointer " << int(ui::ScreenMousePointer());
  EXPECT_TRUE(f->isEnabled());
  frmLumoraSettings::Unload();
  EXPECT_TRUE(main.window.isEnabled());
  EXPECT_EQ(main.status, (QStringList{"Lumora settings mode  ", "Lumora settings exited  "}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return main.window.isActiveWindow(); }, testing_support::kPatienceMs));
  // Runs a deletion that Qt may still hold in its queue, so that Form() is asked once the form is
  // gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frmLumoraSettings::Form(), nullptr);
}

TEST(SettingsEntry, TheFavoritesManagerClearsTheCancelFlagWhenItCloses) {
  Sandbox sb;
  MainWindow main;
  frmFavoriteDirectories::Entry();
  ASSERT_NE(frmFavoriteDirectories::Form(), nullptr);
  EXPECT_FALSE(main.window.isEnabled());
  // Plays a cancel left over from the window's run. The flag is global: if it outlived the window,
  // a later loop that checks it would stop at its first item.
  CancelRequested = true;
  frmFavoriteDirectories::Unload();
  EXPECT_FALSE(CancelRequested);
  EXPECT_TRUE(main.window.isEnabled());
  EXPECT_EQ(main.status, (QStringList{"Favorite directories  ", "Favorite directories exited  "}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return main.window.isActiveWindow(); }, testing_support::kPatienceMs));
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

}  // namespace
