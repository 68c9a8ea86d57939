#include "support/MainWindowBench.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QVector>
#include <chrono>
#include <cstdio>

#include "browser/frmLumora.h"
#include "browser/modViews.h"
#include "shell/clsTooltip.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "shell/modStartup.h"

namespace imaging_bench {

void PrepareEnvironment(const QString& config) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config + "/config"));
  qputenv("XDG_DATA_HOME", QFile::encodeName(config + "/data"));
}

void PrepareProgram(const QString& config) {
  SetAppPathForTesting(config + "/");
  frmLumora::SetEndProgram([] {});
  modRegistry::SetRegistry("Registration", "Version", 9);
}

frmLumora* OpenWindow(const QString& dir) {
  frmLumora* f = frmLumora::Form();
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
  QVector<int> all(f->lstFiles->ListCount());
  for (int i = 0; i < all.size(); ++i) all[i] = i;
  f->lstFiles->SelectIndexes(all);
}

double GridRun(frmLumora* f) {
  SelectAll(f);
  const auto t = std::chrono::steady_clock::now();
  modViews::LoadJPGs(true, true);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
  // The views of the grid before are let go with deleteLater, which the program's event loop
  // carries out once the command has returned to it, after the new grid is on screen. The bench
  // has no running loop to return to: without this every run would keep the earlier runs' views
  // and their pictures alive, and each new grid would be made in fresh memory beside a growing
  // pile of hidden widgets.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (ThumbnailCount != f->lstFiles->ListCount()) {
    std::fprintf(stderr, "only %d thumbnails\n", ThumbnailCount);
    return -1;
  }
  return s;
}

void UnloadWindow() {
  if (frmLumora::Loaded()) frmLumora::Unload();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace imaging_bench
