#include "platform/imaging/Codec.h"
#include "platform/imaging/ReducedCopy.h"

#include "platform/imaging/Orientation.h"
#include "platform/imaging/FitSize.h"
#include "platform/imaging/ShrinkUpright.h"
#include "platform/imaging/JpegCut.h"
#include "platform/imaging/JpegSave.h"
#include "platform/imaging/LosslessTurn.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>
#include <turbojpeg.h>

#include "platform/imaging/PictureMemory.h"
#include "platform/os/FileName.h"
#include "platform/os/Memory.h"
#include "platform/os/StagedFile.h"
#include "platform/os/ThreadPriority.h"

namespace imaging {
namespace {

[[noreturn]] void Fail(const char* description) { throw ImagingError(QString::fromLatin1(description)); }

[[noreturn]] void FailErrno(int err) {
  if (err == ENOENT || err == ENOTDIR) Fail(errors::kNotFound);
  if (err == EACCES || err == EPERM) Fail(errors::kPermission);
  Fail(errors::kCannotRead);
}

// ---------------------------------------------------------------------------------------------
// Byte sources for the header walk: memory, or a file read in small windows so that a probe
// touches only the markers and the tail, never the whole picture.

class Source {
 public:
  virtual ~Source() = default;
  virtual int64_t Size() const = 0;
  // Copies up to n bytes from off; returns the count copied (short at the end of the data).
  virtual size_t Read(int64_t off, void* buf, size_t n) = 0;

  bool Byte(int64_t off, uint8_t* b) { return Read(off, b, 1) == 1; }
};

class MemorySource : public Source {
 public:
  MemorySource(const uint8_t* d, size_t n) : d_(d), n_(n) {}
  int64_t Size() const override { return int64_t(n_); }
  size_t Read(int64_t off, void* buf, size_t n) override {
    if (off < 0 || uint64_t(off) >= n_) return 0;
    size_t k = std::min(n, n_ - size_t(off));
    std::memcpy(buf, d_ + off, k);
    return k;
  }

 private:
  const uint8_t* d_;
  size_t n_;
};

// A file read through a window held in memory: small reads (the marker walk reads two bytes at a
// time) are served from the window, which moves when they fall outside it; large ones go to the
// file directly. The window may come filled with the file's first bytes.
class WindowSource : public Source {
 public:
  WindowSource(int fd, int64_t size, uint8_t* window, size_t capacity, size_t filled = 0)
      : fd_(fd), size_(size), win_(window), capacity_(capacity), winLen_(int64_t(filled)) {}
  int64_t Size() const override { return size_; }
  size_t Read(int64_t off, void* buf, size_t n) override {
    if (off < 0 || off >= size_) return 0;
    n = size_t(std::min<int64_t>(int64_t(n), size_ - off));
    if (off >= winOff_ && off + int64_t(n) <= winOff_ + winLen_) {
      std::memcpy(buf, win_ + (off - winOff_), n);
      return n;
    }
    if (n <= capacity_ / 4) {
      Fill(off);
      size_t k = size_t(std::min<int64_t>(int64_t(n), winOff_ + winLen_ - off));
      std::memcpy(buf, win_ + (off - winOff_), k);
      return k;
    }
    size_t done = 0;
    while (done < n) {
      ssize_t r = ::pread(fd_, static_cast<char*>(buf) + done, n - done, off + int64_t(done));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) Fail(errors::kCannotRead);
      if (r == 0) break;
      done += size_t(r);
    }
    return done;
  }
  // How many of the file's first bytes the window still holds (0 once it has moved on).
  size_t FirstBytesHeld() const { return winOff_ == 0 ? size_t(winLen_) : 0; }

 private:
  void Fill(int64_t off) {
    winOff_ = off;
    winLen_ = 0;
    while (winLen_ < int64_t(capacity_)) {
      ssize_t r = ::pread(fd_, win_ + winLen_, capacity_ - size_t(winLen_), off + winLen_);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) Fail(errors::kCannotRead);
      if (r == 0) break;
      winLen_ += r;
    }
  }
  int fd_;
  int64_t size_;
  uint8_t* win_;
  size_t capacity_;
  int64_t winOff_ = 0;
  int64_t winLen_ = 0;
};

class FileSource : public Source {
 public:
  explicit FileSource(const QString& path) {
    const QByteArray p = os::PathBytes(path);
    fd_ = ::open(p.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) FailErrno(errno);
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
      int e = errno;
      ::close(fd_);
      FailErrno(e);
    }
    if (!S_ISREG(st.st_mode)) {
      ::close(fd_);
      Fail(S_ISDIR(st.st_mode) ? errors::kNotFound : errors::kNotJpeg);
    }
    window_.emplace(fd_, int64_t(st.st_size), win_, kWindow);
  }
  // A regular file opened already, of the given length; the source closes it.
  FileSource(int fd, int64_t size) : fd_(fd) { window_.emplace(fd_, size, win_, kWindow); }
  ~FileSource() override {
    if (fd_ >= 0) ::close(fd_);
  }
  int64_t Size() const override { return window_->Size(); }
  size_t Read(int64_t off, void* buf, size_t n) override { return window_->Read(off, buf, n); }

 private:
  static constexpr size_t kWindow = 64 * 1024;
  int fd_ = -1;
  uint8_t win_[kWindow];
  std::optional<WindowSource> window_;
};

// ---------------------------------------------------------------------------------------------
// The marker walk: SOI, then segments up to the first SOS. Every step moves forward, and the
// number of segments is capped, so the walk ends on any input.

