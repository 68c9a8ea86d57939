#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "Fakes.h"
#include "platform/ui/Pointer.h"
#include "settings/frmFavoriteDirectories.h"
#include "settings/frmLumoraSettings.h"
#include "shell/modGlobals.h"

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
  QTRY_COMPARE(ui::ScreenMousePointer(), ui::vbDefault);  // activation shows the normal pointer
  EXPECT_TRUE(f->isEnabled());
  frmLumoraSettings::Unload();
  EXPECT_TRUE(main.window.isEnabled());
  EXPECT_EQ(main.status, (QStringList{"Lumora settings mode  ", "Lumora settings exited  "}));
  QTRY_VERIFY(main.window.isActiveWindow());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frmLumoraSettings::Form(), nullptr);
}

TEST(SettingsEntry, TheFavoritesManagerClearsTheCancelFlagWhenItCloses) {
  Sandbox sb;
  MainWindow main;
  frmFavoriteDirectories::Entry();
  ASSERT_NE(frmFavoriteDirectories::Form(), nullptr);
  EXPECT_FALSE(main.window.isEnabled());
  CancelRequested = true;
  frmFavoriteDirectories::Unload();
  EXPECT_FALSE(CancelRequested);
  EXPECT_TRUE(main.window.isEnabled());
  EXPECT_EQ(main.status, (QStringList{"Favorite directories  ", "Favorite directories exited  "}));
  QTRY_VERIFY(main.window.isActiveWindow());
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

}  // namespace
