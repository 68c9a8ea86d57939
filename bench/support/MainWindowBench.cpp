/*
 * Drives the program's main window for a benchmark: settings go to a folder of the bench's own,
 * the window opens on a directory, its files are selected and their thumbnails are loaded against
 * the clock. The environment must be set before the application object exists, as Qt reads it
 * then, and BenchProgram's constructor keeps that order. The window, the current directory and the
 * thumbnail count are shared globals, so successive runs work on one window until it is unloaded.
 */
#include "support/MainWindowBench.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTimer>
#include <QVector>
#include <chrono>
#include <cstdio>

#include "browser/frmLumora.h"
#include "browser/modViews.h"
#include "platform/ui/SliceDeleter.h"
#include "shell/clsTooltip.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "shell/modStartup.h"

namespace imaging_bench {

void PrepareEnvironment(const QString& config) {
  // A platform already chosen in the environment is kept, so a bench can also run on a real
  // screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config + "/config"));
  qputenv("XDG_DATA_HOME", QFile::encodeName(config + "/data"));
}

void PrepareProgram(const QString& config) {
  SetAppPathForTesting(config + "/");
  frmLumora::SetEndProgram([] {});
  modRegistry::SetRegistry("Registration", "Version", 9);
}

BenchProgram::BenchProgram(int& argc, char** argv) {
  PrepareEnvironment(config_.path());
  app_ = std::make_unique<ui::Application>(argc, argv);
  PrepareProgram(config_.path());
}

frmLumora* OpenWindow(const QString& dir) {
  frmLumora* f = frmLumora::Form();
  // An empty toolbar marks a window not yet set up; later calls skip this and only change the
  // directory.
  if (f->tolTop->Count() == 0) {
    modStartup::SetToolBar();
    modStartup::SetImgX();
    if (!SharedTooltip) SharedTooltip = new clsTooltip;
    modViews::SetMainStatus();
    f->resize(1400, 900);
    f->show();
  }
  CurrentDirectory = dir;
  modViews::RefreshDirectory(true, false);
  f->Form_Activate();
  QCoreApplication::processEvents();
  return f;
}

void SelectAll(frmLumora* f) {
  // Selecting is the user's own step before the grid (Ctrl+A in the list), not the grid's.
  if (f->lstFiles->SelCount() == f->lstFiles->ListCount()) return;
  QVector<int> all(f->lstFiles->ListCount());
  for (int i = 0; i < all.size(); ++i) all[i] = i;
  f->lstFiles->SelectIndexes(all);
}

void RunEventsUntilViewsLetGoAreGone() {
  while (ui::ObjectsWaitingToGo() > 0) QCoreApplication::processEvents();
}

double GridRun(frmLumora* f) {
  SelectAll(f);
  // The clock starts after the selection and stops once the views let go are gone, so their
  // deletion counts as part of the run.
  const auto t = std::chrono::steady_clock::now();
  modViews::LoadJPGs(true, true);
  RunEventsUntilViewsLetGoAreGone();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
  // A run with thumbnails missing did less work, so its time is thrown away.
  if (ThumbnailCount != f->lstFiles->ListCount()) {
    std::fprintf(stderr, "only %d thumbnails\n", ThumbnailCount);
    return -1;
  }
  return s;
}

void UnloadWindow() {
  ui::DeleteWaitingObjectsNow();
  if (frmLumora::Loaded()) frmLumora::Unload();
  // Objects given to deleteLater are not freed by plain event processing outside a running event
  // loop, so their deletion is forced here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

frmLumora* OpenWindowOnPhoto(const QString& dir, const QByteArray& jpeg) {
  {
    // The file name is appended directly, so dir must end in a slash. The inner scope closes the
    // file, which puts all its bytes in place before the window reads the folder.
    QFile f(dir + "photo.jpg");
    if (!f.open(QIODevice::WriteOnly) || f.write(jpeg) != jpeg.size()) return nullptr;
  }
  modRegistry::SetRegistry("Save", "Confirm", 0);
  modRegistry::SetRegistry("Save", "Exit Confirm", 0);
  frmLumora* f = OpenWindow(dir);
  SelectAll(f);
  bool out = true;
  modViews::LoadJPGs(true, out);
  QCoreApplication::processEvents();
  return f;
}

void RunEventsUntil(const std::function<bool()>& done) {
  QTimer look;
  // The timer wakes the blocking wait every 5 ms, so done is asked again even when its condition
  // changes without an event. There is no time limit.
  look.start(5);
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace imaging_bench
