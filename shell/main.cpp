#include <QApplication>

#include "shell/modStartup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("Lumora");
  app.setOrganizationName("Torvane Consulting");
  QStringList args = app.arguments();
  args.removeFirst();
  modStartup::Main(modStartup::JoinArguments(args));
  if (QApplication::topLevelWidgets().isEmpty()) return 0;
  return app.exec();
}
