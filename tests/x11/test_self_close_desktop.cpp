// Windows that close themselves from their own events, driven by real pointer and key input on
// a desktop: a click on a link cell of either favorites manager closes the manager and then
// refreshes the main window or applies the favorite to its tool, over a listing longer than the
// number of rows between two event runs; Esc and F12 close the full-screen view in the middle
// of its load; Esc closes the slide show, started with F9 from the main window, in the middle of a
// paused load. The program must go on, with the action carried out. Built with the address
// sanitizer, any touch of a destroyed window ends the test with its report.
#include <QCheckBox>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "RealInput.h"
#include "ToolDesktop.h"
#include "X11Session.h"
#include "browser/BrowserFixture.h"
#include "browser/modViewsMainView.h"
#include "exiflist/frmList.h"
#include "platform/ImagingFixtures.h"
#include "platform/grid/SGGrid.h"
#include "platform/imaging/ImageView.h"
#include "platform/ui/ColorPicker.h"
#include "printing/frmPrintImages.h"
#include "publish/frmPublish.h"
#include "rename/frmRename.h"
#include "settings/frmFavoriteDirectories.h"
#include "settings/frmFavoriteSettings.h"
#include "viewedit/frmFullScreen.h"
#include "viewedit/frmSlideShow.h"

using namespace x11_testing;

namespace {

// More files than the rows a listing works between two runs of the pending events.
constexpr int kFiles = 27;

// The centre of a grid cell on the screen.
QPoint CellOnScreen(grid::SGGrid* g, int row, const QString& key) {
  QTableView* v = g->View();
  const int col = g->Columns().Item(key).Position();
  const QModelIndex index = v->model()->index(row - 1, v->horizontalHeader()->logicalIndex(col));
  v->scrollTo(index);
  return v->viewport()->mapToGlobal(v->visualRect(index).center());
}

// The pointer comes from the screen's corner onto the cell and moves about in it until the
// window shows it as its link; then the left button goes down and up on it.
void ClickLink(grid::SGGrid* g, int row, const QString& key, const std::function<QString()>& linkCol) {
  MovePointer(QPoint(0, 0));
  int step = 0;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        if (linkCol() == key) return true;
        MovePointer(CellOnScreen(g, row, key) + QPoint(step++ % 2 ? 3 : 0, 0));
        return false;
      },
      kPatienceMs))
      << "the cell never became a link";
  MovePointer(CellOnScreen(g, row, key));
  PressLeft();
  ReleaseLeft();
}

// Waits for a window to be on the screen, settled where the window manager put it (so that its
// cells are where they are drawn), and activated by the window manager.
bool Ready(QWidget* w, const std::function<bool()>& activated) {
  return WaitForFramed(w) && QTest::qWaitFor(activated, kPatienceMs);
}

// ---- the favorite-directories manager over the main window ---------------------------------

class SelfCloseDirectories : public browser_testing::MainWindowTest {
 protected:
  QTemporaryDir other;

  void TearDown() override {
    if (frmFavoriteDirectories::Form()) {
      s.ui.answers.push_back(ui::Answer::No);
      frmFavoriteDirectories::Unload();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    RemoveFilesByBytes(other.path());
    MainWindowTest::TearDown();
  }
};

TEST_F(SelfCloseDirectories, AClickOnTheLinkOfAnotherFolderClosesTheManagerAndListsThatFolder) {
  WriteMany(2);
  const QString target = other.path() + "/";
  for (int i = 1; i <= kFiles; ++i)
    ASSERT_TRUE(testing_support::WriteFile(target + QStringLiteral("b_%1.jpg").arg(i, 3, 10, QLatin1Char('0')),
                                           browser_testing::Jpeg()));
  frmLumora* main = Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main, kPatienceMs));
  ASSERT_TRUE(QTest::qWaitFor([] { return !modViews::IsLayoutBusy(); }, kPatienceMs));
  for (const QString& path : {Dir(), target}) {
    main->LoadFavoritesItem(path);
    modRegistry::SetRegistry("Favorite Directories", path, path);
  }

  frmFavoriteDirectories::Entry();
  QPointer<frmFavoriteDirectories> m = frmFavoriteDirectories::Form();
  ASSERT_TRUE(m);
  ASSERT_TRUE(Ready(m, [&] { return m && m->Activated() && !m->Busy(); }));
  ASSERT_EQ(m->sggFavoriteDirs->RowCount(), 2);
  ASSERT_EQ(m->RowPath(m->sggFavoriteDirs->Rows().Item(2).Id()), target);

  ClickLink(m->sggFavoriteDirs, 2, "Directory", [&] { return m ? m->LinkCol() : QString(); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m && Listed().size() == kFiles; }, kPatienceMs))
      << "the manager is " << (m ? "still there" : "gone") << ", " << Listed().size() << " files listed";
  EXPECT_EQ(frmFavoriteDirectories::Form(), nullptr);
  EXPECT_EQ(CurrentDirectory, target);
  EXPECT_TRUE(main->isEnabled());
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

