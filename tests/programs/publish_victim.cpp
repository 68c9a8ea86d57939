// Publishes every "*.jpg" of a folder the way the publish window does, with "Create Web Pages"
// ticked and every question answered Yes or OK, for the test that kills it (SIGKILL) at random
// points and then checks that no file was lost or left half written.
//
//   publish_victim <source dir> <destination dir> <size> <title>
//
// It prints "go" when the run starts and "done <milliseconds>" when it has finished.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <cstdio>

#include "platform/ui/Application.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiService.h"
#include "publish/frmPublish.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"

namespace {

class Answering : public ui::UiService {
 public:
  ui::Answer Message(const ui::MessageRequest& r) override {
    return r.buttons == ui::Buttons::YesNo || r.buttons == ui::Buttons::YesNoCancel ? ui::Answer::Yes : ui::Answer::OK;
  }
  QString Input(const ui::InputRequest&, bool* ok) override {
    *ok = false;
    return QString();
  }
  QString Folder(const ui::FolderRequest&) override { return QString(); }
  QStringList File(const ui::FileRequest&) override { return {}; }
  void Beep() override {}
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ui::Application app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 5) {
    std::fprintf(stderr, "usage: %s <source dir> <destination dir> <size> <title>\n", argv[0]);
    return 2;
  }
  Answering answers;
  ui::SetUi(&answers);
  QWidget mainWindow;
  MainForm = &mainWindow;
  CurrentDirectory = QDir(args[1]).absolutePath() + '/';
  SelectedFiles = {SelectedFile{}};
  for (const QString& n : QDir(CurrentDirectory).entryList({"*.jpg"}, QDir::Files, QDir::Name))
    SelectedFiles.push_back(SelectedFile{n, int16_t(SelectedFiles.size())});
  modRegistry::SetRegistry("General", "Confirm Publish", false);
  frmPublish::Entry();
  frmPublish* f = frmPublish::Form();
  if (!f) return 3;
  f->SetDestinationText(args[2]);
  f->sldSize->SetValue(args[3].toInt());
  f->txtIndexPageTitle->setText(args[4]);
  f->chkCreateWebPages->setChecked(true);
  QElapsedTimer timer;
  std::printf("go\n");
  std::fflush(stdout);
  timer.start();
  const bool ok = f->Publish();
  std::printf("done %lld\n", static_cast<long long>(timer.elapsed()));
  std::fflush(stdout);
  frmPublish::Unload();
  MainForm = nullptr;
  ui::SetUi(nullptr);
  return ok ? 0 : 1;
}
