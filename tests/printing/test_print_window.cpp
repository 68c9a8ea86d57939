// The print window's life: opening on an empty or a stored section, placement, the printer
// values and their panels, page setup, closing by hiding and the real unload at program end.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPageLayout>
#include <QPrinter>
#include <QTest>

#include "PrintWindowFixture.h"
#include "platform/print/VSPrinter.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ColorPicker.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Twips.h"
#include "shell/modGlobals.h"
#include "support/Patience.h"

using namespace print_test;

namespace {

// Reads the panels by key in a fixed order, Printer first and Status last, so that the tests can
// cut the list by position: mid(1, 5) drops both ends and mid(0, 6) drops the status alone. The
// texts come back untrimmed, so expected strings need their two trailing blanks.
QStringList Panels(frmPrintImages* f) {
  QStringList out;
  for (const char* key : {"Printer", "Orientation", "Paper Size", "Page Size", "Print Area", "Margins", "Status"})
    out << f->staStatus->Panel(key)->Text();
  return out;
}

// The order matters: the page setup test compares this list with the order in which the values
// reach the store, so moving a name here changes what that test demands.
const QStringList kPrinterNames{"Device",      "Orientation", "Paper Size",   "Print Quality", "Color Mode",
                                "Copies",      "Margin Left", "Margin Right", "Margin Top",    "Margin Bottom"};

// The printer values of the section, in the order they were first written.
QStringList PrinterValuesInOrder() {
  QStringList names;
  // The filter ignores case but the name is added as the store spells it, so a comparison with
  // kPrinterNames also checks the spelling. A value a test stored beforehand keeps its early place
  // in the list.
  for (const auto& [name, text] : Section())
    if (kPrinterNames.contains(name, Qt::CaseInsensitive)) names << name;
  return names;
}

TEST_F(PrintWindowTest, FirstOpeningTakesEveryDefault) {
  frmPrintImages* f = Open();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
  EXPECT_TRUE(f->isVisible());
  EXPECT_TRUE(f->bActivated);
  EXPECT_EQ(f->windowTitle(), QString("Lumora - Print Image(s)"));
  EXPECT_EQ(Box(f->mskWidth), 4);
  EXPECT_EQ(Box(f->mskHeight), 6);
  EXPECT_EQ(Box(f->mskSpacing), 0.25);
  EXPECT_EQ(Box(f->mskDuplicates), 1);
  EXPECT_EQ(f->cpkPrintBackground->PickedColor(), 0xFFFFFFu);
  EXPECT_EQ(f->cpkPageBackground->PickedColor(), 0xFFFFFFu);
  EXPECT_EQ(f->cpkPrintBackground->OtherButtonCaption(), QString("Other..."));
  // With nothing stored, three boxes start checked (maximize, center and rotate) and the other
  // three start clear.
  const std::pair<ui::CheckBox*, int> checks[] = {{f->chkFillToMargins, 0}, {f->chkMaximizePrintsPerPage, 1},
                                                  {f->chkOnePrintPerPage, 0}, {f->chkCenter, 1},
                                                  {f->chkRotateImageForBestFit, 1}, {f->chkShowFilename, 0}};
  for (const auto& [chk, value] : checks) EXPECT_EQ(chk->Value(), value) << chk->text().toStdString();
  EXPECT_EQ(f->chkOnePrintPerPage->toolTip(), QString("Allows Only One Print on Each Page"));
  EXPECT_EQ(f->cmdPreview->toolTip(), QString("Update Preview Pane"));
  print::VSPrinter* v = f->vspPreview;
  EXPECT_EQ(v->DeviceName(), QString());
  EXPECT_EQ(v->PageOrientation(), 0);
  EXPECT_EQ(v->PaperSize(), 1);
  EXPECT_EQ(v->PrintQuality(), -4);
  EXPECT_EQ(v->ColorMode(), 2);
  EXPECT_EQ(v->CopyCount(), 1);
  // Margins are in twips, 1440 to the inch. The panels below follow from that: 8.5 x 11 paper less
  // an inch on each side leaves a print area of 6.5 x 9.
  for (double m : {v->MarginLeft(), v->MarginRight(), v->MarginTop(), v->MarginBottom()}) EXPECT_EQ(m, 1440);
  EXPECT_EQ(v->ZoomMode(), 3);
  EXPECT_EQ(v->DrawStyle, 4);
  EXPECT_EQ(v->FillColor, 0xFFFFFFu);
  EXPECT_EQ(Panels(f), (QStringList{"  ", "Portrait  ", "Letter 8 1/2 x 11 in  ", "8.5\" x 11\"  ", "6.5\" x 9\"  ",
                                    "1\", 1\", 1\", 1\"  ", "Template cancelled  "}));
  // Nothing of the printer is stored while the stored printer could be selected.
  EXPECT_TRUE(PrinterValuesInOrder().isEmpty());
  // The toolbar and the menus.
  QStringList keys;
  // Buttons are counted from 1. Those with an empty key are placeholders that take up an index, so
  // they belong in the expected list.
  for (int i = 1; i <= f->tolTop->Count(); ++i) keys << f->tolTop->Button(i)->Key();
  EXPECT_EQ(keys, (QStringList{"", "ManageFavorites", "", "PageSetup", "", "Print", "", "Exit"}));
  EXPECT_EQ(f->tolTop->Button("PageSetup")->ToolTipText(), QString("Page Setup..."));
  EXPECT_EQ(f->mnuPageSetup->shortcut(), QKeySequence(Qt::Key_F2));
  EXPECT_EQ(f->mnuExit->shortcut(), QKeySequence(Qt::Key_F12));
  // A fresh favorites list already holds one separator, which is why a favorite added in a later
  // test sits at index 1.
  ASSERT_EQ(f->mnuFavorites.size(), 1);
  EXPECT_TRUE(f->mnuFavorites[0]->isSeparator());
}

TEST_F(PrintWindowTest, StoredSettingsComeBackIntoTheControls) {
  Store("Print Height", "12.5");
  Store("Spacing", ".25");
  Store("Print Background", "8421504");
  // Stored as a signed 32-bit number: -2147483648 + 15 has the bits 0x8000000F, the unsigned
  // colour expected from the picker below.
  Store("Page Background", "-2147483633");  // the button-face system colour
  // Clicking either box of this pair changes the other, so loading must set both values without
  // that reaction, or the second one set would disturb the first.
  Store("Maximize Prints Per Page", "1");
  Store("One Print Per Page", "2");
  Store("Center", "0");
  Store("Show Filename", "1");
  frmPrintImages* f = Open();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Box(f->mskHeight), 12.5);
  EXPECT_EQ(Box(f->mskSpacing), 0.25);
  EXPECT_EQ(f->cpkPrintBackground->PickedColor(), 8421504u);
  EXPECT_EQ(f->cpkPageBackground->PickedColor(), 0x8000000Fu);
  EXPECT_EQ(f->chkMaximizePrintsPerPage->Value(), 1);
  EXPECT_EQ(f->chkOnePrintPerPage->Value(), 2) << "a greyed pair opens greyed, without interlocking";
  EXPECT_EQ(f->chkCenter->Value(), 0);
  EXPECT_EQ(f->chkShowFilename->Value(), 1);
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
}

