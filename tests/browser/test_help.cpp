// Help > Contents: the help program beside the program opens the help page, written for the
// windows, menus and keys this program has, in the desktop's browser. The page names every window
// of the program, each in a section of its own that describes the window's menus, shortcuts and
// tabs as the window has them; its links lead somewhere, and it says of no window that it is
// unfinished.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "BrowserFixture.h"
#include "exiflist/frmList.h"
#include "exiflist/frmPrintList.h"
#include "maskedit/test_control_support.h"
#include "platform/os/FileName.h"
#include "platform/os/OsService.h"
#include "platform/ui/Toolbar.h"
#include "printing/frmPrintImages.h"
#include "publish/frmPublish.h"
#include "rename/frmRename.h"
#include "settings/frmFavoriteDirectories.h"
#include "settings/frmFavoriteSettings.h"
#include "settings/frmLumoraSettings.h"
#include "shell/frmAbout.h"
#include "shell/frmError.h"
#include "shell/frmProgress.h"
#include "viewedit/frmEdit.h"
#include "viewedit/frmEditSettings.h"
#include "viewedit/frmFullScreen.h"
#include "viewedit/frmHistogram.h"
#include "viewedit/frmQuickView.h"
#include "viewedit/frmSlideShow.h"
#include "viewedit/frmZoom.h"
#include "support/Patience.h"

using namespace browser_testing;

namespace {

const QString kBin = QStringLiteral(LUMORA_BIN_DIR);

// A stand-in for the desktop's xdg-open that writes its arguments, one a line, to `record`, and
// ends with `exitCode` (xdg-open ends with 3 when no browser is there to open a page).
QString StubOpener(const QString& folder, const QString& record, int exitCode = 0) {
  QDir().mkpath(folder);
  const QString path = folder + "/xdg-open";
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record + "'\nexit " +
           QString::number(exitCode) + "\n")
              .toUtf8());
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
  if (p.waitForFinished(testing_support::kPatienceMs)) r.exitCode = p.exitCode();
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

// ---- The page's text ------------------------------------------------------------------------

// The text a reader sees: tags dropped, the page's few entities decoded, blanks made single.
QString VisibleText(const QString& html) {
  QString t = html;
  t.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
  t.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"));
  t.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&amp;"), QLatin1String("&"));
  return t.simplified();
}

// The part of the page that a heading with this id opens, up to the next heading of its level or
// above; "" when no heading has the id.
QString Section(const QString& page, const QString& id) {
  const QRegularExpression open(QStringLiteral("<h([1-6])[^>]*\\bid=\"%1\"").arg(QRegularExpression::escape(id)));
  const QRegularExpressionMatch m = open.match(page);
  if (!m.hasMatch()) return QString();
  const QRegularExpression next(QStringLiteral("<h[1-%1][\\s>]").arg(m.captured(1)));
  const qsizetype end = page.indexOf(next, m.capturedEnd());
  return page.mid(m.capturedStart(), end < 0 ? -1 : end - m.capturedStart());
}

// Every item of the menu (the menu's own title too, unless it is a pop-up) is named in the
// section as a cell of its own, and its shortcut as a key.
void ExpectMenuDescribed(const QString& section, const QMenu* menu, bool popup, const QString& window) {
  if (!popup) {
    const QString title = QString(menu->title()).remove('&');
    EXPECT_TRUE(section.contains(">" + title + "<")) << window.toStdString() << ": menu " << title.toStdString();
  }
  for (const QAction* a : menu->actions()) {
    const QString text = QString(a->text()).remove('&');
    if (a->isSeparator() || text.isEmpty()) continue;
    EXPECT_TRUE(section.contains(">" + text + "<")) << window.toStdString() << ": " << text.toStdString();
    if (!a->shortcut().isEmpty()) {
      const QString keys = a->shortcut().toString(QKeySequence::PortableText);
      EXPECT_TRUE(section.contains("<kbd>" + keys + "</kbd>"))
          << window.toStdString() << ": " << text.toStdString() << " " << keys.toStdString();
    }
  }
}

