// The list window's favorites: adding the current column switches under a name, the menu in the
// store's order, applying a stored record (malformed ones included) and odd names.

#include <QAction>
#include <QCheckBox>
#include <QMenu>

#include "ListFixture.h"
#include "settings/frmFavoriteSettings.h"
#include "shell/IFavoriteTool.h"
#include "support/Patience.h"

using namespace list_tests;

namespace {

// Each value in this section is one favorite: its name is the favorite's name, its data the
// switches joined by "|".
const QString kSection = "Favorite Settings - List";

class ListFavoritesTest : public ListTest {
 protected:
  frmList* OpenWithFiles() {
    FourFiles();
    return OpenActive();
  }
  // Starts at index 1, so entry 0 of the array is never taken for a favorite; with no further
  // entries the result is empty.
  static QStringList MenuNames() {
    QStringList out;
    frmList* f = frmList::Form();
    for (int i = 1; i < f->mnuFavorites.size(); ++i) out << f->FavoriteCaption(i);
    return out;
  }
  // Gives the raw action texts, where an ampersand is still doubled, unlike the captions
  // MenuNames() returns.
  static QStringList MenuTexts() {
    QStringList out;
    for (QAction* a : frmList::Form()->mnuFavoritesRoot->actions())
      if (!a->isSeparator() && a != frmList::Form()->mnuAddCurrentSettings && a != frmList::Form()->mnuManage)
        out << a->text();
    return out;
  }
  // Uses the same digits as a stored record: 1 checked, 2 partially checked, 0 unchecked, in
  // column order.
  static QVector<int> Boxes() {
    QVector<int> v;
    for (QCheckBox* b : frmList::Form()->chkColumns)
      v << (b->checkState() == Qt::Checked ? 1 : b->checkState() == Qt::PartiallyChecked ? 2 : 0);
    return v;
  }
  // The reverse of Boxes(); a value other than 1 or 2 unchecks. A vector longer than chkColumns
  // would index past its end, so callers pass at most 16 values.
  static void SetBoxes(const QVector<int>& v) {
    for (int i = 0; i < v.size(); ++i)
      frmList::Form()->chkColumns[i]->setCheckState(v[i] == 1 ? Qt::Checked : v[i] == 2 ? Qt::PartiallyChecked
                                                                                          : Qt::Unchecked);
  }
  // The typed name is queued before the click, because the click asks for it and takes the queued
  // answer.
  void Add(const QString& typed) {
    sandbox.ui.inputs.push_back(typed);
    frmList::Form()->mnuAddCurrentSettings_Click();
  }
  // Goes through the menu action, as a user would, and takes the first caption that matches
  // exactly, case included. A name not in the menu fails the test but does not stop it.
  static void Choose(const QString& name) {
    frmList* f = frmList::Form();
    for (int i = 1; i < f->mnuFavorites.size(); ++i)
      if (f->FavoriteCaption(i) == name) {
        f->mnuFavorites[i]->trigger();
        return;
      }
    ADD_FAILURE() << "no favorite " << name.toStdString();
  }
};

}  // namespace

TEST_F(ListFavoritesTest, AddTrimsTheNameStoresTheSwitchesAndRebuildsTheMenuInStoreOrder) {
  frmList* f = OpenWithFiles();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(MenuNames().isEmpty());
  // The last box is partially checked, so the record must carry a 2 and not just on and off.
  SetBoxes({1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2});
  Add("  Flash only  ");
  ASSERT_EQ(sandbox.ui.inputRequests.size(), 1u);
  EXPECT_EQ(sandbox.ui.inputRequests[0].prompt, "Please enter favorite name.");
  EXPECT_EQ(sandbox.ui.inputRequests[0].title, "Lumora");
  EXPECT_EQ(modRegistry::GetString(kSection, "Flash only", "<missing>"), "1|0|1|0|0|0|0|0|0|0|0|0|0|0|1|2");
  EXPECT_EQ(Status("Status"), "Flash only added to favorites  ");
  SetBoxes(QVector<int>(16, 1));
  Add("Zebra");
  Add("alpha");
  // The order is that of adding; a sort that ignored case would put "alpha" first.
  EXPECT_EQ(MenuNames(), QStringList({"Flash only", "Zebra", "alpha"}));
  EXPECT_EQ(modRegistry::GetString(kSection, "alpha", ""), QStringList(16, "1").join('|'));
  EXPECT_TRUE(sandbox.ui.messages.empty());
}