bool IsSof(uint8_t m) {
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

bool HasEnd(Source& s, int64_t from) {
  // The end-of-image marker cannot occur inside entropy-coded data (0xFF is always stuffed
  // there), so any FF D9 after the first scan marks where the picture's data ends. Searched
  // from the end: normal files end with it, files with trailers have it close to their end.
  const int64_t size = s.Size();
  constexpr int64_t kChunk = 64 * 1024;
  std::vector<uint8_t> buf(size_t(kChunk) + 1);
  int64_t end = size;
  while (end - from >= 2) {
    int64_t begin = std::max(from, end - kChunk);
    size_t len = size_t(end - begin);
    size_t got = s.Read(begin, buf.data(), len);
    if (got != len) return false;
    for (size_t i = len - 1; i >= 1; --i) {
      if (buf[i] == 0xD9 && buf[i - 1] == 0xFF) return true;
    }
    if (begin == from) break;
    end = begin + 1;  // keep one byte of overlap so a marker across chunks is seen
  }
  return false;
}

HeaderInfo Walk(Source& s, bool requireEnd) {
  HeaderInfo info;
  const int64_t size = s.Size();
  uint8_t b[16];
  if (size < 4 || s.Read(0, b, 3) != 3 || b[0] != 0xFF || b[1] != 0xD8 || b[2] != 0xFF) {
    Fail(errors::kNotJpeg);
  }
  int64_t pos = 2;
  bool sawSof = false;
  for (int segments = 0;; ++segments) {
    if (segments > 100000) Fail(errors::kBadData);
    uint8_t c = 0;
    // Tolerate stray bytes before a marker, as decoders do; then skip fill bytes.
    while (true) {
      if (!s.Byte(pos, &c)) Fail(errors::kTruncated);
      if (c == 0xFF) break;
      ++pos;
    }
    while (c == 0xFF) {
      ++pos;
      if (!s.Byte(pos, &c)) Fail(errors::kTruncated);
    }
    const uint8_t marker = c;
    ++pos;
    if (marker == 0x00) continue;  // a stuffed FF 00 in garbage
    if (marker == 0xD8) Fail(errors::kBadData);
    if (marker == 0xD9) Fail(sawSof ? errors::kTruncated : errors::kBadData);
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;
    if (s.Read(pos, b, 2) != 2) Fail(errors::kTruncated);
    const int len = (b[0] << 8) | b[1];
    if (len < 2) Fail(errors::kBadData);
    const int64_t segStart = pos + 2;
    const int64_t segEnd = pos + len;
    if (segEnd > size) Fail(errors::kTruncated);

    if (IsSof(marker)) {
      if (sawSof) Fail(errors::kBadData);
      sawSof = true;
      if (len < 8 || s.Read(segStart, b, 6) != 6) Fail(errors::kBadData);
      const int precision = b[0];
      const int height = (b[1] << 8) | b[2];
      const int width = (b[3] << 8) | b[4];
      const int nf = b[5];
      if (width == 0 || height == 0) Fail(errors::kBadData);  // a DNL height is not supported
      if (width > MaxSide || height > MaxSide) Fail(errors::kTooLarge);
      const bool supported = marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC9 ||
                             marker == 0xCA;
      if (!supported || precision != 8) Fail(errors::kUnsupported);
      if (!(nf == 1 || nf == 3 || nf == 4)) Fail(errors::kUnsupported);
      if (len < 8 + 3 * nf) Fail(errors::kBadData);
      int maxH = 1, maxV = 1;
      int hs[4] = {1, 1, 1, 1}, vs[4] = {1, 1, 1, 1};
      for (int i = 0; i < nf; ++i) {
        uint8_t comp[3];
        if (s.Read(segStart + 6 + 3 * i, comp, 3) != 3) Fail(errors::kBadData);
        int h = comp[1] >> 4, v = comp[1] & 15;
        if (h < 1 || h > 4 || v < 1 || v > 4) Fail(errors::kBadData);
        maxH = std::max(maxH, h), maxV = std::max(maxV, v);
        hs[i] = h, vs[i] = v;
      }
      // As libjpeg sizes a component's coefficient array: its blocks across and down, rounded up
      // to whole sampling units; a lone component has one block per unit.
      info.coefficientBytes = 0;
      info.blocks = 0;
      for (int i = 0; i < nf; ++i) {
        const int h = nf == 1 ? 1 : hs[i], v = nf == 1 ? 1 : vs[i];
        const int mh = nf == 1 ? 1 : maxH, mv = nf == 1 ? 1 : maxV;
        const int64_t across = (int64_t(width) * h + 8 * mh - 1) / (8 * mh);
        const int64_t down = (int64_t(height) * v + 8 * mv - 1) / (8 * mv);
        info.coefficientBytes += ((across + h - 1) / h * h) * ((down + v - 1) / v * v) * 64 * 2;
        info.blocks += across * down;
      }
      info.arithmetic = marker == 0xC9 || marker == 0xCA;
      // A single component is coded in 8 x 8 blocks whatever its sampling factors say.
      info.mcuWidth = nf == 1 ? 8 : 8 * maxH;
      info.mcuHeight = nf == 1 ? 8 : 8 * maxV;
      info.width = width;
      info.height = height;
      info.components = nf;
      info.progressive = marker == 0xC2 || marker == 0xCA;
    } else if (marker == 0xE1 && info.exifOffset < 0 && len >= 2 + 6) {
      if (s.Read(segStart, b, 6) == 6 && std::memcmp(b, "Exif\0\0", 6) == 0) {
        info.exifOffset = segStart + 6;
        info.exifLength = len - 2 - 6;
        // The orientation sits in the first directory, near the block's start.
        uint8_t tiff[16384];
        const size_t got = s.Read(info.exifOffset, tiff, std::min<size_t>(sizeof tiff, size_t(info.exifLength)));
        info.orientation = ExifOrientation(tiff, got);
      }
    } else if (marker == 0xEE && len >= 2 + 5) {
      if (s.Read(segStart, b, 5) == 5 && std::memcmp(b, "Adobe", 5) == 0) info.adobe = true;
    } else if (marker == 0xDA) {
      if (!sawSof) Fail(errors::kBadData);
      info.scanOffset = segEnd;
      break;
    }
    pos = segEnd;
  }
  // Too few data for the picture claimed: refused before anything is decoded (see
  // MinimumDataBytes).
  if (size - info.scanOffset < MinimumDataBytes(info)) Fail(errors::kTruncated);
  if (requireEnd && !HasEnd(s, info.scanOffset)) Fail(errors::kTruncated);
  info.kind = 1;
  return info;
}

// ---------------------------------------------------------------------------------------------
// Decoding.

struct TjHandle {
  explicit TjHandle(tjhandle h) : h(h) {}
  ~TjHandle() {
    if (h) tjDestroy(h);
  }
  tjhandle h;
};

// CMYK pixels (4 bytes each, in place in an RGB32 image) to RGB. Adobe files store the inks
// inverted, which is what nearly every CMYK JPEG is.
void CmykToRgb(QImage& img, bool inverted) {
  for (int y = 0; y < img.height(); ++y) {
    uint8_t* p = img.scanLine(y);
    QRgb* out = reinterpret_cast<QRgb*>(p);
    for (int x = 0; x < img.width(); ++x) {
      int c = p[4 * x], m = p[4 * x + 1], ye = p[4 * x + 2], k = p[4 * x + 3];
      if (!inverted) c = 255 - c, m = 255 - m, ye = 255 - ye, k = 255 - k;
      out[x] = qRgb(c * k / 255, m * k / 255, ye * k / 255);
    }
  }
}

// Large buffers come in 2 MB pages where the system allows it: a 12-megapixel picture is
// 48 MB, and touching it page by page in 4 KB pages costs more than decoding it on machines
// where page faults are dear.
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kHugeFrom = size_t(4) << 20;

void* AllocateLarge(size_t bytes) {
  if (bytes < kHugeFrom) return std::malloc(bytes);
  const size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  void* p = std::aligned_alloc(kHugePage, rounded);
  if (p) ::madvise(p, rounded, MADV_HUGEPAGE);
  return p;
}

void FreeLarge(void* p) { std::free(p); }

// libjpeg-turbo allocates its working arrays (tens of megabytes for a camera picture: a lossless
// crop holds the whole picture's coefficients twice) with malloc and frees them at the end: kept
// in the heap, they are reused by the next picture. (A turn's coefficients are mapped for it
// alone; see MappedBlockArrays.)
void TuneAllocatorOnce() { os::KeepLargeBuffersInHeap(); }

}  // namespace

// Memory is asked of the system before a block this large is taken: an allocation the system
// grants on credit (as Linux does) would otherwise be paid for later, when its pages are written,
// by a program killed for want of memory. Smaller blocks are not asked about: reading the system's
// figure takes some tens of microseconds, as long as a small thumbnail's decode.
constexpr int64_t kAskFrom = int64_t(16) << 20;

void NeedMemory(int64_t bytes) {
  if (bytes >= kAskFrom && bytes > os::AvailableBytes()) Fail(errors::kNoMemory);
}

QImage LargeImage(int w, int h) {
  if (w <= 0 || h <= 0) Fail(errors::kNoMemory);
  const qsizetype bpl = qsizetype(w) * 4;
  NeedMemory(int64_t(bpl) * h);
  void* data = AllocateLarge(size_t(bpl) * size_t(h));
  if (!data) Fail(errors::kNoMemory);
  QImage img(static_cast<uchar*>(data), w, h, bpl, QImage::Format_RGB32, FreeLarge, data);
  if (img.isNull()) {
    FreeLarge(data);
    Fail(errors::kNoMemory);
  }
  return img;
}

bool IsMemoryFailure(const QString& description) {
  return description.compare(QLatin1String(errors::kNoMemory), Qt::CaseInsensitive) == 0 ||
         description.compare(QLatin1String("Out of memory"), Qt::CaseInsensitive) == 0;
}

int64_t MinimumDataBytes(const HeaderInfo& info) {
  if (info.arithmetic || int64_t(info.width) * info.height <= ProofFreePixels) return 0;
  return (info.blocks + 7) / 8;
}

namespace {

QImage AllocateImage(int w, int h) {
  if (w <= 0 || h <= 0 || w > MaxSide || h > MaxSide) Fail(errors::kTooLarge);
  return LargeImage(w, h);
}

// A picture file opened for reading: a regular file, no larger than the limit when it is to be
// read whole. Opening never blocks on a named pipe. With stamp, the identity of the file opened
// lands there.
struct CheckedFile {
  explicit CheckedFile(const QString& path, bool whole = true, SourceStamp* stamp = nullptr) {
    const QByteArray p = os::PathBytes(path);
    fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) FailErrno(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      const int e = errno;
      ::close(fd);
      FailErrno(e);
    }
    if (!S_ISREG(st.st_mode)) {
      ::close(fd);
      Fail(S_ISDIR(st.st_mode) ? errors::kNotFound : errors::kNotJpeg);
    }
    if (whole) {
      try {
        NeedMemory(int64_t(st.st_size));
      } catch (...) {
        ::close(fd);
        throw;
      }
    }
    size = size_t(st.st_size);
    if (stamp) *stamp = SourceStamp::Of(st);
  }
  ~CheckedFile() { ::close(fd); }
  CheckedFile(const CheckedFile&) = delete;
  CheckedFile& operator=(const CheckedFile&) = delete;
  int fd = -1;
  size_t size = 0;
};

// Reads up to `want` bytes; fewer when the file shrank meanwhile.
size_t ReadUpTo(int fd, uint8_t* buf, size_t want) {
  size_t done = 0;
  while (done < want) {
    ssize_t r = ::read(fd, buf + done, want - done);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) Fail(errors::kCannotRead);
    if (r == 0) break;
    done += size_t(r);
  }
  return done;
}

// The bytes of one file, read into a buffer that each thread keeps for its next file (files
// up to kKeep, so a pool of worker threads holds little; larger ones get a buffer of their own,
// freed afterwards).
class FileBytes {
 public:
  explicit FileBytes(const QString& path);
  ~FileBytes() {
    if (owned_) FreeLarge(owned_);
    if (scratch_) scratch_->busy = false;
  }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  static constexpr size_t kKeep = size_t(16) << 20;
  struct Scratch {
    void* p = nullptr;
    size_t capacity = 0;
    bool busy = false;  // a decode on this thread holds it (a progress handler may start another)
    ~Scratch() { FreeLarge(p); }
  };
  Scratch* scratch_ = nullptr;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  void* owned_ = nullptr;
};

FileBytes::FileBytes(const QString& path) {
  static thread_local Scratch scratch;
  const CheckedFile file(path);
  const size_t want = file.size;
  uint8_t* buf;
  if (want <= kKeep && !scratch.busy) {
    if (scratch.capacity < want || !scratch.p) {
      FreeLarge(scratch.p);
      scratch.capacity = std::max(want, size_t(1) << 20);
      scratch.p = AllocateLarge(scratch.capacity);
      if (!scratch.p) {
        scratch.capacity = 0;
        Fail(errors::kNoMemory);
      }
    }
    buf = static_cast<uint8_t*>(scratch.p);
    scratch_ = &scratch;
  } else {
    owned_ = AllocateLarge(std::max<size_t>(want, 1));
    if (!owned_) Fail(errors::kNoMemory);
    buf = static_cast<uint8_t*>(owned_);
  }
  const size_t done = ReadUpTo(file.fd, buf, want);
  if (scratch_) scratch_->busy = true;  // from here the destructor runs and frees it again
  data_ = buf;
  size_ = done;
}

