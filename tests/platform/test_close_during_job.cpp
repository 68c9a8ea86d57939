// A window closed while a job of it runs (a handler of it, or work outside every handler such as
// start-up, that lets events run): the close comes through the window system (the window
// manager's close box) or from a command handled in one of the job's passes of events (Exit).
// The window and its views outlive the job whatever its passes do (run the pending events, flush
// Qt's deferred deletions, run a loop of their own); the job is asked to stop; the close is
// carried out once the job has returned. Built with the address sanitizer, a view destroyed
// under the job is its report.
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "platform/ui/Application.h"
#include "support/Patience.h"

namespace {

// A view with something of its own on the heap, that a job reads after each pass of events.
class View : public QWidget {
 public:
  explicit View(QWidget* parent) : QWidget(parent), data_(std::make_unique<int>(7)) {}
  int Read() const { return *data_; }

 private:
  std::unique_ptr<int> data_;
};

// A window that unloads the way the program's windows do: hidden at once, destroyed once idle.
class Window : public QWidget {
 public:
  Window() : view(new View(this)), exit(new QPushButton("Exit", this)) {}
  View* view;
  QPushButton* exit;
  int closes = 0;

 protected:
  void closeEvent(QCloseEvent* e) override {
    ++closes;
    e->accept();
    hide();
    ui::DestroyWhenIdle(this);
  }
};

// How the close reaches the window during the job.
struct CloseCase {
  const char* name;
  std::function<void(Window*)> ask;
};

// Where the job runs.
struct JobCase {
  const char* name;
  bool fromAnEvent;  // a handler of the window's; else outside every delivery, in a JobScope
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name; }

const CloseCase kCloses[] = {
    // What the window manager's close box comes as: the window system's close of the native window.
    {"WindowSystem", [](Window* w) { QCoreApplication::postEvent(w->windowHandle(), new QCloseEvent); }},
    // A command of the window, handled in a pass of the job, that closes it (Exit).
    {"ExitCommand",
     [](Window* w) {
       QObject::connect(w->exit, &QPushButton::clicked, w, [w] { w->close(); });
       QMetaObject::invokeMethod(w->exit, &QPushButton::click, Qt::QueuedConnection);
     }},
};

const JobCase kJobs[] = {{"FromAClick", true}, {"OutsideEveryHandler", false}};

class CloseDuringJob : public ::testing::TestWithParam<std::tuple<CloseCase, JobCase>> {};

TEST_P(CloseDuringJob, TheCloseStopsTheJobAndIsCarriedOutOnceItHasReturned) {
  const CloseCase& close = std::get<0>(GetParam());
  const JobCase& where = std::get<1>(GetParam());
  int cancels = 0;
  const std::function<void()> previous = ui::SetJobCancel([&] { ++cancels; });
  auto* window = new Window;
  QPointer<Window> alive(window);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

  // The job: passes of events of every kind, reading its view after each, until it is asked to stop.
  int passes = 0, reads = 0, closesInJob = 0;
  bool waited = false, visibleInJob = true;
  const auto job = [&] {
    close.ask(window);
    while (cancels == 0 && passes < 50) {
      ++passes;
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QEventLoop loop;
      QTimer::singleShot(0, &loop, &QEventLoop::quit);
      loop.exec();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      reads += window->view->Read();
    }
    waited = ui::CloseWaiting(window);
    visibleInJob = window->isVisible();
    closesInJob = window->closes;
  };
  if (where.fromAnEvent) {
    auto* start = new QPushButton("Start", window);
    QObject::connect(start, &QPushButton::clicked, start, job);
    start->show();
    QTest::mouseClick(start, Qt::LeftButton);
  } else {
    ui::JobScope scope(window);
    job();
  }

  EXPECT_EQ(cancels, 1) << "the job was not asked to stop";
  EXPECT_LT(passes, 50);
  EXPECT_EQ(reads, 7 * passes);
  EXPECT_TRUE(waited) << "the close did not wait for the job";
  EXPECT_TRUE(visibleInJob);
  EXPECT_EQ(closesInJob, 0) << "the window was closed inside its job";
  // Once the job has returned, the close is carried out, once, and the window goes.
  EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, testing_support::kPatienceMs)) << "the window never went";
  EXPECT_FALSE(ui::CloseWaiting(window));
  ui::SetJobCancel(previous);
}

INSTANTIATE_TEST_SUITE_P(Cases, CloseDuringJob, ::testing::Combine(::testing::ValuesIn(kCloses), ::testing::ValuesIn(kJobs)),
                         [](const ::testing::TestParamInfo<CloseDuringJob::ParamType>& i) {
                           return std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param).name;
                         });

// A handler that closes its own window, with no job of the window under it, closes it at once:
// the close is that handler's own doing, and stops nothing.
TEST(CloseDuringJobNot, AHandlersOwnCloseGoesAtOnce) {
  int cancels = 0;
  const std::function<void()> previous = ui::SetJobCancel([&] { ++cancels; });
  auto* window = new Window;
  QPointer<Window> alive(window);
  QObject::connect(window->exit, &QPushButton::clicked, window, [window] { window->close(); });
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QTest::mouseClick(window->exit, Qt::LeftButton);
  EXPECT_EQ(window->closes, 1);
  EXPECT_EQ(cancels, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, testing_support::kPatienceMs));
  ui::SetJobCancel(previous);
}

// A dialog run by exec() inside a job of its own closes through done(): it lives on its caller's
// stack, and its loop must end when it is answered.
TEST(CloseDuringJobNot, ADialogAnsweredInsideItsOwnJobCloses) {
  int cancels = 0;
  const std::function<void()> previous = ui::SetJobCancel([&] { ++cancels; });
  QDialog dialog;
  auto* ok = new QPushButton("OK", &dialog);
  int result = -1;
  QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
    // The job of the dialog: its passes of events handle the answer.
    QMetaObject::invokeMethod(&dialog, [&] { dialog.done(QDialog::Accepted); }, Qt::QueuedConnection);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  });
  QTimer::singleShot(0, ok, [ok] { QTest::mouseClick(ok, Qt::LeftButton); });
  result = dialog.exec();
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(cancels, 0);
  ui::SetJobCancel(previous);
}

}  // namespace
