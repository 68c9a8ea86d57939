// The favorite-directories manager over the real main window: the rows and their statistics,
// the link and its click, Find JPG(s), and the rewrite of the menu and the store on closing.

#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QLocale>
#include <QPushButton>
#include <QCloseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "browser/BrowserFixture.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/SGGrid.h"
#include "platform/os/FileName.h"
#include "platform/registry/Reg.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/StatusBar.h"
#include "settings/DirectoryStatistics.h"
#include "settings/frmFavoriteDirectories.h"
#include "shell/frmProgress.h"
#include "support/Patience.h"

using browser_testing::MainWindowTest;
using testing_support::LocalTime;
using testing_support::SetModified;

namespace {

using Manager = frmFavoriteDirectories;

// Watches the progress windows as they open: their task, the manager's status at that moment,
// the values their bar takes, and optionally presses Cancel at once.
class ProgressWatch : public QObject {
 public:
  // A filter on the application object sees the events of every object in its thread. That is how
  // the watch finds progress windows the tests hold no pointer to.
  ProgressWatch() { qApp->installEventFilter(this); }
  ~ProgressWatch() override { qApp->removeEventFilter(this); }
  QStringList tasks;
  QStringList statuses;
  QList<int> values;
  // Applies to the window whose task is "Searching". Other progress windows run on undisturbed.
  bool cancelSearch = false;
  // Called last, after the task and status have been recorded and a cancel has been pressed.
  std::function<void(frmProgress*)> onShow;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* p = qobject_cast<frmProgress*>(watched)) {
        tasks << p->lblTaskName->text();
        // The status is copied at the moment of showing, because the manager replaces it when the
        // work ends.
        if (Manager* m = Manager::Form()) statuses << m->staStatus->Panel("Status")->Text();
        // A progress window may be shown more than once. Without this set each further showing
        // would connect its bar again and record every value twice.
        if (!bars_.contains(p->prgProgress)) {
          bars_.insert(p->prgProgress);
          connect(p->prgProgress, &QProgressBar::valueChanged, this, [this](int v) {
            // Zero is left out, so a bar being reset does not appear among the steps of the work.
            if (v != 0) values << v;
          });
        }
        if (cancelSearch && p->lblTaskName->text() == "Searching") p->cmdCancel_Click();
        if (onShow) onShow(p);
      }
    }
    // Returning false lets the event go on to its object. The watch observes and consumes nothing.
    return false;
  }

 private:
  QSet<QObject*> bars_;
};

class FavoritesTest : public MainWindowTest {
 protected:
  QTemporaryDir tree;

