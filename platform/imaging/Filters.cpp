// The whole-picture filters of ImageObject, and its crop. Each one reads the picture and writes
// a copy, in bands of rows worked by a pool of threads; the calling thread raises the progress
// events as the bands complete (so the caller's window stays live and its Cancel answers at once)
// and commits the copy only when every band is done.

#include <QtGlobal>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/imaging/ImageObject.h"
#include "platform/imaging/PictureMemory.h"
#include "platform/imaging/WorkerHook.h"
#include "platform/os/ThreadPriority.h"

namespace imaging {
namespace {

[[noreturn]] void Fail(const char* description) { throw ImagingError(QString::fromLatin1(description)); }
constexpr const char* kInvalidArgument = "Invalid procedure call or argument";

// n / d rounded to the nearest whole number, a half to the even neighbour (d > 0).
inline int DivRoundHalfEven(int n, int d) {
  int q = n / d, r = n % d;
  if (r < 0) {
    r += d;
    --q;
  }
  const int twice = 2 * r;
  if (twice > d || (twice == d && (q & 1))) ++q;
  return q;
}

inline int ClampByte(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// A byte from a real value: nearest, halves to even (the default rounding mode), clamped.
inline uint8_t ByteOf(double v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return uint8_t(std::nearbyint(v));
}

QThreadPool& FilterPool() {
  static QThreadPool* pool = os::NewWorkerPool();
  return *pool;
}

// How long the calling thread waits for the workers at most before it raises progress again: as
// long as its window's events wait (a busy machine gives the lowered workers a core late, and a
// band or the view's copy then takes far longer than the user notices).
constexpr std::chrono::milliseconds kSlice(5);

// Works body(y0, y1) over the rows 0..height-1 in bands on the pool, raising progress from the
// calling thread: percent 0 first, one event per completed band (and one at least every kSlice),
// and 100 on every way out once 0 was raised. Throws kCancelled when the handler cancels. When
// given, `after` runs on the worker that completes the last band, before 100 is raised; the
// calling thread raises 99 at least every kSlice meanwhile.
template <class Body>
void RunBands(ImageObject& o, int height, const QString& task, const std::function<bool(int, const QString&)>& raise,
              const Body& body, const std::function<void()>& after = {}) {
  struct Shared {
    std::mutex m;
    std::condition_variable cv;
    int done = 0;
    int running = 0;
    bool afterDone = false;
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
  };
  const int threads = std::max(1, FilterPool().maxThreadCount());
  const int bands = std::max(1, std::min(height, std::max(32, threads * 4)));
  auto shared = std::make_shared<Shared>();
  // A worker that starts once the bands are over (a busy machine gives the lowered workers a
  // core late) leaves at once: the caller waits only for the workers inside the bands.
  auto work = [shared, bands, height, &body, &after] {
    os::LowerThisThread();
    {
      std::lock_guard<std::mutex> lock(shared->m);
      if (shared->stop.load()) return;
      ++shared->running;
    }
    for (;;) {
      if (shared->stop.load()) break;
      const int b = shared->next.fetch_add(1);
      if (b >= bands) break;
      const int y0 = int(int64_t(height) * b / bands), y1 = int(int64_t(height) * (b + 1) / bands);
      body(y0, y1);
      bool last = false;
      {
        std::lock_guard<std::mutex> lock(shared->m);
        last = ++shared->done == bands;
        shared->cv.notify_all();
      }
      if (last && after) {
        if (!shared->stop.load()) {
          try {
            after();
          } catch (...) {
            // What `after` makes is optional: without it the caller does as before.
          }
        }
        std::lock_guard<std::mutex> lock(shared->m);
        shared->afterDone = true;
        shared->cv.notify_all();
      }
    }
    std::lock_guard<std::mutex> lock(shared->m);
    --shared->running;
    shared->cv.notify_all();
  };
  struct Finish {
    const std::function<bool(int, const QString&)>& raise;
    const QString& task;
    std::shared_ptr<Shared> shared;
    ~Finish() {
      // Whatever happened, no worker touches the pictures once this returns.
      std::unique_lock<std::mutex> lock(shared->m);
      shared->stop = true;
      shared->cv.wait(lock, [&] { return shared->running == 0; });
      lock.unlock();
      raise(100, task);
    }
  };
  bool cancelled = raise(0, task);
  Finish finish{raise, task, shared};
  if (cancelled) Fail(kCancelled);
  const int workers = std::min(threads, bands);
  for (int i = 0; i < workers; ++i) FilterPool().start(work);
  // One event per band completed, in order, also when the bands ran ahead of the events (so that
  // the caller sees the whole course and may cancel at any point of it); while a band takes
  // long, the same percentage again now and then keeps the caller's window live.
  int reported = 0;
  while (reported < bands) {
    int done;
    {
      std::unique_lock<std::mutex> lock(shared->m);
      shared->cv.wait_for(lock, kSlice, [&] { return shared->done > reported; });
      done = shared->done;
    }
    if (done > reported) ++reported;
    if (reported >= bands) break;
    const int percent = std::clamp(int(int64_t(reported) * 100 / bands), 1, 99);
    if (raise(percent, task)) {
      shared->stop = true;
      Fail(kCancelled);
    }
  }
  while (after) {
    {
      std::unique_lock<std::mutex> lock(shared->m);
      shared->cv.wait_for(lock, kSlice, [&] { return shared->afterDone; });
      if (shared->afterDone) break;
    }
    if (raise(99, task)) {
      shared->stop = true;
      Fail(kCancelled);
    }
  }
  Q_UNUSED(o);
}

// The reduced copy a view shows of a filter's result (`size`, empty when it shows the picture
// as it is), made on the worker that completes the last band, so that the first paint after the
// filter finds it ready instead of scaling the whole picture on the user-interface thread.
struct ViewCopy {
  QSize size;
  QImage copy;
};

// Runs a job that makes a new picture of `size` (the picture's own for a filter, smaller for a
// crop), rows by band. The memory for it is asked before it is taken.
template <class Body>
QImage MapBands(ImageObject& o, const QSize& size, const QString& task,
                const std::function<bool(int, const QString&)>& raise, const Body& rowBody,
                ViewCopy* view = nullptr) {
  QImage out = LargeImage(size.width(), size.height());
  // The rows are found from the start of the pixels taken once here: scanLine on a shared
  // picture would touch its bookkeeping from every worker for every row.
  uchar* const bits = out.bits();
  const qsizetype stride = out.bytesPerLine();
  std::function<void()> after;
  if (view && !view->size.isEmpty()) {
    // The same copy the view would make at its first paint.
    after = [&out, view] { view->copy = out.scaled(view->size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); };
  }
  RunBands(
      o, size.height(), task, raise,
      [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) rowBody(y, reinterpret_cast<QRgb*>(bits + stride * y));
      },
      after);
  return out;
}

// in + increment / 100 * (8 in - sum), in hundredths so that halves are exact, rounded as
// DivRoundHalfEven(n, 100) does and clamped to a byte, without branches (the signs and halves
// of a photo's pixels cannot be predicted).
inline int SharpenedChannel(int in, int sum, int increment) {
  const int n = in * 100 + increment * (8 * in - sum);
  int q = n / 100, r = n - q * 100;
  const int negative = r >> 31;  // -1 when r < 0: floor instead of truncation
  q += negative;
  r += 100 & negative;
  q += int(r > 50) | (int(r == 50) & q & 1);
  return std::clamp(q, 0, 255);
}

// The three channels of a pixel in 16-bit lanes (red, green, blue from the top), so that sums of
// up to 257 pixels are added as one number.
inline uint64_t Spread(QRgb v) {
  return (uint64_t(v & 0xFF0000) << 16) | (uint64_t(v & 0xFF00) << 8) | uint64_t(v & 0xFF);
}

// One row of the sharpen filter: each channel gains increment / 100 of (8 times itself less its
// eight neighbours), halves to even, clamped; the edge pixels repeat beyond the picture. lut
// (may be null) maps every result channel, for a gamma that follows.
void SharpenRow(const QImage& src, int y, QRgb* dst, int increment, const uint8_t* lut) {
  const int w = src.width(), h = src.height();
  const QRgb* up = reinterpret_cast<const QRgb*>(src.constScanLine(std::max(0, y - 1)));
  const QRgb* mid = reinterpret_cast<const QRgb*>(src.constScanLine(y));
  const QRgb* down = reinterpret_cast<const QRgb*>(src.constScanLine(std::min(h - 1, y + 1)));
  const auto pixel = [&](int x) {
    const int l = std::max(0, x - 1), r = std::min(w - 1, x + 1);
    const uint64_t self = Spread(mid[x]);
    const uint64_t sums = Spread(up[l]) + Spread(up[x]) + Spread(up[r]) + Spread(mid[l]) + Spread(mid[r]) +
                          Spread(down[l]) + Spread(down[x]) + Spread(down[r]);
    int result[3];
    for (int c = 0; c < 3; ++c) {
      const int shift = 32 - 16 * c;  // red, green, blue
      result[c] = SharpenedChannel(int((self >> shift) & 0xFFFF), int((sums >> shift) & 0xFFFF), increment);
    }
    dst[x] = lut ? qRgb(lut[result[0]], lut[result[1]], lut[result[2]]) : qRgb(result[0], result[1], result[2]);
  };
  int x = 0;
#if defined(__SSE2__) && Q_BYTE_ORDER == Q_LITTLE_ENDIAN
  // Two inner pixels at a time, their four channels in 16-bit and then 32-bit lanes: the sum of
  // the block less nine times the pixel times the increment plus a hundred times the pixel is
  // the value in hundredths, exact as an integer and as a float (below 2^24); divided by 100 in
  // float it is within far less than a hundredth of the true quotient, and the conversion rounds
  // halves to even, as the rule asks; the packs clamp to 0..255.
  if (w >= 4) {
    pixel(0);
    const __m128i zero = _mm_setzero_si128(), nine = _mm_set1_epi16(9);
    const __m128i factors = _mm_set1_epi32(int(uint32_t(increment) << 16 | 100u));
    const __m128 hundred = _mm_set1_ps(100.0f);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    const auto two = [&](const QRgb* row, int at) {
      return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + at)), zero);
    };
    for (x = 1; x + 1 < w - 1; x += 2) {
      const __m128i block = _mm_add_epi16(
          _mm_add_epi16(_mm_add_epi16(two(up, x - 1), two(up, x)), _mm_add_epi16(two(up, x + 1), two(mid, x - 1))),
          _mm_add_epi16(_mm_add_epi16(two(mid, x), two(mid, x + 1)),
                        _mm_add_epi16(_mm_add_epi16(two(down, x - 1), two(down, x)), two(down, x + 1))));
      const __m128i self = two(mid, x);
      const __m128i diff = _mm_sub_epi16(_mm_mullo_epi16(self, nine), block);
      const __m128i first = _mm_madd_epi16(_mm_unpacklo_epi16(self, diff), factors);
      const __m128i second = _mm_madd_epi16(_mm_unpackhi_epi16(self, diff), factors);
      const __m128i q1 = _mm_cvtps_epi32(_mm_div_ps(_mm_cvtepi32_ps(first), hundred));
      const __m128i q2 = _mm_cvtps_epi32(_mm_div_ps(_mm_cvtepi32_ps(second), hundred));
      const __m128i bytes = _mm_or_si128(_mm_packus_epi16(_mm_packs_epi32(q1, q2), zero), opaque);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x), bytes);
      if (lut)
        for (int i = x; i < x + 2; ++i) dst[i] = qRgb(lut[qRed(dst[i])], lut[qGreen(dst[i])], lut[qBlue(dst[i])]);
    }
  }
