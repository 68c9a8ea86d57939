// The library's four entry points: the class object of MaskedTextBox, whether the library may
// be unloaded, and the registration of its class and type library in the component registry.
// They are the only symbols the library exports.

#include <dlfcn.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <atomic>

#include "maskedit/control/MaskedTextBox.h"
#include "maskedit/control/Server.h"
#include "maskedit/control/TypeLibrary.h"
#include "platform/component/ComponentRegistry.h"
#include "platform/registry/Reg.h"

#define VELMIRA_EXPORT extern "C" __attribute__((visibility("default")))

VELMIRA_EXPORT component::HRESULT DllGetClassObject(const QUuid* clsid, const QUuid* iid, void** object);
VELMIRA_EXPORT component::HRESULT DllCanUnloadNow();
VELMIRA_EXPORT component::HRESULT DllRegisterServer();
VELMIRA_EXPORT component::HRESULT DllUnregisterServer();

namespace velmira {

namespace {

std::atomic<int> liveObjects{0};
std::atomic<int> serverLocks{0};

// The class object: it makes instances, and offers the type library without one.
class ClassFactory final : public component::IClassFactory, public component::ITypeLibProvider {
 public:
  component::HRESULT QueryInterface(const QUuid& iid, void** object) override {
    if (!object) return component::E_POINTER;
    if (iid == component::IID_IUnknown || iid == component::IID_IClassFactory) {
      *object = static_cast<component::IClassFactory*>(this);
    } else if (iid == component::IID_ITypeLibProvider) {
      *object = static_cast<component::ITypeLibProvider*>(this);
    } else {
      *object = nullptr;
      return component::E_NOINTERFACE;
    }
    AddRef();
    return component::S_OK;
  }
  // One class object for the library's life: its references count towards nothing.
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }

  component::HRESULT CreateInstance(component::IUnknown* outer, const QUuid& iid, void** object) override {
    if (!object) return component::E_POINTER;
    *object = nullptr;
    if (outer) return component::CLASS_E_NOAGGREGATION;
    // A windowed control lives on the user-interface thread of a widget application.
    QCoreApplication* app = QCoreApplication::instance();
    if (!qobject_cast<QApplication*>(app) || QThread::currentThread() != app->thread()) return component::E_UNEXPECTED;
    try {
      auto* box = new MaskedTextBox;
      const component::HRESULT hr = box->QueryInterface(iid, object);
      box->Release();
      return hr;
    } catch (...) {
      return component::E_FAIL;
    }
  }
  component::HRESULT LockServer(bool lock) override {
    serverLocks += lock ? 1 : -1;
    return component::S_OK;
  }

  const component::TypeLibrary* GetTypeLibrary() override { return &TypeLib(); }
};

ClassFactory classFactory;

// This library's own file, as it was loaded (found by an address that only this library has).
QString LibraryPath() {
  Dl_info info{};
  if (!dladdr(static_cast<const void*>(&classFactory), &info) || !info.dli_fname) return QString();
  const QFileInfo file(QFile::decodeName(info.dli_fname));
  const QString canonical = file.canonicalFilePath();
  return canonical.isEmpty() ? file.absoluteFilePath() : canonical;
}

}  // namespace

void ServerObjectCreated() { ++liveObjects; }
void ServerObjectDestroyed() { --liveObjects; }

}  // namespace velmira

component::HRESULT DllGetClassObject(const QUuid* clsid, const QUuid* iid, void** object) {
  if (!clsid || !iid || !object) return component::E_POINTER;
  *object = nullptr;
  if (*clsid != velmira::CLSID_MaskedTextBox) return component::CLASS_E_CLASSNOTAVAILABLE;
  return velmira::classFactory.QueryInterface(*iid, object);
}

component::HRESULT DllCanUnloadNow() {
  return velmira::liveObjects == 0 && velmira::serverLocks == 0 ? component::S_OK : component::S_FALSE;
}

component::HRESULT DllRegisterServer() {
  try {
    const QString path = velmira::LibraryPath();
    if (path.isEmpty()) return component::SELFREG_E_CLASS;
    const component::HRESULT hr = component::RegisterServer(velmira::TypeLib(), path);
    // The registry is opened for this call only.
    registry::CloseAll();
    return hr;
  } catch (...) {
    registry::CloseAll();
    return component::SELFREG_E_CLASS;
  }
}

component::HRESULT DllUnregisterServer() {
  try {
    const QString path = velmira::LibraryPath();
    if (path.isEmpty()) return component::SELFREG_E_CLASS;
    const component::HRESULT hr = component::UnregisterServer(velmira::TypeLib(), path);
    registry::CloseAll();
    return hr;
  } catch (...) {
    registry::CloseAll();
    return component::SELFREG_E_CLASS;
  }
}
