// What a photographer sees while the editor saves an edit of a 150-megapixel photograph (the
// encoding, the write and the read-back of the written file into the view): the time the editor
// is not usable (its toolbar greyed or the window disabled) with no progress window on screen,
// beside a budget of a command's answer. The whole save's length is given beside it.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "browser/frmLumora.h"
#include "browser/modViews.h"
#include "platform/imaging/ImageView.h"
#include "platform/ui/Toolbar.h"
#include "shell/frmProgress.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "support/AnsweringUi.h"
#include "support/ImagingBenchSupport.h"
#include "support/MainWindowBench.h"
#include "viewedit/frmEdit.h"

using namespace imaging_bench;

namespace {

constexpr int kRuns = 2;


}  // namespace

int main(int argc, char** argv) {
  const BenchProgram program(argc, argv);
  AnsweringUi answers;
  ui::SetUi(&answers);

  QTemporaryDir work;
  frmLumora* f = OpenWindowOnPhoto(work.path() + "/", MakeCameraJpeg(150, 15000, 10000));
  if (!f) return 1;

  double worstBlind = 0, worstSave = 0;
  for (int run = 0; run < kRuns; ++run) {
    f->mnuEdit_Click();
    frmEdit* editor = frmEdit::Form();
    if (!editor || editor->ImgXEdit->IsEmpty()) {
      std::fprintf(stderr, "the editor did not open with the photograph\n");
      return 1;
    }
    RunEventsUntil([&] { return editor->bActivated; });
    editor->tolTop_ButtonClick(editor->tolTop->Button("Gamma Up"));
    // Every few milliseconds of the save: is the editor unusable with nothing on screen to say so?
    QElapsedTimer clock, since;
    double blind = 0;
    bool wasBlind = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
      const bool greyed = !editor->tolTop->isEnabled() || !editor->isEnabled();
      const bool shown = frmProgress::Form() && frmProgress::Form()->isVisible();
      const bool nowBlind = greyed && !shown;
      if (wasBlind) blind += double(since.nsecsElapsed()) / 1e9;
      since.restart();
      wasBlind = nowBlind;
    });
    clock.start();
    since.start();
    look.start(5);
    editor->tolTop_ButtonClick(editor->tolTop->Button("Save"));
    look.stop();
    const double save = double(clock.nsecsElapsed()) / 1e9;
    if (editor->tolTop->Button("Save")->Enabled()) {
      std::fprintf(stderr, "the editor did not save\n");
      return 1;
    }
    worstBlind = std::max(worstBlind, blind);
    worstSave = std::max(worstSave, save);
    std::printf("run %d: %d x %d, save %.2f s, greyed without a progress window %.2f s\n", run + 1,
                editor->ImgXEdit->ImageInfo().ImageWidth(), editor->ImgXEdit->ImageInfo().ImageHeight(), save, blind);
    frmEdit::Unload();
    RunEventsUntil([] { return frmEdit::Form() == nullptr; });
    QCoreApplication::processEvents();
  }
  ReportBudget(QStringLiteral("editor save 150MP, greyed without progress (save %1 s)").arg(worstSave, 0, 'f', 2),
               worstBlind, kAnswerBudget);
  UnloadWindow();
  return 0;
}
