// The rename window: opening over the main window's selection, its settings stored as they change,
// the input rules of its two boxes, the proposal with its statuses, colours, progress and cancel,
// the link cells of its two grids, and what it must never do to the files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTimer>

#include "platform/grid/GridModel.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/Twips.h"
#include "platform/imaging/ImageView.h"
#include "platform/ui/Owner.h"
#include "rename/RenameFixture.h"
#include "shell/EventStep.h"
#include "support/BarWatch.h"
#include "support/GridWidths.h"
#include "shell/modRegistry.h"
#include "shell/modViewsListGrids.h"
#include "viewedit/frmQuickView.h"

using namespace rename_testing;
using testing_support::LocalTime;
using testing_support::SetModified;

namespace {

// Each test writes its photos and stored settings first and then opens the window through the
// fixture, because the opening already reads them and makes a first proposal. Later proposals come
// from Preview, from Enter in the mask box or from a favorite; changing the mask alone only stores
// it. Keys are sent to the boxes, while hovers and clicks on the grids are passed straight to the
// window's handlers. Messages, beeps and error reports gather in the fixture's s, where the tests
// count them.
TEST_F(RenameWindowTest, OpensOverTheSelectionAndShowsTheFirstProposal) {
  WritePhoto("b.jpg", "2024:02:29 23:59:59");
  WritePhoto("a.jpg", "2003:05:03 14:07:09");
  WritePhoto("c.jpg", QString());
  frmRename* r = OpenRename();
  ASSERT_NE(r, nullptr);
  frmLumora* main = frmLumora::Form();
  EXPECT_FALSE(main->isEnabled());
  EXPECT_EQ(StatusText(), "Rename mode  ");
  EXPECT_EQ(r->windowTitle(), "Lumora - Rename");
  EXPECT_EQ(r->sggRename->GridCaption(), CurrentDirectory);
  EXPECT_EQ(r->sggTagGuide->GridCaption(), "Tag Guide");
  EXPECT_EQ(r->sggTagGuide->RowCount(), 53);
  EXPECT_EQ(Column(r->sggRename, "Files To Rename"), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
  // Rows and counter follow the name order, not the order of writing. 14:07 becomes 0207P and
  // 23:59 becomes 1159P. For c.jpg each date tag expands to nothing, so only the mask's own "--__"
  // and the counter 003 are left.
  EXPECT_EQ(Column(r->sggRename, "Proposed Filenames"),
            (QStringList{"2003-05-03_0207P_001.jpg", "2024-02-29_1159P_002.jpg", "--__003.jpg"}));
  // The tags stand in the order in which they are expanded, not in that of the mask, which begins
  // with <yyyy>.
  EXPECT_EQ(CellText(r->sggRename, 3, "Tags Missing Data"), "<dd>, <mm>, <yyyy>, <hh12>, <nn>, <AP>");
  EXPECT_EQ(r->staStatus->Panel("TotalFiles")->Text(), "3 file(s)  ");
  EXPECT_EQ(RenameStatus(r), "Proposed filename(s) complete  ");
  EXPECT_FALSE(r->SettingsChanged()) << "the first proposal clears the flag the loaded values set";
  EXPECT_TRUE(r->MissingData());
  EXPECT_FALSE(r->InvalidRows());
  // The first opening writes the defaults of the two texts; the switch only when it is ticked.
  EXPECT_EQ(modRegistry::GetString("Rename", "Filename Mask", "?"), "<yyyy>-<mm>-<dd>_<hh12><nn><AP>_<000>");
  EXPECT_EQ(modRegistry::GetString("Rename", "Start Index", "?"), "1");
  // The "?" is the default handed in, so getting it back means that nothing is stored under the
  // key.
  EXPECT_EQ(modRegistry::GetString("Rename", "Use Modified Date", "?"), "?");
  // An ASSERT, because the lookups by position below need all six buttons.
  ASSERT_TRUE(r->tolTop->Count() == 6);
  EXPECT_EQ(r->tolTop->Button(2)->Key(), "ManageFavorites");
  EXPECT_EQ(r->tolTop->Button(4)->Key(), "Rename");
  EXPECT_EQ(r->tolTop->Button(6)->Key(), "Exit");
  EXPECT_EQ(r->mnuRename->shortcut(), QKeySequence("Ctrl+N"));
  EXPECT_EQ(r->mnuExit->shortcut(), QKeySequence("F12"));

  r->mnuExit_Click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frmRename::Form(), nullptr);
  EXPECT_TRUE(main->isEnabled());
  EXPECT_EQ(StatusText(), "Rename exited  ");
  EXPECT_EQ(modRegistry::GetString("Rename", "Window State", "?"), "0");
  // The place depends on the screen, so the test asks only whether something was stored.
  EXPECT_NE(modRegistry::GetString("Rename", "Left", "?"), "?");
  EXPECT_NE(modRegistry::GetString("Rename", "Top", "?"), "?");
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

TEST_F(RenameWindowTest, StoredSettingsComeBackAndAPlaceOffTheScreenMovesToTheCorner) {
  WritePhoto("a.jpg", "2003:05:03 14:07:09");
  modRegistry::SetRegistry("Rename", "Filename Mask", "x<0>");
  // The box keeps the text with its zeros, while the counter takes its value: with the mask x<0>
  // the first name is x99.jpg, not x0099.jpg.
  modRegistry::SetRegistry("Rename", "Start Index", "0099");
  modRegistry::SetRegistry("Rename", "Use Modified Date", 1);
  // Far to the right of any screen. Only the place is given up for the corner; the stored width
  // and height still hold.
  modRegistry::SetRegistry("Rename", "Left", 10000000);
  modRegistry::SetRegistry("Rename", "Width", 12000);
  modRegistry::SetRegistry("Rename", "Height", 9000);
  frmRename* r = OpenRename();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->txtMask->toPlainText(), "x<0>");
  EXPECT_EQ(r->txtStartIndex->text(), "0099");
  EXPECT_EQ(r->chkUseModifiedDate->checkState(), Qt::Checked);
  EXPECT_EQ(r->frameGeometry().topLeft(), QPoint(0, 0));
  EXPECT_EQ(r->frameGeometry().size(), ui::TwipsRect(0, 0, 12000, 9000).size());
  EXPECT_EQ(CellText(r->sggRename, 1, "Proposed Filenames"), "x99.jpg");
}

TEST_F(RenameWindowTest, TheMaskRefusesTwelveCharactersWithAMessageAndTheCounterOnlyDigits) {
  WritePhoto("a.jpg", "2003:05:03 14:07:09");
  frmRename* r = OpenRename();
  ASSERT_NE(r, nullptr);
  r->txtMask->setPlainText("m");
  r->txtMask->moveCursor(QTextCursor::End);
  // Twelve characters, each tried on the same one-letter mask. The messages are cleared before
  // each key, so a count of 1 belongs to that key alone.
  for (QChar c : QString("\"'*+,/:?[\\]|")) {
    s.ui.messages.clear();
    Type(r->txtMask, c);
    EXPECT_EQ(r->txtMask->toPlainText(), "m") << QString(c).toStdString();
    ASSERT_EQ(s.ui.messages.size(), 1u) << QString(c).toStdString();
    EXPECT_EQ(s.ui.messages[0].text, QString("The ") + c + " character is not allowed.");
    EXPECT_EQ(s.ui.messages[0].icon, ui::Icon::Information);
    EXPECT_EQ(s.ui.messages[0].buttons, ui::Buttons::OK);
  }
  s.ui.messages.clear();
  // The angle brackets must pass without a message, since the tags are written with them.
  for (QChar c : QString("<>.a_ ")) Type(r->txtMask, c);
  EXPECT_EQ(r->txtMask->toPlainText(), "m<>.a_ ");
  EXPECT_TRUE(s.ui.messages.empty());
  EXPECT_EQ(modRegistry::GetString("Rename", "Filename Mask", "?"), "m<>.a_ ") << "stored on every change";
  EXPECT_TRUE(r->SettingsChanged());
  // Pasted text is not filtered; the proposal's own check keeps the names safe.
  r->txtMask->insertPlainText("/");
  EXPECT_EQ(r->txtMask->toPlainText(), "m<>.a_ /");

  r->txtStartIndex->setText("");
  // The beeps are counted from here, so earlier ones do not matter: five refused keys, the last of
  // them a space, must add exactly five.
  const int beeps = s.ui.beeps;
  for (QChar c : QString("a-.+ ")) Type(r->txtStartIndex, c);
  EXPECT_EQ(r->txtStartIndex->text(), "");
  EXPECT_EQ(s.ui.beeps, beeps + 5);
  // Seven digits are typed and six stay. The Backspace after them shows that a full box still
  // takes editing keys.
  QTest::keyClicks(r->txtStartIndex, "1234567");
  EXPECT_EQ(r->txtStartIndex->text(), "123456") << "no seventh digit";
  QTest::keyClick(r->txtStartIndex, Qt::Key_Backspace);
  EXPECT_EQ(r->txtStartIndex->text(), "12345");
  const int beepsBeforeTab = s.ui.beeps;
  r->txtStartIndex->setFocus();
  QTest::keyClick(r->txtStartIndex, Qt::Key_Tab);
  EXPECT_EQ(s.ui.beeps, beepsBeforeTab) << "Tab moves on; it is no refused character";
  EXPECT_EQ(r->txtStartIndex->text(), "12345");
  EXPECT_EQ(modRegistry::GetString("Rename", "Start Index", "?"), "12345");
  r->chkUseModifiedDate->click();
  EXPECT_EQ(modRegistry::GetString("Rename", "Use Modified Date", "?"), "1");
}

// Each case: files on disk with an EXIF make (or none), a mask, the proposals and colours.
struct StatusCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* label;
  QStringList files;  // "name" or "name=make"
  QString mask;
  // One entry per row in the grid's order, which is by file name and not by the order in files.
  QStringList proposals;
  std::vector<uint32_t> colours;
};
// GoogleTest finds this by the type's namespace and prints the label for a failed case instead of
// the bytes of the struct, so it has to stay in the same namespace as StatusCase.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.label; }

