// The viewers beside djpeg on the same camera-sized files in the same run: the quick view opened
// and painted beside `djpeg -scale 1/8`; full screen's first (reduced) and full picture painted
// beside `djpeg -scale 1/8` and `djpeg`. Jobs that decode nothing stand beside a budget instead:
// full screen opened with the main view's picture (a command's answer); the slide show's change
// of slide (the tick to the new picture painted, out of a picture decoded before the tick), within
// the frame of its tick; and how soon Space and Esc are answered while the next picture is
// decoded, against their budget of 50 ms.

#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "platform/imaging/Codec.h"
#include "platform/imaging/ImageObject.h"
#include "platform/imaging/ImageView.h"
#include "platform/ui/Application.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "support/ImagingBenchSupport.h"
#include "viewedit/frmFullScreen.h"
#include "viewedit/frmQuickView.h"
#include "viewedit/frmSlideShow.h"

using namespace imaging_bench;

namespace {

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A budget line's figure: the user feels every run, so the slowest one counts.
double Slowest(const std::vector<double>& v) { return v.empty() ? -1 : *std::max_element(v.begin(), v.end()); }

// "<job> (slowest of N)".
QString SlowestOf(const char* job, const std::vector<double>& v) {
  return QStringLiteral("%1 (slowest of %2)").arg(QLatin1String(job)).arg(v.size());
}

// Runs `whenUp` at the first pass of the event loop at which `up` holds, while `open` (a modal
// call) runs.
void WhileOpen(const std::function<bool()>& up, const std::function<void()>& whenUp, const std::function<void()>& open) {
  QTimer poll;
  bool done = false;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (done || !up()) return;
    done = true;
    whenUp();
  });
  poll.start(0);
  open();
}

// A timer that fires only when the bench says so.
class ManualTimer : public ShowTimer {
 public:
  int Interval() const override { return interval_; }
  void SetInterval(int ms) override { interval_ = ms; }
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool on) override { enabled_ = on; }

 private:
  int interval_ = 0;
  bool enabled_ = false;
};

