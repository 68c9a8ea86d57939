// The rename window's opening in steps: the window is on the screen before its list is made and
// takes no input until the opening has ended; a close during the opening ends it with the list,
// and an Esc in its proposal leaves the list whole and in name order.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <vector>

#include "rename/RenameFixture.h"
#include "shell/EventStep.h"
#include "support/EveryPass.h"
#include "support/HeldWorkers.h"
#include "support/Patience.h"

using namespace rename_testing;

namespace {

using testing_support::EveryPass;

TEST_F(RenameWindowTest, TheWindowIsShownBeforeItsListAndTakesNoInputUntilItHasOpened) {
  WritePhoto("c.jpg", "2021:01:03 10:00:00");
  WritePhoto("a.jpg", "2021:01:01 10:00:00");
  WritePhoto("b.jpg", "2021:01:02 10:00:00");
  struct Look {
    bool enabled;
    int rows;
  };
  std::vector<Look> looks;  // the passes of events with the window on the screen
  frmLumora* main = Open();
  main->mnuSelectAll_Click();
  frmRename* r = nullptr;
  {
    EveryPass watch([&] {
      if (frmRename* f = frmRename::Form(); f && f->isVisible()) looks.push_back({f->isEnabled(), f->sggRename->RowCount()});
    });
    main->mnuRename_Click();
    r = frmRename::Form();
  }
  ASSERT_NE(r, nullptr);
  ASSERT_FALSE(looks.empty());
  EXPECT_EQ(looks.front().rows, 0) << "events ran with the window shown before its list was made";
  for (size_t i = 0; i < looks.size(); ++i) EXPECT_FALSE(looks[i].enabled) << "pass " << i;
  EXPECT_TRUE(r->isEnabled());
  EXPECT_EQ(Column(r->sggRename, "Files To Rename"), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
  EXPECT_EQ(Column(r->sggRename, "Proposed Filenames"),
            (QStringList{"2021-01-01_1000A_001.jpg", "2021-01-02_1000A_002.jpg", "2021-01-03_1000A_003.jpg"}));
  EXPECT_EQ(r->staStatus->Panel("TotalFiles")->Text(), "3 file(s)  ");
  EXPECT_EQ(RenameStatus(r), "Proposed filename(s) complete  ");
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

// The window manager's close box, as soon as the window is on the screen: the close waits for
// the opening, which ends with the list; the window goes without a proposal made, and the main
// window is given back.
TEST_F(RenameWindowTest, ACloseWhileTheListIsMadeEndsTheOpeningWithoutAProposal) {
  // More than ten files: a proposal lets events run (with its progress shown) after its tenth row.
  for (int i = 12; i >= 1; --i) WritePhoto(QStringLiteral("f%1.jpg").arg(i, 2, 10, QLatin1Char('0')), "2021:01:01 10:00:00");
  frmLumora* main = Open();
  main->mnuSelectAll_Click();
  bool sent = false, sentBeforeTheList = false, proposalShown = false;
  {
    EveryPass watch([&] {
      frmRename* f = frmRename::Form();
      if (frmProgress::Form()) proposalShown = true;
      if (sent || !f || !f->isVisible()) return;
      sent = true;
      sentBeforeTheList = f->staStatus->Panel("TotalFiles")->Text().isEmpty();
      QCoreApplication::postEvent(f->windowHandle(), new QCloseEvent);
    });
    main->mnuRename_Click();
    // Carried out in a pass of its own once the opening has returned.
    EXPECT_TRUE(QTest::qWaitFor([] { return frmRename::Form() == nullptr; }, testing_support::kPatienceMs));
  }
  ASSERT_TRUE(sent);
  EXPECT_TRUE(sentBeforeTheList);
  EXPECT_FALSE(proposalShown) << "no proposal is made for a window closed while its list was made";
  EXPECT_EQ(frmRename::Form(), nullptr);
  EXPECT_TRUE(main->isEnabled());
  EXPECT_EQ(StatusText(), "Rename exited  ");
  EXPECT_EQ(frmProgress::Form(), nullptr);
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

// Esc in the progress window of the opening's proposal (the files slow to read) cancels the
// proposal; the list made before it stays whole and in name order, and the window takes input.
TEST_F(RenameWindowTest, EscDuringTheOpeningsProposalLeavesTheListWholeAndInOrder) {
  for (const char* n : {"d.jpg", "b.jpg", "e.jpg", "a.jpg", "c.jpg"}) WritePhoto(n, "2021:01:01 10:00:00");
  frmLumora* main = Open();
  main->mnuSelectAll_Click();
  testing_support::HeldWorkers held;
  testing_support::EscWhileHeld esc(held);
  main->mnuRename_Click();
  frmRename* r = frmRename::Form();
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(esc.escPosted);
  EXPECT_TRUE(esc.releasedAfterCancel);
  EXPECT_EQ(Column(r->sggRename, "Files To Rename"), (QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}));
  EXPECT_EQ(r->staStatus->Panel("TotalFiles")->Text(), "5 file(s)  ");
  EXPECT_EQ(RenameStatus(r), "Proposed filename(s) cancelled  ");
  EXPECT_TRUE(r->isEnabled());
  EXPECT_EQ(frmProgress::Form(), nullptr);
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

}  // namespace
