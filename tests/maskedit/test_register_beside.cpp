// The program's start-up registration of the control that stands beside it: a fresh profile gets
// the class entered, a stale entry is mended, a usable entry is kept, and a library that is
// missing or not trusted registers nothing, so that the windows report what they always did.

#include <QDir>
#include <QFile>
#include <functional>
#include <sys/stat.h>

#include "platform/component/ComponentRegistry.h"
#include "shell/RuntimeError.h"
#include "test_control_support.h"

using namespace velmira_test;

namespace {

const QString kProgId = QStringLiteral("Velmira.MaskedTextBox");

QString Registered() {
  component::ClassEntry entry;
  return component::LookupClass(kProgId, &entry, nullptr) ? entry.library : QString();
}

// A component registry of its own and a copy of the library in a program folder of its own, as
// an installation has it.
struct Install {
  ComponentRegistry components;
  QString folder = components.Dir() + "/bin";
  QString library = folder + "/Velmira.so";
  QString real;
  Install() {
    EXPECT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(QFile::copy(LibraryPath(), library));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    ::chmod(QFile::encodeName(library).constData(), 0755);
    real = QFileInfo(library).canonicalFilePath();
  }
  ~Install() { ::chmod(QFile::encodeName(folder).constData(), 0755); }
};

TEST(RegisterBeside, EntersTheClassOnlyWhereNoUsableEntryExists) {
  testing_support::Sandbox sandbox;
  struct Case {
    const char* what;
    std::function<void(Install&)> before;
    bool registered;                           // what RegisterIfMissing answers
    std::function<QString(Install&)> entry;    // the library registered afterwards
  };
  const Case cases[] = {
      {"a fresh profile", [](Install&) {}, true, [](Install& i) { return i.real; }},
      {"an entry whose library is gone",
       [](Install& i) {
         ASSERT_EQ(ComponentRegistry::Register(i.library), component::S_OK);
         ComponentRegistry::Write("CLSID\\{E95D4E81-DDB1-4035-892C-2DAE7A1A37EC}\\InprocServer32", "",
                                  i.components.Dir() + "/gone/Velmira.so");
       },
       true, [](Install& i) { return i.real; }},
      {"a usable entry of another file",
       [](Install&) { ASSERT_EQ(ComponentRegistry::Register(LibraryPath()), component::S_OK); }, true,
       [](Install&) { return QFileInfo(LibraryPath()).canonicalFilePath(); }},
      {"no library beside the program", [](Install& i) { QFile::remove(i.library); }, false,
       [](Install&) { return QString(); }},
      {"a program folder others may write to",
       [](Install& i) { ::chmod(QFile::encodeName(i.folder).constData(), 0777); }, false,
       [](Install&) { return QString(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Install install;
    c.before(install);
    registry::CloseAll();
    QString why;
    EXPECT_EQ(component::RegisterIfMissing(kProgId, install.library, &why), c.registered) << why.toStdString();
    registry::CloseAll();
    EXPECT_EQ(Registered(), c.entry(install));
  }
}

TEST(RegisterBeside, AfterwardsTheControlIsCreatedAndWithoutTheLibraryTheMessageStaysAsItWas) {
  testing_support::Sandbox sandbox;
  Install install;
  {
    ASSERT_TRUE(QFile::rename(install.library, install.library + ".away"));
    EXPECT_FALSE(component::RegisterIfMissing(kProgId, install.library, nullptr));
    QDialog dialog;
    EXPECT_FALSE(Guard("frmTest.Form_Load", [&] { component::ControlHost::Create(kProgId, &dialog); }));
    EXPECT_EQ(sandbox.errors.reports,
              QStringList{"frmTest.Form_Load - ActiveX component can't create object: Velmira.MaskedTextBox is not registered"});
    ASSERT_TRUE(QFile::rename(install.library + ".away", install.library));
  }
  sandbox.errors.reports.clear();
  ASSERT_TRUE(component::RegisterIfMissing(kProgId, install.library, nullptr));
  QDialog dialog;
  std::unique_ptr<component::ControlHost> host;
  EXPECT_TRUE(Guard("frmTest.Form_Load", [&] { host = component::ControlHost::Create(kProgId, &dialog); }));
  EXPECT_NE(host, nullptr);
  EXPECT_TRUE(sandbox.errors.reports.isEmpty()) << sandbox.errors.reports.join("\n").toStdString();
}

}  // namespace
