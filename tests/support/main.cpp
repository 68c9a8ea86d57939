// The test programs' main: a QApplication on the offscreen platform, so window tests drive real
// widgets, and a private settings folder so no test ever touches the user's store.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/ui/Application.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
  qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data"));
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path()));
  ui::Application app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
