#include "platform/imaging/Orientation.h"
#include "platform/imaging/ReducedCopy.h"
#include "platform/os/ThreadPriority.h"

#include <algorithm>
#include <atomic>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace imaging {
namespace {

constexpr uint16_t kTagOrientation = 0x0112;
constexpr uint16_t kTagExifIfd = 0x8769;
constexpr uint16_t kTagPixelX = 0xA002;
constexpr uint16_t kTagPixelY = 0xA003;
constexpr uint16_t kTagImageWidth = 0x0100;
constexpr uint16_t kTagImageLength = 0x0101;
constexpr uint16_t kTagThumbOffset = 0x0201;
constexpr uint16_t kTagThumbLength = 0x0202;
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
// An APP1 segment holds at most 65533 bytes after its length, 6 of them the "Exif\0\0" id.
constexpr size_t kMaxTiff = 65533 - 6;
// No camera writes directories this long; a larger count is damage.
constexpr int kMaxEntries = 1000;

// Bounds-checked reads and writes of a TIFF block in either byte order.
class Tiff {
 public:
  Tiff(uint8_t* data, size_t size) : d_(data), n_(size) {
    if (n_ < 8) return;
    if (d_[0] == 'I' && d_[1] == 'I') le_ = true;
    else if (d_[0] == 'M' && d_[1] == 'M') le_ = false;
    else return;
    ok_ = U16(2) == 42;
  }
  bool Ok() const { return ok_; }
  bool In(size_t off, size_t len) const { return off <= n_ && len <= n_ - off; }
  uint16_t U16(size_t off) const {
    if (!In(off, 2)) return 0;
    return le_ ? uint16_t(d_[off] | d_[off + 1] << 8) : uint16_t(d_[off] << 8 | d_[off + 1]);
  }
  uint32_t U32(size_t off) const {
    if (!In(off, 4)) return 0;
    const uint32_t a = d_[off], b = d_[off + 1], c = d_[off + 2], e = d_[off + 3];
    return le_ ? (a | b << 8 | c << 16 | e << 24) : (a << 24 | b << 16 | c << 8 | e);
  }
  void Put16(size_t off, uint16_t v) {
    if (!In(off, 2)) return;
    d_[off] = uint8_t(le_ ? v : v >> 8);
    d_[off + 1] = uint8_t(le_ ? v >> 8 : v);
  }
  void Put32(size_t off, uint32_t v) {
    if (!In(off, 4)) return;
    for (int i = 0; i < 4; ++i) d_[off + size_t(i)] = uint8_t(v >> (le_ ? 8 * i : 24 - 8 * i));
  }
  // The directory at off: its entry count, 0 when it does not lie within the block.
  int Entries(size_t off) const {
    if (off < 8 || !In(off, 2)) return 0;
    const int n = U16(off);
    if (n > kMaxEntries || !In(off + 2, size_t(n) * 12 + 4)) return 0;
    return n;
  }
  // The entry of tag in the directory at ifd, or 0.
  size_t Find(size_t ifd, uint16_t tag) const {
    const int n = Entries(ifd);
    for (int i = 0; i < n; ++i) {
      const size_t e = ifd + 2 + size_t(i) * 12;
      if (U16(e) == tag) return e;
    }
    return 0;
  }
  // The offset of the word holding the next directory's offset.
  size_t NextLink(size_t ifd) const { return Entries(ifd) > 0 ? ifd + 2 + size_t(Entries(ifd)) * 12 : 0; }
  // A single SHORT or LONG value held in the entry itself.
  bool Value(size_t e, uint32_t* v) const {
    if (!e || U32(e + 4) != 1) return false;
    const uint16_t type = U16(e + 2);
    if (type == kTypeShort) *v = U16(e + 8);
    else if (type == kTypeLong) *v = U32(e + 8);
    else return false;
    return true;
  }
  bool SetValue(size_t e, uint32_t v) {
    uint32_t old;
    if (!Value(e, &old)) return false;
    if (U16(e + 2) == kTypeShort) {
      if (v > 0xFFFF) return false;
      Put16(e + 8, uint16_t(v));
    } else {
      Put32(e + 8, v);
    }
    return true;
  }
  // Where the values of an entry holding bytes of them lie: in the entry itself when they take
  // four bytes at most, else at the offset it holds; 0 when they do not lie within the block.
  size_t ValuesAt(size_t e, uint64_t bytes) const {
    if (bytes <= 4) return e + 8;
    const uint32_t at = U32(e + 8);
    return at >= 8 && bytes <= n_ && In(at, size_t(bytes)) ? at : 0;
  }
  // A size as cameras write it: SHORT or LONG, one value or more (some write two SHORTs), all
  // within the block.
  bool SizeEntry(size_t e) const {
    if (!e) return false;
    const uint16_t type = U16(e + 2);
    const uint32_t count = U32(e + 4);
    if ((type != kTypeShort && type != kTypeLong) || count == 0) return false;
    return ValuesAt(e, uint64_t(count) * (type == kTypeShort ? 2 : 4)) != 0;
  }
  // Every value of a size entry made v, in the entry's own form, so that a reader that takes any
  // one of them reads v. A SHORT entry that cannot hold v becomes one LONG, which the entry holds
  // itself (values it had elsewhere are left unused).
  void SetSize(size_t e, uint32_t v) {
    if (!SizeEntry(e)) return;
    const bool isShort = U16(e + 2) == kTypeShort;
    const uint32_t count = U32(e + 4);
    if (isShort && v > 0xFFFF) {
      Put16(e + 2, kTypeLong);
      Put32(e + 4, 1);
      Put32(e + 8, v);
      return;
    }
    const size_t at = ValuesAt(e, uint64_t(count) * (isShort ? 2 : 4));
    for (uint32_t i = 0; i < count; ++i) {
      if (isShort) Put16(at + size_t(i) * 2, uint16_t(v));
      else Put32(at + size_t(i) * 4, v);
    }
  }

