#pragma once
// The main window under test: a private settings store and program directory, a folder of
// small JPEG files made here (sizes and modified times set by the test), and the window loaded
// and set up the way start-up does it, or started by the real start-up.

#include <turbojpeg.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "browser/frmLumora.h"
#include "browser/modViews.h"
#include "shell/RuntimeError.h"
#include "shell/clsTooltip.h"
#include "shell/frmAbout.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "shell/modStartup.h"
#include "support/Fakes.h"
#include "support/JpegFixtures.h"
#include "viewedit/frmEdit.h"

namespace browser_testing {

// A small real JPEG (so that anything that checks the file finds an image), padded after its
// end marker to the wanted length in bytes.
inline QByteArray Jpeg(qint64 totalBytes = 0) {
  const int w = 16, h = 16;
  std::vector<unsigned char> px(size_t(w) * h * 3);
  for (size_t i = 0; i < px.size(); ++i) px[i] = (unsigned char)(i * 7);
  QByteArray data = testing_support::EncodeJpeg(px, w, h, TJPF_RGB, TJSAMP_420, 80);
  if (totalBytes > data.size()) data.append(QByteArray(totalBytes - data.size(), '\0'));
  return data;
}

using testing_support::LocalTime;
using testing_support::SetModified;

class MainWindowTest : public ::testing::Test {
 protected:
  testing_support::Sandbox s;
  QTemporaryDir photos;

  void SetUp() override {
    SetAppPathForTesting(s.env.Root());
    frmLumora::SetEndProgram([] {});
    modRegistry::SetRegistry("Registration", "Version", 9);
  }

  void TearDown() override {
    CloseMain();
    SetAppPathForTesting(QString());
    frmLumora::SetEndProgram(nullptr);
    RemoveFilesByBytes(photos.path());
  }

  // Names that are not UTF-8 cannot be removed through Qt's names, which would leave the
  // temporary folder behind: what the folder holds goes by the bytes the system lists.
  static void RemoveFilesByBytes(const QString& dir) { RemoveContentsByBytes(QFile::encodeName(dir)); }
  static void RemoveContentsByBytes(const QByteArray& dir) {
    const QByteArray folder = dir + "/";
    DIR* d = ::opendir(folder.constData());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
      const QByteArray name(e->d_name);
      if (name == "." || name == "..") continue;
      const QByteArray path = folder + name;
      if (::unlink(path.constData()) != 0) {
        RemoveContentsByBytes(path);
        ::rmdir(path.constData());
      }
    }
    ::closedir(d);
  }

  // The photo folder, qualified.
  QString Dir() const { return photos.path() + "/"; }

  QString Write(const QString& name, qint64 bytes = 0, time_t modified = 0) {
    EXPECT_TRUE(testing_support::WriteFile(Dir() + name, Jpeg(bytes))) << name.toStdString();
    if (modified) SetModified(Dir() + name, modified);
    return Dir() + name;
  }

  // count files "img_001.jpg".. with increasing modified times.
  QStringList WriteMany(int count) {
    QStringList names;
    time_t base = LocalTime(2024, 5, 1, 12, 0, 0);
    for (int i = 1; i <= count; ++i) {
      QString n = QStringLiteral("img_%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
      Write(n, 0, base + i);
      names << n;
    }
    return names;
  }

  // The window loaded and set up as start-up sets it up, listing Dir(), without the splash.
  frmLumora* Window() {
    frmLumora* f = frmLumora::Form();
    if (f->tolTop->Count() == 0) {
      modStartup::SetToolBar();
      modStartup::SetImgX();
      if (!SharedTooltip) SharedTooltip = new clsTooltip;
      modViews::SetMainStatus();
    }
    return f;
  }

  // Lists Dir() the way Open does, and leaves the window shown and activated.
  frmLumora* Open() {
    frmLumora* f = Window();
    CurrentDirectory = Dir();
    f->show();
    modViews::RefreshDirectory(true, false);
    f->Form_Activate();
    return f;
  }

  void Select(std::initializer_list<int> rows) {
    frmLumora* f = frmLumora::Form();
    for (int r = 0; r < f->lstFiles->ListCount(); ++r) f->lstFiles->SetSelected(r, false);
    for (int r : rows) f->lstFiles->SetSelected(r, true);
  }

  // A click on the list that selects the rows: the press, the new selection, the release.
  void ClickList(std::initializer_list<int> rows) {
    frmLumora* f = frmLumora::Form();
    f->lstFiles_MouseDown();
    Select(rows);
    f->lstFiles_MouseUp();
  }

  QStringList Listed() const {
    QStringList out;
    frmLumora* f = frmLumora::Loaded();
    for (int i = 0; f && i < f->lstFiles->ListCount(); ++i) out << f->lstFiles->List(i);
    return out;
  }

  QStringList SelectedNames() const {
    QStringList out;
    for (int i = 1; i < SelectedFiles.size(); ++i) out << SelectedFiles[i].FileName;
    return out;
  }

  QString StatusText() const {
    frmLumora* f = frmLumora::Loaded();
    if (!f || !f->staStatus->HasPanel("Status")) return QString();
    return f->staStatus->Panel("Status")->Text();
  }

  QString Panel(const char* key) const {
    frmLumora* f = frmLumora::Loaded();
    if (!f || !f->staStatus->HasPanel(key)) return QStringLiteral("<absent>");
    return f->staStatus->Panel(key)->Text();
  }

  void CloseMain() {
    frmAbout::Unload();
    if (frmLumora::Loaded()) frmLumora::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

// The main window with the editor over it: the end of the program is recorded in `ended`, and an
// editor still open at the end is closed without its question and deleted before the window.
class MainWithEditorTest : public MainWindowTest {
 protected:
  bool ended = false;

  void SetUp() override {
    MainWindowTest::SetUp();
    frmLumora::SetEndProgram([this] { ended = true; });
  }

  void TearDown() override {
    if (frmEdit::Form()) {
      modRegistry::SetRegistry("Save", "Exit Confirm", 0);
      frmEdit::Unload();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MainWindowTest::TearDown();
  }
};

}  // namespace browser_testing
