// The print window's favorites: the record Add writes, applying it to every control and to the
// printer settings of the preview control, names, the overwrite question, the menu, short and
// hand-edited records, and a printer that is gone.

#include <gtest/gtest.h>

#include <QAction>

#include "PrintWindowFixture.h"
#include "platform/grid/SGGrid.h"
#include "platform/print/VSPrinter.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ColorPicker.h"
#include "platform/ui/StatusBar.h"
#include "settings/frmFavoriteSettings.h"
#include "shell/IFavoriteTool.h"

using namespace print_test;

namespace {

// Registry section of the favorites: one entry for each, its name as the key and a record of
// fields parted by bars as the value.
const QString kFavorites = "Favorite Settings - Print";

// Two sets of settings, so that a test can save one, switch to the other and see which values a
// favorite brings back. The sandbox takes the place of the input and message boxes, and its
// answers must be queued before the click that asks for them.
class PrintFavorites : public PrintWindowTest {
 protected:
  // The controls and printer as the record of the example holds them.
  void SetExample(frmPrintImages* f) {
    f->mskWidth->Put("Value", 3.5);
    f->mskHeight->Put("Value", 5.0);
    f->mskSpacing->Put("Value", 0.1);
    f->mskDuplicates->Put("Value", 2.0);
    f->cpkPrintBackground->SetPickedColor(12632256);
    f->cpkPageBackground->SetPickedColor(8421504);
    f->chkFillToMargins->SetValue(0);
    // One Print Per Page goes off first so that Maximize can take its 1. Switching it on again
    // turns that 1 into 2, the greyed state, and 2 is what the record's eighth field holds.
    f->chkOnePrintPerPage->SetValue(0);
    f->chkMaximizePrintsPerPage->SetValue(1);
    f->chkOnePrintPerPage->SetValue(1);  // the interlock greys Maximize
    f->chkCenter->SetValue(0);
    f->chkRotateImageForBestFit->SetValue(1);
    f->chkShowFilename->SetValue(1);
    print::VSPrinter* v = f->vspPreview;
    v->SetPageOrientation(1);
    v->SetPaperSize(9);
    v->SetPrintQuality(-3);
    v->SetColorMode(1);
    v->SetCopyCount(3);
    // Margins count 1440 to the inch: 720 is half an inch and 1080 three quarters. The sides
    // differ from top and bottom, so a mix-up between the two pairs shows in the record.
    v->SetMarginLeft(720);
    v->SetMarginRight(720);
    v->SetMarginTop(1080);
    v->SetMarginBottom(1080);
  }
  // Everything else.
  void SetOther(frmPrintImages* f) {
    f->mskWidth->Put("Value", 4.0);
    f->mskHeight->Put("Value", 6.0);
    f->mskSpacing->Put("Value", 0.25);
    f->mskDuplicates->Put("Value", 1.0);
    f->cpkPrintBackground->SetPickedColor(0xFFFFFF);
    f->cpkPageBackground->SetPickedColor(0xFFFFFF);
    // Cleared before Maximize, whose box is greyed as long as this one is on.
    f->chkOnePrintPerPage->SetValue(0);
    f->chkMaximizePrintsPerPage->SetValue(0);
    f->chkRotateImageForBestFit->SetValue(0);
    f->chkShowFilename->SetValue(0);
    f->chkCenter->SetValue(1);
    print::VSPrinter* v = f->vspPreview;
    v->SetPageOrientation(0);
    v->SetPaperSize(1);
    v->SetPrintQuality(-4);
    v->SetColorMode(2);
    v->SetCopyCount(1);
    v->SetMarginLeft(1440);
    v->SetMarginRight(1440);
    v->SetMarginTop(1440);
    v->SetMarginBottom(1440);
  }
  QString Status(frmPrintImages* f) { return f->staStatus->Panel("Status")->Text(); }
  QStringList Menu(frmPrintImages* f) { return f->FavoriteTool().mnuFavorites(); }
  // Queues the typed name before the click, because the click asks for it and finishes the whole
  // save before it returns.
  void Add(frmPrintImages* f, const QString& typed) {
    sb.ui.inputs.push_back(typed);
    f->mnuAddCurrentSettings_Click();
  }
};

TEST_F(PrintFavorites, AddWritesTheTwentyTwoFieldsAndApplyingRestoresThemAll) {
  frmPrintImages* f = Open();
  ASSERT_NE(f, nullptr);
  SetExample(f);
  // The blanks around the name are cut: entry, status text and menu item below all read "Studio".
  Add(f, "  Studio  ");
  ASSERT_EQ(sb.ui.inputRequests.size(), 1u);
  EXPECT_EQ(sb.ui.inputRequests[0].prompt, "Please enter favorite name.");
  // Fractions are written without a leading zero (0.1 as ".1"). The thirteenth field, the
  // printer's name, is empty here, which gives the two bars in a row. The "<missing>" default
  // tells an entry that was never written from an empty one.
  EXPECT_EQ(modRegistry::GetString(kFavorites, "Studio", "<missing>"),
            "3.5|5|.1|2|12632256|8421504|0|2|1|0|1|1||1|9|-3|1|3|720|720|1080|1080");
  EXPECT_EQ(Status(f), "Studio added to favorites  ");
  EXPECT_EQ(Menu(f), QStringList{"Studio"});

  SetOther(f);
  // Taken before the favorite is applied, to show afterwards that the stored orientation did not
  // follow the control's change from 0 to 1.
  const QString storedOrientation = Stored("Orientation");
  // Favorites count from 1 in the menu array, so this is Studio.
  f->mnuFavorites_Click(1);
  EXPECT_EQ(Box(f->mskWidth), 3.5);
  EXPECT_EQ(Box(f->mskHeight), 5);
  EXPECT_DOUBLE_EQ(Box(f->mskSpacing), 0.1);
  EXPECT_EQ(Box(f->mskDuplicates), 2);
  EXPECT_EQ(f->cpkPrintBackground->PickedColor(), 12632256u);
  EXPECT_EQ(f->cpkPageBackground->PickedColor(), 8421504u);
  EXPECT_EQ(f->chkFillToMargins->Value(), 0);
  // The greyed 2 comes back as it was saved, not as a plain tick.
  EXPECT_EQ(f->chkMaximizePrintsPerPage->Value(), 2);
  EXPECT_EQ(f->chkOnePrintPerPage->Value(), 1);
  EXPECT_EQ(f->chkCenter->Value(), 0);
  EXPECT_EQ(f->chkRotateImageForBestFit->Value(), 1);
  EXPECT_EQ(f->chkShowFilename->Value(), 1);
  const print::VSPrinter* v = f->vspPreview;
  EXPECT_EQ(v->PageOrientation(), 1);
  EXPECT_EQ(v->PaperSize(), 9);
  EXPECT_EQ(v->PrintQuality(), -3);
  EXPECT_EQ(v->ColorMode(), 1);
  EXPECT_EQ(v->CopyCount(), 3);
  EXPECT_EQ(v->MarginLeft(), 720);
  EXPECT_EQ(v->MarginRight(), 720);
  EXPECT_EQ(v->MarginTop(), 1080);
  EXPECT_EQ(v->MarginBottom(), 1080);
  // The printer values go to the control only; the frame's values and colours are stored.
  EXPECT_EQ(Stored("Orientation"), storedOrientation);
  EXPECT_EQ(Stored("Print Background"), "12632256");
  EXPECT_EQ(Stored("Page Background"), "8421504");
  // Setting the controls from a favorite must not leave the window marked as changed by the user.
  EXPECT_FALSE(f->bSettingsChanged);
  EXPECT_EQ(Status(f), "Favorite Studio selected  ");
  EXPECT_TRUE(sb.errors.reports.empty());
}

TEST_F(PrintFavorites, NamesBlanksCaseAndAmpersand) {
  frmPrintImages* f = Open();
  ASSERT_NE(f, nullptr);
  // Blanks only, and a cancelled input box.
  for (const QString& typed : {QString("   "), QString()}) {
    // Both inputs end as a cancel: a name that is empty once trimmed is not saved and adds no menu
    // item.
    Add(f, typed);
    EXPECT_EQ(Status(f), "Add favorite cancelled  ");
  }
  EXPECT_TRUE(Menu(f).isEmpty());

  Add(f, "R&D");
  Add(f, "Große Abzüge");
  EXPECT_EQ(Menu(f), (QStringList{"R&D", "Große Abzüge"}));
  EXPECT_EQ(f->mnuFavorites[1]->text(), "R&&D");  // shown as itself, not as a mnemonic

  // A name differing only in case asks; No leaves everything as it was.
  const QString before = Status(f);
  // The answer has to wait in the queue before Add, since the overwrite question comes up inside
  // the click.
  sb.ui.answers.push_back(ui::Answer::No);
  Add(f, "r&d");
  ASSERT_FALSE(sb.ui.messages.empty());
  EXPECT_EQ(sb.ui.messages.back().text, "This name is already a favorite.\r\nDo you want to overwrite it?");
  EXPECT_EQ(sb.ui.messages.back().buttons, ui::Buttons::YesNo);
  EXPECT_EQ(Status(f), before);
  EXPECT_EQ(Menu(f), (QStringList{"R&D", "Große Abzüge"}));
  // Yes replaces it: still one item.
  f->mskWidth->Put("Value", 7.0);
  sb.ui.answers.push_back(ui::Answer::Yes);
  Add(f, "r&d");
  EXPECT_EQ(Menu(f).size(), 2);
  // Read under the first spelling, which still finds the record saved as "r&d".
  EXPECT_TRUE(modRegistry::GetString(kFavorites, "R&D", "").startsWith("7|"));

  // Moved away from 7, so that the 7 checked below can come only from the record.
  f->mskWidth->Put("Value", 2.0);
  f->mnuFavorites_Click(1);
  EXPECT_EQ(Box(f->mskWidth), 7);
  // Just the two ends are compared, which leaves open whether the text shows the old or the new
  // spelling.
  EXPECT_TRUE(Status(f).startsWith("Favorite "));
  EXPECT_TRUE(Status(f).endsWith(" selected  "));
}

TEST_F(PrintFavorites, TheMenuFollowsTheStoreOrderAndLastsWhileTheWindowDoes) {
  // Written in reverse alphabetical order, so a sorted menu would fail.
  SetRegistry(kFavorites, "zeta", "4|6|.25|1|16777215|16777215|0|1|0|1|1|0||0|1|-4|2|1|1440|1440|1440|1440");
  SetRegistry(kFavorites, "alpha", "4|6|.25|1|16777215|16777215|0|1|0|1|1|0||0|1|-4|2|1|1440|1440|1440|1440");
  frmPrintImages* f = Open();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Menu(f), (QStringList{"zeta", "alpha"}));
  f->close();
  // Written while the window is hidden but still loaded. Opening it again does not read the
  // favorites anew, so "later" stays out of the menu.
  SetRegistry(kFavorites, "later", "4|6");
  f = Open();
  EXPECT_EQ(Menu(f), (QStringList{"zeta", "alpha"}));
}