// One window of the program as the page must describe it.
struct WindowOnPage {
  const char* form;      // its class (and header) name
  const char* anchor;    // the id of its section
  const char* name;      // what the page calls it where its title bar names nothing of its own
  QWidget* window;       // the window, made by the program
  QList<const QMenu*> popups;  // its pop-up menus
};

// The section names the window by its title bar, or by its name where the title bar shows only the
// program's name or nothing; the page links to the section; every menu of its menu bar, every
// pop-up menu and every tab is described there.
void ExpectDescribed(const QString& page, const WindowOnPage& w) {
  SCOPED_TRACE(w.form);
  ASSERT_NE(w.window, nullptr);
  const QString section = Section(page, QString::fromLatin1(w.anchor));
  ASSERT_FALSE(section.isEmpty()) << "no section #" << w.anchor;
  EXPECT_TRUE(page.contains(QStringLiteral("href=\"#%1\"").arg(QString::fromLatin1(w.anchor))));
  const QString title = w.window->windowTitle();
  const QString name = title.isEmpty() || title == AppTitle() ? QString::fromLatin1(w.name) : title;
  EXPECT_FALSE(name.isEmpty());
  EXPECT_TRUE(VisibleText(section).contains(name, Qt::CaseInsensitive)) << name.toStdString();
  int items = 0;
  for (const QMenuBar* bar : w.window->findChildren<QMenuBar*>()) {
    for (const QAction* top : bar->actions()) {
      if (!top->menu()) continue;
      ExpectMenuDescribed(section, top->menu(), false, name);
      items += int(top->menu()->actions().size());
    }
  }
  for (const QMenu* popup : w.popups) {
    ExpectMenuDescribed(section, popup, true, name);
    items += int(popup->actions().size());
  }
  for (const QTabWidget* tabs : w.window->findChildren<QTabWidget*>()) {
    for (int i = 0; i < tabs->count(); ++i) {
      const QString tab = tabs->tabText(i).remove('&').trimmed();
      EXPECT_TRUE(section.contains(">" + tab + "<")) << name.toStdString() << ": tab " << tab.toStdString();
      ++items;
    }
  }
  if (!w.window->findChildren<QMenuBar*>().isEmpty() || !w.popups.isEmpty()) {
    EXPECT_GT(items, 0);
  }
  // The buttons of a toolbar are named in a table of the section, in the toolbar's order: no
  // button left out and none that the window lacks. The main window's and the editor's buttons
  // change their tips with what is shown, and their sections describe them in their own way.
  const QString form = QString::fromLatin1(w.form);
  if (form == QLatin1String("frmLumora") || form == QLatin1String("frmEdit")) return;
  for (const ui::Toolbar* bar : w.window->findChildren<ui::Toolbar*>()) {
    QStringList tips;
    for (int i = 1; i <= bar->Count(); ++i) {
      const ui::ToolbarButton* b = bar->Button(i);
      if (b->Style() == 0 && !b->ToolTipText().isEmpty()) tips << b->ToolTipText();
    }
    EXPECT_FALSE(tips.isEmpty()) << name.toStdString() << ": a toolbar without buttons";
    const qsizetype at = section.indexOf(QLatin1String("<th>Toolbar button</th>"));
    ASSERT_GE(at, 0) << name.toStdString() << ": its toolbar is not described";
    const QString table = section.mid(at, section.indexOf(QLatin1String("</table>"), at) - at);
    QStringList rows;
    for (auto it = QRegularExpression(QStringLiteral("<tr><td>([^<]*)</td>")).globalMatch(table); it.hasNext();)
      rows << it.next().captured(1);
    EXPECT_EQ(rows.join(" | ").toStdString(), tips.join(" | ").toStdString()) << name.toStdString();
  }
}

