#include "support/DecodeFloor.h"

#include "platform/imaging/Codec.h"

#include <turbojpeg.h>
// jpeglib.h needs size_t and FILE declared first.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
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
// memory: its decoder, the bytes of the file it reads, and its output.
struct DecodeFloor::Worker {
  tjhandle decoder = nullptr;
  Buffer in;
  Buffer out;  // decoded pixels
  Buffer coded;  // a file written back
  ~Worker() {
    if (decoder) tjDestroy(decoder);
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

// The workers, started once and waiting for the next run: a run hands them its count and its
// function and wakes them; each takes the next item until none is left.
struct DecodeFloor::Pool {
  std::mutex m;
  std::condition_variable wake, finished;
  std::vector<std::thread> threads;
  const std::function<bool(size_t, Worker&)>* one = nullptr;
  size_t count = 0;
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  unsigned generation = 0;  // one more for every run
  size_t busy = 0;          // workers still on the current run
  bool stop = false;

  void Work(Worker& w) {
    pthread_setname_np(pthread_self(), "floor");  // apart from the program's threads in a profile
    unsigned seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(m);
        wake.wait(lock, [&] { return stop || generation != seen; });
        if (stop) return;
        seen = generation;
      }
      for (size_t i = next++; i < count; i = next++)
        if (!(*one)(i, w)) failed = true;
      std::lock_guard<std::mutex> lock(m);
      if (--busy == 0) finished.notify_one();
    }
  }
};

DecodeFloor::DecodeFloor(int threads) : pool_(std::make_unique<Pool>()) {
  const int n = threads > 0 ? threads : Cores();
  for (int i = 0; i < n; ++i) workers_.push_back(std::make_unique<Worker>());
  // One worker is the calling thread itself, as the program's one-at-a-time commands run on
  // theirs: a second thread's allocator arena made the same turns some 10% slower than the
  // program's, and the floor then bounded nothing.
  if (n == 1) return;
  for (int i = 0; i < n; ++i) pool_->threads.emplace_back([this, i] { pool_->Work(*workers_[size_t(i)]); });
}

DecodeFloor::~DecodeFloor() {
  {
    std::lock_guard<std::mutex> lock(pool_->m);
    pool_->stop = true;
  }
  pool_->wake.notify_all();
  for (std::thread& t : pool_->threads) t.join();
}

double DecodeFloor::Run(size_t count, const std::function<bool(size_t, Worker&)>& one) {
  Pool& p = *pool_;
  const auto start = std::chrono::steady_clock::now();
  if (p.threads.empty()) {
    bool ok = true;
    for (size_t i = 0; i < count && ok; ++i) ok = one(i, *workers_.front());
    return ok ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() : -1;
  }
  {
    std::lock_guard<std::mutex> lock(p.m);
    p.one = &one;
    p.count = count;
    p.next = 0;
    p.failed = false;
    p.busy = p.threads.size();
    ++p.generation;
  }
  p.wake.notify_all();
  std::unique_lock<std::mutex> lock(p.m);
  p.finished.wait(lock, [&] { return p.busy == 0; });
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return p.failed ? -1 : s;
}

namespace {

std::vector<QByteArray> EncodedNames(const QStringList& files) {
  std::vector<QByteArray> paths;
  for (const QString& f : files) paths.push_back(QFile::encodeName(f));
  return paths;
}

struct LibjpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void ThrowBack(j_common_ptr c) { std::longjmp(reinterpret_cast<LibjpegError*>(c->err)->jump, 1); }

// The JPEG data[0, size) read to coefficients and written back unturned into *written (room
// bytes; a longer copy goes to a buffer of libjpeg's own, put in *written), as libjpeg lets any
// program do it: the work a lossless turn cannot do without. False when libjpeg refused. Apart
// from its caller, so that nothing of the caller's lives across the jump back.
[[gnu::noinline]] bool Transcode(const unsigned char* data, unsigned long size, unsigned char** written,
                                 unsigned long* room) {
  jpeg_decompress_struct in;
  jpeg_compress_struct copy;
  // One error handler for both: a failure of either jumps back here.
  LibjpegError err;
  in.err = copy.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = ThrowBack;
  jpeg_create_decompress(&in);
  jpeg_create_compress(&copy);
  volatile bool ok = false;  // set after the jump's point: kept in memory across a jump back
  if (setjmp(err.jump) == 0) {
    jpeg_mem_src(&in, data, size);
    for (int m = 0; m < 16; ++m) jpeg_save_markers(&in, JPEG_APP0 + m, 0xFFFF);
    jpeg_save_markers(&in, JPEG_COM, 0xFFFF);
    jpeg_read_header(&in, TRUE);
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&in);
    jpeg_mem_dest(&copy, written, room);
    jpeg_copy_critical_parameters(&in, &copy);
    jpeg_write_coefficients(&copy, coefficients);
    for (jpeg_saved_marker_ptr m = in.marker_list; m; m = m->next)
      // JFIF and Adobe markers are written by the compressor itself.
      if (!(m->marker == JPEG_APP0 && m->data_length >= 5 && std::memcmp(m->data, "JFIF", 5) == 0) &&
          !(m->marker == JPEG_APP0 + 14 && m->data_length >= 5 && std::memcmp(m->data, "Adobe", 5) == 0))
        jpeg_write_marker(&copy, m->marker, m->data, m->data_length);
    jpeg_finish_compress(&copy);
    jpeg_finish_decompress(&in);
    ok = true;
  }
  jpeg_destroy_compress(&copy);
  jpeg_destroy_decompress(&in);
  return ok;
}

