// The editor's settings dialog: the time from the Settings command to the dialog shown, with both
// masked edits created through the component system and every control filled from the store;
// the first opening in a process (the control library loaded then) and the later ones. No
// outside tool does this job, so the line is a figure to watch, without a ratio.

#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/registry/Reg.h"
#include "platform/ui/Application.h"
#include "viewedit/frmEditSettings.h"

#if !defined(VELMIRA_LIBRARY) || !defined(VELMIRA_REGISTER)
#error "the bench needs the paths of the built Velmira library and its registration command"
#endif

namespace {

// Opens the dialog as the editor does and returns the seconds until it is up; closes it then.
double OpenOnce() {
  const auto start = std::chrono::steady_clock::now();
  double shown = -1;
  QTimer::singleShot(0, [&] {
    shown = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (frmEditSettings* f = frmEditSettings::Form()) f->cmdCancel_Click();
  });
  frmEditSettings::Entry(nullptr);
  return shown;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir dir;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
  qputenv("LUMORA_COMPONENT_REGISTRY", QFile::encodeName(dir.path() + "/components.sqlite"));
  ui::Application app(argc, argv);  // the program's own application object, as it runs
  registry::CloseAll();

  // Registered by the installer's command in a process of its own, so that the first opening
  // here is the one that loads the library, as in the program.
  QProcess reg;
  reg.setStandardOutputFile(QProcess::nullDevice());
  reg.start(QStringLiteral(VELMIRA_REGISTER), {QStringLiteral(VELMIRA_LIBRARY)});
  if (!reg.waitForFinished(60000) || reg.exitStatus() != QProcess::NormalExit || reg.exitCode() != 0) {
    std::fprintf(stderr, "cannot register the control library\n");
    return 1;
  }

  const double first = OpenOnce();
  std::vector<double> later;
  for (int i = 0; i < 20; ++i) later.push_back(OpenOnce());
  std::nth_element(later.begin(), later.begin() + later.size() / 2, later.end());
  std::printf("edit settings dialog shown: ours first %.1f ms, later %.1f ms (median of %zu), no outside tool, no ratio\n",
              first * 1e3, later[later.size() / 2] * 1e3, later.size());
  return 0;
}
