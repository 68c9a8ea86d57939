// The main window closed while one of its own commands is still running (the user closes it
// while the command lets events run): the command goes on over a live window, and the window
// goes once every handler has returned.
#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "BrowserFixture.h"
#include "platform/ui/Application.h"
#include "support/Patience.h"

namespace {

using browser_testing::MainWindowTest;

TEST_F(MainWindowTest, ClosedInsideItsOwnCommandItOutlivesTheCommand) {
  Write("a.jpg");
  frmLumora* f = Open();
  QPointer<frmLumora> alive(f);
  auto* button = new QPushButton("Run", f);
  button->show();
  bool aliveAfter = false;
  int listed = -1;
  QObject::connect(button, &QPushButton::clicked, button, [&] {
    f->close();
    // What a command does after its progress step: the pending events, Qt's deferred deletions.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    aliveAfter = !alive.isNull();
    if (aliveAfter) listed = f->lstFiles->ListCount();
  });
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(aliveAfter) << "the window was destroyed under its own command";
  EXPECT_EQ(listed, 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, testing_support::kPatienceMs)) << "the closed window never went";
  EXPECT_EQ(frmLumora::Loaded(), nullptr);
}

// A window whose closing takes another window with it, as the editor takes its zoom and
// histogram windows.
class TakesPartner : public QWidget {
 public:
  QPointer<QWidget> partner;

 protected:
  void closeEvent(QCloseEvent* event) override {
    delete partner.data();
    QWidget::closeEvent(event);
  }
};

// The main window closes every other window as it goes. One of them closing may destroy others
// that were still to be closed: each is closed only while it still exists.
TEST_F(MainWindowTest, ClosingTheOtherWindowsCopesWithOnesThatTakeOthersWithThem) {
  Write("a.jpg");
  frmLumora* f = Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
  // Each takes the other: whichever the main window closes first, the second is gone by then.
  auto* first = new TakesPartner;
  auto* second = new TakesPartner;
  first->partner = second;
  second->partner = first;
  QPointer<QWidget> a(first), b(second);
  first->show();
  second->show();
  f->close();
  EXPECT_TRUE(QTest::qWaitFor([] { return frmLumora::Loaded() == nullptr; }, testing_support::kPatienceMs));
  EXPECT_TRUE(a.isNull() || b.isNull()) << "closing one did not take the other";
  delete a.data();
  delete b.data();
}

}  // namespace
