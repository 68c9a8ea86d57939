// Renames every "*.jpg" of a folder through the rename window, as Select All, Ctrl+N and Rename
// File(s) do (mask "new_<0000>", no confirmation asked), for the test that kills it (SIGKILL) at
// random points and then checks that every file still exists exactly once.
//
//   rename_victim <dir>
//
// It prints "go" when the renaming starts and "done <milliseconds>" when it has finished. The
// settings store lies wherever XDG_CONFIG_HOME points.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>

#include "browser/frmLumora.h"
#include "browser/modViews.h"
#include "platform/ui/Application.h"
#include "platform/ui/UiService.h"
#include "rename/frmRename.h"
#include "shell/clsTooltip.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "shell/modStartup.h"

namespace {
// Every question is answered with its first button; nothing waits on a person.
class AnsweringUi : public ui::UiService {
 public:
  ui::Answer Message(const ui::MessageRequest& r) override {
    return r.buttons == ui::Buttons::YesNo || r.buttons == ui::Buttons::YesNoCancel ? ui::Answer::Yes : ui::Answer::OK;
  }
  QString Input(const ui::InputRequest&, bool* ok) override {
    if (ok) *ok = false;
    return QString();
  }
  QString Folder(const ui::FolderRequest&) override { return QString(); }
  QStringList File(const ui::FileRequest&) override { return {}; }
  void Beep() override {}
};
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ui::Application app(argc, argv);
  if (app.arguments().size() != 2) {
    std::fprintf(stderr, "usage: %s <dir>\n", argv[0]);
    return 2;
  }
  AnsweringUi answers;
  ui::SetUi(&answers);
  SetRegistry("Registration", "Version", 9);
  SetRegistry("General", "Confirm Rename", false);
  SetRegistry("Rename", "Filename Mask", "new_<0000>");

  frmLumora* f = frmLumora::Form();
  modStartup::SetToolBar();
  modStartup::SetImgX();
  SharedTooltip = new clsTooltip;
  modViews::SetMainStatus();
  f->show();
  CurrentDirectory = QDir(app.arguments()[1]).absolutePath() + '/';
  modViews::RefreshDirectory(true, false);
  f->mnuSelectAll_Click();
  f->mnuRename_Click();
  frmRename* r = frmRename::Form();
  if (!r) return 1;
  r->Form_Activate();

  QElapsedTimer timer;
  std::printf("go\n");
  std::fflush(stdout);
  timer.start();
  r->mnuRename_Click();
  std::printf("done %lld\n", static_cast<long long>(timer.elapsed()));
  std::fflush(stdout);
  return r->staStatus->Panel("Status")->Text() == "Rename complete  " ? 0 : 1;
}
