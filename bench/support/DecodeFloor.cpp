#include "support/DecodeFloor.h"

#include "platform/imaging/Codec.h"

#include <turbojpeg.h>

#include <QFile>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/ImagingBenchSupport.h"

namespace imaging_bench {

namespace {

// A buffer that only grows, mapped apart from the heap: kept in a thread's heap, tens of
// megabytes would crowd out the working arrays TurboJPEG allocates and frees per picture, and
// those would then come back as fresh pages every time (which is not decoding).
class Buffer {
 public:
  Buffer() = default;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  ~Buffer() {
    if (p_) ::munmap(p_, size_);
  }
  // At least n bytes, or null when they cannot be had.
  unsigned char* Reserve(size_t n) {
    if (n <= size_) return p_;
    if (p_) ::munmap(p_, size_);
    // Twice the size, so that a run of files each a little larger than the last does not map
    // (and fault in) a new buffer for every one of them.
    const size_t want = std::max(n, 2 * size_);
    void* p = ::mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    p_ = p == MAP_FAILED ? nullptr : static_cast<unsigned char*>(p);
    size_ = p_ ? want : 0;
    return p_;
  }
  unsigned char* data() const { return p_; }
  size_t size() const { return size_; }

 private:
  unsigned char* p_ = nullptr;
  size_t size_ = 0;
};

}  // namespace

// What one worker keeps from file to file and from run to run, so that no run pays for fresh
// memory: its handles, the bytes of the file it reads, and its output.
struct DecodeFloor::Worker {
  tjhandle decoder = nullptr;
  tjhandle transformer = nullptr;
  Buffer in;
  Buffer out;  // decoded pixels, or a turned file
  ~Worker() {
    if (decoder) tjDestroy(decoder);
    if (transformer) tjDestroy(transformer);
  }
};

namespace {

// The whole file into in, as the program reads it: open, size, read to the end.
bool ReadWhole(const QByteArray& path, Buffer& in, unsigned long* size) {
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  const size_t want = size_t(st.st_size);
  if (!in.Reserve(std::max<size_t>(want, 1))) {
    ::close(fd);
    return false;
  }
  size_t done = 0;
  while (done < want) {
    const ssize_t r = ::read(fd, in.data() + done, want - done);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += size_t(r);
  }
  ::close(fd);
  *size = static_cast<unsigned long>(done);
  return done == want;
}

// A call that left a complete result: success or a mere warning.
bool Succeeded(tjhandle h, int rc) { return rc == 0 || tjGetErrorCode(h) == TJERR_WARNING; }

}  // namespace

DecodeFloor::DecodeFloor(int threads) {
  const int n = threads > 0 ? threads : std::max(1, QThread::idealThreadCount());
  for (int i = 0; i < n; ++i) workers_.push_back(std::make_unique<Worker>());
}

DecodeFloor::~DecodeFloor() = default;

double DecodeFloor::Run(const QStringList& files, const std::function<bool(const QByteArray&, Worker&)>& one) {
  std::vector<QByteArray> paths;
  for (const QString& f : files) paths.push_back(QFile::encodeName(f));
  const size_t n = std::min(workers_.size(), std::max<size_t>(1, paths.size()));
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (size_t t = 0; t < n; ++t)
    pool.emplace_back([&, t] {
      pthread_setname_np(pthread_self(), "floor");  // apart from the program's threads in a profile
      for (size_t i = next++; i < paths.size(); i = next++)
        if (!one(paths[i], *workers_[t])) failed = true;
    });
  for (std::thread& t : pool) t.join();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return failed ? -1 : s;
}

double DecodeFloor::Decode(const QStringList& files, int scaleDenom) {
  return Run(files, [scaleDenom](const QByteArray& path, Worker& w) {
    if (!w.decoder && !(w.decoder = tjInitDecompress())) return false;
    unsigned long size = 0;
    if (!ReadWhole(path, w.in, &size)) return false;
    int width = 0, height = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(w.decoder, w.in.data(), size, &width, &height, &subsamp, &colorspace) != 0) return false;
    const tjscalingfactor sf{1, scaleDenom};
    const int sw = TJSCALED(width, sf), sh = TJSCALED(height, sf);
    if (!w.out.Reserve(size_t(sw) * size_t(sh) * 4)) return false;
    return Succeeded(w.decoder, tjDecompress2(w.decoder, w.in.data(), size, w.out.data(), sw, sw * 4, sh, TJPF_BGRX,
                                              TJFLAG_LIMITSCANS));
  });
}

double DecodeFloor::Transform(const QStringList& files, int code) {
  const int op = code == 7 ? TJXOP_ROT270 : TJXOP_ROT90;
  return Run(files, [op](const QByteArray& path, Worker& w) {
    if (!w.transformer && !(w.transformer = tjInitTransform())) return false;
    unsigned long size = 0;
    if (!ReadWhole(path, w.in, &size)) return false;
    int width = 0, height = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(w.transformer, w.in.data(), size, &width, &height, &subsamp, &colorspace) != 0)
      return false;
    // Told not to grow it, TurboJPEG fills a buffer of the worst-case size for the turned
    // picture; the markers it copies fit in that bound's slack.
    const int side = std::max(width, height);
    if (!w.out.Reserve(tjBufSize(side, side, subsamp))) return false;
    unsigned char* jpeg = w.out.data();
    unsigned long outSize = static_cast<unsigned long>(w.out.size());
    tjtransform xf;
    std::memset(&xf, 0, sizeof xf);
    xf.op = op;
    xf.options = TJXOPT_TRIM;
    return Succeeded(w.transformer, tjTransform(w.transformer, w.in.data(), size, 1, &jpeg, &outSize, &xf,
                                                TJFLAG_LIMITSCANS | TJFLAG_NOREALLOC));
  });
}

int ThumbnailScaleDenom(const QSize& picture, const QSize& box) {
  return imaging::ReductionToCover(picture.width(), picture.height(), box.width(), box.height());
}

bool ReportBesideFloor(const QString& job, int pairs, const std::function<double()>& ours,
                       const std::function<double()>& floor) {
  double bestOurs = -1, bestFloor = -1;
  for (int i = 0; i < pairs; ++i) {
    const double o = ours();
    const double f = floor();
    if (o < 0 || f < 0) {
      std::fprintf(stderr, "%s: a run failed\n", qPrintable(job));
      return false;
    }
    if (bestOurs < 0 || o < bestOurs) bestOurs = o;
    if (bestFloor < 0 || f < bestFloor) bestFloor = f;
  }
  Report(job, bestOurs, "in-process floor", bestFloor);
  return true;
}

}  // namespace imaging_bench
