// Publishing: the listing of the selected files, one row's work on one core, and a whole publish
// run through the window's command, each beside the tool a user would otherwise run on the same
// files.
//
// The 12-megapixel files are made once each and linked under many names (hard links): reading a
// header or a picture costs the same for every name, and the bench does not fill the disk with
// gigabytes of equal pictures.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <sched.h>
#include <unistd.h>

#include "platform/imaging/ImageObject.h"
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
  QApplication app(argc, argv);
  const int cores = QThread::idealThreadCount();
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
  {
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
    imaging_bench::Report("publish list 2000x12MP", ours, "one vipsheader of the same files", theirs);
  }

  // 2. One row on one core: decode, 640 at quality 75 sharpened 10, and the 200 thumbnail.
  {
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
    imaging_bench::Report("publish row 12MP on one core", ours, "vipsthumbnail -s 640 (the 640 copy only)", theirs);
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
    double ours = -1;
    {
      frmPublish::Entry();
      frmPublish* f = frmPublish::Form();
      if (!f) return 1;
      f->SetDestinationText(tmp.path() + "/web/");
      f->sldSize->SetValue(640);
      f->sldCompression->SetValue(25);
      f->sldSharpen->SetValue(10);
      f->sldGamma->SetValue(0);
      f->sldThumbnailSize->SetValue(200);
      f->chkCreateWebPages->setChecked(true);
      const auto t0 = std::chrono::steady_clock::now();
      const bool ok = f->Publish();
      ours = Seconds(t0);
      frmPublish::Unload();
      if (!ok) {
        std::fprintf(stderr, "the publish run failed\n");
        return 1;
      }
    }
    ui::SetUi(nullptr);
    MainForm = nullptr;

    // Theirs: one chain per source and size, a chain per core through xargs -P, intermediates in
    // a tmpfs folder.
    QTemporaryDir shm(QStringLiteral("/dev/shm/bench-publish-XXXXXX"));
    const QString vout = tmp.path() + "/vips/";
    QDir().mkpath(vout);
    QByteArray list;
    for (const QString& n : names) list += (src + n).toUtf8() + '\n';
    const QString script = QStringLiteral(
        "s=\"$1\"; b=$(basename \"$s\" .jpg); t=\"%1/$b\"; "
        "vips thumbnail \"$s\" \"$t-a.v\" 640 && vips sharpen \"$t-a.v\" \"$t-b.v\" && "
        "vips jpegsave \"$t-b.v\" \"%2/${b}_Pub.jpg\" --Q 75 && "
        "vips thumbnail \"$s\" \"$t-c.v\" 200 && vips sharpen \"$t-c.v\" \"$t-d.v\" && "
        "vips jpegsave \"$t-d.v\" \"%2/${b}_Pub_TN.jpg\" --Q 75; rm -f \"$t\"-?.v")
                               .arg(shm.path(), vout);
    const auto t1 = std::chrono::steady_clock::now();
    QProcess xargs;
    xargs.start("xargs", {"-d", "\n", "-P", QString::number(cores), "-n", "1", "sh", "-c", script, "sh"});
    xargs.write(list);
    xargs.closeWriteChannel();
    xargs.waitForFinished(-1);
    const double theirs = Seconds(t1);
    if (xargs.exitCode() != 0) {
      std::fprintf(stderr, "the vips pipeline failed: %s\n", xargs.readAllStandardError().constData());
      return 1;
    }
    imaging_bench::Report(QStringLiteral("publish 200x12MP with pages on %1 cores (to reach 0.20)").arg(cores), ours,
                          "parallel vips thumbnail, sharpen, jpegsave chains", theirs);
  }
  return 0;
}