// RenameWindowTest is already a test fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ProposalStatuses : public RenameWindowTest, public ::testing::WithParamInterface<StatusCase> {};

// In the cases below a row without a usable name gets Y while some other row has one, and R when
// no row has.
constexpr uint32_t Y = frmRename::NeedsAttention, N = frmRename::Neutral, R = frmRename::Failed;

TEST_P(ProposalStatuses, RowsGetTheirStatusAndColour) {
  const StatusCase& c = GetParam();
  for (const QString& f : c.files) {
    const QStringList parts = f.split('=');
    // value(1) gives an empty string for an entry without "=", where parts[1] would be out of
    // range.
    WritePhoto(parts[0], "2020:01:02 03:04:05", parts.value(1));
  }
  modRegistry::SetRegistry("Rename", "Filename Mask", c.mask);
  frmRename* r = OpenRename();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Column(r->sggRename, "Proposed Filenames"), c.proposals);
  std::vector<uint32_t> colours;
  for (int row = 1; row <= r->sggRename->RowCount(); ++row) colours.push_back(Back(r->sggRename, row, "Proposed Filenames"));
  EXPECT_EQ(colours, c.colours);
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

// A refused row still uses up its number: IMG_1.JPG keeps its name with 1, and z.jpg gets
// img_2.jpg. A listed file's name counts as taken even when that file would be renamed itself, so
// a.jpg cannot become n1.jpg although n1.jpg would become n2.jpg. Among equal proposals the first
// row keeps the name and the later ones are duplicates.
INSTANTIATE_TEST_SUITE_P(
    Window, ProposalStatuses,
    ::testing::Values(
        StatusCase{"names", {"a.jpg", "b.jpg"}, "n<0>", {"n1.jpg", "n2.jpg"}, {N, N}},
        StatusCase{"no_change_in_another_case", {"IMG_1.JPG", "z.jpg"}, "img_<0>", {"<No Change>", "img_2.jpg"}, {Y, N}},
        StatusCase{"exists_though_listed_for_renaming", {"a.jpg", "n1.jpg"}, "n<0>", {"<Exists>", "n2.jpg"}, {Y, N}},
        StatusCase{"exists", {"a.jpg", "b.jpg"}, "B", {"<Exists>", "<No Change>"}, {R, R}},
        StatusCase{"fixed_text_duplicates", {"a.jpg", "b.jpg", "c.jpg"}, "fixed", {"fixed.jpg", "<Duplicate>", "<Duplicate>"}, {N, Y, Y}},
        StatusCase{"invalid_when_no_row_is_valid", {"a.jpg", "b.jpg"}, "<d><d>", {"<Invalid>", "<Invalid>"}, {R, R}},
        StatusCase{"unsafe_exif_text", {"a.jpg=x/y", "b.jpg=.hidden", "c.jpg=Canon"}, "<make>", {"<Invalid>", "<Invalid>", "Canon.jpg"}, {Y, Y, N}}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.label); });