bool CopyPicture(const unsigned char* data, unsigned long size, Buffer& out) {
  // Room for the copy: libjpeg's standard tables may code it a little longer than the source.
  unsigned long room = size * 2 + (1u << 20);
  unsigned char* buffer = out.Reserve(room);
  if (!buffer) return false;
  unsigned char* written = buffer;
  const bool ok = Transcode(data, size, &written, &room);
  if (written != buffer) std::free(written);
  return ok;
}

}  // namespace

double DecodeFloor::Decode(const QStringList& files, int scaleDenom) {
  const std::vector<QByteArray> paths = EncodedNames(files);
  return Run(paths.size(), [&](size_t i, Worker& w) {
    if (!w.decoder && !(w.decoder = tjInitDecompress())) return false;
    unsigned long size = 0;
    if (!ReadWhole(paths[i], w.in, &size)) return false;
    int width = 0, height = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(w.decoder, w.in.data(), size, &width, &height, &subsamp, &colorspace) != 0) return false;
    const tjscalingfactor sf{1, scaleDenom};
    const int sw = TJSCALED(width, sf), sh = TJSCALED(height, sf);
    if (!w.out.Reserve(size_t(sw) * size_t(sh) * 4)) return false;
    return Succeeded(w.decoder, tjDecompress2(w.decoder, w.in.data(), size, w.out.data(), sw, sw * 4, sh, TJPF_BGRX,
                                              TJFLAG_LIMITSCANS));
  });
}

double DecodeFloor::CopyCoefficients(const QStringList& files) {
  const std::vector<QByteArray> paths = EncodedNames(files);
  return Run(paths.size(), [&](size_t i, Worker& w) {
    unsigned long size = 0;
    return ReadWhole(paths[i], w.in, &size) && CopyPicture(w.in.data(), size, w.coded);
  });
}

double DecodeFloor::CopyCoefficients(const std::vector<QByteArray>& pictures) {
  return Run(pictures.size(), [&](size_t i, Worker& w) {
    const QByteArray& p = pictures[i];
    return CopyPicture(reinterpret_cast<const unsigned char*>(p.constData()), static_cast<unsigned long>(p.size()),
                       w.coded);
  });
}

int ThumbnailScaleDenom(const QSize& picture, const QSize& box) {
  return imaging::ReductionToCover(picture.width(), picture.height(), box.width(), box.height());
}

bool ReportBesideFloor(const QString& job, int pairs, const std::function<double()>& ours,
                       const std::function<double()>& floor, const QString& floorName) {
  struct Pair {
    double ours, floor;
  };
  std::vector<Pair> runs;
  for (int i = 0; i < pairs; ++i) {
    // The two halves of a pair run back to back, in turns ours first and the floor first, so
    // that a load rising or falling through the pair does not favour the same side every time.
    double o = -1, f = -1;
    if (i % 2 == 0) {
      o = ours();
      f = o < 0 ? -1 : floor();
    } else {
      f = floor();
      o = f < 0 ? -1 : ours();
    }
    if (o < 0 || f < 0) {
      std::fprintf(stderr, "%s: a run failed\n", qPrintable(job));
      return false;
    }
    runs.push_back({o, f});
  }
  if (runs.empty()) return false;
  // The pair of the median ratio: a load that changed between two pairs moves both of them,
  // while the best of each side could come from different pairs, taken under different loads,
  // and then let either side win.
  std::sort(runs.begin(), runs.end(), [](const Pair& a, const Pair& b) { return a.ours * b.floor < b.ours * a.floor; });
  const Pair& median = runs[runs.size() / 2];
  ReportFloor(job, median.ours, floorName, median.floor);
  return true;
}

}  // namespace imaging_bench
