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
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace imaging_bench {
namespace {

// What one worker keeps from file to file and from run to run, so that no run pays for fresh
// memory: its handle, the bytes of the file it reads, and its output.
struct Worker {
  tjhandle handle = nullptr;
  std::vector<unsigned char> in;
  std::vector<unsigned char> out;         // decoded pixels
  unsigned char* jpeg = nullptr;          // a turned file (TurboJPEG's own allocation)
  unsigned long jpegCapacity = 0;
  ~Worker() {
    if (jpeg) tjFree(jpeg);
    if (handle) tjDestroy(handle);
  }
};

// The whole file into w.in, as the program reads it: open, size, read to the end.
bool ReadWhole(const QByteArray& path, Worker& w, size_t* size) {
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  const size_t want = size_t(st.st_size);
  if (w.in.size() < want) w.in.resize(want);
  size_t done = 0;
  while (done < want) {
    const ssize_t r = ::read(fd, w.in.data() + done, want - done);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += size_t(r);
  }
  ::close(fd);
  *size = done;
  return done == want;
}

bool DecodeOne(const QByteArray& path, int denom, Worker& w) {
  size_t size = 0;
  if (!ReadWhole(path, w, &size)) return false;
  const auto n = static_cast<unsigned long>(size);
  int width = 0, height = 0, subsamp = 0, colorspace = 0;
  if (tjDecompressHeader3(w.handle, w.in.data(), n, &width, &height, &subsamp, &colorspace) != 0) return false;
  const tjscalingfactor sf{1, denom};
  const int sw = TJSCALED(width, sf), sh = TJSCALED(height, sf);
  const size_t bytes = size_t(sw) * size_t(sh) * 4;
  if (w.out.size() < bytes) w.out.resize(bytes);
  return tjDecompress2(w.handle, w.in.data(), n, w.out.data(), sw, sw * 4, sh, TJPF_BGRX, TJFLAG_LIMITSCANS) == 0 ||
         tjGetErrorCode(w.handle) == TJERR_WARNING;
}

bool TransformOne(const QByteArray& path, int op, Worker& w) {
  size_t size = 0;
  if (!ReadWhole(path, w, &size)) return false;
  const auto n = static_cast<unsigned long>(size);
  int width = 0, height = 0, subsamp = 0, colorspace = 0;
  if (tjDecompressHeader3(w.handle, w.in.data(), n, &width, &height, &subsamp, &colorspace) != 0) return false;
  // TurboJPEG fills a buffer of the worst-case size for the turned picture when told not to
  // grow it; the markers it copies fit in that bound's slack.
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
  return tjTransform(w.handle, w.in.data(), n, 1, &w.jpeg, &outSize, &xf, TJFLAG_LIMITSCANS | TJFLAG_NOREALLOC) == 0 ||
         tjGetErrorCode(w.handle) == TJERR_WARNING;
}

// Best of `runs` runs of `one` over every file, the files handed out one at a time to the next
// free worker.
double BestOf(const QStringList& files, int threads, int runs, bool transform,
              const std::function<bool(const QByteArray&, Worker&)>& one) {
  const int n = std::min<int>(threads > 0 ? threads : std::max(1, QThread::idealThreadCount()),
                              std::max<int>(1, int(files.size())));
  std::vector<QByteArray> paths;
  for (const QString& f : files) paths.push_back(QFile::encodeName(f));
  std::vector<Worker> workers(static_cast<size_t>(n));
  for (Worker& w : workers) {
    w.handle = transform ? tjInitTransform() : tjInitDecompress();
    if (!w.handle) return -1;
  }
  double best = -1;
  for (int run = 0; run < runs; ++run) {
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < n; ++t)
      pool.emplace_back([&, t] {
        for (size_t i = next++; i < paths.size(); i = next++)
          if (!one(paths[i], workers[size_t(t)])) failed = true;
      });
    for (std::thread& t : pool) t.join();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (failed) {
      std::fprintf(stderr, "in-process floor: a file could not be %s\n", transform ? "turned" : "decoded");
      return -1;
    }
    if (best < 0 || s < best) best = s;
  }
  return best;
}

}  // namespace

double DecodeFloor(const QStringList& files, int scaleDenom, int threads, int runs) {
  return BestOf(files, threads, runs, false,
                [scaleDenom](const QByteArray& p, Worker& w) { return DecodeOne(p, scaleDenom, w); });
}

double TransformFloor(const QStringList& files, int code, int threads, int runs) {
  const int op = code == 7 ? TJXOP_ROT270 : TJXOP_ROT90;
  return BestOf(files, threads, runs, true, [op](const QByteArray& p, Worker& w) { return TransformOne(p, op, w); });
}

int ThumbnailScaleDenom(const QSize& picture, const QSize& box) {
  for (int denom : {8, 4, 2}) {
    const tjscalingfactor sf{1, denom};
    if (TJSCALED(picture.width(), sf) >= box.width() && TJSCALED(picture.height(), sf) >= box.height()) return denom;
  }
  return 1;
}

}  // namespace imaging_bench