TEST_F(RenameWindowTest, NamesDifferingOnlyInCaseFollowTheFirstListedMatch) {
  WritePhoto("A.jpg", "2020:01:02 03:04:05");
  WritePhoto("a.jpg", "2020:01:02 03:04:05");
  WritePhoto("x.jpg", "2020:01:02 03:04:05");
  modRegistry::SetRegistry("Rename", "Filename Mask", "a");
  frmRename* r = OpenRename();
  ASSERT_NE(r, nullptr);
  // Every row whose proposal names a listed file in any case: "<No Change>" for the row whose own
  // name it is (in any case), "<Exists>" for the others.
  const QStringList files = Column(r->sggRename, "Files To Rename");
  // The expected status is worked out from the file name in each row, so the test does not depend
  // on whether A.jpg or a.jpg is listed first.
  const QStringList proposals = Column(r->sggRename, "Proposed Filenames");
  // Three rows need a file system that tells A.jpg from a.jpg. The ASSERT also keeps the indexes
  // of the loop in range.
  ASSERT_EQ(files.size(), 3);
  for (int i = 0; i < 3; ++i) {
    const QString expected = files[i].compare("a.jpg", Qt::CaseInsensitive) == 0 ? "<No Change>" : "<Exists>";
    EXPECT_EQ(proposals[i], expected) << files[i].toStdString();
  }
}