 private:
  uint8_t* d_;
  size_t n_;
  bool le_ = true;
  bool ok_ = false;
};

// The main picture's Orientation made 1 and its sizes made width x height, the size of the pixels
// written with the block (whatever they said before: a size that was already wrong is put
// right): the EXIF pixel size and, where the first directory has them, its ImageWidth and
// ImageLength. Each pair both or neither: a pair with a side in no form of a size is left as it
// was, rather than be half right.
void SetUprightAndSize(Tiff& t, size_t ifd0, int width, int height) {
  const size_t orientation = t.Find(ifd0, kTagOrientation);
  if (orientation) t.SetValue(orientation, 1);
  const auto setPair = [&](size_t ifd, uint16_t tagX, uint16_t tagY) {
    const size_t ex = t.Find(ifd, tagX), ey = t.Find(ifd, tagY);
    if (!t.SizeEntry(ex) || !t.SizeEntry(ey)) return;
    t.SetSize(ex, uint32_t(width));
    t.SetSize(ey, uint32_t(height));
  };
  setPair(ifd0, kTagImageWidth, kTagImageLength);
  uint32_t exifAt = 0;
  if (!t.Value(t.Find(ifd0, kTagExifIfd), &exifAt)) return;
  setPair(exifAt, kTagPixelX, kTagPixelY);
}

// The eight ops as matrices on centred screen coordinates (x right, y down): where a stored
// pixel's offset from the centre goes.
struct Mat {
  int a, b, c, d;  // (x, y) -> (a x + b y, c x + d y)
  bool operator==(const Mat&) const = default;
};
constexpr Mat kOpMat[8] = {
    {1, 0, 0, 1},    // none
    {-1, 0, 0, 1},   // mirror left-right
    {1, 0, 0, -1},   // mirror top-bottom
    {0, 1, 1, 0},    // transpose
    {0, -1, -1, 0},  // transverse
    {0, -1, 1, 0},   // quarter clockwise
    {-1, 0, 0, -1},  // half
    {0, 1, -1, 0},   // quarter anticlockwise
};
// The op that shows the stored pixels of each orientation (index 1..8) upright.
constexpr int kShowOp[9] = {kOpNone, kOpNone, kOpHFlip, kOpRot180, kOpVFlip, kOpTranspose, kOpRot90, kOpTransverse, kOpRot270};

// Orientations 5 to 8 turn stored rows into upright columns. Moved one pixel at a time, every
// read of a band's column would jump a whole stored row and every pixel be a store of its own;
// instead the band is moved in tiles of 4 x 4 pixels, each read as four 16-byte rows, turned in
// registers and written as four 16-byte rows of the upright picture. The tiles are laid so that
// they start on an upright column that is a multiple of 4, so that no store of a picture whose
// rows are 16-byte aligned splits a cache line; the band's rows outside whole tiles and the last
// columns of a width not a multiple of 4 are moved one by one.
inline void PlaceOne(uint8_t* bits, qsizetype stride, int w, int h, bool rowFromRight, bool colFromRight, int y,
                     int x0, int x1, const uint8_t* row) {
  const QRgb* s = reinterpret_cast<const QRgb*>(row);
  const int col = colFromRight ? h - 1 - y : y;
  for (int x = x0; x < x1; ++x)
    reinterpret_cast<QRgb*>(bits + stride * (rowFromRight ? w - 1 - x : x))[col] = s[x];
}

// Pictures from this size on are turned into place past the caches (see PlaceAcross).
constexpr qsizetype kStreamFrom = qsizetype(16) << 20;

// With stream, the tiles are written past the caches (a picture far larger than they are, not read
// again soon: written through them, each of its lines would first be read in and would push out
// what the decoder works on).
void PlaceAcross(uint8_t* bits, qsizetype stride, int w, int h, int o, int y0, int n, const uint8_t* const* rows,
                 bool stream) {
  const bool rowFromRight = o == 7 || o == 8;  // stored column x lies on row w-1-x
  const bool colFromRight = o == 6 || o == 7;  // stored row y lies on column h-1-y
  // The first band row of a whole tile: the one from which four rows fill upright columns
  // c .. c+3 with c a multiple of 4.
  const int first = colFromRight ? (((h - y0) % 4) + 4) % 4 : (4 - y0 % 4) % 4;
  const int tiles = first < n ? (n - first) / 4 : 0;
  const int last = first + 4 * tiles;  // band rows from here on are outside whole tiles
  for (int k = 0; k < std::min(first, n); ++k) PlaceOne(bits, stride, w, h, rowFromRight, colFromRight, y0 + k, 0, w, rows[k]);
  for (int k = last; k < n; ++k) PlaceOne(bits, stride, w, h, rowFromRight, colFromRight, y0 + k, 0, w, rows[k]);
  if (tiles == 0) return;
  const int wTiles = w - w % 4;
  for (int t = 0; t < tiles; ++t) {
    const int k = first + 4 * t;
    for (int j = 0; j < 4; ++j) PlaceOne(bits, stride, w, h, rowFromRight, colFromRight, y0 + k + j, wTiles, w, rows[k + j]);
  }
  // Four stored columns at a time, down the band: each of their four upright rows is written
  // in one run, tile after tile.
  for (int x = 0; x < wTiles; x += 4) {
    // Upright rows of stored columns x .. x+3, in that order.
    uint8_t* dest[4];
    for (int j = 0; j < 4; ++j) dest[j] = bits + stride * (rowFromRight ? w - 1 - x - j : x + j);
    for (int t = 0; t < tiles; ++t) {
      const int k = first + 4 * t;
      const int y = y0 + k;
      const int col = colFromRight ? h - 4 - y : y;  // the tile's lowest upright column
      const size_t at = size_t(x) * 4;
#if defined(__SSE2__)
      __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + at));
      __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + at));
      __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 2] + at));
      __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 3] + at));
      if (colFromRight) {
        // Stored row y+3 comes first on the upright row.
        std::swap(r0, r3);
        std::swap(r1, r2);
      }
      const __m128i a = _mm_unpacklo_epi32(r0, r1), b = _mm_unpackhi_epi32(r0, r1);
      const __m128i c = _mm_unpacklo_epi32(r2, r3), d = _mm_unpackhi_epi32(r2, r3);
      __m128i* const to[4] = {reinterpret_cast<__m128i*>(dest[0] + size_t(col) * 4),
                              reinterpret_cast<__m128i*>(dest[1] + size_t(col) * 4),
                              reinterpret_cast<__m128i*>(dest[2] + size_t(col) * 4),
                              reinterpret_cast<__m128i*>(dest[3] + size_t(col) * 4)};
      const __m128i turned[4] = {_mm_unpacklo_epi64(a, c), _mm_unpackhi_epi64(a, c), _mm_unpacklo_epi64(b, d),
                                 _mm_unpackhi_epi64(b, d)};
      if (stream) {
        for (int j = 0; j < 4; ++j) _mm_stream_si128(to[j], turned[j]);
      } else {
        for (int j = 0; j < 4; ++j) _mm_storeu_si128(to[j], turned[j]);
      }