// The windows of the program by their headers: every frm*.h of the source tree.
QSet<QString> FormsOfTheSource() {
  QSet<QString> forms;
  QDirIterator it(QStringLiteral(LUMORA_SOURCE_DIR), {QStringLiteral("frm*.h")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString relative = QDir(QStringLiteral(LUMORA_SOURCE_DIR)).relativeFilePath(path);
    if (relative.startsWith(QLatin1String("tests/")) || relative.startsWith(QLatin1String("build"))) continue;
    forms.insert(QFileInfo(path).completeBaseName());
  }
  return forms;
}

class HelpPage : public MainWindowTest {};

TEST_F(HelpPage, DescribesEveryWindowWithItsMenusShortcutsAndTabs) {
  const QString page = PageText();
  ASSERT_FALSE(page.isEmpty());
  // The boxes of the print window and the edit settings are Velmira controls.
  velmira_test::ComponentRegistry components;
  ASSERT_EQ(velmira_test::ComponentRegistry::Register(velmira_test::LibraryPath()), component::S_OK);
  const QString photo = Write(QStringLiteral("photo.jpg"));

  frmLumora* main = Window();
  main->show();
  auto edit = std::make_unique<frmEdit>();
  frmZoom* zoom = frmZoom::Load(nullptr);
  // Made without an editor to chart, the histogram reports that it has nothing to count.
  frmHistogram* histogram = frmHistogram::Form();
  auto editSettings = std::make_unique<frmEditSettings>();
  auto fullScreen = std::make_unique<frmFullScreen>();
  auto slideShow = std::make_unique<frmSlideShow>();
  auto settings = std::make_unique<frmLumoraSettings>();
  auto publish = std::make_unique<frmPublish>();
  auto list = std::make_unique<frmList>();
  auto printImages = std::make_unique<frmPrintImages>();
  // Their toolbars as opening them fills them.
  publish->SetToolBar();
  list->SetToolBar();
  printImages->SetToolBar();
  auto about = std::make_unique<frmAbout>();
  auto error = std::make_unique<frmError>();
  auto progress = std::make_unique<frmProgress>();
  // The favorite directories manager and the rename window as the main window opens them, and the
  // favorite settings manager over the rename window.
  frmFavoriteDirectories::Entry();
  ASSERT_NE(frmFavoriteDirectories::Form(), nullptr);
  frmRename::Entry();
  ASSERT_NE(frmRename::Form(), nullptr);
  frmFavoriteSettings::Entry(frmRename::Form()->FavoriteTool(), QStringLiteral("Rename"));
  ASSERT_NE(frmFavoriteSettings::Form(), nullptr);
  frmPrintList::Entry(*list->sggList);
  ASSERT_NE(frmPrintList::Form(), nullptr);
  // The quick view is modal: it is looked at while it is open.
  QString quickViewTitle;
  // Events run while the picture decodes, before the window shows: it is looked for until it is up.
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (frmQuickView* q = frmQuickView::Form(); q && q->isVisible()) {
      look.stop();
      quickViewTitle = q->windowTitle();
      q->close();
    }
  });
  look.start(0);
  frmQuickView::Entry(photo, main);
  ASSERT_FALSE(quickViewTitle.isEmpty());
  QWidget quickView;
  quickView.setWindowTitle(quickViewTitle);

  const WindowOnPage windows[] = {
      {"frmLumora", "main", "main window", main, {main->mnuPopUpImage}},
      {"frmEdit", "editor", "editor", edit.get(), {edit->mnuPopUp}},
      {"frmZoom", "zoom", "", zoom, {}},
      {"frmHistogram", "histogram", "", histogram, {}},
      {"frmEditSettings", "edit-settings", "", editSettings.get(), {}},
      {"frmFullScreen", "fullscreen", "full screen", fullScreen.get(), {}},
      {"frmSlideShow", "slideshow", "slide show", slideShow.get(), {}},
      {"frmQuickView", "quickview", "", &quickView, {}},
      {"frmLumoraSettings", "settings", "", settings.get(), {}},
      {"frmFavoriteDirectories", "favorite-directories", "", frmFavoriteDirectories::Form(), {}},
      {"frmFavoriteSettings", "favorite-settings", "", frmFavoriteSettings::Form(), {}},
      {"frmRename", "rename", "", frmRename::Form(), {}},
      {"frmPublish", "publish", "", publish.get(), {}},
      {"frmList", "list", "", list.get(), {}},
      {"frmPrintList", "print-list", "", frmPrintList::Form(), {}},
      {"frmPrintImages", "print", "", printImages.get(), {}},
      {"frmAbout", "about", "About", about.get(), {}},
      {"frmError", "error", "", error.get(), {}},
      {"frmProgress", "progress", "progress window", progress.get(), {}},
  };
  QSet<QString> described;
  for (const WindowOnPage& w : windows) {
    ExpectDescribed(page, w);
    described.insert(QString::fromLatin1(w.form));
  }
  // Every window of the source is in the table above, but two that never show as windows of
  // their own: the host that places the file dialogs, and the touch-up brush's marker square.
  QSet<QString> forms = FormsOfTheSource();
  ASSERT_FALSE(forms.isEmpty());
  forms.remove(QStringLiteral("frmCommonDialog"));
  forms.remove(QStringLiteral("frmTransparent"));
  EXPECT_EQ(forms, described) << "windows without a place on the page: "
                              << QStringList((forms - described).begin(), (forms - described).end()).join(", ").toStdString();

  frmPrintList::Unload();
  frmFavoriteSettings::Unload();
  frmRename::Unload();
  frmFavoriteDirectories::Unload();
  frmHistogram::Unload();
  frmZoom::Unload();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // The settings it names are the program's sections.
  for (const char* section : {"Main", "General", "Thumbnail", "Image", "Tooltip", "SlideShow", "Wallpaper", "Edit",
                              "Zoom", "Histogram", "Quick View", "Rename", "Publish", "List", "Print List",
                              "Print Images", "Progress", "Favorite Directories"})
    EXPECT_TRUE(page.contains(QString("<td>%1</td>").arg(section))) << section;
}

