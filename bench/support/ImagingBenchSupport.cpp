/*
 * Makes photo-like JPEGs in memory, times outside programs and callables, and prints the result of
 * each job as one line. Failure travels as a value: empty bytes for a picture, seconds below 0 for
 * a run, so a caller tests the result before using it. The soffice measurement is built on the
 * single-program runner and keeps its failure text, while parallel runs spawn processes directly
 * and report only success or failure. The report functions pick the tail of the line and share one
 * printing routine. Linking this code in also installs a Qt message handler before main.
 */
#include "support/ImagingBenchSupport.h"

#include <turbojpeg.h>
#include <exiv2/exiv2.hpp>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/pipeline/OrderedPipeline.h"

extern char** environ;

namespace imaging_bench {

QByteArray EncodeRgbJpeg(const std::vector<unsigned char>& pixels, int width, int height, int quality, Chroma chroma) {
  tjhandle t = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // A pitch of 0 means rows packed at width * 3 bytes, so pixels must hold width * height * 3
  // bytes. With out null and size 0, TurboJPEG allocates the output itself, and it has to be
  // released with tjFree.
  const int rc = tjCompress2(t, pixels.data(), width, 0, height, TJPF_RGB, &out, &size,
                             chroma == Chroma::k422 ? TJSAMP_422 : TJSAMP_420, quality, 0);
  tjDestroy(t);
  // The bytes are copied here because TurboJPEG's own buffer is freed just below.
  QByteArray jpeg = rc == 0 ? QByteArray(reinterpret_cast<const char*>(out), qsizetype(size)) : QByteArray();
  tjFree(out);
  return jpeg;
}

QByteArray MakeCameraJpeg(int seed, int width, int height, int orientation) {
  // Smooth light, a few shapes and fine grain: compresses like a real photo (about 2 bits per
  // pixel at quality 92), not like flat colour or pure noise.
  std::vector<unsigned char> px(size_t(width) * height * 3);
  // The seed drives both the grain and the phases of the light below, so a repeated seed gives the
  // same pixels again and another seed gives another picture.
  std::mt19937 rng(uint32_t(seed) * 7919u + 1u);
  std::uniform_int_distribution<int> grain(-9, 9);
  // The centre of the rings moves with the seed in seven steps, from 0.30 to 0.60 of the width: at
  // 4000 pixels, seed 3 puts it at 1800.
  const double cx = width * (0.3 + 0.05 * (seed % 7)), cy = height * 0.4;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &px[(size_t(y) * width + x) * 3];
      const double fx = double(x) / width, fy = double(y) / height;
      const double d = std::hypot(x - cx, y - cy) / width;
      double r = 160 + 70 * std::sin(fx * 9 + seed) - 60 * fy + 40 * std::cos(d * 40);
      double g = 120 + 60 * std::cos(fy * 7 + seed * 0.3) + 30 * std::sin(fx * 25 + fy * 11);
      double b = 90 + 80 * fy + 35 * std::sin(d * 60 + fx * 3);
      // One grain value serves all three channels, so it varies the brightness and not the hue.
      // The clamp has to come before the cast: red can reach 160 + 70 + 40 = 270 even without
      // grain, which would wrap round to 14, a dark speck in a bright area.
      const int n = grain(rng);
      p[0] = (unsigned char)std::clamp(int(r) + n, 0, 255);
      p[1] = (unsigned char)std::clamp(int(g) + n, 0, 255);
      p[2] = (unsigned char)std::clamp(int(b) + n, 0, 255);
    }
  }
  const QByteArray jpeg = EncodeRgbJpeg(px, width, height, 90);
  if (jpeg.isEmpty()) return QByteArray();

  // Exiv2 edits the encoded picture in memory, so no temporary file is needed to add the metadata.
  auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), long(jpeg.size()));
  Exiv2::ExifData e;
  e["Exif.Image.Make"] = "Canon";
  e["Exif.Image.Model"] = "Canon EOS 5D Mark II";
  e["Exif.Image.Software"] = "Firmware 2.1.4";
  e["Exif.Image.DateTime"] = "2026:03:14 06:42:10";
  e["Exif.Photo.DateTimeOriginal"] = "2026:03:14 06:42:10";
  e["Exif.Photo.DateTimeDigitized"] = "2026:03:14 06:42:10";
  // The exposure time follows the seed as well: 1/125 s for seed 0, 1/128 s for seed 3.
  e["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 125 + seed);
  e["Exif.Photo.FNumber"] = Exiv2::URational(56, 10);
  // The casts choose the stored EXIF type: uint16_t becomes a SHORT and uint32_t a LONG, where a
  // plain int would be written as a signed LONG.
  e["Exif.Photo.ExposureProgram"] = uint16_t(2);
  e["Exif.Photo.ISOSpeedRatings"] = uint16_t(200);
  e["Exif.Photo.MeteringMode"] = uint16_t(5);
  e["Exif.Photo.ExposureBiasValue"] = Exiv2::Rational(-1, 3);
  e["Exif.Photo.Flash"] = uint16_t(16);
  e["Exif.Photo.FocalLength"] = Exiv2::URational(50, 1);
  e["Exif.Photo.SubjectDistance"] = Exiv2::URational(325, 100);
  e["Exif.Photo.MaxApertureValue"] = Exiv2::URational(30, 10);
  e["Exif.Photo.PixelXDimension"] = uint32_t(width);
  e["Exif.Photo.PixelYDimension"] = uint32_t(height);
  e["Exif.Image.Orientation"] = uint16_t(orientation);
  image->setExifData(e);
  image->writeMetadata();
  Exiv2::BasicIo& io = image->io();
  io.open();
  // The size is asked only after writeMetadata, since the EXIF block has made the file longer than
  // the JPEG that went in.
  QByteArray result(qsizetype(io.size()), 0);
  io.read(reinterpret_cast<Exiv2::byte*>(result.data()), long(result.size()));
  io.close();
  return result;
}

