// The print window's jobs: listing 1,000 JPEGs in the print list (headers only) beside ImageMagick
// reading the same headers, and laying out a print job, which no outside tool does, beside its
// budget: the layout is the answer to the Preview and Print commands.

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "platform/registry/Reg.h"
#include "platform/ui/Application.h"
#include "printing/PageTemplate.h"
#include "printing/frmPrintImages.h"
#include "shell/modGlobals.h"
#include "support/ImagingBenchSupport.h"

#if !defined(VELMIRA_LIBRARY) || !defined(VELMIRA_REGISTER)
#error "the bench needs the paths of the built Velmira library and its registration command"
#endif

using namespace imaging_bench;

namespace {

void LayoutLines() {
  PageTemplate::PageSetupTwips letter{12240, 15840, 1440, 1440, 1440, 1440};
  QStringList thousand;
  for (int i = 0; i < 1000; ++i) thousand << QString("print_%1.jpg").arg(i);
  struct Job {
    const char* name;
    PageTemplate::PrintSettings settings;
  };
  const Job jobs[] = {
      {"print layout 1000 prints one per page", {4, 6, 0.25, 1, 0, 0, 1, 1}},
      {"print layout 1000 prints 1x1.5 in maximized", {1, 1.5, 0.25, 1, 0, 1, 0, 1}},
      {"print layout 999 duplicates of 1000 rows (page limit)", {4, 6, 0.25, 999, 0, 0, 0, 1}},
  };
  for (const Job& j : jobs) {
    // The user waits for every layout: the slowest counts.
    const double ours = SlowestSeconds(5, [&] { PageTemplate::BuildTemplate(letter, j.settings, thousand); });
    ReportBudget(QString::fromLatin1(j.name) + " (slowest of 5)", ours, kAnswerBudget);
  }
}

void ListingLine(const QString& album) {
  QDir().mkpath(album + "/list");
  QStringList paths;
  SelectedFiles = QVector<SelectedFile>(1);
  for (int i = 0; i < 1000; ++i) {
    // Pictures of 1600 to 1606 x 1200 pixels: the buffer holds every pixel the encoder reads.
    const int width = 1600 + i % 7, height = 1200;
    std::vector<unsigned char> px(size_t(width) * height * 3, static_cast<unsigned char>(i));
    const QString name = QString("list_%1.jpg").arg(i, 4, 10, QChar('0'));
    QFile f(album + "/list/" + name);
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write(EncodeRgbJpeg(px, width, height, 80));
    paths << f.fileName();
    SelectedFiles.push_back({name, 0});
  }
  CurrentDirectory = album + "/list/";
  QWidget main;
  MainForm = &main;
  frmPrintImages::Entry();
  frmPrintImages* w = frmPrintImages::Form();
  if (!w) {
    std::printf("print list 1000 JPEGs: the window did not open\n");
    return;
  }
  const double ours = MedianSeconds(3, [&] {
    w->AddPrintImagesColumns();
    w->LoadPrintImagesList();
  });
  delete w;
  MainForm = nullptr;
  if (!HaveProgram("identify")) {
    std::printf("print list 1000 JPEGs: ours %.3f s, identify not installed\n", ours);
    return;
  }
  QStringList args{"-ping", "-format", "%w %h\\n"};
  args << paths;
  const double identify = MedianSeconds(3, [&] { TimeProgram("identify", args); });
  Report("print list 1000 JPEGs", ours, "identify -ping, one process", identify);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir dir;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
  qputenv("LUMORA_COMPONENT_REGISTRY", QFile::encodeName(dir.path() + "/components.sqlite"));
  qputenv("CUPS_SERVER", QFile::encodeName(dir.path() + "/no-server.sock"));
  ui::Application app(argc, argv);  // the program's own application object, as it runs
  registry::CloseAll();
  QProcess reg;
  reg.setStandardOutputFile(QProcess::nullDevice());
  reg.start(QStringLiteral(VELMIRA_REGISTER), {QStringLiteral(VELMIRA_LIBRARY)});
  if (!reg.waitForFinished(60000) || reg.exitStatus() != QProcess::NormalExit || reg.exitCode() != 0) {
    std::fprintf(stderr, "cannot register the control library\n");
    return 1;
  }
  LayoutLines();
  ListingLine(dir.path());
  return 0;
}
