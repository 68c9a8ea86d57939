// The second running copy of the program for the settings-store test: writes the values "o0" ..
// "o199" (0 .. 199) into the "Main" section of the store under the configuration folder it is
// given, while the test writes its own values into the same section.
//
//   registry_writer <config folder>
//
// Exits 0 when every write went through without a warning or an error report; otherwise it
// prints them and exits 1.

#include <QCoreApplication>
#include <cstdio>

#include "Fakes.h"
#include "platform/registry/Reg.h"
#include "shell/modRegistry.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <config folder>\n", argv[0]);
    return 2;
  }
  qputenv("XDG_CONFIG_HOME", argv[1]);
  registry::CloseAll();
  // Warnings and error reports are recorded, never shown.
  testing_support::ScriptedUi ui;
  testing_support::ErrorRecorder errors;
  for (int i = 0; i < 200; ++i) SetRegistry("Main", QString("o%1").arg(i), i);
  const QStringList complaints = ui.MessageTexts() + errors.reports;
  if (!complaints.isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(complaints.join('\n')));
    return 1;
  }
  return 0;
}
