// The undo history of ImageObject, kept within a memory budget: the newest steps stay in memory,
// older ones beyond the budget move to unlinked files in the user's cache folder (nothing to
// clean up: the system frees them when they are closed, also after a crash).

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/imaging/ImageObject.h"
#include "platform/imaging/JpegSave.h"
#include "platform/imaging/PictureMemory.h"
#include "platform/imaging/UndoStep.h"
#include "platform/os/FileName.h"
#include "platform/os/ThreadPriority.h"

namespace imaging {
namespace {

[[noreturn]] void Fail(const char* description) { throw ImagingError(QString::fromLatin1(description)); }

constexpr int64_t kMaxUndoBudget = int64_t(1) << 30;

// Asked of the system once: every picture loaded into a view checks its history against it,
// and a grid loads thousands.
int64_t DefaultUndoBudget() {
  static const int64_t budget = [] {
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return kMaxUndoBudget / 4;
    return std::min<int64_t>(int64_t(pages) * pageSize / 4, kMaxUndoBudget);
  }();
  return budget;
}

QString SpillFolder() {
  QString base = qEnvironmentVariable("XDG_CACHE_HOME");
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.cache");
  const QString dir = base + QStringLiteral("/Lumora");
  if (QDir().mkpath(dir)) return dir;
  return QDir::tempPath();
}

// A file without a name: O_TMPFILE where the file system has it, else a named one unlinked at once.
int OpenUnlinked() {
  const QByteArray dir = os::PathBytes(SpillFolder());
  int fd = ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  QByteArray pattern = dir + "/.lumora-undo-XXXXXX";
  fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(pattern.constData());
  return fd;
}

bool WriteAll(int fd, const uchar* data, size_t size, off_t at) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
    at += n;
  }
  return true;
}

bool ReadAll(int fd, uchar* data, size_t size, off_t at) {
  while (size > 0) {
    const ssize_t n = ::pread(fd, data, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
    at += n;
  }
  return true;
}

}  // namespace

// A step's pixels on their way to an unlinked file. The user-interface thread never writes a
// picture itself: a worker does, and the picture stays here, for an undo that comes first, until
// it is written. The file is closed by whichever lets go of the spill last.
struct UndoSpill {
  explicit UndoSpill(int file, QImage pixels) : fd(file), size(pixels.size()), picture(std::move(pixels)) {}
  ~UndoSpill() { ::close(fd); }
  UndoSpill(const UndoSpill&) = delete;
  UndoSpill& operator=(const UndoSpill&) = delete;

  // Writes the picture to the file (on a worker); written, the picture is let go there.
  void Write() {
    QImage pixels;
    {
      std::lock_guard<std::mutex> lock(m);
      pixels = picture;
    }
    const size_t row = size_t(pixels.width()) * 4;
    const std::function<bool()> hook = ImageObject::UndoSpillHookForTesting;
    bool ok = !hook || hook();
    if (ok && size_t(pixels.bytesPerLine()) == row) {
      ok = WriteAll(fd, pixels.constBits(), row * size_t(pixels.height()), 0);
    } else {
      for (int y = 0; ok && y < pixels.height(); ++y) ok = WriteAll(fd, pixels.constScanLine(y), row, off_t(row) * y);
    }
    QImage gone;
    {
      std::lock_guard<std::mutex> lock(m);
      if (ok) gone = std::exchange(picture, QImage());
      state = ok ? State::Written : State::Failed;
    }
    ended.notify_all();
    pixels = QImage();
    gone = QImage();  // the memory given back here, not on the user-interface thread
  }

  enum class State { Writing, Written, Failed };
  State Now() {
    std::lock_guard<std::mutex> lock(m);
    return state;
  }
  void WaitForEnd() {
    std::unique_lock<std::mutex> lock(m);
    ended.wait(lock, [&] { return state != State::Writing; });
  }
  // The picture, when it is still held or has been read back.
  bool Held(QImage& back) {
    std::lock_guard<std::mutex> lock(m);
    if (picture.isNull()) return false;
    back = picture;
    return true;
  }

  // Reserves the read of the written pixels back into memory, unless they are held or a read is
  // already under way; true when the caller is to run ReadBack (on a worker).
  bool AskToRead() {
    std::lock_guard<std::mutex> lock(m);
    if (state != State::Written || !picture.isNull() || reading) return false;
    reading = true;
    readError = nullptr;
    readBytes = 0;
    return true;
  }

  // The read AskToRead reserved. What it reads is held for the undo; a read that fails leaves its
  // error for the undo that waits for it.
  void ReadBack() {
    // The memory is asked first (LargeImage): without room the undo fails for want of it, and the
    // step stays on disk for a later try.
    QImage back;
    const char* error = nullptr;
    try {
      back = LargeImage(size.width(), size.height());
    } catch (const ImagingError&) {
      error = errors::kNoMemory;
    }
    if (!error && !Read(back)) error = "Unable to read the undo data";
    {
      std::lock_guard<std::mutex> lock(m);
      reading = false;
      readError = error;
      if (!error) picture = std::exchange(back, QImage());
    }
    ended.notify_all();
  }