// A field counts when a bar follows it. In "3|5" the width becomes 3, but the 5 has no bar after
// it and the height stays 6. With fifteen fields the orientation is still taken, while the closing
// 9, in the paper's place, ends up as the bottom margin and the paper stays 1.
TEST_F(PrintFavorites, ShortAndHandEditedRecordsAreCutFieldByField) {
  frmPrintImages* f = Open();
  ASSERT_NE(f, nullptr);
  // The values expected once the record is applied. Letters in a number field give 0, so "abc"
  // makes the width 0. 70000 copies do not fit 16 bits: the count stays 1, yet the margins after
  // it are still set. Text beyond the twenty-second field is ignored, so the bottom margin is 800.
  struct Case {
    const char* name;
    const char* record;
    double width, height;
    int orientation, paper, copies;
    double marginTop, marginBottom;
  };
  // Before each case: width 4, height 6, portrait Letter, one copy, margins 1440.
  const Case cases[] = {
      {"two fields", "3|5", 3, 6, 0, 1, 1, 1440, 1440},
      {"fifteen fields", "3|5|.1|2|1|2|0|0|1|0|1|1||1|9", 3, 5, 1, 1, 1, 1440, 9},
      {"letters", "abc|5|.1|2|1|2|0|0|1|0|1|1||1|9|-4|2|2|720|720|720|720", 0, 5, 1, 9, 2, 720, 720},
      {"copies beyond 16 bits", "3|5|.1|2|1|2|0|0|1|0|1|1||1|9|-4|2|70000|720|720|720|720", 3, 5, 1, 9, 1, 720, 720},
      {"text after the last field", "3|5|.1|2|1|2|0|0|1|0|1|1||1|9|-4|2|2|720|720|720|800|junk|9", 3, 5, 1, 9, 2,
       720, 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset for each case, so that a field the record does not reach shows a known value and not
    // one left by the case before.
    SetOther(f);
    SetRegistry(kFavorites, c.name, c.record);
    QString name = c.name;
    // Called by name, because the record was written with the window already open and has no menu
    // item.
    f->SetFavoritePrint(name);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(Box(f->mskWidth), c.width);
    EXPECT_EQ(Box(f->mskHeight), c.height);
    EXPECT_EQ(f->vspPreview->PageOrientation(), c.orientation);
    EXPECT_EQ(f->vspPreview->PaperSize(), c.paper);
    EXPECT_EQ(f->vspPreview->CopyCount(), c.copies);
    EXPECT_EQ(f->vspPreview->MarginTop(), c.marginTop);
    EXPECT_EQ(f->vspPreview->MarginBottom(), c.marginBottom);
  }
  // No "is unavailable." message came from any of them.
  for (const ui::MessageRequest& m : sb.ui.messages) EXPECT_FALSE(m.text.endsWith(" is unavailable."));
}

// The printer's name splits the record: the frame's values before it are applied, and those after
// it belong to a printer that cannot be selected, so the control keeps its own.
TEST_F(PrintFavorites, AGonePrinterIsNamedAndItsValuesSkipped) {
  frmPrintImages* f = Open();
  ASSERT_NE(f, nullptr);
  SetOther(f);
  SetRegistry(kFavorites, "old office", "3|5|.1|2|255|65280|0|0|1|0|1|1|Gone Laser|1|9|-3|1|3|720|720|1080|1080");
  QString name = "old office";
  f->SetFavoritePrint(name);
  ASSERT_FALSE(sb.ui.messages.empty());
  EXPECT_EQ(sb.ui.messages[0].text, "Gone Laser is unavailable.");
  EXPECT_EQ(sb.ui.messages[0].icon, ui::Icon::Information);
  EXPECT_EQ(Box(f->mskWidth), 3);
  EXPECT_EQ(f->cpkPageBackground->PickedColor(), 65280u);
  // Still SetOther's values, where the record holds 1, 9 and 720.
  EXPECT_EQ(f->vspPreview->PageOrientation(), 0);
  EXPECT_EQ(f->vspPreview->PaperSize(), 1);
  EXPECT_EQ(f->vspPreview->MarginLeft(), 1440);
  EXPECT_FALSE(f->bSettingsChanged);
}

// The manager reaches the print window through this interface and passes the record's fields as
// text, so each code has to give the same words as the window's own functions do for the number.
TEST_F(PrintFavorites, TheManagerSeesTheCodesAsTexts) {
  frmPrintImages* f = Open();
  ASSERT_NE(f, nullptr);
  IFavoriteTool& t = f->FavoriteTool();
  EXPECT_EQ(t.Form(), f);
  EXPECT_EQ(t.staStatus(), f->staStatus);
  EXPECT_EQ(t.GetOrientation("1"), "Landscape");
  EXPECT_EQ(t.GetPaperSize("9"), frmPrintImages::GetPaperSize(9));
  EXPECT_EQ(t.GetPrintQuality("-3"), frmPrintImages::GetPrintQuality(-3));
  EXPECT_EQ(t.GetColorMode("1"), frmPrintImages::GetColorMode(1));
  EXPECT_EQ(t.ToInches("1080"), frmPrintImages::ToInches(1080));
  // Text that is no number raises an error here, unlike the width field of a record, where letters
  // become 0.
  EXPECT_THROW(t.GetOrientation("x"), RuntimeError);
  // Replaces the menu's favorites. The names come back with a single ampersand, although the
  // item's text doubles it.
  t.mnuFavorites_Load({"a&b", "c"});
  EXPECT_EQ(t.mnuFavorites(), (QStringList{"a&b", "c"}));
  // Two favorites and the element at index 0, which is not one of them.
  EXPECT_EQ(f->mnuFavorites.size(), 3);
}

TEST_F(PrintFavorites, ManageListsTheFavoritesWithPrinterNamesAndInches) {
  frmPrintImages* f = Open();
  ASSERT_NE(f, nullptr);
  SetExample(f);
  Add(f, "Studio");
  f->mnuManage_Click();
  frmFavoriteSettings* m = frmFavoriteSettings::Form();
  ASSERT_NE(m, nullptr);
  // The print window is disabled while the manager is open, and closing the manager must enable it
  // again.
  EXPECT_FALSE(f->isEnabled());
  grid::SGGrid* g = m->sggFavoriteSettings;
  ASSERT_EQ(g->RowCount(), 1);
  // Finds a cell by the first row's id and the column's key, so the checks do not depend on the
  // order of the columns.
  auto cell = [&](const char* key) { return g->CellByKey(g->Rows().Item(1).Id(), key).Text(); };
  EXPECT_EQ(cell("Name"), "Studio");
  EXPECT_EQ(cell("Orientation"), frmPrintImages::GetOrientation(1));
  EXPECT_EQ(cell("Paper Size"), frmPrintImages::GetPaperSize(9));
  EXPECT_EQ(cell("Print Quality"), frmPrintImages::GetPrintQuality(-3));
  EXPECT_EQ(cell("Color Mode"), frmPrintImages::GetColorMode(1));
  EXPECT_EQ(cell("Copies"), "3");
  // Left, right, top, bottom in inches with one decimal: 720 / 1440 is 0.5, and 1080 / 1440 is
  // 0.75, shown as 0.8.
  EXPECT_EQ(cell("Margins"), "0.5, 0.5, 0.8, 0.8");
  EXPECT_TRUE(frmFavoriteSettings::Unload());
  EXPECT_TRUE(f->isEnabled());
  EXPECT_EQ(Menu(f), QStringList{"Studio"});
  // The rounded inches and the texts are for display: after the manager closes, the record still
  // holds 1080 and the plain codes.
  EXPECT_EQ(modRegistry::GetString(kFavorites, "Studio", ""),
            "3.5|5|.1|2|12632256|8421504|0|2|1|0|1|1||1|9|-3|1|3|720|720|1080|1080");
}

}  // namespace