TEST_F(RenameWindowTest, MissingTagsInExpansionOrderAndUnsetCameraDatesCountAsNoDate) {
  WritePhoto("a.jpg", "0000:00:00 00:00:00");
  WritePhoto("b.jpg", "    :  :     :  :  ");
  // These times must not show in the first proposal, because the box for the modified date is not
  // ticked yet; they serve the second one below.
  SetModified(Dir() + "a.jpg", LocalTime(2021, 7, 8, 9, 10, 11));
  SetModified(Dir() + "b.jpg", LocalTime(2022, 1, 2, 13, 0, 0));
  modRegistry::SetRegistry("Rename", "Filename Mask", "<make><tza1><yyyy>-<mm>");
  frmRename* r = OpenRename();
  ASSERT_NE(r, nullptr);
  // With the make, year and month all empty only the "-" of the mask remains. It is the same for
  // both files, so the second is a duplicate. <tza1> gives no text of its own and is not listed as
  // missing.
  EXPECT_EQ(Column(r->sggRename, "Proposed Filenames"), (QStringList{"-.jpg", "<Duplicate>"}));
  EXPECT_EQ(CellText(r->sggRename, 1, "Tags Missing Data"), "<mm>, <yyyy>, <make>");
  EXPECT_EQ(Back(r->sggRename, 1, "Tags Missing Data"), Y);
  EXPECT_TRUE(s.errors.reports.isEmpty()) << "an unset camera clock is no error per file";

  r->chkUseModifiedDate->setCheckState(Qt::Checked);
  r->txtMask->setPlainText("<yyyy>-<mm>-<dd> <hh24><tza1>");
  r->cmdPreview_Click();
  // <tza1> moves the time on by one hour: 09:10 gives 10 and 13:00 gives 14.
  EXPECT_EQ(Column(r->sggRename, "Proposed Filenames"), (QStringList{"2021-07-08 10.jpg", "2022-01-02 14.jpg"}));
  EXPECT_EQ(Column(r->sggRename, "Tags Missing Data"), (QStringList{"", ""}));
  EXPECT_EQ(Back(r->sggRename, 1, "Tags Missing Data"), N);
  EXPECT_FALSE(r->MissingData());
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

// The proposal reads only the record's date for a mask that names no other EXIF tag; the names are
// those of the whole record for every mask, also when the date tags spell an EXIF tag.
TEST_F(RenameWindowTest, EveryMaskProposesFromTheWholeRecordWhateverTagsItReads) {
  WritePhoto("a.jpg", "2020:01:02 03:04:05", "Canon");
  WritePhoto("b.jpg", "2021:06:07 15:16:17", "Nikon");
  // This record has a make but no date. The date has to come from the modified time while the make
  // still comes from the record, so the one must not replace the other.
  WritePhoto("c.jpg", QString(), "Pentax");
  SetModified(Dir() + "c.jpg", LocalTime(2022, 1, 2, 8, 0, 0));
  frmRename* r = OpenRename();
  ASSERT_NE(r, nullptr);
  r->chkUseModifiedDate->setCheckState(Qt::Checked);
  struct Case {
    const char* mask;
    QStringList proposals;
  };
  // In the third mask <ap> is expanded before the make is looked up. At 03:04 it gives "a", which
  // turns <m<ap>ke> into <make> and then into Canon. At 15:16 it gives "p", and <mpke> is no tag,
  // so the name is invalid. Looking for "<make>" in the mask as typed would miss that the make is
  // needed.
  const Case cases[] = {
      {"<yyyy>-<mm>-<dd>_<hh12><nn><AP>_<000>", {"2020-01-02_0304A_001.jpg", "2021-06-07_0316P_002.jpg", "2022-01-02_0800A_003.jpg"}},
      {"<yyyy>_<make>", {"2020_Canon.jpg", "2021_Nikon.jpg", "2022_Pentax.jpg"}},
      {"<m<ap>ke>", {"Canon.jpg", "<Invalid>", "Pentax.jpg"}},  // "a" spells "<make>", "p" does not
      {"<dimensions>", {"16 x 16.jpg", "<Duplicate>", "<Duplicate>"}},
  };
  for (const Case& c : cases) {
    // The four masks run one after another in the same window, so what was read for the date alone
    // must not pass for the whole record when the next mask asks for the make.
    r->txtMask->setPlainText(c.mask);
    r->cmdPreview_Click();
    EXPECT_EQ(Column(r->sggRename, "Proposed Filenames"), c.proposals) << c.mask;
  }
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

TEST_F(RenameWindowTest, AnEmptyMaskOnlyBeepsAndKeepsTheGrid) {
  WritePhoto("a.jpg", "2020:01:02 03:04:05");
  frmRename* r = OpenRename();
  ASSERT_NE(r, nullptr);
  const QStringList before = Column(r->sggRename, "Proposed Filenames");
  const int beeps = s.ui.beeps;
  r->txtMask->setPlainText("");
  // Makes sure that the flag is set beforehand; otherwise the check that Preview clears it, even
  // for an empty mask, would prove nothing.
  ASSERT_TRUE(r->SettingsChanged());
  r->cmdPreview_Click();
  EXPECT_EQ(s.ui.beeps, beeps + 1);
  EXPECT_EQ(Column(r->sggRename, "Proposed Filenames"), before);
  EXPECT_FALSE(r->SettingsChanged());
  EXPECT_EQ(RenameStatus(r), "Proposed filename(s) complete  ");
}

TEST_F(RenameWindowTest, CancelTakesEffectAfterEveryTenthRow) {
  for (int i = 0; i < 25; ++i) WritePhoto(QString("f%1.jpg").arg(i, 2, 10, QChar('0')), "2020:01:02 03:04:05");
  frmRename* r = OpenRename();
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->sggRename->RowCount(), 25);
  std::vector<int> bars;
  // Runs whenever the loop lets events run with progress shown: after every tenth row (and not
  // while it waits for the first file still being read, which shows none).
  {
    testing_support::BarWatch cancel([&](frmProgress* p) {
      bars.push_back(p->prgProgress->ProgressValue());
      // ADD_FAILURE rather than an ASSERT, which returns without a value and so cannot stand in a
      // lambda that returns a bool.
      if (!p->isEnabled() || r->isEnabled()) ADD_FAILURE() << "the window is disabled under the progress window";
      CancelRequested = true;
      return false;
    });
    r->cmdPreview_Click();
  }
  // Ten of 25 rows are 40 percent. The single entry shows that the loop stopped at its first look
  // and did not reach the one after row 20.
  EXPECT_EQ(bars, std::vector<int>{40});
  const QStringList proposals = Column(r->sggRename, "Proposed Filenames");
  // The opening had already proposed names for these rows, so the empty cells from index 10 on
  // show that a new proposal clears the old names first and does not leave them behind when it is
  // cancelled.
  for (int i = 0; i < 25; ++i) EXPECT_EQ(proposals[i].isEmpty(), i >= 10) << i;
  EXPECT_EQ(RenameStatus(r), "Proposed filename(s) cancelled  ");
  EXPECT_EQ(frmProgress::Form(), nullptr);
  EXPECT_TRUE(r->isEnabled());
}

TEST_F(RenameWindowTest, FilesGoneOrReplacedAfterOpeningDoNotExistAndDoNotCount) {
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}) WritePhoto(n, "2020:01:02 03:04:05");
  frmRename* r = OpenRename();
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(::unlink(QFile::encodeName(Dir() + "a.jpg").constData()), 0);
  ASSERT_EQ(::unlink(QFile::encodeName(Dir() + "b.jpg").constData()), 0);
  // The name exists again, but as a folder: a check for the name alone would take it for the
  // listed file.
  ASSERT_EQ(::mkdir(QFile::encodeName(Dir() + "b.jpg").constData(), 0700), 0);
  ASSERT_EQ(::unlink(QFile::encodeName(Dir() + "c.jpg").constData()), 0);
  // Opening a FIFO for reading can wait forever for a writer, so the kind of the file has to be
  // known before its contents are read.
  ASSERT_EQ(::mkfifo(QFile::encodeName(Dir() + "c.jpg").constData(), 0600), 0);
  r->txtMask->setPlainText("n<0>");
  r->cmdPreview_Click();
  // Files that are gone use up no number, unlike rows refused for their name: d.jpg, the fourth
  // row, gets n1.jpg.
  EXPECT_EQ(Column(r->sggRename, "Proposed Filenames"),
            (QStringList{"<Does not exist>", "<Does not exist>", "<Does not exist>", "n1.jpg", "n2.jpg"}));
  ::rmdir(QFile::encodeName(Dir() + "b.jpg").constData());
}

