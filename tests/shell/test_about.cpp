/*
 * Checks the two ways of showing frmAbout. Entry(true) shows a splash and returns at once, so the
 * test can add dots and then call Unload itself; Entry(false) shows a modal box and returns when
 * the user has closed it, so its checks run from a timer. Both ways read the version and the web
 * page from the settings and leave the main window enabled at the end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "Fakes.h"
#include "platform/ui/LinkLabel.h"
#include "platform/ui/Pointer.h"
#include "shell/frmAbout.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "support/Patience.h"

using namespace testing_support;
using MainWindow = testing_support::FakeMainWindow;

namespace {

// TearDown unloads the form even when a failed ASSERT has left a test early, so the next test
// starts without one; Unload therefore has to cope with a form that is already gone.
class AboutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRegistry("About", "Version", "v2-1-04");
    SetRegistry("About", "Web Page", "https://www.example.com/lumora/");
  }
  void TearDown() override {
    frmAbout::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui::SetScreenMousePointer(ui::vbDefault);
  }
  Sandbox sb;
};

TEST_F(AboutTest, SplashShowsTheTitleGrowingByADotPerStageAboveEverything) {
  MainWindow main;
  main.window.setEnabled(false);  // start-up shows the main window disabled
  frmAbout::Entry(true);
  frmAbout* f = frmAbout::Form();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(frmAbout::IsVisible());
  EXPECT_FALSE(f->isModal());
  EXPECT_TRUE(f->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(f->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_FALSE(f->cmdOK->isVisible());
  EXPECT_EQ(f->lblVersion->text(), "v2-1-04");
  EXPECT_EQ(f->urlWebPage->Address, "https://www.example.com/lumora/");
  EXPECT_EQ(f->urlWebPage->text(), "Torvane Consulting, Inc.");
  QStringList seen;
  // The first sample is taken before a dot is added, so four calls give five texts.
  seen << f->lblStartupStatus->text();
  for (int stage = 0; stage < 4; ++stage) {
    frmAbout::AddStatusDot();
    seen << f->lblStartupStatus->text();
  }
  EXPECT_EQ(seen, (QStringList{"Lumora", "Lumora.", "Lumora..", "Lumora...", "Lumora...."}));
  // Measured at the longest text: a label narrower than its size hint would cut off the last dots.
  EXPECT_GE(f->lblStartupStatus->width(), f->lblStartupStatus->sizeHint().width());

  // The splash has no button: neither Esc nor Enter closes it.
  QTest::keyClick(f, Qt::Key_Escape);
  QTest::keyClick(f, Qt::Key_Return);
  EXPECT_TRUE(frmAbout::IsVisible());

  frmAbout::Unload();
  EXPECT_FALSE(frmAbout::IsVisible());
  EXPECT_EQ(frmAbout::Form(), nullptr);
  EXPECT_TRUE(main.window.isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return main.window.isActiveWindow(); }, testing_support::kPatienceMs));
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

TEST_F(AboutTest, OkEnterAndEscCloseTheBoxAndTheMainWindowComesBackWithTheFocus) {
  // A failure prints the way as its number: 0 for ClickOK, 1 for Enter, 2 for Esc.
  enum How { ClickOK, Enter, Esc };
  for (How how : {ClickOK, Enter, Esc}) {
    MainWindow main;
    main.window.setEnabled(false);
    ui::SetScreenMousePointer(ui::vbHourglass);  // the version command holds the hourglass
    bool seen = false;
    // Has to be queued before Entry, which blocks until the box closes; the timer then fires
    // inside the box's own event loop. If it did not fire, or found no box, seen would stay false
    // and the check after Entry would fail.
    QTimer::singleShot(0, [&] {
      frmAbout* f = frmAbout::Form();
      ASSERT_NE(f, nullptr);
      ASSERT_EQ(QApplication::activeModalWidget(), f);
      seen = true;
      EXPECT_TRUE(f->cmdOK->isVisible());
      EXPECT_EQ(f->cmdOK->text(), "OK");
      EXPECT_TRUE(frmAbout::IsVisible());
      EXPECT_TRUE(QTest::qWaitForWindowActive(f));
      // The box shows the normal pointer; the box is closed below whatever it shows.
      EXPECT_TRUE(QTest::qWaitFor([] { return ui::ScreenMousePointer() == ui::vbDefault; }, testing_support::kPatienceMs))
          << "pointer " << int(ui::ScreenMousePointer());
      switch (how) {
        case ClickOK: QTest::mouseClick(f->cmdOK, Qt::LeftButton); break;
        case Enter: QTest::keyClick(f, Qt::Key_Return); break;
        case Esc: QTest::keyClick(f, Qt::Key_Escape); break;
      }
    });
    frmAbout::Entry(false);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(frmAbout::IsVisible()) << how;
    EXPECT_TRUE(main.window.isEnabled()) << how;
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.window.isActiveWindow(); }, testing_support::kPatienceMs));
    // Clears the closed form's pending deletion before the next way opens a box.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

TEST_F(AboutTest, EveryShowingReadsTheSettingsAgainAndMissingValuesShowEmpty) {
  frmAbout::Entry(true);
  EXPECT_EQ(frmAbout::Form()->lblVersion->text(), "v2-1-04");
  frmAbout::Unload();
  // Replaces the settings that SetUp filled with an empty set. A form that kept the values of its
  // first showing would still give v2-1-04 below.
  TestEnvironment empty;
  frmAbout::Entry(true);
  EXPECT_EQ(frmAbout::Form()->lblVersion->text(), "");
  EXPECT_EQ(frmAbout::Form()->urlWebPage->Address, "");
  // No main window yet: unloading has nothing to give back and reports nothing.
  frmAbout::Unload();
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

}  // namespace
