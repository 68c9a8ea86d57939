// The program settings dialog: what it shows from the store, what it writes back (only the groups
// changed), and what writing makes the main window do, counted through the dialog's hooks.

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <map>

#include "browser/BrowserFixture.h"
#include "platform/imaging/ImageView.h"
#include "platform/registry/Reg.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/CheckListView.h"
#include "platform/ui/OptionGroup.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TabStrip.h"
#include "settings/frmLumoraSettings.h"
#include "shell/clsTooltip.h"
#include "support/Patience.h"

using browser_testing::MainWindowTest;
using testing_support::FakeMainWindow;
using testing_support::Sandbox;

namespace {

using Dialog = frmLumoraSettings;

// Every value of the store as "Section/Name" -> data.
std::map<QString, QString> Snapshot() {
  std::map<QString, QString> out;
  registry::Reg r;
  r.hkey = registry::HiveUser;
  QString program = QString::fromUtf8(modGlobals::ProgramKey);
  // ProgramKey ends in a separator, which is cut off here because the key itself is to be
  // enumerated.
  program.chop(1);
  r.keypath = program;
  // Two levels are read: the sections under the program key, then the values in each. Only values
  // inside a section reach the map.
  for (const QString& section : r.enumkeys()) {
    registry::Reg v;
    v.keypath = modRegistry::SectionPath(section);
    for (const QString& name : v.enumvalues()) {
      v.valuename = name;
      out[section + "/" + name] = v.readvalue();
    }
  }
  return out;
}

// The values that differ between two snapshots.
QStringList Written(const std::map<QString, QString>& before, const std::map<QString, QString>& after) {
  // Walks the later snapshot, so a key is listed when it is new or its data changed. A key present
  // only in the earlier snapshot is not reported. Writing the same data again does not show
  // either.
  QStringList out;
  for (const auto& [k, v] : after) {
    auto it = before.find(k);
    if (it == before.end() || it->second != v) out << k;
  }
  out.sort();
  return out;
}

bool AllFlagsClear(Dialog* d) { return !d->AnyChanged(); }

// Counts what the dialog asks of the main window, and passes it on.
struct CountingHooks {
  // This initializer runs before the constructor body, so it copies the hooks as they were. The
  // replacements call the copy, and the window still does its real work. They capture this, so the
  // object must stay in place while the dialog can call them.
  Dialog::BrowserHooks saved = Dialog::Hooks();
  int layOuts = 0;
  int relists = 0;
  CountingHooks() {
    Dialog::Hooks().LayOut = [this] {
      ++layOuts;
      saved.LayOut();
    };
    Dialog::Hooks().Relist = [this] {
      ++relists;
      saved.Relist();
    };
  }
  // Puts the earlier hooks back, so that no later test calls lambdas pointing to a destroyed
  // counter.
  ~CountingHooks() { Dialog::Hooks() = saved; }
};

// Runs the deletions queued by deleteLater at once. No event loop runs between the steps of a
// test, so a closed dialog could otherwise live on into the next step.
void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Deletions left from an earlier dialog are carried out before the new one is loaded. Load may
// return null, so callers assert the result before using it.
Dialog* LoadDialog() {
  Flush();
  Dialog* d = Dialog::Load();
  if (d) d->show();
  return d;
}

// ---- loading ---------------------------------------------------------------------------------

TEST(SettingsDialog, AnEmptyStoreShowsTheFirstUseSettingsWithEveryFlagClear) {
  Sandbox sb;
  FakeMainWindow main;
  Dialog* d = LoadDialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->windowTitle(), "Lumora - Settings");
  EXPECT_EQ(main.status, QStringList{"Lumora settings mode  "});
  EXPECT_TRUE(AllFlagsClear(d));
  EXPECT_EQ(d->optSortBy->Selected(), 0);
  EXPECT_EQ(d->optSortOrder->Selected(), 0);
  EXPECT_EQ(d->optEXIFDate->Selected(), 0);
  EXPECT_EQ(d->optSelectView->Selected(), 0);
  EXPECT_EQ(d->lsvGeneral->Keys(), (QStringList{"Confirm Move", "Confirm Copy", "Confirm Delete", "Confirm Rename",
                                                "Confirm Publish", "Confirm Rotate"}));
  for (const QString& k : d->lsvGeneral->Keys()) EXPECT_TRUE(d->lsvGeneral->Checked(k)) << k.toStdString();
  ASSERT_EQ(d->lsvTooltip->ItemCount(), 16);
  for (const QString& k : d->lsvTooltip->Keys()) EXPECT_TRUE(d->lsvTooltip->Checked(k)) << k.toStdString();
  // A row's key and its visible text can differ: the text is shortened while the key keeps the
  // full name, and rows are looked up by key.
  EXPECT_EQ(d->lsvTooltip->Text("Exposure Program"), "Exp Program");
  EXPECT_EQ(d->lsvTooltip->Text("Subject Distance"), "Subject Dist");
  EXPECT_EQ(d->lsvTooltip->Keys().first(), "Dimensions");
  EXPECT_EQ(d->lsvTooltip->Keys().last(), "Max Aperture");
  EXPECT_EQ(d->lsvGeneral->SelectedKey(), "");
  // The captions are compared to the letter, including the two spaces before most numbers.
  const struct {
    QLabel* label;
    const char* text;
  } captions[] = {{d->lblImagePreLoad, "Image Pre-Load Rate = Off"},
                  {d->lblThumbColumns, "Columns = Automatic"},
                  {d->lblThumbSize, "Size =  150 Pixels"},
                  {d->lblSlideShowDelay, "Interval =  2 Second(s)"},
                  {d->lblTooltipDelayImage, "Image:  2 Second(s)"},
                  {d->lblTooltipDelayThumbs, "Thumbnails:  2 Second(s)"},
                  {d->lblTooltipDelayEdit, "Edit Mode:  0 Second(s)"},
                  {d->lblWallPaper, "Percent of Screen =  100%"}};
  for (const auto& c : captions) EXPECT_EQ(c.label->text(), c.text);
  for (ui::CheckBox* c : {d->chkSlideShowRepeat, d->chkSlideShowBeep, d->chkSlideShowViewAZ}) EXPECT_EQ(c->Value(), 0);
  EXPECT_EQ(d->tabSettings->TabCount(), 6);
  EXPECT_EQ(d->tabSettings->Caption(4), " Tooltip Settings");
  EXPECT_EQ(d->tabSettings->SelectedIndex(), 0);
  // Taken after loading, so the comparison below covers only what closing writes. Cancel still
  // stores the tab last shown.
  const auto before = Snapshot();
  d->cmdCancel_Click();
  EXPECT_EQ(Written(before, Snapshot()), QStringList{"Main/Last Settings Tab"});
  EXPECT_EQ(main.status, (QStringList{"Lumora settings mode  ", "Lumora settings exited  "}));
  EXPECT_TRUE(main.window.isEnabled());
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
}

