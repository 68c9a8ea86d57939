#include "browser/ThumbnailLoader.h"

#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/imaging/Codec.h"

namespace browser {

namespace {

// One pool for every grid load: a load that is dropped leaves its running decodes here to
// finish, and the next load simply queues behind them.
QThreadPool& Pool() {
  static QThreadPool pool;
  return pool;
}

int IdealThreads() { return std::max(1, QThread::idealThreadCount()); }

}  // namespace

struct ThumbnailLoader::State : std::enable_shared_from_this<State> {
  enum Phase { Waiting, Queued, Running, Done, Failed, Dropped };
  struct Slot {
    Phase phase = Waiting;
    QImage picture;
    QString error;
  };

  QStringList paths;
  QSize box;
  int ahead = 0;

  std::mutex m;
  std::condition_variable cv;
  std::vector<Slot> items;
  int consumer = 0;    // the next file the loop takes
  int nextQueue = 0;   // the next file to hand to the pool
  bool cancelled = false;

  // Keeps the pool fed up to `ahead` files beyond the one the loop waits for. Called with m held.
  void Feed() {
    const int limit = std::min<int>(int(items.size()), consumer + 1 + ahead);
    while (!cancelled && nextQueue < limit) {
      const int i = nextQueue++;
      if (items[size_t(i)].phase != Waiting) continue;
      items[size_t(i)].phase = Queued;
      std::shared_ptr<State> self = shared_from_this();
      Pool().start(QRunnable::create([self, i] { self->Run(i); }));
    }
  }

  void Run(int i) {
    QString path;
    {
      std::lock_guard<std::mutex> lock(m);
      Slot& s = items[size_t(i)];
      if (cancelled || s.phase != Queued) {
        if (s.phase == Queued) s.phase = Dropped;
        return;
      }
      s.phase = Running;
      path = paths[i];
    }
    QImage picture;
    QString error;
    bool ok = false;
    try {
      picture = FitToBox(imaging::DecodeJpegFileToCover(path, box.width(), box.height()), box);
      ok = true;
    } catch (const imaging::ImagingError& e) {
      error = e.Description();
    } catch (const std::bad_alloc&) {
      error = QStringLiteral("Not enough memory");
    } catch (...) {
      error = QString::fromLatin1(imaging::errors::kBadData);
    }
    std::lock_guard<std::mutex> lock(m);
    Slot& s = items[size_t(i)];
    if (cancelled || s.phase != Running || i < consumer) {
      s.phase = Dropped;
      s.picture = QImage();
    } else if (ok) {
      s.phase = Done;
      s.picture = std::move(picture);
    } else {
      s.phase = Failed;
      s.error = error;
    }
    cv.notify_all();
    Feed();
  }
};

ThumbnailLoader::ThumbnailLoader(const QStringList& paths, const QSize& box, int threads, int ahead)
    : state_(std::make_shared<State>()) {
  const int workers = threads > 0 ? threads : IdealThreads();
  if (Pool().maxThreadCount() != workers) Pool().setMaxThreadCount(workers);
  state_->paths = paths;
  state_->box = box;
  state_->ahead = ahead > 0 ? ahead : 2 * workers;
  state_->items.resize(size_t(paths.size()));
  std::lock_guard<std::mutex> lock(state_->m);
  state_->Feed();
}

ThumbnailLoader::~ThumbnailLoader() { Cancel(); }

int ThumbnailLoader::Count() const { return int(state_->paths.size()); }

QImage ThumbnailLoader::Take(int i) {
  State& s = *state_;
  std::unique_lock<std::mutex> lock(s.m);
  if (s.cancelled) throw imaging::ImagingError(QString::fromLatin1(imaging::kFileReadError));
  if (i < s.consumer || i >= int(s.items.size()))
    throw imaging::ImagingError(QStringLiteral("Invalid procedure call or argument"));
  // Files passed over are not needed any more: a queued one is skipped by its worker.
  for (int j = s.consumer; j < i; ++j) {
    State::Slot& skipped = s.items[size_t(j)];
    if (skipped.phase != State::Running) skipped.phase = State::Dropped;  // a running one drops itself
    skipped.picture = QImage();
  }
  s.consumer = i;
  s.Feed();
  State::Slot& slot = s.items[size_t(i)];
  s.cv.wait(lock, [&] { return s.cancelled || slot.phase == State::Done || slot.phase == State::Failed; });
  if (s.cancelled) throw imaging::ImagingError(QString::fromLatin1(imaging::kFileReadError));
  s.consumer = i + 1;
  s.Feed();
  if (slot.phase == State::Failed) {
    slot.phase = State::Dropped;
    throw imaging::ImagingError(slot.error);
  }
  slot.phase = State::Dropped;
  return std::move(slot.picture);
}

void ThumbnailLoader::Cancel() {
  State& s = *state_;
  std::lock_guard<std::mutex> lock(s.m);
  s.cancelled = true;
  for (State::Slot& slot : s.items) slot.picture = QImage();
  s.cv.notify_all();
}

QImage ThumbnailLoader::FitToBox(const QImage& decoded, const QSize& box) {
  if (decoded.isNull() || box.isEmpty()) return decoded;
  const int w = decoded.width(), h = decoded.height();
  if (w <= box.width() && h <= box.height()) return decoded;
  // The side that touches the box is exactly the box's, so the view shows the picture 1:1.
  int tw, th;
  if (qint64(w) * box.height() >= qint64(h) * box.width()) {
    tw = box.width();
    th = std::max(1, int((qint64(h) * box.width() + w / 2) / w));
  } else {
    th = box.height();
    tw = std::max(1, int((qint64(w) * box.height() + h / 2) / h));
  }
  QImage small = decoded.scaled(tw, th, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (small.format() != QImage::Format_RGB32) small = small.convertToFormat(QImage::Format_RGB32);
  return small;
}

}  // namespace browser