TEST_F(PrintWindowTest, PanelsFollowTheStoredPrinter) {
  Store("Paper Size", "9");
  // 1080 twips are 0.75 inch, shown as 0.8. The print area is worked out before rounding: A4 is
  // about 8.26 inches wide, less 1.5 gives 6.76, shown as 6.8. Subtracting the rounded figures
  // would give 6.7.
  for (const char* m : {"Margin Left", "Margin Right", "Margin Top", "Margin Bottom"}) Store(m, "1080");
  frmPrintImages* f = Open();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Panels(f).mid(1, 5), (QStringList{"Portrait  ", "A4 210 x 297 mm  ", "8.3\" x 11.7\"  ", "6.8\" x 10.2\"  ",
                                              "0.8\", 0.8\", 0.8\", 0.8\"  "}));
}

TEST_F(PrintWindowTest, FirstPlacementIsCentredAndAStoredLeftBeyondTheScreenMovesToTheCorner) {
  const double sw = ui::ScreenWidthTwips(), sh = ui::ScreenHeightTwips();
  const double tw = ui::TwipsPerPixelX(), th = ui::TwipsPerPixelY();
  frmPrintImages* f = Open();
  ASSERT_NE(f, nullptr);
  // 90 % of the screen at 0, 0; then the client size that left, centred: the window ends
  // smaller than 90 % of the screen by its frame.
  const double frameW = f->WidthTwips() - f->ScaleWidthTwips();
  const double frameH = f->HeightTwips() - f->ScaleHeightTwips();
  EXPECT_NEAR(f->WidthTwips(), 0.9 * sw - frameW, 2 * tw);
  EXPECT_NEAR(f->HeightTwips(), 0.9 * sh - frameH, 2 * th);
  // The centring uses the client width, not the outer one, so the expected left edge lies half a
  // frame to the right of true centre. The tolerance is two pixels, expressed in twips.
  EXPECT_NEAR(f->LeftTwips(), (sw - f->WidthTwips() + frameW) / 2, 2 * tw);
  EXPECT_NEAR(f->TopTwips(), (sh - f->HeightTwips() + frameH) / 2, 2 * th);
  f->close();

  struct Case {
    double left;
    double wantLeft;
  };
  // A place at the screen's very edge is within the stored-screen rule but shows no title bar:
  // it comes back just far enough for the whole window.
  for (const Case& c : {Case{sw + tw, 0}, Case{sw, sw - 9000}}) {
    // One pixel past the screen width sends the window to 0, 0 and drops the stored top of 300 as
    // well. Exactly the screen width is accepted, and the window is pulled left by its own 9000
    // twips with its top kept.
    Store("Left", QString::number(c.left));
    Store("Top", "300");
    Store("Width", "9000");
    Store("Height", "7500");
    // The earlier close hid the window without destroying it, so this opening reuses the same
    // object and f stays valid through the loop.
    frmPrintImages::Entry();
    EXPECT_NEAR(f->LeftTwips(), c.wantLeft, tw) << c.left;
    // The wanted left of 0 also tells the two cases apart, which needs a screen that is not
    // exactly 9000 twips wide.
    EXPECT_NEAR(f->TopTwips(), c.wantLeft == 0 ? 0 : 300, th) << c.left;
    EXPECT_NEAR(f->WidthTwips(), 9000, tw) << c.left;
    f->close();
  }
}