#else
      (void)stream;
      for (int j = 0; j < 4; ++j) {
        QRgb* d = reinterpret_cast<QRgb*>(dest[j]) + col;
        for (int i = 0; i < 4; ++i) {
          const QRgb* s = reinterpret_cast<const QRgb*>(rows[k + (colFromRight ? 3 - i : i)]);
          d[i] = s[x + j];
        }
      }
#endif
    }
  }
}

Mat Mul(const Mat& p, const Mat& q) {
  return {p.a * q.a + p.b * q.c, p.a * q.b + p.b * q.d, p.c * q.a + p.d * q.c, p.c * q.b + p.d * q.d};
}

}  // namespace

int ExifOrientation(const uint8_t* tiff, size_t size) {
  if (!tiff) return 1;
  // The reader writes nothing; it takes a non-const pointer only to share its code with the
  // writer.
  const Tiff t(const_cast<uint8_t*>(tiff), size);
  if (!t.Ok()) return 1;
  uint32_t v = 0;
  if (!t.Value(t.Find(t.U32(4), kTagOrientation), &v) || v < 1 || v > 8) return 1;
  return int(v);
}

QSize UprightSize(int storedWidth, int storedHeight, int orientation) {
  return OrientationSwapsAxes(orientation) ? QSize(storedHeight, storedWidth) : QSize(storedWidth, storedHeight);
}

