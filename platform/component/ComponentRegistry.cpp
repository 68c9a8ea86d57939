/*
 * Keeps the registry entries of control libraries and finds a class's library through them.
 * Registration and removal build their lists with the same functions, ClassEntries and
 * TypeLibEntries, so an entry added there is both written and removed. Write creates the keys and
 * values in list order; Remove deletes the values and then prunes emptied keys from the deepest
 * up. UnregisterServer first checks which file the stored paths name, and LookupClass follows
 * class identifier to class ID to library path.
 */
#include "platform/component/ComponentRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

#include "platform/registry/Reg.h"

namespace component {

namespace {

// One value the registration writes; a key-only entry has no value name and no data.
struct Entry {
  QString key;
  QString name;
  QString data;
  // Only the key's presence matters: Write creates it without a value, and Remove has no value to
  // delete but still prunes the key.
  bool keyOnly = false;
};

// Each access starts from a fresh Reg, so no value name, data or result code carries over from the
// one before.
registry::Reg Components() {
  registry::Reg r;
  r.hkey = registry::HiveComponents;
  return r;
}

// found tells a missing value from one stored as empty text.
QString Read(const QString& key, const QString& name, bool* found = nullptr) {
  registry::Reg r = Components();
  r.keypath = key;
  r.valuename = name;
  QString v = r.readvalue();
  if (found) *found = r.resultcode == registry::ResultSuccess;
  return v;
}

// The minor number is written in hexadecimal: major 1, minor 10 gives "1.a". The text is part of
// the type library's key, so changing the format would keep UnregisterServer from finding earlier
// registrations.
QString VersionText(const TypeLibrary& lib) {
  return QString::number(lib.majorVersion) + '.' + QString::number(lib.minorVersion, 16);
}

QString TypeLibKey(const TypeLibrary& lib) { return "TypeLib\\" + GuidText(lib.guid) + '\\' + VersionText(lib); }
QString TypeLibPathKey(const TypeLibrary& lib) { return TypeLibKey(lib) + "\\0\\linux64"; }
QString ClassKey(const CoClassDesc& c) { return "CLSID\\" + GuidText(c.clsid); }
QString ServerKey(const CoClassDesc& c) { return ClassKey(c) + "\\InprocServer32"; }

std::vector<Entry> ClassEntries(const TypeLibrary& lib, const CoClassDesc& c, const QString& path) {
  const QString key = ClassKey(c);
  const QString progId = QString::fromUtf8(c.progId);
  std::vector<Entry> e = {
      {progId, "", QString::fromUtf8(c.name)},
      {progId + "\\CLSID", "", GuidText(c.clsid)},
      {key, "", progId},
      {key + "\\ProgID", "", progId},
      {ServerKey(c), "", path},
      {ServerKey(c), "ThreadingModel", QString::fromUtf8(c.threadingModel)},
  };
  if (c.flags & TYPEFLAG_FCONTROL) e.push_back({key + "\\Control", "", "", true});
  e.push_back({key + "\\MiscStatus", "", "0"});
  e.push_back({key + "\\MiscStatus\\1", "", QString::number(c.miscStatus)});
  // A bitmap number of 0 means no entry. Otherwise the number follows the path: "/opt/lib/x.so"
  // with 101 gives "/opt/lib/x.so, 101".
  if (c.toolboxBitmap) e.push_back({key + "\\ToolboxBitmap32", "", path + ", " + QString::number(c.toolboxBitmap)});
  e.push_back({key + "\\TypeLib", "", GuidText(lib.guid)});
  e.push_back({key + "\\Version", "", VersionText(lib)});
  return e;
}

std::vector<Entry> TypeLibEntries(const TypeLibrary& lib, const QString& path) {
  const QString key = TypeLibKey(lib);
  std::vector<Entry> e = {
      {key, "", QString::fromUtf8(lib.helpString)},
      {key + "\\FLAGS", "", QString::number(lib.flags)},
      {TypeLibPathKey(lib), "", path},
      {key + "\\HELPDIR", "", QFileInfo(path).absolutePath() + '/'},
  };
  // Interface keys carry no library version or path, so two type libraries describing the same
  // interface share them. The TypeLib value records the owner, which UnregisterServer checks
  // before removing them.
  for (const InterfaceDesc* i : lib.interfaces) {
    const QString ik = "Interface\\" + GuidText(i->iid);
    e.push_back({ik, "", QString::fromUtf8(i->name)});
    e.push_back({ik + "\\TypeLib", "", GuidText(lib.guid)});
    e.push_back({ik + "\\TypeLib", "Version", VersionText(lib)});
  }
  return e;
}

// Stops at the first failure; entries written before it stay in the store.
bool Write(const std::vector<Entry>& entries) {
  for (const Entry& e : entries) {
    registry::Reg r = Components();
    r.keypath = e.key;
    r.createkey();
    if (r.resultcode != registry::ResultSuccess) return false;
    if (e.keyOnly) continue;
    r.valuename = e.name;
    r.valuedata = e.data;
    r.writevalue();
    if (r.resultcode != registry::ResultSuccess) return false;
  }
  return true;
}

// Deletes the values of the entries, then every key of theirs (and their parents) that holds
// nothing more: whatever else lives beside them stays.
void Remove(const std::vector<Entry>& entries) {
  QStringList keys;
  for (const Entry& e : entries) {
    if (!e.keyOnly) {
      registry::Reg r = Components();
      r.keypath = e.key;
      r.valuename = e.name;
      r.deletevalue();
    }
    QString k = e.key;
    // Collects the key and its ancestors: "CLSID\{id}\ProgID" also adds "CLSID\{id}" and "CLSID".
    while (!k.isEmpty()) {
      if (!keys.contains(k, Qt::CaseInsensitive)) keys << k;
      const int cut = k.lastIndexOf('\\');
      k = cut < 0 ? QString() : k.left(cut);
    }
  }
  // More backslashes means deeper, so children are deleted before their parent is tested for being
  // empty. In the other order a parent would still hold its children and stay behind.
  std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return a.count('\\') > b.count('\\'); });
  for (const QString& k : keys) {
    registry::Reg r = Components();
    r.keypath = k;
    if (!r.keyexists()) continue;
    // Keeps shared roots such as "CLSID" as long as another class has entries below them.
    if (!r.enumvalues().isEmpty() || !r.enumkeys().isEmpty()) continue;
    r.deletekey();
  }
}

