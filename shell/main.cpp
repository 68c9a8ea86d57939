#include <QApplication>

#include "browser/frmLumora.h"
#include "shell/modStartup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("Lumora");
  app.setOrganizationName("Torvane Consulting");
  QStringList args = app.arguments();
  args.removeFirst();
  modStartup::Main(modStartup::JoinArguments(args));
  // From here the main window's events drive the program; its unload ends it.
  if (!frmLumora::Loaded() || !frmLumora::Loaded()->isVisible()) return 0;
  return app.exec();
}