#endif
  for (; x < w; ++x) pixel(x);
}

// The gamma filter's table.
void GammaTable(double gamma, uint8_t* lut) {
  for (int i = 0; i < 256; ++i) lut[i] = ByteOf(255.0 * std::pow(i / 255.0, 1.0 / gamma));
}

void ApplyLut(const QImage& source, QRgb* out, int y, const uint8_t* lut) {
  const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
  for (int x = 0, w = source.width(); x < w; ++x) {
    const QRgb v = in[x];
    out[x] = qRgb(lut[qRed(v)], lut[qGreen(v)], lut[qBlue(v)]);
  }
}

}  // namespace

// The progress events of a filter reach the handler only while they are on; the cancel flag it
// sets is answered between bands.
#define LUMORA_RAISE                                                                              \
  std::function<bool(int, const QString&)> raise = [this](int percent, const QString& task) { \
    return o_.RaiseProgress(percent, task);                                                   \
  }

void Filters::ApplySharpen(int increment, int, bool, const QString& undoText) {
  if (o_.IsEmpty()) Fail("No image");
  if (increment < 0 || increment > 1000) Fail(kInvalidArgument);
  LUMORA_RAISE;
  const QImage src = o_.Pixels();
  ViewCopy view{o_.ViewCopySize(src.size()), QImage()};
  QImage out = MapBands(
      o_, src.size(), QStringLiteral("Sharpening"), raise,
      [&](int y, QRgb* dst) { SharpenRow(src, y, dst, increment, nullptr); }, &view);
  o_.Commit(std::move(out), o_.sourcePath_, undoText, ImageObject::Change::Pixels);
  o_.KeepReducedCopy(std::move(view.copy));
}