QByteArray MakeLargeCameraJpeg(int width, int height) {
  std::vector<unsigned char> px(size_t(width) * height * 3);
  // Light that changes along each axis, and shapes where the two meet.
  std::vector<int> colR(static_cast<size_t>(width)), colG(static_cast<size_t>(width)), colB(static_cast<size_t>(width));
  // The sines are worked out once per column here and once per row below, which leaves integer
  // additions and no trigonometry for each pixel.
  for (int x = 0; x < width; ++x) {
    const double fx = double(x) / width;
    colR[size_t(x)] = int(70 * std::sin(fx * 9) + 30 * std::cos(fx * 131));
    colG[size_t(x)] = int(30 * std::sin(fx * 25) + 20 * std::sin(fx * 311));
    colB[size_t(x)] = int(35 * std::sin(fx * 3) + 25 * std::cos(fx * 97));
  }
  const auto row = [&](int y) {
    const double fy = double(y) / height;
    const int rowR = int(160 - 60 * fy + 20 * std::sin(fy * 173));
    const int rowG = int(120 + 60 * std::cos(fy * 7) + 15 * std::cos(fy * 257));
    const int rowB = int(90 + 80 * fy + 20 * std::sin(fy * 61));
    // Each row starts its own grain sequence from y alone, so the picture is the same whatever the
    // number of bands and whichever thread draws the row. The unsigned arithmetic wraps by design.
    uint32_t seed = uint32_t(y) * 2654435761u + 12345u;
    unsigned char* p = &px[size_t(y) * width * 3];
    for (int x = 0; x < width; ++x, p += 3) {
      seed = seed * 1664525u + 1013904223u;
      // The top byte is used because the low bits of such a generator repeat after short periods
      // and would show as a pattern. A top byte of 200 gives 200 % 19 - 9 = 1.
      const int n = int((seed >> 24) % 19) - 9;  // grain of -9..9
      // A chequerboard of 512-pixel squares: x = 600, y = 100 gives 1 ^ 0, so +25, and x = y = 600
      // gives -25. Red and blue move in opposite directions.
      const int shape = ((x >> 9) ^ (y >> 9)) & 1 ? 25 : -25;
      p[0] = (unsigned char)std::clamp(rowR + colR[size_t(x)] + shape + n, 0, 255);
      p[1] = (unsigned char)std::clamp(rowG + colG[size_t(x)] + n, 0, 255);
      p[2] = (unsigned char)std::clamp(rowB + colB[size_t(x)] - shape + n, 0, 255);
    }
  };
  // Rows in bands, one band a core.
  const int bands = std::max(1, Cores());
  std::vector<std::thread> threads;
  for (int b = 0; b < bands; ++b)
    threads.emplace_back([&, b] {
      // The end of one band is computed as the start of the next, so no row is missed or drawn
      // twice when the height does not divide evenly: 10 rows in 4 bands are 0-1, 2-4, 5-6 and
      // 7-9. The bands share no row, so the threads need no lock.
      for (int y = int(int64_t(height) * b / bands); y < int(int64_t(height) * (b + 1) / bands); ++y) row(y);
    });
  for (std::thread& t : threads) t.join();
  return EncodeRgbJpeg(px, width, height, 90);
}

