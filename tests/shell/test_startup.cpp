/*
 * Checks how a command line becomes the stored "Last File" and "Directory" under "Main", and how
 * the start folder follows from them. TakeCommandLine is tried alone first, then as part of Main;
 * the last test runs GetDirs and FindGoodStartupDir in that order. Results are read back through
 * GetRegistry and CurrentDirectory, with a Sandbox in place whenever settings are touched.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QWidget>

#include "Fakes.h"
#include "JpegFixtures.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "shell/modStartup.h"

using namespace testing_support;

namespace {

// Quotes and outer blanks go, then the last slash divides folder from file: "/photos" gives
// "photos" in "/". This needs a machine without a /photos folder, as an existing folder would open
// itself. A line without a slash stores nothing, so the default "unset" comes back.
TEST(CommandLine, Table) {
  struct Case { QString line; QVariant lastFile, directory; };
  const QVariant none("unset");
  const Case cases[] = {
      {"\"/photos/img 1.jpg\"", "img 1.jpg", "/photos/"},
      {"  /photos/img_0001.jpg  ", "img_0001.jpg", "/photos/"},
      {"\"/photos/\"", "", "/photos/"},
      {"/photos", "photos", "/"},
      {"img_0001.jpg", none, none},
      {"", none, none},
  };
  for (const Case& c : cases) {
    // A new sandbox for each row; values stored by an earlier row would hide that the last two
    // store nothing.
    Sandbox s;
    modStartup::TakeCommandLine(c.line);
    EXPECT_EQ(GetRegistry("Main", "Last File", "unset", "String"), c.lastFile) << c.line.toStdString();
    EXPECT_EQ(GetRegistry("Main", "Directory", "unset", "String"), c.directory) << c.line.toStdString();
  }
}

TEST(CommandLine, AFolderOpensItselfAndAFileItsFolderWithItSelected) {
  Sandbox s;
  const QString root = s.env.Root();
  QDir(root).mkpath("album 2024/raw.jpg");  // a folder whose name looks like a photograph's
  testing_support::WriteFile(root + "/album 2024/img 1.jpg", "x");
  struct Case { QString line; QString lastFile, directory; };
  const Case cases[] = {
      {root + "/album 2024", "", root + "/album 2024/"},
      {"\"" + root + "/album 2024\"", "", root + "/album 2024/"},
      {root + "/album 2024/", "", root + "/album 2024/"},
      {root + "/album 2024/raw.jpg", "", root + "/album 2024/raw.jpg/"},
      {root + "/album 2024/img 1.jpg", "img 1.jpg", root + "/album 2024/"},
  };
  // One sandbox serves all rows, as each stores both values. For a folder the last file must be
  // stored as empty, or the first row would read "unset".
  for (const Case& c : cases) {
    modStartup::TakeCommandLine(c.line);
    EXPECT_EQ(GetRegistry("Main", "Last File", "unset", "String").toString(), c.lastFile) << c.line.toStdString();
    EXPECT_EQ(GetRegistry("Main", "Directory", "unset", "String").toString(), c.directory) << c.line.toStdString();
  }
}

TEST(CommandLine, ArgumentsJoinIntoOnePath) {
  // A path with a blank, passed without quotes, arrives as two arguments and is joined again with
  // one blank.
  EXPECT_EQ(modStartup::JoinArguments({"/photos/img", "1.jpg"}), "/photos/img 1.jpg");
}

TEST(Startup, MainPurgesTakesCommandLineAndWritesAboutValues) {
  Sandbox s;
  QDir(s.env.Root()).mkpath("album dir");
  QString dir = s.env.Root() + "/album dir/";
  SetAppPathForTesting(s.env.Root());
  // Only the folder exists, not the picture; its name is still taken as the last file.
  modStartup::Main("\"" + dir + "img 1.jpg\"");
  EXPECT_TRUE(s.ui.messages.empty()) << "first run: no purge message";
  EXPECT_EQ(GetRegistry("Registration", "Version", "", "String"), QVariant("9"));
  EXPECT_EQ(GetRegistry("Main", "Last File", "", "String"), QVariant("img 1.jpg"));
  EXPECT_EQ(GetRegistry("Main", "Directory", "", "String"), QVariant(dir));
  EXPECT_EQ(GetRegistry("About", "Version", "", "String"), QVariant("v2-1-04"));
  EXPECT_FALSE(GetRegistry("About", "Email", "", "String").toString().isEmpty());
  EXPECT_FALSE(GetRegistry("About", "Web Page", "", "String").toString().isEmpty());
  EXPECT_EQ(CurrentDirectory, dir);
  EXPECT_TRUE(WindowsDirectory.endsWith('/'));
  EXPECT_TRUE(QDir(WindowsDirectory).exists());
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
  for (QWidget* w : QApplication::topLevelWidgets()) w->close();
  // The path set above belongs to this test's sandbox, so it is cleared before later tests can use
  // it.
  SetAppPathForTesting(QString());
}

TEST(Startup, MissingDirectoryFallsBackToTheProgramsDirectory) {
  Sandbox s;
  SetAppPathForTesting(s.env.Root());
  SetRegistry("Registration", "Version", 9);
  SetRegistry("Main", "Directory", "/no/such/folder/");
  // GetDirs takes the stored folder as it is, even a missing one; the replacement comes only with
  // FindGoodStartupDir, which must therefore run after it.
  modStartup::GetDirs();
  EXPECT_EQ(CurrentDirectory, "/no/such/folder/");
  modStartup::FindGoodStartupDir();
  EXPECT_EQ(CurrentDirectory, s.env.Root() + "/");
  EXPECT_TRUE(s.ui.messages.empty());
  SetAppPathForTesting(QString());
}

}  // namespace