// The slider name is a lookup key into the map built by the test, not a name in the store.
struct CaptionCase {
  const char* slider;
  int value;
  const char* caption;
};
// GoogleTest finds this by argument-dependent lookup and prints the case readably, such as
// "ThumbSize 500", in place of its raw bytes.
void PrintTo(const CaptionCase& c, std::ostream* os) { *os << c.slider << " " << c.value; }
class SliderCaptions : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(SliderCaptions, FollowTheSliderAndMarkTheGroup) {
  const CaptionCase& c = GetParam();
  Sandbox sb;
  FakeMainWindow main;
  Dialog* d = LoadDialog();
  ASSERT_NE(d, nullptr);
  // Pairs each slider with the label that follows it. The lookup uses at(), so a misspelled name
  // in a case throws and fails the test.
  const std::map<QString, std::pair<ui::Slider*, QLabel*>> sliders{
      {"ImagePreLoad", {d->sldImagePreLoad, d->lblImagePreLoad}},
      {"ThumbColumns", {d->sldThumbColumns, d->lblThumbColumns}},
      {"ThumbSize", {d->sldThumbSize, d->lblThumbSize}},
      {"SlideShowDelay", {d->sldSlideShowDelay, d->lblSlideShowDelay}},
      {"ToolTipDelayImage", {d->sldToolTipDelayImage, d->lblTooltipDelayImage}},
      {"ToolTipDelayThumbs", {d->sldToolTipDelayThumbs, d->lblTooltipDelayThumbs}},
      {"ToolTipDelayEdit", {d->sldToolTipDelayEdit, d->lblTooltipDelayEdit}},
      {"Wallpaper", {d->sldWallpaper, d->lblWallPaper}}};
  const auto [slider, label] = sliders.at(c.slider);
  // Every case uses a value other than the one shown for an empty store, so the slider really
  // moves and its group must be marked as changed.
  slider->SetValue(c.value);
  EXPECT_EQ(label->text(), c.caption);
  EXPECT_TRUE(d->AnyChanged());
  // The dialog is unloaded and deleted while the main window and sandbox still exist, as locals
  // are destroyed only at the end of the body.
  Dialog::Unload();
  Flush();
}