// ---- the favorite-settings manager over each of its four tools ------------------------------

// One tool as the manager's caller: how it opens, one of its settings that a favorite carries,
// and how it is put out of the way afterwards.
struct ToolCase {
  const char* word;
  std::function<QWidget*()> open;
  std::function<void(QWidget*)> add;     // Favorites > Add Current Settings
  std::function<void(QWidget*)> manage;  // Favorites > Manage...
  std::function<void(QWidget*)> change;  // moves the setting away from the favorite's
  std::function<bool(QWidget*)> applied; // the setting is the favorite's again
  std::function<void()> unload;
};

void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.word; }

template <class F>
F* As(QWidget* w) {
  return static_cast<F*>(w);
}

const QString kMask = QStringLiteral("fav_<000>");
const QString kDestination = QStringLiteral("/nowhere/web/fav/");
constexpr uint32_t kPrintBack = 0x336699;

const ToolCase kTools[] = {
    {"Rename", [] { frmRename::Entry(); return static_cast<QWidget*>(frmRename::Form()); },
     [](QWidget* w) {
       As<frmRename>(w)->txtMask->SetText(kMask);
       As<frmRename>(w)->mnuAddCurrentSettings_Click();
     },
     [](QWidget* w) { As<frmRename>(w)->mnuManage_Click(); },
     [](QWidget* w) { As<frmRename>(w)->txtMask->SetText(QStringLiteral("other_<000>")); },
     [](QWidget* w) {
       // The favorite's mask, and the proposal it runs listed every file.
       return As<frmRename>(w)->txtMask->toPlainText() == kMask && As<frmRename>(w)->sggRename->RowCount() == kFiles;
     },
     [] { frmRename::Unload(); }},
    {"Publish", [] { frmPublish::Entry(); return static_cast<QWidget*>(frmPublish::Form()); },
     [](QWidget* w) {
       As<frmPublish>(w)->SetDestinationText(kDestination);
       As<frmPublish>(w)->mnuAddCurrentSettings_Click();
     },
     [](QWidget* w) { As<frmPublish>(w)->mnuManage_Click(); },
     [](QWidget* w) { As<frmPublish>(w)->SetDestinationText(QStringLiteral("/nowhere/else/")); },
     [](QWidget* w) { return As<frmPublish>(w)->DestinationText() == kDestination; },
     [] { frmPublish::Unload(); }},
    {"List", [] { frmList::Entry(); return static_cast<QWidget*>(frmList::Form()); },
     [](QWidget* w) {
       As<frmList>(w)->chkColumns[0]->setChecked(true);
       As<frmList>(w)->mnuAddCurrentSettings_Click();
     },
     [](QWidget* w) { As<frmList>(w)->mnuManage_Click(); },
     [](QWidget* w) { As<frmList>(w)->chkColumns[0]->setChecked(false); },
     [](QWidget* w) { return As<frmList>(w)->chkColumns[0]->isChecked() && As<frmList>(w)->sggList->RowCount() >= kFiles; },
     [] { frmList::Unload(); }},
    {"Print", [] { frmPrintImages::Entry(); return static_cast<QWidget*>(frmPrintImages::Form()); },
     [](QWidget* w) {
       As<frmPrintImages>(w)->cpkPrintBackground->SetPickedColor(kPrintBack);
       As<frmPrintImages>(w)->mnuAddCurrentSettings_Click();
     },
     [](QWidget* w) { As<frmPrintImages>(w)->mnuManage_Click(); },
     [](QWidget* w) { As<frmPrintImages>(w)->cpkPrintBackground->SetPickedColor(0xFFFFFF); },
     [](QWidget* w) { return As<frmPrintImages>(w)->cpkPrintBackground->PickedColor() == kPrintBack; },
     [] { delete frmPrintImages::Form(); }},
};