// The stored picture of a thumbnail's decode, in memory that each thread keeps for its next one
// (pictures up to kKeep; a larger one gets memory of its own, freed afterwards): a worker that
// shrinks file after file neither allocates its decodes nor faults their pages in again. The
// picture handed out wraps that memory and is read only while this object lives.
class KeptPicture {
 public:
  // Each thread keeps one block per slot: a thumbnail shrunk from a kept decode into kept memory
  // takes the decode's slot and another.
  enum Slot { kDecode, kShrunk, kSlots };
  explicit KeptPicture(Slot slot = kDecode) : slot_(slot) {}
  ~KeptPicture() {
    if (scratch_) scratch_->busy = false;
  }
  KeptPicture(const KeptPicture&) = delete;
  KeptPicture& operator=(const KeptPicture&) = delete;
  // An RGB32 picture of w x h in the kept memory (or, when that is taken or too small to keep,
  // one of its own); its pixels are whatever the last decode left.
  QImage Make(int w, int h);

 private:
  static constexpr size_t kKeep = size_t(16) << 20;
  struct Scratch {
    void* p = nullptr;
    size_t capacity = 0;
    bool busy = false;
    ~Scratch() { FreeLarge(p); }
  };
  Slot slot_;
  Scratch* scratch_ = nullptr;
};

QImage KeptPicture::Make(int w, int h) {
  static thread_local Scratch kept[kSlots];
  Scratch& scratch = kept[slot_];
  if (w <= 0 || h <= 0 || w > MaxSide || h > MaxSide) Fail(errors::kTooLarge);
  const size_t bytes = size_t(w) * size_t(h) * 4;
  if (bytes > kKeep || scratch.busy || scratch_) return AllocateImage(w, h);
  if (scratch.capacity < bytes) {
    FreeLarge(scratch.p);
    scratch.p = AllocateLarge(bytes);
    scratch.capacity = scratch.p ? bytes : 0;
    if (!scratch.p) Fail(errors::kNoMemory);
  }
  scratch.busy = true;
  scratch_ = &scratch;
  return QImage(static_cast<uchar*>(scratch.p), w, h, qsizetype(w) * 4, QImage::Format_RGB32);
}

// The libjpeg path, which every decode takes: the data come from memory or are streamed from the
// file, progress is reported per band of rows and a decode can be cancelled. libjpeg reports
// errors by longjmp; the functions that set a jump point hold no object with a destructor, and
// the callbacks that run C++ code return before any jump.

struct LjError {
  jpeg_error_mgr pub;
  jmp_buf jump;
  bool truncated = false;  // the data ended before the picture did
  bool corrupt = false;    // the decoder met data that make no sense where they stand
};

// The warnings by which libjpeg says that what it decodes is not what the file was meant to hold:
// its data end early, or they are corrupt (it then guesses, resynchronises or leaves blocks grey).
// Besides the codes named here, every warning that libjpeg words as "Corrupt JPEG data" counts
// (the arithmetic decoder's, whose code the public headers do not name).
bool IsDamageWarning(const jpeg_error_mgr* err, int code) {
  switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_NOT_SEQUENTIAL:
      return true;
    default:
      break;
  }
  if (code <= 0 || code > err->last_jpeg_message || !err->jpeg_message_table) return false;
  const char* text = err->jpeg_message_table[code];
  return text && qstrnicmp(text, "corrupt jpeg data", 17) == 0;
}

// A libjpeg data source that reads a file in blocks as the decoder asks for them, so that a decode
// holds one block of the file and never the whole of it: whatever follows the picture's end (a
// trailer, padding) is never read. At the end of the file it hands the decoder an end marker
// with a "premature end" warning, as libjpeg's own sources do, so a file cut short decodes as far
// as its data go and the rest of the picture stays grey.
struct LjFileSource {
  jpeg_source_mgr pub;
  int fd = -1;
  int64_t next = 0;  // the file offset of the next block
  JOCTET* buffer = nullptr;
  size_t capacity = 0;
  bool readFailed = false;
  int64_t size = 0;  // the file's, for the progress of a decode that reads all of it first
};

constexpr size_t kStreamBlock = 128 * 1024;

void LjInitSource(j_decompress_ptr) {}
void LjTermSource(j_decompress_ptr) {}

boolean LjFillInput(j_decompress_ptr c) {
  static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
  LjFileSource* s = reinterpret_cast<LjFileSource*>(c->src);
  ssize_t r;
  do {
    r = ::pread(s->fd, s->buffer, s->capacity, s->next);
  } while (r < 0 && errno == EINTR);
  if (r < 0) {
    s->readFailed = true;
    ERREXIT(c, JERR_FILE_READ);
  }
  if (r == 0) {
    WARNMS(c, JWRN_JPEG_EOF);
    s->pub.next_input_byte = kEnd;
    s->pub.bytes_in_buffer = 2;
    return TRUE;
  }
  s->next += r;
  s->pub.next_input_byte = s->buffer;
  s->pub.bytes_in_buffer = size_t(r);
  return TRUE;
}

void LjSkipInput(j_decompress_ptr c, long n) {
  if (n <= 0) return;
  LjFileSource* s = reinterpret_cast<LjFileSource*>(c->src);
  if (size_t(n) <= s->pub.bytes_in_buffer) {
    s->pub.next_input_byte += n;
    s->pub.bytes_in_buffer -= size_t(n);
    return;
  }
  // Past the block: the next read starts there (at or beyond the end it gives the end marker).
  s->next += int64_t(n) - int64_t(s->pub.bytes_in_buffer);
  s->pub.bytes_in_buffer = 0;
}

// The decoder starts on the `filled` bytes already in buffer (the file's first block, which the
// header walk was read from) and reads on from there.
void LjUseFile(LjFileSource* s, int fd, JOCTET* buffer, size_t capacity, size_t filled = 0) {
  std::memset(&s->pub, 0, sizeof s->pub);
  s->pub.init_source = LjInitSource;
  s->pub.fill_input_buffer = LjFillInput;
  s->pub.skip_input_data = LjSkipInput;
  s->pub.resync_to_restart = jpeg_resync_to_restart;
  s->pub.term_source = LjTermSource;
  s->fd = fd;
  s->buffer = buffer;
  s->capacity = capacity;
  s->pub.next_input_byte = buffer;
  s->pub.bytes_in_buffer = filled;
  s->next = int64_t(filled);
}

struct LjContext {
  jpeg_decompress_struct cinfo;
  LjError err;
  jpeg_progress_mgr progress;
  // The data: a file streamed through its source, or bytes in memory.
  LjFileSource* file = nullptr;
  const unsigned char* data = nullptr;
  unsigned long size = 0;
  const ProgressCallback* callback = nullptr;  // may be null or empty
  int lastPercent = 0;
  // The pass and the row counter at which the progress hook next has something to report.
  int nextPass = -1;
  long nextCounter = 0;
  // A picture coded in several scans (a progressive one) is read whole into its coefficients
  // before its first row comes out: absorbing while that runs, from the data's offset inputStart.
  bool multiScan = false;
  bool absorbing = false;
  int64_t inputStart = 0;
  double outputShare = 0;  // of the bar, for the rows that come out after the reading
  bool cancelled = false;
  bool tooManyScans = false;
  bool callbackThrew = false;
  std::exception_ptr callbackError;
  bool created = false;

  LjContext() {
    std::memset(&cinfo, 0, sizeof cinfo);
    std::memset(&progress, 0, sizeof progress);
  }
  ~LjContext() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
  LjContext(const LjContext&) = delete;
  LjContext& operator=(const LjContext&) = delete;
};

void LjErrorExit(j_common_ptr cinfo) {
  LjError* e = reinterpret_cast<LjError*>(cinfo->err);
  longjmp(e->jump, 1);
}

void LjEmitMessage(j_common_ptr cinfo, int level) {
  if (level < 0) {
    LjError* e = reinterpret_cast<LjError*>(cinfo->err);
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF) e->truncated = true;
    else if (IsDamageWarning(cinfo->err, code)) e->corrupt = true;
    cinfo->err->num_warnings++;
  }
}

void LjOutputMessage(j_common_ptr) {}

// Runs the caller's progress callback; true when it asked to cancel (or failed).
bool CallProgress(LjContext* ctx, int percent) {
  if (!*ctx->callback) return false;
  try {
    bool cancel = false;
    (*ctx->callback)(percent, cancel);
    return cancel;
  } catch (...) {
    ctx->callbackThrew = true;
    ctx->callbackError = std::current_exception();
    return true;
  }
}

// How far the data have been read: the offset of the next byte the decoder takes, and the size.
int64_t LjInputOffset(const LjContext* ctx) {
  const jpeg_source_mgr* src = ctx->cinfo.src;
  if (ctx->file) return ctx->file->next - int64_t(src->bytes_in_buffer);
  return int64_t(ctx->size) - int64_t(src->bytes_in_buffer);
}
int64_t LjInputSize(const LjContext* ctx) { return ctx->file ? ctx->file->size : int64_t(ctx->size); }

// The share of a picture in several scans that is done, 0..1. libjpeg counts the reading as one
// pass and the rows that come out as another, but the reading is nearly all of the work: every
// scan's data are decoded into coefficients held whole, and only then are rows made of them. So
// the reading fills all of the bar but outputShare, by what it has done: its first scan touches
// the coefficients' memory for the first time (a cost by rows), the rest decodes the data (a cost
// by bytes). libjpeg's own count of rows over its guess of the scans stands in where the bytes
// say less (data followed by a trailer).
double MultiScanDone(const LjContext* ctx, const jpeg_progress_mgr* p) {
  const jpeg_decompress_struct* d = &ctx->cinfo;
  if (!ctx->absorbing) {
    const double rows = p->pass_limit > 0 ? double(p->pass_counter) / double(p->pass_limit) : 0.0;
    return 1.0 - ctx->outputShare + ctx->outputShare * std::clamp(rows, 0.0, 1.0);
  }
  constexpr double kFirstTouchShare = 0.3;
  const double total = double(std::max<int64_t>(LjInputSize(ctx) - ctx->inputStart, 1));
  const double bytes = std::clamp(double(LjInputOffset(ctx) - ctx->inputStart) / total, 0.0, 1.0);
  const double firstScan =
      d->input_scan_number > 1 || d->total_iMCU_rows == 0
          ? 1.0
          : std::min(1.0, double(d->input_iMCU_row) / double(d->total_iMCU_rows));
  const double guess = p->pass_limit > 0 ? std::min(1.0, double(p->pass_counter) / double(p->pass_limit)) : 0.0;
  const double read = std::max(kFirstTouchShare * firstScan + (1.0 - kFirstTouchShare) * bytes, guess);
  return (1.0 - ctx->outputShare) * read;
}