TEST_F(ListFavoritesTest, BlankOrCancelledNamesWriteNothing) {
  frmList* f = OpenWithFiles();
  ASSERT_NE(f, nullptr);
  for (const QString& typed : {QString(), QString(""), QString("   ")}) {
    // Reset for each name, so that the message of the pass before cannot satisfy the check.
    f->staStatus->SetPanelText("Status", "before");
    Add(typed);
    EXPECT_EQ(Status("Status"), "Add favorite cancelled  ");
  }
  // Reloads the menu from the store, which shows that nothing was written there, not only that the
  // menu was left alone.
  f->FavoriteTool().mnuFavorites_Load({});
  f->RestoreFavorites();
  EXPECT_TRUE(MenuNames().isEmpty());
}

TEST_F(ListFavoritesTest, ANameEqualButForCaseAsksNoChangesNothingYesLeavesOneItem) {
  frmList* f = OpenWithFiles();
  ASSERT_NE(f, nullptr);
  SetBoxes(QVector<int>(16, 1));
  Add("Studio");
  // The boxes now differ from the stored record, so an overwrite despite the No would show as
  // zeros.
  SetBoxes(QVector<int>(16, 0));
  f->staStatus->SetPanelText("Status", "before");
  sandbox.ui.answers = {ui::Answer::No};
  Add("STUDIO");
  ASSERT_EQ(sandbox.ui.messages.size(), 1u);
  EXPECT_EQ(sandbox.ui.messages[0].text, "This name is already a favorite.\r\nDo you want to overwrite it?");
  EXPECT_EQ(sandbox.ui.messages[0].buttons, ui::Buttons::YesNo);
  EXPECT_EQ(sandbox.ui.messages[0].icon, ui::Icon::Question);
  EXPECT_EQ(Status("Status"), "before");
  EXPECT_EQ(modRegistry::GetString(kSection, "Studio", ""), QStringList(16, "1").join('|'));
  EXPECT_EQ(MenuNames().size(), 1);

  sandbox.ui.answers = {ui::Answer::Yes};
  Add("STUDIO");
  EXPECT_EQ(MenuNames().size(), 1);
  // A third spelling finds the same value: names in the store are matched without regard to case,
  // which is why "STUDIO" must not become a second item.
  EXPECT_EQ(modRegistry::GetString(kSection, "studio", ""), QStringList(16, "0").join('|'));
  EXPECT_EQ(Status("Status"), "STUDIO added to favorites  ");
}

TEST_F(ListFavoritesTest, ChoosingAFavoriteSetsTheSwitchesStoresThemPreviewsAndSaysSo) {
  frmList* f = OpenWithFiles();
  ASSERT_NE(f, nullptr);
  SetRegistry(kSection, "Portrait set", "0|1|1|1|1|0|1|1|0|0|1|1|1|0|0|1");
  // The record was written behind the open window's back, so the tool has to reread the store
  // before the menu can be rebuilt from it.
  f->FavoriteTool().mnuFavorites_Load({});
  f->RestoreFavorites();
  Choose("Portrait set");
  const QVector<int> expected{0, 1, 1, 1, 1, 0, 1, 1, 0, 0, 1, 1, 1, 0, 0, 1};
  EXPECT_EQ(Boxes(), expected);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(Stored(frmList::SwitchNames()[i]), QString::number(expected[i])) << i;
  // Preview ran with the new switches.
  EXPECT_FALSE(f->bSettingsChanged);
  // Field 0 of the record is 0 and field 1 is 1, so Dimensions is hidden and Size is shown.
  EXPECT_TRUE(Grid()->Columns().Item("Dimensions").Hidden());
  EXPECT_FALSE(Grid()->Columns().Item("Size").Hidden());
  EXPECT_EQ(Status("Status"), "Favorite Portrait set selected  ");
  EXPECT_TRUE(sandbox.errors.reports.isEmpty()) << sandbox.errors.reports.join("\n").toStdString();
}

