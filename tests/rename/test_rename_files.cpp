// Rename File(s): the questions before a run, the renaming of the proposed rows on disk with
// their outcomes, a question per failure, never a file replaced, and the main window listing
// and selecting the files under their current names afterwards.
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTemporaryDir>

#include "platform/TmpfsMount.h"
#include "platform/ui/FileListBox.h"
#include "rename/RenameFixture.h"
#include "shell/EventStep.h"
#include "shell/modRegistry.h"
#include "support/DisguisedNames.h"
#include "support/GridWidths.h"

using namespace rename_testing;

namespace {

const QString kCrLf = "\r\n";

class RenameFilesTest : public RenameWindowTest {
 protected:
  // Files named by `names` (each with its own content), the window opened with the mask.
  frmRename* OpenWith(const QStringList& names, const QString& mask) {
    for (const QString& n : names) EXPECT_TRUE(testing_support::WriteFile(Dir() + n, Content(n))) << n.toStdString();
    modRegistry::SetRegistry("Rename", "Filename Mask", mask);
    return OpenRename();
  }
  static QByteArray Content(const QString& name) { return browser_testing::Jpeg(800) + name.toUtf8(); }
  // Runs Rename File(s) answering Yes to the one failure's question, doing `meanwhile` once
  // while the question is open.
  void RenameWithAQuestion(frmRename* r, const std::function<void()>& meanwhile) {
    bool done = false;
    s.ui.onMessage = [&](const ui::MessageRequest&) {
      if (!done) meanwhile();
      done = true;
    };
    s.ui.messages.clear();
    s.ui.answers = {ui::Answer::Yes};
    r->mnuRename_Click();
    s.ui.onMessage = {};
    EXPECT_EQ(s.ui.messages.size(), 1u);
  }
  QStringList OnDisk() const { return QDir(Dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name); }
  QStringList MainSelection() const {
    QStringList out;
    frmLumora* f = frmLumora::Form();
    for (int i = 0; i < f->lstFiles->ListCount(); ++i)
      if (f->lstFiles->Selected(i)) out << f->lstFiles->List(i);
    return out;
  }
};

TEST_F(RenameFilesTest, AConfirmedRunRenamesMarksTheRowsAndTheMainWindowSelectsTheNewNames) {
  frmRename* r = OpenWith({"a.jpg", "b.jpg", "c.jpg"}, "n<0>");
  ASSERT_NE(r, nullptr);
  s.ui.answers = {ui::Answer::OK};
  r->mnuRename_Click();
  ASSERT_EQ(s.ui.messages.size(), 1u);
  EXPECT_EQ(s.ui.messages[0].text, "Rename file(s)?");
  EXPECT_EQ(s.ui.messages[0].buttons, ui::Buttons::OKCancel);
  EXPECT_EQ(s.ui.messages[0].icon, ui::Icon::Question);
  EXPECT_EQ(OnDisk(), (QStringList{"n1.jpg", "n2.jpg", "n3.jpg"}));
  EXPECT_EQ(testing_support::ReadFile(Dir() + "n2.jpg"), Content("b.jpg"));
  EXPECT_EQ(Column(r->sggRename, "Files To Rename"), (QStringList{"n1.jpg", "n2.jpg", "n3.jpg"}));
  EXPECT_EQ(Column(r->sggRename, "Proposed Filenames"), (QStringList{"<Complete>", "<Complete>", "<Complete>"}));
  for (int row = 1; row <= 3; ++row) {
    EXPECT_EQ(Back(r->sggRename, row, "Proposed Filenames"), frmRename::Done);
    EXPECT_EQ(Back(r->sggRename, row, "Tags Missing Data"), frmRename::Neutral);
  }
  EXPECT_EQ(RenameStatus(r), "Rename complete  ");
  EXPECT_TRUE(r->Renamed());
  EXPECT_EQ(Listed(), (QStringList{"n1.jpg", "n2.jpg", "n3.jpg"}));
  EXPECT_EQ(MainSelection(), (QStringList{"n1.jpg", "n2.jpg", "n3.jpg"}));
  EXPECT_EQ(SelectedNames(), (QStringList{"n1.jpg", "n2.jpg", "n3.jpg"}));

  // A second run renames nothing and warns of the rows that are no names any more.
  s.ui.messages.clear();
  s.ui.answers = {ui::Answer::OK};
  r->mnuRename_Click();
  ASSERT_EQ(s.ui.messages.size(), 1u);
  EXPECT_EQ(s.ui.messages[0].text, "Rename file(s)?" + kCrLf + kCrLf + "Some proposed filename(s) are not valid." + kCrLf +
                                       "These files(s) will not be renamed!");
  EXPECT_EQ(s.ui.messages[0].icon, ui::Icon::Exclamation);
  EXPECT_EQ(OnDisk(), (QStringList{"n1.jpg", "n2.jpg", "n3.jpg"}));
  EXPECT_EQ(RenameStatus(r), "Rename cancelled  ");

  // Closing lists the folder again.
  ASSERT_TRUE(testing_support::WriteFile(Dir() + "z.jpg", Content("z.jpg")));
  frmRename::Unload();
  EXPECT_EQ(Listed(), (QStringList{"n1.jpg", "n2.jpg", "n3.jpg", "z.jpg"}));
  EXPECT_EQ(StatusText(), "Rename exited  ");
  EXPECT_TRUE(frmLumora::Form()->isEnabled());
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

struct QuestionCase {
  const char* label;
  bool confirm;
  QString mask;
  QStringList asked;  // the questions, in order
  ui::Answer answer;
  QStringList onDisk;
};
void PrintTo(const QuestionCase& c, std::ostream* os) { *os << c.label; }
class RenameQuestions : public RenameFilesTest, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(RenameQuestions, AskedByTheProposalsFlagsWhateverTheSetting) {
  const QuestionCase& c = GetParam();
  modRegistry::SetRegistry("General", "Confirm Rename", c.confirm);
  frmRename* r = OpenWith({"a.jpg", "b.jpg"}, c.mask);
  ASSERT_NE(r, nullptr);
  s.ui.answers = {c.answer};
  r->mnuRename_Click();
  QStringList asked;
  for (const auto& m : s.ui.messages) asked << m.text;
  EXPECT_EQ(asked, c.asked);
  EXPECT_EQ(OnDisk(), c.onDisk);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, RenameQuestions,
    ::testing::Values(
        QuestionCase{"clean_without_confirmation", false, "n<0>", {}, ui::Answer::OK, {"n1.jpg", "n2.jpg"}},
        QuestionCase{"confirmation_cancelled", true, "n<0>", {"Rename file(s)?"}, ui::Answer::Cancel, {"a.jpg", "b.jpg"}},
        QuestionCase{"invalid_rows_warned_without_confirmation", false, "a",
                     {"Rename file(s)?\r\n\r\nSome proposed filename(s) are not valid.\r\nThese files(s) will not be renamed!"},
                     ui::Answer::OK, {"a.jpg", "b.jpg"}},
        QuestionCase{"missing_data_warned", false, "<make>n<0>",
                     {"Rename file(s)?\r\n\r\nSome file(s) have tags that were not filled with data!"}, ui::Answer::OK,
                     {"n1.jpg", "n2.jpg"}}),
    [](const ::testing::TestParamInfo<QuestionCase>& info) { return std::string(info.param.label); });

TEST_F(RenameFilesTest, TheUpdateQuestionProposesAgainRenamesAsShownOrRenamesNothing) {
  struct Case {
    ui::Answer answer;
    QStringList onDisk;
    const char* status;
  };
  const Case cases[] = {
      {ui::Answer::Yes, {"m1.jpg", "m2.jpg"}, "Rename complete  "},
      {ui::Answer::No, {"n1.jpg", "n2.jpg"}, "Rename complete  "},
      {ui::Answer::Cancel, {"a.jpg", "b.jpg"}, "Rename cancelled  "},
  };
  for (const Case& c : cases) {
    for (const QString& f : OnDisk()) QFile::remove(Dir() + f);
    modRegistry::SetRegistry("General", "Confirm Rename", false);
    frmRename* r = OpenWith({"a.jpg", "b.jpg"}, "n<0>");
    ASSERT_NE(r, nullptr);
    r->txtMask->setPlainText("m<0>");
    s.ui.messages.clear();
    s.ui.answers = {c.answer};
    r->mnuRename_Click();
    ASSERT_FALSE(s.ui.messages.empty());
    EXPECT_EQ(s.ui.messages[0].text, "The settings have changed but not been previewed." + kCrLf +
                                         "The rename operation uses the proposed filename(s) list to rename." + kCrLf +
                                         "Do you want to update the list with the current settings before renaming?");
    EXPECT_EQ(s.ui.messages[0].buttons, ui::Buttons::YesNoCancel);
    EXPECT_EQ(OnDisk(), c.onDisk);
    EXPECT_EQ(RenameStatus(r), c.status);
    // The main window is listed again and selects every listed file, whatever the answer.
    EXPECT_EQ(Listed(), c.onDisk);
    EXPECT_EQ(MainSelection(), c.onDisk);
    frmRename::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(RenameFilesTest, AFailureAsksAndYesGoesOnWhileNoStopsAndTheTargetKeepsItsBytes) {
  for (const ui::Answer answer : {ui::Answer::Yes, ui::Answer::No}) {
    for (const QString& f : OnDisk()) QFile::remove(Dir() + f);
    modRegistry::SetRegistry("General", "Confirm Rename", false);
    frmRename* r = OpenWith({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}, "n<0>");
    ASSERT_NE(r, nullptr);
    // The name of row 3 is taken after the preview by a file the list does not show.
    ASSERT_TRUE(testing_support::WriteFile(Dir() + "n3.jpg", "taken"));
    s.ui.messages.clear();
    s.ui.answers = {answer};
    r->mnuRename_Click();
    ASSERT_EQ(s.ui.messages.size(), 1u);
    EXPECT_EQ(s.ui.messages[0].text, "Unable to rename c.jpg." + kCrLf + "File exists." + kCrLf + kCrLf + "Continue?");
    EXPECT_EQ(s.ui.messages[0].buttons, ui::Buttons::YesNo);
    EXPECT_EQ(testing_support::ReadFile(Dir() + "n3.jpg"), "taken");
    EXPECT_EQ(testing_support::ReadFile(Dir() + "c.jpg"), Content("c.jpg"));
    EXPECT_EQ(Back(r->sggRename, 3, "Proposed Filenames"), frmRename::Failed);
    if (answer == ui::Answer::Yes) {
      EXPECT_EQ(Column(r->sggRename, "Proposed Filenames"),
                (QStringList{"<Complete>", "<Complete>", "<Error>", "<Complete>", "<Complete>"}));
      EXPECT_EQ(OnDisk(), (QStringList{"c.jpg", "n1.jpg", "n2.jpg", "n3.jpg", "n4.jpg", "n5.jpg"}));
      EXPECT_EQ(RenameStatus(r), "Rename failed: c.jpg  ");
      EXPECT_TRUE(r->RenameTheFiles() == false) << "a second run has nothing to rename";
    } else {
      EXPECT_EQ(Column(r->sggRename, "Proposed Filenames"), (QStringList{"<Complete>", "<Complete>", "<Error>", "n4.jpg", "n5.jpg"}));
      EXPECT_EQ(OnDisk(), (QStringList{"c.jpg", "d.jpg", "e.jpg", "n1.jpg", "n2.jpg", "n3.jpg"}));
      EXPECT_EQ(RenameStatus(r), "Rename cancelled  ");
    }
    EXPECT_EQ(frmProgress::Form(), nullptr);
    EXPECT_TRUE(r->isEnabled());
    frmRename::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Failures a rename meets on disk: each row fails with the question naming the system's reason,
// and the file stays as it was.
TEST_F(RenameFilesTest, FailuresOnDiskAreAskedWithTheirReason) {
  struct Case {
    const char* label;
    QString make;  // EXIF make of the file, for the mask "<make>"
    std::function<void(const QString& dir)> afterPreview;
    QString reason;
    bool needsNonRoot;
  };
  const Case cases[] = {
      {"gone", "gone", [](const QString& d) { QFile::remove(d + "x.jpg"); }, "No such file or directory.", false},
      {"refused_character", "a?b", {}, "Bad file name or number.", false},
      {"unwritable_folder", "locked", [](const QString& d) { ::chmod(QFile::encodeName(d).constData(), 0500); },
       "Permission denied.", true},
  };
  for (const Case& c : cases) {
    if (c.needsNonRoot && ::geteuid() == 0) continue;  // root passes permission checks
    for (const QString& f : OnDisk()) QFile::remove(Dir() + f);
    modRegistry::SetRegistry("General", "Confirm Rename", false);
    WritePhoto("x.jpg", "2020:01:02 03:04:05", c.make);
    modRegistry::SetRegistry("Rename", "Filename Mask", "<make>");
    frmRename* r = OpenRename();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(CellText(r->sggRename, 1, "Proposed Filenames"), c.make + ".jpg") << c.label;
    if (c.afterPreview) c.afterPreview(Dir());
    s.ui.messages.clear();
    s.ui.answers = {ui::Answer::Yes};
    EXPECT_FALSE(r->RenameTheFiles()) << c.label;
    ::chmod(QFile::encodeName(Dir()).constData(), 0700);
    ASSERT_EQ(s.ui.messages.size(), 1u) << c.label;
    EXPECT_EQ(s.ui.messages[0].text, "Unable to rename x.jpg." + kCrLf + c.reason + kCrLf + kCrLf + "Continue?") << c.label;
    EXPECT_EQ(CellText(r->sggRename, 1, "Proposed Filenames"), "<Error>") << c.label;
    EXPECT_FALSE(QFile::exists(Dir() + c.make + ".jpg")) << c.label;
    frmRename::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(RenameFilesTest, AProposalOf255BytesIsRenamed) {
  modRegistry::SetRegistry("General", "Confirm Rename", false);
  const QString longName = QString(251, 'L');
  frmRename* r = OpenWith({"a.jpg"}, longName);
  ASSERT_NE(r, nullptr);
  r->mnuRename_Click();
  EXPECT_EQ(OnDisk(), QStringList{longName + ".jpg"});
  EXPECT_EQ(RenameStatus(r), "Rename complete  ");
}

TEST_F(RenameFilesTest, AReadOnlyFileOnAReadOnlyMountAsksTheReadOnlyQuestion) {
  TmpfsMount volume;
  REQUIRE_TMPFS(volume);
  const QString dir = volume.Path() + "/";
  for (const char* n : {"a.jpg", "b.jpg"}) ASSERT_TRUE(testing_support::WriteFile(dir + n, Content(n)));
  ASSERT_EQ(::chmod(QFile::encodeName(dir + "a.jpg").constData(), 0444), 0);
  ASSERT_EQ(::mount(nullptr, QFile::encodeName(volume.Path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  modRegistry::SetRegistry("General", "Confirm Rename", false);
  modRegistry::SetRegistry("Rename", "Filename Mask", "n<0>");
  frmLumora* f = Window();
  CurrentDirectory = dir;
  f->show();
  modViews::RefreshDirectory(true, false);
  f->mnuSelectAll_Click();
  f->mnuRename_Click();
  frmRename* r = frmRename::Form();
  ASSERT_NE(r, nullptr);
  s.ui.answers = {ui::Answer::No};
  r->mnuRename_Click();
  ASSERT_FALSE(s.ui.messages.empty());
  EXPECT_EQ(s.ui.messages[0].text,
            "Unable to rename a.jpg." + kCrLf + "Not able to clear Read-Only attribute." + kCrLf + kCrLf + "Continue?");
  EXPECT_EQ(s.ui.messages[0].buttons, ui::Buttons::YesNo);
  EXPECT_EQ(Column(r->sggRename, "Proposed Filenames"), (QStringList{"<Error>", "n2.jpg"}));
  EXPECT_EQ(RenameStatus(r), "Rename cancelled  ");
  frmRename::Unload();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  CloseMain();
}

// The run keeps to the folder whose files the list shows: moved away while a question is open,
// with another folder put in its place holding files of the same names, the rest of the run
// renames the listed files in the moved folder and leaves the newcomers alone.
TEST_F(RenameFilesTest, AFolderReplacedDuringTheRunIsNotFollowed) {
  modRegistry::SetRegistry("General", "Confirm Rename", false);
  frmRename* r = OpenWith({"a.jpg", "b.jpg", "c.jpg"}, "n<0>");
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(testing_support::WriteFile(Dir() + "n1.jpg", "taken"));
  QTemporaryDir elsewhere;
  const QString moved = elsewhere.path() + "/moved/";
  bool replaced = false;
  RenameWithAQuestion(r, [&] {
    replaced = ::rename(QFile::encodeName(Dir()).constData(), QFile::encodeName(moved).constData()) == 0 &&
               QDir().mkpath(Dir()) && testing_support::WriteFile(Dir() + "b.jpg", "newcomer b") &&
               testing_support::WriteFile(Dir() + "c.jpg", "newcomer c");
  });
  ASSERT_TRUE(replaced);
  ASSERT_FALSE(s.ui.messages.empty());
  EXPECT_EQ(s.ui.messages[0].text, "Unable to rename a.jpg." + kCrLf + "File exists." + kCrLf + kCrLf + "Continue?");
  EXPECT_EQ(QDir(moved).entryList(QDir::Files, QDir::Name), (QStringList{"a.jpg", "n1.jpg", "n2.jpg", "n3.jpg"}));
  EXPECT_EQ(testing_support::ReadFile(moved + "n2.jpg"), Content("b.jpg"));
  EXPECT_EQ(testing_support::ReadFile(moved + "n3.jpg"), Content("c.jpg"));
  EXPECT_EQ(OnDisk(), (QStringList{"b.jpg", "c.jpg"}));
  EXPECT_EQ(testing_support::ReadFile(Dir() + "b.jpg"), "newcomer b");
  EXPECT_EQ(Column(r->sggRename, "Files To Rename"), (QStringList{"a.jpg", "n2.jpg", "n3.jpg"}));
  EXPECT_EQ(Column(r->sggRename, "Proposed Filenames"), (QStringList{"<Error>", "<Complete>", "<Complete>"}));
  EXPECT_EQ(RenameStatus(r), "Rename failed: a.jpg  ");
}

// The main window's list after a run is the folder as a full listing gives it, whatever another
// program did to the folder during the run (here while a failure's question is open: the name
// of row 3 is a folder), and selects the run's files under their names now, the files it
// selected before, and nothing else but a newcomer under a name that was selected.
struct OutsideCase {
  const char* label;
  int sortOrder;
  std::function<void(const QString& dir)> meanwhile;
  QStringList selected;  // in list order
};
void PrintTo(const OutsideCase& c, std::ostream* os) { *os << c.label; }
class RenameBesideAnotherProgram : public RenameFilesTest, public ::testing::WithParamInterface<OutsideCase> {};

TEST_P(RenameBesideAnotherProgram, TheListIsTheFolderAsAFullListingGivesIt) {
  const OutsideCase& c = GetParam();
  modRegistry::SetRegistry("General", "Confirm Rename", false);
  modRegistry::SetRegistry("General", "Sort Order", c.sortOrder);
  frmRename* r = OpenWith({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}, "n<0>");
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(QDir().mkdir(Dir() + "n3.jpg"));
  RenameWithAQuestion(r, [&] { c.meanwhile(Dir()); });
  ASSERT_FALSE(s.ui.messages.empty());
  EXPECT_EQ(s.ui.messages[0].text, "Unable to rename c.jpg." + kCrLf + "File exists." + kCrLf + kCrLf + "Continue?");
  ui::FileListBox fresh;
  fresh.SetPath(Dir());
  fresh.Refresh();
  QStringList full;
  for (int i = 0; i < fresh.ListCount(); ++i) full << fresh.List(i);
  if (c.sortOrder == 1) std::reverse(full.begin(), full.end());
  EXPECT_EQ(Listed(), full);
  EXPECT_EQ(MainSelection(), c.selected);
  EXPECT_EQ(SelectedNames(), c.selected);
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RenameBesideAnotherProgram,
    ::testing::Values(
        OutsideCase{"nothing", 0, [](const QString&) {}, {"c.jpg", "n1.jpg", "n2.jpg", "n4.jpg", "n5.jpg"}},
        OutsideCase{"nothing_in_descending_order", 1, [](const QString&) {},
                    {"n5.jpg", "n4.jpg", "n2.jpg", "n1.jpg", "c.jpg"}},
        OutsideCase{"another_kind_of_file_added", 0,
                    [](const QString& d) { testing_support::WriteFile(d + "notes.txt", "x"); },
                    {"c.jpg", "n1.jpg", "n2.jpg", "n4.jpg", "n5.jpg"}},
        OutsideCase{"a_hidden_picture_added", 0,
                    [](const QString& d) { testing_support::WriteFile(d + ".m.jpg", "x"); },
                    {"c.jpg", "n1.jpg", "n2.jpg", "n4.jpg", "n5.jpg"}},
        OutsideCase{"a_picture_added", 0, [](const QString& d) { testing_support::WriteFile(d + "m.jpg", "x"); },
                    {"c.jpg", "n1.jpg", "n2.jpg", "n4.jpg", "n5.jpg"}},
        OutsideCase{"a_picture_added_in_descending_order", 1,
                    [](const QString& d) { testing_support::WriteFile(d + "m.jpg", "x"); },
                    {"n5.jpg", "n4.jpg", "n2.jpg", "n1.jpg", "c.jpg"}},
        OutsideCase{"a_picture_added_under_a_name_renamed_away", 0,
                    [](const QString& d) { testing_support::WriteFile(d + "a.jpg", "x"); },
                    {"a.jpg", "c.jpg", "n1.jpg", "n2.jpg", "n4.jpg", "n5.jpg"}},
        OutsideCase{"a_renamed_picture_removed", 0, [](const QString& d) { QFile::remove(d + "n1.jpg"); },
                    {"c.jpg", "n2.jpg", "n4.jpg", "n5.jpg"}},
        OutsideCase{"a_renamed_picture_renamed_again", 0,
                    [](const QString& d) { QFile::rename(d + "n2.jpg", d + "z.jpg"); },
                    {"c.jpg", "n1.jpg", "n4.jpg", "n5.jpg"}}),
    [](const ::testing::TestParamInfo<OutsideCase>& info) { return std::string(info.param.label); });

// Of a list where only some files are selected, the renamed files are selected under their new
// names and the others stay as they were, in either order of the list.
TEST_F(RenameFilesTest, OnlyTheRenamedFilesAreSelectedAfterwardsInEitherOrder) {
  modRegistry::SetRegistry("General", "Confirm Rename", false);
  modRegistry::SetRegistry("Rename", "Filename Mask", "n<0>");
  struct Case {
    int sortOrder;
    std::vector<int> rows;  // the entries selected
    QStringList listed, selected;
  };
  const Case cases[] = {{0, {1, 3}, {"a.jpg", "c.jpg", "e.jpg", "n1.jpg", "n2.jpg"}, {"n1.jpg", "n2.jpg"}},
                        {1, {1, 3}, {"n2.jpg", "n1.jpg", "e.jpg", "c.jpg", "a.jpg"}, {"n2.jpg", "n1.jpg"}},
                        {1, {0, 1}, {"n2.jpg", "n1.jpg", "c.jpg", "b.jpg", "a.jpg"}, {"n2.jpg", "n1.jpg"}}};
  for (const Case& c : cases) {
    for (const QString& n : OnDisk()) QFile::remove(Dir() + n);
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"})
      ASSERT_TRUE(testing_support::WriteFile(Dir() + n, Content(n)));
    modRegistry::SetRegistry("General", "Sort Order", c.sortOrder);
    frmLumora* f = Open();
    Select({});
    for (int row : c.rows) f->lstFiles->SetSelected(row, true);
    modViews::UpdateSelected();
    f->mnuRename_Click();
    frmRename* r = frmRename::Form();
    ASSERT_NE(r, nullptr);
    r->Form_Activate();
    ASSERT_EQ(r->sggRename->RowCount(), 2);
    r->mnuRename_Click();
    EXPECT_EQ(Listed(), c.listed) << c.sortOrder;
    EXPECT_EQ(MainSelection(), c.selected) << c.sortOrder;
    EXPECT_EQ(SelectedNames(), c.selected) << c.sortOrder;
    frmRename::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A read-only file gets its owner's write bit back just before its rename, whether it was so from
// the start or became so while a failure's question was open (a look at it made before the
// question is not trusted after it); writable files keep their mode.
TEST_F(RenameFilesTest, ReadOnlyFilesAreMadeWritableAtTheirTurnEvenWhenTheyBecameSoDuringAQuestion) {
  modRegistry::SetRegistry("General", "Confirm Rename", false);
  frmRename* r = OpenWith({"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, "n<0>");
  ASSERT_NE(r, nullptr);
  auto modeOf = [&](const QString& name) {
    struct stat st {};
    return ::stat(QFile::encodeName(Dir() + name).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(0);
  };
  ASSERT_EQ(::chmod(QFile::encodeName(Dir() + "b.jpg").constData(), 0444), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(Dir() + "d.jpg").constData(), 0640), 0);
  ASSERT_TRUE(testing_support::WriteFile(Dir() + "n1.jpg", "taken"));
  bool changed = false;
  RenameWithAQuestion(r, [&] { changed = ::chmod(QFile::encodeName(Dir() + "c.jpg").constData(), 0440) == 0; });
  ASSERT_TRUE(changed);
  EXPECT_EQ(OnDisk(), (QStringList{"a.jpg", "n1.jpg", "n2.jpg", "n3.jpg", "n4.jpg"}));
  EXPECT_EQ(modeOf("n2.jpg"), mode_t(0644));
  EXPECT_EQ(modeOf("n3.jpg"), mode_t(0640));
  EXPECT_EQ(modeOf("n4.jpg"), mode_t(0640));
  EXPECT_EQ(testing_support::ReadFile(Dir() + "n3.jpg"), Content("c.jpg"));
}

// The cells a run writes are told to the grid a stretch at a time; the colours and the column
// widths it ends with are those of the rows as written: every cell measured afresh, the longest
// name now in the files' column and the proposals' column down to its outcomes. Steps come at
// every tenth row (the clock moves at every look), and one row fails on the way.
TEST_F(RenameFilesTest, AfterALongRunTheCellsAndColumnWidthsAreThoseOfTheRowsAsWritten) {
  modRegistry::SetRegistry("General", "Confirm Rename", false);
  const int files = 45;
  for (int i = 1; i <= files; ++i)
    WritePhoto(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0')), "2021:06:01 10:00:00",
               i == 23 ? QString(40, 'M') : QStringLiteral("m%1").arg(i));
  modRegistry::SetRegistry("Rename", "Filename Mask", "<make>");
  frmRename* r = OpenRename();
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->sggRename->RowCount(), files);
  ASSERT_TRUE(testing_support::WriteFile(Dir() + "m31.jpg", "taken"));
  const int proposed = Pos(r->sggRename, "Proposed Filenames"), names = Pos(r->sggRename, "Files To Rename");
  const int proposedBefore = testing_support::ShownWidth(r->sggRename, proposed);
  qint64 now = 0;
  EventStep::SetClockForTesting([&now] { return now += 40; });
  s.ui.messages.clear();
  s.ui.answers = {ui::Answer::Yes};
  r->mnuRename_Click();
  EventStep::SetClockForTesting({});
  ASSERT_EQ(s.ui.messages.size(), 1u);
  for (int row = 1; row <= files; ++row) {
    const bool fails = row == 31;
    EXPECT_EQ(CellText(r->sggRename, row, "Proposed Filenames"), fails ? "<Error>" : "<Complete>") << row;
    EXPECT_EQ(Back(r->sggRename, row, "Proposed Filenames"), fails ? frmRename::Failed : frmRename::Done) << row;
    EXPECT_EQ(Back(r->sggRename, row, "Tags Missing Data"), frmRename::Neutral) << row;
  }
  EXPECT_EQ(CellText(r->sggRename, 23, "Files To Rename"), QString(40, 'M') + ".jpg");
  for (int c = 0; c < r->sggRename->ColumnCount(); ++c)
    EXPECT_EQ(testing_support::ShownWidth(r->sggRename, c), testing_support::FreshFittingWidth(r->sggRename, c))
        << "column " << c;
  EXPECT_LT(testing_support::ShownWidth(r->sggRename, proposed), proposedBefore);
  EXPECT_GE(testing_support::ShownWidth(r->sggRename, names), proposedBefore);
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

// A name that would turn its line round or write a line of its own shows escaped in the grid,
// in the question of its failure and in the status line.
class DisguisedNameRenameTest : public RenameFilesTest,
                                public testing::WithParamInterface<testing_support::DisguisedName> {};

TEST_P(DisguisedNameRenameTest, TheGridTheRenameErrorAndTheStatusShowTheNameEscaped) {
  const testing_support::DisguisedName& n = GetParam();
  modRegistry::SetRegistry("General", "Confirm Rename", false);
  frmRename* r = OpenWith({n.name}, "n<0>");
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(Column(r->sggRename, "Files To Rename"), QStringList{n.name});
  const QTableView* view = r->sggRename->findChild<QTableView*>();
  ASSERT_NE(view, nullptr);
  QStringList cells;
  for (int c = 0; c < view->model()->columnCount(); ++c) cells << view->model()->index(0, c).data().toString();
  EXPECT_TRUE(cells.contains(n.shown)) << cells.join("|").toStdString();
  EXPECT_FALSE(cells.join("|").contains(n.name)) << cells.join("|").toStdString();
  // The proposed name is taken after the preview.
  ASSERT_TRUE(testing_support::WriteFile(Dir() + "n1.jpg", "taken"));
  s.ui.messages.clear();
  s.ui.answers = {ui::Answer::Yes};
  r->mnuRename_Click();
  ASSERT_EQ(s.ui.messages.size(), 1u);
  EXPECT_EQ(s.ui.messages[0].text, "Unable to rename " + n.shown + "." + kCrLf + "File exists." + kCrLf + kCrLf + "Continue?");
  EXPECT_EQ(RenameStatus(r), "Rename failed: " + n.shown + "  ");
}

INSTANTIATE_TEST_SUITE_P(Names, DisguisedNameRenameTest, testing::ValuesIn(testing_support::DisguisedNames()),
                         testing_support::DisguisedNameLabel);

}  // namespace