TEST(HelpPageText, EveryLinkLeadsToAPlaceOnThePageOrToAFile) {
  const QString page = PageText();
  ASSERT_FALSE(page.isEmpty());
  QSet<QString> ids;
  const QRegularExpression id(QStringLiteral("\\bid=\"([^\"]*)\""));
  for (auto it = id.globalMatch(page); it.hasNext();) {
    const QString value = it.next().captured(1);
    EXPECT_FALSE(ids.contains(value)) << "the id is used twice: " << value.toStdString();
    ids.insert(value);
  }
  const QDir folder = QFileInfo(kBin + "/../share/lumora/help/index.html").dir();
  int links = 0;
  const QRegularExpression href(QStringLiteral("\\bhref=\"([^\"]*)\""));
  for (auto it = href.globalMatch(page); it.hasNext();) {
    const QString target = it.next().captured(1);
    ++links;
    if (target.startsWith('#')) {
      EXPECT_TRUE(ids.contains(target.mid(1))) << "no place on the page: " << target.toStdString();
    } else {
      // Any other link is a file installed beside the page: the page is read where there may be
      // no network.
      const QString file = QString(target).section('#', 0, 0);
      EXPECT_FALSE(file.contains(':')) << "a link out of the installed help: " << target.toStdString();
      EXPECT_TRUE(QFileInfo(folder.filePath(file)).isFile()) << "no such file: " << target.toStdString();
    }
  }
  EXPECT_GT(links, 20);
  // The contents lead to every part of the page.
  const QString contents = Section(page, QStringLiteral("contents"));
  ASSERT_FALSE(contents.isEmpty());
  for (auto it = QRegularExpression(QStringLiteral("<h2[^>]*\\bid=\"([^\"]*)\"")).globalMatch(page); it.hasNext();) {
    const QString part = it.next().captured(1);
    if (part == QLatin1String("contents")) continue;
    EXPECT_TRUE(contents.contains("href=\"#" + part + "\"")) << "not in the contents: " << part.toStdString();
  }
}

TEST(HelpPageText, SaysOfNoWindowThatItIsUnfinished) {
  const QString text = VisibleText(PageText()).toLower();
  ASSERT_FALSE(text.isEmpty());
  for (const char* phrase : {"placeholder", "not do their work", "not do its work", "does not work", "do not work",
                             "not work yet", "not yet", "not implemented", "not available", "coming soon",
                             "in this version", "in a later version", "under construction"})
    EXPECT_FALSE(text.contains(QLatin1String(phrase))) << phrase;
}

