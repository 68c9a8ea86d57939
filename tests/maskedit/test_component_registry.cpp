// The library as a component: its exports, what registering it enters in the component
// registry and what unregistering removes, the registration command, its type library, and
// the program's refusal of unregistered classes and untrusted library files.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <sys/stat.h>

#include "platform/component/Automation.h"
#include "platform/component/ComponentRegistry.h"
#include "shell/RuntimeError.h"
#include "test_control_support.h"

using namespace velmira_test;

namespace {

// These identifiers serve twice: as key names in the registry tests and as the expected
// identifiers in the type library test, so both descriptions of the library are held to the same
// values.
const QString kClsid = "{E95D4E81-DDB1-4035-892C-2DAE7A1A37EC}";
const QString kLibid = "{956DE264-FB13-4569-A7AC-6664F83369C5}";
const QString kIid = "{64BFA043-E933-438F-BC36-F9C232F1BE76}";
const QString kDiid = "{6668724A-8067-4E63-BCF5-9656F7833D58}";

// Resolves symbolic links, because the registry is expected to hold the canonical path of the
// library. For a file that does not exist Qt returns an empty string.
QString RealPath(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

// Every value in the component registry, as "key|name=data", in the order written.
QStringList Dump() {
  QStringList out;
  // A std::function lets the lambda call itself for the subkeys. Each level has its own Reg
  // object, so going down does not disturb the key being listed above.
  std::function<void(const QString&)> walk = [&](const QString& key) {
    registry::Reg r;
    r.hkey = registry::HiveComponents;
    r.keypath = key;
    for (const QString& v : r.enumvalues()) out << key + "|" + v + "=" + ComponentRegistry::Read(key, v);
    r.keypath = key;
    for (const QString& k : r.enumkeys()) {
      // The root has an empty path, so its children get no leading backslash.
      const QString sub = key.isEmpty() ? k : key + "\\" + k;
      // Each key gets a line of its own besides its values. Otherwise an empty key left behind by
      // unregistering would not show up in a comparison.
      out << sub + "\\";
      walk(sub);
    }
  };
  walk("");
  return out;
}

// Every test gets its own sandbox and registry. The command test relies on the registry being
// empty at the start, as it expects an empty dump after unregistering.
class Component : public ::testing::Test {
 protected:
  testing_support::Sandbox sandbox;
  ComponentRegistry components;
};

TEST_F(Component, LibraryExportsOnlyItsFourEntryPoints) {
  QProcess nm;
  // Lists the dynamic symbols the library defines itself, leaving out those it imports.
  nm.start("nm", {"-D", "--defined-only", LibraryPath()});
  ASSERT_TRUE(nm.waitForFinished(60000));
  ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();
  QStringList symbols;
  // The symbol name is the last field on each line, after the address and the type letter.
  for (const QString& line : QString::fromLocal8Bit(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
    symbols << line.section(' ', -1);
  symbols.sort();
  // Both lists are in sorted order and compared whole, so an additional export fails the test just
  // like a missing one.
  EXPECT_EQ(symbols, (QStringList{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer", "DllUnregisterServer"}));
}

TEST_F(Component, RegisteringEntersTheClassAndTypeLibrary) {
  ASSERT_EQ(ComponentRegistry::Register(LibraryPath()), component::S_OK);
  // Paths are compared in canonical form, since that is what registering writes, whatever form
  // LibraryPath has.
  const QString lib = RealPath(LibraryPath());
  struct Entry {
    QString key, name, data;
  };
  const Entry entries[] = {
      {"Velmira.MaskedTextBox\\CLSID", "", kClsid},
      {"CLSID\\" + kClsid, "", "Velmira.MaskedTextBox"},
      {"CLSID\\" + kClsid + "\\ProgID", "", "Velmira.MaskedTextBox"},
      {"CLSID\\" + kClsid + "\\InprocServer32", "", lib},
      {"CLSID\\" + kClsid + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {"CLSID\\" + kClsid + "\\MiscStatus\\1", "", "131473"},
      {"CLSID\\" + kClsid + "\\ToolboxBitmap32", "", lib + ", 30000"},
      {"CLSID\\" + kClsid + "\\TypeLib", "", kLibid},
      {"TypeLib\\" + kLibid + "\\1.0", "", "Velmira"},
      {"TypeLib\\" + kLibid + "\\1.0\\FLAGS", "", "2"},
      {"TypeLib\\" + kLibid + "\\1.0\\0\\linux64", "", lib},
      {"Interface\\" + kIid, "", "_MaskedTextBox"},
      {"Interface\\" + kIid + "\\TypeLib", "", kLibid},
      {"Interface\\" + kDiid, "", "__MaskedTextBox"},
      {"Interface\\" + kDiid + "\\TypeLib", "", kLibid},
  };
  for (const Entry& e : entries) {
    // Tells a missing value from one whose data is empty; the data alone could not.
    bool found = false;
    EXPECT_EQ(ComponentRegistry::Read(e.key, e.name, &found), e.data) << e.key.toStdString();
    EXPECT_TRUE(found) << e.key.toStdString();
  }
  registry::Reg r;
  r.hkey = registry::HiveComponents;
  r.keypath = "CLSID\\" + kClsid + "\\Control";
  // Only the presence of this key is tested, so it has no row in the table above.
  EXPECT_TRUE(r.keyexists());

  component::ClassEntry entry;
  QString why;
  // The lower-case name shows that classes are found without regard to case. The lookup must lead
  // from the name through the class identifier to the same library path.
  ASSERT_TRUE(component::LookupClass("velmira.maskedtextbox", &entry, &why)) << why.toStdString();
  EXPECT_EQ(component::GuidText(entry.clsid), kClsid);
  EXPECT_EQ(entry.library, lib);
}

TEST_F(Component, UnregisteringRemovesExactlyWhatRegisteringEntered) {
  // Neighbours that belong to others.
  ComponentRegistry::Write("CLSID\\{00000000-1111-2222-3333-444444444444}\\InprocServer32", "", "/usr/lib/other.so");
  // This value sits inside the class's own key. Unregistering therefore has to remove its own
  // values one by one and may delete a key only when nothing else is left in it.
  ComponentRegistry::Write("CLSID\\" + kClsid, "Note", "kept by someone else");
  ComponentRegistry::Write("Other.Class\\CLSID", "", "{00000000-1111-2222-3333-444444444444}");
  const QStringList before = Dump();
  ASSERT_EQ(ComponentRegistry::Register(LibraryPath()), component::S_OK);
  // Guards the final comparison: if registering wrote nothing, before and after would be equal
  // without proving anything. The table of the previous test alone has 15 values, and the key
  // lines come on top.
  ASSERT_GT(Dump().size(), before.size() + 15);
  ASSERT_EQ(ComponentRegistry::Register(LibraryPath(), true), component::S_OK);
  QStringList after = Dump();
  // The dumps are compared as lists, so the order of the neighbours' entries must be unchanged as
  // well.
  EXPECT_EQ(after, before);
}

TEST_F(Component, UnregisteringLeavesARegistrationOfAnotherFile) {
  ASSERT_EQ(ComponentRegistry::Register(LibraryPath()), component::S_OK);
  // From here the entries name a different file, as if another copy of the library had registered
  // itself later.
  ComponentRegistry::Write("CLSID\\" + kClsid + "\\InprocServer32", "", "/opt/elsewhere/Velmira.so");
  ComponentRegistry::Write("TypeLib\\" + kLibid + "\\1.0\\0\\linux64", "", "/opt/elsewhere/Velmira.so");
  const QStringList before = Dump();
  // Unregistering compares the registered path with its own file and refuses when they differ. The
  // equal dumps show that it does so before removing anything, so the other copy remains usable.
  EXPECT_EQ(ComponentRegistry::Register(LibraryPath(), true), component::SELFREG_E_CLASS);
  EXPECT_EQ(Dump(), before);
}

TEST_F(Component, RegistrationCommandRegistersAndUnregisters) {
  auto run = [&](const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The command runs in its own process and finds the test's registry file through this
    // variable; without it, the command would not work on the file the test reads.
    env.insert("LUMORA_COMPONENT_REGISTRY", components.File());
    p.setProcessEnvironment(env);
    p.start(VELMIRA_REGISTER, args);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // lambda that returns the exit code.
    EXPECT_TRUE(p.waitForFinished(60000));
    // The command changed the registry file from another process, so this process lets go of what
    // it holds open before the next read.
    registry::CloseAll();
    return p.exitCode();
  };
  EXPECT_EQ(run({LibraryPath()}), 0);
  EXPECT_EQ(ComponentRegistry::Read("CLSID\\" + kClsid + "\\InprocServer32", ""), RealPath(LibraryPath()));
  EXPECT_EQ(run({"--unregister", LibraryPath()}), 0);
  // Starts as true, so the check below passes only if Read really reports the value as missing.
  bool found = true;
  ComponentRegistry::Read("Velmira.MaskedTextBox\\CLSID", "", &found);
  EXPECT_FALSE(found);
  EXPECT_TRUE(Dump().isEmpty()) << Dump().join("\n").toStdString();
  // Exit codes: 0 for success, 2 for a call without arguments, and 1 when the library cannot be
  // registered, here because the file does not exist.
  EXPECT_EQ(run({}), 2);
  EXPECT_EQ(run({components.Dir() + "/missing.so"}), 1);
}

TEST_F(Component, TypeLibraryDescribesTheClassInterfacesAndEnumerations) {
  QString why;
  const component::Server* server = component::LoadServer(LibraryPath(), &why);
  ASSERT_TRUE(server) << why.toStdString();
  const QUuid clsid = QUuid::fromString(kClsid);
  // Held until the end of the test, because lib below is a reference to data obtained through this
  // object and not a copy.
  component::ComPtr<component::ITypeLibProvider> provider;
  ASSERT_EQ(server->getClassObject(&clsid, &component::IID_ITypeLibProvider, provider.Out()), component::S_OK);
  const component::TypeLibrary& lib = *provider->GetTypeLibrary();
  EXPECT_STREQ(lib.name, "Velmira");
  EXPECT_EQ(component::GuidText(lib.guid), kLibid);
  EXPECT_EQ(lib.majorVersion, 1);
  EXPECT_EQ(lib.minorVersion, 0);
  EXPECT_EQ(lib.lcid, 0x0409u);
  EXPECT_EQ(lib.flags, component::LIBFLAG_FCONTROL);
  EXPECT_STREQ(lib.version.fileVersionText, "1.04.0002");
  EXPECT_STREQ(lib.version.internalName, "Velmira");
  EXPECT_STREQ(lib.version.oleSelfRegister, "");

  // Stops the test unless there is exactly one class, as the next line takes the first element.
  ASSERT_EQ(lib.classes.size(), 1u);
  const component::CoClassDesc& c = lib.classes[0];
  EXPECT_EQ(component::GuidText(c.clsid), kClsid);
  EXPECT_STREQ(c.progId, "Velmira.MaskedTextBox");
  EXPECT_TRUE(c.flags & component::TYPEFLAG_FCONTROL);
  EXPECT_FALSE(c.flags & component::TYPEFLAG_FCANCREATE);
  // The same number that registering writes as text under MiscStatus\1; the two have to change
  // together.
  EXPECT_EQ(c.miscStatus, 131473u);
  EXPECT_EQ(component::GuidText(c.defaultInterface->iid), kIid);
  EXPECT_EQ(component::GuidText(c.defaultSource->iid), kDiid);

  // Every member with its identifier, in slot order, a property's get before its put.
  const char* members[][2] = {
      {"Appearance", "6803001B"}, {"BackColor", "6803001A"}, {"BorderStyle", "68030019"},
      {"Enabled", "68030018"},    {"Font", "FFFFFE00"},      {"FontBold", "68030017"},
      {"FontItalic", "68030016"}, {"FontName", "68030015"},  {"FontSize", "68030014"},
      {"FontStrikethru", "68030013"}, {"FontUnderline", "68030012"}, {"ForeColor", "68030011"},
      {"HideSelection", "68030010"}, {"hWnd", "6803000F"},  {"InputFormat", "6803000E"},
      {"Mask", "6803000D"},       {"MaxLength", "6803000C"}, {"MouseIcon", "6803000B"},
      {"MousePointer", "6803000A"}, {"MultiLine", "68030009"}, {"OLEDrag", "6003001F"},
      {"OLEDragMode", "68030008"}, {"OLEDropMode", "68030007"}, {"OnInvalidEntry", "68030006"},
      {"PopupMenu", "60030020"},  {"Refresh", "60030021"},  {"ScrollBars", "68030005"},
      {"SelLength", "68030004"},  {"SelStart", "68030003"}, {"SelText", "68030002"},
      {"Text", "00000000"},       {"ToolTipText", "68030001"}, {"Value", "68030000"},
  };
  QStringList seen;
  // The get and put of a property share name and identifier, so a row equal to the one before it
  // is dropped. Only neighbours are merged: a pair separated by another member would appear twice
  // and fail the comparison.
  for (const component::MemberDesc& m : c.defaultInterface->members) {
    // The identifier is written as eight hexadecimal digits. The cast to unsigned keeps values
    // with the top bit set, such as FFFFFE00, in that form. Qt prints the digits in lower case, so
    // both sides are converted to upper case, and the names are thereby compared without regard to
    // case.
    const QString row = QString("%1 %2").arg(m.name).arg(uint32_t(m.id), 8, 16, QChar('0')).toUpper();
    if (seen.isEmpty() || seen.last() != row) seen << row;
  }
  QStringList expected;
  for (const auto& m : members) expected << QString("%1 %2").arg(m[0], m[1]).toUpper();
  EXPECT_EQ(seen, expected);

  const QStringList events = {"Change", "DblClick", "Hide", "InvalidEntry", "KeyDown", "KeyPress", "KeyUp",
                              "MouseDown", "MouseMove", "MouseUp", "OLECompleteDrag", "OLEDragDrop", "OLEDragOver",
                              "OLEGiveFeedback", "OLESetData", "OLEStartDrag", "Paint", "Resize", "Show",
                              "Validate", "Z"};
  // The sizes must agree before the loop indexes the members by the position in the expected list.
  ASSERT_EQ(c.defaultSource->members.size(), size_t(events.size()));
  for (int i = 0; i < events.size(); ++i) {
    EXPECT_EQ(QString(c.defaultSource->members[size_t(i)].name), events[i]);
    // Event identifiers run from 1 in list order, so Change is 1 and DblClick is 2. Inserting an
    // event anywhere but at the end would renumber those after it.
    EXPECT_EQ(c.defaultSource->members[size_t(i)].id, i + 1);
    for (const component::ParamDesc& p : c.defaultSource->members[size_t(i)].params) EXPECT_TRUE(p.byRef);
  }

  struct Enum {
    const char* name;
    const char* guid;
    QStringList members;
  };
  // Member names are not unique across enumerations: mtbNone belongs to two of them, and mtbManual
  // is 0 for OLEDragMode but 1 for OLEDropMode. Name and value are therefore compared together,
  // enumeration by enumeration, in declared order.
  const Enum enums[] = {
      {"mtbAppearance", "{16B5FBC1-5300-4693-8271-71E248EA1F4B}", {"mtbFlat=0", "mtb3D=1"}},
      {"mtbBorderStyle", "{58872AD7-A526-4B8B-AD83-72530FD63060}", {"mtbNone=0", "mtbFixedSingle=1"}},
      {"mtbInputFormat", "{E948B959-D8B5-40B2-8CA0-296A3CEC2516}", {"mtbText=0", "mtbNumeric=1", "mtbDate=2"}},
      {"mtbMousePointer", "{D40A89B5-CF98-4FF4-B36D-375BB6C1079D}",
       {"mtbDefault=0", "mtbArrow=1", "mtbCrosshair=2", "mtbIbeam=3", "mtbIconPointer=4", "mtbSizePointer=5",
        "mtbSizeNESW=6", "mtbSizeNS=7", "mtbSizeNWSE=8", "mtbSizeWE=9", "mtbUpArrow=10", "mtbHourglass=11",
        "mtbNoDrop=12", "mtbArrowHourglass=13", "mtbArrowQuestion=14", "mtbSizeAll=15", "mtbCustom=99"}},
      {"mtbOLEDragMode", "{D1724120-2EDD-4520-B714-9036C296B8F6}", {"mtbManual=0", "mtbAutomatic=1"}},
      {"mtbOLEDropMode", "{B1F2DCAF-992E-4E1C-A127-C993117503C8}", {"mtbNone=0", "mtbManual=1", "mtbAutomatic=2"}},
      {"mtbOnInvalidEntry", "{70F818B3-722E-4015-9BEC-C89C64EE9518}",
       {"mtbDoNothing=0", "mtbKeepFocus=1", "mtbFocusSelect=2"}},
  };
  ASSERT_EQ(lib.enums.size(), std::size(enums));
  for (size_t i = 0; i < lib.enums.size(); ++i) {
    EXPECT_STREQ(lib.enums[i].name, enums[i].name);
    EXPECT_EQ(component::GuidText(lib.enums[i].guid), enums[i].guid) << enums[i].name;
    QStringList m;
    for (const auto& e : lib.enums[i].members) m << QString("%1=%2").arg(e.name).arg(e.value);
    EXPECT_EQ(m, enums[i].members);
  }
}

// Nothing is registered in this test. Guard turns the failed creation into a report and returns
// false, the host pointer stays null, and the dialog must not keep a half-built child.
TEST_F(Component, UnregisteredClassIsReportedThroughTheErrorWindow) {
  QDialog dialog;
  std::unique_ptr<component::ControlHost> host;
  EXPECT_FALSE(Guard("frmTest.Form_Load", [&] { host = component::ControlHost::Create("Velmira.MaskedTextBox", &dialog); }));
  EXPECT_EQ(host, nullptr);
  EXPECT_TRUE(dialog.children().isEmpty());
  EXPECT_EQ(sandbox.errors.reports,
            QStringList{"frmTest.Form_Load - ActiveX component can't create object: Velmira.MaskedTextBox is not registered"});
}

TEST_F(Component, UntrustedLibrariesAreRefused) {
  // A copy in a folder of its own, which the cases loosen one way or another.
  const QString folder = components.Dir() + "/lib";
  ASSERT_TRUE(QDir().mkpath(folder));
  // The cases change permissions and registry entries, so they work on a copy and leave the built
  // library alone.
  const QString copy = folder + "/Velmira.so";
  ASSERT_TRUE(QFile::copy(LibraryPath(), copy));
  ::chmod(QFile::encodeName(folder).constData(), 0755);
  ::chmod(QFile::encodeName(copy).constData(), 0755);
  ASSERT_EQ(ComponentRegistry::Register(copy), component::S_OK);
  {
    // The copy itself loads: the cases below fail for their one reason only.
    QDialog dialog;
    EXPECT_TRUE(Guard("frmTest.Form_Load", [&] { component::ControlHost::Create("Velmira.MaskedTextBox", &dialog); }));
  }
  // Each case brings about one fault and takes it back, so that the next one starts from the state
  // that loaded above. A null reason means that only the common beginning of the report is
  // compared.
  struct Case {
    const char* what;
    std::function<void()> loosen;
    std::function<void()> restore;
    const char* reason;
  };
  const QString key = "CLSID\\" + kClsid + "\\InprocServer32";
  const QString folderText = RealPath(folder);
  // Mode 0777 lets everyone write to the folder, and 0775 adds write permission for the file's
  // group; either one is enough for refusal even though the file itself is unchanged. The two
  // relative paths would lead to the copy from the current folder, so they must fail for their
  // form and not because the file is missing.
  const Case cases[] = {
      {"relative path", [&] { ComponentRegistry::Write(key, "", "Velmira.so"); },
       [&] { ComponentRegistry::Write(key, "", copy); }, "Velmira.so is not an absolute path"},
      {"path through the current folder", [&] { ComponentRegistry::Write(key, "", "./Velmira.so"); },
       [&] { ComponentRegistry::Write(key, "", copy); }, "./Velmira.so is not an absolute path"},
      {"folder writable by others", [&] { ::chmod(QFile::encodeName(folder).constData(), 0777); },
       [&] { ::chmod(QFile::encodeName(folder).constData(), 0755); }, nullptr},
      {"file writable by its group", [&] { ::chmod(QFile::encodeName(copy).constData(), 0775); },
       [&] { ::chmod(QFile::encodeName(copy).constData(), 0755); }, nullptr},
      {"missing file", [&] { ComponentRegistry::Write(key, "", folder + "/Gone.so"); },
       [&] { ComponentRegistry::Write(key, "", copy); }, nullptr},
  };
  const QString cwd = QDir::currentPath();
  QDir::setCurrent(folder);  // a library in the current folder must not be found either
  for (const Case& c : cases) {
    c.loosen();
    // Makes the next creation read the registry as the case has just left it.
    registry::CloseAll();
    // Reports are cleared before each case and not after it, so those of the last case are still
    // there for the check after the loop.
    sandbox.errors.reports.clear();
    QDialog dialog;
    EXPECT_FALSE(Guard("frmTest.Form_Load", [&] { component::ControlHost::Create("Velmira.MaskedTextBox", &dialog); }))
        << c.what;
    ASSERT_EQ(sandbox.errors.reports.size(), 1) << c.what;
    const QString report = sandbox.errors.reports[0];
    EXPECT_TRUE(report.startsWith("frmTest.Form_Load - ActiveX component can't create object: ")) << report.toStdString();
    if (c.reason) {
      EXPECT_TRUE(report.endsWith(c.reason)) << report.toStdString();
    }
    // A refused library must not leave an edit field in the dialog.
    EXPECT_TRUE(dialog.findChildren<QLineEdit*>().isEmpty()) << c.what;
    c.restore();
  }
  // The current folder belongs to the whole process, so later tests need it back.
  QDir::setCurrent(cwd);
  // The last case is the missing file, and its report has to name that file.
  EXPECT_TRUE(sandbox.errors.reports.last().contains("Gone.so"));
}

}  // namespace