void LjProgress(j_common_ptr cinfo) {
  LjContext* ctx = static_cast<LjContext*>(cinfo->client_data);
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > MaxScans) {
    ctx->tooManyScans = true;
    longjmp(ctx->err.jump, 1);
  }
  jpeg_progress_mgr* p = cinfo->progress;
  if (ctx->multiScan) {
    if (!ctx->callback || !*ctx->callback) return;
    const int percent = std::clamp(int(MultiScanDone(ctx, p) * 100.0), 0, 99);
    if (percent > ctx->lastPercent) {
      ctx->lastPercent = percent;
      if (CallProgress(ctx, percent)) {
        ctx->cancelled = true;
        longjmp(ctx->err.jump, 1);
      }
    }
    return;
  }
  // The hook runs for every few rows; between two percents it only compares the counter with
  // the one at which the next percent is reached.
  if (p->completed_passes == ctx->nextPass && p->pass_counter < ctx->nextCounter) return;
  if (!ctx->callback || !*ctx->callback) return;
  if (p->total_passes <= 0 || p->pass_limit <= 0) return;
  double frac = (double(p->completed_passes) + double(p->pass_counter) / double(p->pass_limit)) /
                double(p->total_passes);
  int percent = std::clamp(int(frac * 100.0), 0, 99);
  if (percent > ctx->lastPercent) {
    ctx->lastPercent = percent;
    if (CallProgress(ctx, percent)) {
      ctx->cancelled = true;
      longjmp(ctx->err.jump, 1);
    }
  }
  // Where in this pass the next percent falls, taken a row early rather than late (rounding); a
  // later pass is worked out when it starts.
  const double next = (double(ctx->lastPercent + 1) / 100.0 * double(p->total_passes) - double(p->completed_passes)) *
                      double(p->pass_limit);
  ctx->nextPass = p->completed_passes;
  ctx->nextCounter = next >= double(p->pass_limit) ? p->pass_limit : std::max(0L, long(next) - 1);
}

// The coefficients a decoder holds whole (128 bytes a block) may take no more than the system can
// give: beyond that libjpeg refuses the picture (it has no backing store) before taking any of
// it, with an error LjOutOfMemory tells. Call it once the header is read.
void LimitWorkingMemory(j_decompress_ptr c) {
  const int64_t available = os::AvailableBytes();
  c->mem->max_memory_to_use = long(std::clamp<int64_t>(available, 1, std::numeric_limits<long>::max()));
}

// Phase 1: the decoder and the header. Returns false after a libjpeg error. With keepMarkers,
// every COM and APPn segment is kept in the decoder's marker list, to be copied into a rewritten
// file.
bool LjOpen(LjContext* ctx, bool keepMarkers = false) {
  j_decompress_ptr c = &ctx->cinfo;
  c->err = jpeg_std_error(&ctx->err.pub);
  c->client_data = ctx;
  ctx->err.pub.error_exit = LjErrorExit;
  ctx->err.pub.emit_message = LjEmitMessage;
  ctx->err.pub.output_message = LjOutputMessage;
  if (setjmp(ctx->err.jump)) return false;
  jpeg_create_decompress(c);
  ctx->created = true;
  ctx->progress.progress_monitor = LjProgress;
  c->progress = &ctx->progress;
  if (ctx->file) c->src = &ctx->file->pub;
  else jpeg_mem_src(c, ctx->data, ctx->size);
  if (keepMarkers) {
    jpeg_save_markers(c, JPEG_COM, 0xFFFF);
    for (int m = 0; m < 16; ++m) jpeg_save_markers(c, JPEG_APP0 + m, 0xFFFF);
  }
  jpeg_read_header(c, TRUE);
  // A picture coded in several scans (progressive ones) holds its coefficients whole while it
  // decodes; one in a single scan works on a few rows of blocks at a time.
  if (jpeg_has_multiple_scans(c)) LimitWorkingMemory(c);
  return true;
}

// Whether libjpeg gave up for want of memory: an allocation refused, or working arrays beyond the
// memory it may use.
bool LjOutOfMemory(const LjContext& ctx) {
  const int code = ctx.err.pub.msg_code;
  return ctx.created && (code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE);
}

// Phase 2: the output format and size.
bool LjPrepare(LjContext* ctx, int denom, int* w, int* h, bool* cmyk, bool* adobe) {
  j_decompress_ptr c = &ctx->cinfo;
  if (setjmp(ctx->err.jump)) return false;
  *cmyk = c->jpeg_color_space == JCS_CMYK || c->jpeg_color_space == JCS_YCCK;
  *adobe = c->saw_Adobe_marker;
  c->out_color_space = *cmyk ? JCS_CMYK : (QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB);
  c->scale_num = 1;
  c->scale_denom = unsigned(denom);
  jpeg_calc_output_dimensions(c);
  *w = int(c->output_width);
  *h = int(c->output_height);
  return true;
}

// Bands of decoded rows on their way to an upright picture (a file shown turned or mirrored).
struct LjBand {
  UprightBandWriter* writer = nullptr;
  size_t stride = 0;  // of a band's rows
};
// As tall as the band writer takes: half as many hand-overs to its helper as bands of 32 rows,
// and each upright row gets 256 bytes from a band instead of 128, so fewer of its cache lines
// are written in two halves by two bands.
constexpr int kBandRows = 64;
// The last rows of a picture come in shorter bands: the one band whose placing follows the last
// scanline (on the decoder's thread or its helper) is then a quarter as long.
constexpr int kTailBandRows = 16;

// Phase 3: the picture, band by band, into rows of the prepared image, or through band into
// their upright places.
bool LjReadPixels(LjContext* ctx, uint8_t* bits, size_t stride, int height, const LjBand* band) {
  j_decompress_ptr c = &ctx->cinfo;
  if (setjmp(ctx->err.jump)) return false;
  // The rows of a picture in several scans come out once all of it has been read: their making
  // is a small share of the work, the smaller the more the picture is reduced.
  ctx->multiScan = jpeg_has_multiple_scans(c);
  ctx->absorbing = ctx->multiScan;
  ctx->inputStart = LjInputOffset(ctx);
  ctx->outputShare = 0.1 / double(c->scale_denom * c->scale_denom);
  jpeg_start_decompress(c);
  ctx->absorbing = false;
  if (int(c->output_height) != height) return false;
  JSAMPROW rows[kBandRows];
  while (c->output_scanline < c->output_height) {
    if (band) {
      // A whole band before it is placed, so that every upright row is written in runs.
      const int y0 = int(c->output_scanline);
      const int n = std::min(height - y0 <= 2 * kBandRows ? kTailBandRows : kBandRows, height - y0);
      uint8_t* bits = band->writer->Band();
      for (int k = 0; k < n; ++k) rows[k] = bits + band->stride * size_t(k);
      int got = 0;
      while (got < n) {
        const JDIMENSION k = jpeg_read_scanlines(c, rows + got, JDIMENSION(n - got));
        if (k == 0) return false;
        got += int(k);
      }
      band->writer->Put(y0, n);
    } else {
      int n = 0;
      for (; n < 16 && int(c->output_scanline) + n < height; ++n) rows[n] = bits + stride * (c->output_scanline + n);
      if (jpeg_read_scanlines(c, rows, JDIMENSION(n)) == 0) return false;
    }
    // The progress hook runs inside jpeg_read_scanlines; this also reports the last band.
    LjProgress(reinterpret_cast<j_common_ptr>(c));
  }
  jpeg_finish_decompress(c);
  return true;
}

// The whole of the data, as a lossless transform reads it: every coefficient, to the end marker.
bool LjReadCoefficients(LjContext* ctx) {
  j_decompress_ptr c = &ctx->cinfo;
  if (setjmp(ctx->err.jump)) return false;
  jpeg_read_coefficients(c);
  jpeg_finish_decompress(c);
  return true;
}

void FailOpen(const LjContext& ctx) {
  if (ctx.file && ctx.file->readFailed) Fail(errors::kCannotRead);
  if (LjOutOfMemory(ctx)) Fail(errors::kNoMemory);
  if (ctx.created && ctx.err.pub.msg_code == JERR_IMAGE_TOO_BIG) Fail(errors::kTooLarge);
  Fail(errors::kBadData);
}

// Why data cannot be taken for their whole picture, from the warnings the decoder gave while it
// read all of them (JpegDamage's words).
QString DamageFound(const LjError& err) {
  if (err.truncated) return QString::fromLatin1(errors::kTruncated);
  if (err.corrupt) return QString::fromLatin1(errors::kDamaged);
  return QString();
}

std::atomic<int64_t> g_mainThreadPictureWork{0};

// Counts a decode, damage check or encode of a whole picture made on the user-interface thread.
void NoteWholePictureWork() {
  if (os::OnMainThread()) g_mainThreadPictureWork.fetch_add(1, std::memory_order_relaxed);
}

