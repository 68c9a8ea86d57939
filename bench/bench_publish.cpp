// Publishing: the listing of the selected files, one row's work on one core, and a whole publish
// run through the window's command, each beside the tool a user would otherwise run on the same
// files.
//
// The 12-megapixel files are made once each and linked under many names (hard links): reading a
// header or a picture costs the same for every name, and the bench does not fill the disk with
// gigabytes of equal pictures.

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/imaging/ImageObject.h"
#include "platform/ui/Application.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiService.h"
#include "publish/PublishPipeline.h"
#include "publish/frmPublish.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "support/ImagingBenchSupport.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point a) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

// Answers every question with its first button (OK, Yes).
class Answering : public ui::UiService {
 public:
  ui::Answer Message(const ui::MessageRequest& r) override {
    switch (r.buttons) {
      case ui::Buttons::YesNo:
      case ui::Buttons::YesNoCancel: return ui::Answer::Yes;
      default: return ui::Answer::OK;
    }
  }
  QString Input(const ui::InputRequest&, bool* ok) override {
    *ok = false;
    return QString();
  }
  QString Folder(const ui::FolderRequest&) override { return QString(); }
  QStringList File(const ui::FileRequest&) override { return {}; }
  void Beep() override {}
};

// count names in dir, each a hard link to one of the distinct pictures.
QStringList LinkedFiles(const QString& dir, const QStringList& pictures, int count) {
  QStringList names;
  for (int i = 0; i < count; ++i) {
    const QString name = QStringLiteral("IMG_%1.jpg").arg(i, 5, 10, QChar('0'));
    if (::link(QFile::encodeName(pictures[i % pictures.size()]).constData(), QFile::encodeName(dir + name).constData()) != 0)
      return {};
    names << name;
  }
  return names;
}

// Processor time (user and system) of this process so far, in seconds.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

