// The favorite-settings manager window over small test callers: opening and listing, the grid
// commands, the closing question and the rewrite of the section and the caller's menu, the link
// click that applies a favorite, damaged records and the caller given back on every way out.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTest>

#include "Fakes.h"
#include "platform/grid/SGGrid.h"
#include "platform/registry/Reg.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Twips.h"
#include "settings/FavoriteSettingsTable.h"
#include "settings/frmFavoriteSettings.h"
#include "shell/frmProgress.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "tests/settings/FavoriteTestCallers.h"
#include "support/Patience.h"

namespace {

using Manager = frmFavoriteSettings;
using Values = QVector<QPair<QString, QString>>;

// Records the progress windows that open: their task, and whether the manager was disabled then.
class ProgressWatch : public QObject {
 public:
  // A filter on the application object sees the events of the windows opened later, so a watch has
  // to exist before the manager is opened or the progress window's Show event is missed.
  ProgressWatch() { qApp->installEventFilter(this); }
  ~ProgressWatch() override { qApp->removeEventFilter(this); }
  QStringList tasks;
  QList<bool> managerEnabled;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show)
      if (auto* p = qobject_cast<frmProgress*>(watched)) {
        tasks << p->lblTaskName->text();
        if (Manager* m = Manager::Form()) managerEnabled << m->isEnabled();
      }
    // Returning false lets the event go on to its receiver; the watch must not change how the
    // windows behave.
    return false;
  }
};

// Publish records hold 14 fields parted by "|". This one ends with a bar, so its last field, the
// home page, is empty. The second one has an empty title between two bars, a colour stored as a
// negative number, and a bar inside the last field.
const char* kPublishA = "/out/a/|_Pub|640|25|0|-20|1|Album|0|16777215|Background Image Not Defined|3|200|";
const char* kPublishB = "/out/b/|_web|800|50|10|0|0||255|-2147483633|/img/bg.jpg|4|150|http://x/?a|b";

class FavoriteSettingsTest : public testing::Test {
 protected:
  testing_support::Sandbox s;
  std::unique_ptr<TestFavoriteCaller> caller;