INSTANTIATE_TEST_SUITE_P(
    Captions, SliderCaptions,
    ::testing::Values(CaptionCase{"ImagePreLoad", 1, "Image Pre-Load Rate = Slow (High Image Quality)"},
                      CaptionCase{"ImagePreLoad", 2, "Image Pre-Load Rate = Medium (Medium Image Quality)"},
                      CaptionCase{"ImagePreLoad", 3, "Image Pre-Load Rate = Fast (Low Image Quality)"},
                      CaptionCase{"ThumbColumns", 7, "Columns =  7"}, CaptionCase{"ThumbSize", 500, "Size =  500 Pixels"},
                      CaptionCase{"SlideShowDelay", 0, "Interval =  0 Second(s)"},
                      CaptionCase{"ToolTipDelayImage", -1, "Image: Disabled"},
                      CaptionCase{"ToolTipDelayThumbs", -1, "Thumbnails: Disabled"},
                      CaptionCase{"ToolTipDelayThumbs", 15, "Thumbnails:  15 Second(s)"},
                      CaptionCase{"ToolTipDelayEdit", 3, "Edit Mode:  3 Second(s)"},
                      CaptionCase{"Wallpaper", 10, "Percent of Screen =  10%"}));

TEST(SettingsDialog, StoredValuesTheDialogNeverWritesAreTakenOrRefusedAsTheControlsSay) {
  // With six tabs the valid indexes are 0 to 5, so 5 is taken, while 6 and -1 fall back to 0.
  // Column counts halfway between two numbers go to the even one: 2.5 gives 2 and 3.5 gives 4. Of
  // "7 cols" the leading number counts.
  const struct {
    const char* section;
    const char* name;
    const char* stored;
    int slider;  // the thumbnail columns slider, or the tab shown
  } tabs[] = {{"Main", "Last Settings Tab", "3", 3},  {"Main", "Last Settings Tab", "5", 5},
              {"Main", "Last Settings Tab", "6", 0},  {"Main", "Last Settings Tab", "-1", 0},
              {"Thumbnail", "Columns", "2.5", 2},     {"Thumbnail", "Columns", "3.5", 4},
              {"Thumbnail", "Columns", "7 cols", 7}};
  for (const auto& c : tabs) {
    // Sandbox and window are made anew for each row, and the value is stored before the dialog
    // loads, since loading is what reads it.
    Sandbox sb;
    FakeMainWindow main;
    SetRegistry(c.section, c.name, QString::fromLatin1(c.stored));
    Dialog* d = LoadDialog();
    ASSERT_NE(d, nullptr);
    // The section decides which control the expected number belongs to: the selected tab for
    // "Main", the columns slider for "Thumbnail".
    const int shown = QLatin1String(c.section) == QLatin1String("Main") ? d->tabSettings->SelectedIndex()
                                                                        : d->sldThumbColumns->Value();
    EXPECT_EQ(shown, c.slider) << c.name << " " << c.stored;
    // Loading fills the controls from the store, and that must not count as a change by the user,
    // even where the stored value was refused or rounded.
    EXPECT_TRUE(AllFlagsClear(d)) << c.stored;
    Dialog::Unload();
    Flush();
  }
  // A slider refuses a value outside its range: the setup stops there and says so, its other
  // controls keep their design texts, and the switches of a bad text show their default.
  Sandbox sb;
  FakeMainWindow main;
  // Three stored values are tried in one load: a size out of range, a switch that is neither on
  // nor off, and a valid rate. This shows that a refusal in one group leaves the others working.
  SetRegistry("Thumbnail", "Size", 9999);
  SetRegistry("Tooltip", "Flash", "maybe");
  SetRegistry("Image", "Image Pre-Load Rate", 3);
  Dialog* d = LoadDialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(sb.errors.reports, QStringList{"frmLumoraSettings.SetupThumbnail - Invalid property value"});
  EXPECT_EQ(d->lblThumbSize->text(), "Size");
  EXPECT_EQ(d->lblSlideShowDelay->text(), "Interval =  2 Second(s)") << "the later tabs are filled";
  EXPECT_TRUE(d->lsvTooltip->Checked("Flash"));
  EXPECT_EQ(d->sldImagePreLoad->Value(), 3);
  EXPECT_EQ(d->lblImagePreLoad->text(), "Image Pre-Load Rate = Fast (Low Image Quality)");
  // The pre-load rate of 3 is written back as the rate the viewers know, 8.
  d->optSelectView->SetValue(1, true);
  // Only the view option was touched, but the pre-load rate belongs to the same group and is
  // written along with it.
  d->cmdApply_Click();
  EXPECT_EQ(GetRegistry("Image", "Image Pre-Load Rate", 0, "Long").toInt(), 8);
  EXPECT_EQ(GetRegistry("Image", "Select View", 0, "Long").toInt(), 1);
  // Apply leaves the dialog open and clears the flags, which is why the second Apply below has
  // nothing to write.
  EXPECT_TRUE(AllFlagsClear(d));
  // Apply again without a change writes nothing.
  const auto before = Snapshot();
  d->cmdApply_Click();
  EXPECT_TRUE(Written(before, Snapshot()).isEmpty());
  Dialog::Unload();
  Flush();
}

