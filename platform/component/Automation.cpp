#include "platform/component/Automation.h"

#include "platform/component/ComponentRegistry.h"
#include "platform/component/TrustedLoader.h"

namespace component {

AutomationException::AutomationException(int number, const QString& description)
    : number_(number), description_(description), utf8_(description.toStdString()) {}

QString AutomationDescription(int number) {
  switch (number) {
    case 6: return QStringLiteral("Overflow");
    case 13: return QStringLiteral("Type mismatch");
    case errCannotCreateObject: return QStringLiteral("ActiveX component can't create object");
    case errObjectDoesNotSupport: return QStringLiteral("Object doesn't support this property or method");
    case errAutomation: return QStringLiteral("Automation error");
    case errWrongArguments: return QStringLiteral("Wrong number of arguments or invalid property assignment");
    default: return QStringLiteral("Application-defined or object-defined error");
  }
}

void ThrowInvokeFailure(HRESULT hr, const ExcepInfo& excep) {
  int number = errAutomation;
  switch (hr) {
    case DISP_E_EXCEPTION:
      if (excep.number != 0)
        throw AutomationException(excep.number,
                                  excep.description.isEmpty() ? AutomationDescription(excep.number) : excep.description);
      break;
    case DISP_E_MEMBERNOTFOUND:
    case DISP_E_UNKNOWNNAME: number = errObjectDoesNotSupport; break;
    case DISP_E_TYPEMISMATCH: number = 13; break;
    case DISP_E_BADPARAMCOUNT:
    case DISP_E_PARAMNOTOPTIONAL: number = errWrongArguments; break;
    default: break;
  }
  throw AutomationException(number, AutomationDescription(number));
}

ComPtr<IUnknown> CreateObject(const QString& progId, QUuid* clsid) {
  auto fail = [&progId](const QString& why) -> ComPtr<IUnknown> {
    throw AutomationException(errCannotCreateObject,
                              AutomationDescription(errCannotCreateObject) + ": " + (why.isEmpty() ? progId : why));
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
  if (clsid) *clsid = entry.clsid;
  return object;
}

}  // namespace component