bool PinToOneCore(cpu_set_t* saved) {
  if (sched_getaffinity(0, sizeof *saved, saved) != 0) return false;
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, saved)) {
      CPU_SET(c, &one);
      break;
    }
  return sched_setaffinity(0, sizeof one, &one) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
  ui::Application app(argc, argv);  // the program's own application object, as it runs
  const int cores = imaging_bench::Cores();
  // LUMORA_BENCH_PUBLISH_OURS=N: only the whole run, ours alone N times with its processor time,
  // no anchors and no other lines (for profiling and iterating; the full bench ignores it).
  const int oursOnly = qEnvironmentVariableIntValue("LUMORA_BENCH_PUBLISH_OURS");
  QTemporaryDir tmp;
  const QString pics = tmp.path() + "/pictures/";
  QDir().mkpath(pics);
  QStringList pictures;
  for (int i = 0; i < 8; ++i) {
    const QString path = pics + QStringLiteral("p%1.jpg").arg(i);
    QFile f(path);
    const QByteArray data = imaging_bench::MakeCameraJpeg(i);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) return 1;
    pictures << path;
  }

  // 1. The list: stat and the header of each file, as the window lists them.
  if (oursOnly <= 0) {
    const QString dir = tmp.path() + "/list/";
    QDir().mkpath(dir);
    const QStringList names = LinkedFiles(dir, pictures, 2000);
    if (names.isEmpty()) return 1;
    const double ours = imaging_bench::MedianSeconds(3, [&] {
      for (const QString& n : names) {
        int w = 0, h = 0, kind = 0;
        imaging::ImageObject image;
        try {
          image.Utilities().GetImageInfo(dir + n, w, h, kind);
        } catch (...) {
        }
      }
    });
    QStringList args;
    for (const QString& n : names) args << dir + n;
    const double theirs = imaging_bench::MedianSeconds(3, [&] { imaging_bench::TimeProgram("vipsheader", args); });
    imaging_bench::Report("publish list 2000x12MP", ours, "vipsheader, one process over the same files", theirs);
  }

  // 2. One row on one core: decode, 640 at quality 75 sharpened 10, and the 200 thumbnail.
  if (oursOnly <= 0) {
    cpu_set_t saved;
    if (!PinToOneCore(&saved)) return 1;
    const QString out = tmp.path() + "/row/";
    QDir().mkpath(out);
    publishpipeline::Settings s;
    s.size = 640;
    s.quality = 75;
    s.sharpen = 10;
    s.thumbnailSize = 200;
    const double ours = imaging_bench::MedianSeconds(5, [&] {
      publishpipeline::Made made = publishpipeline::MakeRow({true, pictures[0], out + "p.jpg", out + "t.jpg"}, s);
      made.published.Commit();
      made.thumbnail.Commit();
    });
    const double theirs = imaging_bench::MedianSeconds(5, [&] {
      imaging_bench::TimeProgram("vipsthumbnail", {"-s", "640", "-o", out + "v.jpg[Q=75]", pictures[0]});
    });
    sched_setaffinity(0, sizeof saved, &saved);
    imaging_bench::Report("publish row 12MP on one core", ours, "vipsthumbnail -s 640 (the 640 copy only), one process", theirs);
  }

  // 3. A whole run through the window's command: 200 files, Size 640, Compression 25, Sharpen 10,
  // web pages with thumbnails of 200.
  {
    const QString src = tmp.path() + "/album/";
    QDir().mkpath(src);
    const QStringList names = LinkedFiles(src, pictures, 200);
    if (names.isEmpty()) return 1;
    Answering answers;
    ui::SetUi(&answers);
    QWidget mainWindow;
    MainForm = &mainWindow;
    CurrentDirectory = src;
    SelectedFiles = {SelectedFile{}};
    for (const QString& n : names) SelectedFiles.push_back(SelectedFile{n, int16_t(SelectedFiles.size())});
    modRegistry::SetRegistry("General", "Confirm Publish", false);
    int run = 0;
    auto publish = [&]() -> double {
      frmPublish::Entry();
      frmPublish* f = frmPublish::Form();
      if (!f) return -1;
      f->SetDestinationText(tmp.path() + QStringLiteral("/web%1/").arg(++run));
      f->sldSize->SetValue(640);
      f->sldCompression->SetValue(25);
      f->sldSharpen->SetValue(10);
      f->sldGamma->SetValue(0);
      f->sldThumbnailSize->SetValue(200);
      f->chkCreateWebPages->setChecked(true);
      const auto t0 = std::chrono::steady_clock::now();
      const bool ok = f->Publish();
      const double s = Seconds(t0);
      frmPublish::Unload();
      // The closed window goes now, not at some later pass of events (which could be inside the
      // next run's window).
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return ok ? s : -1;
    };

    if (oursOnly > 0) {
      double best = -1;
      for (int i = 0; i < oursOnly; ++i) {
        const double cpu0 = CpuSeconds();
        const double s = publish();
        const double cpu = CpuSeconds() - cpu0;
        if (s < 0) {
          std::fprintf(stderr, "the publish run failed\n");
          return 1;
        }
        std::printf("publish 200x12MP with pages on %d cores: ours %.3f s, processor %.2f s\n", cores, s, cpu);
        std::fflush(stdout);
        best = best < 0 ? s : std::min(best, s);
      }
      std::printf("best of %d: %.3f s (anchors not run)\n", oursOnly, best);
      ui::SetUi(nullptr);
      MainForm = nullptr;
      return 0;
    }

    // Theirs, the faster of the two ways an expert makes the same two sizes at quality 75 on
    // every core (one process per core at a time, each tool held to one thread):
    // - vipsthumbnail, one size per run, each process over its share of the files (its start-up,
    //   about half a second of processor time, paid once per process, not per file);
    // - ImageMagick's convert, one process per file making both sizes, the picture decoded at a
    //   reduced scale (-define jpeg:size) and sharpened as ours.
    const QString vout = tmp.path() + "/vips/", mout = tmp.path() + "/magick/";
    QDir().mkpath(vout);
    QDir().mkpath(mout);
    std::vector<std::vector<std::string>> vips;
    for (const auto& [size, suffix] : {std::pair{"640", "_Pub"}, std::pair{"200", "_Pub_TN"}}) {
      const size_t first = vips.size();
      for (int c = 0; c < cores; ++c)
        vips.push_back({"vipsthumbnail", "-s", size, "-o", (vout + "%s" + suffix + ".jpg[Q=75]").toStdString()});
      for (int i = 0; i < names.size(); ++i) vips[first + size_t(i % cores)].push_back((src + names[i]).toStdString());
    }
    std::vector<std::vector<std::string>> magick;
    for (const QString& n : names) {
      const QString base = mout + QFileInfo(n).completeBaseName();
      magick.push_back({"convert", "-limit", "thread", "1", "-define", "jpeg:size=1280x1280", (src + n).toStdString(),
                        "-resize", "640x640", "-sharpen", "0x0.5", "-quality", "75", "-write",
                        (base + "_Pub.jpg").toStdString(), "-resize", "200x200", "-quality", "75",
                        (base + "_Pub_TN.jpg").toStdString()});
    }
    // By turns: ours, both tools, ours again; the best of ours.
    double ours = publish();
    const double vipsTime = imaging_bench::RunParallel(vips, cores, {"VIPS_CONCURRENCY=1"});
    const double magickTime = imaging_bench::RunParallel(magick, cores);
    const double again = publish();
    ui::SetUi(nullptr);
    MainForm = nullptr;
    if (ours < 0 || again < 0) {
      std::fprintf(stderr, "the publish run failed\n");
      return 1;
    }
    ours = std::min(ours, again);
    if (vipsTime < 0 && magickTime < 0) {
      std::fprintf(stderr, "neither vipsthumbnail nor convert made the copies\n");
      return 1;
    }
    const bool vipsFaster = vipsTime >= 0 && (magickTime < 0 || vipsTime <= magickTime);
    const QString anchor =
        vipsFaster
            ? QStringLiteral("vipsthumbnail -s 640 and -s 200 in parallel (%1 processes of %2 files each, %3 at a "
                             "time; convert per file %4 s)")
                  .arg(vips.size())
                  .arg((names.size() + cores - 1) / cores)
                  .arg(cores)
                  .arg(magickTime, 0, 'f', 2)
            : QStringLiteral("convert per file making both sizes in parallel (%1 processes, %2 at a time; "
                             "vipsthumbnail %3 s)")
                  .arg(magick.size())
                  .arg(cores)
                  .arg(vipsTime, 0, 'f', 2);
    imaging_bench::Report(QStringLiteral("publish 200x12MP with pages on %1 cores").arg(cores), ours, anchor,
                          vipsFaster ? vipsTime : magickTime);
  }
  return 0;
}