TEST_F(PrintWindowTest, AMaximisedWindowStoresItsStateOnly) {
  frmPrintImages* f = Open();
  ASSERT_NE(f, nullptr);
  f->close();
  // What the store holds after a normal close is the baseline. The maximised close further down
  // must leave it alone, or the normal position would be lost.
  const QString left = Stored("Left");
  Store("Window State", "2");
  frmPrintImages::Entry();
  EXPECT_EQ(f->WindowState(), 2);
  f->close();
  EXPECT_EQ(Stored("Window State"), QString("2"));
  EXPECT_EQ(Stored("Left"), left);
}

TEST_F(PrintWindowTest, ClosingHidesAndTheNextOpeningReadsEverythingButTheFavoritesAgain) {
  frmPrintImages* f = Open();
  ASSERT_NE(f, nullptr);
  // The favorite goes into both the menu and the list, as neither fills the other here. It must
  // survive the close, while the link column key set next must be cleared by the reopening.
  QAction* favorite = f->mnuFavoritesRoot->addAction("Holiday");
  f->mnuFavorites.push_back(favorite);
  f->sLinkColumnKey = "Aspect Ratio";
  f->bSettingsChanged = true;
  CancelRequested = true;
  f->mnuExit_Click();
  EXPECT_FALSE(f->isVisible());
  EXPECT_FALSE(f->bActivated);
  EXPECT_FALSE(CancelRequested);
  EXPECT_EQ(main.status.last(), QString("Print exited  "));

  // Changed while the window is hidden, so the new values can show up only if the reopening reads
  // the store again.
  Store("Print Width", "7.5");
  Store("Orientation", "1");
  frmPrintImages::Entry();
  EXPECT_EQ(frmPrintImages::Form(), f);
  EXPECT_EQ(Box(f->mskWidth), 7.5);
  EXPECT_EQ(f->vspPreview->PageOrientation(), 1);
  EXPECT_EQ(f->staStatus->Panel("Orientation")->Text(), QString("Landscape  "));
  EXPECT_EQ(f->sLinkColumnKey, QString());
  ASSERT_EQ(f->mnuFavorites.size(), 2);
  EXPECT_EQ(f->mnuFavorites[1], favorite);
  EXPECT_EQ(main.status, (QStringList{"Print mode  ", "Print exited  ", "Print mode  "}));
}

