#include "platform/component/TrustedLoader.h"

#include <QFileInfo>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/component/ComponentRegistry.h"
#include "platform/component/ElfExports.h"
#include "platform/os/FileName.h"

namespace component {

namespace {

bool TrustedOwner(uid_t uid) { return uid == 0 || uid == geteuid(); }

std::string Parent(const std::string& path) {
  const size_t cut = path.find_last_of('/');
  return cut == 0 || cut == std::string::npos ? std::string("/") : path.substr(0, cut);
}

}  // namespace

bool IsTrustedLibrary(const QString& path, QString* real, QString* why) {
  auto fail = [why](const QString& reason) {
    if (why) *why = reason;
    return false;
  };
  if (path.isEmpty() || !path.startsWith('/')) return fail(path + " is not an absolute path");
  char* resolved = ::realpath(os::PathBytes(path).constData(), nullptr);
  if (!resolved) return fail(path + " was not found");
  const std::string file(resolved);
  std::free(resolved);
  const QString fileText = os::PathText(file.c_str());

  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return fail(fileText + " is not a library file");
  if (!TrustedOwner(st.st_uid)) return fail(fileText + " is not owned by root or the user");
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return fail(fileText + " is writable by others");

  // The folder holding the file must be private to root and the user; so must every folder
  // above it, except that a folder with the sticky bit owned by root (such as /tmp) is
  // accepted above it, since nobody else can replace what the user keeps there.
  std::string dir = Parent(file);
  for (bool holding = true;; holding = false) {
    const QString dirText = os::PathText(dir.c_str());
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(dirText + " is not a folder");
    if (!TrustedOwner(st.st_uid)) return fail("folder " + dirText + " is not owned by root or the user");
    const bool othersWrite = st.st_mode & (S_IWGRP | S_IWOTH);
    const bool stickyRoot = (st.st_mode & S_ISVTX) && st.st_uid == 0;
    if (othersWrite && (holding || !stickyRoot)) return fail("folder " + dirText + " is writable by others");
    if (dir == "/") break;
    dir = Parent(dir);
  }
  if (real) *real = fileText;
  return true;
}

const Server* LoadServer(const QString& path, QString* why) {
  QString real;
  if (!IsTrustedLibrary(path, &real, why)) return nullptr;
  // Loaded libraries stay loaded: their code may be referenced by objects anywhere.
  static std::map<QString, std::unique_ptr<Server>> loaded;
  auto it = loaded.find(real);
  if (it != loaded.end()) return it->second.get();

  // Loading runs the library's constructors: a file that does not export a control's entry
  // point is refused from its symbol table, before anything of it runs.
  std::set<std::string> exports;
  QString elfWhy;
  if (!ReadLibraryExports(os::PathBytes(real), &exports, &elfWhy)) {
    if (why) *why = real + " " + elfWhy;
    return nullptr;
  }
  if (!exports.count("DllGetClassObject")) {
    if (why) *why = real + " is not a control library";
    return nullptr;
  }

  void* handle = ::dlopen(os::PathBytes(real).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (why) *why = real + " could not be loaded: " + QString::fromLocal8Bit(::dlerror());
    return nullptr;
  }
  auto server = std::make_unique<Server>();
  server->path = real;
  server->getClassObject = reinterpret_cast<DllGetClassObjectFn>(::dlsym(handle, "DllGetClassObject"));
  server->canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(handle, "DllCanUnloadNow"));
  server->registerServer = reinterpret_cast<DllRegisterServerFn>(::dlsym(handle, "DllRegisterServer"));
  server->unregisterServer = reinterpret_cast<DllUnregisterServerFn>(::dlsym(handle, "DllUnregisterServer"));
  if (!server->getClassObject) {
    if (why) *why = real + " is not a control library";
    return nullptr;
  }
  return loaded.emplace(real, std::move(server)).first->second.get();
}

bool RegisterIfMissing(const QString& progId, const QString& path, QString* why) {
  try {
    ClassEntry entry;
    if (LookupClass(progId, &entry, why) && QFileInfo::exists(entry.library)) return true;
    if (!QFileInfo::exists(path)) {
      if (why) *why = path + " does not exist";
      return false;
    }
    const Server* server = LoadServer(path, why);
    if (!server) return false;
    if (!server->registerServer || Failed(server->registerServer())) {
      if (why) *why = "DllRegisterServer in " + server->path + " failed";
      return false;
    }
    return LookupClass(progId, &entry, why);
  } catch (const std::exception& e) {
    // A settings store that cannot be read or written: the class stays as it was.
    if (why) *why = QString::fromLocal8Bit(e.what());
    return false;
  }
}

}  // namespace component
