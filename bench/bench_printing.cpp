// Printing to a PDF file: 100 Letter pages of two 6 x 4 inch prints of 12-megapixel photos at
// 300 dpi through the print window's Print command, beside ImageMagick composing the same pages
// at 300 dpi (one convert per page, as many at once as there are cores) and img2pdf joining them
// (Debian's ImageMagick policy refuses to write PDF itself).
//
// The photos are made once each and linked under 200 names (hard links), so that reading a file
// costs the same for every name without filling the disk.

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <unistd.h>

#include "platform/registry/Reg.h"
#include "platform/ui/Application.h"
#include "platform/ui/UiService.h"
#include "printing/frmPrintImages.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "support/AnsweringUi.h"
#include "support/ImagingBenchSupport.h"

#if !defined(VELMIRA_LIBRARY) || !defined(VELMIRA_REGISTER)
#error "the bench needs the paths of the built Velmira library and its registration command"
#endif

using namespace imaging_bench;

namespace {

// Wall time since a, read from the steady clock so that a change of the system time during a long
// print cannot distort it.
double Seconds(std::chrono::steady_clock::time_point a) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

// The processor time of the calling thread: the print window's own share of the work, which the
// workers ahead of its loop cannot take over.
double ThreadCpuSeconds() {
  timespec t{};
  // This clock advances only while the calling thread runs, so time spent waiting for workers is
  // left out. Two readings can be subtracted only when both come from the same thread.
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// The pages as ImageMagick composes them: one convert per page, `cores` at once.
bool AnchorPages(const QStringList& files, const QString& dir, int cores, QStringList* pages) {
  const int dpi = 300;
  std::vector<std::unique_ptr<QProcess>> running;
  bool ok = true;
  // Waits for the oldest process first until no more than keep are left. A failed page clears ok,
  // but the remaining processes are still waited for.
  auto reap = [&](size_t keep) {
    while (running.size() > keep) {
      running.front()->waitForFinished(-1);
      ok = ok && running.front()->exitCode() == 0;
      running.erase(running.begin());
    }
  };
  // Two files make a page: 200 files give p from 0 to 99, and an odd count leaves one print on the
  // last page.
  for (int p = 0; p * 2 < files.size(); ++p) {
    const QString page = dir + QString("/page_%1.jpg").arg(p, 4, 10, QChar('0'));
    QStringList args{"-density", QString::number(dpi), "-units", "PixelsPerInch", "-size",
                     QString("%1x%2").arg(8.5 * dpi).arg(11 * dpi), "xc:white"};
    for (int j = 0; j < 2 && p * 2 + j < files.size(); ++j) {
      // At 300 dpi the tops are 150 and 1425. The first box is 1200 pixels high and ends at 1350,
      // which leaves 75 pixels, the quarter-inch spacing of our own job.
      const int top = int((0.5 + j * 4.25) * dpi);
      // The parentheses confine the resize to the photo, not the white page. The size is a box of
      // 1800 x 1200 that the photo fits into with its proportions kept; the left offset of 375
      // centres that box on a page 2550 wide.
      args << "(" << files[p * 2 + j] << "-resize" << QString("%1x%2").arg(6 * dpi).arg(4 * dpi) << ")"
           << "-geometry" << QString("+%1+%2").arg(int(1.25 * dpi)).arg(top) << "-composite";
    }
    args << "-quality" << "90" << page;
    auto proc = std::make_unique<QProcess>();
    proc->setStandardOutputFile(QProcess::nullDevice());
    proc->start("convert", args);
    running.push_back(std::move(proc));
    *pages << page;
    // Leaves room for one more process before the next page starts, so at most cores run together;
    // with one core each page is finished before the next begins.
    reap(size_t(cores - 1));
  }
  // The last pages must be on disk before they are joined, and destroying a QProcess that still
  // runs would kill it.
  reap(0);
  return ok;
}

void PrintLine(const QString& album) {
  QDir().mkpath(album + "/photos");
  QStringList pictures;
  for (int i = 0; i < 4; ++i) {
    const QString path = album + QString("/pic_%1.jpg").arg(i);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(MakeCameraJpeg(11 + i)) <= 0) return;
    pictures << path;
  }
  QStringList files;
  // Element 0 is a default entry and the names follow it, so the 200 files take indexes 1 to 200.
  SelectedFiles = QVector<SelectedFile>(1);
  for (int i = 0; i < 200; ++i) {
    const QString name = QString("IMG_%1.jpg").arg(i, 4, 10, QChar('0'));
    const QString path = album + "/photos/" + name;
    if (::link(QFile::encodeName(pictures[i % 4]).constData(), QFile::encodeName(path).constData()) != 0) return;
    files << path;
    SelectedFiles.push_back({name, 0});
  }
  CurrentDirectory = album + "/photos/";
  const QString section = "Print Images";
  // Margins are in twips, 1440 to the inch, so 720 is half an inch. Letter then leaves 10 inches
  // of height: two prints and their spacing take 8.25, a third would need 12.5, hence 100 pages
  // for 200 files.
  const std::pair<const char*, const char*> values[] = {
      {"Print Width", "6"},        {"Print Height", "4"},        {"Spacing", ".25"},
      {"Duplicates", "1"},         {"Fill to Margins", "0"},     {"Maximize Prints Per Page", "0"},
      {"One Print Per Page", "0"}, {"Center", "1"},              {"Rotate Image For Best Fit", "0"},
      {"Show Filename", "0"},      {"Device", ""},               {"Orientation", "0"},
      {"Paper Size", "1"},         {"Print Quality", "300"},     {"Color Mode", "2"},
      {"Copies", "1"},             {"Margin Left", "720"},       {"Margin Right", "720"},
      {"Margin Top", "720"},       {"Margin Bottom", "720"},
  };
  for (const auto& [name, text] : values) SetRegistry(section, name, QString(text));
  const QString ourPdf = album + "/ours.pdf";
  PrintingUi printingUi(ourPdf);
  // printingUi lives only in this function, so the earlier service is put back before each return
  // that follows.
  ui::UiService* previous = ui::SetUi(&printingUi);
  QWidget main;
  MainForm = &main;
  frmPrintImages::Entry();
  frmPrintImages* w = frmPrintImages::Form();
  if (!w) {
    std::printf("print 100 pages to PDF: the window did not open\n");
    ui::SetUi(previous);
    return;
  }
  // Both clocks start once the window is open, so only the Print command is measured.
  const auto start = std::chrono::steady_clock::now();
  const double uiStart = ThreadCpuSeconds();
  w->mnuPrint_Click();
  const double ours = Seconds(start);
  const double ui = ThreadCpuSeconds() - uiStart;
  // The window goes while its main widget and the answering service still exist.
  delete w;
  MainForm = nullptr;
  ui::SetUi(previous);

  const int cores = Cores();
  std::printf("print 100 pages: %d cores, our PDF %.1f MB, the print window's thread busy %.2f s\n", cores,
              QFileInfo(ourPdf).size() / 1e6, ui);
  if (!HaveProgram("convert") || !HaveProgram("img2pdf")) {
    std::printf("print 100 pages of two 6x4 from 12MP at 300 dpi to PDF: ours %.2f s, convert or img2pdf not installed\n",
                ours);
    return;
  }
  QDir().mkpath(album + "/anchor");
  const QString theirPdf = album + "/anchor.pdf";
  // Covers starting the processes, composing every page and joining them, as our time covers the
  // whole command.
  const auto anchorStart = std::chrono::steady_clock::now();
  QStringList pages;
  const bool composed = AnchorPages(files, album + "/anchor", cores, &pages);
  QStringList args{"--pagesize", "Letter", "-o", theirPdf};
  args << pages;
  // The joining time is already inside theirs; join itself serves only to detect a failure, shown
  // by a negative value.
  const double join = TimeProgram("img2pdf", args);
  const double theirs = Seconds(anchorStart);
  if (!composed || join < 0 || !QFileInfo::exists(theirPdf)) {
    std::printf("print 100 pages of two 6x4 from 12MP at 300 dpi to PDF: ours %.2f s, the anchor failed\n", ours);
    return;
  }
  std::printf("print 100 pages: anchor PDF %.1f MB\n", QFileInfo(theirPdf).size() / 1e6);
  Report("print 100 pages of two 6x4 from 12MP at 300 dpi to PDF", ours,
         QString("convert per page in parallel (%1 processes, %2 at a time) + one img2pdf").arg(pages.size()).arg(cores),
         theirs);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // Declared before the application object, so the directory is removed after that object is gone.
  QTemporaryDir dir;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
  // Set before the registration command starts, because the child process inherits the environment
  // and so receives this temporary registry path too.
  qputenv("LUMORA_COMPONENT_REGISTRY", QFile::encodeName(dir.path() + "/components.sqlite"));
  qputenv("CUPS_SERVER", QFile::encodeName(dir.path() + "/no-server.sock"));
  ui::Application app(argc, argv);  // the program's own application object, as it runs
  registry::CloseAll();
  QProcess reg;
  reg.setStandardOutputFile(QProcess::nullDevice());
  reg.start(QStringLiteral(VELMIRA_REGISTER), {QStringLiteral(VELMIRA_LIBRARY)});
  // The wait also fails when the command cannot start or takes over a minute. The exit code is
  // looked at only after a normal exit, since it means nothing after a crash.
  if (!reg.waitForFinished(60000) || reg.exitStatus() != QProcess::NormalExit || reg.exitCode() != 0) {
    std::fprintf(stderr, "cannot register the control library\n");
    return 1;
  }
  PrintLine(dir.path());
  return 0;
}