// One record applied over the boxes in before, with the boxes expected in after; previews tells
// whether the list is expected to be rebuilt.
struct RecordCase {
  const char* name;
  QString record;             // "<missing>": no value at all
  QVector<int> before;
  QVector<int> after;
  bool previews;
};
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class ListFavoriteRecords : public ListFavoritesTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(ListFavoriteRecords, ApplyFieldByFieldAndSkipWhatCannotBeApplied) {
  const RecordCase& c = GetParam();
  frmList* f = OpenWithFiles();
  ASSERT_NE(f, nullptr);
  SetBoxes(c.before);
  // Preview clears this flag, so setting it by hand makes the flag tell afterwards whether Preview
  // ran, even where no box changed.
  f->bSettingsChanged = true;
  if (c.record != "<missing>") SetRegistry(kSection, "Fav", c.record);
  QString name = "Fav";
  f->SetFavoriteList(name);
  EXPECT_EQ(Boxes(), c.after);
  EXPECT_EQ(!f->bSettingsChanged, c.previews);
  EXPECT_TRUE(sandbox.errors.reports.isEmpty()) << sandbox.errors.reports.join("\n").toStdString();
}

const QVector<int> kOnes(16, 1);
const QVector<int> kZeros(16, 0);
// Works on its own copy, so kOnes and kZeros stay as they are; each pair is a box index and its
// new value.
QVector<int> With(QVector<int> v, std::initializer_list<std::pair<int, int>> changes) {
  for (auto [i, value] : changes) v[i] = value;
  return v;
}