UprightPlacer::UprightPlacer(QImage& upright, int storedWidth, int storedHeight, int orientation)
    : out_(upright), w_(storedWidth), h_(storedHeight), o_(orientation >= 1 && orientation <= 8 ? orientation : 1) {}

void UprightPlacer::Place(int y0, int n, const uint8_t* const* rows) {
  const int w = w_, h = h_;
  if (n <= 0 || y0 < 0 || y0 + n > h) return;
  if (!OrientationSwapsAxes(o_)) {
    // Rows stay rows: moved to the bottom for 3 and 4, reversed for 2 and 3.
    const bool reverse = o_ == 2 || o_ == 3;
    const bool upsideDown = o_ == 3 || o_ == 4;
    for (int k = 0; k < n; ++k) {
      const int y = y0 + k;
      QRgb* d = reinterpret_cast<QRgb*>(out_.scanLine(upsideDown ? h - 1 - y : y));
      const QRgb* s = reinterpret_cast<const QRgb*>(rows[k]);
      if (reverse) std::reverse_copy(s, s + w, d);
      else if (d != s) std::memcpy(d, s, size_t(w) * sizeof(QRgb));
    }
    return;
  }
  // Rows become columns: stored pixel (x, y) goes to row x (or w-1-x) and column y (or h-1-y)
  // of the upright picture.
  // A tile's stores are 16-byte aligned when the rows are (see PlaceAcross).
  const bool stream = out_.sizeInBytes() >= kStreamFrom && reinterpret_cast<uintptr_t>(out_.bits()) % 16 == 0 &&
                      out_.bytesPerLine() % 16 == 0;
  PlaceAcross(out_.bits(), out_.bytesPerLine(), w, h, o_, y0, n, rows, stream);
#if defined(__SSE2__)
  // The streamed stores are seen by other threads, as the plain ones are, once the band is handed on.
  if (stream) _mm_sfence();
#endif
}