TEST(SettingsDialog, TheListsWriteTheirKeysAndAClickOnTheTooltipListDestroysTheSharedTooltip) {
  Sandbox sb;
  FakeMainWindow main;
  clsTooltip tooltip;
  // The shared pointer now refers to a local object, so it is set back to null before the test
  // ends.
  SharedTooltip = &tooltip;
  tooltip.SetTitle("EXIF");
  tooltip.SetText("old lines");
  Dialog* d = LoadDialog();
  ASSERT_NE(d, nullptr);
  // The tooltip list is on tab 4. It must be selected and the window exposed first, or the row
  // would have no usable position for the mouse click.
  d->tabSettings->SetSelectedIndex(4);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
  // A click on the list changes nothing checked, and still marks the group.
  QListWidget* list = d->lsvTooltip;
  // The click lands 4 pixels inside the right edge of row 8, at half its height, well away from
  // the check box on the left.
  const QRect item = list->visualItemRect(list->item(8));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(item.right() - 4, item.center().y()));
  EXPECT_TRUE(d->TooltipChanged);
  // Clicking a row leaves no row selected.
  EXPECT_EQ(d->lsvTooltip->SelectedKey(), "");
  const auto before = Snapshot();
  d->cmdOK_Click();
  const QStringList written = Written(before, Snapshot());
  // The store names are the list's keys. "Exp Program" is only the text on screen, so it must not
  // turn up as a value name.
  EXPECT_TRUE(written.contains("Tooltip/Exposure Program"));
  EXPECT_TRUE(written.contains("Tooltip/Subject Distance"));
  EXPECT_TRUE(written.contains("Tooltip/Delay Edit"));
  EXPECT_FALSE(written.contains("Tooltip/Exp Program"));
  // 16 list entries, 3 tooltip delays and the last tab make 20. All of them count as written
  // because the store held none of them before, though no check mark was changed.
  EXPECT_EQ(written.size(), 16 + 3 + 1) << written.join(", ").toStdString();
  EXPECT_EQ(Snapshot().at("Main/Last Settings Tab"), "4");
  EXPECT_EQ(tooltip.Title(), "");
  EXPECT_EQ(tooltip.Text(), "");
  SharedTooltip = nullptr;
  Flush();
}

