// Rename favorites: the window's three settings kept under a name, the Favorites menu built from
// the store in its order, applying a favorite (and what data this window did not write does).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

#include "platform/registry/Reg.h"
#include "rename/RenameFixture.h"
#include "shell/modRegistry.h"

using namespace rename_testing;

namespace {

// Each value in this section is one favorite: the value's name is the favorite's name and its data
// is mask|modified date flag|start index, for example "z<0>|0|7".
const QString kSection = "Favorite Settings - Rename";

class RenameFavoritesTest : public RenameWindowTest {
 protected:
  // Favorites meant to show in the menu are stored before this call, as the tests that click them
  // do. The one photo gives the grid a row 1 whose proposed name shows whether a preview ran.
  frmRename* OpenOne() {
    WritePhoto("a.jpg", "2020:01:02 03:04:05");
    return OpenRename();
  }
  static QStringList MenuNames(frmRename* r) {
    QStringList out;
    // Favorites start at index 1, the same index mnuFavorites_Click takes, so a menu of size 1
    // yields an empty list.
    for (int i = 1; i < r->mnuFavorites.size(); ++i) out << r->FavoriteCaption(i);
    return out;
  }
  // Reads the names from the store itself, independently of the menu. The settings object is
  // reached by reference, so hive and path are set here before it is queried; a section that does
  // not exist gives an empty list.
  static QStringList StoredNames() {
    registry::Reg& reg = registry::SettingsObject();
    reg.hkey = registry::HiveUser;
    reg.keypath = modRegistry::SectionPath(kSection);
    return reg.keyexists() ? reg.enumvalues() : QStringList();
  }
};

TEST_F(RenameFavoritesTest, AddingStoresTheThreeFieldsUnderTheTrimmedName) {
  frmRename* r = OpenOne();
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(MenuNames(r).isEmpty()) << "only the two commands and the separator";
  r->txtMask->setPlainText("trip_<0>");
  r->chkUseModifiedDate->setCheckState(Qt::Checked);
  // An empty start index is stored as an empty last field, which is why the data below ends in a
  // bar.
  r->txtStartIndex->setText("");
  s.ui.inputs = {"  Trips  "};
  r->mnuAddCurrentSettings_Click();
  ASSERT_EQ(s.ui.inputRequests.size(), 1u);
  EXPECT_EQ(s.ui.inputRequests[0].prompt, "Please enter favorite name.");
  EXPECT_EQ(s.ui.inputRequests[0].title, "Lumora");
  EXPECT_EQ(modRegistry::GetString(kSection, "Trips", "?"), "trip_<0>|1|");
  EXPECT_EQ(MenuNames(r), QStringList{"Trips"});
  EXPECT_EQ(RenameStatus(r), "Trips added to favorites  ");

  // The same name in another case: asked, and Yes keeps one entry with the new data.
  r->txtMask->setPlainText("other");
  s.ui.inputs = {"TRIPS"};
  s.ui.answers = {ui::Answer::Yes};
  r->mnuAddCurrentSettings_Click();
  ASSERT_EQ(s.ui.messages.size(), 1u);
  EXPECT_EQ(s.ui.messages[0].text, "This name is already a favorite.\r\nDo you want to overwrite it?");
  EXPECT_EQ(s.ui.messages[0].buttons, ui::Buttons::YesNo);
  // The entry keeps its first spelling, "Trips", although "TRIPS" was typed; only the data
  // changes.
  EXPECT_EQ(MenuNames(r), QStringList{"Trips"});
  EXPECT_EQ(modRegistry::GetString(kSection, "Trips", "?"), "other|1|");
  // No writes nothing and says nothing.
  r->txtMask->setPlainText("third");
  s.ui.inputs = {"trips"};
  s.ui.answers = {ui::Answer::No};
  r->mnuAddCurrentSettings_Click();
  EXPECT_EQ(modRegistry::GetString(kSection, "Trips", "?"), "other|1|");
  // This is still the message of the previous add, in the spelling typed then, which shows that
  // answering No left the status alone.
  EXPECT_EQ(RenameStatus(r), "TRIPS added to favorites  ");

  // Blanks only, or the box cancelled.
  for (const QString& answer : {QString("   "), QString()}) {
    s.ui.inputs = {answer};
    r->mnuAddCurrentSettings_Click();
    EXPECT_EQ(RenameStatus(r), "Add favorite cancelled  ");
  }
  EXPECT_EQ(StoredNames(), QStringList{"Trips"});
}

TEST_F(RenameFavoritesTest, AMenuClickAppliesTheFavoriteStoresItAndPreviews) {
  modRegistry::SetRegistry(kSection, "Zeta", "z<0>|0|7");
  modRegistry::SetRegistry(kSection, "Alpha & Co", "<make>x<00>|1|0099");
  // The bar here is in the name, not the data, so it must not be taken for a field separator.
  modRegistry::SetRegistry(kSection, "Bar|Name", "b|0|");
  frmRename* r = OpenOne();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(MenuNames(r), (QStringList{"Zeta", "Alpha & Co", "Bar|Name"})) << "in the store's order";
  EXPECT_EQ(r->mnuFavorites[2]->text(), "Alpha && Co") << "an ampersand is shown, not a mnemonic";
  r->mnuFavorites_Click(1);
  EXPECT_EQ(r->txtMask->toPlainText(), "z<0>");
  EXPECT_EQ(r->chkUseModifiedDate->checkState(), Qt::Unchecked);
  EXPECT_EQ(r->txtStartIndex->text(), "7");
  // The mask's <0> takes the start index for the first row, so 7 gives z7.
  EXPECT_EQ(CellText(r->sggRename, 1, "Proposed Filenames"), "z7.jpg");
  EXPECT_EQ(modRegistry::GetString("Rename", "Filename Mask", "?"), "z<0>");
  EXPECT_EQ(modRegistry::GetString("Rename", "Start Index", "?"), "7");
  // The click has already previewed the new settings, so nothing counts as changed since the last
  // preview.
  EXPECT_FALSE(r->SettingsChanged());
  EXPECT_EQ(RenameStatus(r), "Favorite Zeta selected  ");

  r->mnuFavorites_Click(2);
  EXPECT_EQ(r->chkUseModifiedDate->checkState(), Qt::Checked);
  EXPECT_EQ(modRegistry::GetString("Rename", "Use Modified Date", "?"), "1");
  // The photo was written without a make, so <make> adds nothing, and start index 0099 counts as
  // 99, which already fills the two digits of <00>.
  EXPECT_EQ(CellText(r->sggRename, 1, "Proposed Filenames"), "x99.jpg");
  EXPECT_EQ(RenameStatus(r), "Favorite Alpha & Co selected  ");

  r->mnuFavorites_Click(3);
  EXPECT_EQ(r->txtStartIndex->text(), "") << "an empty counter field leaves the box empty";
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

TEST_F(RenameFavoritesTest, DataThisWindowDidNotWriteIsReportedAndRunsNoPreview) {
  struct Case {
    const char* data;
    const char* maskAfter;  // nullptr: the mask stays as it was
    const char* report;
  };
  // The mask is applied before the later fields are checked, so it changes in every case that has
  // a first bar. A missing second bar is an invalid call, "x" is not a number, and 7 is a number
  // but no valid check state.
  const Case cases[] = {
      {"no bar at all", nullptr, "frmRename.SetFavoriteRename - Invalid procedure call or argument"},
      {"mask only|1", "mask only", "frmRename.SetFavoriteRename - Invalid procedure call or argument"},
      {"m2|x|5", "m2", "frmRename.SetFavoriteRename - Type mismatch"},
      {"m3|7|5", "m3", "frmRename.SetFavoriteRename - Invalid property value"},
  };
  frmRename* r = OpenOne();
  ASSERT_NE(r, nullptr);
  for (const Case& c : cases) {
    modRegistry::SetRegistry(kSection, "Odd", c.data);
    r->txtMask->setPlainText("before");
    // Previewing "before" resets the starting point for each case: no pending change and
    // before.jpg in the grid. Reports are cleared afterwards so that only those of
    // SetFavoriteRename are compared.
    r->cmdPreview_Click();
    s.errors.reports.clear();
    QString name = "Odd";
    r->SetFavoriteRename(name);
    EXPECT_EQ(s.errors.reports, QStringList{c.report}) << c.data;
    EXPECT_EQ(r->txtMask->toPlainText(), c.maskAfter ? QString(c.maskAfter) : QString("before")) << c.data;
    // A mask that was replaced without a preview leaves the settings marked as changed; an
    // untouched mask leaves them as previewed.
    EXPECT_TRUE(r->SettingsChanged() == (c.maskAfter != nullptr)) << c.data << ": no preview ran";
    EXPECT_EQ(CellText(r->sggRename, 1, "Proposed Filenames"), "before.jpg") << c.data;
  }
}

TEST_F(RenameFavoritesTest, FavoritesComeBackInStoreOrderAndManyFitTheMenu) {
  // Names are stored from "fav 999" down to "fav 0", so a menu sorted by name would fail the
  // checks on the first and last entries.
  for (int i = 0; i < 1000; ++i) modRegistry::SetRegistry(kSection, QString("fav %1").arg(999 - i), "m|0|1");
  const QString huge(5000, 'N');
  modRegistry::SetRegistry(kSection, huge, "m|0|1");
  frmRename* r = OpenOne();
  ASSERT_NE(r, nullptr);
  const QStringList names = MenuNames(r);
  ASSERT_EQ(names.size(), 1001);
  EXPECT_EQ(names.first(), "fav 999");
  EXPECT_EQ(names[999], "fav 0");
  EXPECT_EQ(names.last(), huge);
  // With favorites starting at index 1, 1001 is the last entry, the one with the 5000-character
  // name.
  r->mnuFavorites_Click(1001);
  EXPECT_EQ(RenameStatus(r), "Favorite " + huge + " selected  ");
  // Adding one rewrites no other.
  s.ui.inputs = {"new one"};
  r->mnuAddCurrentSettings_Click();
  EXPECT_EQ(MenuNames(r).size(), 1002);
  EXPECT_EQ(MenuNames(r).last(), "new one");
  EXPECT_EQ(modRegistry::GetString(kSection, "fav 5", "?"), "m|0|1");
}

}  // namespace