namespace {

// The helper thread kept for the band writers of the process, waiting between pictures: a
// thread started and joined for every picture cost the decoding thread a fifth of a millisecond
// a load. A writer that finds it taken (two large decodes at once) starts a thread of its own.
// The user-interface thread and the workers each have one: a thread starts at its maker's
// priority, and the user-interface thread must not wait for a helper made by a lowered worker.
class KeptHelper {
 public:
  // The calling thread's helper, now this caller's until Release; null while another writer has it.
  static KeptHelper* Take() {
    KeptHelper* const kept = os::OnMainThread() ? Made<0>() : Made<1>();
    bool free = false;
    return kept->taken_.compare_exchange_strong(free, true, std::memory_order_acquire) ? kept : nullptr;
  }
  // Made by the first caller of its kind, and never destroyed: its thread waits on it for the
  // rest of the process.
  template <int kind>
  static KeptHelper* Made() {
    static KeptHelper* const kept = new KeptHelper;
    return kept;
  }
  // Runs job(arg) on the helper thread.
  void Start(void (*job)(void*), void* arg) {
    {
      std::lock_guard<std::mutex> lock(m_);
      job_ = job;
      arg_ = arg;
    }
    cv_.notify_all();
  }
  // Returns once the job started last has returned, the helper free again for the next writer.
  void Release() {
    {
      std::unique_lock<std::mutex> lock(m_);
      cv_.wait(lock, [&] { return !job_; });
    }
    taken_.store(false, std::memory_order_release);
  }

 private:
  KeptHelper() : thread_([this] { Loop(); }) { thread_.detach(); }
  void Loop() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      cv_.wait(lock, [&] { return job_ != nullptr; });
      void (*job)(void*) = job_;
      void* arg = arg_;
      lock.unlock();
      job(arg);
      lock.lock();
      job_ = nullptr;
      cv_.notify_all();
    }
  }

  std::atomic<bool> taken_{false};
  std::mutex m_;
  std::condition_variable cv_;
  void (*job_)(void*) = nullptr;
  void* arg_ = nullptr;
  std::thread thread_;  // last: started once the rest is ready
};

}  // namespace

struct UprightBandWriter::Shared {
  Shared(QImage& upright, int w, int h, int o, ReducedCopy* c) : placer(upright, w, h, o), copy(c) {}
  // A few bands may wait for the helper, so that a moment in which it does not get a core (a
  // loaded machine) does not hold the decoder up at the next band. Where the helper falls
  // further behind (it can miss whole time slices of the scheduler), more buffers are taken, up
  // to kMaxBuffers, rather than stopping the decoder.
  static constexpr int kBuffers = 4;
  static constexpr int kMaxBuffers = 16;
  struct Job {
    int buffer = 0, y0 = 0, n = 0;
  };
  UprightPlacer placer;
  ReducedCopy* copy;
  size_t stride = 0;
  int bandRows = 0;
  // Each band is written whole by the decoder before it is read: no buffer is cleared first.
  std::unique_ptr<uint8_t[]> buffers[kMaxBuffers];
  int used = 1;            // the buffers in use: one without a helper
  int filling = 0;         // the buffer the decoder fills now
  std::deque<Job> queue;   // bands waiting for the helper, in order
  int placing = -1;        // the buffer the helper places now
  bool stop = false;
  bool decoderPlaces = false;  // the helper takes no more bands: the decoder's thread places them
  std::mutex m;
  std::condition_variable cv;
  bool helped = false;         // the bands are placed on a helper: the kept one, or
  KeptHelper* kept = nullptr;
  std::thread own;             // one of this writer's own while the kept one was taken