  // Waits up to `wait` for a read under way. Gives the picture when it is held; else, once no
  // read is under way, the error of the last one (the undo fails with it).
  enum class Back { Held, Reading, Failed };
  Back WaitForRead(QImage& back, std::chrono::milliseconds wait, const char*& error) {
    std::unique_lock<std::mutex> lock(m);
    ended.wait_for(lock, wait, [&] { return !reading; });
    if (!picture.isNull()) {
      back = picture;
      return Back::Held;
    }
    if (reading) return Back::Reading;
    error = readError ? readError : "Unable to read the undo data";
    return Back::Failed;
  }

  // The share of the pixels read back so far, 0 to 1.
  double ReadShare() const { return Bytes() > 0 ? double(readBytes.load()) / double(Bytes()) : 0; }

  // The bytes the picture takes in memory (rows of an RGB32 picture have no padding).
  int64_t Bytes() const { return int64_t(size.width()) * 4 * size.height(); }

  const int fd;
  const QSize size;

 private:
  bool Read(QImage& back) {
    const std::function<void()> hook = ImageObject::UndoReadHookForTesting;
    if (hook) hook();
    // Rows of an RGB32 picture follow each other without padding: the pixels are one run of
    // bytes, read in parts so that a waiting undo can show how far it has come.
    constexpr size_t kPart = size_t(16) << 20;
    const size_t total = size_t(back.width()) * 4 * size_t(back.height());
    for (size_t at = 0; at < total; at += kPart) {
      if (!ReadAll(fd, back.bits() + at, std::min(kPart, total - at), off_t(at))) return false;
      readBytes = int64_t(std::min(total, at + kPart));
    }
    return true;
  }

  std::mutex m;
  std::condition_variable ended;
  QImage picture;
  State state = State::Writing;
  bool reading = false;  // a read back under way (or asked for)
  const char* readError = nullptr;
  std::atomic<int64_t> readBytes{0};
};

namespace {

void StartReadBack(const std::shared_ptr<UndoSpill>& spill) {
  if (spill->AskToRead()) os::RunLowered([spill] { spill->ReadBack(); });
}

}  // namespace

ImageObject::UndoStep::~UndoStep() = default;

ImageObject::~ImageObject() {
  // An editor closed on a long history of a large picture frees gigabytes: not on its thread.
  if (!undo_.empty()) os::LetGoOnWorker(std::move(undo_));
}

void ImageObject::SetUndoLevels(int levels) {
  undoLevels_ = levels < 0 ? 0 : levels;
  TrimUndo();
}

QString ImageObject::UndoText(int index) const {
  if (index < 0 || index >= int(undo_.size())) Fail("Invalid procedure call or argument");
  return undo_[size_t(index)]->text;
}

void ImageObject::UndoLast() {
  if (undo_.empty()) return;
  QImage picture = undo_.front()->Spilled() ? TakeBackFromDisk(undo_.front()->spill) : undo_.front()->picture;
  std::unique_ptr<UndoStep> step = std::move(undo_.front());
  undo_.pop_front();
  const UndoStep& s = *step;
  QImage previous = std::exchange(pixels_, std::move(picture));
  packed_ = PackedPicture();
  reduced_ = s.reduced;
  reducedOf_ = pixels_.cacheKey();
  standsFor_ = s.standsFor;
  sourcePath_ = s.sourcePath;
  sourceCrop_ = s.sourceCrop;
  editedBeyondCrops_ = s.editedBeyondCrops;
  stamp_ = s.stamp;
  sourceSegments_ = s.segments;
  segmentsRead_ = s.segmentsRead;
  sourceDamage_ = s.damage;
  // The next step to take back, when it is on disk, is read ahead by a worker while the user
  // looks: its undo then finds the picture in memory.
  if (!undo_.empty() && undo_.front()->Spilled()) StartReadBack(undo_.front()->spill);
  // Memory freed by this step may take back a step that had to go to disk; that is left as it is.
  if (changedHandler_) changedHandler_();
  os::LetGoOnWorker(std::make_pair(std::move(previous), std::move(step)));
}