  // The order matters: a manager left open by a test is closed first, with No queued in case rows
  // are still checked, then the pending deferred deletes are carried out, and the caller goes last
  // because the manager works on it until then.
  void TearDown() override {
    if (Manager::Form()) {
      s.ui.answers.push_back(ui::Answer::No);
      Manager::Unload();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    caller.reset();
  }

  static QString Section(const QString& tool) { return "Favorite Settings - " + tool; }
  // Stores the favorites in order and makes a shown caller whose menu lists them.
  void Caller(const QString& tool, const Values& favorites) {
    // With no favorites nothing is written at all, so the section is not created and the manager
    // opens on an empty menu.
    if (!favorites.isEmpty()) {
      registry::Reg& r = registry::SettingsObject();
      r.hkey = registry::HiveUser;
      r.keypath = modRegistry::SectionPath(Section(tool));
      r.rewritevalues(favorites);
    }
    QStringList names;
    for (const auto& f : favorites) names << f.first;
    caller = std::make_unique<TestFavoriteCaller>(tool, names);
    caller->resize(400, 300);
    caller->show();
  }
  // Opens the manager on the caller and waits until it reports itself activated, since the tests
  // read the finished listing straight afterwards. It returns a value, so it can't use the ASSERT
  // macros; each test checks the pointer itself before using it.
  Manager* Open(const QString& tool) {
    Manager::Entry(*caller, tool);
    Manager* m = Manager::Form();
    EXPECT_NE(m, nullptr);
    if (m) {
      EXPECT_TRUE(QTest::qWaitFor([m] { return m->Activated(); }, testing_support::kPatienceMs));
    }
    return m;
  }
  // Reads the section back in the order the store enumerates it. The hive and path are set on each
  // call because the settings object is shared and may still point to another section. The
  // optional flag tells a missing section from an empty one, which the returned list alone can't
  // do.
  static Values Stored(const QString& tool, bool* exists = nullptr) {
    registry::Reg& r = registry::SettingsObject();
    r.hkey = registry::HiveUser;
    r.keypath = modRegistry::SectionPath(Section(tool));
    if (exists) *exists = r.keyexists();
    Values out;
    for (const QString& n : r.enumvalues()) {
      r.valuename = n;
      out.append({n, r.readvalue()});
    }
    return out;
  }
  static QString Panel(Manager* m, const char* key) { return m->staStatus->Panel(QString::fromLatin1(key))->Text(); }
  QString CallerStatus() const { return caller->staStatus()->Panel(QStringLiteral("Status"))->Text(); }
  // Rows are given by position from 1, but CellByKey wants the row's Id, so the position is turned
  // into an Id first. After a removal the same position therefore reaches the row that has moved
  // up.
  static grid::Cell Cell(Manager* m, int row, const QString& key) {
    grid::SGGrid* g = m->sggFavoriteSettings;
    return g->CellByKey(g->Rows().Item(row).Id(), key);
  }
  static QStringList Names(Manager* m) {
    QStringList out;
    for (int i = 1; i <= m->sggFavoriteSettings->RowCount(); ++i) out << Cell(m, i, "Name").Text();
    return out;
  }
  static void Check(Manager* m, int row, bool on = true) { Cell(m, row, "Remove").SetValue(on); }
  // Finds the centre of a cell in the grid's own coordinates. Grid rows count from 1 and model
  // rows from 0, hence row - 1. The column's position is where it is shown, so the header
  // translates it to the model's index, and the point is then mapped from the viewport to the
  // grid.
  static QPoint CellPoint(Manager* m, int row, const QString& key) {
    grid::SGGrid* g = m->sggFavoriteSettings;
    QTableView* v = g->View();
    const int col = g->Columns().Item(key).Position();
    const QRect r = v->visualRect(v->model()->index(row - 1, v->horizontalHeader()->logicalIndex(col)));
    return v->viewport()->mapTo(g, r.center());
  }
  // Calls the two handlers directly, the move before the release as with a real pointer, so the
  // hover state is up to date when the click is handled.
  static void HoverAndClick(Manager* m, int row, const QString& key) {
    const QPoint p = CellPoint(m, row, key);
    m->sggFavoriteSettings_MouseMove(0, 0, p.x(), p.y());
    m->sggFavoriteSettings_MouseUp(1, 0, p.x(), p.y());
  }
  // What must hold after each normal closing. The first three are checked at once; the activation
  // is waited for because the window system may deliver it later.
  void ExpectGivenBack() {
    EXPECT_EQ(Manager::Form(), nullptr);
    EXPECT_TRUE(caller->isEnabled());
    EXPECT_EQ(CallerStatus(), "Favorite settings exited  ");
    EXPECT_TRUE(QTest::qWaitFor([&] { return caller->isActiveWindow(); }, testing_support::kPatienceMs));
  }
};

// ---- opening and listing ---------------------------------------------------------------------

TEST_F(FavoriteSettingsTest, OpeningDisablesTheCallerAndListsTheMenuInOrder) {
  // The names are in neither alphabetical nor case-sensitive order: a sorted listing would give
  // alpha, Mid, Zebra and fail the check on the order below.
  Caller("Publish", {{"Zebra", kPublishA}, {"alpha", kPublishB}, {"Mid", kPublishA}});
  ProgressWatch watch;
  Manager* m = Open("Publish");
  ASSERT_TRUE(m);
  EXPECT_EQ(watch.tasks, QStringList{"Loading Favorites"});
  EXPECT_EQ(watch.managerEnabled, QList<bool>{false}) << "the progress window keeps the manager disabled";
  EXPECT_EQ(frmProgress::Form(), nullptr) << "the progress window is closed after the listing";
  EXPECT_TRUE(m->isEnabled());
  EXPECT_FALSE(caller->isEnabled());
  EXPECT_EQ(CallerStatus(), "Favorite settings  ");
  EXPECT_EQ(m->windowTitle(), "Lumora - Manage Favorite Settings");
  EXPECT_EQ(m->sggFavoriteSettings->GridCaption(), "Manage Favorite Settings");
  EXPECT_EQ(Names(m), (QStringList{"Zebra", "alpha", "Mid"}));
  for (int row = 1; row <= 3; ++row) EXPECT_FALSE(Cell(m, row, "Remove").Value().toBool());
  EXPECT_EQ(Panel(m, "Status"), "Load complete  ");
  EXPECT_EQ(Panel(m, "Total Settings"), "3 settings  ");
  EXPECT_EQ(Cell(m, 1, "Gamma").Text(), "-20");
  // The last field takes the rest of the record, so the bar inside the address does not start a
  // new field.
  EXPECT_EQ(Cell(m, 2, "Home Page URL").Text(), "http://x/?a|b");
  // The empty field between two bars still counts; if it were skipped, the fields after it would
  // move one column to the left.
  EXPECT_EQ(Cell(m, 2, "Title").Text(), "");
  QStringList keys;
  for (int i = 1; i <= m->tolTop->Count(); ++i) keys << m->tolTop->Button(i)->Key();
  EXPECT_EQ(keys, (QStringList{"", "RemoveChecked", "", "CheckAll", "CheckNone", "", "Exit"}));
  EXPECT_EQ(m->mnuRemoveChecked->shortcut(), QKeySequence(Qt::Key_Delete));
  EXPECT_EQ(m->mnuExit->shortcut(), QKeySequence(Qt::Key_F12));
  EXPECT_EQ(m->mnuCheckAll->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
  EXPECT_EQ(m->mnuCheckNone->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

// Placed at 0.8 of the screen, centred, the first time; where it was left after that.
TEST_F(FavoriteSettingsTest, PlacedFromItsSectionAndSavedAtClosing) {
  Caller("Rename", {{"a", "m|0|1"}});
  Manager* m = Open("Rename");
  ASSERT_TRUE(m);
  // The screen size comes in twips and is turned into pixels, so the tolerance of 2 below is in
  // pixels and absorbs the rounding of the conversions.
  const int screenW = ui::TwipsToPixelsX(ui::ScreenWidthTwips()), screenH = ui::TwipsToPixelsY(ui::ScreenHeightTwips());
  // The place is the frame's: its size and position, title bar and borders included.
  const QRect frame = m->frameGeometry();
  EXPECT_NEAR(frame.width(), 0.8 * screenW, 2);
  EXPECT_NEAR(frame.height(), 0.8 * screenH, 2);
  EXPECT_NEAR(frame.x(), (screenW - frame.width()) / 2.0, 2);
  EXPECT_NEAR(frame.y(), (screenH - frame.height()) / 2.0, 2);
  m->resize(500, 300);
  // The width is stored as soon as the window is resized, before any closing, and it is the
  // frame's width in twips, not the client area's.
  EXPECT_EQ(modRegistry::GetLong("Manage Favorite Settings", "Width", -1),
            ui::PixelsToTwipsX(m->frameGeometry().width()));
  m->move(30, 45);
  EXPECT_TRUE(Manager::Unload());
  EXPECT_EQ(modRegistry::GetLong("Manage Favorite Settings", "Window State", -1), 0);
  EXPECT_EQ(modRegistry::GetLong("Manage Favorite Settings", "Left", -1), ui::PixelsToTwipsX(30));
  // A closed window may still be waiting for its deletion; this finishes it, so the second opening
  // starts with a new window that has to read its place from the section.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  m = Open("Rename");
  ASSERT_TRUE(m);
  // What is stored is the frame, while size() is the client area, so this also shows that the
  // borders are taken off again when the place is restored.
  EXPECT_EQ(m->size(), QSize(500, 300));
  // The platform may keep a frame's margin between the window's place and its client area.
  EXPECT_NEAR(m->x(), 30, 3);
  EXPECT_NEAR(m->y(), 45, 3);
}

// The column count includes Remove and Name: Rename has 5, so 3 are its own, matching the three
// fields of a record such as "m|0|1".
struct ToolCase {
  const char* tool;
  int columns;
};
// GoogleTest finds this by argument type and uses it to show the tool's name in its output instead
// of the raw bytes of the struct.
void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.tool; }
class FavoriteSettingsTools : public FavoriteSettingsTest, public testing::WithParamInterface<ToolCase> {};

TEST_P(FavoriteSettingsTools, TheGridHasRemoveNameAndTheToolsColumns) {
  const QString tool = QString::fromUtf8(GetParam().tool);
  Caller(tool, {});
  Manager* m = Open(tool);
  ASSERT_TRUE(m);
  grid::SGGrid* g = m->sggFavoriteSettings;
  // This has to stop the test on a mismatch, because the loop below reads columns by index.
  ASSERT_EQ(g->ColumnCount(), GetParam().columns);
  EXPECT_EQ(g->Columns().ItemAt(0).Key(), "Remove");
  EXPECT_EQ(g->Columns().ItemAt(1).Key(), "Name");
  const auto cols = favoriteSettings::ToolColumns(tool);
  // The tool's own columns follow Remove and Name, so entry i of the table is grid column i + 2.
  for (int i = 0; i < cols.size(); ++i) {
    EXPECT_EQ(g->Columns().ItemAt(i + 2).Key(), cols[i].key);
    EXPECT_EQ(g->Columns().ItemAt(i + 2).Caption(), cols[i].caption);
    EXPECT_TRUE(g->Columns().ItemAt(i + 2).ReadOnly());
  }
  EXPECT_FALSE(g->Columns().ItemAt(0).ReadOnly());
  EXPECT_EQ(g->Columns().ItemAt(0).Editor(), grid::sgEditorCheckBox);
  EXPECT_EQ(g->RowCount(), 0);
  EXPECT_EQ(Panel(m, "Total Settings"), "0 settings  ");
  EXPECT_EQ(Panel(m, "Status"), "Load complete  ");
}

INSTANTIATE_TEST_SUITE_P(Tools, FavoriteSettingsTools,
                         testing::Values(ToolCase{"Rename", 5}, ToolCase{"Publish", 16}, ToolCase{"Print", 20},
                                         ToolCase{"List", 18}));

TEST_F(FavoriteSettingsTest, AnotherToolWordLeavesRemoveAndNameAndGivesTheCallerBack) {
  // Written directly instead of through Caller(), because here the word the manager is opened
  // with, "Lists", differs from the caller's own word, "List".
  SetRegistry(Section("Lists"), "one", "1");
  caller = std::make_unique<TestFavoriteCaller>("List", QStringList{"one"});
  caller->show();
  Manager* m = Open("Lists");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->sggFavoriteSettings->ColumnCount(), 2);
  // Stops the test before the two reports are read by index; further reports are allowed.
  ASSERT_GE(s.errors.reports.size(), 2);
  EXPECT_EQ(s.errors.reports[0], "frmFavoriteSettings.AddFavoritesColumns - Unknown favorite.");
  EXPECT_EQ(s.errors.reports[1], "frmFavoriteSettings.LoadFavoritesList - Unknown favorite.");
  EXPECT_EQ(frmProgress::Form(), nullptr);
  EXPECT_EQ(Names(m), QStringList{"one"});
  EXPECT_TRUE(Manager::Unload());
  ExpectGivenBack();
  EXPECT_EQ(caller->mnuFavorites(), QStringList{"one"}) << "the menu still matches what is stored";
}

// Colour cells: R, G, B on the stored colour, system colours resolved when painted; a number that
// is no OLE colour shows as itself on an uncoloured cell.
TEST_F(FavoriteSettingsTest, ColourCellsCarryTheStoredColour) {
  // An OLE colour keeps red in its lowest byte, so 255 is pure red and 16777215, or 0xFFFFFF, is
  // white. 16777216 is one above that, and together with -1 it stands for the numbers that are no
  // colour.
  Caller("Publish", {{"a", kPublishA},
                     {"b", kPublishB},
                     {"odd", "/o/|_p|1|2|3|4|0|t|-1|16777216|none|3|200|"}});
  Manager* m = Open("Publish");
  ASSERT_TRUE(m);
  // The Name cell is never coloured, so its background is the value to expect where a colour is
  // refused.
  const uint32_t none = Cell(m, 3, "Name").Style().BackColor();
  struct {
    int row;
    const char* key;
    const char* text;
    uint32_t back;
  } cases[] = {{1, "Text", "0, 0, 0", 0},
               {1, "Background Color", "255, 255, 255", 0xFFFFFF},
               {2, "Text", "255, 0, 0", 0xFF},
               {3, "Text", "-1", none},
               {3, "Background Color", "16777216", none}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(Cell(m, c.row, c.key).Text(), c.text);
    EXPECT_EQ(Cell(m, c.row, c.key).Style().BackColor(), c.back);
  }
  // The stored -2147483633 is 0x8000000F when read as an unsigned 32-bit number. The text shows
  // the red, green and blue it resolves to here, while the cell's style must keep the system
  // colour itself.
  const QColor face = ui::FromOleColor(0x8000000F);
  EXPECT_EQ(Cell(m, 2, "Background Color").Text(), QString("%1, %2, %3").arg(face.red()).arg(face.green()).arg(face.blue()));
  EXPECT_EQ(Cell(m, 2, "Background Color").Style().BackColor(), 0x8000000Fu);
}

// A damaged record is reported once, keeps the cells read before the failure, and the listing
// goes on with the next favorite; the progress window closes.
struct DamageCase {
  const char* name;
  const char* record;
  const char* description;
  const char* lastGoodKey;  // a cell filled before the failure, or ""
  const char* lastGoodText;
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
class FavoriteSettingsDamage : public FavoriteSettingsTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(FavoriteSettingsDamage, ReportedOnceTheRowKeptTheListingGoesOn) {
  const DamageCase& c = GetParam();
  // The damaged record stands between two good ones, so the row after it proves that the listing
  // went on.
  Caller("Publish", {{"before", kPublishA}, {"damaged", c.record}, {"after", kPublishB}});
  Manager* m = Open("Publish");
  ASSERT_TRUE(m);
  // Comparing the whole list also proves that there is one report and no more, however many cells
  // of the row stay unfilled.
  EXPECT_EQ(s.errors.reports, QStringList{QString("frmFavoriteSettings.LoadFavoritesList - ") + c.description});
  EXPECT_EQ(Names(m), (QStringList{"before", "damaged", "after"}));
  if (*c.lastGoodKey) {
    EXPECT_EQ(Cell(m, 2, c.lastGoodKey).Text(), c.lastGoodText);
  }
  EXPECT_EQ(Cell(m, 3, "Suffix").Text(), "_web");
  EXPECT_EQ(frmProgress::Form(), nullptr);
  EXPECT_EQ(Panel(m, "Status"), "Load complete  ");
  EXPECT_EQ(Panel(m, "Total Settings"), "3 settings  ");
  // Kept at closing with its data unchanged.
  EXPECT_TRUE(Manager::Unload());
  // The closing rewrites the stored text of a record, not what the cells show; otherwise the
  // fields after the failure would be lost.
  EXPECT_EQ(Stored("Publish"), (Values{{"before", kPublishA}, {"damaged", c.record}, {"after", kPublishB}}));
}

// Each record fails at a different field, and the good key names one filled earlier. In
// SwitchNoNumber the seventh field is "yes", so Gamma, the sixth, is still there with 4.
// 4294967296 is 2 to the power of 32, the first number that no longer fits in 32 bits and so an
// overflow, while "red" is a type mismatch.
INSTANTIATE_TEST_SUITE_P(
    Records, FavoriteSettingsDamage,
    testing::Values(DamageCase{"Empty", "", "Invalid procedure call or argument", "", ""},
                    DamageCase{"TooFewFields", "/d/|_x|640", "Invalid procedure call or argument", "Suffix", "_x"},
                    DamageCase{"SwitchNoNumber", "/d/|_x|1|2|3|4|yes|t|0|0|i|3|200|", "Type mismatch", "Gamma", "4"},
                    DamageCase{"ColourBeyond32Bits", "/d/|_x|1|2|3|4|0|t|4294967296|0|i|3|200|", "Overflow", "Title",
                               "t"},
                    DamageCase{"ColourNoNumber", "/d/|_x|1|2|3|4|0|t|0|red|i|3|200|", "Type mismatch", "Text",
                               "0, 0, 0"}));

// ---- grid commands ---------------------------------------------------------------------------

TEST_F(FavoriteSettingsTest, CheckAllNoneAndRemoveCheckedWithTheirStatusesAndTotals) {
  Caller("Rename", {{"a", "m|0|1"}, {"b", "m|1|2"}, {"c", "m|0|3"}});
  Manager* m = Open("Rename");
  ASSERT_TRUE(m);
  m->mnuCheckAll->trigger();
  EXPECT_EQ(Panel(m, "Status"), "Check all complete  ");
  for (int r = 1; r <= 3; ++r) EXPECT_TRUE(Cell(m, r, "Remove").Value().toBool());
  m->mnuCheckNone->trigger();
  EXPECT_EQ(Panel(m, "Status"), "Check none complete  ");
  for (int r = 1; r <= 3; ++r) EXPECT_FALSE(Cell(m, r, "Remove").Value().toBool());
  // The first and last rows are checked, so the removal has to cope with rows moving up while it
  // works; "b" then becomes row 1.
  Check(m, 1);
  Check(m, 3);
  m->mnuRemoveChecked->trigger();
  EXPECT_EQ(Names(m), QStringList{"b"});
  EXPECT_FALSE(Cell(m, 1, "Remove").Value().toBool());
  EXPECT_EQ(Panel(m, "Total Settings"), "1 settings  ");
  EXPECT_EQ(Panel(m, "Status"), "Remove complete  ");
  // The toolbar does the same by its keys.
  m->tolTop_ButtonClick(m->tolTop->Button("CheckAll"));
  m->tolTop_ButtonClick(m->tolTop->Button("RemoveChecked"));
  EXPECT_EQ(Panel(m, "Total Settings"), "0 settings  ");
  // Nothing stored changes before closing; the removed rows leave the store then, unasked.
  EXPECT_EQ(Stored("Rename").size(), 3);
  EXPECT_EQ(caller->mnuFavorites().size(), 3);
  m->tolTop_ButtonClick(m->tolTop->Button("Exit"));
  // The removed rows are gone from the grid and none is left checked, so there is nothing to ask
  // about.
  EXPECT_TRUE(s.ui.messages.empty());
  bool exists = true;
  EXPECT_TRUE(Stored("Rename", &exists).isEmpty());
  // With no favorite left the section itself goes, not just its values.
  EXPECT_FALSE(exists);
  EXPECT_TRUE(caller->mnuFavorites().isEmpty());
  ExpectGivenBack();
}

// ---- closing ---------------------------------------------------------------------------------

struct ClosingCase {
  const char* name;
  std::vector<ui::Answer> answers;  // empty: nothing checked, nothing asked
  Values want;                      // the section and the menu after closing
  bool closed;
};
void PrintTo(const ClosingCase& c, std::ostream* os) { *os << c.name; }
class FavoriteSettingsClosing : public FavoriteSettingsTest, public testing::WithParamInterface<ClosingCase> {};

TEST_P(FavoriteSettingsClosing, TheQuestionDecidesWhatTheSectionAndMenuHold) {
  const ClosingCase& c = GetParam();
  Caller("Rename", {{"One", "a|0|1"}, {"Two", "b|1|2"}, {"Three", "c|0|3"}});
  Manager* m = Open("Rename");
  ASSERT_TRUE(m);
  // Row 2 is "Two", the favorite missing from the expected values after Yes. The question comes up
  // when a row is checked, so the case without answers leaves the rows alone.
  if (!c.answers.empty()) Check(m, 2);
  for (ui::Answer a : c.answers) s.ui.answers.push_back(a);
  // Unload reports whether the manager really closed: false after Cancel, true otherwise.
  EXPECT_EQ(Manager::Unload(), c.closed);
  EXPECT_EQ(s.ui.MessageTexts(), c.answers.empty() ? QStringList{} : QStringList{"Do you want to remove checked favorite(s)?"});
  if (!c.answers.empty()) {
    EXPECT_EQ(s.ui.messages[0].buttons, ui::Buttons::YesNoCancel);
    EXPECT_EQ(s.ui.messages[0].title, AppTitle());
  }
  EXPECT_EQ(Stored("Rename"), c.want);
  QStringList names;
  for (const auto& v : c.want) names << v.first;
  EXPECT_EQ(caller->mnuFavorites(), names);
  if (c.closed) {
    ExpectGivenBack();
  } else {
    // After Cancel it must be the same window, not one opened anew, or the checks would be lost.
    ASSERT_EQ(Manager::Form(), m);
    EXPECT_TRUE(m->isEnabled());
    EXPECT_FALSE(caller->isEnabled());
    EXPECT_EQ(CallerStatus(), "Favorite settings  ");
    EXPECT_TRUE(Cell(m, 2, "Remove").Value().toBool()) << "the checks stay";
  }
}

// Has to match the favorites stored at the start of the test above, in the same order, as three of
// the cases expect them unchanged.
const Values kAll = {{"One", "a|0|1"}, {"Two", "b|1|2"}, {"Three", "c|0|3"}};
INSTANTIATE_TEST_SUITE_P(Answers, FavoriteSettingsClosing,
                         testing::Values(ClosingCase{"NothingChecked", {}, kAll, true},
                                         ClosingCase{"Yes", {ui::Answer::Yes}, {{"One", "a|0|1"}, {"Three", "c|0|3"}}, true},
                                         ClosingCase{"No", {ui::Answer::No}, kAll, true},
                                         ClosingCase{"Cancel", {ui::Answer::Cancel}, kAll, false}));

// After closing, the section and the menu hold the rows' names in grid order, spelled as the
// rows spell them, each with its data unchanged.
TEST_F(FavoriteSettingsTest, TheRowsSpellingAndOrderWinTheDataStays) {
  Caller("Rename", {{"Émile", "e|0|1"}, {"Beta", "b|1|2"}});
  // The menu spells them otherwise and in another order than the store enumerates.
  caller->mnuFavorites_Load({"beta", "éMILE", "missing"});
  Manager* m = Open("Rename");
  ASSERT_TRUE(m);
  EXPECT_EQ(Names(m), (QStringList{"beta", "éMILE", "missing"}));
  ASSERT_EQ(s.errors.reports.size(), 1) << "a favorite without a record is reported as damaged";
  EXPECT_TRUE(Manager::Unload());
  // "missing" has no record and so no data to write; it drops out of both the section and the
  // menu, while the other two take the grid's order.
  EXPECT_EQ(Stored("Rename"), (Values{{"beta", "b|1|2"}, {"éMILE", "e|0|1"}}));
  EXPECT_EQ(caller->mnuFavorites(), (QStringList{"beta", "éMILE"}));
  ExpectGivenBack();
}

// Names of 5,000 characters, with "|" and "&": listed, kept and shown in the menu as they stand.
TEST_F(FavoriteSettingsTest, LongNamesBarsAndAmpersandsSurvive) {
  const QString longName = QString(5000, QChar(u'n'));
  // A List record has 16 switches, shown as True for 1 and False for 0.
  Caller("List", {{longName, "1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1"},
                  {"a|b", "0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0"},
                  {"R&D", "1|0|1|0|1|0|1|0|1|0|1|0|1|0|1|0"}});
  Manager* m = Open("List");
  ASSERT_TRUE(m);
  EXPECT_EQ(Names(m), (QStringList{longName, "a|b", "R&D"}));
  EXPECT_EQ(Cell(m, 3, "Size").Text(), "False");
  EXPECT_EQ(Cell(m, 1, "Maximum Aperture").Text(), "True");
  EXPECT_TRUE(Manager::Unload());
  EXPECT_EQ(caller->mnuFavorites(), (QStringList{longName, "a|b", "R&D"}));
  // The third favorite's action: Qt takes a single ampersand as a shortcut mark, so the text needs
  // two. The name read back one line earlier has one.
  EXPECT_EQ(caller->MenuTexts()[2], "R&&D") << "the caption shows the ampersand as itself";
  EXPECT_EQ(Stored("List").size(), 3);
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

TEST_F(FavoriteSettingsTest, AThousandFavoritesListAndRewrite) {
  Values all;
  // Four-digit names make order by name and by number the same. Both %1 marks take i, so 7 gives
  // "fav0007" with the data "m7|1|7".
  for (int i = 0; i < 1000; ++i) all.append({QString("fav%1").arg(i, 4, 10, QChar('0')), QString("m%1|%2|%1").arg(i).arg(i % 2)});
  Caller("Rename", all);
  Manager* m = Open("Rename");
  ASSERT_TRUE(m);
  EXPECT_EQ(Panel(m, "Total Settings"), "1000 settings  ");
  // Row 1000 holds i = 999, since rows count from 1 and the names from 0.
  EXPECT_EQ(Cell(m, 1000, "Counter").Text(), "999");
  for (int r = 2; r <= 1000; r += 2) Check(m, r);
  s.ui.answers.push_back(ui::Answer::Yes);
  EXPECT_TRUE(Manager::Unload());
  // The even rows were checked, so the odd rows stay: row 1 is fav0000, row 3 is fav0002, which is
  // why this loop steps through the even values of i.
  Values odd;
  for (int i = 0; i < 1000; i += 2) odd.append(all[i]);
  EXPECT_EQ(Stored("Rename"), odd);
  EXPECT_EQ(caller->mnuFavorites().size(), 500);
}

// ---- the link click ----------------------------------------------------------------------------

TEST_F(FavoriteSettingsTest, ALinkClickAppliesAfterTheClosingNotAfterCancel) {
  Caller("Publish", {{"a", kPublishA}, {"b", kPublishB}});
  Manager* m = Open("Publish");
  ASSERT_TRUE(m);
  // Cancelled: nothing applied, the manager stays open and usable.
  Check(m, 1);
  s.ui.answers.push_back(ui::Answer::Cancel);
  // A click on a link starts the closing, which asks first because row 1 is checked. The name may
  // be passed to the caller once the closing has gone through, so Cancel has to drop it.
  HoverAndClick(m, 2, "Suffix");
  EXPECT_TRUE(caller->applied.isEmpty());
  ASSERT_EQ(Manager::Form(), m);
  EXPECT_TRUE(m->isEnabled());
  EXPECT_FALSE(caller->isEnabled());
  // Answered Yes: the checked favorite goes, the clicked one is applied after the closing.
  s.ui.answers.push_back(ui::Answer::Yes);
  // Row 1 is still checked and "b" is still row 2, as Cancel changed nothing, so the same click
  // asks again and takes the new answer.
  HoverAndClick(m, 2, "Suffix");
  EXPECT_EQ(caller->applied, QStringList{"b"});
  EXPECT_EQ(Stored("Publish"), (Values{{"b", kPublishB}}));
  ExpectGivenBack();
}

TEST_F(FavoriteSettingsTest, AClickOnRemoveOrBesideTheCellsAppliesNothing) {
  // The record has more fields than the grid has columns for it, because some are shown together:
  // the last four are the margins in twips, and 1440, 1440, 720, 720 appear as "1, 1, 0.5, 0.5".
  // The paper code 9 gets its text from the caller.
  Caller("Print", {{"p", "4|6|.25|2|0|16777215|0|1|0|1|0|1|HP|1|9|-4|2|1|1440|1440|720|720"}});
  Manager* m = Open("Print");
  ASSERT_TRUE(m);
  EXPECT_EQ(Cell(m, 1, "Margins").Text(), "1, 1, 0.5, 0.5");
  EXPECT_EQ(Cell(m, 1, "Paper Size").Text(), "A4 210 x 297 mm");
  HoverAndClick(m, 1, "Remove");
  EXPECT_TRUE(m->LinkCol().isEmpty()) << "the Remove column never links";
  // Beside the cells: below the last row.
  grid::SGGrid* g = m->sggFavoriteSettings;
  // A point 3 pixels above the grid's lower edge, well below the single row, so no cell is under
  // it.
  m->sggFavoriteSettings_MouseMove(0, 0, 5, g->height() - 3);
  m->sggFavoriteSettings_MouseUp(1, 0, 5, g->height() - 3);
  EXPECT_TRUE(caller->applied.isEmpty());
  ASSERT_EQ(Manager::Form(), m);
  EXPECT_TRUE(m->isEnabled());
  EXPECT_TRUE(s.ui.messages.empty());
  // A cell of the row applies.
  HoverAndClick(m, 1, "Print Size");
  EXPECT_EQ(caller->applied, QStringList{"p"});
}

// ---- the caller given back on every way out --------------------------------------------------

TEST_F(FavoriteSettingsTest, DestroyedWhileOpenTheCallerIsEnabledAgain) {
  Caller("Rename", {{"a", "m|0|1"}});
  Manager* m = Open("Rename");
  ASSERT_TRUE(m);
  // Skips Unload and its question altogether, so enabling the caller and setting its status must
  // also happen when the window is simply destroyed.
  delete m;
  EXPECT_EQ(Manager::Form(), nullptr);
  EXPECT_TRUE(caller->isEnabled());
  EXPECT_EQ(CallerStatus(), "Favorite settings exited  ");
  EXPECT_EQ(Stored("Rename"), (Values{{"a", "m|0|1"}})) << "nothing rewritten without a closing";
}

// A favorite written by another copy of the program while the manager is open is kept; one the
// other copy changed keeps its new data.
TEST_F(FavoriteSettingsTest, WritesMadeWhileOpenByAnotherWriterSurvive) {
  Caller("Rename", {{"a", "m|0|1"}, {"b", "m|0|2"}});
  Manager* m = Open("Rename");
  ASSERT_TRUE(m);
  // A separate object plays the other writer, so its hive, path and value name don't disturb the
  // shared settings object.
  registry::Reg other;
  other.hkey = registry::HiveUser;
  other.keypath = modRegistry::SectionPath(Section("Rename"));
  other.valuename = "new";
  other.valuedata = "x|1|9";
  other.writevalue();
  other.valuename = "a";
  other.valuedata = "changed|1|1";
  other.writevalue();
  Check(m, 2);
  s.ui.answers.push_back(ui::Answer::Yes);
  EXPECT_TRUE(Manager::Unload());
  // Row 2, "b", is removed. "a" keeps the data written meanwhile, so the closing must not put back
  // what was read at opening, and "new", which the grid never listed, must not be swept away.
  EXPECT_EQ(Stored("Rename"), (Values{{"a", "changed|1|1"}, {"new", "x|1|9"}}));
  EXPECT_EQ(caller->mnuFavorites(), (QStringList{"a", "new"})) << "the menu follows the section as it is";
}

}  // namespace