// Decodes what the data hold. A picture whose data end early or are corrupt in places is given
// as far as it decodes (the blocks the decoder could not read are grey), as other viewers show
// it; whether a file may be rewritten is the business of JpegDamage, and what this decode found
// of it lands in damage: a reduced decode reads every coefficient all the same, so its warnings
// tell as much as a whole one's.
QImage DecodeLibjpeg(LjContext& ctx, int denom, const ProgressCallback& progress, int orientation,
                     ReducedCopyRequest* reduced = nullptr, KeptPicture* into = nullptr, QString* damage = nullptr) {
  NoteWholePictureWork();
  // libjpeg passes CMYK through as stored; whether the inks are inverted depends on the Adobe
  // marker, which the header read reports.
  ctx.callback = &progress;
  bool cancel = false;
  if (progress) {
    progress(0, cancel);
    if (cancel) Fail(kFileReadError);
  }
  int w = 0, h = 0;
  bool cmyk = false, adobe = false;
  if (!LjOpen(&ctx) || !LjPrepare(&ctx, denom, &w, &h, &cmyk, &adobe)) FailOpen(ctx);
  const QSize upright = UprightSize(w, h, orientation);
  QImage img = into ? into->Make(upright.width(), upright.height()) : AllocateImage(upright.width(), upright.height());
  // The view's reduced copy is made from the bands as they pass (CMYK pixels are not yet colours
  // there, so those pictures get none).
  std::optional<ReducedCopy> copy;
  if (reduced && reduced->size && !cmyk) {
    const QSize size = reduced->size(upright);
    if (!size.isEmpty() && size != upright) {
      copy.emplace(w, h, orientation, size);
      if (!copy->Ok()) copy.reset();
    }
  }
  // A picture shown as stored and wanted whole only is decoded into place; any other passes
  // through band buffers.
  std::optional<UprightBandWriter> writer;
  LjBand band;
  if (orientation != 1 || copy) {
    writer.emplace(img, w, h, orientation, kBandRows, copy ? &*copy : nullptr);
    band.writer = &*writer;
    band.stride = size_t(w) * 4;
  }
  const bool ok = LjReadPixels(&ctx, img.bits(), size_t(img.bytesPerLine()), h, writer ? &band : nullptr);
  if (writer) writer->Finish();
  if (ctx.callbackThrew) std::rethrow_exception(ctx.callbackError);
  if (ctx.cancelled) Fail(kFileReadError);
  if (ctx.file && ctx.file->readFailed) Fail(errors::kCannotRead);
  if (!ok) Fail(ctx.tooManyScans ? errors::kUnsupported : LjOutOfMemory(ctx) ? errors::kNoMemory : errors::kBadData);
  if (cmyk) CmykToRgb(img, adobe);
  if (copy) reduced->copy = copy->Take();
  if (damage) *damage = DamageFound(ctx.err);
  if (progress) progress(100, cancel);
  return img;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

HeaderInfo ProbeJpeg(const uint8_t* data, size_t size, bool requireEnd) {
  MemorySource s(data, size);
  return Walk(s, requireEnd);
}

int64_t DecodeWorkingBytes(const HeaderInfo& h, int scale, int copies) {
  scale = std::max(scale, 1);
  const int64_t decoded = int64_t((h.width + scale - 1) / scale) * ((h.height + scale - 1) / scale) * 4;
  return int64_t(std::max(copies, 1)) * decoded + (h.progressive ? h.coefficientBytes : 0);
}

HeaderInfo ProbeJpegFile(const QString& path, bool requireEnd) {
  FileSource s(path);
  return Walk(s, requireEnd);
}

QByteArray ReadJpegExif(const QString& path) {
  FileSource s(path);
  const HeaderInfo info = Walk(s, false);
  QByteArray exif;
  if (info.exifOffset >= 0 && info.exifLength > 0) {
    exif.resize(info.exifLength);
    const size_t got = s.Read(info.exifOffset, exif.data(), size_t(info.exifLength));
    exif.truncate(qsizetype(got));
  }
  return exif;
}

JpegFileRead ReadJpegFile(const QString& path) {
  JpegFileRead r;
  const QByteArray p = os::PathBytes(path);
  if (p.isEmpty()) return r;
  r.found = ::stat(p.constData(), &r.status) == 0;
  // Only a regular file is opened (a FIFO or a device is never touched), and its length is the
  // one just looked up: the file is not asked for it again. Not blocking, not taking a terminal:
  // the name may reach something else by the time it is opened.
  if (!r.found || !S_ISREG(r.status.st_mode)) return r;
  const int fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return r;
  FileSource s(fd, int64_t(r.status.st_size));
  try {
    r.header = Walk(s, false);
    r.isJpeg = true;
  } catch (const ImagingError&) {
    return r;
  }
  if (r.header.exifOffset >= 0 && r.header.exifLength > 0) {
    try {
      r.exif.resize(r.header.exifLength);
      r.exif.truncate(qsizetype(s.Read(r.header.exifOffset, r.exif.data(), size_t(r.header.exifLength))));
    } catch (const ImagingError&) {
      r.exif.clear();
      r.exifUnread = true;
    }
  }
  return r;
}

QByteArray ReadJpegHead(const QString& path, qint64 maxBytes) {
  FileSource s(path);
  const HeaderInfo info = Walk(s, false);
  QByteArray head;
  head.resize(qsizetype(std::min<int64_t>(info.scanOffset, maxBytes)));
  head.truncate(qsizetype(s.Read(0, head.data(), size_t(head.size()))));
  return head;
}

QByteArray ReadWholeFile(const QString& path) {
  const CheckedFile file(path);
  QByteArray data;
  data.resize(qsizetype(file.size));
  data.truncate(qsizetype(ReadUpTo(file.fd, reinterpret_cast<uint8_t*>(data.data()), file.size)));
  return data;
}

namespace {

void CheckScale(int scaleDenom) {
  if (!(scaleDenom == 1 || scaleDenom == 2 || scaleDenom == 4 || scaleDenom == 8)) {
    Fail("Invalid procedure call or argument");
  }
}

// Why data that the header walk accepted cannot be taken for the whole picture.
QString Damage(LjContext& ctx) {
  NoteWholePictureWork();
  const bool opened = LjOpen(&ctx);
  if (opened) LimitWorkingMemory(&ctx.cinfo);  // every coefficient is read and held
  if (!opened || !LjReadCoefficients(&ctx)) {
    if (ctx.tooManyScans) Fail(errors::kUnsupported);
    FailOpen(ctx);
  }
  return DamageFound(ctx.err);
}

QString DamageOf(const uint8_t* data, size_t size) {
  LjContext ctx;
  ctx.data = reinterpret_cast<const unsigned char*>(data);
  ctx.size = static_cast<unsigned long>(size);
  return Damage(ctx);
}

struct TjBuffer {
  unsigned char* p = nullptr;
  unsigned long size = 0;
  ~TjBuffer() {
    if (p) tjFree(p);
  }
};

// TurboJPEG's turn looks at every coefficient it is about to write and refuses what baseline
// coding cannot write (see BlocksEncodable).
int RefuseUnencodable(short* coeffs, tjregion arrayRegion, tjregion, int, int, tjtransform* transform) {
  if (BlocksEncodable(coeffs, size_t(arrayRegion.w) * size_t(arrayRegion.h) / DCTSIZE2)) return 0;
  *static_cast<bool*>(transform->data) = true;
  return -1;
}

// One lossless op on a JPEG into a TurboJPEG-owned buffer.
void TransformOp(const uint8_t* data, size_t size, int op, int options, TjBuffer* out, const tjregion* crop = nullptr) {
  TjHandle t(tjInitTransform());
  if (!t.h) Fail(errors::kNoMemory);
  tjtransform xf;
  std::memset(&xf, 0, sizeof xf);
  xf.op = op;
  // Trim the partial edge blocks that cannot turn; markers are copied (no TJXOPT_COPYNONE).
  xf.options = TJXOPT_TRIM | options;
  if (crop) {
    xf.r = *crop;
    xf.options |= TJXOPT_CROP;
  }
  bool unencodable = false;
  xf.data = &unencodable;
  xf.customFilter = RefuseUnencodable;
  const int rc = tjTransform(t.h, data, static_cast<unsigned long>(size), 1, &out->p, &out->size, &xf,
                             TJFLAG_LIMITSCANS);
  if (unencodable) Fail(errors::kDamaged);
  if (rc != 0 && tjGetErrorCode(t.h) != TJERR_WARNING) Fail(errors::kBadData);
  if (!out->p || out->size == 0) Fail(errors::kBadData);
  // TurboJPEG says only that the decoder warned, and names the first warning alone. A file
  // whose data are damaged or end early would be rewritten without what the decoder could not
  // read, so it is refused; which warnings there were is asked of libjpeg itself.
  if (rc != 0) {
    const QString damage = DamageOf(data, size);
    if (!damage.isEmpty()) throw ImagingError(damage);
  }
}

// Where a turned file goes: its bytes in order, a piece at a time; false when they could not be
// taken.
using ByteSink = std::function<bool(const char*, size_t)>;

// The compressor's output, handed to a sink a buffer at a time: the turned file is never held
// whole. What the sink throws is kept and thrown again once libjpeg has been left.
struct SinkDestination {
  jpeg_destination_mgr pub;
  const ByteSink* sink = nullptr;
  std::vector<JOCTET> buffer;
  bool refused = false;  // the sink did not take the bytes
  std::exception_ptr error;
};

void Deliver(j_compress_ptr c, size_t n) {
  auto* d = reinterpret_cast<SinkDestination*>(c->dest);
  bool taken = false;
  try {
    taken = (*d->sink)(reinterpret_cast<const char*>(d->buffer.data()), n);
  } catch (...) {
    d->error = std::current_exception();
  }
  if (!taken) {
    d->refused = true;
    ERREXIT(c, JERR_FILE_WRITE);
  }
  d->pub.next_output_byte = d->buffer.data();
  d->pub.free_in_buffer = d->buffer.size();
}

void DestinationStart(j_compress_ptr c) {
  auto* d = reinterpret_cast<SinkDestination*>(c->dest);
  d->pub.next_output_byte = d->buffer.data();
  d->pub.free_in_buffer = d->buffer.size();
}

boolean DestinationFull(j_compress_ptr c) {
  Deliver(c, reinterpret_cast<SinkDestination*>(c->dest)->buffer.size());
  return TRUE;
}

void DestinationEnd(j_compress_ptr c) {
  auto* d = reinterpret_cast<SinkDestination*>(c->dest);
  if (d->pub.free_in_buffer < d->buffer.size()) Deliver(c, d->buffer.size() - d->pub.free_in_buffer);
}

// What a turn holds beyond its coefficients as they are counted: the turned rows it makes, the
// encoder's buffers, the part-filled last huge pages of its memory.
constexpr int64_t kTurnWorkingBytes = int64_t(4) << 20;

// A lossless turn of a whole picture under way: the source's decoder, the compressor, the turned
// arrays it reads and where it writes.
struct TurnJob {
  MappedBlockArrays coefficientMemory;  // outlives the decoder that uses it
  LjContext source;
  jpeg_compress_struct out;
  bool outCreated = false;
  SinkDestination destination;
  TurnedCoefficients turned;
  // The file's own metadata are brought in line with the turned picture as they are copied: the
  // EXIF block (ExifAfterTurn, into exif) when exifOf (the source's header) has one, the XMP
  // packet (XmpAfterRewrite). Without it every marker is copied as it is.
  bool inLine = false;
  const HeaderInfo* exifOf = nullptr;
  QByteArray exif;
  size_t pictureEnd = 0;  // where the source's picture ends: just past its end-of-image marker
  const std::function<void(int64_t)>* held = nullptr;  // told the bytes held once the picture is read

  explicit TurnJob(const ByteSink& sink) {
    std::memset(&out, 0, sizeof out);
    std::memset(&destination.pub, 0, sizeof destination.pub);
    destination.pub.init_destination = DestinationStart;
    destination.pub.empty_output_buffer = DestinationFull;
    destination.pub.term_destination = DestinationEnd;
    destination.sink = &sink;
    destination.buffer.resize(size_t(256) << 10);
  }
  ~TurnJob() {
    if (outCreated) jpeg_destroy_compress(&out);
  }
  TurnJob(const TurnJob&) = delete;
  TurnJob& operator=(const TurnJob&) = delete;
};

bool StartsWith(jpeg_saved_marker_ptr m, const char* id, unsigned int length) {
  return m->data_length >= length && std::memcmp(m->data, id, length) == 0;
}

// The EXIF block of the turned file, from the source's (marker m, turned by op to width x
// height): Orientation 1, the pixel size following the pixels, the thumbnail turned the same way
// or removed; into job->exif.
void BringExifInLine(TurnJob* job, jpeg_saved_marker_ptr m, int op, int width, int height) {
  const QByteArray tiff = QByteArray::fromRawData(reinterpret_cast<const char*>(m->data) + 6, qsizetype(m->data_length) - 6);
  const QByteArray fixed =
      ExifAfterTurn(tiff, op, width, height, [op](const QByteArray& thumbnail) {
        try {
          TjBuffer small;
          TransformOp(reinterpret_cast<const uint8_t*>(thumbnail.constData()), size_t(thumbnail.size()), op,
                      TJXOPT_COPYNONE, &small);
          return QByteArray(reinterpret_cast<const char*>(small.p), qsizetype(small.size));
        } catch (const ImagingError&) {
          return QByteArray();
        }
      });
  job->exif = QByteArray("Exif\0\0", 6) + fixed;
}

// The turn itself, with the settings TurboJPEG's turn (tjTransform, edges trimmed, every marker
// copied) gives the file, so that it writes the same bytes: the source's quantisation tables and
// sampling (transposed with the picture), the encoder's defaults otherwise (standard Huffman
// tables, no restart markers), progressive scans for a progressive source, and every COM and APPn
// segment, but for a JFIF or Adobe block that the compressor writes itself. A file that opens with
// its EXIF block gets no JFIF block ahead of it. The metadata brought in line (job->inLine) are
// the one place that sets the EXIF pixel size; a turn that copies the markers as they are sets it
// in place where TurboJPEG's would. False after a libjpeg error.
bool LjTurn(TurnJob* job, int op, bool progressive) {
  LjContext& ctx = job->source;
  if (!LjOpen(&ctx, true)) return false;
  j_decompress_ptr src = &ctx.cinfo;
  j_compress_ptr dst = &job->out;
  job->coefficientMemory.Serve(src);
  if (setjmp(ctx.err.jump)) return false;
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(src);
  // The decoder has read the end-of-image marker (or the whole data, when it ends early).
  job->pictureEnd = size_t(ctx.size - src->src->bytes_in_buffer);
  job->coefficientMemory.PackLastStrips(src);
  if (job->held && *job->held) (*job->held)(int64_t(job->coefficientMemory.BytesUsed()) + kTurnWorkingBytes);
  dst->err = &ctx.err.pub;
  job->outCreated = true;
  jpeg_create_compress(dst);
  dst->dest = &job->destination.pub;
  jpeg_copy_critical_parameters(src, dst);
  job->turned.SetUp(src, coefficients, dst, op, &job->coefficientMemory);
  const jpeg_saved_marker_ptr first = src->marker_list;
  if (first && first->marker == JPEG_APP0 + 1 && StartsWith(first, "Exif\0\0", 6)) {
    dst->write_JFIF_header = FALSE;
    if (!job->inLine && (dst->image_width != src->image_width || dst->image_height != src->image_height))
      SetExifPixelSizeInPlace(first->data + 6, first->data_length - 6, dst->image_width, dst->image_height);
  }
  if (progressive) jpeg_simple_progression(dst);
  jpeg_write_coefficients(dst, job->turned.Arrays());
  bool exifSeen = false;
  for (jpeg_saved_marker_ptr m = src->marker_list; m; m = m->next) {
    if (dst->write_JFIF_header && m->marker == JPEG_APP0 && StartsWith(m, "JFIF\0", 5)) continue;
    if (dst->write_Adobe_marker && m->marker == JPEG_APP0 + 14 && StartsWith(m, "Adobe", 5)) continue;
    // The EXIF block the header walk found: the first one.
    if (job->exifOf && !exifSeen && m->marker == JPEG_APP0 + 1 && m->data_length > 6 && StartsWith(m, "Exif\0\0", 6)) {
      exifSeen = true;
      BringExifInLine(job, m, op, int(dst->image_width), int(dst->image_height));
      jpeg_write_marker(dst, m->marker, reinterpret_cast<const JOCTET*>(job->exif.constData()),
                        static_cast<unsigned int>(job->exif.size()));
      continue;
    }
    if (job->inLine && m->marker == JPEG_APP0 + 1) {
      // An XMP packet brought in line; any other APP1 block comes back as it is.
      const QByteArray payload =
          QByteArray::fromRawData(reinterpret_cast<const char*>(m->data), qsizetype(m->data_length));
      const QByteArray kept = XmpAfterRewrite(payload, int(dst->image_width), int(dst->image_height));
      jpeg_write_marker(dst, m->marker, reinterpret_cast<const JOCTET*>(kept.constData()),
                        static_cast<unsigned int>(kept.size()));
      continue;
    }
    jpeg_write_marker(dst, m->marker, m->data, m->data_length);
  }
  jpeg_finish_compress(dst);
  jpeg_finish_decompress(src);
  return true;
}

// The lossless turn by op of a whole picture into sink, edge blocks trimmed and every marker
// copied: the bytes TransformOp makes of it, from the source's coefficients alone (see
// TurnedCoefficients). With exifOf, the metadata are brought in line as they are copied. Refused as
// TransformOp refuses it: data that cannot be written again, data that end early or are damaged,
// data that do not decode; errors::kCannotWrite when the sink does not take the bytes. Where the
// picture ends in data: what follows its end-of-image marker is not part of it.
size_t TurnWhole(const uint8_t* data, size_t size, int op, bool progressive, const HeaderInfo* exifOf,
                 const ByteSink& sink, const std::function<void(int64_t)>& held = {}) {
  TurnJob job(sink);
  job.held = &held;
  job.source.data = reinterpret_cast<const unsigned char*>(data);
  job.source.size = static_cast<unsigned long>(size);
  job.inLine = exifOf != nullptr;
  job.exifOf = exifOf && exifOf->exifOffset >= 0 && exifOf->exifLength > 0 ? exifOf : nullptr;
  const bool ok = LjTurn(&job, op, progressive);
  if (job.destination.error) std::rethrow_exception(job.destination.error);
  if (job.destination.refused) Fail(errors::kCannotWrite);
  if (job.turned.Unencodable() || (ok && !job.turned.CheckRowsNotMade())) Fail(errors::kDamaged);
  if (!ok) Fail(LjOutOfMemory(job.source) ? errors::kNoMemory : errors::kBadData);
  if (job.source.err.truncated) Fail(errors::kTruncated);
  if (job.source.err.corrupt) Fail(errors::kDamaged);
  return std::min(job.pictureEnd, size);
}

}  // namespace

int64_t TurnMemoryBytes(const HeaderInfo& info, int64_t fileBytes) {
  if (info.progressive) return info.coefficientBytes;
  const int64_t blocks = info.coefficientBytes / int64_t(sizeof(JBLOCK));
  // Per block its mask, DC and place; an AC coefficient that is not zero takes at least three
  // bits of a file coded with the standard tables (a code of two bits or more, a bit or more of
  // its value): at most two bytes held per three bits. Tables made for the picture can code one
  // in two bits, but only for content no photograph has.
  const int64_t packed = blocks * int64_t(sizeof(uint64_t) + sizeof(JCOEF) + sizeof(uint32_t)) +
                         std::max<int64_t>(fileBytes, 0) * 16 / 3;
  return std::min(info.coefficientBytes, packed) + kTurnWorkingBytes;
}

namespace {

bool CodeIsClockwise(int code) {
  if (code == kTransformRotate90) return true;
  if (code == kTransformRotate270) return false;
  Fail("Invalid procedure call or argument");
}

// Where the picture's data end: just past the end-of-image marker that closes them, 0 when the
// structure leads to none (a file cut short). The walk goes from the first scan's data through
// the further segments and scans the way a decoder reads them (stuffed bytes, restarts and fill
// bytes passed over, segments skipped by their length), so that bytes that only look like an
// end marker inside a segment, or in what follows the picture, are not taken for it.
size_t PictureEnd(const uint8_t* data, size_t size, size_t from) {
  size_t pos = from;
  while (pos < size) {
    const void* ff = std::memchr(data + pos, 0xFF, size - pos);
    if (!ff) return 0;
    pos = size_t(static_cast<const uint8_t*>(ff) - data) + 1;
    while (pos < size && data[pos] == 0xFF) ++pos;
    if (pos >= size) return 0;
    const uint8_t marker = data[pos++];
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xD9) return pos;
    if (marker == 0xD8 || size - pos < 2) return 0;
    const size_t len = (size_t(data[pos]) << 8) | data[pos + 1];
    if (len < 2 || len > size - pos) return 0;
    pos += len;
  }
  return 0;
}

// The turn of the picture as shown, into sink: the stored pixels get the turn combined with the
// orientation, and the EXIF block is brought in line with them. What follows the picture's end
// (phones append a video or other data there, found by their distance from the file's end) is
// kept after the turned picture byte for byte: the decoder stops at the picture's end-of-image
// marker, and what it leaves follows.
void Transform(const uint8_t* data, size_t size, int code, const ByteSink& sink,
               const std::function<void(int64_t)>& held = {}) {
  TuneAllocatorOnce();
  const bool clockwise = CodeIsClockwise(code);
  const HeaderInfo info = ProbeJpeg(data, size, true);
  const int op = TurnOpForShown(info.orientation, clockwise);
  const size_t end = TurnWhole(data, size, op, info.progressive, &info, sink, held);
  if (end < size && !sink(reinterpret_cast<const char*>(data + end), size - end)) Fail(errors::kCannotWrite);
}

QByteArray Transform(const uint8_t* data, size_t size, int code) {
  QByteArray out;
  // About as large as the source.
  out.reserve(qsizetype(size + size / 16 + 4096));
  Transform(data, size, code, [&out](const char* bytes, size_t n) {
    out.append(bytes, qsizetype(n));
    return true;
  });
  return out;
}

void WriteAtomically(const QString& path, const char* data, size_t size, const QString& modeFrom);

// The op that takes the stored pixels to the picture as shown.
int UprightOp(int orientation) {
  static const int ops[9] = {kOpNone, kOpNone, kOpHFlip, kOpRot180, kOpVFlip, kOpTranspose, kOpRot90, kOpTransverse, kOpRot270};
  return orientation >= 1 && orientation <= 8 ? ops[orientation] : kOpNone;
}

QByteArray CropPicture(const uint8_t* data, size_t size, const HeaderInfo& info, int left, int top, int width,
                       int height) {
  const int op = UprightOp(info.orientation);
  // The edges the op moves to the left or the top lose their partial blocks (they cannot move
  // losslessly); what is left of the stored picture, then as shown.
  int sw = info.width, sh = info.height;
  const bool trimX = op == kOpHFlip || op == kOpRot180 || op == kOpTransverse || op == kOpRot270;
  const bool trimY = op == kOpVFlip || op == kOpRot180 || op == kOpTransverse || op == kOpRot90;
  if (trimX) sw -= sw % info.mcuWidth;
  if (trimY) sh -= sh % info.mcuHeight;
  const bool swap = OpSwapsAxes(op);
  const int ow = swap ? sh : sw, oh = swap ? sw : sh;
  const int mcuW = swap ? info.mcuHeight : info.mcuWidth, mcuH = swap ? info.mcuWidth : info.mcuHeight;
  if (width <= 0 || height <= 0) Fail("Invalid procedure call or argument");
  const int64_t x1 = std::clamp<int64_t>(int64_t(left) + width, 0, ow), y1 = std::clamp<int64_t>(int64_t(top) + height, 0, oh);
  const int x0 = std::clamp(left, 0, ow), y0 = std::clamp(top, 0, oh);
  if (x1 <= x0 || y1 <= y0) Fail("Invalid procedure call or argument");
  tjregion r;
  r.x = x0 - x0 % mcuW;
  r.y = y0 - y0 % mcuH;
  r.w = int(x1) - r.x;
  r.h = int(y1) - r.y;
  // A picture stored upright in one sequential scan is cut by copying its coded blocks; anything
  // else, or anything unusual about its data, goes through libjpeg.
  if (op == kOpNone && !info.progressive) {
    if (std::optional<QByteArray> quick = CutSequentialJpeg(data, size, r.x, r.y, r.w, r.h)) {
      FixEditedMetadata(*quick, r.w, r.h);
      return *std::move(quick);
    }
  }
  // TurboJPEG's cut holds the source's coefficients and the cut's.
  NeedMemory(2 * info.coefficientBytes);
  TjBuffer cut;
  TransformOp(data, size, op, info.progressive ? TJXOPT_PROGRESSIVE : 0, &cut, &r);
  QByteArray out(reinterpret_cast<const char*>(cut.p), qsizetype(cut.size));
  FixEditedMetadata(out, r.w, r.h);
  return out;
}

QByteArray Crop(const uint8_t* data, size_t size, int left, int top, int width, int height) {
  TuneAllocatorOnce();
  const HeaderInfo info = ProbeJpeg(data, size, true);
  const size_t end = PictureEnd(data, size, size_t(info.scanOffset));
  if (end == 0 || end == size) return CropPicture(data, size, info, left, top, width, height);
  QByteArray out = CropPicture(data, end, info, left, top, width, height);
  out.append(reinterpret_cast<const char*>(data + end), qsizetype(size - end));
  return out;
}

}  // namespace