QImage ImageObject::TakeBackFromDisk(const std::shared_ptr<UndoSpill>& spill) {
  QImage back;
  if (spill->Held(back)) return back;
  const char* error = nullptr;
  UndoSpill::Back now;
  if (!os::OnMainThread()) {
    // Here the read runs on this thread, which may be one of the pool's own workers.
    if (spill->AskToRead()) spill->ReadBack();
    while ((now = spill->WaitForRead(back, std::chrono::seconds(1), error)) == UndoSpill::Back::Reading) {
    }
    if (now == UndoSpill::Back::Failed) Fail(error);
    return back;
  }
  // The user-interface thread never reads a picture itself: a worker reads it back (or goes on
  // with the read begun ahead of this undo) while the progress events let the window's events
  // run. A cancel leaves the step in the history; what the worker reads is kept for its undo.
  StartReadBack(spill);
  const QString task = QStringLiteral("Reading undo data");
  struct Raised {
    ImageObject& o;
    const QString& task;
    bool on = false;
    ~Raised() {
      if (on) o.RaiseProgress(100, task);
    }
  } raised{*this, task};
  for (;;) {
    now = spill->WaitForRead(back, std::chrono::milliseconds(raised.on ? 5 : 0), error);
    if (now == UndoSpill::Back::Held) return back;
    if (now == UndoSpill::Back::Failed) Fail(error);
    const int percent = raised.on ? std::clamp(int(spill->ReadShare() * 100), 1, 99) : 0;
    raised.on = true;
    if (RaiseProgress(percent, task)) Fail(kCancelled);
  }
}

void ImageObject::TrimUndo() {
  while (int(undo_.size()) > undoLevels_) {
    os::LetGoOnWorker(std::move(undo_.back()));
    undo_.pop_back();
  }
  SpillUndo();
}

int64_t ImageObject::UndoMemoryBytes() const {
  int64_t total = 0;
  for (const auto& s : undo_) total += s->MemoryBytes();
  return total;
}

int ImageObject::UndoStepsOnDisk() const {
  return int(std::count_if(undo_.begin(), undo_.end(), [](const auto& s) {
    return s->Spilled() && s->spill->Now() != UndoSpill::State::Failed;
  }));
}

void ImageObject::SpillUndo() {
  // A step whose pixels could not be written (no room on disk) goes, as if it had left the
  // history.
  for (auto it = undo_.begin(); it != undo_.end();) {
    const std::shared_ptr<UndoSpill>& spill = (*it)->spill;
    if (spill && spill->Now() == UndoSpill::State::Failed) {
      os::LetGoOnWorker(std::move(*it));
      it = undo_.erase(it);
      continue;
    }
    ++it;
  }
  const int64_t budget = undoBudget_ >= 0 ? undoBudget_ : DefaultUndoBudget();
  int64_t total = UndoMemoryBytes();
  // The oldest steps go first; the latest, the one Undo takes next, stays in memory longest.
  for (auto it = undo_.rbegin(); it != undo_.rend() && total > budget;) {
    UndoStep& s = **it;
    if (s.picture.isNull()) {
      ++it;
      continue;
    }
    const int64_t bytes = s.PictureBytes();
    const int fd = OpenUnlinked();
    if (fd < 0) {
      // No room on disk either: the step goes, as if it had left the history.
      os::LetGoOnWorker(std::move(*it));
      it = decltype(it)(undo_.erase(std::next(it).base()));
      total -= bytes;
      continue;
    }
    WaitForRoomToWrite(bytes, budget);
    auto spill = std::make_shared<UndoSpill>(fd, s.picture);
    s.spill = spill;
    s.picture = QImage();
    writing_.push_back(spill);
    os::RunLowered([spill] { spill->Write(); });
    ++it;
    total -= bytes;
  }
}

void ImageObject::WaitForRoomToWrite(int64_t bytes, int64_t budget) {
  // On a machine whose cores are all busy, or with a slow disk, the writes may fall behind the
  // edits: the pictures on their way to disk stay within the budget again.
  for (;;) {
    int64_t onTheWay = 0;
    std::shared_ptr<UndoSpill> oldest;
    for (auto it = writing_.begin(); it != writing_.end();) {
      std::shared_ptr<UndoSpill> spill = it->lock();
      if (!spill || spill->Now() != UndoSpill::State::Writing) {
        it = writing_.erase(it);
        continue;
      }
      if (!oldest) oldest = spill;
      onTheWay += spill->Bytes();
      ++it;
    }
    if (!oldest || onTheWay + bytes <= budget) return;
    oldest->WaitForEnd();
  }
}

void ImageObject::NoteSource(const QString& path, bool readSegments, const SourceStamp* stamp) {
  stamp_ = SourceStamp();
  sourceSegments_.clear();
  segmentsRead_ = false;
  sourceDamage_.reset();
  if (path.isEmpty()) return;
  stamp_ = stamp ? *stamp : SourceStamp::Of(path);
  if (readSegments) {
    try {
      sourceSegments_ = ReadKeptSegments(path);
    } catch (const ImagingError&) {
      sourceSegments_.clear();
    }
    segmentsRead_ = true;
  }
}

bool ImageObject::SourceChangedOnDisk() const {
  if (!stamp_.known || sourcePath_.isEmpty()) return false;
  const SourceStamp now = SourceStamp::Of(sourcePath_);
  return !now.known || !(now == stamp_);
}

std::optional<QString> ImageObject::SourceDamage() const {
  // The finding holds for the file as it was decoded: one known to have changed is not that file.
  if (!sourceDamage_ || sourcePath_.isEmpty() || !stamp_.known || SourceChangedOnDisk()) return std::nullopt;
  return sourceDamage_;
}

}  // namespace imaging
