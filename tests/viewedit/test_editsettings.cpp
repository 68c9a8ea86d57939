// The editor's settings dialog: what it shows from the store, which groups OK, Apply and Cancel
// write, the two masked edits of the built control library driven with real keys, bad stored
// values, and a library that cannot be had.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>

#include "maskedit/test_control_support.h"
#include "platform/component/ControlHost.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TabStrip.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "viewedit/frmEditSettings.h"
#include "support/Patience.h"

namespace {

// Default handed to GetString so an absent value can be told from one stored as empty text or "0".
constexpr const char* kMissing = "<missing>";

// Reads a value back as text, so expectations compare the exact spelling in the store: "3.5" or
// "0", not a number.
QString Stored(const QString& section, const QString& name) {
  return modRegistry::GetString(section, name, kMissing);
}

// Every value the dialog may write, and what the store holds for it.
const std::vector<std::pair<QString, QString>> kAllValues = {
    {"Save", "Save Compression"}, {"Save", "SaveAs Compression"}, {"Save", "Confirm"},
    {"Save", "Exit Confirm"},     {"Sharpen", "Increment"},       {"Gamma", "Increment"},
    {"Red Eye", "Saturation"},    {"Red Eye", "Color Range"},     {"Auto Level", "Low"},
    {"Auto Level", "High"},       {"Zoom", "Increment"},          {"Zoom", "Zoom Window Magnification"},
    {"TouchUp", "Brush Size"},    {"TouchUp", "Brush Opacity"},   {"Crop", "Width"},
    {"Crop", "Height"},           {"Edit", "Last Settings Tab"},
};
// Absent values are left out of the map. Comparing the whole map with an expected one therefore
// also fails when the dialog wrote a listed value that it should have left alone. Keys are joined
// as "section/name", for example "Crop/Width".
std::map<QString, QString> StoreNow() {
  std::map<QString, QString> m;
  for (const auto& [section, name] : kAllValues) {
    const QString v = Stored(section, name);
    if (v != kMissing) m[section + "/" + name] = v;
  }
  return m;
}

// The line edit inside the hosted control. Key events have to go to this child, while values are
// read through the host's properties. The host must not be null, so tests check the crop boxes
// before calling this.
QLineEdit* Entry(component::ControlHost* box) { return box->Widget()->findChild<QLineEdit*>(); }

class EditSettings : public ::testing::Test {
 protected:
  // Runs before each test. A failed ASSERT here makes the framework skip the test body, so no
  // dialog opens without the registration.
  void SetUp() override {
    ASSERT_EQ(velmira_test::ComponentRegistry::Register(velmira_test::LibraryPath()), component::S_OK);
  }

  // Opens the dialog modally and runs script on it once it is up and active.
  void Open(const std::function<void(frmEditSettings&)>& script) {
    // Stays false when the timer's lambda never gets as far as the script. The check after Entry
    // then fails, and a test whose expectations were never reached cannot pass.
    bool ran = false;
    // Queued before Entry is called because Entry blocks in the dialog's modal loop, and that loop
    // is what fires the timer. Capturing by reference works since this frame is still waiting
    // inside Entry when the lambda runs.
    QTimer::singleShot(0, [&] {
      frmEditSettings* f = frmEditSettings::Form();
      // A failed ASSERT in a lambda returns from the lambda alone, so the test goes on and ran is
      // still false.
      ASSERT_NE(f, nullptr);
      ran = true;
      EXPECT_EQ(QApplication::activeModalWidget(), f);
      EXPECT_TRUE(QTest::qWaitForWindowActive(f));
      script(*f);
      // The script is expected to close the dialog. If it did not, perhaps because an ASSERT
      // inside it returned early, the modal loop would go on and the test run would hang, so the
      // dialog is cancelled here and the failure recorded. Form is asked again because a closed
      // dialog may already be gone.
      if (frmEditSettings::Form() && frmEditSettings::Form()->isVisible()) {
        ADD_FAILURE() << "the script left the dialog open";
        f->cmdCancel_Click();
      }
    });
    frmEditSettings::Entry(nullptr);
    EXPECT_TRUE(ran);
    EXPECT_EQ(frmEditSettings::Form(), nullptr);
  }

