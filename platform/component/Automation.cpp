/*
 * Turns late-bound component calls into the program's runtime errors. CreateObject goes from class
 * identifier through the registry to a loaded library, its class factory and an instance, and
 * throws one error number for a failure at any of these steps. ThrowInvokeFailure maps the result
 * of a failed dispatch call.
 */
#include "platform/component/Automation.h"

#include "platform/component/ComponentRegistry.h"
#include "platform/component/TrustedLoader.h"

namespace component {

void ThrowInvokeFailure(HRESULT hr, const ExcepInfo& excep) {
  // Stays in force for unlisted results and for DISP_E_EXCEPTION with number 0.
  int number = errAutomation;
  switch (hr) {
    case DISP_E_EXCEPTION:
      // A member's own error; an empty description takes the number's standard one.
      if (excep.number != 0) throw RuntimeError(excep.number, excep.description);
      break;
    case DISP_E_MEMBERNOTFOUND:
    case DISP_E_UNKNOWNNAME: number = errObjectDoesNotSupport; break;
    case DISP_E_TYPEMISMATCH: number = errTypeMismatch; break;
    case DISP_E_BADPARAMCOUNT:
    case DISP_E_PARAMNOTOPTIONAL: number = errWrongArguments; break;
    default: break;
  }
  throw RuntimeError(number);
}

ComPtr<IUnknown> CreateObject(const QString& progId, QUuid* clsid) {
  // Never returns; the ComPtr return type only lets callers write "return fail(...)". An empty
  // reason falls back to progId.
  auto fail = [&progId](const QString& why) -> ComPtr<IUnknown> {
    throw RuntimeError(errCannotCreateObject, StandardErrorDescription(errCannotCreateObject) + ": " + (why.isEmpty() ? progId : why));
  };
  ClassEntry entry;
  QString why;
  if (!LookupClass(progId, &entry, &why)) return fail(why);
  const Server* server = LoadServer(entry.library, &why);
  if (!server) return fail(why);
  ComPtr<IClassFactory> factory;
  if (Failed(server->getClassObject(&entry.clsid, &IID_IClassFactory, factory.Out())) || !factory)
    return fail(progId + " is not offered by " + server->path);
  ComPtr<IUnknown> object;
  if (Failed(factory->CreateInstance(nullptr, IID_IUnknown, object.Out())) || !object)
    return fail(progId + " could not be created");
  // Written only on success, so a throw leaves the caller's value untouched.
  if (clsid) *clsid = entry.clsid;
  return object;
}

}  // namespace component
