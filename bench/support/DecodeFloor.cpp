#include "support/DecodeFloor.h"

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
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/ImagingBenchSupport.h"

namespace imaging_bench {

// What one worker keeps from file to file and from run to run, so that no run pays for fresh
// memory: its handles, the bytes of the file it reads, and its output.
struct DecodeFloor::Worker {
  tjhandle decoder = nullptr;
  tjhandle transformer = nullptr;
  std::vector<unsigned char> in;
  std::vector<unsigned char> pixels;
  unsigned char* jpeg = nullptr;  // a turned file, in TurboJPEG's own allocation
  unsigned long jpegCapacity = 0;
  ~Worker() {
    if (jpeg) tjFree(jpeg);
    if (decoder) tjDestroy(decoder);
    if (transformer) tjDestroy(transformer);
  }
};

namespace {

// The whole file into in, as the program reads it: open, size, read to the end.
bool ReadWhole(const QByteArray& path, std::vector<unsigned char>& in, unsigned long* size) {
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  const size_t want = size_t(st.st_size);
  if (in.size() < want) in.resize(want);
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
    const size_t bytes = size_t(sw) * size_t(sh) * 4;
    if (w.pixels.size() < bytes) w.pixels.resize(bytes);
    return Succeeded(w.decoder, tjDecompress2(w.decoder, w.in.data(), size, w.pixels.data(), sw, sw * 4, sh,
                                              TJPF_BGRX, TJFLAG_LIMITSCANS));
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
    const unsigned long need = tjBufSize(side, side, subsamp);
    if (w.jpegCapacity < need) {
      if (w.jpeg) tjFree(w.jpeg);
      w.jpeg = tjAlloc(int(need));
      w.jpegCapacity = w.jpeg ? need : 0;
      if (!w.jpeg) return false;
    }
    unsigned long outSize = w.jpegCapacity;
    tjtransform xf;
    std::memset(&xf, 0, sizeof xf);
    xf.op = op;
    xf.options = TJXOPT_TRIM;
    return Succeeded(w.transformer, tjTransform(w.transformer, w.in.data(), size, 1, &w.jpeg, &outSize, &xf,
                                                TJFLAG_LIMITSCANS | TJFLAG_NOREALLOC));
  });
}

int ThumbnailScaleDenom(const QSize& picture, const QSize& box) {
  for (int denom : {8, 4, 2}) {
    const tjscalingfactor sf{1, denom};
    if (TJSCALED(picture.width(), sf) >= box.width() && TJSCALED(picture.height(), sf) >= box.height()) return denom;
  }
  return 1;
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
