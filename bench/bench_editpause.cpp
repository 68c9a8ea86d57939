// What a photographer waits for around a 48-megapixel photograph, with the main window and its
// view in the process: the longest the user-interface thread goes without letting events run
// while the editor opens on the photograph (the main window's Edit command), while it saves an
// edit of it (the damage check, the encoding and the read-back of the written file), while an
// edit past the undo history's memory budget sends an older step to disk, while an undo takes
// back a step from disk (a second after the undo before it, as a user looks at each), while it
// crops most of the photograph away (the kept rows, the history's step and the view's reduced
// copy of the result), and while
// the quick view a batch tool's list opens for a clicked file shows it. Each is the longest of
// three runs made while another process per core keeps every core busy, beside the pause a user
// notices. (The "save 12MP" line of bench_edit times the encoder alone.)
//
// The lines are pause lines: the program runs itself again on a private X server, where the
// windows really paint, and measures there.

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
#include "platform/ui/Application.h"
#include "platform/ui/Toolbar.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "support/AnsweringUi.h"
#include "support/ImagingBenchSupport.h"
#include "support/MainWindowBench.h"
#include "support/UiPause.h"
#include "viewedit/frmEdit.h"
#include "viewedit/frmQuickView.h"

using namespace imaging_bench;

namespace {

constexpr int kRuns = 3;
constexpr double kPauseBudgetMs = 50;

}  // namespace

int main(int argc, char** argv) {
  if (!PauseRun()) return RunPausesOnX(argc, argv);
  const BenchProgram program(argc, argv);
  AnsweringUi answers;
  ui::SetUi(&answers);

  QTemporaryDir work;
  const QString dir = work.path() + "/";
  const QString path = dir + "photo.jpg";
  // The main window on the folder, its one photograph selected and shown in its view.
  frmLumora* f = OpenWindowOnPhoto(dir, MakeCameraJpeg(48, 8000, 6000));
  if (!f) return 1;

  // The window a batch tool's list is, which the quick view is modal over.
  QWidget caller;
  caller.resize(800, 600);
  caller.show();
  QTimer closeQuickView;
  QObject::connect(&closeQuickView, &QTimer::timeout, [] {
    if (frmQuickView* q = frmQuickView::Form(); q && q->isVisible()) q->close();
  });

  double open = 0, save = 0, spill = 0, undo = 0, crop = 0, quick = 0;
  {
    BusyCores busy(Cores());
    for (int run = 0; run < kRuns; ++run) {
      QCoreApplication::processEvents();
      open = std::max(open, LongestPauseMs([&] { f->mnuEdit_Click(); }));
      frmEdit* editor = frmEdit::Form();
      if (!editor || editor->ImgXEdit->IsEmpty()) {
        std::fprintf(stderr, "the editor did not open with the photograph\n");
        return 1;
      }
      RunEventsUntil([&] { return editor->bActivated; });
      editor->tolTop_ButtonClick(editor->tolTop->Button("Gamma Up"));
      save = std::max(save, LongestPauseMs([&] { editor->tolTop_ButtonClick(editor->tolTop->Button("Save")); }));
      if (editor->tolTop->Button("Save")->Enabled()) {
        std::fprintf(stderr, "the editor did not save\n");
        return 1;
      }
      // Edits until two of them have each sent the oldest step in memory to disk (at 192 MB a
      // step, the sixth and the seventh under the default budget of 1 GB).
      const imaging::ImageObject& picture = editor->ImgXEdit->CurrentImage();
      for (int edit = 0, sent = 0; sent < 2; ++edit) {
        if (edit == 20) {
          std::fprintf(stderr, "no edit sent a step of the undo history to disk\n");
          return 1;
        }
        const int before = picture.UndoStepsOnDisk();
        const double pause = LongestPauseMs(
            [&] { editor->tolTop_ButtonClick(editor->tolTop->Button(edit % 2 ? "Gamma Up" : "Gamma Down")); });
        if (picture.UndoStepsOnDisk() > before) {
          spill = std::max(spill, pause);
          ++sent;
        }
      }
      // Back through the history, a second between two undos.
      while (picture.UndoCount() > 0) {
        const bool fromDisk = picture.UndoCount() <= picture.UndoStepsOnDisk();
        const double pause = LongestPauseMs([&] { editor->tolTop_ButtonClick(editor->tolTop->Button("Undo")); });
        if (fromDisk) undo = std::max(undo, pause);
        QElapsedTimer looking;
        looking.start();
        RunEventsUntil([&] { return looking.elapsed() >= 1000; });
      }
      // A crop of the photograph as loaded, as a user keeps most of a frame.
      editor->ImgXEdit->SetSelection(400, 300, 7200, 5400);
      editor->ImgXEdit->SetSelectionVisible(true);
      crop = std::max(crop, LongestPauseMs([&] { editor->tolTop_ButtonClick(editor->tolTop->Button("Crop")); }));
      if (editor->ImgXEdit->ImageInfo().ImageWidth() != 7200) {
        std::fprintf(stderr, "the editor did not crop\n");
        return 1;
      }
      frmEdit::Unload();
      RunEventsUntil([] { return frmEdit::Form() == nullptr; });
      QCoreApplication::processEvents();

      CurrentDirectory = dir;
      closeQuickView.start(0);
      quick = std::max(quick, LongestPauseMs([&] { frmQuickView::Entry(path, &caller); }));
      closeQuickView.stop();
    }
  }
  const QString how = QStringLiteral("longest of %1, a busy loop per core").arg(kRuns);
  ReportPause("editor open 48MP", how, open, kPauseBudgetMs);
  ReportPause("editor save 48MP", how, save, kPauseBudgetMs);
  ReportPause("editor edit sending undo to disk 48MP", how, spill, kPauseBudgetMs);
  ReportPause("editor undo from disk 48MP", how, undo, kPauseBudgetMs);
  ReportPause("editor crop 48MP", how, crop, kPauseBudgetMs);
  ReportPause("quick view 48MP", how, quick, kPauseBudgetMs);
  UnloadWindow();
  return 0;
}