  testing_support::Sandbox sandbox;
  velmira_test::ComponentRegistry components;
};

TEST_F(EditSettings, AnEmptyStoreShowsEveryDefaultWithTwoBlanksBeforeTheNumberAndTheCropTab) {
  ui::SetScreenMousePointer(ui::vbHourglass);  // the editor's command shows the busy pointer
  Open([&](frmEditSettings& f) {
    // Active, the dialog ends the busy pointer of its opener.
    EXPECT_TRUE(QTest::qWaitFor([] { return ui::ScreenMousePointer() == ui::vbDefault; }, testing_support::kPatienceMs));
    const std::vector<std::pair<QLabel*, QString>> captions = {
        {f.lblSaveCompression, "Save Compression =  25%"},
        {f.lblSaveAsCompression, "Save As Compression =  25%"},
        {f.lblSharpen, "Increment =  5%"},
        {f.lblGamma, "Increment =  5%"},
        {f.lblRedEyeSaturation, "Saturation =  50%"},
        {f.lblRedEyeColorRange, "Color Range =  50%"},
        {f.lblAutoLevelLow, "Low Threshold =  2"},
        {f.lblAutoLevelHigh, "High Threshold =  254"},
        {f.lblZoomIncrement, "Increment =  10%"},
        {f.lblZoomMag, "Zoom Window Magnification =  100%"},
        {f.lblTouchUpBrushSize, "Brush Size =  10 Pixel(s)"},
        {f.lblTouchUpBrushOpacity, "Opacity =  50%"},
    };
    for (const auto& [label, text] : captions) EXPECT_EQ(label->text(), text);
    EXPECT_EQ(f.chkSaveConfirmation->Value(), 1);
    EXPECT_EQ(f.chkSaveExitConfirmation->Value(), 1);
    // ASSERT and not EXPECT, because the lines below dereference both boxes. On failure the script
    // returns and Open closes the dialog.
    ASSERT_NE(f.mskCropWidth(), nullptr);
    ASSERT_NE(f.mskCropHeight(), nullptr);
    EXPECT_EQ(f.mskCropWidth()->Get("Value").Number(), 0.0);
    EXPECT_EQ(f.mskCropHeight()->Get("Value").Number(), 0.0);
    EXPECT_EQ(f.tabSettings->SelectedItem(), " Crop");
    QStringList tabs;
    for (int i = 0; i < f.tabSettings->TabCount(); ++i) tabs << f.tabSettings->Caption(i);
    // Order matters as well as text: other tests and the stored tab value address the pages by
    // index, so Save is 5, Zoom is 6 and Touch Up is 7.
    EXPECT_EQ(tabs, QStringList({" Crop", " Sharpen", " Red Eye", " Auto Level", " Gamma", " Save", " Zoom",
                                 "Touch Up"}));
    EXPECT_EQ(f.windowTitle(), "Lumora - Edit Settings");
    // Filling the crop boxes changed them: the crop group is the only one flagged by the load.
    EXPECT_TRUE(f.CropChanged);
    EXPECT_FALSE(f.SaveChanged || f.SharpenChanged || f.GammaChanged || f.RedEyeChanged ||
                 f.AutoLevelChanged || f.ZoomGroupChanged || f.TouchUpChanged);
    f.cmdCancel_Click();
  });
  EXPECT_TRUE(sandbox.errors.reports.isEmpty()) << sandbox.errors.reports.join("\n").toStdString();
}

// A scenario of changes and buttons, and every value the store holds afterwards.
struct Scenario {
  // Also the suffix of the generated test name, which limits it to letters, digits and
  // underscores.
  const char* name;
  std::function<void(frmEditSettings&)> act;  // ends with the dialog closed
  // The complete expected store after closing, not just the differences. A listed value missing
  // here must be missing there too.
  std::map<QString, QString> store;
};
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class EditSettingsScenario : public EditSettings, public testing::WithParamInterface<Scenario> {};

TEST_P(EditSettingsScenario, WritesExactlyTheChangedGroupsEachOnce) {
  // The action runs as the modal script, so the store is compared after the dialog has closed and
  // every write is done.
  Open(GetParam().act);
  EXPECT_EQ(StoreNow(), GetParam().store);
  EXPECT_TRUE(sandbox.errors.reports.isEmpty()) << sandbox.errors.reports.join("\n").toStdString();
}

// What OK leaves behind when nothing was touched and the store was empty: the crop group, flagged
// by the load, and the index of the first tab.
const std::map<QString, QString> kCropAndTab = {{"Crop/Width", "0"}, {"Crop/Height", "0"}, {"Edit/Last Settings Tab", "0"}};
// Takes the base map by value, so the shared constant stays as it is. Entries in the second map
// win: With(kCropAndTab, {"Edit/Last Settings Tab", "5"}) turns the tab's "0" into "5" and keeps
// both crop values.
std::map<QString, QString> With(std::map<QString, QString> m, const std::map<QString, QString>& more) {
  for (const auto& [k, v] : more) m[k] = v;
  return m;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditSettingsScenario,
    testing::Values(
        Scenario{"ok_unchanged_writes_the_crop_flagged_by_the_load", [](frmEditSettings& f) { f.cmdOK_Click(); },
                 kCropAndTab},
        Scenario{"cancel_writes_only_the_tab", [](frmEditSettings& f) { f.cmdCancel_Click(); },
                 {{"Edit/Last Settings Tab", "0"}}},
        Scenario{"sharpen_and_ok",
                 [](frmEditSettings& f) {
                   f.sldSharpen->SetValue(10);
                   f.cmdOK_Click();
                 },
                 With(kCropAndTab, {{"Sharpen/Increment", "10"}})},
        Scenario{"moved_and_moved_back_still_writes",
                 [](frmEditSettings& f) {
                   // Away from the default of 5 and back again. The flag records that the slider
                   // moved, not that its value differs, so "5" is expected in a store that held no
                   // gamma value before.
                   f.sldGamma->SetValue(20);
                   f.sldGamma->SetValue(5);
                   f.cmdOK_Click();
                 },
                 With(kCropAndTab, {{"Gamma/Increment", "5"}})},
        Scenario{"a_check_box_writes_the_whole_save_group",
                 [](frmEditSettings& f) {
                   // Index 5 is the Save page. It is brought up so that the click lands on a
                   // visible check box, and it is also the tab index expected in the store after
                   // OK.
                   f.tabSettings->SetSelectedIndex(5);
                   // The click is aimed near the left edge at half height. The box starts at 1, so
                   // one click gives the expected "Exit Confirm" of 0. The other three values of
                   // the group are written with their defaults.
                   QTest::mouseClick(f.chkSaveExitConfirmation, Qt::LeftButton, {},
                                     QPoint(8, f.chkSaveExitConfirmation->height() / 2));
                   f.cmdOK_Click();
                 },
                 With(kCropAndTab, {{"Save/Save Compression", "25"}, {"Save/SaveAs Compression", "25"},
                                    {"Save/Confirm", "1"}, {"Save/Exit Confirm", "0"},
                                    {"Edit/Last Settings Tab", "5"}})},
        Scenario{"apply_then_cancel_keeps_what_was_applied",
                 [](frmEditSettings& f) {
                   f.sldTouchUpBrushSize->SetValue(3);
                   // Writes both brush values although one slider moved, and the crop group as
                   // well because the load flagged it. The change that follows belongs to another
                   // group and must leave no trace.
                   f.cmdApply_Click();
                   f.sldAutoLevelLow->SetValue(20);  // changed after Apply, then cancelled
                   f.cmdCancel_Click();
                 },
                 With(kCropAndTab, {{"TouchUp/Brush Size", "3"}, {"TouchUp/Brush Opacity", "50"}})},
        Scenario{"a_second_apply_without_a_change_writes_nothing",
                 [](frmEditSettings& f) {
                   f.sldRedEyeSaturation->SetValue(60);
                   // Writes Red Eye as 60 and 50 and Crop as 0 and 0, and has to clear both flags.
                   // If either stayed set, the second Apply would overwrite the 70 or the 2 put
                   // into the store below.
                   f.cmdApply_Click();
                   // Changed behind the dialog: a second write would put the dialog's values back.
                   SetRegistry("Red Eye", "Saturation", 70);
                   SetRegistry("Crop", "Width", "2");
                   f.cmdApply_Click();
                   f.cmdCancel_Click();
                 },
                 With(kCropAndTab, {{"Red Eye/Saturation", "70"}, {"Red Eye/Color Range", "50"},
                                    {"Crop/Width", "2"}})}),
    [](const testing::TestParamInfo<Scenario>& i) { return std::string(i.param.name); });

TEST_F(EditSettings, ApplyOnTheZoomTabChangesTheZoomWindowAtOnceAndCancelNever) {
  // A known starting value for the global, different from the 3 applied below, so the later check
  // proves that Apply changed it.
  ZoomWindowMagnification = 1;
  Open([&](frmEditSettings& f) {
    f.sldZoomMag->SetValue(3);
    // The label shows a percentage while the slider, the global and the store hold the factor: 3
    // is shown as 300% and stored as "3".
    EXPECT_EQ(f.lblZoomMag->text(), "Zoom Window Magnification =  300%");
    f.cmdApply_Click();
    EXPECT_EQ(ZoomWindowMagnification, 3.0);
    EXPECT_EQ(Stored("Zoom", "Zoom Window Magnification"), "3");
    // Moved after Apply and then cancelled. The global must still be 3 once the dialog has gone,
    // so moving the slider alone may not touch the zoom window.
    f.sldZoomMag->SetValue(5);
    f.cmdCancel_Click();
  });
  EXPECT_EQ(ZoomWindowMagnification, 3.0);
  Open([&](frmEditSettings& f) {
    // A fresh dialog starts from the stored 3. The cancelled 5 was kept nowhere.
    EXPECT_EQ(f.sldZoomMag->Value(), 3);
    f.sldZoomMag->SetValue(7);
    f.cmdCancel_Click();
  });
  EXPECT_EQ(ZoomWindowMagnification, 3.0);
  EXPECT_EQ(Stored("Zoom", "Zoom Window Magnification"), "3");
}

TEST_F(EditSettings, TheFocusSelectsTheEntrySoTypedDigitsReplaceItAndOkStoresThem) {
  SetRegistry("Crop", "Width", "12.25");
  Open([&](frmEditSettings& f) {
    component::ControlHost* w = f.mskCropWidth();
    ASSERT_NE(w, nullptr);
    w->SetFocus();
    ASSERT_TRUE(Entry(w)->hasFocus());
    EXPECT_EQ(w->Get("SelStart").LongValue(), 0);
    // The selection is measured against the trimmed text, so blanks around the entry do not count.
    // For a stored 12.25 that is five characters.
    EXPECT_EQ(w->Get("SelLength").LongValue(), w->Get("Text").StringValue().trimmed().size());
    // The keys replace the selection. Without it they would be added to the 12.25 already in the
    // box, and the value would not be 3.5.
    QTest::keyClicks(Entry(w), "3.5");
    EXPECT_EQ(w->Get("Value").Number(), 3.5);
    // A mouse click on OK takes the focus first, as a user's does.
    QTest::mouseClick(f.cmdOK, Qt::LeftButton);
  });
  EXPECT_EQ(Stored("Crop", "Width"), "3.5");
  // The height was not edited, but the crop group is written as a whole, so its shown 0 is stored
  // too.
  EXPECT_EQ(Stored("Crop", "Height"), "0");
}

TEST_F(EditSettings, AThirdDigitBeforeThePointIsRefusedByTheControl) {
  Open([&](frmEditSettings& f) {
    component::ControlHost* h = f.mskCropHeight();
    ASSERT_NE(h, nullptr);
    h->SetFocus();
    // The 1 and the 2 fill the two places before the point and the 3 is refused, which leaves 12
    // rather than 123 or 23.
    QTest::keyClicks(Entry(h), "123");
    EXPECT_EQ(h->Get("Value").Number(), 12.0);
    // Called directly, so the focus stays in the box and the value is read while it is still being
    // edited.
    f.cmdOK_Click();
  });
  EXPECT_EQ(Stored("Crop", "Height"), "12");
}

struct RestoreCase {
  const char* stored;  // "Crop"/"Width" before the dialog opens, null for none
  // Without a stored width the box falls back to 1 when it is left empty, although the load shows
  // 0 for the same empty store. The two defaults differ on purpose in these expectations.
  double restored;
  bool pasted;         // a pasted "123" left red in the box, instead of the entry deleted
};
void PrintTo(const RestoreCase& c, std::ostream* os) {
  *os << (c.stored ? c.stored : "none") << (c.pasted ? " pasted 123" : " deleted");
}

class EditSettingsRestore : public EditSettings, public testing::WithParamInterface<RestoreCase> {};

TEST_P(EditSettingsRestore, AnEmptiedBoxLeftGetsTheStoredValueBackAndFlagsTheCrop) {
  // With a null the value is not created at all, which is what selects the fallback of 1.
  if (GetParam().stored) SetRegistry("Crop", "Width", GetParam().stored);
  Open([&](frmEditSettings& f) {
    component::ControlHost* w = f.mskCropWidth();
    ASSERT_NE(w, nullptr);
    f.CropChanged = false;  // set by the load; Apply would store the boxes and spoil the case
    w->SetFocus();
    if (GetParam().pasted) {
      Entry(w)->setText("123");  // a paste is not filtered by the keys
    } else {
      QTest::keyClick(Entry(w), Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(Entry(w), Qt::Key_Delete);
    }
    // Both routes have to end here. The pasted 123 does not fit the mask, so the control reports
    // no text even though the characters are still in its line edit.
    EXPECT_EQ(w->Get("Text").StringValue(), "");
    // Moves the focus without pressing the button. Leaving the box is what triggers the restore,
    // and a real click would also run Apply and write the store.
    f.cmdApply->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(w->Get("Value").Number(), GetParam().restored);
    EXPECT_TRUE(f.CropChanged);
    f.cmdCancel_Click();
  });
  EXPECT_TRUE(sandbox.errors.reports.isEmpty()) << sandbox.errors.reports.join("\n").toStdString();
}

// The whole number, the fraction and the absent value cover the restored number. The pasted cases
// repeat two of them to show that an unusable entry is handled like an empty one.
INSTANTIATE_TEST_SUITE_P(Cases, EditSettingsRestore,
                         testing::Values(RestoreCase{nullptr, 1.0, false}, RestoreCase{"4", 4.0, false},
                                         RestoreCase{"7.5", 7.5, false}, RestoreCase{nullptr, 1.0, true},
                                         RestoreCase{"4", 4.0, true}));

TEST_F(EditSettings, ABoxThatCannotGiveItsValueKeepsTheStoredOneAndTheOtherIsStillWritten) {
  SetRegistry("Crop", "Width", "4");
  SetRegistry("Crop", "Height", "6");
  Open([&](frmEditSettings& f) {
    component::ControlHost* w = f.mskCropWidth();
    component::ControlHost* h = f.mskCropHeight();
    ASSERT_NE(w, nullptr);
    h->SetFocus();
    // Taking the focus selected the stored 6, so the typed 8 replaces it. The box is then left
    // with a valid value before the other one is emptied.
    QTest::keyClicks(Entry(h), "8");
    w->SetFocus();
    QTest::keyClick(Entry(w), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Entry(w), Qt::Key_Delete);
    // Enter: the default button, with the focus still in the emptied box.
    f.cmdOK_Click();
  });
  // The emptied box was never left, so nothing restored it before OK. Its stored 4 must survive,
  // and the failure to read it must not stop the height from being written.
  EXPECT_EQ(Stored("Crop", "Width"), "4");
  EXPECT_EQ(Stored("Crop", "Height"), "8");
  EXPECT_TRUE(sandbox.errors.reports.isEmpty()) << sandbox.errors.reports.join("\n").toStdString();
}

// A stored value a control cannot take: that group's set-up stops with its report, and nothing
// is rewritten unless the user changes it.
struct BadValueCase {
  const char* section;
  const char* name;
  const char* stored;
  // The full text of the expected report: the form and procedure that stopped, then the error
  // message.
  const char* report;
};
void PrintTo(const BadValueCase& c, std::ostream* os) { *os << c.section << "/" << c.name << "=" << c.stored; }

class EditSettingsBadValue : public EditSettings, public testing::WithParamInterface<BadValueCase> {};

TEST_P(EditSettingsBadValue, StopsThatGroupsSetUpWithOneReportAndLeavesTheStoredText) {
  const BadValueCase c = GetParam();
  SetRegistry(c.section, c.name, c.stored);
  Open([&](frmEditSettings& f) {
    // A set-up that stops half way must not mark these groups as changed, or OK would replace the
    // stored text. The crop flag is left out because filling a crop box sets it.
    EXPECT_FALSE(f.SharpenChanged || f.AutoLevelChanged);
    f.cmdOK_Click();
  });
  // Comparing the whole list checks the text and that there is exactly one report, so the other
  // groups were set up without any.
  EXPECT_EQ(sandbox.errors.reports, QStringList{c.report});
  EXPECT_EQ(Stored(c.section, c.name), c.stored);
}

// 123 has three digits before the point where the box takes two, and -1 is negative. Both crop
// rows name the same procedure, since one set-up fills both boxes.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditSettingsBadValue,
    testing::Values(
        BadValueCase{"Sharpen", "Increment", "80", "frmEditSettings.SetupSharpen - Invalid property value"},
        BadValueCase{"Auto Level", "High", "100", "frmEditSettings.SetupAutoLevel - Invalid property value"},
        BadValueCase{"Crop", "Width", "123", "frmEditSettings.SetupCrop - Invalid property value"},
        BadValueCase{"Crop", "Height", "-1", "frmEditSettings.SetupCrop - Invalid property value"}));

struct TabCase {
  const char* stored;
  int shown;
};
void PrintTo(const TabCase& c, std::ostream* os) { *os << c.stored; }

class EditSettingsTab : public EditSettings, public testing::WithParamInterface<TabCase> {};

TEST_P(EditSettingsTab, OpensOnTheStoredTabAndStoresTheTabShownAtClosing) {
  SetRegistry("Edit", "Last Settings Tab", GetParam().stored);
  Open([&](frmEditSettings& f) {
    // Eight tabs give the indexes 0 to 7. The stored 7 is therefore the last usable one, while 8
    // and -1 open the first tab without a report.
    EXPECT_EQ(f.tabSettings->SelectedIndex(), GetParam().shown);
    f.tabSettings->SetSelectedIndex(6);
    // Cancel stores the tab as OK does below, so the two halves of this test cover both ways of
    // closing.
    f.cmdCancel_Click();
  });
  EXPECT_EQ(Stored("Edit", "Last Settings Tab"), "6");
  Open([&](frmEditSettings& f) {
    EXPECT_EQ(f.tabSettings->SelectedItem(), " Zoom");
    f.tabSettings->SetSelectedIndex(7);
    f.cmdOK_Click();
  });
  EXPECT_EQ(Stored("Edit", "Last Settings Tab"), "7");
  EXPECT_TRUE(sandbox.errors.reports.isEmpty()) << sandbox.errors.reports.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, EditSettingsTab,
                         testing::Values(TabCase{"3", 3}, TabCase{"7", 7}, TabCase{"8", 0}, TabCase{"-1", 0}));

TEST_F(EditSettings, WithoutTheControlLibraryOneReportAndEveryOtherTabWorks) {
  // Registers again over what SetUp did, this time with the second argument true. Both boxes are
  // then expected to be null.
  ASSERT_EQ(velmira_test::ComponentRegistry::Register(velmira_test::LibraryPath(), true), component::S_OK);
  SetRegistry("Crop", "Width", "5");
  Open([&](frmEditSettings& f) {
    EXPECT_EQ(f.mskCropWidth(), nullptr);
    EXPECT_EQ(f.mskCropHeight(), nullptr);
    f.sldSharpen->SetValue(12);
    f.cmdOK_Click();
  });
  // ASSERT because the next line indexes the list, which must not be empty.
  ASSERT_EQ(sandbox.errors.reports.size(), 1);
  // Only the start is compared: the report has to come from the form's load, while the rest of the
  // message is left open.
  EXPECT_TRUE(sandbox.errors.reports[0].startsWith("frmEditSettings.Form_Load - ")) << sandbox.errors.reports[0].toStdString();
  EXPECT_EQ(Stored("Sharpen", "Increment"), "12");
  // With no boxes to read there is nothing to write for the crop group: the stored 5 stays and no
  // height appears, though OK wrote the sharpen value.
  EXPECT_EQ(Stored("Crop", "Width"), "5");
  EXPECT_EQ(Stored("Crop", "Height"), kMissing);
}

TEST_F(EditSettings, OpeningAndClosingAgainAndAgainWithTheFocusInABoxRunsNoHandlerOnAClosingDialog) {
  // Ten rounds in one process, alternating Escape on even rounds and Cancel on odd ones. Each
  // closes while the emptied box still has the focus, so losing it during the close could start
  // the restore.
  for (int i = 0; i < 10; ++i) {
    Open([&](frmEditSettings& f) {
      ASSERT_NE(f.mskCropWidth(), nullptr);
      f.mskCropWidth()->SetFocus();
      QTest::keyClick(Entry(f.mskCropWidth()), Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(Entry(f.mskCropWidth()), Qt::Key_Delete);
      if (i % 2) f.cmdCancel_Click();
      else QTest::keyClick(&f, Qt::Key_Escape);
    });
  }
  // Closed with the box emptied: nothing restored it into the store, nothing was reported.
  EXPECT_EQ(Stored("Crop", "Width"), kMissing);
  EXPECT_TRUE(sandbox.errors.reports.isEmpty()) << sandbox.errors.reports.join("\n").toStdString();
}

}  // namespace
