// The print window's Preview on a large job: 1,000 camera files (12 megapixels) as 6 x 4 inch
// prints on Letter paper with half-inch margins, two a page, 500 pages. Preview builds the
// template, makes the blank document and draws page 1; the anchor is djpeg decoding page 1's
// files at the quarter the load-scale rule picks for these cells, one after another. Then the
// same Preview with a template of one page, and the peak memory of paging through all 500 pages.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <thread>
#include <unistd.h>

#include "platform/imaging/ImageView.h"
#include "browser/ThumbnailGrid.h"
#include "platform/imaging/Codec.h"
#include "platform/pipeline/OrderedPipeline.h"
#include "platform/print/VSPrinter.h"
#include "platform/ui/Application.h"
#include "printing/PageTemplate.h"
#include "printing/PreviewRender.h"
#include "shell/modGlobals.h"
#include "support/ImagingBenchSupport.h"
#include "support/PeakMemory.h"

using namespace imaging_bench;

namespace {

constexpr int kFiles = 1000;
constexpr int kDistinct = 8;  // pictures; the other names are hard links to them

bool MakeFiles(const QString& dir, QStringList* names) {
  std::vector<QByteArray> pictures(kDistinct);
  std::vector<std::thread> makers;
  for (int s = 0; s < kDistinct; ++s) makers.emplace_back([&pictures, s] { pictures[size_t(s)] = MakeCameraJpeg(100 + s); });
  for (std::thread& t : makers) t.join();
  for (int s = 0; s < kDistinct; ++s) {
    QFile f(dir + QString("camera_%1.jpg").arg(s));
    if (pictures[size_t(s)].isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(pictures[size_t(s)]) <= 0) return false;
  }
  for (int i = 0; i < kFiles; ++i) {
    const QString name = QString("print_%1.jpg").arg(i, 4, 10, QChar('0'));
    const QString target = dir + name;
    QFile::remove(target);
    if (::link(QFile::encodeName(dir + QString("camera_%1.jpg").arg(i % kDistinct)).constData(),
               QFile::encodeName(target).constData()) != 0)
      return false;
    *names << name;
  }
  return true;
}

struct Previewer {
  print::VSPrinter control;
  imaging::ImageView view;
  std::vector<PageTemplate::TemplatePage> pages;
  PreviewRender::RunWindow run;
  QStringList files;

  explicit Previewer(const QString& dir) {
    control.SetPaperSize(1);  // Letter
    control.SetMarginLeft(720);
    control.SetMarginRight(720);
    control.SetMarginTop(720);
    control.SetMarginBottom(720);
    control.SetZoomMode(3);  // the whole page, the window's default
    PreviewRender::Inputs& in = run.inputs;
    in.control = &control;
    in.view = &view;
    in.directory = dir;
    in.pageBackground = [] { return uint32_t(0xFFFFFF); };
    in.printBackground = [] { return uint32_t(0xFFFFFF); };
    in.rotateBestFit = [] { return false; };
    in.showFilename = [] { return true; };
    run.pages = &pages;
  }
  // Preview: the template of the files, a blank document, the pages in view drawn.
  QString Preview() {
    return PreviewRender::Preview(run, [this] {
      control.ClearDocument();
      const PageTemplate::PageSetupTwips letter{12240, 15840, 720, 720, 720, 720};
      PageTemplate::TemplateResult r = PageTemplate::BuildTemplate(letter, {6, 4, 0.25, 1, 0, 0, 0, 0}, files);
      if (r.Outcome != PageTemplate::TemplateOutcome::Built) return false;
      pages = std::move(r.TemplatePages);
      return true;
    });
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  qputenv("CUPS_SERVER", QFile::encodeName(config.path() + "/no-server.sock"));
  ui::Application app(argc, argv);  // the program's own application object, as it runs
  QTemporaryDir album;
  const QString dir = album.path() + "/";
  CurrentDirectory = dir;
  QStringList names;
  if (!MakeFiles(dir, &names)) {
    std::printf("preview 1000x12MP: the files could not be made\n");
    return 1;
  }

  // A user previews after browsing: the thumbnails of the folder's first screens, decoded on the
  // workers, set the allocator's policy (the codec sets it at its first decode) and leave the
  // workers' heaps as browsing leaves them. The previews and the paging below then run as they
  // run for the user, and the peak is what the user gets.
  {
    constexpr int kBrowsed = 48;
    const QSize box = ThumbnailGrid::PictureBox();
    pipeline::OrderedPipeline<QImage> thumbnails(kBrowsed, [&](int i) {
      return imaging::DecodeJpegFileToCover(dir + names[i], box.width(), box.height());
    });
    for (int i = 0; i < kBrowsed; ++i) thumbnails.Take(i);
  }

  Previewer big(dir);
  big.files = names;
  if (big.Preview() != "Page(s) Generated: 500") {
    std::printf("preview 1000x12MP: the template is not 500 pages\n");
    return 1;
  }
  const double ours = MedianSeconds(5, [&] { big.Preview(); });
  QStringList pageOne;
  for (const PageTemplate::PrintPlacement& pl : big.pages[0].Placements) pageOne << dir + pl.FileName;

  if (HaveProgram("djpeg")) {
    const double djpeg = MedianSeconds(5, [&] {
      for (const QString& f : pageOne) TimeProgram("djpeg", {"-scale", "1/4", "-outfile", "/dev/null", f});
    });
    Report("preview 1000x12MP 6x4 on Letter to page 1 drawn", ours,
           QString("djpeg -scale 1/4 page 1's %1 files, one process each, one after another").arg(pageOne.size()), djpeg);
  } else {
    std::printf("preview 1000x12MP 6x4 on Letter to page 1 drawn: ours %.3f s, djpeg not installed\n", ours);
  }

  Previewer small(dir);
  small.files = names.mid(0, int(big.pages[0].Placements.size()));
  const double one = MedianSeconds(5, [&] { small.Preview(); });
  Report("preview one-page template to page 1 drawn", ours, "the same with a one-page template", one);

  // Paging through every page, one page event each, as the scroll bar does.
  ResetPeak();
  const double before = PeakMegabytes();
  int drawn = 0;
  const double paging = MedianSeconds(1, [&] {
    for (int p = 1; p <= big.control.PageCount(); ++p) {
      big.control.SetPreviewPage(p);
      PreviewRender::RunPreview(big.run, "frmPrintImages.vspPreview_AfterUserPage");
    }
  });
  for (const auto& p : big.pages) drawn += p.Drawn != 0;
  std::printf("preview paging through %d pages (%d drawn at the end): %.2f s, %.0f MB held before\n",
              big.control.PageCount(), drawn, paging, before);
  ReportPeak(QStringLiteral("preview paging %1 pages").arg(big.control.PageCount()), PeakMegabytes(), 256);
  return 0;
}
