// The main of the tests that need a real X server: run through with-x-server.sh, which starts Xvfb
// and openbox. The program uses the X11 platform whatever the suite's default is, waits for the
// window manager, and keeps its settings in a private folder.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "X11Session.h"
#include "platform/ui/Application.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    fprintf(stderr, "These tests need an X server: run them through tests/x11/with-x-server.sh\n");
    return 1;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
  qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data"));
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path()));
  ui::Application app(argc, argv);
  if (!x11_testing::WaitForWindowManager(x11_testing::kPatienceMs)) {
    fprintf(stderr, "No window manager came up on %s\n", qgetenv("DISPLAY").constData());
    return 1;
  }
  return RUN_ALL_TESTS();
}
