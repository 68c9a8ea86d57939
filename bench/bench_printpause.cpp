// What a photographer waits for while a 200-megapixel photograph prints to a PDF file: the longest
// the user-interface thread goes without letting events run during the print window's Print
// command (a 6 x 4 inch print at the PDF output's highest resolution, then the preview built
// again, as the command ends), the longest of three runs made while another process per core
// keeps every core busy, beside the pause a user notices.
//
// The line is a pause line: the program runs itself again on a private X server, where the
// windows really paint, and measures there.

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "platform/registry/Reg.h"
#include "platform/ui/UiService.h"
#include "printing/frmPrintImages.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "support/AnsweringUi.h"
#include "support/ImagingBenchSupport.h"
#include "support/MainWindowBench.h"
#include "support/UiPause.h"

#if !defined(VELMIRA_LIBRARY) || !defined(VELMIRA_REGISTER)
#error "the bench needs the paths of the built Velmira library and its registration command"
#endif

using namespace imaging_bench;

namespace {

constexpr int kRuns = 3;
constexpr double kPauseBudgetMs = 50;

}  // namespace

int main(int argc, char** argv) {
  if (!PauseRun()) return RunPausesOnX(argc, argv);
  const BenchProgram program(argc, argv);
  {
    QProcess reg;
    reg.setStandardOutputFile(QProcess::nullDevice());
    reg.start(QStringLiteral(VELMIRA_REGISTER), {QStringLiteral(VELMIRA_LIBRARY)});
    if (!reg.waitForFinished(60000) || reg.exitStatus() != QProcess::NormalExit || reg.exitCode() != 0) {
      std::fprintf(stderr, "cannot register the control library\n");
      return 1;
    }
  }
  QTemporaryDir work;
  const QString dir = work.path() + "/";
  {
    QFile f(dir + "photo.jpg");
    if (!f.open(QIODevice::WriteOnly) || f.write(MakeCameraJpeg(200, 16320, 12240)) <= 0) return 1;
  }
  SelectedFiles = QVector<SelectedFile>(1);
  SelectedFiles.push_back({QStringLiteral("photo.jpg"), 0});
  CurrentDirectory = dir;
  const std::pair<const char*, const char*> values[] = {
      {"Print Width", "6"},        {"Print Height", "4"},        {"Spacing", ".25"},
      {"Duplicates", "1"},         {"Fill to Margins", "0"},     {"Maximize Prints Per Page", "0"},
      {"One Print Per Page", "1"}, {"Center", "1"},              {"Rotate Image For Best Fit", "0"},
      {"Show Filename", "0"},      {"Device", ""},               {"Orientation", "0"},
      {"Paper Size", "1"},         {"Print Quality", "-4"},      {"Color Mode", "2"},
      {"Copies", "1"},             {"Margin Left", "720"},       {"Margin Right", "720"},
      {"Margin Top", "720"},       {"Margin Bottom", "720"},
  };
  for (const auto& [name, text] : values) SetRegistry("Print Images", name, QString(text));
  const QString pdf = dir + "print.pdf";
  PrintingUi answers(pdf);
  ui::SetUi(&answers);
  QWidget main;
  MainForm = &main;
  frmPrintImages::Entry();
  frmPrintImages* w = frmPrintImages::Form();
  if (!w) {
    std::fprintf(stderr, "the print window did not open\n");
    return 1;
  }
  double pause = 0;
  {
    BusyCores busy(Cores());
    for (int run = 0; run < kRuns; ++run) {
      QFile::remove(pdf);
      pause = std::max(pause, LongestPauseMs([&] { w->mnuPrint_Click(); }));
      if (!QFileInfo::exists(pdf) || answers.messages != 0) {
        std::fprintf(stderr, "the print did not write its PDF without a question\n");
        return 1;
      }
    }
  }
  ReportPause("print 200MP to PDF", QStringLiteral("longest of %1, a busy loop per core").arg(kRuns), pause,
              kPauseBudgetMs);
  delete w;
  MainForm = nullptr;
  ui::SetUi(nullptr);
  return 0;
}