bool HaveProgram(const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

ProgramRun RunProgram(const QString& program, const QStringList& arguments) {
  QProcess p;
  // Standard output is discarded so that a talkative program costs no reading here; standard error
  // stays apart for the failure message.
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setProcessChannelMode(QProcess::SeparateChannels);
  ProgramRun run;
  // The last line of what the program said on its error output, for a failure's message.
  auto lastErrorLine = [&p] {
    // Trimming first keeps a final newline from yielding an empty last line. Splitting empty
    // output still gives one empty element, so last() is valid.
    const QList<QByteArray> lines = p.readAllStandardError().trimmed().split('\n');
    return QString::fromLocal8Bit(lines.last().trimmed());
  };
  QElapsedTimer timer;
  timer.start();
  p.start(program, arguments);
  if (!p.waitForStarted(30000)) {
    run.failure = QStringLiteral("could not be started: %1").arg(p.errorString());
    return run;
  }
  if (!p.waitForFinished(600000)) {
    // After the kill, the second wait lets the process really end before its error output is read
    // and p is destroyed.
    p.kill();
    p.waitForFinished(30000);
    run.failure = QStringLiteral("no end within 600 s, killed; last error line \"%1\"").arg(lastErrorLine());
    return run;
  }
  const double s = timer.nsecsElapsed() / 1e9;
  // The exit code means something only after a normal exit, so a crash is ruled out first.
  if (p.exitStatus() != QProcess::NormalExit) {
    run.failure = QStringLiteral("crashed; last error line \"%1\"").arg(lastErrorLine());
  } else if (p.exitCode() != 0) {
    run.failure = QStringLiteral("exit status %1; last error line \"%2\"").arg(p.exitCode()).arg(lastErrorLine());
  } else {
    run.seconds = s;
  }
  return run;
}

double TimeProgram(const QString& program, const QStringList& arguments) {
  return RunProgram(program, arguments).seconds;
}

int Cores() { return pipeline::IdealThreads(); }

double RunParallel(const std::vector<std::vector<std::string>>& commands, int parallel,
                   const std::vector<std::string>& extraEnv) {
  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
  for (const std::string& e : extraEnv) envStore.push_back(e);
  // Pointers are taken only once envStore is complete: a later push_back could move the strings
  // and leave them dangling.
  std::vector<char*> envp;
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  size_t next = 0;
  int running = 0;
  bool ok = true;
  while (next < commands.size() || running > 0) {
    // Fills the free places, then waits below for one process to end: with 5 commands and parallel
    // 2, two start and each ending lets in the next. After a failure nothing new starts, but those
    // running are still waited for. A parallel below 1 counts as 1.
    while (ok && running < std::max(1, parallel) && next < commands.size()) {
      std::vector<std::string> args = commands[next++];
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      pid_t pid = 0;
      if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
        ok = false;  // the ones running are still waited for
        break;
      }
      ++running;
    }
    // Reached when a start failed with nothing else running: commands remain, so the outer loop
    // would go on and wait for a child that does not exist.
    if (running == 0) break;
    int status = 0;
    // Takes whichever child ends first, and that means any child of this process, so no other
    // child may be running during the call.
    const pid_t done = ::waitpid(-1, &status, 0);
    if (done < 0) {
      // A signal interrupted the wait and no child was collected, so the count of running ones
      // stays.
      if (errno == EINTR) continue;
      break;
    }
    --running;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
  }
  return ok ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() : -1;
}

Conversion SofficeConversion(const QString& profileDir, const QString& format, const QString& outDir,
                             const QString& large, const QString& small, int runs) {
  Conversion c;
  c.runs = runs;
  if (!HaveProgram("soffice")) {
    c.problem = QStringLiteral("soffice missing");
    return c;
  }
  QString failure;
  auto measure = [&](const QString& profile) {
    Conversion m;
    m.runs = runs;
    auto convert = [&](const QString& input) -> double {
      // soffice may end well without writing the file (an input it could not load): the file
      // written is what counts.
      const QString written = outDir + "/" + QFileInfo(input).completeBaseName() + "." + format;
      // A file left by an earlier run would pass the check below for one just written. The name is
      // the input's up to its last dot plus format, so a.b.csv to pdf is a.b.pdf, and format must
      // be usable as a file extension.
      QFile::remove(written);
      ProgramRun run = RunProgram("soffice", {"-env:UserInstallation=" + QUrl::fromLocalFile(profile).toString(),
                                              "--headless", "--norestore", "--convert-to", format, "--outdir", outDir,
                                              input});
      if (run.seconds >= 0 && !QFileInfo::exists(written)) {
        run.seconds = -1;
        run.failure = QStringLiteral("exit status 0 but no %1 written").arg(QFileInfo(written).fileName());
      }
      if (run.seconds < 0) failure = run.failure;
      return run.seconds;
    };
    convert(small);  // sets the profile up (a fresh profile may end this run with a restart code)
    // By turns, so that the load of a shared machine falls on both alike.
    for (int i = 0; i < runs; ++i) {
      const double l = convert(large), s = convert(small);
      // The best of each input is kept on its own, failed runs left out: large 3.0 and 2.8 with
      // small 1.2 and 1.3 give 2.8 - 1.2 = 1.6 s, from two different rounds.
      if (l >= 0 && (m.large < 0 || l < m.large)) m.large = l;
      if (s >= 0 && (m.small < 0 || s < m.small)) m.small = s;
    }
    return m;
  };
  c = measure(profileDir);
  if (c.marginal() >= 0) return c;
  std::fprintf(stderr, "soffice --convert-to %s failed (%s); once more on a fresh profile\n", qPrintable(format),
               qPrintable(failure));
  c = measure(profileDir + "-again");
  if (c.marginal() < 0) c.problem = QStringLiteral("soffice failed twice (the last failed run: %1)").arg(failure);
  return c;
}