void Filters::ApplyGamma(double gamma, const QString& undoText) {
  if (o_.IsEmpty()) Fail("No image");
  if (!(gamma > 0) || !std::isfinite(gamma)) Fail(kInvalidArgument);
  LUMORA_RAISE;
  uint8_t lut[256];
  GammaTable(gamma, lut);
  const QImage src = o_.Pixels();
  ViewCopy view{o_.ViewCopySize(src.size()), QImage()};
  QImage out = MapBands(
      o_, src.size(), QStringLiteral("Adjusting gamma"), raise, [&](int y, QRgb* dst) { ApplyLut(src, dst, y, lut); }, &view);
  o_.Commit(std::move(out), o_.sourcePath_, undoText, ImageObject::Change::Pixels);
  o_.KeepReducedCopy(std::move(view.copy));
}

void Filters::ApplyAutoLevel(int low, int high, int, const QString& undoText) {
  if (o_.IsEmpty()) Fail("No image");
  if (low < 0 || low > 255 || high < 0 || high > 255) Fail(kInvalidArgument);
  LUMORA_RAISE;
  const QImage src = o_.Pixels();
  const QString task = QStringLiteral("Adjusting brightness levels");
  ViewCopy view{o_.ViewCopySize(src.size()), QImage()};
  // The darkest and brightest levels present, over every channel; the scan is the first half
  // of the progress, the map the second.
  std::mutex m;
  int darkest = 255, brightest = 0;
  const int w = src.width();
  bool sent100 = false;
  QImage out;
  try {
    std::function<bool(int, const QString&)> first = [&](int percent, const QString& t) {
      return percent == 100 ? false : raise(percent == 0 ? 0 : std::max(1, percent / 2), t);
    };
    RunBands(o_, src.height(), task, first, [&](int y0, int y1) {
      int lo = 255, hi = 0;
      for (int y = y0; y < y1; ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < w; ++x) {
          const int r = qRed(in[x]), g = qGreen(in[x]), b = qBlue(in[x]);
          lo = std::min({lo, r, g, b});
          hi = std::max({hi, r, g, b});
        }
      }
      std::lock_guard<std::mutex> lock(m);
      darkest = std::min(darkest, lo);
      brightest = std::max(brightest, hi);
    });
    const int lo = std::max(low, darkest), hi = std::min(high, brightest);
    uint8_t lut[256];
    for (int i = 0; i < 256; ++i) {
      if (hi <= lo) lut[i] = uint8_t(i);
      else if (i <= lo) lut[i] = 0;
      else if (i >= hi) lut[i] = 255;
      else lut[i] = uint8_t(ClampByte(DivRoundHalfEven(255 * (i - lo), hi - lo)));
    }
    std::function<bool(int, const QString&)> second = [&](int percent, const QString& t) {
      if (percent == 0) return false;
      if (percent == 100) sent100 = true;
      return raise(percent == 100 ? 100 : 50 + percent / 2, t);
    };
    out = MapBands(o_, src.size(), task, second, [&](int y, QRgb* dst) { ApplyLut(src, dst, y, lut); }, &view);
  } catch (...) {
    if (!sent100) raise(100, task);
    throw;
  }
  o_.Commit(std::move(out), o_.sourcePath_, undoText, ImageObject::Change::Pixels);
  o_.KeepReducedCopy(std::move(view.copy));
}