// ---- the effects on the main window ------------------------------------------------------------

enum class View { Image, Thumbnails };
// One way of using the dialog and what must follow: the exact values written, how often each hook
// runs, and whether an image still counts as loaded. The written list must be in sorted order, as
// Written returns it.
struct EffectCase {
  const char* name;
  View view;
  std::function<void(Dialog*)> change;
  bool ok;  // OK, else Cancel
  QStringList written;
  int layOuts;
  int relists;
  bool imageLoadedAfter;
};
void PrintTo(const EffectCase& c, std::ostream* os) { *os << c.name; }

// The parameter comes through WithParamInterface because MainWindowTest already brings in the
// GoogleTest base class; TestWithParam would add it a second time.
class SettingsEffects : public MainWindowTest, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(SettingsEffects, OnlyTheChangedGroupsAreWrittenAndTheViewIsLaidOutAsTheyNeed) {
  const EffectCase& c = GetParam();
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) Write(n);
  frmLumora* f = Open();
  // One selected file opens the image view, three open the thumbnails. The list type is spelled
  // out because a bare braced list cannot be a branch of the conditional operator.
  ClickList(c.view == View::Image ? std::initializer_list<int>{0} : std::initializer_list<int>{0, 1, 2});
  // The layout must be finished before the dialog opens. Otherwise the thumbnail count could still
  // change, and the opening layout could be mixed up with one caused by the settings.
  ASSERT_TRUE(QTest::qWaitFor([] { return !modViews::IsLayoutBusy(); }, testing_support::kPatienceMs));
  QCoreApplication::processEvents();
  ASSERT_EQ(ThumbnailCount, c.view == View::Thumbnails ? 3 : 0);
  ASSERT_TRUE(ImageLoaded);
  const int thumbsBefore = ThumbnailCount;

  // Installed after the view is laid out, so the counts start at zero and cover only what the
  // dialog asks for.
  CountingHooks hooks;
  Dialog* d = LoadDialog();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(AllFlagsClear(d));
  c.change(d);
  // The files are gone: a layout that decoded anything would lose its pictures.
  if (c.view == View::Thumbnails) RemoveFilesByBytes(photos.path());
  // Taken after the controls were changed but before the dialog closes, so that the difference is
  // what OK or Cancel writes.
  const auto before = Snapshot();
  if (c.ok) d->cmdOK_Click();
  else d->cmdCancel_Click();
  // The closed dialog is deleted here, and Form must then be null so that the next Load starts
  // afresh.
  Flush();
  EXPECT_EQ(Dialog::Form(), nullptr);
  EXPECT_EQ(Written(before, Snapshot()), c.written);
  EXPECT_EQ(hooks.layOuts, c.layOuts);
  EXPECT_EQ(hooks.relists, c.relists);
  // The expected image state is checked only without a relist, so imageLoadedAfter has no effect
  // in a case that expects one.
  if (c.relists == 0) {
    EXPECT_EQ(ImageLoaded, c.imageLoadedAfter);
  }
  if (c.view == View::Thumbnails && c.relists == 0) {
    EXPECT_EQ(ThumbnailCount, thumbsBefore);
    if (c.layOuts) {
      // The size is read back from the store, so the check compares the picture on screen with
      // what the dialog saved: 110 in the case that moves the slider.
      const int size = GetRegistry("Thumbnail", "Size", 150, "Long").toInt();
      EXPECT_EQ(f->imgXThumbnail[1]->width(), size) << "laid out at the new size";
      // Thumbnails are numbered from 1. A width above zero shows that the picture is still held in
      // memory, since its file is already gone.
      for (int k = 1; k <= ThumbnailCount; ++k) EXPECT_GT(f->imgXThumbnail[k]->ImageInfo().ImageWidth(), 0) << k;
    }
  }
  EXPECT_TRUE(f->isEnabled());
  EXPECT_TRUE(s.ui.messages.empty()) << s.ui.MessageTexts().join("\n").toStdString();
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