  void SetUp() override {
    // Carries out deletions still pending from the test before, so that its windows are gone
    // before a new main window is built.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MainWindowTest::SetUp();
    // Sizes and dates are formatted by the default locale, and the expected texts such as "5,120"
    // hold for this one. TearDown puts the C locale back.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Open();
    // The main window's own work on its folder is done before the manager opens, as when a
    // person opens it.
    EXPECT_TRUE(QTest::qWaitFor([] { return !modViews::IsLayoutBusy(); }, testing_support::kPatienceMs));
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    // A test that stops early can leave the manager open. It is closed while the main window still
    // exists, with a No queued in case rows are checked, since the closing would ask about them.
    if (Manager::Form()) {
      s.ui.answers.push_back(ui::Answer::No);
      Manager::Unload();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Some tests make names that are not valid UTF-8, so the tree is emptied through the raw bytes
    // of the names.
    RemoveFilesByBytes(tree.path());
    MainWindowTest::TearDown();
    QLocale::setDefault(QLocale::c());
  }

  // A folder under the tree (made with its parents), qualified; name as bytes through PathText.
  QString Folder(const QString& relative) {
    const QString path = tree.path() + "/" + relative;
    QByteArray bytes = os::PathBytes(path);
    // Makes one folder at each "/" and one at the end: "start/empty/deep" makes start, then
    // start/empty, then start/empty/deep. A folder that exists already makes mkdir fail, and that
    // result is ignored, so calls may share parents.
    for (qsizetype i = tree.path().size() + 1; i <= bytes.size(); ++i)
      if (i == bytes.size() || bytes[i] == '/') ::mkdir(bytes.left(i).constData(), 0755);
    // The closing slash is part of the path. Favorites are stored with it, and the tests append
    // file names straight to the result.
    return path + "/";
  }
  // Makes a file of the given length without writing content, which is enough wherever names and
  // sizes alone are counted. It returns void because the ASSERT macros may only be used in such
  // functions.
  static void File(const QString& path, qint64 bytes) {
    const int fd = ::open(os::PathBytes(path).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << os::ShownName(path).toStdString();
    ASSERT_EQ(::ftruncate(fd, bytes), 0);  // sparse: no disk space taken
    ::close(fd);
  }

  // The favorites as the main window holds them: menu items and the store.
  void AddFavorite(const QString& path) {
    // A favorite lives in the menu and in the store. Both are filled here so that they agree
    // before the manager opens, as its closing rewrites both.
    Window()->LoadFavoritesItem(path);
    modRegistry::SetRegistry("Favorite Directories", path, path);
  }
  QStringList MenuPaths() {
    QStringList out;
    frmLumora* f = frmLumora::Loaded();
    // Favorites start at index 1. Item 0 of the menu is not one of them.
    for (int i = 1; i < f->mnuFavorites.size(); ++i) out << f->FavoriteCaption(i);
    return out;
  }
  // A missing key and a key without values both give an empty list, so keyExists is there for
  // callers that must tell them apart.
  static QStringList StoredPaths(bool* keyExists = nullptr) {
    registry::Reg& r = registry::SettingsObject();
    r.hkey = registry::HiveUser;
    r.keypath = QString::fromUtf8(modGlobals::ProgramKey) + "Favorite Directories";
    if (keyExists) *keyExists = r.keyexists();
    QStringList out;
    for (const QString& name : r.enumvalues()) {
      r.valuename = name;
      EXPECT_EQ(r.readvalue(), name) << "a favorite's value is its name";
      out << name;
    }
    return out;
  }

  // Opens the manager and returns once it reports that it is activated, so that a test acts on
  // finished rows. A missing form is recorded as a failure and returned as null, which is why the
  // callers assert the result before using it.
  Manager* OpenManager() {
    Manager::Entry();
    Manager* m = Manager::Form();
    EXPECT_NE(m, nullptr);
    if (m) {
      EXPECT_TRUE(QTest::qWaitFor([m] { return m->Activated(); }, testing_support::kPatienceMs));
    }
    return m;
  }

  // Row texts: Directory | Files | Size | Created, and the back colour of Files.
  static QString Cell(Manager* m, int row, const char* key) {
    grid::SGGrid* g = m->sggFavoriteDirs;
    // Rows are given by their position, counted from 1, and turned into the row's Id. Columns go
    // by key. A check therefore does not depend on the order of the columns.
    return g->CellByKey(g->Rows().Item(row).Id(), key).Text();
  }
  static uint32_t Back(Manager* m, int row, const char* key) {
    grid::SGGrid* g = m->sggFavoriteDirs;
    return g->CellByKey(g->Rows().Item(row).Id(), key).Style().BackColor();
  }
  static bool IsChecked(Manager* m, int row) { return Cell(m, row, "Remove") == "True"; }
  static void Check(Manager* m, int row, bool on) {
    grid::SGGrid* g = m->sggFavoriteDirs;
    // Sets the value in the grid directly, without a mouse event, so no link or click handling
    // takes part.
    g->CellByKey(g->Rows().Item(row).Id(), "Remove").SetValue(on);
  }
  static QStringList RowPaths(Manager* m) {
    QStringList out;
    for (int i = 1; i <= m->sggFavoriteDirs->RowCount(); ++i)
      out << m->RowPath(m->sggFavoriteDirs->Rows().Item(i).Id());
    return out;
  }
  static QString Panel(Manager* m, const char* key) { return m->staStatus->Panel(key)->Text(); }

  // The centre of a cell in the grid's own coordinates.
  static QPoint CellPoint(Manager* m, int row, const char* key) {
    grid::SGGrid* g = m->sggFavoriteDirs;
    QTableView* v = g->View();
    const int col = g->Columns().Item(QString::fromLatin1(key)).Position();
    // The grid counts rows from 1 and the model from 0. The column's position is a visual one and
    // goes through the header, so the right cell is found even when the columns have been moved.
    const QRect r = v->visualRect(v->model()->index(row - 1, v->horizontalHeader()->logicalIndex(col)));
    // visualRect answers in the viewport's coordinates, which leave out the headers, while the
    // grid's mouse handlers get points measured from the grid itself.
    return v->viewport()->mapTo(g, r.center());
  }
  static void Hover(Manager* m, int row, const char* key) {
    const QPoint p = CellPoint(m, row, key);
    // The handler is called directly with the point, so the outcome does not depend on where the
    // real pointer is.
    m->sggFavoriteDirs_MouseMove(0, 0, p.x(), p.y());
  }
  // Sends just the release of the button. The link is set up by a mouse move, so a test that
  // follows a link calls Hover on the same cell first.
  static void Click(Manager* m, int row, const char* key) {
    const QPoint p = CellPoint(m, row, key);
    m->sggFavoriteDirs_MouseUp(1, 0, p.x(), p.y());
  }
};

// ---- statistics texts ------------------------------------------------------------------------

struct MegabyteCase {
  // A double holds whole byte counts far beyond 32 bits exactly, as the three-terabyte case needs.
  double bytes;
  const char* text;
};
void PrintTo(const MegabyteCase& c, std::ostream* os) { *os << qint64(c.bytes) << " bytes"; }
class Megabytes : public ::testing::TestWithParam<MegabyteCase> {};
TEST_P(Megabytes, WholeMegabytesHalvesAwayFromZeroGroupedByTheLocale) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(DirectoryStatistics::MegabytesText(GetParam().bytes), GetParam().text);
  QLocale::setDefault(QLocale::c());
}
// A megabyte is 1,048,576 bytes. 524,288 is exactly 0.5 and must show 1, where rounding halves to
// even would give 0. 1,572,864 is 1.5 and shows 2, 400,000 is about 0.38 and shows 0, and
// 1,294,597,529 is about 1,234.6 and shows 1,235.
INSTANTIATE_TEST_SUITE_P(Sizes, Megabytes,
                         ::testing::Values(MegabyteCase{0, "0"}, MegabyteCase{400000, "0"},
                                           MegabyteCase{524288, "1"},  // exactly half a megabyte
                                           MegabyteCase{1572864, "2"}, MegabyteCase{3670016, "4"},
                                           MegabyteCase{1294597529, "1,235"},
                                           MegabyteCase{5.0 * 1024 * 1024 * 1024, "5,120"},
                                           MegabyteCase{3.0 * 1024 * 1024 * 1024 * 1024, "3,145,728"}));

// The times cover both ends of the twelve-hour clock: midnight is 12 AM and noon is 12 PM. The
// texts for the status panels end in two spaces, which are part of what is compared.
TEST(DirectoryStatisticsTexts, DatesAndTotalsFollowTheLocaleSeparators) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const struct {
    QDateTime when;
    const char* text;
  } dates[] = {{QDateTime(QDate(2004, 3, 7), QTime(21, 5, 2)), "03/07/2004 09:05:02 PM"},
               {QDateTime(QDate(2011, 11, 30), QTime(12, 0, 59)), "11/30/2011 12:00:59 PM"},
               {QDateTime(QDate(1999, 1, 2), QTime(0, 0, 0)), "01/02/1999 12:00:00 AM"},
               {QDateTime(QDate(2020, 12, 31), QTime(11, 59, 59)), "12/31/2020 11:59:59 AM"}};
  for (const auto& d : dates) EXPECT_EQ(DirectoryStatistics::DateText(d.when), d.text);
  EXPECT_EQ(DirectoryStatistics::DirectoriesText(0), "0 directories  ");
  EXPECT_EQ(DirectoryStatistics::DirectoriesText(1), "1 directory  ");
  EXPECT_EQ(DirectoryStatistics::DirectoriesText(3), "3 directories  ");
  EXPECT_EQ(DirectoryStatistics::FilesText(0), "0 file(s)  ");
  EXPECT_EQ(DirectoryStatistics::SizeText(1294597529), "1,235 MB  ");
  // Under a German locale the separators become dots, but month, day, year and the AM/PM clock
  // stay in the same order.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(DirectoryStatistics::DateText(QDateTime(QDate(2011, 11, 30), QTime(12, 0, 59))), "11.30.2011 12:00:59 PM");
  EXPECT_EQ(DirectoryStatistics::MegabytesText(1294597529), "1.235");
  QLocale::setDefault(QLocale::c());
}

