#pragma once
// The component registry: where a control library enters its classes and its type library,
// and where a container finds the library of a class by its class identifier. It lives in hive
// 0 of the registry store (platform/registry), under the keys a control library has always
// used: "<class identifier>\CLSID", "CLSID\{class ID}\InprocServer32" and so on.

#include <QString>
#include <QUuid>

#include "platform/component/Com.h"
#include "platform/component/TypeInfo.h"

namespace component {

// "{E95D4E81-DDB1-4035-892C-2DAE7A1A37EC}": the registry's spelling of a GUID.
QString GuidText(const QUuid& guid);

// Enters every class of the library and its type library for the library file at libraryPath
// (an absolute path). S_OK, or SELFREG_E_CLASS when the store cannot be written.
HRESULT RegisterServer(const TypeLibrary& lib, const QString& libraryPath);

// Removes what RegisterServer entered, but only the entries that point at libraryPath: a class
// or type library registered for another file is left alone and the result says so
// (SELFREG_E_CLASS, SELFREG_E_TYPELIB). Nothing registered at all is S_OK.
HRESULT UnregisterServer(const TypeLibrary& lib, const QString& libraryPath);

struct ClassEntry {
  QUuid clsid;
  QString library;         // as registered
  QString threadingModel;
};

// Finds a class by its class identifier ("Velmira.MaskedTextBox"). False with a reason when it
// is not registered or its entries are unusable.
bool LookupClass(const QString& progId, ClassEntry* entry, QString* why);

}  // namespace component