void Key(QWidget* w, int key) {
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &down);
  QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &up);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  ui::Application app(argc, argv);  // the program's own application object, as it runs
  if (!HaveProgram("djpeg")) {
    std::fprintf(stderr, "bench_viewers: djpeg is not installed (make bench installs it)\n");
    return 1;
  }

  QTemporaryDir dir;
  const int kFiles = 6;
  QStringList names;
  for (int i = 0; i < kFiles; ++i) {
    const QByteArray jpeg = MakeCameraJpeg(100 + i);
    const QString name = QStringLiteral("photo%1.jpg").arg(i);
    QFile f(dir.path() + "/" + name);
    if (jpeg.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(jpeg) != jpeg.size()) return 1;
    names << name;
  }
  CurrentDirectory = dir.path() + "/";
  for (const QString& n : names) (void)imaging::ReadWholeFile(CurrentDirectory + n);
  std::printf("%d generated 4000x3000 JPEGs, screen %dx%d\n", kFiles, QGuiApplication::primaryScreen()->size().width(),
              QGuiApplication::primaryScreen()->size().height());

  std::vector<double> djpeg8, djpeg1;
  for (const QString& n : names) {
    djpeg8.push_back(MedianSeconds(3, [&] { TimeProgram("djpeg", {"-scale", "1/8", "-outfile", "/dev/null", CurrentDirectory + n}); }));
    djpeg1.push_back(MedianSeconds(3, [&] { TimeProgram("djpeg", {"-outfile", "/dev/null", CurrentDirectory + n}); }));
  }

  // Quick view: from the call to the picture painted.
  {
    QWidget caller;
    caller.show();
    std::vector<double> ours;
    for (int round = 0; round < 2; ++round)
      for (const QString& n : names) {
        QElapsedTimer t;
        t.start();
        double painted = -1;
        WhileOpen([] { return frmQuickView::Form() && frmQuickView::Form()->isVisible(); },
                  [&] {
                    frmQuickView::Form()->imgXQuickView->grab();
                    painted = t.nsecsElapsed() / 1e9;
                    frmQuickView::Form()->reject();
                  },
                  [&] { frmQuickView::Entry(CurrentDirectory + n, &caller); });
        ours.push_back(painted);
      }
    Report("quick view opened and painted 12MP", Median(ours), "djpeg -scale 1/8, one process", Median(djpeg8));
  }

  // Full screen with pre-load 8: the reduced picture painted, then the whole one.
  {
    SetRegistry("Image", "Image Pre-Load Rate", 8);
    std::vector<double> first, full;
    for (const QString& n : names) {
      QElapsedTimer t;
      t.start();
      int calls = 0;
      frmFullScreen::LoadHook = [&](const QString&, int) {
        // The second load starts once the reduced picture is in the view.
        if (++calls != 2) return;
        frmFullScreen::Form()->imgXFull->grab();
        first.push_back(t.nsecsElapsed() / 1e9);
      };
      WhileOpen([] { return frmFullScreen::Form() && frmFullScreen::Form()->isVisible() && !frmFullScreen::Form()->LoadRunning() &&
                        !frmFullScreen::Form()->imgXFull->IsEmpty(); },
                [&] {
                  frmFullScreen::Form()->imgXFull->grab();
                  full.push_back(t.nsecsElapsed() / 1e9);
                  frmFullScreen::Form()->accept();
                },
                [&] { frmFullScreen::Entry(CurrentDirectory + n, nullptr); });
    }
    frmFullScreen::LoadHook = {};
    Report("full screen first picture 12MP (pre-load 8)", Median(first), "djpeg -scale 1/8, one process", Median(djpeg8));
    Report("full screen whole picture 12MP", Median(full), "djpeg, one process", Median(djpeg1));

    std::vector<double> passed;
    for (const QString& n : names) {
      imaging::ImageObject mainImage;
      mainImage.Loader().LoadFile(CurrentDirectory + n);
      QElapsedTimer t;
      t.start();
      WhileOpen([] { return frmFullScreen::Form() && frmFullScreen::Form()->isVisible(); },
                [&] {
                  frmFullScreen::Form()->imgXFull->grab();
                  passed.push_back(t.nsecsElapsed() / 1e9);
                  frmFullScreen::Form()->accept();
                },
                [&] { frmFullScreen::Entry("", &mainImage); });
    }
    ReportBudget(SlowestOf("full screen from the main view's picture 12MP", passed), Slowest(passed), kAnswerBudget);
  }

  // The slide show, its timers fired by hand.
  {
    SelectedFiles.clear();
    SelectedFiles.push_back({});
    for (const QString& n : names) SelectedFiles.push_back({n, int16_t(SelectedFiles.size())});
    SetRegistry("SlideShow", "Repeat", 1);
    frmSlideShow::TimerFactory = [](QObject*) { return std::unique_ptr<ShowTimer>(new ManualTimer); };
    std::vector<double> change, space, esc;
    auto waitFill = [](frmSlideShow* f) {
      while (f->FillRunning()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    // Once the show runs its own loop: its black screen is up before, while the first picture
    // decodes.
    WhileOpen([] { return frmSlideShow::Form() && frmSlideShow::Form()->isVisible() && QThread::currentThread()->loopLevel() > 0; },
              [&] {
                frmSlideShow* f = frmSlideShow::Form();
                for (int i = 0; i < 2 * kFiles; ++i) {
                  f->tmrBuffer->Timer();
                  waitFill(f);
                  QElapsedTimer t;
                  t.start();
                  f->tmrSlideShow->Timer();
                  f->imgXSlideShow->grab();
                  change.push_back(t.nsecsElapsed() / 1e9);
                }
                for (int i = 0; i < 5; ++i) {
                  f->tmrBuffer->Timer();  // a fill runs
                  QElapsedTimer t;
                  t.start();
                  Key(f->lstSlideShow, Qt::Key_Space);  // paused
                  space.push_back(t.nsecsElapsed() / 1e9);
                  waitFill(f);
                  Key(f->lstSlideShow, Qt::Key_Space);  // playing again
                }
                f->tmrBuffer->Timer();
                QElapsedTimer t;
                t.start();
                Key(f->lstSlideShow, Qt::Key_Escape);
                esc.push_back(t.nsecsElapsed() / 1e9);
              },
              [] { frmSlideShow::ShowModal(); });
    frmSlideShow::TimerFactory = {};
    ReportBudget(SlowestOf("slide show change of slide 12MP", change), Slowest(change), kFrameBudget);
    Report(SlowestOf("slide show Space while the next picture decodes", space), Slowest(space), "budget", 0.050);
    Report(SlowestOf("slide show Esc while the next picture decodes", esc), Slowest(esc), "budget", 0.050);
  }
  return 0;
}