  void Place(int buffer, int y0, int n) {
    const uint8_t* rows[64];
    for (int k = 0; k < n; ++k) rows[k] = buffers[buffer].get() + stride * size_t(k);
    placer.Place(y0, n, rows);
    if (copy) copy->Add(y0, n, rows);
  }
  // Whether the helper still needs that buffer. m held.
  bool Busy(int buffer) const {
    if (buffer == placing) return true;
    for (const Job& j : queue)
      if (j.buffer == buffer) return true;
    return false;
  }
  void Run() {
    std::unique_lock<std::mutex> lock(m);
    for (;;) {
      cv.wait(lock, [&] { return stop || decoderPlaces || !queue.empty(); });
      if (queue.empty() || decoderPlaces) return;
      const Job job = queue.front();
      queue.pop_front();
      placing = job.buffer;
      lock.unlock();
      Place(job.buffer, job.y0, job.n);
      lock.lock();
      placing = -1;
      cv.notify_all();
    }
  }
};

UprightBandWriter::UprightBandWriter(QImage& upright, int storedWidth, int storedHeight, int orientation,
                                     int bandRows, ReducedCopy* copy)
    : s_(std::make_unique<Shared>(upright, storedWidth, storedHeight, orientation, copy)) {
  s_->stride = size_t(storedWidth) * 4;
  s_->bandRows = std::clamp(bandRows, 1, 64);
  // A helper pays off only where placing takes longer than starting a thread (about a
  // megapixel); thumbnails' reduced decodes place their bands themselves.
  const bool helped = int64_t(storedWidth) * storedHeight >= 1'000'000;
  s_->used = helped ? Shared::kBuffers : 1;
  for (int b = 0; b < s_->used; ++b) s_->buffers[b].reset(new uint8_t[s_->stride * size_t(s_->bandRows)]);
  if (!helped) return;
  s_->helped = true;
  s_->kept = KeptHelper::Take();
  if (s_->kept) s_->kept->Start([](void* s) { static_cast<Shared*>(s)->Run(); }, s_.get());
  else s_->own = std::thread([s = s_.get()] { s->Run(); });
}

UprightBandWriter::~UprightBandWriter() {
  if (!s_->helped) return;
  {
    std::lock_guard<std::mutex> lock(s_->m);
    s_->stop = true;
  }
  s_->cv.notify_all();
  if (s_->kept) s_->kept->Release();
  else s_->own.join();
}

uint8_t* UprightBandWriter::Band() {
  Shared& s = *s_;
  if (!s.helped) return s.buffers[0].get();
  std::unique_lock<std::mutex> lock(s.m);
  // A buffer the helper no longer needs; one more while none is free and the bound allows it;
  // otherwise the wait for the helper.
  for (;;) {
    for (int b = 0; b < s.used; ++b) {
      if (!s.Busy(b)) {
        s.filling = b;
        return s.buffers[b].get();
      }
    }
    if (s.used < Shared::kMaxBuffers) {
      s.filling = s.used++;
      s.buffers[s.filling].reset(new uint8_t[s.stride * size_t(s.bandRows)]);
      return s.buffers[s.filling].get();
    }
    s.cv.notify_all();  // a band left waiting for a second one is wanted now
    s.cv.wait(lock);
  }
}