TEST_F(RenameWindowTest, APreviewChangesNoFile) {
  QStringList paths;
  for (int i = 0; i < 12; ++i) {
    paths << WritePhoto(QString("p%1.jpg").arg(i), "2020:01:02 03:04:05", "Make");
    // Each file gets an old time of its own, so that a preview that wrote to a file would show in
    // its modified time.
    SetModified(paths.last(), LocalTime(2019, 1, 1, 0, 0, i));
  }
  ::chmod(QFile::encodeName(paths[3]).constData(), 0444);
  // Taken after the times and the read-only mode are set and before the window opens, because the
  // opening already makes a proposal.
  std::vector<FileState> before;
  for (const QString& p : paths) before.push_back(StateOf(p));
  frmRename* r = OpenRename();
  ASSERT_NE(r, nullptr);
  // These tags need the camera data, the picture's dimensions, the file size and the date, so the
  // preview has to look into the files and not only at their names.
  r->txtMask->setPlainText("<make>_<dimensions>_<size>_<yyyy><random><000>");
  r->cmdPreview_Click();
  for (int i = 0; i < paths.size(); ++i) EXPECT_TRUE(StateOf(paths[i]) == before[size_t(i)]) << paths[i].toStdString();
  // Hidden entries count too, so a temporary file left in the folder would be noticed.
  EXPECT_EQ(QDir(Dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), paths.size());
}

