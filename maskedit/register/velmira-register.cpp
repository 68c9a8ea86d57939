// velmira-register: enters a control library in the component registry, or removes it, the
// way an installer does: it loads the library and calls its DllRegisterServer or
// DllUnregisterServer. The library is loaded only from a trusted folder, as the program would.
//
//   velmira-register [--unregister|-u] LIBRARY

#include <QFileInfo>
#include <QString>
#include <cstdio>

#include "platform/component/TrustedLoader.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: velmira-register [--unregister|-u] LIBRARY\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false;
  QString library;
  for (int i = 1; i < argc; ++i) {
    const QString a = QString::fromLocal8Bit(argv[i]);
    if (a == "-u" || a == "--unregister") unregister = true;
    else if (a.startsWith('-') || !library.isEmpty()) return Usage();
    else library = a;
  }
  if (library.isEmpty()) return Usage();

  // The path named on the command line, made absolute: never a search through other folders.
  const QString path = QFileInfo(library).absoluteFilePath();
  QString why;
  const component::Server* server = component::LoadServer(path, &why);
  if (!server) {
    std::fprintf(stderr, "velmira-register: %s\n", qPrintable(why));
    return 1;
  }
  const auto entry = unregister ? server->unregisterServer : server->registerServer;
  const char* name = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  if (!entry) {
    std::fprintf(stderr, "velmira-register: %s has no %s\n", qPrintable(server->path), name);
    return 1;
  }
  const component::HRESULT hr = entry();
  if (component::Failed(hr)) {
    if (unregister && (hr == component::SELFREG_E_CLASS || hr == component::SELFREG_E_TYPELIB))
      std::fprintf(stderr, "velmira-register: %s: registered for another file, left as it is\n",
                   qPrintable(server->path));
    else
      std::fprintf(stderr, "velmira-register: %s in %s failed (0x%08X)\n", name, qPrintable(server->path),
                   unsigned(hr));
    return 1;
  }
  std::printf("%s %s\n", qPrintable(server->path), unregister ? "unregistered" : "registered");
  return 0;
}