void Filters::ApplyRedEye(int left, int top, int right, int bottom, int saturation, int colorRange,
                          const QString& undoText) {
  if (o_.IsEmpty()) Fail("No image");
  if (saturation < 0 || saturation > 100 || colorRange < 0 || colorRange > 100) Fail(kInvalidArgument);
  const QRect area = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(o_.Pixels().rect());
  if (right <= left || bottom <= top || area.isEmpty()) Fail(kInvalidArgument);
  LUMORA_RAISE;
  const QImage src = o_.Pixels();
  // r - (g + b) / 2 > saturation / 100 * (100 - colorRange / 2) / 100 * r, in whole numbers.
  const int need = saturation * (200 - colorRange);
  ViewCopy view{o_.ViewCopySize(src.size()), QImage()};
  QImage out = MapBands(
      o_, src.size(), QStringLiteral("Reducing red eye"), raise,
      [&](int y, QRgb* dst) {
        const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        std::copy(in, in + src.width(), dst);
        if (y < area.top() || y > area.bottom()) return;
        for (int x = area.left(); x <= area.right(); ++x) {
          const int r = qRed(in[x]), g = qGreen(in[x]), b = qBlue(in[x]);
          if ((2 * r - g - b) * 10000 > need * r) dst[x] = qRgb(DivRoundHalfEven(g + b, 2), g, b);
        }
      },
      &view);
  o_.Commit(std::move(out), o_.sourcePath_, undoText, ImageObject::Change::Pixels);
  o_.KeepReducedCopy(std::move(view.copy));
}