TEST_F(RenameWindowTest, LinkCellsOfTheTwoGridsAndATagGuideClickInsertsItsTag) {
  WritePhoto("a.jpg", "2020:01:02 03:04:05");
  frmRename* r = OpenRename();
  ASSERT_NE(r, nullptr);
  // The cell centres below are taken from the view's layout, so the new size has to be in effect
  // before they are worked out.
  r->resize(1200, 800);
  QApplication::processEvents();
  grid::SGGrid* guide = r->sggTagGuide;
  grid::SGGrid* list = r->sggRename;
  // Grid rows and columns count from 1 and the model's from 0, hence the two subtractions. The
  // point is mapped from the viewport to the grid, whose coordinates the mouse handlers take.
  auto centre = [](grid::SGGrid* g, int row, const char* key) {
    const QRect cell = g->View()->visualRect(g->View()->model()->index(row - 1, g->Columns().Item(key).Index() - 1));
    return g->View()->viewport()->mapTo(g, cell.center());
  };
  // Hover a description of the guide: it becomes the link.
  const QPoint dd = centre(guide, 10, "Description");  // "<dd>"
  r->sggTagGuide_MouseMove(0, 0, dd.x(), dd.y());
  EXPECT_EQ(guide->CellByIndex(10, Pos(guide, "Description")).Style().ForeColor(), modViews::LinkForeColor);
  EXPECT_TRUE(guide->CellByIndex(10, Pos(guide, "Description")).Style().Font().Underline());
  // A blank separator row never becomes one.
  const QPoint blank = centre(guide, 8, "Tag");
  r->sggTagGuide_MouseMove(0, 0, blank.x(), blank.y());
  // Hovering over the blank row still takes the link away from row 10, whose colour goes back to
  // 0.
  EXPECT_EQ(guide->CellByIndex(10, Pos(guide, "Description")).Style().ForeColor(), 0u);
  EXPECT_NE(guide->CellByIndex(8, Pos(guide, "Tag")).Style().ForeColor(), modViews::LinkForeColor);

  // A click on a description inserts the row's tag at the caret and stores the mask.
  r->txtMask->setPlainText("ab");
  // The caret stands between the two letters, so "a<dd>b" tells an insertion at the caret from one
  // at either end of the mask.
  QTextCursor caret = r->txtMask->textCursor();
  caret.setPosition(1);
  r->txtMask->setTextCursor(caret);
  // The hover is needed again, because the blank row took the link away and a click works only on
  // the cell that is the link.
  r->sggTagGuide_MouseMove(0, 0, dd.x(), dd.y());
  r->sggTagGuide_MouseUp(1, 0, dd.x(), dd.y());
  EXPECT_EQ(r->txtMask->toPlainText(), "a<dd>b");
  EXPECT_EQ(modRegistry::GetString("Rename", "Filename Mask", "?"), "a<dd>b");
  // A click on a cell that is not the link does nothing.
  const QPoint other = centre(guide, 11, "Tag");
  r->sggTagGuide_MouseUp(1, 0, other.x(), other.y());
  EXPECT_EQ(r->txtMask->toPlainText(), "a<dd>b");

  // Moving into the rename grid clears the guide's link first.
  r->sggTagGuide_MouseMove(0, 0, dd.x(), dd.y());
  const QPoint proposal = centre(list, 1, "Proposed Filenames");
  r->sggRename_MouseMove(0, 0, proposal.x(), proposal.y());
  EXPECT_EQ(guide->CellByIndex(10, Pos(guide, "Description")).Style().ForeColor(), 0u);
  EXPECT_EQ(list->CellByIndex(1, Pos(list, "Proposed Filenames")).Style().ForeColor(), modViews::LinkForeColor);
  // The settings frame clears the rename grid's link.
  r->famSettings_MouseMove();
  EXPECT_EQ(list->CellByIndex(1, Pos(list, "Proposed Filenames")).Style().ForeColor(), 0u);
}

