// The EXIF list's opening in steps: the window is on the screen before its list is made and takes
// no input until the opening has ended; a close during the opening ends it with the list, and an
// Esc in its build leaves the list whole and in name order.
#include <QCloseEvent>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <vector>

#include "ListFixture.h"
#include "shell/EventStep.h"
#include "shell/frmProgress.h"
#include "support/EveryPass.h"
#include "support/HeldWorkers.h"
#include "support/Patience.h"

using namespace list_tests;

namespace {

using testing_support::EveryPass;

TEST_F(ListTest, TheWindowIsShownBeforeItsListAndTakesNoInputUntilItHasOpened) {
  FourFiles();
  struct Look {
    bool enabled;
    int rows;
  };
  std::vector<Look> looks;  // the passes of events with the window on the screen
  {
    EveryPass watch([&] {
      if (frmList* f = frmList::Form(); f && f->isVisible()) looks.push_back({f->isEnabled(), f->sggList->RowCount()});
    });
    frmList::Entry();
  }
  ASSERT_NE(frmList::Form(), nullptr);
  ASSERT_FALSE(looks.empty());
  EXPECT_EQ(looks.front().rows, 0) << "events ran with the window shown before its list was made";
  for (size_t i = 0; i < looks.size(); ++i) EXPECT_FALSE(looks[i].enabled) << "pass " << i;
  EXPECT_TRUE(frmList::Form()->isEnabled());
  EXPECT_EQ(ColumnTexts("Name"), (QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
  EXPECT_EQ(ColumnTexts("Make"), (QStringList{"NIKON", "Canon", "Canon", ""}));
  EXPECT_EQ(Status("TotalFiles"), "4 file(s)  ");
  EXPECT_EQ(Status("Status"), "List complete  ");
}

// The window manager's close box, as soon as the window is on the screen: the close waits for the
// opening, which ends with the list; the window goes without its build, and the main window is
// given back.
TEST_F(ListTest, ACloseWhileTheListIsMadeEndsTheOpeningWithoutABuild) {
  FourFiles();
  bool sent = false, sentBeforeTheList = false, buildShown = false;
  {
    EveryPass watch([&] {
      frmList* f = frmList::Form();
      if (frmProgress::Form()) buildShown = true;
      if (sent || !f || !f->isVisible()) return;
      sent = true;
      sentBeforeTheList = f->staStatus->Panel("TotalFiles")->Text().isEmpty();
      QCoreApplication::postEvent(f->windowHandle(), new QCloseEvent);
    });
    frmList::Entry();
    // Carried out in a pass of its own once the opening has returned.
    EXPECT_TRUE(QTest::qWaitFor([] { return frmList::Form() == nullptr; }, testing_support::kPatienceMs));
  }
  ASSERT_TRUE(sent);
  EXPECT_TRUE(sentBeforeTheList);
  EXPECT_FALSE(buildShown) << "no build is made for a window closed while its list was made";
  EXPECT_EQ(frmList::Form(), nullptr);
  EXPECT_TRUE(main.window.isEnabled());
  EXPECT_EQ(main.status.value(main.status.size() - 1), "List exited  ");
  EXPECT_EQ(frmProgress::Form(), nullptr);
}

// Esc in the progress window of the opening's build (the files slow to read) cancels the build;
// the list made before it stays whole and in name order, and the window takes input.
TEST_F(ListTest, EscDuringTheOpeningsBuildLeavesTheListWholeAndInOrder) {
  FourFiles();
  testing_support::HeldWorkers held;
  testing_support::EscWhileHeld esc(held);
  frmList::Entry();
  ASSERT_NE(frmList::Form(), nullptr);
  EXPECT_TRUE(esc.escPosted);
  EXPECT_TRUE(esc.releasedAfterCancel);
  EXPECT_EQ(ColumnTexts("Name"), (QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
  EXPECT_EQ(Status("TotalFiles"), "4 file(s)  ");
  EXPECT_EQ(Status("Status"), "List cancelled  ");
  EXPECT_TRUE(frmList::Form()->isEnabled());
  EXPECT_EQ(frmProgress::Form(), nullptr);
}

}  // namespace
