#pragma once
// Loading a control library into the process. Code is only ever loaded from an absolute path
// whose file and folders nobody but root and the user can change: never from a relative path,
// the current folder or a search path, and never from a folder that others may write to.

#include <QString>

#include "platform/component/Com.h"

namespace component {

// Whether the library file at path may be loaded. On success *real receives the file's real
// path (links resolved), the one to load; on failure *why says what is wrong.
bool IsTrustedLibrary(const QString& path, QString* real, QString* why);

struct Server {
  QString path;
  DllGetClassObjectFn getClassObject = nullptr;
  DllCanUnloadNowFn canUnloadNow = nullptr;
  DllRegisterServerFn registerServer = nullptr;
  DllUnregisterServerFn unregisterServer = nullptr;
};

// Loads the library once per process (it stays loaded) and finds its entry points. Null with
// *why when the path is not trusted, the file does not load or lacks DllGetClassObject.
const Server* LoadServer(const QString& path, QString* why);

// Registers the library at path (absolute) for this user, as velmira-register would, when the
// class progId has no usable entry yet: none at all, or one whose library file is gone. The
// library loads under the rule above. True when the class is registered afterwards; a missing
// or untrusted file registers nothing (*why says why), and the class stays as it was.
bool RegisterIfMissing(const QString& progId, const QString& path, QString* why);

}  // namespace component