// The manager over one tool; the tool (the case's ToolCase) goes with the test.
const ToolCase& ToolOf(const ToolCase& c) { return c; }

template <class Case>
class ManagerOverTool : public ToolDesktopTest<Case> {
 protected:
  void SetUp() override { this->Prepare(kFiles); }
  void TearDown() override {
    if (frmFavoriteSettings::Form()) frmFavoriteSettings::Unload();
    ToolOf(this->GetParam()).unload();
    ToolDesktopTest<Case>::TearDown();
  }
  // Favorites > Manage... of the tool: the manager once shown and activated, else null.
  frmFavoriteSettings* OpenManager(QWidget* tool) {
    ToolOf(this->GetParam()).manage(tool);
    frmFavoriteSettings* m = frmFavoriteSettings::Form();
    return m && Ready(m, [m] { return m->Activated(); }) ? m : nullptr;
  }
};

class SelfCloseFavoriteSettings : public ManagerOverTool<ToolCase> {};

TEST_P(SelfCloseFavoriteSettings, AClickOnAFavoritesCellClosesTheManagerAndAppliesItToTheTool) {
  const ToolCase& c = GetParam();
  QWidget* tool = c.open();
  ASSERT_NE(tool, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tool, kPatienceMs));
  sb.ui.inputs.push_back(QStringLiteral("Fav"));
  c.add(tool);
  c.change(tool);
  ASSERT_FALSE(c.applied(tool));

  QPointer<frmFavoriteSettings> m = OpenManager(tool);
  ASSERT_TRUE(m);
  ASSERT_EQ(m->sggFavoriteSettings->RowCount(), 1);

  ClickLink(m->sggFavoriteSettings, 1, "Name", [&] { return m ? m->LinkCol() : QString(); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m && c.applied(tool); }, kPatienceMs))
      << "the manager is " << (m ? "still there" : "gone") << "; the favorite is "
      << (c.applied(tool) ? "applied" : "not applied");
  EXPECT_EQ(frmFavoriteSettings::Form(), nullptr);
  EXPECT_TRUE(tool->isEnabled());
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Tools, SelfCloseFavoriteSettings, ::testing::ValuesIn(kTools),
                         [](const ::testing::TestParamInfo<ToolCase>& i) { return std::string(i.param.word); });

// ---- an empty cell of the favorite-settings manager -----------------------------------------

// A favorite stored with one field empty: the manager shows that cell empty, and the cell is a
// link all the same.
struct EmptyCellCase {
  const ToolCase* tool;
  const char* record;
  const char* emptyKey;  // the column whose cell is empty
};

void PrintTo(const EmptyCellCase& c, std::ostream* os) { *os << c.tool->word; }
const ToolCase& ToolOf(const EmptyCellCase& c) { return *c.tool; }

const EmptyCellCase kEmptyCells[] = {
    {&kTools[0], "fav_<000>|0|", "Counter"},
    {&kTools[1], "/nowhere/web/fav/|_Pub|640|25|0|0|0||0|16777215|Background Image Not Defined|3|200|", "Title"},
};

class EmptyFavoriteCell : public ManagerOverTool<EmptyCellCase> {};