bool SettleDisk(const QString& dir) {
  const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // syncfs flushes just the file system that fd lies on, not every mounted one. A failed flush
  // returns false too.
  const bool ok = ::syncfs(fd) == 0;
  ::close(fd);
  return ok;
}

double MedianSeconds(int runs, const std::function<void()>& f) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer timer;
    timer.start();
    f();
    t.push_back(timer.nsecsElapsed() / 1e9);
  }
  // Only the middle element is put in its place, which is enough here. An even count gives the
  // upper of the two middle values (3 for 1, 2, 3, 4), and runs must be at least 1.
  std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
  return t[t.size() / 2];
}

double SlowestSeconds(int runs, const std::function<void()>& f) {
  double slowest = 0;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer timer;
    timer.start();
    f();
    slowest = std::max(slowest, timer.nsecsElapsed() / 1e9);
  }
  return slowest;
}

double BestSeconds(int runs, const std::function<double()>& f) {
  double best = -1;
  for (int i = 0; i < runs; ++i) {
    const double s = f();
    if (s >= 0 && (best < 0 || s < best)) best = s;
  }
  return best;
}

namespace {

// "<job>: ours X s, <tool> Y s, " and the tail.
void PrintLine(const QString& job, double ours, const QString& tool, double theirs, const QString& tail) {
  // Short jobs get more digits so that their figures stay readable.
  const int digits = std::min(ours, theirs) < 0.01 ? 6 : 4;
  std::printf("%s: ours %.*f s, %s %.*f s, %s\n", qPrintable(job), digits, ours, qPrintable(tool), digits, theirs,
              qPrintable(tail));
  // Flushed at once, so that a finished job's line is not lost in the buffer if a later job
  // crashes.
  std::fflush(stdout);
}

}  // namespace

void Report(const QString& job, double ours, const QString& tool, double theirs) {
  // A time of 0 or below on the other side cannot be divided by, and the ratio is then printed as
  // 0.00.
  const double ratio = theirs > 0 ? ours / theirs : 0;
  PrintLine(job, ours, tool, theirs, QStringLiteral("ratio %1").arg(ratio, 0, 'f', 2));
}

void ReportBudget(const QString& job, double ours, double budget) { Report(job, ours, QStringLiteral("budget"), budget); }

void ReportFloor(const QString& job, double ours, const QString& floor, double floorSeconds) {
  // The stricter test comes first, since a floor that passes it is also slower than ours. With
  // ours at 1.00 s, a floor of 1.10 s gives 1.045 and is invalid, 1.04 s gives 0.988 and is a tie,
  // and 0.90 s prints ratio 1.11.
  if (floorSeconds * (1.0 - kFloorNoise) > ours)
    PrintLine(job, ours, floor, floorSeconds, QStringLiteral("floor invalid"));
  else if (floorSeconds > ours)
    PrintLine(job, ours, floor, floorSeconds, QStringLiteral("tie (the floor within a twentieth of ours)"));
  else
    Report(job, ours, floor, floorSeconds);
}

void QuietOffscreen(QtMsgType type, const QMessageLogContext&, const QString& text) {
  // Debug and info messages are dropped whatever they say; warnings are dropped only when they
  // contain one of the notes below. Fatal ones are printed, and Qt then aborts by itself.
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  for (const char* note : {"does not support raise", "does not support propagateSizeHints", "XDG_RUNTIME_DIR not set"})
    if (text.contains(QLatin1String(note))) return;
  std::fprintf(stderr, "%s\n", qPrintable(text));
}

namespace {
// Every bench program holds this file: its handler is in place before the program's main runs.
const bool kQuietOffscreenInstalled = (qInstallMessageHandler(QuietOffscreen), true);
}  // namespace

}  // namespace imaging_bench