QByteArray LosslessCrop(const QByteArray& jpeg, int left, int top, int width, int height) {
  return Crop(reinterpret_cast<const uint8_t*>(jpeg.constData()), size_t(jpeg.size()), left, top, width, height);
}

void LosslessCropFile(const QString& source, const QString& target, int left, int top, int width, int height) {
  ProbeJpegFile(source, true);
  QByteArray out;
  {
    const FileBytes bytes(source);
    out = Crop(bytes.data(), bytes.size(), left, top, width, height);
  }
  WriteAtomically(target, out.constData(), size_t(out.size()), os::PathExists(target) ? target : source);
}

namespace {

// The compressor each thread keeps, with room for the JPEG of a small picture: a thread that packs
// thumbnail after thumbnail neither sets a compressor up nor takes fresh memory for each.
struct KeptCompressor {
  static constexpr unsigned long kKeepBytes = 1ul << 20;
  tjhandle handle = nullptr;
  std::unique_ptr<unsigned char[]> room;
  unsigned long roomBytes = 0;
  bool busy = false;
  ~KeptCompressor() {
    if (handle) tjDestroy(handle);
  }
};

}  // namespace

QByteArray EncodeJpeg(const QImage& picture, int quality, bool fullColour) {
  if (picture.isNull() || quality < 1 || quality > 100) return {};
  NoteWholePictureWork();
  const QImage rgb = picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
  const int format = TJPF_BGRX;
#else
  const int format = TJPF_XRGB;
#endif
  const int sampling = fullColour ? TJSAMP_444 : TJSAMP_420;
  static thread_local KeptCompressor kept;
  const unsigned long bound = tjBufSize(rgb.width(), rgb.height(), sampling);
  if (!kept.busy && bound != static_cast<unsigned long>(-1) && bound <= KeptCompressor::kKeepBytes) {
    if (!kept.handle) kept.handle = tjInitCompress();
    if (kept.handle && kept.roomBytes < bound) {
      kept.room.reset(new (std::nothrow) unsigned char[bound]);
      kept.roomBytes = kept.room ? bound : 0;
    }
    if (kept.handle && kept.room) {
      kept.busy = true;
      unsigned char* out = kept.room.get();
      unsigned long size = 0;
      const int rc = tjCompress2(kept.handle, rgb.constBits(), rgb.width(), int(rgb.bytesPerLine()), rgb.height(),
                                 format, &out, &size, sampling, quality, TJFLAG_NOREALLOC);
      kept.busy = false;
      if (rc == 0 && out == kept.room.get()) return QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
      // A compressor that failed is not trusted with the next picture.
      tjDestroy(kept.handle);
      kept.handle = nullptr;
      return {};
    }
  }
  tjhandle h = tjInitCompress();
  if (!h) return {};
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int rc = tjCompress2(h, rgb.constBits(), rgb.width(), int(rgb.bytesPerLine()), rgb.height(), format, &out,
                             &size, sampling, quality, 0);
  QByteArray encoded;
  if (rc == 0 && out) encoded = QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
  tjFree(out);
  tjDestroy(h);
  return encoded;
}

