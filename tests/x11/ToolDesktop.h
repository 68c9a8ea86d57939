#pragma once
// Tool windows on the desktop: settings, dialogs and reports sandboxed, the masked-edit library
// registered in a private component registry (the print window's boxes are its controls), no
// printer queue, a stand-in main window, and a folder of small photos selected as the main
// window selects them.

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "maskedit/test_control_support.h"
#include "platform/ImagingFixtures.h"
#include "shell/modGlobals.h"
#include "support/Fakes.h"

namespace x11_testing {

template <class Param>
class ToolDesktopTest : public ::testing::TestWithParam<Param> {
 protected:
  // `files` photos "p_001.jpg".. in the current folder, all selected.
  void Prepare(int files) {
    ASSERT_EQ(velmira_test::ComponentRegistry::Register(velmira_test::LibraryPath()), component::S_OK);
    qputenv("CUPS_SERVER", QFile::encodeName(cups.path() + "/no-server.sock"));
    CurrentDirectory = photos.path() + "/";
    SelectedFiles = {SelectedFile{}};
    for (int i = 1; i <= files; ++i) {
      const QString name = QStringLiteral("p_%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
      ASSERT_TRUE(fixtures::WriteBytes(CurrentDirectory + name, fixtures::MakeJpeg(48, 32)));
      SelectedFiles.push_back(SelectedFile{name, int16_t(i)});
    }
  }
  void TearDown() override {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SelectedFiles.clear();
    qunsetenv("CUPS_SERVER");
  }

  testing_support::Sandbox sb;
  velmira_test::ComponentRegistry components;
  testing_support::FakeMainWindow main;
  QTemporaryDir photos;
  QTemporaryDir cups;
};

}  // namespace x11_testing