TEST_P(EmptyFavoriteCell, ThePointerOverItMakesItTheLinkAndAClickAppliesTheFavorite) {
  const EmptyCellCase& e = GetParam();
  const ToolCase& c = *e.tool;
  modRegistry::SetRegistry(QStringLiteral("Favorite Settings - ") + c.word, "Fav", QString::fromLatin1(e.record));
  QWidget* tool = c.open();
  ASSERT_NE(tool, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tool, kPatienceMs));
  ASSERT_FALSE(c.applied(tool));
  QPointer<frmFavoriteSettings> m = OpenManager(tool);
  ASSERT_TRUE(m);
  grid::SGGrid* g = m->sggFavoriteSettings;
  ASSERT_EQ(g->RowCount(), 1);
  const QString key = QString::fromLatin1(e.emptyKey);
  ASSERT_EQ(g->CellByKey(g->Rows().Item(1).Id(), key).Text(), QString());

  // The manager settled where the window manager put it, so that the cell is where it is drawn.
  ASSERT_TRUE(WaitForFramed(m));
  const int id = g->Rows().Item(1).Id();
  auto linkLook = [&] { return g->CellByKey(id, key).Style().ForeColor() == 0xFF0000u; };
  ASSERT_FALSE(linkLook());

  // One move from outside the manager onto the cell, and then only the wait for the server to
  // deliver it: a window that appears under a still pointer gets no move, so the pointer comes
  // from elsewhere.
  const QPoint at = CellOnScreen(g, 1, key);
  MovePointer(QPoint(0, 0));
  MovePointer(at);
  ASSERT_TRUE(QTest::qWaitFor([&] { return m && m->LinkCol() == key; }, kPatienceMs))
      << "the empty cell did not become the link; the link column is " << (m ? m->LinkCol().toStdString() : "gone");
  EXPECT_TRUE(linkLook());
  EXPECT_EQ(g->CellByKey(id, key).Text(), QString()) << "the link leaves the cell empty";

  // The Remove cell beside it is never a link: the pointer there clears the link.
  MovePointer(CellOnScreen(g, 1, QStringLiteral("Remove")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return m && m->LinkCol().isEmpty(); }, kPatienceMs));
  EXPECT_FALSE(linkLook());

  // Back on the empty cell, a click closes the manager and applies the favorite.
  MovePointer(CellOnScreen(g, 1, key));
  ASSERT_TRUE(QTest::qWaitFor([&] { return m && m->LinkCol() == key; }, kPatienceMs));
  PressLeft();
  ReleaseLeft();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m && c.applied(tool); }, kPatienceMs))
      << "the manager is " << (m ? "still there" : "gone") << "; the favorite is "
      << (c.applied(tool) ? "applied" : "not applied");
  EXPECT_TRUE(tool->isEnabled());
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Tools, EmptyFavoriteCell, ::testing::ValuesIn(kEmptyCells),
                         [](const ::testing::TestParamInfo<EmptyCellCase>& i) { return std::string(i.param.tool->word); });

// ---- the full-screen view closed during its load ---------------------------------------------