TEST_F(PrintWindowTest, ProgramEndReallyUnloadsTheHiddenWindow) {
  frmPrintImages* f = Open();
  ASSERT_NE(f, nullptr);
  // The first close hides the window and Form() still returns it; the second one unloads it.
  f->close();
  ASSERT_EQ(frmPrintImages::Form(), f);
  // The main window closes every loaded window as the program ends.
  f->close();
  // Deferred deletions wait for an event, so they are delivered here before Form() is checked.
  // From this point f must not be used.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frmPrintImages::Form(), nullptr);
  EXPECT_TRUE(main.window.isEnabled());
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

TEST_F(PrintWindowTest, PageSetupOkStoresTheTenValuesInOrder) {
  frmPrintImages* f = Open();
  ASSERT_NE(f, nullptr);
  // Stands in for the user: the queued function edits the printer as the dialog would, and its
  // return value is the answer, true for OK and false for Cancel.
  sb.ui.printerDialogs.push_back([](QPrinter& p) {
    p.setPageSize(QPageSize(QPageSize::A4));
    p.setPageOrientation(QPageLayout::Landscape);
    return true;
  });
  f->tolTop->ButtonClick(f->tolTop->Button("PageSetup"));
  EXPECT_EQ(sb.ui.printerDialogRequests, std::vector<bool>{true});
  // No printer value was in the store before, as the first opening writes none, so the order seen
  // here is entirely that of this one save.
  EXPECT_EQ(PrinterValuesInOrder(), kPrinterNames);
  EXPECT_EQ(Stored("Device"), QString());
  EXPECT_EQ(Stored("Orientation"), QString("1"));
  EXPECT_EQ(Stored("Paper Size"), QString("9"));
  EXPECT_EQ(Stored("Print Quality"), QString("-4"));
  EXPECT_EQ(Stored("Color Mode"), QString("2"));
  EXPECT_EQ(Stored("Copies"), QString("1"));
  EXPECT_EQ(Stored("Margin Bottom"), QString("1440"));
  // Landscape swaps the sides, and the area again comes from unrounded sizes: 11.69 less 2 gives
  // 9.7 and 8.26 less 2 gives 6.3.
  EXPECT_EQ(Panels(f).mid(1), (QStringList{"Landscape  ", "A4 210 x 297 mm  ", "11.7\" x 8.3\"  ", "9.7\" x 6.3\"  ",
                                           "1\", 1\", 1\", 1\"  ", "Page setup complete  "}));
  EXPECT_TRUE(sb.errors.reports.isEmpty());
}

TEST_F(PrintWindowTest, PageSetupCancelWritesNothing) {
  frmPrintImages* f = Open();
  ASSERT_NE(f, nullptr);
  const auto before = Section();
  const QStringList panels = Panels(f);
  f->bSettingsChanged = true;
  // The orientation is changed before cancelling, so the test shows that edits made in a cancelled
  // dialog reach neither the store nor the panels.
  sb.ui.printerDialogs.push_back([](QPrinter& p) {
    p.setPageOrientation(QPageLayout::Landscape);
    return false;
  });
  f->mnuPageSetup->trigger();
  EXPECT_EQ(Section(), before);
  EXPECT_EQ(f->staStatus->Panel("Status")->Text(), QString("Page setup cancelled  "));
  // Status is left out of this comparison because it is the one panel that a cancelled setup
  // changes.
  EXPECT_EQ(Panels(f).mid(0, 6), panels.mid(0, 6));
  EXPECT_TRUE(f->bSettingsChanged);
}

TEST_F(PrintWindowTest, ARemovedPrinterIsReplacedByWhatTheControlReports) {
  // With the printer gone, the values stored for it are not applied either: the landscape, A4 and
  // 100 twip entries are all overwritten with the control's own.
  Store("Device", "Gone Printer <b>");
  Store("Orientation", "1");
  Store("Paper Size", "9");
  Store("Margin Left", "100");
  frmPrintImages* f = Open();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->vspPreview->DeviceName(), QString());
  EXPECT_EQ(Stored("Device"), QString());
  EXPECT_EQ(Stored("Orientation"), QString("0"));
  EXPECT_EQ(Stored("Paper Size"), QString("1"));
  EXPECT_EQ(Stored("Margin Left"), QString("1440"));
  // The count is compared and not the order, since the four values stored above come first and put
  // Margin Left ahead of Print Quality.
  EXPECT_EQ(PrinterValuesInOrder().size(), kPrinterNames.size());
  EXPECT_TRUE(sb.errors.reports.isEmpty());
  EXPECT_TRUE(sb.ui.messages.empty());
}