TEST_F(RenameWindowTest, ALinkClickOnAProposalShowsTheRowsCurrentFileInTheQuickView) {
  WritePhoto("a.jpg", "2020:01:02 03:04:05");
  WritePhoto("b.jpg", "2020:01:02 03:04:05");
  frmRename* r = OpenRename();
  ASSERT_NE(r, nullptr);
  r->resize(1200, 800);
  QApplication::processEvents();
  grid::SGGrid* list = r->sggRename;
  // The model is asked by logical column, so Index is used here and not the column's place on the
  // screen. Model row 1 is the second row, b.jpg.
  const int proposedLogical = list->Columns().Item("Proposed Filenames").Index() - 1;
  const QRect cell = list->View()->visualRect(list->View()->model()->index(1, proposedLogical));
  const QPoint at = list->View()->viewport()->mapTo(list, cell.center());
  QString shown;
  QWidget* owner = nullptr;
  // Events run while the picture decodes, before the window shows: it is looked for until it is up.
  QTimer once;
  QObject::connect(&once, &QTimer::timeout, [&] {
    if (frmQuickView* q = frmQuickView::Form(); q && q->isVisible()) {
      // Stopped before the close, so that no further tick finds the window while it is going. The
      // name and the owner are read first as well, since the view may not be used after it has
      // closed.
      once.stop();
      shown = q->imgXQuickView->ImageInfo().SourceFileName();
      owner = ui::OwnerWindow(q);
      q->close();
    }
  });
  // A click on a cell that is not the link opens nothing.
  r->sggRename_MouseUp(1, 0, at.x(), at.y());
  EXPECT_TRUE(shown.isEmpty());
  r->sggRename_MouseMove(0, 0, at.x(), at.y());
  // Has to run before the click: the results are checked as soon as sggRename_MouseUp returns, so
  // the view must be found and closed during that call.
  once.start(0);
  r->sggRename_MouseUp(1, 0, at.x(), at.y());
  EXPECT_EQ(shown, "b.jpg") << "the row's current file, not its proposed name";
  EXPECT_EQ(owner, r);
  EXPECT_EQ(frmQuickView::Form(), nullptr);
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

// A mask is one line: a line break stored by an earlier version, or in a favorite, is read
// without it (and the mask is stored again so); typed Enter runs Preview and pasted breaks go.
TEST_F(RenameWindowTest, AMaskNeverHoldsALineBreakFromTheStoreAFavoriteTheKeyboardOrAPaste) {
  WritePhoto("a.jpg", "2003:05:03 14:07:09");
  // Both kinds of line break are taken out with nothing put in their place, so "x", CR LF, "<0>"
  // and LF become "x<0>".
  modRegistry::SetRegistry("Rename", "Filename Mask", "x\r\n<0>\n");
  modRegistry::SetRegistry("Favorite Settings - Rename", "Broken", "f\n<0>|0|5");
  frmRename* r = OpenRename();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->txtMask->toPlainText(), "x<0>");
  EXPECT_EQ(modRegistry::GetString("Rename", "Filename Mask", "?"), "x<0>");
  EXPECT_EQ(CellText(r->sggRename, 1, "Proposed Filenames"), "x1.jpg");

  QString name = "Broken";
  // Applying a favorite makes a proposal at once: the mask f<0> with the start index 5 gives
  // f5.jpg without a click on Preview.
  r->SetFavoriteRename(name);
  EXPECT_EQ(r->txtMask->toPlainText(), "f<0>");
  EXPECT_EQ(CellText(r->sggRename, 1, "Proposed Filenames"), "f5.jpg");

  // Enter in the box runs Preview, the default button, and adds nothing to the mask.
  r->activateWindow();
  // The box gets the keyboard focus only in an active window, so the test waits for that before it
  // sets the focus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(r));
  r->txtMask->setFocus();
  r->txtMask->moveCursor(QTextCursor::End);
  QTest::keyClicks(r->txtMask, "_");
  EXPECT_EQ(CellText(r->sggRename, 1, "Proposed Filenames"), "f5.jpg") << "typing alone proposes nothing";
  QTest::keyClick(r->txtMask, Qt::Key_Return);
  EXPECT_EQ(r->txtMask->toPlainText(), "f<0>_");
  EXPECT_EQ(CellText(r->sggRename, 1, "Proposed Filenames"), "f5_.jpg");

  QApplication::clipboard()->setText("<dd>\n\r\n");
  // The clipboard text ends in three break characters; all of them go and only the tag is added at
  // the caret, which is still at the end.
  r->txtMask->paste();
  EXPECT_EQ(r->txtMask->toPlainText(), "f<0>_<dd>");
  EXPECT_EQ(modRegistry::GetString("Rename", "Filename Mask", "?"), "f<0>_<dd>");
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

}  // namespace