void UprightBandWriter::Put(int y0, int n) {
  Shared& s = *s_;
  n = std::min(n, s.bandRows);
  if (!s.helped) {
    s.Place(0, y0, n);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(s.m);
    if (!s.decoderPlaces) {
      s.queue.push_back(Shared::Job{s.filling, y0, n});
      // Waking the sleeping helper costs the decoder a system call and the machine an interrupt
      // to another core, more than a tenth of what placing a band does: it is woken for every
      // second band, which it then places one after the other (a helper still awake takes the
      // band anyway). The short bands at the end wake it at once, so that it is not left a band
      // to place after the last one.
      if (s.queue.size() >= 2 || n < s.bandRows) s.cv.notify_all();
      return;
    }
  }
  s.Place(s.filling, y0, n);
}

void UprightBandWriter::Finish() {
  Shared& s = *s_;
  if (!s.helped) return;
  // The bands still waiting are placed here rather than waited for: the helper may have lost its
  // core (a loaded machine), and the last bands are still in this thread's cache. The helper
  // finishes the band it has (the copy takes bands in order, one at a time) and takes no more.
  std::deque<Shared::Job> rest;
  {
    std::unique_lock<std::mutex> lock(s.m);
    s.decoderPlaces = true;
    s.cv.notify_all();
    s.cv.wait(lock, [&] { return s.placing < 0; });
    rest.swap(s.queue);
  }
  for (const Shared::Job& job : rest) s.Place(job.buffer, job.y0, job.n);
}

QImage OrientUpright(const QImage& stored, int orientation) {
  if (stored.isNull() || orientation <= 1 || orientation > 8) return stored;
  const QImage in = stored.format() == QImage::Format_RGB32 ? stored : stored.convertToFormat(QImage::Format_RGB32);
  QImage out(UprightSize(in.width(), in.height(), orientation), QImage::Format_RGB32);
  if (out.isNull()) return QImage();
  UprightPlacer placer(out, in.width(), in.height(), orientation);
  constexpr int kBand = 16;
  const uint8_t* rows[kBand];
  for (int y0 = 0; y0 < in.height(); y0 += kBand) {
    const int n = std::min(kBand, in.height() - y0);
    for (int k = 0; k < n; ++k) rows[k] = in.constScanLine(y0 + k);
    placer.Place(y0, n, rows);
  }
  return out;
}

int TurnOpForShown(int orientation, bool clockwise) {
  if (orientation < 1 || orientation > 8) orientation = 1;
  const Mat m = Mul(kOpMat[clockwise ? kOpRot90 : kOpRot270], kOpMat[kShowOp[orientation]]);
  for (int op = 0; op < 8; ++op)
    if (kOpMat[op] == m) return op;
  return clockwise ? kOpRot90 : kOpRot270;
}

bool OpTrimsEdges(int op, int width, int height, int mcuWidth, int mcuHeight) {
  // Partial blocks may only lie on the right and bottom edges of a JPEG: an op that would carry
  // the stored right edge (width) or bottom edge (height) elsewhere cuts the partial blocks.
  const bool rightEdge = mcuWidth > 0 && width % mcuWidth != 0;
  const bool bottomEdge = mcuHeight > 0 && height % mcuHeight != 0;
  switch (op) {
    case kOpHFlip:
    case kOpRot270:
      return rightEdge;
    case kOpVFlip:
    case kOpRot90:
      return bottomEdge;
    case kOpTransverse:
    case kOpRot180:
      return rightEdge || bottomEdge;
    default:
      return false;
  }
}

