// Objects let go a slice at a time between passes of events: in order, never all in one pass
// when each takes long, never while an event is being delivered to them.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "platform/ui/SliceDeleter.h"

namespace {

// Notes its number (and the pass of events it went in) when deleted; can be made slow to delete.
class Noted : public QWidget {
 public:
  Noted(std::vector<int>* log, int id, QWidget* parent = nullptr, int deleteMs = 0, const int* pass = nullptr,
        std::vector<int>* passes = nullptr)
      : QWidget(parent), log_(log), id_(id), deleteMs_(deleteMs), pass_(pass), passes_(passes) {}
  ~Noted() override {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < deleteMs_) {
    }
    log_->push_back(id_);
    if (pass_ && passes_) passes_->push_back(*pass_);
  }

 private:
  std::vector<int>* log_;
  int id_;
  int deleteMs_;
  const int* pass_;
  std::vector<int>* passes_;
};

bool AllGone() {
  return QTest::qWaitFor([] { return ui::ObjectsWaitingToGo() == 0; }, 60000);
}

TEST(SliceDeleter, ObjectsGoInTheOrderHandedOverOnlyOnceEventsRun) {
  std::vector<int> log;
  for (int i = 0; i < 5; ++i) ui::DeleteInSlices(new Noted(&log, i));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(ui::ObjectsWaitingToGo(), 5);
  ASSERT_TRUE(AllGone());
  EXPECT_EQ(log, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(SliceDeleter, ObjectsSlowerThanASliceGoOneInEachPassOfEvents) {
  // A timer of no interval, as the deleter's, counts the passes of events; each object notes the
  // pass it is deleted in. One that takes longer than a slice leaves the rest for later passes.
  int pass = 0;
  QTimer passes;
  passes.setInterval(0);
  QObject::connect(&passes, &QTimer::timeout, [&] { ++pass; });
  passes.start();
  std::vector<int> log, deletedIn;
  for (int i = 0; i < 4; ++i) ui::DeleteInSlices(new Noted(&log, i, nullptr, int(ui::kSliceMs) + 1, &pass, &deletedIn));
  ASSERT_TRUE(AllGone());
  ASSERT_EQ(deletedIn.size(), 4u);
  for (size_t i = 1; i < deletedIn.size(); ++i) EXPECT_LT(deletedIn[i - 1], deletedIn[i]) << i;
}

TEST(SliceDeleter, OneDeletedByItsParentOrHandedOverTwiceIsDeletedOnce) {
  std::vector<int> log;
  auto* parent = new QWidget;
  ui::DeleteInSlices(new Noted(&log, 1, parent));
  auto* twice = new Noted(&log, 2);
  ui::DeleteInSlices(twice);
  ui::DeleteInSlices(twice);
  delete parent;
  EXPECT_EQ(log, std::vector<int>{1});
  EXPECT_EQ(ui::ObjectsWaitingToGo(), 1);
  ASSERT_TRUE(AllGone());
  EXPECT_EQ(log, (std::vector<int>{1, 2}));
}

// What an event handler of the object does after handing it over: its handler goes on and runs
// events for a while (a question, a long command), as the receiver itself or as its child.
struct HeldCase {
  const char* name;
  bool eventToChild;
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class HeldWhileReceiving : public ::testing::TestWithParam<HeldCase> {};

TEST_P(HeldWhileReceiving, AnObjectWhoseHandlerRunsIsKeptUntilTheHandlerReturns) {
  std::vector<int> log;
  auto* view = new Noted(&log, 1);
  auto* button = new QPushButton(QStringLiteral("Go"), view);
  QPointer<QWidget> alive(view);
  bool aliveAtTheEnd = false, othersWent = false;
  QObject::connect(button, &QPushButton::clicked, [&] {
    ui::DeleteInSlices(view);
    ui::DeleteInSlices(new Noted(&log, 2));
    // Events run inside the handler until the other object is gone: slices ran meanwhile.
    othersWent = QTest::qWaitFor([&] { return log.size() == 1 && log[0] == 2; }, 60000);
    aliveAtTheEnd = !alive.isNull();
  });
  // An event delivered to the receiver, whose filter clicks the button: the click's handler runs
  // inside that delivery.
  QWidget* receiver = GetParam().eventToChild ? static_cast<QWidget*>(button) : view;
  struct Relay : QObject {
    QPushButton* button = nullptr;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::User) button->click();
      return false;
    }
  };
  auto* relay = new Relay;
  relay->button = button;
  relay->setParent(receiver);
  receiver->installEventFilter(relay);
  QCoreApplication::postEvent(receiver, new QEvent(QEvent::User));
  ASSERT_TRUE(QTest::qWaitFor([&] { return othersWent; }, 60000));
  EXPECT_TRUE(aliveAtTheEnd);
  ASSERT_TRUE(AllGone());
  EXPECT_TRUE(alive.isNull());
  EXPECT_EQ(log, (std::vector<int>{2, 1}));
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldWhileReceiving,
                         ::testing::Values(HeldCase{"EventToTheObject", false}, HeldCase{"EventToItsChild", true}),
                         [](const ::testing::TestParamInfo<HeldCase>& i) { return std::string(i.param.name); });

}  // namespace
