// The installed program: `cmake --install` into a prefix of the test's own puts the command, the
// control library, the help program and page, a valid desktop entry and the icon where the
// program and the desktop find them, and the installed command, started on a folder with a
// fresh profile, opens that folder and enters its control in the user's component registry.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include "Fakes.h"
#include "JpegFixtures.h"

namespace {

const QString kBuild = QStringLiteral(LUMORA_BIN_DIR "/..");

struct Ran {
  int code = -1;
  QString output;
};

Ran RunTool(const QString& program, const QStringList& args, int ms) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  Ran r;
  if (!p.waitForFinished(ms)) {
    p.kill();
    p.waitForFinished();
    r.output = "did not finish";
    return r;
  }
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.output = QString::fromLocal8Bit(p.readAll());
  return r;
}

QString ReadText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(Install, PutsEverythingWhereTheProgramAndTheDesktopFindIt) {
  QTemporaryDir prefix;
  ASSERT_TRUE(prefix.isValid());
  const Ran install = RunTool("cmake", {"--install", kBuild, "--prefix", prefix.path()}, 300000);
  ASSERT_EQ(install.code, 0) << install.output.toStdString();

  const QString app = prefix.path() + "/lib/lumora/bin";
  // The command is a link to the program in its own folder, beside its library and help.
  const QFileInfo command(prefix.path() + "/bin/lumora");
  EXPECT_TRUE(command.isSymLink());
  EXPECT_EQ(command.canonicalFilePath(), QFileInfo(app + "/lumora").canonicalFilePath());
  for (const char* name : {"lumora", "Velmira.so", "Help", "velmira-register"}) {
    const QFileInfo f(app + "/" + name);
    EXPECT_TRUE(f.isFile()) << name;
    if (QByteArray(name) != "Velmira.so") {
      EXPECT_TRUE(f.isExecutable()) << name;
    }
  }
  // The help program looks for its page in ../share/lumora/help from its own folder.
  EXPECT_TRUE(QFileInfo::exists(app + "/../share/lumora/help/index.html"));
  EXPECT_TRUE(QFileInfo(prefix.path() + "/share/icons/hicolor/scalable/apps/lumora.svg").isFile());

  const QString entry = prefix.path() + "/share/applications/lumora.desktop";
  const QString text = ReadText(entry);
  EXPECT_TRUE(text.contains("\nExec=\"" + prefix.path() + "/bin/lumora\" %f\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("\nIcon=lumora\n"));
  EXPECT_TRUE(text.contains("inode/directory;")) << "offered for folders";
  const Ran check = RunTool("desktop-file-validate", {entry}, 60000);
  EXPECT_EQ(check.code, 0) << check.output.toStdString();
  EXPECT_EQ(check.output.trimmed(), QString()) << "no warnings either";
}

// Whether any file under folder (the settings and component stores, with their journals) holds
// these bytes: read as plain files, so that the running program's stores are never locked.
bool StoresHold(const QString& folder, const QByteArray& bytes) {
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    if (f.open(QIODevice::ReadOnly) && f.readAll().contains(bytes)) return true;
  }
  return false;
}

TEST(Install, TheInstalledProgramOpensAFolderWithAFreshProfileAndRegistersItsControl) {
  QTemporaryDir prefix, photos, profile;
  ASSERT_TRUE(prefix.isValid() && photos.isValid() && profile.isValid());
  const Ran install = RunTool("cmake", {"--install", kBuild, "--prefix", prefix.path()}, 300000);
  ASSERT_EQ(install.code, 0) << install.output.toStdString();
  std::vector<unsigned char> px(32 * 24 * 3, 120);
  ASSERT_TRUE(testing_support::WriteFile(photos.path() + "/IMG_0001.jpg",
                                         testing_support::EncodeJpeg(px, 32, 24, TJPF_RGB, TJSAMP_444, 90)));
  const QString library = QFileInfo(prefix.path() + "/lib/lumora/bin/Velmira.so").canonicalFilePath();

  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("ASAN_OPTIONS", "detect_leaks=0");
  env.insert("XDG_CONFIG_HOME", profile.path() + "/config");  // a fresh profile of its own
  env.insert("XDG_DATA_HOME", profile.path() + "/data");
  env.remove("LUMORA_COMPONENT_REGISTRY");
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::ForwardedChannels);
  // The folder as a file manager hands it over: without its closing "/".
  program.start(prefix.path() + "/bin/lumora", {photos.path()});
  ASSERT_TRUE(program.waitForStarted(60000));
  // The control is entered with the installed library's path, and the folder is the one shown.
  const bool ready = QTest::qWaitFor(
      [&] {
        return program.state() != QProcess::Running ||
               (StoresHold(profile.path(), library.toUtf8()) && StoresHold(profile.path(), photos.path().toUtf8() + "/"));
      },
      120000);
  const bool running = program.state() == QProcess::Running;
  program.kill();
  program.waitForFinished(30000);
  ASSERT_TRUE(ready);
  EXPECT_TRUE(running) << "the program ended by itself (" << program.exitCode() << ")";
  EXPECT_TRUE(StoresHold(profile.path(), library.toUtf8())) << "the control is registered";
  EXPECT_TRUE(StoresHold(profile.path(), photos.path().toUtf8() + "/")) << "the folder is opened";
}

}  // namespace
