// The main window closed through the window manager while a load of it runs: start-up's first
// load (before the event loop, outside every handler), a grid of thumbnails loaded from a click
// of the list, and the editor's load. The close waits for the load, which it cancels, and is
// carried out once the load has returned; the program ends cleanly. Built with the address
// sanitizer, a window or view destroyed under its load ends the test with its report.
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "RealInput.h"
#include "X11Session.h"
#include "browser/BrowserFixture.h"
#include "browser/modViewsMainView.h"
#include "platform/ImagingFixtures.h"
#include "platform/imaging/ImageView.h"
#include "platform/ui/Application.h"
#include "shell/frmProgress.h"
#include "viewedit/frmEdit.h"

using namespace x11_testing;

namespace {

class CloseDuringLoadDesktop : public browser_testing::MainWindowTest {
 protected:
  QPointer<frmLumora> main;
  // Set by the program's end, with whether a load was still running then.
  bool ended = false;
  bool endedInLoad = false;

  void SetUp() override {
    MainWindowTest::SetUp();
    frmLumora::SetEndProgram([this] {
      ended = true;
      endedInLoad = modViews::IsLayoutBusy();
    });
  }

  void TearDown() override {
    if (frmEdit::Form()) frmEdit::Form()->close();
    MainWindowTest::TearDown();
  }

  QString WriteLarge(const QString& name) {
    const QString path = Dir() + name;
    EXPECT_TRUE(fixtures::WriteBytes(path, fixtures::MakeJpeg(2400, 1800)));
    return path;
  }

  // The window manager is asked to close the main window once it is on the screen, and the
  // program's events run until the close has reached the window: it either waits for the load
  // or (as it did before) was carried out at once.
  bool CloseMainNow() {
    if (!main || !WaitForFramed(main)) return false;
    AskWindowManagerToClose(main);
    return QTest::qWaitFor([this] { return !main || ui::CloseWaiting(main) || !main->isVisible(); }, kPatienceMs);
  }

  // The close is carried out once the load has returned, and the program ends.
  void ExpectEndedAfterTheLoad() {
    EXPECT_TRUE(QTest::qWaitFor([this] { return !main; }, kPatienceMs)) << "the main window never went";
    EXPECT_TRUE(ended) << "the program did not end";
    EXPECT_FALSE(endedInLoad) << "the close was carried out inside the load";
    EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
  }
};

TEST_F(CloseDuringLoadDesktop, StartUpsFirstLoad) {
  const QString path = WriteLarge("large.jpg");
  main = frmLumora::Form();
  // At the load's first progress past its start the window manager closes the window.
  bool asked = false, arrived = false;
  QObject::connect(
      main->ImgXMain, &imaging::ImageView::Progress, main,
      [&](int percent, const QString&, bool&) {
        if (asked || percent == 0 || percent == 100) return;
        asked = true;
        arrived = CloseMainNow();
      },
      Qt::DirectConnection);
  modStartup::Main(path);
  EXPECT_TRUE(asked) << "the load reported no progress";
  EXPECT_TRUE(arrived) << "the close never reached the window";
  ASSERT_TRUE(main) << "the main window was destroyed inside start-up";
  EXPECT_FALSE(ended) << "the program ended inside start-up";
  EXPECT_FALSE(ImageLoaded) << "the close did not cancel the load";
  // The program's event loop, as main() runs it after start-up.
  ExpectEndedAfterTheLoad();
}

TEST_F(CloseDuringLoadDesktop, AGridOfThumbnailsLoadedFromAClick) {
  for (int i = 1; i <= 8; ++i) WriteLarge(QStringLiteral("large_%1.jpg").arg(i));
  main = Open();
  ASSERT_TRUE(WaitForFramed(main));
  ASSERT_TRUE(QTest::qWaitFor([] { return !modViews::IsLayoutBusy(); }, kPatienceMs));
  // The first pass of events inside the grid's load (its progress window is up) closes the window.
  bool asked = false, arrived = false;
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (asked || !modViews::IsLayoutBusy() || !frmProgress::Owner()) return;
    asked = true;
    watch.stop();
    arrived = CloseMainNow();
  });
  watch.start();
  // The click on the list that selects every file, handled by the main window in the event loop.
  QMetaObject::invokeMethod(
      main,
      [this] {
        main->lstFiles_MouseDown();
        for (int r = 0; r < main->lstFiles->ListCount(); ++r) main->lstFiles->SetSelected(r, true);
        main->lstFiles_MouseUp();
      },
      Qt::QueuedConnection);
  ASSERT_TRUE(QTest::qWaitFor([&] { return asked && !modViews::IsLayoutBusy(); }, kPatienceMs))
      << (asked ? "the grid's load never ended" : "the grid's load never let events run");
  EXPECT_TRUE(arrived) << "the close never reached the window";
  ExpectEndedAfterTheLoad();
}

TEST_F(CloseDuringLoadDesktop, TheEditorsLoad) {
  const QString path = WriteLarge("large.jpg");
  main = Open();
  ASSERT_TRUE(WaitForFramed(main));
  ASSERT_TRUE(QTest::qWaitFor([] { return !modViews::IsLayoutBusy(); }, kPatienceMs));
  QPointer<frmEdit> editor;
  // The window manager's close is asked for as the editor starts loading the file, from a command
  // of the main window in the event loop; the program takes it while the editor is up.
  bool asked = false, loaded = false;
  QMetaObject::invokeMethod(
      main,
      [&] {
        asked = true;
        AskWindowManagerToClose(main);
        frmEdit::Entry(path, nullptr);
        editor = frmEdit::Form();
        loaded = editor && !editor->ImgXEdit->IsEmpty();
      },
      Qt::QueuedConnection);
  ASSERT_TRUE(QTest::qWaitFor([&] { return asked; }, kPatienceMs));
  EXPECT_TRUE(loaded) << "the editor did not open with the picture";
  // A fresh load has no edits to save: the editor closes with the main window, without a question.
  ExpectEndedAfterTheLoad();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !editor; }, kPatienceMs)) << "the editor stayed";
  EXPECT_TRUE(s.ui.messages.empty()) << "asked: " << s.ui.MessageTexts().join(" | ").toStdString();
}

}  // namespace
