// A window destroyed from inside one of its own handlers: it waits until every event delivery
// on the stack has returned, whatever the handler does after asking (runs the pending events,
// flushes Qt's deferred deletions, runs a loop of its own).
#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "platform/ui/Application.h"
#include "support/Patience.h"

namespace {

// What a handler does once it has asked for its window's destruction.
struct AfterCase {
  const char* name;
  std::function<void()> run;
};

void PrintTo(const AfterCase& c, std::ostream* os) { *os << c.name; }

class DestroyedWhenIdle : public ::testing::TestWithParam<AfterCase> {};

TEST_P(DestroyedWhenIdle, AWindowOutlivesTheHandlerThatUnloadedIt) {
  ASSERT_NE(qobject_cast<ui::Application*>(QCoreApplication::instance()), nullptr);
  auto* window = new QWidget;
  auto* button = new QPushButton("Close", window);
  QPointer<QWidget> alive(window);
  bool aliveAfter = false, waiting = false;
  int depth = 0;
  QObject::connect(button, &QPushButton::clicked, button, [&] {
    depth = ui::DeliveryDepth();
    window->hide();
    ui::DestroyWhenIdle(window);
    ui::DestroyWhenIdle(window);  // twice is once
    waiting = ui::AwaitingDestruction(window);
    GetParam().run();
    aliveAfter = !alive.isNull();
  });
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_GT(depth, 0) << "the click came through the application";
  EXPECT_TRUE(waiting);
  EXPECT_TRUE(aliveAfter) << "destroyed under its own handler";
  // Back in the event loop, it goes.
  EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, testing_support::kPatienceMs));
  EXPECT_EQ(ui::DeliveryDepth(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, DestroyedWhenIdle,
    ::testing::Values(AfterCase{"RunsPendingEvents", [] { QCoreApplication::processEvents(); }},
                      AfterCase{"FlushesDeferredDeletions",
                                [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }},
                      AfterCase{"RunsALoopOfItsOwn",
                                [] {
                                  QEventLoop loop;
                                  QTimer::singleShot(0, &loop, &QEventLoop::quit);
                                  loop.exec();
                                  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                                }},
                      AfterCase{"NothingMore", [] {}}),
    [](const ::testing::TestParamInfo<AfterCase>& i) { return std::string(i.param.name); });

TEST(DestroyWhenIdleOutsideEvents, AskedOutsideEveryDeliveryItGoesWithTheDeferredDeletions) {
  QPointer<QObject> o(new QObject);
  EXPECT_EQ(ui::DeliveryDepth(), 0);
  ui::DestroyWhenIdle(o);
  EXPECT_FALSE(o.isNull());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(o.isNull());
  ui::DestroyWhenIdle(nullptr);  // nothing to do
}

}  // namespace
