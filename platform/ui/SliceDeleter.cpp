#include "platform/ui/SliceDeleter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <deque>
#include <vector>

#include "platform/ui/Application.h"

namespace ui {
namespace {

// While every object still waiting is receiving an event (a handler of it runs a loop of its
// own), slices are tried this often instead of on every pass.
constexpr int kHeldRetryMs = 50;

class SliceDeleter : public QObject {
 public:
  explicit SliceDeleter(QObject* parent) : QObject(parent) {
    // A timer of no interval runs once per pass of the event loop, after the pending events.
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, [this] { DeleteSlice(kSliceMs); });
  }

  ~SliceDeleter() override {
    // The application ends: no handler runs any more.
    while (!waiting_.empty()) {
      QPointer<QObject> next = waiting_.front();
      waiting_.pop_front();
      delete next.data();
    }
  }

  void Add(QObject* object) {
    waiting_.emplace_back(object);
    if (timer_.interval() != 0 || !timer_.isActive()) timer_.start(0);
  }

  int Waiting() {
    std::erase_if(waiting_, [](const QPointer<QObject>& p) { return p.isNull(); });
    if (waiting_.empty()) timer_.stop();
    QSet<const QObject*> distinct;
    for (const QPointer<QObject>& p : waiting_) distinct.insert(p.data());
    return int(distinct.size());
  }

  // Deletes in order for up to ms milliseconds (all it may when ms < 0). An object receiving an
  // event is kept, in its place, for a later slice.
  void DeleteSlice(qint64 ms) {
    QElapsedTimer clock;
    clock.start();
    std::vector<QPointer<QObject>> held;
    while (!waiting_.empty() && (ms < 0 || clock.nsecsElapsed() < ms * 1000000)) {
      // Held weakly to the end: deleting one can delete others (its children), and an object
      // handed over twice is found gone the second time.
      QPointer<QObject> next = waiting_.front();
      waiting_.pop_front();
      if (next && ReceivingEvent(next)) held.push_back(next);
      else delete next.data();
    }
    const bool onlyHeld = waiting_.empty() && !held.empty();
    waiting_.insert(waiting_.begin(), held.begin(), held.end());
    if (waiting_.empty()) timer_.stop();
    else timer_.start(onlyHeld ? kHeldRetryMs : 0);
  }

 private:
  std::deque<QPointer<QObject>> waiting_;
  QTimer timer_;
};

// One per application, deleted with it.
SliceDeleter* Deleter(bool make) {
  static QPointer<SliceDeleter> deleter;
  if (!deleter && make) deleter = new SliceDeleter(QCoreApplication::instance());
  return deleter.data();
}

}  // namespace

void DeleteInSlices(QObject* object) {
  if (!object) return;
  if (!qobject_cast<Application*>(QCoreApplication::instance())) {
    object->deleteLater();
    return;
  }
  Deleter(true)->Add(object);
}

int ObjectsWaitingToGo() {
  SliceDeleter* d = Deleter(false);
  return d ? d->Waiting() : 0;
}

void DeleteWaitingObjectsNow() {
  if (SliceDeleter* d = Deleter(false)) d->DeleteSlice(-1);
}

}  // namespace ui