// A long list fits its columns at its steps, measuring only the rows added since the last fit;
// the widths it ends with are those of measuring every row afresh. The clock moves at every
// look so that every tenth row is a step; the longest names come in the middle of the list.
TEST_F(RenameWindowTest, ColumnWidthsAfterALongProposalAreThoseOfMeasuringEveryRow) {
  const int files = 150;
  for (int i = 1; i <= files; ++i) {
    // Row 77 gets 40 letters and the others 0 to 6, so a fit that missed the rows in the middle
    // would come out too narrow.
    const QString name = QStringLiteral("p%1%2.jpg").arg(i, 3, 10, QLatin1Char('0')).arg(QString(i == 77 ? 40 : i % 7, 'w'));
    // Every third photo has no date, so the column of missing tags is filled as well. The others
    // get a day from 1 to 28, which June always has.
    WritePhoto(name, i % 3 == 0 ? QString() : QStringLiteral("2021:06:%1 10:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')));
  }
  qint64 now = 0;
  EventStep::SetClockForTesting([&now] { return now += 40; });
  frmRename* r = OpenRename();
  // Taken back before the first ASSERT, which can leave the test early: the function refers to the
  // local variable now and must not outlive it.
  EventStep::SetClockForTesting({});
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->sggRename->RowCount(), files);
  EXPECT_EQ(RenameStatus(r), "Proposed filename(s) complete  ");
  for (int c = 0; c < r->sggRename->ColumnCount(); ++c)
    EXPECT_EQ(testing_support::ShownWidth(r->sggRename, c), testing_support::FreshFittingWidth(r->sggRename, c))
        << "column " << c;
  const int names = Pos(r->sggRename, "Files To Rename");
  // If the heading were the widest, equal widths would prove nothing about the rows; this makes
  // sure that the long name decides.
  EXPECT_GT(testing_support::ShownWidth(r->sggRename, names),
            r->sggRename->View()->horizontalHeader()->sectionSizeHint(
                r->sggRename->View()->horizontalHeader()->logicalIndex(names)))
      << "the longest name, not the heading, sets the width";
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}
