// The EXIF list of 1,000 small JPEGs with camera EXIF: the list window's Preview, from the click
// to "List complete  ", beside `exiftool -csv` reading the same 16 fields of the same files in
// one run.

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "exiflist/frmList.h"
#include "platform/ui/Application.h"
#include "platform/ui/StatusBar.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "support/AnsweringUi.h"
#include "support/ImagingBenchSupport.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  ui::Application app(argc, argv);  // the program's own application object, as it runs
  imaging_bench::AnsweringUi answers;
  ui::SetUi(&answers);

  const int n = 1000;
  QTemporaryDir album;
  CurrentDirectory = album.path() + "/";
  SelectedFiles = QVector<SelectedFile>(1);
  QStringList paths;
  for (int i = 0; i < n; ++i) {
    const QString name = QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
    QFile f(CurrentDirectory + name);
    if (!f.open(QIODevice::WriteOnly)) return 1;
    f.write(imaging_bench::MakeCameraJpeg(i, 160, 120));
    f.close();
    SelectedFile s;
    s.FileName = name;
    SelectedFiles.push_back(s);
    paths << CurrentDirectory + name;
  }
  QWidget mainWindow;
  MainForm = &mainWindow;
  frmList::Entry();
  frmList* list = frmList::Form();
  if (!list || list->staStatus->Panel("Status")->Text() != "List complete  ") {
    std::fprintf(stderr, "the list did not build\n");
    return 1;
  }
  const double ours = imaging_bench::MedianSeconds(5, [&] { list->cmdPreview_Click(); });
  if (list->staStatus->Panel("Status")->Text() != "List complete  ") return 1;

  if (!imaging_bench::HaveProgram("exiftool")) {
    std::printf("exif list 1000 files: ours %.3f s, exiftool missing\n", ours);
    return 0;
  }
  const QStringList args = QStringList{"-csv",
                                       "-q",
                                       "-ImageSize",
                                       "-FileSize",
                                       "-DateTimeOriginal",
                                       "-Make",
                                       "-Model",
                                       "-Software",
                                       "-ExposureTime",
                                       "-FNumber",
                                       "-ExposureProgram",
                                       "-MeteringMode",
                                       "-ExposureCompensation",
                                       "-ISO",
                                       "-FocalLength",
                                       "-SubjectDistance",
                                       "-Flash",
                                       "-MaxApertureValue"} +
                           paths;
  double theirs = 1e9;
  for (int i = 0; i < 3; ++i) {
    const double t = imaging_bench::TimeProgram("exiftool", args);
    if (t > 0) theirs = std::min(theirs, t);
  }
  imaging_bench::Report(QStringLiteral("exif list %1 files").arg(n), ours, "exiftool -csv, one process", theirs);
  frmList::Unload();
  MainForm = nullptr;
  return 0;
}