// Whether a registered path names the same file as path.
bool SameFile(const QString& registered, const QString& path) {
  // With both files present, canonical paths see through symbolic links. If either is gone, only
  // the cleaned text can be compared: "/opt/a/../b/x.so" then equals "/opt/b/x.so".
  const QFileInfo a(registered), b(path);
  if (a.exists() && b.exists()) return a.canonicalFilePath() == b.canonicalFilePath();
  return QDir::cleanPath(registered) == QDir::cleanPath(path);
}

}  // namespace

QString GuidText(const QUuid& guid) { return guid.toString(QUuid::WithBraces).toUpper(); }

HRESULT RegisterServer(const TypeLibrary& lib, const QString& libraryPath) {
  std::vector<Entry> entries = TypeLibEntries(lib, libraryPath);
  for (const CoClassDesc& c : lib.classes) {
    std::vector<Entry> ce = ClassEntries(lib, c, libraryPath);
    // Inserting at the front puts the classes before the type library, with the last class first:
    // classes A and B with type library T are written as B, A, T.
    entries.insert(entries.begin(), ce.begin(), ce.end());
  }
  return Write(entries) ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterServer(const TypeLibrary& lib, const QString& libraryPath) {
  HRESULT hr = S_OK;
  for (const CoClassDesc& c : lib.classes) {
    bool found = false;
    // The library path stored for the class decides whether it belongs to this file. A class
    // without one is skipped, and one that names another file sets the result but does not stop
    // the loop.
    const QString server = Read(ServerKey(c), "", &found);
    if (!found) continue;
    if (!SameFile(server, libraryPath)) {
      hr = SELFREG_E_CLASS;
      continue;
    }
    // Remove uses only key, name and keyOnly, so the stored data need not match what is built
    // here.
    std::vector<Entry> entries = ClassEntries(lib, c, server);
    // The class identifier may meanwhile name another class: then it is not ours to remove.
    const QString progId = QString::fromUtf8(c.progId);
    if (Read(progId + "\\CLSID", "").compare(GuidText(c.clsid), Qt::CaseInsensitive) != 0)
      std::erase_if(entries, [&](const Entry& e) {
        return e.key.compare(progId, Qt::CaseInsensitive) == 0 ||
               e.key.startsWith(progId + '\\', Qt::CaseInsensitive);
      });
    Remove(entries);
  }
  bool found = false;
  const QString typeLibPath = Read(TypeLibPathKey(lib), "", &found);
  if (found) {
    if (SameFile(typeLibPath, libraryPath)) {
      std::vector<Entry> entries = TypeLibEntries(lib, typeLibPath);
      // An interface entry that another type library has taken over stays.
      std::erase_if(entries, [&](const Entry& e) {
        // Reduces "Interface\{iid}\TypeLib" to "Interface\{iid}", so both keys of an interface are
        // judged by the same owner value. The filter finishes before Remove runs, while those
        // owner values can still be read.
        return e.key.startsWith("Interface\\", Qt::CaseInsensitive) &&
               Read(e.key.section('\\', 0, 1) + "\\TypeLib", "").compare(GuidText(lib.guid), Qt::CaseInsensitive) != 0;
      });
      Remove(entries);
    } else if (hr == S_OK) {
      // A class result found earlier takes precedence over this one.
      hr = SELFREG_E_TYPELIB;
    }
  }
  return hr;
}

bool LookupClass(const QString& progId, ClassEntry* entry, QString* why) {
  // Two or three parts joined by dots: "Velmira.MaskedTextBox" and "Velmira.MaskedTextBox.1" pass,
  // "Velmira" does not. A backslash never passes, so progId cannot reach into a deeper key when it
  // is joined into a path below.
  static const QRegularExpression kProgId(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*(\\.[A-Za-z0-9_]+){1,2}$"));
  if (!kProgId.match(progId).hasMatch()) {
    if (why) *why = progId + " is not a class identifier";
    return false;
  }
  bool found = false;
  const QString clsidText = Read(progId + "\\CLSID", "", &found);
  const QUuid clsid = QUuid::fromString(clsidText);
  // Text that is not a GUID parses to a null QUuid, so a damaged entry is reported like a missing
  // one.
  if (!found || clsid.isNull()) {
    if (why) *why = progId + " is not registered";
    return false;
  }
  // The parsed ID is spelled again by GuidText, to match the form ClassKey used when registering.
  const QString key = "CLSID\\" + GuidText(clsid) + "\\InprocServer32";
  const QString library = Read(key, "", &found);
  if (!found || library.isEmpty()) {
    if (why) *why = progId + " has no library registered";
    return false;
  }
  // The entry is filled only after the checks have passed. A missing threading model does not make
  // the lookup fail.
  entry->clsid = clsid;
  entry->library = library;
  entry->threadingModel = Read(key, "ThreadingModel");
  return true;
}

}  // namespace component
