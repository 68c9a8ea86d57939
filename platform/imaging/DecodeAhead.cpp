#include "platform/imaging/DecodeAhead.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/imaging/ImageObject.h"
#include "platform/os/ThreadPriority.h"

namespace imaging {

struct DecodeAhead::State {
  std::mutex m;
  std::condition_variable cv;
  int percent = 0;
  bool cancel = false;
  bool done = false;
  QImage picture;
  std::exception_ptr error;
};

DecodeAhead::DecodeAhead(const QString& path, int scale) : path_(path), state_(std::make_shared<State>()) {
  std::shared_ptr<State> s = state_;
  // A thread of its own, at a lower priority than the caller's: while the machine has cores to
  // spare the two decodes run side by side; when it has none, what the caller does meanwhile
  // (the reduced picture the user sees first) keeps the processor first.
  std::thread([s, path, scale] {
    os::LowerThisThread();
    QImage picture;
    std::exception_ptr error;
    try {
      picture = DecodeJpegFile(path, scale, [&s](int percent, bool& cancel) {
        std::lock_guard<std::mutex> lock(s->m);
        if (percent < 100 && percent > s->percent) {
          s->percent = percent;
          s->cv.notify_all();
        }
        cancel = s->cancel;
      });
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(s->m);
    // A cancelled job's picture is not wanted: it goes with this thread.
    if (!s->cancel) {
      s->picture = std::move(picture);
      s->error = error;
    }
    s->done = true;
    s->cv.notify_all();
  }).detach();
}

DecodeAhead::~DecodeAhead() { Cancel(); }

void DecodeAhead::Cancel() {
  std::lock_guard<std::mutex> lock(state_->m);
  state_->cancel = true;
  state_->picture = QImage();
}

bool DecodeAhead::Finished() const {
  std::lock_guard<std::mutex> lock(state_->m);
  return state_->done;
}

QImage DecodeAhead::Wait(const ProgressCallback& progress) {
  State& s = *state_;
  auto cancelled = [this] {
    Cancel();
    throw ImagingError(QString::fromLatin1(kFileReadError));
  };
  int reported = 0;
  if (progress) {
    bool cancel = false;
    progress(0, cancel);
    if (cancel) cancelled();
  }
  for (;;) {
    int percent;
    {
      std::unique_lock<std::mutex> lock(s.m);
      if (s.cancel) throw ImagingError(QString::fromLatin1(kFileReadError));
      if (s.done) break;
      s.cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return s.done || s.percent > reported; });
      if (s.done) break;
      percent = s.percent;
    }
    reported = std::max(reported, percent);
    if (!progress) continue;
    // The same percentage again while the worker is between reports keeps the caller live.
    bool cancel = false;
    progress(reported, cancel);
    if (cancel) cancelled();
  }
  std::lock_guard<std::mutex> lock(s.m);
  if (s.cancel) throw ImagingError(QString::fromLatin1(kFileReadError));
  if (s.error) std::rethrow_exception(s.error);
  return std::move(s.picture);
}

}  // namespace imaging