// The crop is made as the filters are: the kept rows are copied in bands on the pool while the
// calling thread raises the progress events (and a window lets its events run there), and the
// view's reduced copy of the result is made on the worker that copies the last band. A cancel
// leaves the picture as it was.
void Geometry::CropImage(int left, int top, int width, int height, const QString& undoText) {
  if (o_.IsEmpty()) Fail("No image");
  if (width <= 0 || height <= 0) Fail(kInvalidArgument);
  const QImage src = o_.Pixels();
  const QRect keep = QRect(left, top, width, height).intersected(src.rect());
  if (keep.isEmpty()) Fail(kInvalidArgument);
  const QString text = undoText.isEmpty() ? QStringLiteral("Crop") : undoText;
  std::function<bool(int, const QString&)> raise = [this](int percent, const QString& task) {
    return o_.RaiseProgress(percent, task);
  };
  const qsizetype from = qsizetype(keep.left()) * 4, bytes = qsizetype(keep.width()) * 4;
  ViewCopy view{o_.ViewCopySize(keep.size()), QImage()};
  QImage out = MapBands(
      o_, keep.size(), QStringLiteral("Cropping"), raise,
      [&](int y, QRgb* dst) {
        if (y == 0) RunWorkerHook("crop");
        std::memcpy(dst, src.constScanLine(keep.top() + y) + from, size_t(bytes));
      },
      &view);
  o_.Commit(std::move(out), o_.sourcePath_, text, ImageObject::Change::Crop, keep);
  o_.KeepReducedCopy(std::move(view.copy));
}

