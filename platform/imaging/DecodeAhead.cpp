#include "platform/imaging/DecodeAhead.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/imaging/ImageObject.h"
#include "platform/imaging/WorkerHook.h"
#include "platform/os/ThreadPriority.h"

namespace imaging {

struct DecodeAhead::State {
  std::mutex m;
  std::condition_variable cv;
  int percent = 0;
  bool cancel = false;
  bool done = false;
  QImage picture;
  QImage reduced;
  QString damage;
  SourceStamp stamp;
  QSize whole;
  std::exception_ptr error;
};

DecodeAhead::DecodeAhead(const QString& path, int scale, const QSize& upright, const QSize& reduced)
    : path_(path), state_(std::make_shared<State>()) {
  std::shared_ptr<State> s = state_;
  // A thread of its own, at a lower priority than the caller's: while the machine has cores to
  // spare the two decodes run side by side; when it has none, what the caller does meanwhile
  // (the reduced picture the user sees first, the events of its windows) keeps the processor
  // first.
  std::thread([s, path, scale, upright, reduced] {
    os::LowerThisThread();
    RunWorkerHook("decode");
    QImage picture;
    QString damage;
    SourceStamp stamp;
    ReducedCopyRequest copy;
    if (!reduced.isEmpty())
      copy.size = [upright, reduced](const QSize& size) { return size == upright ? reduced : QSize(); };
    std::exception_ptr error;
    try {
      bool begun = false;
      picture = DecodeJpegFile(
          path, scale,
          [&s, &begun](int percent, bool& cancel) {
            {
              std::lock_guard<std::mutex> lock(s->m);
              if (percent < 100 && percent > s->percent) {
                s->percent = percent;
                s->cv.notify_all();
              }
            }
            // Tests hold the worker here once it has told its first percent, to see what the
            // waiting thread does while a decode is under way.
            if (percent > 0 && !begun) {
              begun = true;
              RunWorkerHook("decoding");
            }
            std::lock_guard<std::mutex> lock(s->m);
            cancel = s->cancel;
          },
          copy, &damage, &stamp);
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(s->m);
    // A cancelled job's picture is not wanted: it goes with this thread.
    if (!s->cancel) {
      s->picture = std::move(picture);
      s->reduced = std::move(copy.copy);
      s->damage = damage;
      s->stamp = stamp;
      s->whole = copy.whole;
      s->error = error;
    }
    s->done = true;
    s->cv.notify_all();
  }).detach();
}

bool DecodeAhead::WaitFor(int ms) const {
  std::unique_lock<std::mutex> lock(state_->m);
  return state_->cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return state_->done; });
}

QImage DecodeAhead::TakeReducedCopy() {
  std::lock_guard<std::mutex> lock(state_->m);
  return std::exchange(state_->reduced, QImage());
}

QString DecodeAhead::Damage() const {
  std::lock_guard<std::mutex> lock(state_->m);
  return state_->damage;
}

SourceStamp DecodeAhead::Stamp() const {
  std::lock_guard<std::mutex> lock(state_->m);
  return state_->stamp;
}

QSize DecodeAhead::Whole() const {
  std::lock_guard<std::mutex> lock(state_->m);
  return state_->whole;
}

DecodeAhead::~DecodeAhead() { Cancel(); }

void DecodeAhead::Cancel() {
  std::lock_guard<std::mutex> lock(state_->m);
  state_->cancel = true;
  state_->picture = QImage();
  state_->reduced = QImage();
}

bool DecodeAhead::Finished() const {
  std::lock_guard<std::mutex> lock(state_->m);
  return state_->done;
}

QImage DecodeAhead::Wait(const ProgressCallback& progress, const std::function<bool()>& whileWaiting) {
  State& s = *state_;
  auto cancelled = [this] {
    Cancel();
    throw ImagingError(QString::fromLatin1(kFileReadError));
  };
  // The caller looks in as often as the pipeline's waits do, so that the wait delays its events by
  // no more than that: through whileWaiting, or else through its progress handler, which is how a
  // window lets its events run during a load.
  const auto slice = std::chrono::milliseconds(5);
  auto report = [&](int percent) {
    bool cancel = false;
    progress(percent, cancel);
    if (cancel) cancelled();
  };
  int reported = 0;
  if (progress) report(0);
  for (;;) {
    int percent;
    bool done;
    {
      std::unique_lock<std::mutex> lock(s.m);
      if (s.cancel) throw ImagingError(QString::fromLatin1(kFileReadError));
      if (!s.done) s.cv.wait_for(lock, slice, [&] { return s.done || s.percent > reported; });
      done = s.done;
      percent = s.percent;
    }
    if (percent > reported) {
      // Every percent on the way, as a decode on this thread reports them: a handler that acts at
      // some percent, and cancels at the next one, does so however far the worker got meanwhile,
      // also when it finished in between.
      if (!progress) reported = percent;
      while (reported < percent) report(++reported);
    } else if (!done && progress && !whileWaiting && reported > 0) {
      // The same percentage again while the worker is between reports keeps the caller live. Not
      // 0: a handler takes 0 for the start of a load (its status, a fresh step of its events).
      report(reported);
    }
    if (done) break;
    if (whileWaiting && !whileWaiting()) cancelled();
  }
  std::lock_guard<std::mutex> lock(s.m);
  if (s.cancel) throw ImagingError(QString::fromLatin1(kFileReadError));
  if (s.error) std::rethrow_exception(s.error);
  return std::move(s.picture);
}

}  // namespace imaging