// The real launch service and the help program as built, with a recording opener first on the
// PATH that ends with `exitCode`; the recording service and the PATH come back at the end.
struct RealLaunch {
  explicit RealLaunch(int exitCode) {
    qputenv("PATH", (StubOpener(t.path() + "/stub", record, exitCode) + ":").toUtf8() + oldPath);
    recording = os::SetOs(nullptr);
    SetAppPathForTesting(kBin);
  }
  ~RealLaunch() {
    os::SetOs(recording);
    qputenv("PATH", oldPath);
  }
  QTemporaryDir t;
  const QString record = t.path() + "/opened.txt";
  const QByteArray oldPath = qgetenv("PATH");
  os::OsService* recording = nullptr;
};

TEST_F(HelpPage, HelpContentsStartsTheHelpProgramBesideTheProgram) {
  RealLaunch launch(0);
  const QString& record = launch.record;
  frmLumora* f = Window();
  f->mnuContents->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(record).size() > 0; }, testing_support::kPatienceMs));
  EXPECT_EQ(ReadAll(record), QFileInfo(kBin + "/../share/lumora/help/index.html").canonicalFilePath() + "\n");
  EXPECT_TRUE(s.ui.messages.empty()) << s.ui.MessageTexts().join("\n").toStdString();
}

TEST_F(HelpPage, WhenNoBrowserOpensThePageAMessageSaysWhereItIs) {
  // The opener finds no browser.
  RealLaunch launch(3);
  const QString& record = launch.record;
  frmLumora* f = Window();
  f->mnuContents->trigger();
  const bool told = QTest::qWaitFor([&] { return !s.ui.messages.empty(); }, testing_support::kPatienceMs);
  ASSERT_TRUE(told);
  const QString page = QFileInfo(kBin + "/../share/lumora/help/index.html").canonicalFilePath();
  EXPECT_EQ(ReadAll(record), page + "\n");
  ASSERT_EQ(s.ui.messages.size(), 1u);
  EXPECT_EQ(s.ui.messages[0].text,
            "Unable to open the help page in a web browser.\r\n\r\nThe help page is " + os::ShownName(page) + ".");
  EXPECT_EQ(s.ui.messages[0].icon, ui::Icon::Exclamation);
}

// How Help > Contents ends with the launch service: the help program does not start, it starts
// and opens the page, or it starts and no browser takes the page. The program's folder holds a
// character that would turn the message round: the page's place is shown escaped.
struct HelpLaunch {
  const char* label;
  bool starts;
  bool succeeds;
  const char* message;  // with %1 for the program's folder as shown, "" for none
};

void PrintTo(const HelpLaunch& c, std::ostream* os) { *os << c.label; }

class HelpLaunchTest : public MainWindowTest, public testing::WithParamInterface<HelpLaunch> {};

TEST_P(HelpLaunchTest, SaysWhatWentWrongAndWhereThePageIs) {
  const HelpLaunch& c = GetParam();
  const QString root = QString::fromUtf8("/opt/lu\xe2\x80\xae" "aromul");
  const QString shownRoot = QStringLiteral("/opt/lu\\u202Earomul");
  SetAppPathForTesting(root + "/bin");
  s.os.startResult = c.starts;
  s.os.programSucceeds = c.succeeds;
  Window()->mnuContents->trigger();
  // A failure after the start comes among the events.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();
  ASSERT_EQ(s.os.programs, QStringList{root + "/bin/Help"});
  if (*c.message == '\0') {
    EXPECT_TRUE(s.ui.messages.empty()) << s.ui.MessageTexts().join("\n").toStdString();
  } else {
    ASSERT_EQ(s.ui.messages.size(), 1u);
    EXPECT_EQ(s.ui.messages[0].text, QString::fromUtf8(c.message).arg(shownRoot));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Launches, HelpLaunchTest,
    testing::Values(HelpLaunch{"does_not_start", false, true, "Unable to open %1/bin/Help"},
                    HelpLaunch{"opens_the_page", true, true, ""},
                    HelpLaunch{"no_browser", true, false,
                               "Unable to open the help page in a web browser.\r\n\r\n"
                               "The help page is %1/share/lumora/help/index.html."}),
    [](const testing::TestParamInfo<HelpLaunch>& info) { return std::string(info.param.label); });

}  // namespace