TEST_F(PrintWindowTest, MalformedPrinterValuesLeaveTheControlsOwn) {
  // Each value is judged alone: five are refused without a report and leave the control's own
  // value, while the fractional margin of 1000.5 is accepted.
  Store("Copies", "70000");
  Store("Paper Size", "48");
  Store("Margin Top", "-5");
  Store("Orientation", "abc");
  Store("Color Mode", "7");
  Store("Margin Left", "1000.5");
  frmPrintImages* f = Open();
  ASSERT_NE(f, nullptr);
  print::VSPrinter* v = f->vspPreview;
  EXPECT_EQ(v->CopyCount(), 1);
  EXPECT_EQ(v->PaperSize(), 1);
  EXPECT_EQ(v->MarginTop(), 1440);
  EXPECT_EQ(v->PageOrientation(), 0);
  EXPECT_EQ(v->ColorMode(), 2);
  EXPECT_EQ(v->MarginLeft(), 1000.5);
  EXPECT_TRUE(sb.errors.reports.isEmpty());
  // A page setup that changes nothing stores the fractional margin as it is.
  sb.ui.printerDialogs.push_back([](QPrinter&) { return true; });
  // Saving writes what the control holds, so the refused 70000 copies are replaced by 1.
  f->mnuPageSetup_Click();
  EXPECT_EQ(Stored("Margin Left"), QString("1000.5"));
  EXPECT_EQ(Stored("Copies"), QString("1"));
}

TEST_F(PrintWindowTest, AStoredNumberABoxRefusesIsReportedAndTheBoxTakesItsDefault) {
  // The width and the check value are refused, one report each, while the valid 5 between them is
  // still loaded. A refused value does not stop the opening.
  Store("Print Width", "123.456");
  Store("Duplicates", "5");
  Store("Show Filename", "7");
  frmPrintImages* f = Open();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(sb.errors.reports.size(), 2);
  for (const QString& r : sb.errors.reports)
    EXPECT_TRUE(r.startsWith("frmPrintImages.Entry - Invalid property value")) << r.toStdString();
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(Box(f->mskWidth), 4);
  EXPECT_EQ(Box(f->mskDuplicates), 5);
  EXPECT_EQ(f->chkShowFilename->Value(), 0);
}

TEST_F(PrintWindowTest, AnOpeningThatFailsBeforeShowingGivesTheMainWindowBack) {
  Store("Zoom Mode", "-2");
  // Here f is expected to be null, so it must not be dereferenced; the report count is asserted
  // first instead.
  frmPrintImages* f = Open();
  ASSERT_EQ(sb.errors.reports.size(), 1);
  EXPECT_TRUE(sb.errors.reports[0].startsWith("frmPrintImages.Entry - ")) << sb.errors.reports[0].toStdString();
  // The failed opening unloaded the window: it is no longer the open one.
  EXPECT_EQ(f, nullptr);
  EXPECT_TRUE(main.window.isEnabled());
  EXPECT_EQ(main.status, (QStringList{"Print mode  ", "Print exited  "}));
  // The window system activates windows asynchronously, so the test waits for it instead of
  // checking at once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return main.window.isActiveWindow(); }, testing_support::kPatienceMs));
}

TEST_F(PrintWindowTest, ToolbarDoesNothingBeforeActivation) {
  frmPrintImages* f = Open();
  ASSERT_NE(f, nullptr);
  f->bActivated = false;
  // Either click would leave a trace if it were obeyed: Exit would hide the window and PageSetup
  // would record a dialog request.
  f->tolTop->ButtonClick(f->tolTop->Button("Exit"));
  f->tolTop->ButtonClick(f->tolTop->Button("PageSetup"));
  EXPECT_TRUE(f->isVisible());
  EXPECT_TRUE(sb.ui.printerDialogRequests.empty());
  f->bActivated = true;
  f->tolTop->ButtonClick(f->tolTop->Button(1));  // a placeholder
  EXPECT_TRUE(f->isVisible());
  // The same button that was ignored above now works, so the flag alone was holding it back.
  f->tolTop->ButtonClick(f->tolTop->Button("Exit"));
  EXPECT_FALSE(f->isVisible());
}

}  // namespace
