#include <QApplication>

#include "browser/frmLumora.h"
#include "platform/os/FileName.h"
#include "platform/ui/Application.h"
#include "shell/modStartup.h"

int main(int argc, char** argv) {
  ui::Application app(argc, argv);
  app.setApplicationName("Lumora");
  app.setOrganizationName("Torvane Consulting");
  // The arguments as the system gave them: a path that is not UTF-8 keeps its bytes.
  QStringList args;
  for (int i = 1; i < argc; ++i) args << os::PathText(argv[i]);
  modStartup::Main(modStartup::JoinArguments(args));
  // From here the main window's events drive the program; its unload ends it.
  if (!frmLumora::Loaded() || !frmLumora::Loaded()->isVisible()) return 0;
  return app.exec();
}
