/*
 * Resets the selection and cancel globals around each test, opens and closes the publish window,
 * and writes the files it works on. A test may fill the folder and the selection, then calls Open,
 * drives the form, and reads rows through Cell and settings through Stored. TearDown closes the
 * window while the sandbox, main window and folder members still exist.
 */
#pragma once
// The publish window under test: a private settings store, a folder of the test's own files as
// the browsed folder, the selection, and a stand-in main window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "TempDir.h"

#include "Fakes.h"
#include "platform/ImagingFixtures.h"
#include "platform/grid/SGGrid.h"
#include "publish/frmPublish.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"

namespace publish_testing {

using namespace testing_support;

inline QString Stored(const char* name) {
  return GetRegistry("Publish", QString::fromLatin1(name), QString("<none>"), "String").toString();
}

class PublishWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    CurrentDirectory = dir.path() + "/";
    SelectedFiles = {SelectedFile{}};
    CancelRequested = false;
  }
  void TearDown() override {
    Close();
    SelectedFiles.clear();
    CancelRequested = false;
  }
  frmPublish* Open() {
    frmPublish::Entry();
    frmPublish* f = frmPublish::Form();
    EXPECT_NE(f, nullptr) << sb.errors.reports.join("\n").toStdString();
    return f;
  }
  void Close() {
    frmPublish::Unload();
    // Runs the deferred deletion now, as no event loop does it here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void Select(const QStringList& names) {
    SelectedFiles = {SelectedFile{}};
    // Slot 0 stays a placeholder, so the first name gets number 1.
    for (const QString& n : names) SelectedFiles.push_back(SelectedFile{n, int16_t(SelectedFiles.size())});
  }
  QString Put(const QString& name, const QByteArray& data) {
    const QString path = dir.path() + "/" + name;
    EXPECT_TRUE(fixtures::WriteBytes(path, data));
    return path;
  }
  static grid::Cell Cell(frmPublish* f, int row, const char* key) {
    return f->sggPublish->CellByKey(f->sggPublish->Rows().Item(row).Id(), QString::fromLatin1(key));
  }

  Sandbox sb;
  FakeMainWindow main;
  testing_support::TempDir dir;
};

}  // namespace publish_testing
