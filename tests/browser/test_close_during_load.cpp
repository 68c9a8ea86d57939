// The main window closed while a load of it runs: a picture loaded through its progress reports
// (start-up's first load, outside every handler, and a load from a click of the list) and a grid
// of thumbnails (the loop's event step), closed by the window system (the window manager's close
// box) or by the Exit command handled in one of the load's passes of events. The close cancels
// the load, and the program ends once the load has returned, never inside it. Built with the
// address sanitizer, the window or a view of it destroyed under the load is its report.
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

#include "BrowserFixture.h"
#include "browser/modViewsMainView.h"
#include "platform/ImagingFixtures.h"
#include "platform/ui/Application.h"
#include "support/Patience.h"

namespace {

using browser_testing::MainWindowTest;

struct CloseCase {
  const char* name;
  std::function<void(frmLumora*)> ask;
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

struct LoadCase {
  const char* name;
  int files;     // the large files selected: one loads the picture, more a grid
  bool startUp;  // loaded by start-up, else by a click of the list in the event loop
};
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

const CloseCase kCloses[] = {
    {"WindowSystem", [](frmLumora* f) { QCoreApplication::postEvent(f->windowHandle(), new QCloseEvent); }},
    {"ExitCommand", [](frmLumora* f) { QMetaObject::invokeMethod(f->mnuFileExit, &QAction::trigger, Qt::QueuedConnection); }},
};

const LoadCase kLoads[] = {{"StartUpPicture", 1, true}, {"ClickedPicture", 1, false}, {"ClickedGrid", 6, false}};

class CloseDuringLoad : public MainWindowTest, public ::testing::WithParamInterface<std::tuple<CloseCase, LoadCase>> {
 protected:
  bool ended = false, endedInLoad = false;

  void SetUp() override {
    MainWindowTest::SetUp();
    frmLumora::SetEndProgram([this] {
      ended = true;
      endedInLoad = modViews::IsLayoutBusy();
    });
  }
};

TEST_P(CloseDuringLoad, TheCloseCancelsTheLoadAndEndsTheProgramAfterIt) {
  const CloseCase& close = std::get<0>(GetParam());
  const LoadCase& load = std::get<1>(GetParam());
  QStringList paths;
  for (int i = 1; i <= load.files; ++i) {
    paths << Dir() + QStringLiteral("large_%1.jpg").arg(i);
    ASSERT_TRUE(fixtures::WriteBytes(paths.last(), fixtures::MakeJpeg(2400, 1800)));
  }
  QPointer<frmLumora> main = frmLumora::Form();

  // At the load's first pass of events the close is asked for, and events run until it has
  // reached the window.
  bool asked = false, arrived = false;
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (asked || !main || !main->isVisible() || !modViews::IsLayoutBusy()) return;
    asked = true;
    watch.stop();
    close.ask(main);
    arrived = QTest::qWaitFor([&] { return !main || ui::CloseWaiting(main) || !main->isVisible() || ended; }, testing_support::kPatienceMs);
  });

  if (load.startUp) {
    watch.start();
    modStartup::Main(paths.first());
    ASSERT_TRUE(main) << "the main window was destroyed inside start-up";
    EXPECT_FALSE(ended) << "the program ended inside start-up";
  } else {
    // Listed outside every handler, as only start-up lists: nothing is closed during that.
    Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    watch.start();
    QMetaObject::invokeMethod(
        main,
        [&] {
          main->lstFiles_MouseDown();
          for (int r = 0; r < main->lstFiles->ListCount(); ++r) main->lstFiles->SetSelected(r, true);
          main->lstFiles_MouseUp();
        },
        Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked && !modViews::IsLayoutBusy(); }, testing_support::kPatienceMs));
  }
  EXPECT_TRUE(asked) << "the load let no events run";
  EXPECT_TRUE(arrived) << "the close never reached the window";
  EXPECT_FALSE(ImageLoaded) << "the close did not cancel the load";
  if (load.files > 1) {
    EXPECT_LT(ThumbnailCount, load.files);
  }
  // The close is carried out from the event loop, and the program ends.
  EXPECT_TRUE(QTest::qWaitFor([&] { return main.isNull(); }, testing_support::kPatienceMs)) << "the main window never went";
  EXPECT_TRUE(ended) << "the program did not end";
  EXPECT_FALSE(endedInLoad) << "the program ended inside the load";
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, CloseDuringLoad, ::testing::Combine(::testing::ValuesIn(kCloses), ::testing::ValuesIn(kLoads)),
                         [](const ::testing::TestParamInfo<CloseDuringLoad::ParamType>& i) {
                           return std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param).name;
                         });

}  // namespace