QImage DecodeJpeg(const QByteArray& data, int scaleDenom, const ProgressCallback& progress) {
  TuneAllocatorOnce();
  CheckScale(scaleDenom);
  // The header walk first, so that no decode starts on a picture beyond the limit.
  const HeaderInfo info = ProbeJpeg(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()), false);
  LjContext ctx;
  ctx.data = reinterpret_cast<const unsigned char*>(data.constData());
  ctx.size = static_cast<unsigned long>(data.size());
  return DecodeLibjpeg(ctx, scaleDenom, progress, info.orientation);
}

namespace {

// The block a file is streamed through, kept by each thread for its next file: a worker that
// decodes file after file neither allocates it nor faults its pages in again. A decode started
// while one runs on the same thread (from a progress handler) takes a block of its own.
class StreamBlock {
 public:
  StreamBlock() {
    static thread_local Kept kept;
    if (!kept.busy) {
      if (!kept.p) kept.p.reset(new JOCTET[kStreamBlock]);
      kept.busy = true;
      kept_ = &kept;
      p_ = kept.p.get();
    } else {
      own_.reset(new JOCTET[kStreamBlock]);
      p_ = own_.get();
    }
  }
  ~StreamBlock() {
    if (kept_) kept_->busy = false;
  }
  StreamBlock(const StreamBlock&) = delete;
  StreamBlock& operator=(const StreamBlock&) = delete;
  JOCTET* data() const { return p_; }