// The last field of a short record goes to the last box: "1|0|2" sets box 0 to 1, box 1 to 0 and
// box 15 to 2, and boxes 2 to 14 keep their state. With seventeen fields box 15 keeps its state.
// Fractions round half to even, so 1.5 gives 2 and 0.5 gives 0; 7 and -1 leave their boxes alone.
// Text gives 0 in an earlier field ("x") but leaves the box alone in the last ("abc"). An empty or
// missing record changes nothing and runs no Preview.
INSTANTIATE_TEST_SUITE_P(
    Records, ListFavoriteRecords,
    ::testing::Values(
        RecordCase{"three_fields", "1|0|2", kZeros, With(kZeros, {{0, 1}, {1, 0}, {15, 2}}), true},
        RecordCase{"three_fields_from_ones", "1|0|2", kOnes, With(kOnes, {{1, 0}, {15, 2}}), true},
        RecordCase{"two_fields", "1|1", kZeros, With(kZeros, {{0, 1}, {15, 1}}), true},
        RecordCase{"seventeen_fields", "0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0", kOnes, With(kZeros, {{15, 1}}), true},
        RecordCase{"out_of_range_and_text", "7|x| 1|1.5|0.5|-1|1|1|1|1|1|1|1|1|1| 2 ", kOnes,
                   With(kOnes, {{1, 0}, {3, 2}, {4, 0}, {15, 2}}), true},
        RecordCase{"last_field_no_number", "0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|abc", kOnes, With(kZeros, {{15, 1}}), true},
        RecordCase{"empty", "", kZeros, kZeros, false},
        RecordCase{"missing", "<missing>", kOnes, kOnes, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListFavoritesTest, AnEmptyRecordChangesNothingButTheStatusStillNamesIt) {
  frmList* f = OpenWithFiles();
  ASSERT_NE(f, nullptr);
  SetRegistry(kSection, "Gone", "");
  f->FavoriteTool().mnuFavorites_Load({});
  f->RestoreFavorites();
  // The click leaves a change waiting for Preview, so the flag still being set at the end shows
  // that none ran.
  f->chkColumns[3]->click();
  const QVector<int> before = Boxes();
  Choose("Gone");
  EXPECT_EQ(Boxes(), before);
  EXPECT_TRUE(f->bSettingsChanged);  // no Preview
  EXPECT_EQ(Status("Status"), "Favorite Gone selected  ");
}

TEST_F(ListFavoritesTest, OddNamesAreStoredShownAndAppliedAsThemselves) {
  frmList* f = OpenWithFiles();
  ASSERT_NE(f, nullptr);
  const QString longName = QString("L").repeated(199) + "!";
  // The names hold a menu mnemonic mark, the record's own separator, 200 characters, and letters
  // outside ASCII with an emoji.
  const QStringList names = {"R&D", "a|b|c", longName, QString::fromUtf8("Été 📷")};
  for (int k = 0; k < names.size(); ++k) {
    // Favorite k has only box k off, so applying another favorite's record would be noticed.
    SetBoxes(With(kOnes, {{k, 0}}));
    Add(names[k]);
    EXPECT_EQ(Status("Status"), names[k] + " added to favorites  ");
  }
  EXPECT_EQ(MenuNames(), names);
  // Qt takes a single ampersand in a menu text as a mnemonic mark, so it is doubled to be shown.
  EXPECT_EQ(MenuTexts()[0], "R&&D");
  EXPECT_EQ(f->FavoriteTool().mnuFavorites(), names);
  for (int k = 0; k < names.size(); ++k) {
    // All boxes are cleared first, so every 1 found afterwards must come from the chosen record.
    SetBoxes(kZeros);
    Choose(names[k]);
    EXPECT_EQ(Boxes(), With(kOnes, {{k, 0}})) << k;
    EXPECT_EQ(Status("Status"), "Favorite " + names[k] + " selected  ");
  }
}

TEST_F(ListFavoritesTest, TheMenuIsFilledFromTheStoreWhenTheWindowOpens) {
  // The records are stored before the window opens, so no reload is asked for here.
  SetRegistry(kSection, "one", "1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1");
  SetRegistry(kSection, "two", "0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0");
  frmList* f = OpenWithFiles();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(MenuNames(), QStringList({"one", "two"}));
  EXPECT_EQ(f->FavoriteTool().Form(), f);
  EXPECT_EQ(f->FavoriteTool().staStatus(), f->staStatus);
}

// The manager over the list's favorites: opened by Manage and the toolbar's button, its rows
// show each switch as "True" or "False"; the list window is disabled while it is open and given
// back with its menu rewritten.
TEST_F(ListFavoritesTest, TheManagerListsTheSwitchesAsTrueAndFalseAndGivesTheWindowBack) {
  SetRegistry(kSection, "Wide", "1|0|1|1|1|1|1|1|1|1|1|1|1|1|1|0");
  SetRegistry(kSection, "Narrow", "0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|1");
  frmList* f = OpenWithFiles();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->mnuManage->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
  f->mnuManage->trigger();
  frmFavoriteSettings* m = frmFavoriteSettings::Form();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->ToolWord(), "List");
  EXPECT_FALSE(f->isEnabled());
  EXPECT_EQ(Status("Status"), "Favorite settings  ");
  grid::SGGrid* g = m->sggFavoriteSettings;
  ASSERT_EQ(g->RowCount(), 2);
  // Cells are addressed by row id, not by position, so the id is taken from the first row, which
  // is the favorite stored first.
  const int wide = g->Rows().Item(1).Id();
  EXPECT_EQ(g->CellByKey(wide, "Name").Text(), "Wide");
  EXPECT_EQ(g->CellByKey(wide, "Dimensions").Text(), "True");
  EXPECT_EQ(g->CellByKey(wide, "Size").Text(), "False");
  EXPECT_EQ(g->CellByKey(wide, "Maximum Aperture").Text(), "False");
  EXPECT_EQ(g->CellByKey(g->Rows().Item(2).Id(), "Maximum Aperture").Text(), "True");
  // Ticking Remove only marks the row; the Yes queued below is there for the question asked when
  // the manager closes, and then "Wide" is gone from the menu.
  g->CellByKey(wide, "Remove").SetValue(true);
  sandbox.ui.answers = {ui::Answer::Yes};
  EXPECT_TRUE(frmFavoriteSettings::Unload());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(f->isEnabled());
  EXPECT_EQ(Status("Status"), "Favorite settings exited  ");
  EXPECT_EQ(MenuNames(), QStringList{"Narrow"});
  // Activation comes from the window system some time after the close, so it is waited for instead
  // of checked at once.
  EXPECT_TRUE(QTest::qWaitFor([f] { return f->isActiveWindow(); }, testing_support::kPatienceMs));
  EXPECT_TRUE(sandbox.errors.reports.isEmpty()) << sandbox.errors.reports.join("\n").toStdString();
}