// The last tab is written by OK and Cancel alike, so it appears in every case, even when nothing
// was changed.
const QStringList kTab{"Main/Last Settings Tab"};
// The same size change acts differently by view: with thumbnails showing it causes one layout,
// with an image showing it causes none, but the image no longer counts as loaded. Columns is
// written together with Size, being in the same group.
INSTANTIATE_TEST_SUITE_P(
    Effects, SettingsEffects,
    ::testing::Values(
        EffectCase{"CancelAtOnce", View::Thumbnails, [](Dialog*) {}, false, kTab, 0, 0, true},
        EffectCase{"OkWithoutAChange", View::Image, [](Dialog*) {}, true, kTab, 0, 0, true},
        EffectCase{"ChangesThenCancel", View::Image, [](Dialog* d) { d->sldWallpaper->SetValue(50); }, false, kTab, 0,
                   0, true},
        EffectCase{"ThumbSizeWhileThumbnailsShow", View::Thumbnails, [](Dialog* d) { d->sldThumbSize->SetValue(110); },
                   true, {"Main/Last Settings Tab", "Thumbnail/Columns", "Thumbnail/Size"}, 1, 0, true},
        EffectCase{"ThumbSizeWhileAnImageShows", View::Image, [](Dialog* d) { d->sldThumbSize->SetValue(110); }, true,
                   {"Main/Last Settings Tab", "Thumbnail/Columns", "Thumbnail/Size"}, 0, 0, false},
        EffectCase{"FitAndThumbSizeWhileAnImageShows", View::Image,
                   [](Dialog* d) {
                     // Two groups change here, yet one layout is expected, not one for each group.
                     // The view option is what calls for it, as the size alone causes none in the
                     // image view.
                     d->optSelectView->SetValue(1, true);
                     d->sldThumbSize->SetValue(110);
                   },
                   true,
                   {"Image/Image Pre-Load Rate", "Image/Select View", "Main/Last Settings Tab", "Thumbnail/Columns",
                    "Thumbnail/Size"},
                   1, 0, false},
        EffectCase{"SortOrderWithTheFitOption", View::Image,
                   [](Dialog* d) {
                     // A new sort order calls for a relist. The view option would cause a layout
                     // by itself, but here the relist takes its place, so the counts are 0 and 1.
                     d->optSortOrder->SetValue(1, true);
                     d->optSelectView->SetValue(1, true);
                   },
                   true,
                   {"General/EXIF Date", "General/Sort By", "General/Sort Order", "Image/Image Pre-Load Rate",
                    "Image/Select View", "Main/Last Settings Tab"},
                   0, 1, true},
        EffectCase{"MovedAndMovedBack", View::Image,
                   [](Dialog* d) {
                     // The delay goes from 2 to 9 and back to 2. The flag records that the slider
                     // moved and does not compare values, so the whole slide show group is still
                     // written.
                     d->sldSlideShowDelay->SetValue(9);
                     d->sldSlideShowDelay->SetValue(2);
                   },
                   true,
                   {"Main/Last Settings Tab", "SlideShow/Beep At End", "SlideShow/Delay", "SlideShow/Repeat",
                    "SlideShow/Reverse"},
                   0, 0, true}),
    [](const ::testing::TestParamInfo<EffectCase>& info) { return std::string(info.param.name); });

}  // namespace