std::optional<LevelCounts> CountLevels(const QImage& p, QThreadPool& pool, const std::function<bool()>& wanted) {
  // Bands of rows, each with its own counts, summed at the end.
  const int h = p.height(), w = p.width();
  const int helpers = std::max(1, pool.maxThreadCount()) - 1;
  const int bands = std::max(1, std::min(h, 4 * (helpers + 1)));
  std::vector<LevelCounts> partial(size_t(bands), LevelCounts{});
  std::atomic<bool> givenUp{false};
  // This thread counts too: it never waits for a helper that has not had a core yet.
  os::WorkTogether(pool, helpers, bands, [&](int b) {
    if (givenUp.load(std::memory_order_relaxed) || (wanted && !wanted())) {
      givenUp.store(true, std::memory_order_relaxed);
      return;
    }
    LevelCounts& c = partial[size_t(b)];
    const int y0 = int(int64_t(h) * b / bands), y1 = int(int64_t(h) * (b + 1) / bands);
    for (int y = y0; y < y1; ++y) {
      const QRgb* in = reinterpret_cast<const QRgb*>(p.constScanLine(y));
      for (int x = 0; x < w; ++x) {
        const QRgb v = in[x];
        ++c[0][(v >> 16) & 0xFF];
        ++c[1][(v >> 8) & 0xFF];
        ++c[2][v & 0xFF];
      }
    }
  });
  if (givenUp.load() || (wanted && !wanted())) return std::nullopt;
  LevelCounts total{};
  for (const LevelCounts& c : partial)
    for (size_t ch = 0; ch < 3; ++ch)
      for (size_t i = 0; i < 256; ++i) total[ch][i] += c[ch][i];
  return total;
}

std::array<int64_t, 256> Utilities::ComputeHistogram(const ImageObject& image, int channel) const {
  if (channel < 0 || channel > 2) Fail(kInvalidArgument);
  const QImage& p = image.Picture();
  if (p.isNull()) Fail("No image");
  if (!image.histogram_) image.histogram_ = std::make_unique<ImageObject::HistogramCache>();
  ImageObject::HistogramCache& cache = *image.histogram_;
  if (!cache.valid || cache.key != p.cacheKey()) {
    std::optional<LevelCounts> total = CountLevels(p, FilterPool());
    if (!total) Fail(kCancelled);
    cache.counts = *total;
    cache.key = p.cacheKey();
    cache.valid = true;
  }
  return cache.counts[size_t(channel)];
}

QImage SharpenAndGamma(const QImage& source, int increment, double gamma) {
  if (source.isNull()) Fail("No image");
  if (increment < 0 || increment > 1000 || !(gamma > 0) || !std::isfinite(gamma)) Fail(kInvalidArgument);
  const QImage src = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
  uint8_t table[256];
  const uint8_t* lut = nullptr;
  if (gamma != 1.0) {
    GammaTable(gamma, table);
    lut = table;
  }
  if (increment == 0 && !lut) return src;
  QImage out(src.size(), QImage::Format_RGB32);
  if (out.isNull()) Fail("Not enough memory");
  uchar* const bits = out.bits();
  const qsizetype stride = out.bytesPerLine();
  for (int y = 0; y < src.height(); ++y) {
    QRgb* dst = reinterpret_cast<QRgb*>(bits + stride * y);
    if (increment > 0) SharpenRow(src, y, dst, increment, lut);
    else ApplyLut(src, dst, y, lut);
  }
  return out;
}

}  // namespace imaging