 private:
  struct Kept {
    std::unique_ptr<JOCTET[]> p;
    bool busy = false;
  };
  Kept* kept_ = nullptr;
  std::unique_ptr<JOCTET[]> own_;
  JOCTET* p_ = nullptr;
};

// Decodes a file read once: its first block serves the header walk (an oversized or foreign
// file is refused before any pixel memory is taken) and then the decoder, which streams the rest
// block by block, so that memory follows the picture's size and not the file's. denomFor picks
// the reduction from the header.
// With stored, the picture is decoded as it is stored (not turned upright) into that memory, and
// the file's orientation lands in *orientation. With stamp, the identity of the file read lands
// there.
QImage DecodeFileOnce(const QString& path, const std::function<int(const HeaderInfo&)>& denomFor,
                      const ProgressCallback& progress, ReducedCopyRequest* reduced = nullptr,
                      KeptPicture* stored = nullptr, int* orientation = nullptr, SourceStamp* stamp = nullptr,
                      QString* damage = nullptr) {
  const CheckedFile file(path, false, stamp);
  const StreamBlock block;
  const size_t filled = ReadUpTo(file.fd, block.data(), std::min(kStreamBlock, file.size));
  // A header longer than the block moves the window on; the decoder then starts from the file's
  // beginning again.
  WindowSource header(file.fd, int64_t(file.size), block.data(), kStreamBlock, filled);
  const HeaderInfo info = Walk(header, false);
  if (reduced) reduced->whole = QSize(info.shownWidth(), info.shownHeight());
  const int denom = denomFor(info);
  CheckScale(denom);
  LjFileSource source;
  LjUseFile(&source, file.fd, block.data(), kStreamBlock, header.FirstBytesHeld());
  source.size = int64_t(file.size);
  LjContext ctx;
  ctx.file = &source;
  if (stored) {
    *orientation = info.orientation;
    return DecodeLibjpeg(ctx, denom, progress, 1, reduced, stored, damage);
  }
  return DecodeLibjpeg(ctx, denom, progress, info.orientation, reduced, nullptr, damage);
}

}  // namespace

QImage DecodeJpegFile(const QString& path, int scaleDenom, const ProgressCallback& progress) {
  TuneAllocatorOnce();
  CheckScale(scaleDenom);
  return DecodeFileOnce(path, [scaleDenom](const HeaderInfo&) { return scaleDenom; }, progress);
}

QImage DecodeJpegFile(const QString& path, int scaleDenom, const ProgressCallback& progress,
                      ReducedCopyRequest& reduced, QString* damage, SourceStamp* stamp) {
  TuneAllocatorOnce();
  CheckScale(scaleDenom);
  reduced.copy = QImage();
  if (damage) damage->clear();
  return DecodeFileOnce(path, [scaleDenom](const HeaderInfo&) { return scaleDenom; }, progress, &reduced, nullptr,
                        nullptr, stamp, damage);
}

int64_t WholePictureWorkOnMainThread() { return g_mainThreadPictureWork.load(std::memory_order_relaxed); }

QString JpegDamage(const QByteArray& jpeg) {
  TuneAllocatorOnce();
  ProbeJpeg(reinterpret_cast<const uint8_t*>(jpeg.constData()), size_t(jpeg.size()), false);
  return DamageOf(reinterpret_cast<const uint8_t*>(jpeg.constData()), size_t(jpeg.size()));
}

int ReductionToCover(int width, int height, int boxWidth, int boxHeight) {
  if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0) return 1;
  // What fitting keeps: the whole picture when it fits, else the side that touches the box.
  const QSize fit = FitInBox(width, height, boxWidth, boxHeight);
  const int fitW = fit.width(), fitH = fit.height();
  for (int denom : {8, 4, 2}) {
    // libjpeg-turbo rounds a reduced size up.
    if ((width + denom - 1) / denom >= fitW && (height + denom - 1) / denom >= fitH) return denom;
  }
  return 1;
}

QImage DecodeJpegFileToCover(const QString& path, int boxWidth, int boxHeight) {
  TuneAllocatorOnce();
  // One read of the header serves both the choice of reduction and the decode.
  return DecodeFileOnce(
      path,
      [boxWidth, boxHeight](const HeaderInfo& h) {
        return ReductionToCover(h.shownWidth(), h.shownHeight(), boxWidth, boxHeight);
      },
      {});
}

namespace {

// The thumbnail of a file for box (see DecodeJpegFileToBox), decoded into memory the thread keeps.
// With shrunkMemory, a shrunk picture is made in that memory and lives as long as it does.
QImage ThumbnailToBox(const QString& path, int boxWidth, int boxHeight, KeptPicture* shrunkMemory, SourceStamp* stamp) {
  TuneAllocatorOnce();
  const bool box = boxWidth > 0 && boxHeight > 0;
  KeptPicture kept;
  int orientation = 1;
  const QImage stored = DecodeFileOnce(
      path,
      [boxWidth, boxHeight](const HeaderInfo& h) {
        return ReductionToCover(h.shownWidth(), h.shownHeight(), boxWidth, boxHeight);
      },
      {}, nullptr, &kept, &orientation, stamp);
  const QSize upright = UprightSize(stored.width(), stored.height(), orientation);
  const QSize size = box ? FitInBox(upright.width(), upright.height(), boxWidth, boxHeight) : upright;
  if (!shrunkMemory || !box) return ShrinkUpright(stored, orientation, size);
  QImage shrunk = shrunkMemory->Make(size.width(), size.height());
  ShrinkUprightInto(stored, orientation, shrunk);
  return shrunk;
}

}  // namespace

QImage DecodeJpegFileToBox(const QString& path, int boxWidth, int boxHeight, SourceStamp* stamp) {
  return ThumbnailToBox(path, boxWidth, boxHeight, nullptr, stamp);
}

void LendJpegFileToBox(const QString& path, int boxWidth, int boxHeight, const std::function<void(const QImage&)>& use,
                       SourceStamp* stamp) {
  KeptPicture shrunkMemory(KeptPicture::kShrunk);
  use(ThumbnailToBox(path, boxWidth, boxHeight, &shrunkMemory, stamp));
}

QByteArray LosslessTransform(const QByteArray& jpeg, int code) {
  return Transform(reinterpret_cast<const uint8_t*>(jpeg.constData()), size_t(jpeg.size()), code);
}

void LosslessTransformTo(const QByteArray& jpeg, int code, const std::function<bool(const char*, size_t)>& write,
                         const std::function<void(int64_t)>& held) {
  Transform(reinterpret_cast<const uint8_t*>(jpeg.constData()), size_t(jpeg.size()), code, write, held);
}

QByteArray LosslessTurnStored(const QByteArray& jpeg, int op) {
  TuneAllocatorOnce();
  const auto* data = reinterpret_cast<const uint8_t*>(jpeg.constData());
  const HeaderInfo info = ProbeJpeg(data, size_t(jpeg.size()), false);
  QByteArray out;
  TurnWhole(data, size_t(jpeg.size()), op, info.progressive, nullptr, [&out](const char* bytes, size_t n) {
    out.append(bytes, qsizetype(n));
    return true;
  });
  return out;
}

void LosslessTransformFile(const QString& source, const QString& target, int code) {
  ProbeJpegFile(source, true);
  QByteArray out;
  {
    const FileBytes bytes(source);
    out = Transform(bytes.data(), bytes.size(), code);
  }
  WriteAtomically(target, out.constData(), size_t(out.size()), source);
}

bool LosslessTransformTrims(const QString& path, int code) {
  const bool clockwise = CodeIsClockwise(code);
  const HeaderInfo h = ProbeJpegFile(path, false);
  return OpTrimsEdges(TurnOpForShown(h.orientation, clockwise), h.width, h.height, h.mcuWidth, h.mcuHeight);
}

void WriteFileAtomically(const QString& path, const QByteArray& data, const QString& modeFrom) {
  WriteAtomically(path, data.constData(), size_t(data.size()), modeFrom);
}

namespace {

void WriteAtomically(const QString& path, const char* data, size_t size, const QString& modeFrom) {
  int err = 0;
  if (!os::ReplaceFileWith(path, data, size, modeFrom, &err)) {
    if (err == ENOSPC || err == EDQUOT) Fail("Disk full");
    if (err == EACCES || err == EPERM || err == EROFS) Fail(errors::kPermission);
    if (err == ENOENT || err == ENOTDIR) Fail("Path not found");
    Fail(errors::kCannotWrite);
  }
}

}  // namespace

}  // namespace imaging
