// The undo history of ImageObject, kept within a memory budget: the newest steps stay in memory,
// older ones beyond the budget move to unlinked files in the user's cache folder (nothing to
// clean up: the system frees them when they are closed, also after a crash).

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/imaging/ImageObject.h"
#include "platform/imaging/JpegSave.h"
#include "platform/imaging/UndoStep.h"
#include "platform/os/FileName.h"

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

ImageObject::UndoStep::~UndoStep() {
  if (fd >= 0) ::close(fd);
}

ImageObject::~ImageObject() = default;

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
  UndoStep& s = *undo_.front();
  QImage picture = s.picture;
  if (s.Spilled()) {
    picture = QImage(s.width, s.height, QImage::Format_RGB32);
    if (picture.isNull()) Fail("Not enough memory");
    // Rows of an RGB32 picture follow each other without padding: one read takes them all.
    if (!ReadAll(s.fd, picture.bits(), size_t(s.width) * 4 * size_t(s.height), 0)) Fail("Unable to read the undo data");
  }
  pixels_ = std::move(picture);
  packed_ = PackedPicture();
  standsFor_ = s.standsFor;
  sourcePath_ = s.sourcePath;
  sourceCrop_ = s.sourceCrop;
  editedBeyondCrops_ = s.editedBeyondCrops;
  stamp_ = s.stamp;
  sourceSegments_ = s.segments;
  segmentsRead_ = s.segmentsRead;
  sourceDamage_ = s.damage;
  undo_.pop_front();
  // The next step to take back, when it is on disk, is read ahead while the user looks.
  if (!undo_.empty() && undo_.front()->Spilled()) ::posix_fadvise(undo_.front()->fd, 0, 0, POSIX_FADV_WILLNEED);
  // Memory freed by this step may take back a step that had to go to disk; that is left as it is.
  if (changedHandler_) changedHandler_();
}

void ImageObject::TrimUndo() {
  while (int(undo_.size()) > undoLevels_) undo_.pop_back();
  SpillUndo();
}

int64_t ImageObject::UndoMemoryBytes() const {
  int64_t total = 0;
  for (const auto& s : undo_) total += s->MemoryBytes();
  return total;
}

int ImageObject::UndoStepsOnDisk() const {
  return int(std::count_if(undo_.begin(), undo_.end(), [](const auto& s) { return s->Spilled(); }));
}

void ImageObject::SpillUndo() {
  const int64_t budget = undoBudget_ >= 0 ? undoBudget_ : DefaultUndoBudget();
  int64_t total = UndoMemoryBytes();
  // The oldest steps go first; the latest, the one Undo takes next, stays in memory longest.
  for (auto it = undo_.rbegin(); it != undo_.rend() && total > budget;) {
    UndoStep& s = **it;
    if (s.picture.isNull()) {
      ++it;
      continue;
    }
    const int64_t bytes = s.MemoryBytes();
    const int fd = OpenUnlinked();
    bool ok = fd >= 0;
    const size_t row = size_t(s.picture.width()) * 4;
    if (ok && size_t(s.picture.bytesPerLine()) == row) {
      ok = WriteAll(fd, s.picture.constBits(), row * size_t(s.picture.height()), 0);
    } else {
      for (int y = 0; ok && y < s.picture.height(); ++y) ok = WriteAll(fd, s.picture.constScanLine(y), row, off_t(row) * y);
    }
    if (ok) {
      s.fd = fd;
      s.width = s.picture.width();
      s.height = s.picture.height();
      s.picture = QImage();
      ++it;
    } else {
      // No room on disk either: the step goes, as if it had left the history.
      if (fd >= 0) ::close(fd);
      it = decltype(it)(undo_.erase(std::next(it).base()));
    }
    total -= bytes;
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