QByteArray ExifAfterTurn(const QByteArray& tiff, int op, int newWidth, int newHeight,
                         const std::function<QByteArray(const QByteArray&)>& turnThumbnail) {
  QByteArray out = tiff;
  out.detach();
  Tiff t(reinterpret_cast<uint8_t*>(out.data()), size_t(out.size()));
  if (!t.Ok()) return tiff;
  const size_t ifd0 = t.U32(4);
  if (t.Entries(ifd0) == 0) return tiff;

  SetUprightAndSize(t, ifd0, newWidth, newHeight);

  const size_t link0 = t.NextLink(ifd0);
  const size_t ifd1 = t.U32(link0);
  if (ifd1 == 0 || t.Entries(ifd1) == 0) return out;
  const size_t o1 = t.Find(ifd1, kTagOrientation);
  if (o1) t.SetValue(o1, 1);
  uint32_t thumbAt = 0, thumbLen = 0;
  const size_t eAt = t.Find(ifd1, kTagThumbOffset), eLen = t.Find(ifd1, kTagThumbLength);
  if (!t.Value(eAt, &thumbAt) || !t.Value(eLen, &thumbLen) || thumbLen == 0 || !t.In(thumbAt, thumbLen)) return out;
  if (op == kOpNone) return out;

  const QByteArray turned = turnThumbnail ? turnThumbnail(out.mid(qsizetype(thumbAt), qsizetype(thumbLen))) : QByteArray();
  if (!turned.isEmpty() && size_t(turned.size()) <= thumbLen) {
    std::memcpy(out.data() + thumbAt, turned.constData(), size_t(turned.size()));
    std::memset(out.data() + thumbAt + turned.size(), 0, thumbLen - size_t(turned.size()));
    t.SetValue(eLen, uint32_t(turned.size()));
    return out;
  }
  if (!turned.isEmpty()) {
    // A larger thumbnail moves to the end of the block (where cameras put it anyway, so it
    // usually only grows there); nothing in the block points past its end.
    const size_t base = size_t(thumbAt) + thumbLen == size_t(out.size()) ? size_t(thumbAt) : size_t(out.size());
    if (base + size_t(turned.size()) <= kMaxTiff) {
      std::memset(out.data() + thumbAt, 0, thumbLen);
      out.resize(qsizetype(base));
      out.append(turned);
      Tiff grown(reinterpret_cast<uint8_t*>(out.data()), size_t(out.size()));
      grown.SetValue(eAt, uint32_t(base));
      grown.SetValue(eLen, uint32_t(turned.size()));
      return out;
    }
  }
  // No room in the segment, or it could not be turned: a thumbnail that shows the picture turned wrongly is
  // worse than none. The directory of the thumbnail is unlinked and its picture blanked.
  std::memset(out.data() + thumbAt, 0, thumbLen);
  t.Put32(link0, 0);
  return out;
}

}  // namespace imaging

namespace imaging {

QByteArray ExifAfterEdit(const QByteArray& tiff, int newWidth, int newHeight) {
  QByteArray out = tiff;
  out.detach();
  Tiff t(reinterpret_cast<uint8_t*>(out.data()), size_t(out.size()));
  if (!t.Ok()) return tiff;
  const size_t ifd0 = t.U32(4);
  if (t.Entries(ifd0) == 0) return tiff;
  SetUprightAndSize(t, ifd0, newWidth, newHeight);
  // The thumbnail shows the picture before the edit: its directory is unlinked, its bytes blanked.
  const size_t link0 = t.NextLink(ifd0);
  const size_t ifd1 = t.U32(link0);
  if (ifd1 == 0) return out;
  uint32_t thumbAt = 0, thumbLen = 0;
  if (t.Entries(ifd1) != 0) {
    const size_t eAt = t.Find(ifd1, kTagThumbOffset), eLen = t.Find(ifd1, kTagThumbLength);
    if (t.Value(eAt, &thumbAt) && t.Value(eLen, &thumbLen) && thumbLen != 0 && t.In(thumbAt, thumbLen)) {
      std::memset(out.data() + thumbAt, 0, thumbLen);
    }
  }
  t.Put32(link0, 0);
  return out;
}

}  // namespace imaging
