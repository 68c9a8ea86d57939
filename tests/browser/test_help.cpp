// Help > Contents: the help program beside the program opens the help page, written for the
// windows, menus and keys this program has, in the desktop's browser.
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "BrowserFixture.h"
#include "platform/os/OsService.h"

using namespace browser_testing;

namespace {

const QString kBin = QStringLiteral(LUMORA_BIN_DIR);

// A stand-in for the desktop's xdg-open that writes its arguments, one a line, to `record`.
QString StubOpener(const QString& folder, const QString& record) {
  QDir().mkpath(folder);
  const QString path = folder + "/xdg-open";
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record + "'\n").toUtf8());
  f.close();
  f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
  return folder;
}

QString ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString PageText() { return ReadAll(kBin + "/../share/lumora/help/index.html"); }

// Copies the help program, and its page unless `withPage` is false, under `root` as installed.
QString Install(const QString& root, bool withPage) {
  QDir().mkpath(root + "/bin");
  QFile::copy(kBin + "/Help", root + "/bin/Help");
  if (withPage) {
    QDir().mkpath(root + "/share/lumora/help");
    QFile::copy(kBin + "/../share/lumora/help/index.html", root + "/share/lumora/help/index.html");
  }
  return root + "/bin/Help";
}

struct HelpRun {
  int exitCode = -1;
  QString opened;  // what xdg-open was given, one argument a line
};

HelpRun RunHelp(const QString& program, const QString& stubFolder, const QString& record) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PATH", stubFolder + ":" + env.value("PATH"));
  p.setProcessEnvironment(env);
  p.start(program, {});
  HelpRun r;
  if (p.waitForFinished(10000)) r.exitCode = p.exitCode();
  r.opened = ReadAll(record);
  return r;
}

TEST(HelpProgram, OpensItsPageThroughTheDesktopsOpener) {
  QTemporaryDir t;
  const QString record = t.path() + "/opened.txt";
  const QString stub = StubOpener(t.path() + "/stub", record);
  // As built, and installed elsewhere under a folder whose name a shell would take apart.
  const QString odd = t.path() + "/my 'photo' $HOME `tools`";
  for (const QString& program : {kBin + "/Help", Install(odd, true)}) {
    QFile::remove(record);
    const HelpRun r = RunHelp(program, stub, record);
    EXPECT_EQ(r.exitCode, 0) << program.toStdString();
    const QString page = QFileInfo(QFileInfo(program).path() + "/../share/lumora/help/index.html").canonicalFilePath();
    ASSERT_FALSE(page.isEmpty());
    EXPECT_EQ(r.opened, page + "\n") << program.toStdString();
  }
}

TEST(HelpProgram, AMissingPageIsReportedAndNothingOpens) {
  QTemporaryDir t;
  const QString record = t.path() + "/opened.txt";
  const QString stub = StubOpener(t.path() + "/stub", record);
  const HelpRun r = RunHelp(Install(t.path() + "/inst", false), stub, record);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(r.opened, "");
}

class HelpPage : public MainWindowTest {};

TEST_F(HelpPage, DescribesEveryMenuItemAndShortcutOfTheMainWindow) {
  const QString page = PageText();
  ASSERT_FALSE(page.isEmpty());
  frmLumora* f = Window();
  QList<QMenu*> menus;
  for (QAction* top : f->menuBar()->actions())
    if (top->menu()) menus << top->menu();
  menus << f->mnuPopUpImage;
  int items = 0;
  for (QMenu* m : menus) {
    if (m != f->mnuPopUpImage) {
      const QString title = m->title().remove('&');
      EXPECT_TRUE(page.contains(">" + title + "<")) << title.toStdString();
    }
    for (QAction* a : m->actions()) {
      if (a->isSeparator() || a == f->mnuFavorites.value(0)) continue;
      const QString text = a->text().remove('&');
      EXPECT_TRUE(page.contains(">" + text + "<")) << text.toStdString();
      if (!a->shortcut().isEmpty()) {
        const QString keys = a->shortcut().toString(QKeySequence::PortableText);
        EXPECT_TRUE(page.contains("<kbd>" + keys + "</kbd>")) << text.toStdString() << " " << keys.toStdString();
      }
      ++items;
    }
  }
  EXPECT_GT(items, 20);
  // The settings it names are the program's sections.
  for (const char* section : {"Main", "General", "Thumbnail", "Image", "Tooltip", "SlideShow", "Wallpaper"})
    EXPECT_TRUE(page.contains(QString("<td>%1</td>").arg(section))) << section;
}

TEST_F(HelpPage, HelpContentsStartsTheHelpProgramBesideTheProgram) {
  // The real launch service, the help program as built, and a recording opener.
  QTemporaryDir t;
  const QString record = t.path() + "/opened.txt";
  const QString stub = StubOpener(t.path() + "/stub", record);
  const QByteArray oldPath = qgetenv("PATH");
  qputenv("PATH", (stub + ":").toUtf8() + oldPath);
  os::OsService* recording = os::SetOs(nullptr);
  SetAppPathForTesting(kBin);
  frmLumora* f = Window();
  f->mnuContents->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(record).size() > 0; }, 10000));
  EXPECT_EQ(ReadAll(record), QFileInfo(kBin + "/../share/lumora/help/index.html").canonicalFilePath() + "\n");
  EXPECT_TRUE(s.ui.messages.empty()) << s.ui.MessageTexts().join("\n").toStdString();
  os::SetOs(recording);
  qputenv("PATH", oldPath);
}

}  // namespace
