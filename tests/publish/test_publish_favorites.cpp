// Publish favorites: the fourteen settings kept under a name and applied back, the Favorites menu,
// what data this window did not write does when applied, and the favorite-settings manager opened
// over the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "platform/grid/SGGrid.h"
#include "platform/registry/Reg.h"
#include "platform/ui/ActiveLink.h"
#include "platform/ui/ColorPicker.h"
#include "platform/ui/Slider.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Toolbar.h"
#include "publish/PublishFixture.h"
#include "settings/frmFavoriteSettings.h"
#include "shell/modRegistry.h"
#include "support/Patience.h"

using namespace testing_support;
using namespace publish_testing;

namespace {

// The settings section that holds one value a favorite: the value's name is the favorite's name,
// its text the fourteen fields joined by bars.
const QString kFavorites = "Favorite Settings - Publish";

// Every setting of the window, as the controls hold it.
struct Settings {
  QString destination, suffix;
  int size, compression, sharpen, gamma;
  bool web;
  QString title;
  // Unsigned here, but records and the store write them as signed 32-bit numbers, so a system
  // colour with its top bit set appears there as a negative number.
  uint32_t text, background;
  QString image;
  int columns, thumbs;
  QString url;
  bool operator==(const Settings&) const = default;
};
// GoogleTest finds this by its name and prints both sides of a failed comparison with it. The
// fields come in the order of a stored record, though colours print unsigned here.
void PrintTo(const Settings& s, std::ostream* os) {
  *os << s.destination.toStdString() << "|" << s.suffix.toStdString() << "|" << s.size << "|" << s.compression << "|"
      << s.sharpen << "|" << s.gamma << "|" << s.web << "|" << s.title.toStdString() << "|" << s.text << "|"
      << s.background << "|" << s.image.toStdString() << "|" << s.columns << "|" << s.thumbs << "|"
      << s.url.toStdString();
}

Settings Read(frmPublish* f) {
  // Filled by position, so the order must follow the members of Settings. The background image has
  // no text box of its own: its path is the tip text of the link.
  return {f->DestinationText(),          f->txtFilenameSuffix->text(), f->sldSize->Value(),
          f->sldCompression->Value(),    f->sldSharpen->Value(),       f->sldGamma->Value(),
          f->chkCreateWebPages->isChecked(), f->txtIndexPageTitle->text(), f->cpkText->PickedColor(),
          f->cpkBackground->PickedColor(), f->urlBackground->TipText(),  f->sldColumns->Value(),
          f->sldThumbnailSize->Value(),  f->txtHomePageURL->text()};
}

void Write(frmPublish* f, const Settings& s) {
  f->SetDestinationText(s.destination);
  f->txtFilenameSuffix->setText(s.suffix);
  f->sldSize->SetValue(s.size);
  f->sldCompression->SetValue(s.compression);
  f->sldSharpen->SetValue(s.sharpen);
  f->sldGamma->SetValue(s.gamma);
  f->chkCreateWebPages->setChecked(s.web);
  f->txtIndexPageTitle->setText(s.title);
  f->cpkText->SetPickedColor(s.text);
  f->cpkBackground->SetPickedColor(s.background);
  f->urlBackground->SetTipText(s.image);
  // Stored by hand beside the tip text, so that FromStore sees the same image as Read.
  SetRegistry("Publish", "Web Page Background Image", s.image);
  f->sldColumns->SetValue(s.columns);
  f->sldThumbnailSize->SetValue(s.thumbs);
  f->txtHomePageURL->setText(s.url);
}

// The "Publish" values the controls' handlers and the apply store.
Settings FromStore() {
  // A missing value reads as -1. The colours below pass through int64_t because converting a
  // negative double straight to an unsigned type is undefined: -2147483633 becomes 0x8000000F this
  // way.
  auto n = [](const char* name) { return GetRegistry("Publish", name, -1, "Long").toDouble(); };
  return {Stored("Destination Directory"), Stored("Filename Suffix"), int(n("Size")), int(n("Compression")),
          int(n("Sharpen")), int(n("Gamma")), n("Create Web Pages") != 0, Stored("Index Page Title"),
          uint32_t(int64_t(n("Web Page Text Color"))), uint32_t(int64_t(n("Web Page Background Color"))),
          Stored("Web Page Background Image"), int(n("Columns")), int(n("Thumbnail Size")), Stored("Home Page URL")};
}

class PublishFavorites : public PublishWindow {
 protected:
  static QStringList MenuNames(frmPublish* f) {
    QStringList out;
    // Favorites count from 1, so entry 0 of the menu list is passed over.
    for (int i = 1; i < f->mnuFavorites.size(); ++i) out << f->FavoriteCaption(i);
    return out;
  }
  static QString Status(frmPublish* f) { return f->staStatus->Panel(QStringLiteral("Status"))->Text(); }
  void Add(frmPublish* f, const QString& name) {
    // The answer is queued before the click, because the name is asked for while the click handler
    // runs.
    sb.ui.inputs.push_back(name);
    f->mnuAddCurrentSettings_Click();
  }
  static void Apply(frmPublish* f, const QString& name) {
    for (int i = 1; i < f->mnuFavorites.size(); ++i)
      if (f->FavoriteCaption(i) == name) f->mnuFavorites[i]->trigger();
  }
};

// Every field differs from its counterpart in kOther, so a field that an apply leaves out shows up
// in the comparison.
const Settings kChosen = {"/pub/out/", "_w", 800, 40, 10, -20, true, "", 0x8000000F, 0x336699, "/img/bg.jpg",
                          5, 150, "http://ex.com/?a=1|b=2"};
const Settings kOther = {"/else/", "_o", 0, 0, 0, 15, false, "Other", 0xFF, 0xFF00, "Background Image Not Defined",
                         1, 50, ""};

TEST_F(PublishFavorites, ApplyingGivesBackEveryControlAndEveryStoredValue) {
  frmPublish* f = Open();
  ASSERT_TRUE(f);
  EXPECT_TRUE(MenuNames(f).isEmpty());
  Write(f, kChosen);
  // The blanks around the name are dropped: the status, the stored value and the menu all say
  // "Trip".
  Add(f, "  Trip ");
  EXPECT_EQ(Status(f), "Trip added to favorites  ");
  // A negative Gamma, the button-face system colour negative, an empty title, a chosen colour,
  // and the home page address with its bar as the last field.
  EXPECT_EQ(modRegistry::GetString(kFavorites, "Trip", "?"),
            "/pub/out/|_w|800|40|10|-20|1||-2147483633|3368601|/img/bg.jpg|5|150|http://ex.com/?a=1|b=2");
  EXPECT_EQ(MenuNames(f), QStringList{"Trip"});
  Write(f, kOther);
  // Makes sure that both the controls and the store have really left kChosen; otherwise the checks
  // after the trigger could pass without anything being applied.
  ASSERT_EQ(Read(f), kOther);
  ASSERT_EQ(FromStore(), kOther);
  f->mnuFavorites[1]->trigger();
  EXPECT_EQ(Read(f), kChosen);
  EXPECT_EQ(FromStore(), kChosen) << "every value of the section is the favorite's";
  EXPECT_EQ(Status(f), "Favorite Trip selected  ");
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
}

// Records applied over the chosen settings: what each field does, and what data this window did
// not write does.
struct ApplyCase {
  const char* name;
  const char* record;
  // Starts from a copy of kChosen, so a case that stops early names just the fields it reached,
  // and the untouched ones must still hold their chosen values.
  std::function<void(Settings&)> change;  // from kChosen to what the controls then hold
  const char* error;                      // the report, or ""
  bool directStores;                      // the three values stored directly at the end
};
// Names the case in the test output instead of dumping the bytes of the struct.
void PrintTo(const ApplyCase& c, std::ostream* os) { *os << c.name; }
class PublishFavoriteRecords : public PublishFavorites, public testing::WithParamInterface<ApplyCase> {};

TEST_P(PublishFavoriteRecords, TheControlsTakeTheFieldsAsCut) {
  const ApplyCase& c = GetParam();
  // Written before the window opens, so that the menu already lists it.
  SetRegistry(kFavorites, "Fav", QString::fromUtf8(c.record));
  frmPublish* f = Open();
  ASSERT_TRUE(f);
  ASSERT_EQ(MenuNames(f), QStringList{"Fav"});
  Write(f, kChosen);
  // A marker put in after Write, so that the store and the control disagree. If the apply reaches
  // its end, the marker is replaced by the record's text colour; if it stops early or has nothing
  // to apply, the 7 is still there.
  SetRegistry("Publish", "Web Page Text Color", 7);
  f->mnuFavorites[1]->trigger();
  Settings want = kChosen;
  c.change(want);
  EXPECT_EQ(Read(f), want);
  // Expected in every case, also when the apply reported an error or the record was empty.
  EXPECT_EQ(Status(f), "Favorite Fav selected  ");
  if (*c.error) {
    EXPECT_EQ(sb.errors.reports, QStringList{QString::fromUtf8(c.error)});
  } else {
    EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
  }
  // The store keeps the colour signed, hence the int32_t step: 0x8000000F is expected as
  // -2147483633.
  EXPECT_EQ(GetRegistry("Publish", "Web Page Text Color", -1, "Long").toDouble(),
            c.directStores ? double(int32_t(want.text)) : 7.0);
}

INSTANTIATE_TEST_SUITE_P(
    Records, PublishFavoriteRecords,
    testing::Values(
        ApplyCase{"NoBackgroundImageRemovesTheChosenOne",
                  "/pub/out/|_w|800|40|10|-20|1||-2147483633|3368601|Background Image Not Defined|5|150|http://x/",
                  [](Settings& s) {
                    // Fields equal to those of kChosen need no line here; the image and the
                    // address are what the record changes.
                    s.image = "Background Image Not Defined";
                    s.url = "http://x/";
                  },
                  "", true},
        ApplyCase{"NumbersReadFromTheirStartHalvesToEven", "/d/|_s| 642.5xyz|12.5|abc|-3.5|1|T|255|0|/b.jpg|2.5|100|",
                  [](Settings& s) {
                    // Leading blanks and trailing letters are ignored and text without a number
                    // gives 0. Halves go to the even neighbour: 642.5 gives 642, 12.5 gives 12,
                    // -3.5 gives -4 and 2.5 gives 2.
                    s = {"/d/", "_s", 642, 12, 0, -4, true, "T", 255, 0, "/b.jpg", 2, 100, ""};
                  },
                  "", true},
        // A "|" typed into the title shifts every later field: the title keeps the text before it.
        ApplyCase{"TitleWithABarIsReadShifted", "/d/|_s|640|25|0|0|1|A|5|0|16777215|/b.jpg|3|200|",
                  [](Settings& s) {
                    // With "A|5" as the title, 5 is read as the text colour, 0 as the background
                    // and 16777215 as the image. Columns then gets "/b.jpg", which reads as 0 and
                    // is raised to 1, and the thumbnail size gets 3, raised to 50. The address is
                    // whatever remains, "200|", bar included.
                    s = {"/d/", "_s", 640, 25, 0, 0, true, "A", 5, 0, "16777215", 1, 50, "200|"};
                  },
                  "", true},
        ApplyCase{"TooFewFieldsKeepsWhatWasApplied", "/d/|_s|640",
                  [](Settings& s) {
                    // The record ends after 640 with no bar behind it, so the size is not taken
                    // and stays at 800; only the two fields before it are applied.
                    s.destination = "/d/";
                    s.suffix = "_s";
                  },
                  "frmPublish.SetFavoritePublish - Invalid procedure call or argument", false},
        ApplyCase{"ANumberBeyondASliderIsBroughtIntoItsRange", "/d/|_s|9999|25|0|-80|1|t|0|0|/b.jpg|30|200|",
                  [](Settings& s) {
                    // 9999 is lowered to 5000, gamma -80 is raised to -50 and 30 columns become
                    // 25. No error is reported for these.
                    s = {"/d/", "_s", 5000, 25, 0, -50, true, "t", 0, 0, "/b.jpg", 25, 200, ""};
                  },
                  "", true},
        ApplyCase{"ACheckValueBeyondTwoIsRefused", "/d/|_s|640|25|0|0|3|t|0|0|/b.jpg|3|200|",
                  [](Settings& s) {
                    // The six fields ahead of the check value are already applied when the 3 is
                    // refused. The check box and everything after it keep the values of kChosen.
                    s.destination = "/d/";
                    s.suffix = "_s";
                    s.size = 640;
                    s.compression = 25;
                    s.sharpen = 0;
                    s.gamma = 0;
                  },
                  "frmPublish.SetFavoritePublish - Invalid property value", false},
        ApplyCase{"EmptyRecordAppliesNothing", "", [](Settings&) {}, "", false}));

TEST_F(PublishFavorites, CreateWebPagesOneShowsTheWebPageControls) {
  SetRegistry(kFavorites, "Web", "/d/|_s|640|25|0|0|1||0|16777215|Background Image Not Defined|3|200|");
  frmPublish* f = Open();
  ASSERT_TRUE(f);
  f->show();
  // The box has to start unchecked, since the test is about the change that the favorite's 1
  // brings.
  ASSERT_FALSE(f->chkCreateWebPages->isChecked());
  const QList<QWidget*> web = {f->urlView, f->urlUpdate, f->lblIndexPageTitle, f->txtIndexPageTitle, f->lblText,
                               f->cpkText, f->cpkBackground, f->urlBackground, f->lblColumns, f->sldColumns,
                               f->lblThumbnailSize, f->sldThumbnailSize, f->lblHomePageURL, f->txtHomePageURL};
  ASSERT_EQ(web.size(), 14);
  // isHidden tells whether the control itself was hidden, whatever the state of its parents.
  for (QWidget* w : web) EXPECT_TRUE(w->isHidden());
  f->mnuFavorites[1]->trigger();
  EXPECT_TRUE(f->chkCreateWebPages->isChecked());
  for (QWidget* w : web) EXPECT_FALSE(w->isHidden()) << w->metaObject()->className();
  EXPECT_EQ(Stored("Create Web Pages"), "1");
}

TEST_F(PublishFavorites, AddOverwriteAndCancelAsTheRenameWindowDoes) {
  frmPublish* f = Open();
  ASSERT_TRUE(f);
  Write(f, kChosen);
  Add(f, "Trip");
  ASSERT_EQ(sb.ui.inputRequests.size(), 1u);
  EXPECT_EQ(sb.ui.inputRequests[0].prompt, "Please enter favorite name.");
  EXPECT_EQ(sb.ui.inputRequests[0].title, "Lumora");
  // Another letter case: asked; Yes overwrites and the menu keeps one entry.
  f->sldGamma->SetValue(5);
  // Queued ahead of Add, which asks the overwrite question during the click.
  sb.ui.answers = {ui::Answer::Yes};
  Add(f, "TRIP");
  ASSERT_EQ(sb.ui.messages.size(), 1u);
  EXPECT_EQ(sb.ui.messages[0].text, "This name is already a favorite.\r\nDo you want to overwrite it?");
  EXPECT_EQ(sb.ui.messages[0].buttons, ui::Buttons::YesNo);
  // The entry keeps its first spelling although the status quotes the name as typed this time.
  EXPECT_EQ(MenuNames(f), QStringList{"Trip"});
  EXPECT_TRUE(modRegistry::GetString(kFavorites, "Trip", "?").startsWith("/pub/out/|_w|800|40|10|5|"));
  EXPECT_EQ(Status(f), "TRIP added to favorites  ");
  // No writes nothing and leaves the status.
  f->sldGamma->SetValue(10);
  sb.ui.answers = {ui::Answer::No};
  Add(f, "trip");
  EXPECT_TRUE(modRegistry::GetString(kFavorites, "Trip", "?").startsWith("/pub/out/|_w|800|40|10|5|"));
  EXPECT_EQ(Status(f), "TRIP added to favorites  ");
  // A name of blanks and a null string are treated alike, as a cancelled request.
  for (const QString& answer : {QString("   "), QString()}) {
    Add(f, answer);
    EXPECT_EQ(Status(f), "Add favorite cancelled  ");
  }
  Add(f, "Second");
  // The new name comes last: the menu follows the order of adding, not the alphabet.
  EXPECT_EQ(MenuNames(f), (QStringList{"Trip", "Second"}));
}

// The manager opened from the window (Ctrl+G and the toolbar): the window disabled while it is
// open, the rows of its favorites, then the window enabled and focused with its menu rewritten.
TEST_F(PublishFavorites, TheManagerOpensOverTheWindowFromTheMenuAndTheToolbar) {
  SetRegistry(kFavorites, "One", "/a/|_s|640|25|0|0|0||0|16777215|Background Image Not Defined|3|200|");
  SetRegistry(kFavorites, "Two", "/b/|_s|640|25|0|0|1||255|-2147483633|/bg.jpg|3|200|http://x/");
  frmPublish* f = Open();
  ASSERT_TRUE(f);
  ASSERT_TRUE(QTest::qWaitFor([f] { return f->FormActivated; }, testing_support::kPatienceMs));
  EXPECT_EQ(f->mnuManage->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
  // The second round works on what the first one left: "One" is removed through the menu's
  // manager, so the toolbar's manager finds "Two" alone.
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 0 ? "menu" : "toolbar");
    if (way == 0) f->mnuManage->trigger();
    else f->tolTop_ButtonClick(f->tolTop->Button(QStringLiteral("ManageFavorites")));
    frmFavoriteSettings* m = frmFavoriteSettings::Form();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->ToolWord(), "Publish");
    EXPECT_FALSE(f->isEnabled());
    EXPECT_FALSE(main.window.isEnabled()) << "the main window stays with the publish window";
    EXPECT_EQ(Status(f), "Favorite settings  ");
    grid::SGGrid* g = m->sggFavoriteSettings;
    // Two rows in the first round, one in the second.
    ASSERT_EQ(g->RowCount(), 2 - way);
    EXPECT_EQ(g->CellByKey(g->Rows().Item(1).Id(), "Name").Text(), way == 0 ? "One" : "Two");
    if (way == 0) {
      // The lowest byte of a colour is its red part, so the stored 255 is shown as 255, 0, 0.
      EXPECT_EQ(g->CellByKey(g->Rows().Item(2).Id(), "Text").Text(), "255, 0, 0");
      g->CellByKey(g->Rows().Item(1).Id(), "Remove").SetValue(true);
      // Answers the question that closing the manager with a ticked Remove box brings up.
      sb.ui.answers = {ui::Answer::Yes};
    }
    EXPECT_TRUE(frmFavoriteSettings::Unload());
    // Lets the closed manager really go before the next round opens another.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f->isEnabled());
    EXPECT_FALSE(main.window.isEnabled());
    EXPECT_EQ(Status(f), "Favorite settings exited  ");
    EXPECT_EQ(MenuNames(f), QStringList{"Two"});
    // The window system activates windows asynchronously, so this waits instead of checking once.
    EXPECT_TRUE(QTest::qWaitFor([f] { return f->isActiveWindow(); }, testing_support::kPatienceMs));
  }
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
}

}  // namespace