struct KeyCase {
  const char* name;
  uint32_t keysym;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class SelfCloseFullScreen : public browser_testing::MainWindowTest, public ::testing::WithParamInterface<KeyCase> {
 protected:
  void TearDown() override {
    frmFullScreen::LoadHook = nullptr;
    MainWindowTest::TearDown();
  }
};

TEST_P(SelfCloseFullScreen, TheKeyClosesTheViewWhileItsLoadRuns) {
  const QString path = Dir() + "large.jpg";
  ASSERT_TRUE(fixtures::WriteBytes(path, fixtures::MakeJpeg(2400, 1800)));
  frmLumora* main = Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main, kPatienceMs));

  // At the load's first progress the key goes down and up on the keyboard; the load itself lets
  // the events run, and the view must be closing before the load goes on.
  bool pressed = false, closingInLoad = false;
  frmFullScreen::LoadHook = [&](const QString&, int) {
    frmFullScreen* f = frmFullScreen::Form();
    if (!f || pressed) return;
    QObject::connect(
        f->imgXFull, &imaging::ImageView::Progress, f,
        [&, f](int, const QString&, bool&) {
          if (pressed) return;
          pressed = true;
          TapKey(GetParam().keysym);
          closingInLoad = QTest::qWaitFor([f] { return f->Unloading(); }, kPatienceMs);
          // A key that never came must not leave the test waiting on the view for good.
          if (!closingInLoad) f->close();
        },
        Qt::DirectConnection);
  };
  frmFullScreen::Entry(path, nullptr);

  EXPECT_TRUE(pressed) << "the load reported no progress";
  EXPECT_TRUE(closingInLoad) << "the key did not close the view during its load";
  EXPECT_EQ(frmFullScreen::Form(), nullptr);
  EXPECT_TRUE(main->isVisible());
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Keys, SelfCloseFullScreen,
                         ::testing::Values(KeyCase{"Esc", kKeyEscape}, KeyCase{"F12", kKeyF12}),
                         [](const ::testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

// ---- the slide show closed during a paused load -----------------------------------------------

class SelfCloseSlideShow : public browser_testing::MainWindowTest {
 protected:
  void TearDown() override {
    if (frmSlideShow::Form()) frmSlideShow::Form()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MainWindowTest::TearDown();
  }
};

TEST_F(SelfCloseSlideShow, EscClosesTheShowWhileAPausedLoadRuns) {
  ASSERT_TRUE(fixtures::WriteBytes(Dir() + "a.jpg", fixtures::MakeJpeg(64, 48)));
  ASSERT_TRUE(fixtures::WriteBytes(Dir() + "big.jpg", fixtures::MakeJpeg(2400, 1800)));
  // A long delay: the show stays on its first slide until the keys come.
  modRegistry::SetRegistry("SlideShow", "Delay", 60);
  frmLumora* main = Open();
  // F9 goes to the window that has the focus: the main window asks for it rather than waiting for
  // the window manager to give it to a window it has just mapped.
  main->activateWindow();
  ASSERT_TRUE(WaitForFramed(main));
  ASSERT_TRUE(QTest::qWaitForWindowActive(main, kPatienceMs));
  ASSERT_TRUE(QTest::qWaitFor([] { return !modViews::IsLayoutBusy(); }, kPatienceMs));
  ClickList({0, 1});
  ASSERT_EQ(SelectedNames(), (QStringList{"a.jpg", "big.jpg"}));
  // The selection's thumbnails load with the window disabled; F9 is taken once that is over.
  ASSERT_TRUE(QTest::qWaitFor(
      [main] { return !modViews::IsLayoutBusy() && main->isEnabled() && main->mnuSlideShow->isEnabled() && main->isActiveWindow(); },
      kPatienceMs))
      << "layout busy " << modViews::IsLayoutBusy() << ", window enabled " << main->isEnabled() << ", command enabled "
      << main->mnuSlideShow->isEnabled() << ", window active " << main->isActiveWindow();

  // F9 runs the show in a loop of its own: what the user does there is done from a timer that
  // finds the show's window once it is up. Space pauses; Down then loads the large picture with
  // its progress, and at the load's first progress Esc goes down and up on the keyboard.
  bool started = false, up = false, paused = false, pressed = false, closingInLoad = false;
  QTimer watch;
  watch.setInterval(10);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    frmSlideShow* f = frmSlideShow::Form();
    if (!f || started) return;
    started = true;
    watch.stop();
    up = QTest::qWaitForWindowExposed(f, kPatienceMs) && QTest::qWaitFor([f] { return f->isActiveWindow(); }, kPatienceMs);
    if (up) {
      TapKey(kKeySpace);
      paused = QTest::qWaitFor([f] { return !f->bPlaying; }, kPatienceMs);
    }
    if (!paused) {
      f->close();
      return;
    }
    QObject::connect(
        f->imgXSlideShow, &imaging::ImageView::Progress, f,
        [&, f](int, const QString&, bool&) {
          if (pressed) return;
          pressed = true;
          TapKey(kKeyEscape);
          closingInLoad = QTest::qWaitFor([f] { return f->Unloading(); }, kPatienceMs);
          if (!closingInLoad) f->close();
        },
        Qt::DirectConnection);
    TapKey(kKeyDown);
  });
  watch.start();
  TapKey(kKeyF9);
  ASSERT_TRUE(QTest::qWaitFor([&] { return started && !frmSlideShow::Form(); }, 2 * kPatienceMs))
      << (started ? "the show did not end" : "F9 did not start the show");
  EXPECT_TRUE(up) << "the show's window was never active";
  EXPECT_TRUE(paused) << "Space did not pause the show";
  EXPECT_TRUE(pressed) << "the paused load reported no progress";
  EXPECT_TRUE(closingInLoad) << "Esc did not close the show during its load";
  // Back in the main window, which goes on answering.
  EXPECT_TRUE(QTest::qWaitFor([main] { return main->isVisible() && main->isEnabled(); }, kPatienceMs));
  EXPECT_EQ(StatusText().trimmed(), QStringLiteral("Slide show complete"));
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

}  // namespace