// Everything up to and including the last "/" must come back unchanged. Leading and trailing
// spaces and a newline are legal in folder names and must not be trimmed, and the byte 0xE9 alone
// is not valid UTF-8, so it must survive the conversion to text and back.
TEST(DirectoryStatisticsTexts, TheFolderOfAFileKeepsItsNameExactly) {
  const QString latin1 = os::PathText(QByteArray("/p/caf\xe9/x.jpg"));
  const struct {
    QString file, folder;
  } cases[] = {{"/p/a/x.jpg", "/p/a/"},
               {"/p/ lead/x.jpg", "/p/ lead/"},
               {"/p/trail /x.jpg", "/p/trail /"},
               {"/p/new\nline/x.jpg", "/p/new\nline/"},
               {latin1, os::PathText(QByteArray("/p/caf\xe9/"))},
               {"/x.jpg", "/"}};
  for (const auto& c : cases) EXPECT_EQ(DirectoryStatistics::FolderOfFile(c.file), c.folder) << c.file.toStdString();
}

// ---- loading ---------------------------------------------------------------------------------

// The manager loads its rows in a loop that lets events run; one of those events may rebuild the
// main window's Favorites menu (here: cut to its first item). The rows are the favorites as they
// were when the loading began, never an item read past the menu's new end.
TEST_F(FavoritesTest, TheMenuRebuiltWhileTheRowsLoadChangesNothingOfTheLoading) {
  const QString a = Folder("a"), b = Folder("b"), c = Folder("c");
  for (const QString& folder : {a, b, c}) {
    File(folder + "one.jpg", 1000);
    AddFavorite(folder);
  }
  frmLumora* f = Window();
  bool cut = false;
  ProgressWatch watch;
  // At the loading's first progress the menu is cut: the next passes of events see it short.
  QTimer timer;
  // With an interval of 0 the timer fires on each pass of the event loop, so it gets its turn as
  // soon as the loading lets events run.
  timer.setInterval(0);
  QObject::connect(&timer, &QTimer::timeout, f, [&] {
    // Waiting for a first bar value makes sure that the loading is under way. The cut then leaves
    // two menu items: item 0 and the first favorite.
    if (cut || watch.values.isEmpty()) return;
    while (f->mnuFavorites.size() > 2) delete f->mnuFavorites.takeLast();
    cut = true;
  });
  // OpenManager loads the rows before it returns, so the timer has to be running already.
  timer.start();
  Manager* m = OpenManager();
  timer.stop();
  ASSERT_TRUE(m);
  // Without this check the test would also pass when the menu was still whole during the loading.
  ASSERT_TRUE(cut) << "no events ran while the rows loaded";
  EXPECT_EQ(RowPaths(m), (QStringList{a, b, c}));
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

// The window manager's close of the manager while its first load runs (the load lets events
// run) waits for the load: the rows are all read, and then the manager closes as asked, writing
// the favorites it loaded.
TEST_F(FavoritesTest, AWindowManagersCloseDuringTheFirstLoadWaitsForIt) {
  const QString a = Folder("a"), b = Folder("b"), c = Folder("c");
  for (const QString& folder : {a, b, c}) {
    File(folder + "one.jpg", 1000);
    AddFavorite(folder);
  }
  ProgressWatch watch;
  // A QPointer turns null when its object is deleted, so the later check shows that the form
  // outlived the loading.
  QPointer<Manager> closed;
  bool asked = false;
  QTimer timer;
  timer.setInterval(0);
  QObject::connect(&timer, &QTimer::timeout, Window(), [&] {
    Manager* m = Manager::Form();
    // Waits for the progress window to open, which places the close request inside the first load,
    // and asks once.
    if (asked || !m || watch.tasks.isEmpty()) return;
    closed = m;
    // The event goes to the native window's object, as a close from the window manager does. It is
    // posted, so it is handled in a later pass of events and not inside this timer call. The event
    // queue takes ownership of it.
    QCoreApplication::postEvent(m->windowHandle(), new QCloseEvent);
    asked = true;
  });
  timer.start();
  s.ui.answers.push_back(ui::Answer::No);  // should the closing ask about checked rows
  // Entry is called directly because OpenManager waits for activation through a plain pointer, and
  // this form may close and be deleted during such a wait.
  Manager::Entry();
  timer.stop();
  ASSERT_TRUE(asked) << "no events ran while the rows loaded";
  ASSERT_TRUE(closed);
  // The rows have to be read here, before events run again and the postponed close removes the
  // form.
  EXPECT_EQ(RowPaths(closed), (QStringList{a, b, c}));
  EXPECT_TRUE(QTest::qWaitFor([] { return Manager::Form() == nullptr; }, testing_support::kPatienceMs)) << "the close was lost";
  EXPECT_EQ(MenuPaths(), (QStringList{a, b, c}));
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

TEST_F(FavoritesTest, RowsShowCountsSizesAndDatesAndMissingFoldersOnLightYellow) {
  const QString a = Folder("a"), gone = Folder("gone"), big = Folder("big");
  File(a + "one.jpg", 1000000);
  File(a + "two.JPG", 2670016);  // 3,670,016 bytes in all: 3.5 MB shows 4
  // The text file must be left out of the count and the size: with its 5,000,000 bytes the row
  // would show 8 instead of 4.
  File(a + "note.txt", 5000000);
  // Five gigabytes do not fit in 32 bits, so this also checks the width of the size arithmetic.
  File(big + "huge.jpg", 5LL * 1024 * 1024 * 1024);
  // Adding files changes a folder's modification time, so the time is set after the files are in
  // place. It is this time that the "Created" column shows.
  SetModified(a, LocalTime(2011, 11, 30, 12, 0, 59));
  AddFavorite(a);
  AddFavorite(gone);
  AddFavorite(big);
  // The folder goes after it became a favorite, so its row must stay and carry the marks of a
  // missing folder.
  ASSERT_EQ(::rmdir(os::PathBytes(gone).constData()), 0);

  ProgressWatch watch;
  Manager* m = OpenManager();
  ASSERT_TRUE(m);
  ASSERT_EQ(m->sggFavoriteDirs->RowCount(), 3);
  EXPECT_EQ(watch.tasks, QStringList{"Loading Favorites"});
  // One step for each of the three favorites, in rounded percent: 1/3 is 33, 2/3 is 67 and 3/3 is
  // 100.
  EXPECT_EQ(watch.values, (QList<int>{33, 67, 100}));
  EXPECT_EQ(RowPaths(m), (QStringList{a, gone, big}));
  EXPECT_EQ(Cell(m, 1, "Files"), "2");
  EXPECT_EQ(Cell(m, 1, "Size"), "4");
  EXPECT_EQ(Cell(m, 1, "Created"), "11/30/2011 12:00:59 PM");
  EXPECT_EQ(Cell(m, 3, "Size"), "5,120");
  for (const char* key : {"Files", "Size", "Created"}) {
    EXPECT_EQ(Cell(m, 2, key), "?");
    EXPECT_EQ(Back(m, 2, key), Manager::MissingBackColor);
    EXPECT_EQ(Back(m, 1, key), Manager::PresentBackColor);
    EXPECT_EQ(Back(m, 3, key), Manager::PresentBackColor);
  }
  for (int row = 1; row <= 3; ++row) EXPECT_FALSE(IsChecked(m, row));
  // The missing folder counts as a directory but adds nothing to the other totals. The files are 2
  // + 1 = 3, and the size is 3.5 + 5,120 = 5,123.5 MB, shown as 5,124.
  EXPECT_EQ(Panel(m, "TotalDirectories"), "3 directories  ");
  EXPECT_EQ(Panel(m, "TotalFiles"), "3 file(s)  ");
  EXPECT_EQ(Panel(m, "TotalSize"), "5,124 MB  ");
  EXPECT_EQ(Panel(m, "Status"), "Load complete  ");
  EXPECT_EQ(m->windowTitle(), "Lumora - Manage Favorite Directories");
  // The main window is disabled for as long as the manager is open. The closing tests check that
  // it comes back.
  EXPECT_FALSE(frmLumora::Loaded()->isEnabled());
  EXPECT_EQ(StatusText(), "Favorite directories  ");
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

TEST_F(FavoritesTest, AFileAnUnreadableFolderAndNoFavoritesAtAll) {
  Manager* m = OpenManager();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->sggFavoriteDirs->RowCount(), 0);
  EXPECT_EQ(Panel(m, "TotalDirectories"), "0 directories  ");
  EXPECT_EQ(Panel(m, "TotalFiles"), "0 file(s)  ");
  EXPECT_EQ(Panel(m, "TotalSize"), "0 MB  ");
  Manager::Unload();
  // The first manager is deleted here, before the second one is opened in the same test.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  const QString locked = Folder("locked");
  File(locked + "x.jpg", 10);
  ::chmod(os::PathBytes(locked).constData(), 0);
  File(tree.path() + "/plain", 10);
  // This favorite is written like a folder but names a plain file, and it must be marked just like
  // a folder that is missing.
  AddFavorite(tree.path() + "/plain/");
  AddFavorite(locked);
  m = OpenManager();
  ASSERT_TRUE(m);
  // The superuser reads every folder: only the file is missing then.
  for (int row = 1; row <= (::geteuid() == 0 ? 1 : 2); ++row) {
    EXPECT_EQ(Cell(m, row, "Files"), "?");
    EXPECT_EQ(Back(m, row, "Files"), Manager::MissingBackColor);
  }
  // Both rows count as directories although their contents could not be read.
  EXPECT_EQ(Panel(m, "TotalDirectories"), "2 directories  ");
  ::chmod(os::PathBytes(locked).constData(), 0755);
  // A folder that comes back loses its marks on a refresh.
  m->mnuRefresh_Click();
  // With its permissions back, the locked folder can be counted again, and the refresh must
  // restore the cell's colour along with the number.
  EXPECT_EQ(Cell(m, 2, "Files"), "1");
  EXPECT_EQ(Back(m, 2, "Files"), Manager::PresentBackColor);
  EXPECT_EQ(Panel(m, "Status"), "Refresh complete  ");
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

// ---- the link --------------------------------------------------------------------------------

TEST_F(FavoritesTest, OnlyTheStatisticCellsAndDirectoryOfAPresentRowLink) {
  const QString a = Folder("a"), gone = Folder("gone");
  AddFavorite(a);
  AddFavorite(gone);
  ::rmdir(os::PathBytes(gone).constData());
  Manager* m = OpenManager();
  ASSERT_TRUE(m);
  // The cells are visited in this order on one grid, so each step also checks that the link of the
  // step before is gone. The last entry makes Size a link again, which the check after the loop
  // needs.
  const struct {
    int row;
    const char* key;
    bool link;
  } cases[] = {{1, "Directory", true}, {1, "Files", true},  {1, "Size", true},       {1, "Created", true},
               {1, "Remove", false},   {2, "Files", false}, {2, "Directory", false}, {1, "Size", true}};
  for (const auto& c : cases) {
    Hover(m, c.row, c.key);
    grid::SGGrid* g = m->sggFavoriteDirs;
    grid::Cell cell = g->CellByKey(g->Rows().Item(c.row).Id(), c.key);
    EXPECT_EQ(cell.Style().ForeColor() == Manager::LinkForeColor, c.link) << c.row << " " << c.key;
    EXPECT_EQ(cell.Style().Font().Underline(), c.link) << c.row << " " << c.key;
    // LinkCol holds the key of the column that is the link now and is empty when there is none.
    EXPECT_EQ(m->LinkCol(), c.link ? QString(c.key) : QString()) << c.row << " " << c.key;
  }
  // Moving on clears the link before: exactly one cell is blue.
  Hover(m, 1, "Directory");
  grid::SGGrid* g = m->sggFavoriteDirs;
  EXPECT_EQ(g->CellByKey(g->Rows().Item(1).Id(), "Size").Style().ForeColor(), 0u);
  EXPECT_TRUE(s.errors.reports.isEmpty());
}

TEST_F(FavoritesTest, AClickOnALinkClosesTheManagerAndThenOpensTheFolderNamedExactly) {
  const QString lower = Folder("photos/a"), upper = Folder("photos/A");
  Write("x.jpg");
  ASSERT_TRUE(testing_support::WriteFile(lower + "p.jpg", browser_testing::Jpeg()));
  // The folder that differs just in case is row 1 and the wanted one is row 2. A comparison that
  // ignored case would find the wrong row, or take the wanted folder for the one already being
  // browsed.
  AddFavorite(upper);
  AddFavorite(lower);
  CurrentDirectory = upper;  // browsing "A": "a" is another folder
  Manager* m = OpenManager();
  ASSERT_TRUE(m);
  Hover(m, 2, "Directory");
  Click(m, 2, "Directory");
  // The click closes the manager from within its own handler. Its deferred deletion is carried out
  // here, before the main window is examined.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Manager::Form(), nullptr);
  EXPECT_EQ(CurrentDirectory, lower);
  EXPECT_EQ(Listed(), QStringList{"p.jpg"});
  EXPECT_TRUE(frmLumora::Loaded()->isEnabled());
  EXPECT_TRUE(s.ui.messages.empty()) << s.ui.MessageTexts().join("\n").toStdString();
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

TEST_F(FavoritesTest, CancelInTheClosingQuestionOfALinkClickLeavesEverythingAsItWas) {
  const QString a = Folder("a"), b = Folder("b");
  AddFavorite(a);
  AddFavorite(b);
  const QString browsing = CurrentDirectory;
  Manager* m = OpenManager();
  ASSERT_TRUE(m);
  // A checked row is what makes the closing ask. The link clicked is in another row, so the folder
  // to open is not the one marked for removal.
  Check(m, 1, true);
  s.ui.answers.push_back(ui::Answer::Cancel);
  Hover(m, 2, "Files");
  Click(m, 2, "Files");
  ASSERT_EQ(s.ui.messages.size(), 1u);
  EXPECT_EQ(s.ui.messages[0].text, "Do you want to remove checked favorite(s)?");
  EXPECT_EQ(s.ui.messages[0].buttons, ui::Buttons::YesNoCancel);
  // It must be the same form as before, still activated, and not a second one opened after a
  // close.
  EXPECT_EQ(Manager::Form(), m);
  EXPECT_TRUE(m->isVisible());
  EXPECT_TRUE(m->isEnabled());
  EXPECT_TRUE(m->Activated());
  EXPECT_EQ(CurrentDirectory, browsing);
  EXPECT_TRUE(IsChecked(m, 1));
  EXPECT_EQ(MenuPaths(), (QStringList{a, b}));
  // The store is compared as well as the menu, because a closing that stopped half way could have
  // changed just one of them.
  EXPECT_EQ(StoredPaths(), (QStringList{a, b}));
  // A click on a cell that is no link leaves the manager open and usable.
  Click(m, 1, "Remove");
  EXPECT_EQ(Manager::Form(), m);
  EXPECT_TRUE(m->isEnabled());
}

// ---- closing ---------------------------------------------------------------------------------

struct CloseCase {
  // One way of closing a manager with three rows. An answer of None means that no answer is queued
  // and that no message may appear.
  const char* name;
  QList<int> checked;   // rows checked before closing
  ui::Answer answer;    // None: no question expected
  QList<int> kept;      // rows (1..3) kept
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }
// Joins the main-window fixture with GoogleTest's parameter interface, because the fixture itself
// takes no parameter.
class Closing : public FavoritesTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(Closing, TheMenuAndTheStoreAreRebuiltFromTheGridInItsOrder) {
  const CloseCase& c = GetParam();
  const QStringList paths{Folder("one"), Folder("two"), Folder("three")};
  for (const QString& p : paths) AddFavorite(p);
  Manager* m = OpenManager();
  ASSERT_TRUE(m);
  for (int row : c.checked) Check(m, row, true);
  if (c.answer != ui::Answer::None) s.ui.answers.push_back(c.answer);
  EXPECT_TRUE(Manager::Unload());
  EXPECT_EQ(s.ui.messages.size(), c.answer == ui::Answer::None ? 0u : 1u);
  QStringList kept;
  // The cases count rows from 1 and the list counts from 0.
  for (int row : c.kept) kept << paths[row - 1];
  EXPECT_EQ(MenuPaths(), kept);
  bool exists = true;
  EXPECT_EQ(StoredPaths(&exists), kept);
  // An empty list from the store does not show whether the key is gone, so its existence is
  // checked separately.
  EXPECT_EQ(exists, !kept.isEmpty()) << "no favorite kept leaves no key";
  EXPECT_EQ(StatusText(), "Favorite directories exited  ");
  EXPECT_TRUE(frmLumora::Loaded()->isEnabled());
}

// With rows 1 and 3 checked, Yes leaves row 2, while No keeps all three in spite of their marks.
// The lambda turns each case's name into part of the test's name, so the names have to be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Answers, Closing,
    ::testing::Values(CloseCase{"NothingChecked", {}, ui::Answer::None, {1, 2, 3}},
                      CloseCase{"YesDropsChecked", {1, 3}, ui::Answer::Yes, {2}},
                      CloseCase{"NoKeepsAll", {1, 3}, ui::Answer::No, {1, 2, 3}},
                      CloseCase{"YesDropsEvery", {1, 2, 3}, ui::Answer::Yes, {}}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST_F(FavoritesTest, RemoveCheckedDropsRowsButWritesNothingUntilClosing) {
  QStringList paths;
  for (const char* n : {"p1", "p2", "p3", "p4", "p5"}) paths << Folder(n);
  for (const QString& p : paths) AddFavorite(p);
  File(paths[1] + "x.jpg", 10);
  Manager* m = OpenManager();
  ASSERT_TRUE(m);
  // The first, a middle and the last row go, so the rows left change position: p2 moves to row 1
  // and p4 to row 2.
  for (int row : {1, 3, 5}) Check(m, row, true);
  m->mnuRemoveChecked_Click();
  EXPECT_EQ(RowPaths(m), (QStringList{paths[1], paths[3]}));
  // The rows that moved up must not take over the marks of the rows that stood there before. The
  // file count of p2 has to move along with its row.
  EXPECT_FALSE(IsChecked(m, 1));
  EXPECT_FALSE(IsChecked(m, 2));
  EXPECT_EQ(Cell(m, 1, "Files"), "1");
  EXPECT_EQ(Panel(m, "TotalDirectories"), "2 directories  ");
  EXPECT_EQ(Panel(m, "Status"), "Remove complete  ");
  // The store still holds all five favorites, since removing rows changes the grid alone.
  EXPECT_EQ(StoredPaths(), paths);
  Manager::Unload();
  // The checked rows left the grid earlier, so the closing has nothing to ask about.
  EXPECT_TRUE(s.ui.messages.empty());
  EXPECT_EQ(StoredPaths(), (QStringList{paths[1], paths[3]}));
}

TEST_F(FavoritesTest, AwkwardFolderNamesAreShownPlainAndStoredAndReopenedExactly) {
  // Each name would suffer from a different kind of handling: "&" as a menu shortcut, "%" as a
  // placeholder, tags as rich text, spaces by trimming, a newline by splitting, and a lone 0xE9 by
  // decoding as UTF-8.
  const QStringList names{"Salt & Pepper", "100%", "<b>bold</b>", "  leading", "new\nline",
                          os::PathText(QByteArray("caf\xe9"))};
  QStringList paths;
  for (const QString& n : names) paths << Folder(n);
  for (const QString& p : paths) File(p + "x.jpg", 10);
  for (const QString& p : paths) AddFavorite(p);
  Manager* m = OpenManager();
  ASSERT_TRUE(m);
  ASSERT_EQ(RowPaths(m), paths);
  for (int row = 1; row <= paths.size(); ++row) {
    // The cell shows the readable form of the name, while the path compared above is the exact one
    // that is stored.
    EXPECT_EQ(Cell(m, row, "Directory"), os::ShownName(paths[row - 1]));
    EXPECT_EQ(Cell(m, row, "Files"), "1") << os::ShownName(paths[row - 1]).toStdString();
  }
  Manager::Unload();
  EXPECT_EQ(StoredPaths(), paths);
  EXPECT_EQ(MenuPaths(), paths);
  // The menu shows the "&" as itself.
  EXPECT_EQ(frmLumora::Loaded()->mnuFavorites[1]->text(), os::ShownName(paths[0]).replace('&', "&&"));
}

// ---- Find JPG(s) -----------------------------------------------------------------------------

TEST_F(FavoritesTest, FindAppendsFoldersWithJpegsCheckedInBreadthFirstOrderKeepingMarks) {
  const QString start = Folder("start");
  const QString known = Folder("start/known"), other = Folder("elsewhere");
  // "KNOWN" and "known" are two folders here, so the first counts as new although the second is
  // already a favorite. "empty" holds no JPEG itself, yet the search has to pass through it to
  // reach "deep".
  const QString deep = Folder("start/empty/deep"), sub = Folder("start/sub"), upper = Folder("start/KNOWN");
  Folder("start/nothing");
  for (const QString& d : {start, known, deep, sub, upper}) File(d + "p.jpg", 10);
  // The ending counts in any mixture of case, which gives this folder two files.
  File(sub + "q.Jpg", 10);
  File(start + "empty/readme.txt", 10);
  // The link leads from inside the tree back to its start. A search that followed it would come
  // round to the same folders again.
  ASSERT_EQ(::symlink(os::PathBytes(start).constData(), os::PathBytes(sub + "loop").constData()), 0);
  AddFavorite(other);
  AddFavorite(known);
  Manager* m = OpenManager();
  ASSERT_TRUE(m);
  // Marks a row that was there before the search, to show that adding rows leaves the mark alone.
  Check(m, 1, true);
  ProgressWatch watch;
  s.ui.folders.push_back(start);
  m->mnuFindJPGs_Click();
  ASSERT_EQ(s.ui.folderRequests.size(), 1u);
  EXPECT_EQ(s.ui.folderRequests[0].prompt, "Find: Select starting directory");
  EXPECT_EQ(s.ui.folderRequests[0].caption, "Lumora - Directory Browser");
  EXPECT_EQ(watch.tasks.value(0), "Searching");
  EXPECT_EQ(watch.statuses.value(0), "Scannning folders  ");
  QStringList rows = RowPaths(m);
  // Two favorites were there and four folders are new: start, sub, KNOWN and deep. "known" is not
  // added a second time, and "nothing" and "empty" have no JPEG of their own.
  ASSERT_EQ(rows.size(), 6);
  EXPECT_EQ(rows.mid(0, 3), (QStringList{other, known, start}));
  // The level below the start in the system's order, then the level below that.
  EXPECT_EQ(QSet<QString>(rows.begin() + 3, rows.begin() + 5), (QSet<QString>{sub, upper}));
  EXPECT_EQ(rows[5], deep);
  EXPECT_TRUE(IsChecked(m, 1));
  EXPECT_FALSE(IsChecked(m, 2));
  for (int row = 3; row <= 6; ++row) EXPECT_TRUE(IsChecked(m, row));
  // "sub" is at index 0 or 1 of the two rows of its level, which makes it row 4 or row 5 of the
  // grid.
  EXPECT_EQ(Cell(m, 4 + rows.mid(3, 2).indexOf(sub), "Files"), "2");
  EXPECT_EQ(Panel(m, "Status"), "Find complete  ");
  EXPECT_EQ(Panel(m, "TotalDirectories"), "6 directories  ");
  EXPECT_FALSE(m->Busy());
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

TEST_F(FavoritesTest, ACancelledFindChangesNothing) {
  const QString start = Folder("start"), a = Folder("start/a");
  File(a + "p.jpg", 10);
  AddFavorite(start);
  Manager* m = OpenManager();
  ASSERT_TRUE(m);
  // The mark is set before both cancelled searches and must still be there after them.
  Check(m, 1, true);
  // The folder dialog cancelled.
  s.ui.folders.push_back(QString());
  m->mnuFindJPGs_Click();
  // An empty path from the folder dialog counts as a cancel and ends the command before a search
  // starts.
  EXPECT_EQ(Panel(m, "Status"), "Find cancelled  ");
  EXPECT_FALSE(m->Busy());
  // The search cancelled in its progress window.
  ProgressWatch watch;
  watch.cancelSearch = true;
  s.ui.folders.push_back(start);
  m->mnuFindJPGs_Click();
  // One window in the list means that no loading of rows followed the cancelled search.
  EXPECT_EQ(watch.tasks, QStringList{"Searching"});
  EXPECT_EQ(Panel(m, "Status"), "Find cancelled  ");
  // "start/a" holds a JPEG and would have been added, so the single row shows that a cancelled
  // search hands over nothing.
  EXPECT_EQ(RowPaths(m), QStringList{start});
  EXPECT_TRUE(IsChecked(m, 1));
  EXPECT_FALSE(m->Busy());
  EXPECT_TRUE(m->isEnabled());
}

TEST_F(FavoritesTest, ToolbarIsIdleWhileBusyOrBeforeActivation) {
  AddFavorite(Folder("a"));
  Manager* m = OpenManager();
  ASSERT_TRUE(m);
  ui::ToolbarButton* all = m->tolTop->Button("CheckAll");
  EXPECT_EQ(m->tolTop->Count(), 10);
  m->tolTop_ButtonClick(all);
  EXPECT_TRUE(IsChecked(m, 1));
  EXPECT_EQ(Panel(m, "Status"), "Check all complete  ");
  // The row is unchecked again so that a click wrongly obeyed during the refresh would show as a
  // new mark.
  m->tolTop_ButtonClick(m->tolTop->Button("CheckNone"));
  EXPECT_FALSE(IsChecked(m, 1));
  // While a refresh runs, a click does nothing; the menus still act.
  ProgressWatch watch;
  bool wasBusy = false;
  // The callback runs while the refresh's progress window is being shown, so the click arrives in
  // the middle of the refresh. The busy flag is saved to prove that, as it is off again by the
  // time mnuRefresh_Click returns.
  watch.onShow = [&](frmProgress*) {
    wasBusy = m->Busy();
    m->tolTop_ButtonClick(all);
  };
  m->mnuRefresh_Click();
  EXPECT_TRUE(wasBusy);
  EXPECT_FALSE(IsChecked(m, 1));
  EXPECT_FALSE(m->Busy());
  EXPECT_EQ(Panel(m, "Status"), "Refresh complete  ");
}

}  // namespace
