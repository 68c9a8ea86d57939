// The publish window: its first opening, the settings it stores and shows again, the typing
// filters, the Publish command rule, and the list of the selected files.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>
#include <unistd.h>

#include "publish/PublishFixture.h"
#include "platform/ImagingFixtures.h"
#include "platform/grid/SGGrid.h"
#include "platform/os/FileName.h"
#include "platform/ui/ActiveLink.h"
#include "platform/ui/ColorPicker.h"
#include "platform/ui/Slider.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Toolbar.h"
#include "publish/frmPublish.h"
#include "shell/frmProgress.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "support/GridWidths.h"

using namespace testing_support;
using namespace publish_testing;

namespace {

// The controls that are shown or hidden together with the Create Web Pages box. Three tests go
// through this list, so a control that follows the box belongs here too. urlExplore is left out
// because it shows without web pages as well.
QList<QWidget*> WebPageControls(frmPublish* f) {
  return {f->urlView, f->urlUpdate, f->lblIndexPageTitle, f->txtIndexPageTitle, f->lblText, f->cpkText,
          f->cpkBackground, f->urlBackground, f->lblColumns, f->sldColumns, f->lblThumbnailSize,
          f->sldThumbnailSize, f->lblHomePageURL, f->txtHomePageURL};
}

// Pins the defaults the other tests build on, such as the suffix _Pub, a size of 640 and
// thumbnails of 200.
TEST_F(PublishWindow, FirstOpeningWithNothingStored) {
  frmPublish* f = Open();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Lumora - Publish"));
  EXPECT_EQ(f->DestinationText(), CurrentDirectory + "Publish/");
  EXPECT_EQ(f->txtFilenameSuffix->text(), QStringLiteral("_Pub"));
  const QStringList labels = {f->lblSize->text(),    f->lblCompression->text(), f->lblSharpen->text(),
                              f->lblGamma->text(),   f->lblColumns->text(),     f->lblThumbnailSize->text()};
  EXPECT_EQ(labels, (QStringList{"Size = 640 Pixels", "Compression = 25%", "Sharpen = 0%", "Gamma = 0%", "Columns = 3",
                                 "Thumb Size = 200 Pixels"}));
  EXPECT_FALSE(f->chkCreateWebPages->isChecked());
  // isHidden tells whether the control itself was hidden, whereas isVisible would also depend on
  // its parents being shown.
  for (QWidget* w : WebPageControls(f)) EXPECT_TRUE(w->isHidden()) << w->metaObject()->className();
  EXPECT_FALSE(f->urlExplore->isHidden());
  EXPECT_EQ(f->cpkText->PickedColor(), 0u);
  EXPECT_EQ(f->cpkBackground->PickedColor(), 0xFFFFFFu);
  EXPECT_EQ(f->cpkText->OtherButtonCaption(), QStringLiteral("Other..."));
  EXPECT_EQ(f->urlBackground->TipText(), QStringLiteral("Background Image Not Defined"));
  EXPECT_TRUE(f->mnuPublish->isEnabled());
  EXPECT_TRUE(f->tolTop->Button(QStringLiteral("Publish"))->Enabled());
  EXPECT_EQ(f->staStatus->Panel(QStringLiteral("Status"))->Text(), QStringLiteral("Ready  "));
  EXPECT_EQ(f->staStatus->Keys(), (QStringList{"TotalFiles", "TotalSize", "Status"}));
  EXPECT_EQ(f->tolTop->Count(), 6);
  // The main window is disabled while the publish window is open and must be enabled again after
  // Close, as checked at the end.
  EXPECT_FALSE(main.window.isEnabled());
  EXPECT_EQ(main.status, QStringList{"Publish mode  "});
  // Nothing was stored before, so opening the window has itself written the default.
  EXPECT_EQ(Stored("Create Web Pages"), QStringLiteral("0"));
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
  Close();
  EXPECT_TRUE(main.window.isEnabled());
  EXPECT_EQ(main.status.last(), QStringLiteral("Publish exited  "));
}

// The filter sits on key presses. Characters typed one by one are refused with a message, while
// text inserted as a whole goes in unchanged and is left for the publish command to judge.
TEST_F(PublishWindow, TypedCharactersAreFilteredAndPastedTextIsNot) {
  frmPublish* f = Open();
  ASSERT_NE(f, nullptr);
  struct Case {
    QWidget* box;
    char c;
    bool refused;
  };
  // The two boxes have different rules: a colon and a slash belong in a path, so the destination
  // takes them and the suffix does not. The backslash is refused in the destination.
  const Case cases[] = {{f->txtDestinationDirectory, '?', true}, {f->txtDestinationDirectory, ':', false},
                        {f->txtDestinationDirectory, '/', false}, {f->txtDestinationDirectory, '\\', true},
                        {f->txtDestinationDirectory, '|', true},  {f->txtFilenameSuffix, '?', true},
                        {f->txtFilenameSuffix, ':', true},        {f->txtFilenameSuffix, '\'', true},
                        {f->txtFilenameSuffix, '[', true},        {f->txtFilenameSuffix, 'x', false},
                        {f->txtFilenameSuffix, '/', true}};
  for (const Case& c : cases) {
    // Both boxes are reset for every case, since an accepted character stays in the text.
    f->SetDestinationText("d/");
    f->txtFilenameSuffix->setText("_s");
    // Puts the caret at the end with nothing selected, so the typed character is appended and "d/"
    // with a colon becomes "d/:".
    f->txtFilenameSuffix->end(false);
    f->txtDestinationDirectory->moveCursor(QTextCursor::End);
    sb.ui.messages.clear();
    // Sends a real key event to the box, which is what the filter acts on.
    QTest::keyClick(c.box, c.c);
    const QString text = c.box == f->txtFilenameSuffix ? f->txtFilenameSuffix->text() : f->DestinationText();
    const QString before = c.box == f->txtFilenameSuffix ? "_s" : "d/";
    if (c.refused) {
      // A refusal takes exactly one message, and the box must read as it did before the key.
      ASSERT_EQ(sb.ui.messages.size(), 1u) << c.c;
      EXPECT_EQ(sb.ui.messages[0].text, QStringLiteral("The %1 character is not allowed.").arg(QChar(c.c)));
      EXPECT_EQ(sb.ui.messages[0].icon, ui::Icon::Information);
      EXPECT_EQ(text, before) << c.c;
    } else {
      EXPECT_TRUE(sb.ui.messages.empty()) << c.c;
      EXPECT_EQ(text, before + QChar(c.c)) << c.c;
    }
  }
  sb.ui.messages.clear();
  // Inserting in code brings no key event and so stands in for a paste. The suffix is still stored
  // at once, forbidden characters included.
  f->txtFilenameSuffix->insert("?*");
  f->txtDestinationDirectory->insertPlainText("<>");
  EXPECT_TRUE(sb.ui.messages.empty());
  EXPECT_EQ(f->txtFilenameSuffix->text(), QStringLiteral("_s?*"));
  EXPECT_EQ(Stored("Filename Suffix"), QStringLiteral("_s?*"));
}

// Publish needs text in both boxes. The steps empty one, then the other, and change the filled one
// in between, because a change there must not enable the command by itself.
TEST_F(PublishWindow, ClearingEitherBoxDisablesPublishAndRefillingBothEnablesIt) {
  frmPublish* f = Open();
  ASSERT_NE(f, nullptr);
  // Reads the state from the menu and checks each time that the toolbar button agrees, so the two
  // cannot drift apart unnoticed.
  auto enabled = [&] {
    const bool menu = f->mnuPublish->isEnabled();
    EXPECT_EQ(menu, f->tolTop->Button(QStringLiteral("Publish"))->Enabled());
    return menu;
  };
  f->txtFilenameSuffix->clear();
  EXPECT_FALSE(enabled());
  // The suffix is still empty, so a new destination is not enough.
  f->SetDestinationText("elsewhere/");
  EXPECT_FALSE(enabled());
  f->txtFilenameSuffix->setText("_");
  EXPECT_TRUE(enabled());
  f->SetDestinationText("");
  EXPECT_FALSE(enabled());
  f->txtFilenameSuffix->setText("_x");
  EXPECT_FALSE(enabled());
  f->SetDestinationText("d");
  EXPECT_TRUE(enabled());
  // The text is stored as it stands. A relative folder such as this one enables the command, and
  // the run itself refuses it later.
  EXPECT_EQ(Stored("Destination Directory"), QStringLiteral("d"));
}

// Changes settings in the first window, reading several back from the registry right after the
// change, then opens a second window that can know them only from there.
TEST_F(PublishWindow, EveryChangeIsStoredAtOnceAndShownOnReopening) {
  frmPublish* f = Open();
  ASSERT_NE(f, nullptr);
  f->sldGamma->SetValue(-15);
  EXPECT_EQ(f->lblGamma->text(), QStringLiteral("Gamma = -15%"));
  // Stored values are compared as text, so a number appears with its sign and no percent mark.
  EXPECT_EQ(Stored("Gamma"), QStringLiteral("-15"));
  f->sldSize->SetValue(0);
  // 0 is shown in words, because it means that the picture keeps its size.
  EXPECT_EQ(f->lblSize->text(), QStringLiteral("Size = Original Size"));
  EXPECT_EQ(Stored("Size"), QStringLiteral("0"));
  f->chkCreateWebPages->setChecked(true);
  for (QWidget* w : WebPageControls(f)) EXPECT_FALSE(w->isHidden());
  EXPECT_EQ(Stored("Create Web Pages"), QStringLiteral("1"));
  // A palette colour: row 3's red, FF0000 as red, green, blue, is the OLE colour 255.
  f->cpkText->ShowPalette();
  auto* red = f->cpkText->Palette()->findChild<QAbstractButton*>("color18");
  ASSERT_NE(red, nullptr);
  red->click();
  EXPECT_EQ(Stored("Web Page Text Color"), QStringLiteral("255"));
  // The angle brackets must come back exactly as typed, without being turned into entities.
  f->txtIndexPageTitle->setText("Trip <2026>");
  f->txtHomePageURL->setText("http://home.example/");
  f->sldColumns->SetValue(5);
  f->sldThumbnailSize->SetValue(150);
  // Noted before maximising, because these are the values that must survive the close.
  const QString left = Stored("Left"), top = Stored("Top");
  f->showMaximized();
  // Gives the window system time to deliver the change of state before the window closes and
  // stores it.
  QTest::qWait(20);
  Close();
  // A stored 2 brings the window up maximised again, as the reopening below confirms.
  EXPECT_EQ(Stored("Window State"), QStringLiteral("2"));
  EXPECT_EQ(Stored("Left"), left) << "a maximised close keeps the normal placement";
  EXPECT_EQ(Stored("Top"), top);

  // From here on everything is read from a new window, both the control values and the labels
  // derived from them.
  f = Open();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->sldGamma->Value(), -15);
  EXPECT_EQ(f->lblGamma->text(), QStringLiteral("Gamma = -15%"));
  EXPECT_EQ(f->sldSize->Value(), 0);
  EXPECT_EQ(f->lblSize->text(), QStringLiteral("Size = Original Size"));
  EXPECT_TRUE(f->chkCreateWebPages->isChecked());
  for (QWidget* w : WebPageControls(f)) EXPECT_FALSE(w->isHidden());
  EXPECT_EQ(f->cpkText->PickedColor(), 255u);
  EXPECT_EQ(f->txtIndexPageTitle->text(), QStringLiteral("Trip <2026>"));
  EXPECT_EQ(f->txtHomePageURL->text(), QStringLiteral("http://home.example/"));
  EXPECT_EQ(f->lblColumns->text(), QStringLiteral("Columns = 5"));
  EXPECT_EQ(f->lblThumbnailSize->text(), QStringLiteral("Thumb Size = 150 Pixels"));
  EXPECT_TRUE(f->windowState() & Qt::WindowMaximized);
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
}

// The values are written before Open, so the window meets them while it loads its settings. Each
// one must end within the control's range, without an error report.
TEST_F(PublishWindow, StoredValuesTheControlsCannotTakeAreBroughtIntoRangeAndStoredBack) {
  SetRegistry("Publish", "Size", 99999);
  SetRegistry("Publish", "Compression", -4);
  SetRegistry("Publish", "Gamma", "x");
  SetRegistry("Publish", "Thumbnail Size", 7);
  SetRegistry("Publish", "Create Web Pages", 7);
  SetRegistry("Publish", "Window State", 5);
  SetRegistry("Publish", "Left", 1e9);
  frmPublish* f = Open();
  ASSERT_NE(f, nullptr);
  // Too large goes to the upper end and too small to the lower: 99999 becomes 5000, -4 becomes 0
  // for the compression, and 7 becomes 50 for the thumbnail size.
  EXPECT_EQ(f->sldSize->Value(), 5000);
  EXPECT_EQ(Stored("Size"), QStringLiteral("5000"));
  EXPECT_EQ(f->sldCompression->Value(), 0);
  EXPECT_EQ(Stored("Compression"), QStringLiteral("0"));
  // Text where a number belongs counts as 0.
  EXPECT_EQ(f->sldGamma->Value(), 0);
  EXPECT_EQ(f->sldThumbnailSize->Value(), 50);
  EXPECT_EQ(Stored("Thumbnail Size"), QStringLiteral("50"));
  EXPECT_TRUE(f->chkCreateWebPages->isChecked());
  // Any 7 in the check box setting counts as checked and is stored back as a plain 1.
  EXPECT_EQ(Stored("Create Web Pages"), QStringLiteral("1"));
  // An unknown window state, 5 here, does not maximise the window.
  EXPECT_FALSE(f->windowState() & Qt::WindowMaximized);
  EXPECT_EQ(f->pos(), QPoint(0, 0)) << "a left edge beyond the screen opens at 0, 0";
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
}

// Covers a good picture, a file that is no picture, a file that has vanished, and a name full of
// markup. All of them keep a row; what could not be read shows "?" on another background.
TEST_F(PublishWindow, ListShowsDimensionsAndSizesAndMarksWhatIsSkipped) {
  const QString big = Put("big.jpg", fixtures::MakeJpeg(1600, 1200));
  const QString text = Put("notes.jpg", QByteArray(3000, 'n'));
  Put("gone.jpg", fixtures::MakeJpeg(8, 8));
  const QByteArray small = fixtures::MakeJpeg(16, 12);
  // The name looks like HTML and must appear in the cell as the plain text it is.
  Put("a <b>&amp; c.jpg", small);
  Select({"big.jpg", "notes.jpg", "gone.jpg", "a <b>&amp; c.jpg"});
  // Removed after it was selected and before the window opens, as if another program had deleted
  // it in the meantime.
  ASSERT_TRUE(QFile::remove(dir.path() + "/gone.jpg"));
  const QFileInfo before(big);
  frmPublish* f = Open();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->sggPublish->RowCount(), 4);
  const qint64 bigBytes = QFileInfo(big).size();
  struct Row {
    const char* name;
    QString dims;
    uint32_t dimsBack;
    QString size;
    uint32_t sizeBack;
  };
  // Dimensions and size are marked separately. notes.jpg has no dimensions but a known size, 3000
  // / 1024 = 2.93, shown as 3, while the missing file has neither.
  const Row rows[] = {
      {"big.jpg", "1600 x 1200", 0x8000000F, QString::number(qRound(bigBytes / 1024.0)), 0x8000000F},
      {"notes.jpg", "?", 0x80FFFF, "3", 0x8000000F},
      {"gone.jpg", "?", 0x80FFFF, "?", 0x80FFFF},
      {"a <b>&amp; c.jpg", "16 x 12", 0x8000000F, QString::number(qRound(small.size() / 1024.0)), 0x8000000F}};
  for (int r = 1; r <= 4; ++r) {
    const Row& e = rows[r - 1];
    EXPECT_EQ(Cell(f, r, "Files To Publish").Text(), QString::fromUtf8(e.name));
    EXPECT_EQ(Cell(f, r, "Dimensions").Text(), e.dims) << e.name;
    EXPECT_EQ(Cell(f, r, "Dimensions").Style().BackColor(), e.dimsBack) << e.name;
    EXPECT_EQ(Cell(f, r, "Size").Text(), e.size) << e.name;
    EXPECT_EQ(Cell(f, r, "Size").Style().BackColor(), e.sizeBack) << e.name;
    // The column stays empty until a run fills it.
    EXPECT_EQ(Cell(f, r, "Results").Text(), QString()) << e.name;
  }
  EXPECT_EQ(f->sggPublish->GridCaption(), CurrentDirectory);
  EXPECT_EQ(f->staStatus->Panel(QStringLiteral("TotalFiles"))->Text(), QStringLiteral("4 file(s)  "));
  EXPECT_EQ(f->staStatus->Panel(QStringLiteral("TotalSize"))->Text(), QStringLiteral("0 MB  "));
  // Listing wrote nothing: the files keep their bytes and times.
  EXPECT_EQ(QFileInfo(big).lastModified(), before.lastModified());
  EXPECT_EQ(fixtures::ReadBytes(text), QByteArray(3000, 'n'));
  // Four files were made and one removed. Hidden files are counted as well, so a working file left
  // behind would show up here.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
  EXPECT_TRUE(f->isEnabled()) << "the progress window gave the window back";
  EXPECT_EQ(frmProgress::Form(), nullptr);
}

// Each file could trip a careless reader: a header that claims far too much, truncated or absent
// data, a folder, and a pipe. Every one must still end as a row with "?".
TEST_F(PublishWindow, BadFilesGiveQuestionMarksWithoutHangingOrLargeAllocations) {
  const QByteArray good = fixtures::MakeJpeg(64, 48);
  // The header claims 65500 x 65500, about 4.29 billion pixels, in a file of tiny size. Reserving
  // memory by that claim would take many gigabytes.
  Put("huge.jpg", fixtures::PatchSize(good, 65500, 65500));
  Put("cut.jpg", good.left(100));
  Put("empty.jpg", QByteArray());
  ASSERT_TRUE(QDir().mkdir(dir.path() + "/folder.jpg"));
  // Opening a pipe for reading normally waits until someone writes to it, and nobody does here. A
  // reader that opens it like an ordinary file would hang the test.
  ASSERT_EQ(::mkfifo(os::PathBytes(dir.path() + "/pipe.jpg").constData(), 0600), 0);
  Select({"huge.jpg", "cut.jpg", "empty.jpg", "folder.jpg", "pipe.jpg"});
  frmPublish* f = Open();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->sggPublish->RowCount(), 5);
  // nullptr means that the size is not checked. An empty file has a true size of 0, whereas a
  // folder and a pipe have no size to show.
  const char* sizes[] = {nullptr, nullptr, "0", "?", "?"};
  for (int r = 1; r <= 5; ++r) {
    EXPECT_EQ(Cell(f, r, "Dimensions").Text(), QStringLiteral("?")) << r;
    EXPECT_EQ(Cell(f, r, "Dimensions").Style().BackColor(), 0x80FFFFu) << r;
    if (sizes[r - 1]) {
      EXPECT_EQ(Cell(f, r, "Size").Text(), QString::fromLatin1(sizes[r - 1])) << r;
    }
  }
  // Files that could not be read still count towards the total.
  EXPECT_EQ(f->staStatus->Panel(QStringLiteral("TotalFiles"))->Text(), QStringLiteral("5 file(s)  "));
}

// Files are read for the list in runs of several at once: a list of some runs and a part
// keeps every row in list order with its own figures, whatever lies at the edges of the runs
// (a missing file, a hidden one, one that is no picture).
TEST_F(PublishWindow, ALongListKeepsEachRowsOwnFiguresInListOrder) {
  const int count = 71;
  QStringList names;
  // The special rows are gathered at 31 to 33 and at 64 and 65, with one at each end of the list,
  // so that a gap beside a run's edge would shift the figures of its neighbours.
  QSet<int> missing{32, 33, 64}, hidden{1, 65}, notPicture{31, 71};
  for (int i = 1; i <= count; ++i) {
    // A leading dot hides the file on Unix.
    const QString name = (hidden.contains(i) ? QStringLiteral(".r%1.jpg") : QStringLiteral("r%1.jpg")).arg(i);
    names << name;
    // The name stays in the selection, but no file is written for it.
    if (missing.contains(i)) continue;
    // The width depends on the row, so row 10 must show 18 x 9 and figures that slipped into
    // another row are noticed.
    const QByteArray data = notPicture.contains(i) ? QByteArray(100 + i, 'n') : fixtures::MakeJpeg(8 + i, 9);
    Put(name, data);
  }
  Select(names);
  frmPublish* f = Open();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->sggPublish->RowCount(), count);
  for (int i = 1; i <= count; ++i) {
    // A hidden file is treated like a missing one: it exists on disk, yet its row shows "?" for
    // the size too.
    const bool found = !missing.contains(i) && !hidden.contains(i);
    const bool picture = found && !notPicture.contains(i);
    EXPECT_EQ(Cell(f, i, "Files To Publish").Text(), names[i - 1]);
    EXPECT_EQ(Cell(f, i, "Dimensions").Text(), picture ? QStringLiteral("%1 x 9").arg(8 + i) : QStringLiteral("?")) << i;
    EXPECT_EQ(Cell(f, i, "Dimensions").Style().BackColor(), picture ? 0x8000000Fu : 0x80FFFFu) << i;
    // Compares two truth values: the size is "?" exactly when the file was not found. A file that
    // is no picture keeps its size.
    EXPECT_EQ(Cell(f, i, "Size").Text() == QStringLiteral("?"), !found) << i;
    EXPECT_EQ(Cell(f, i, "Size").Style().BackColor(), found ? 0x8000000Fu : 0x80FFFFu) << i;
  }
  EXPECT_EQ(f->staStatus->Panel(QStringLiteral("TotalFiles"))->Text(), QStringLiteral("71 file(s)  "));
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
}

// The list takes the reads started as the window opens only when they were started for the
// files it lists: reads of another file, or of a file of that name in another folder, are
// not shown for it.
TEST_F(PublishWindow, ReadsStartedForOtherFilesAreNotTakenForTheList) {
  testing_support::TempDir other;
  ASSERT_TRUE(fixtures::WriteBytes(other.path() + "/same.jpg", fixtures::MakeJpeg(40, 30)));
  Put("same.jpg", fixtures::MakeJpeg(20, 10));
  Put("first.jpg", fixtures::MakeJpeg(60, 50));
  Put("second.jpg", fixtures::MakeJpeg(70, 60));
  struct Case {
    QString readDir;
    QString read, listed, dims;
  };
  const QString here = dir.path() + "/";
  // Another name, then the same name in another folder, then a true match. In the first two the
  // early reads would show 60 x 50 and 40 x 30, so the expected 70 x 60 and 20 x 10 can only come
  // from the listed file.
  const Case cases[] = {{here, "first.jpg", "second.jpg", "70 x 60"},
                        {other.path() + "/", "same.jpg", "same.jpg", "20 x 10"},
                        {here, "first.jpg", "first.jpg", "60 x 50"}};
  // Opens with an empty list, so that the rows counted below all come from the direct calls.
  Select({});
  frmPublish* f = Open();
  ASSERT_NE(f, nullptr);
  for (const Case& c : cases) {
    // The folder and the selection are changed just for starting the reads and are put back before
    // the list is loaded. This makes reads that belong to something else.
    CurrentDirectory = c.readDir;
    Select({c.read});
    std::shared_ptr<frmPublish::ListReads> reads = frmPublish::StartListReads();
    CurrentDirectory = here;
    Select({c.listed});
    f->LoadPublishList(std::move(reads));
    // Each load adds its row after the earlier ones, so the newest is the last, and three loads
    // leave three rows.
    const int row = f->sggPublish->RowCount();
    EXPECT_EQ(Cell(f, row, "Files To Publish").Text(), c.listed);
    EXPECT_EQ(Cell(f, row, "Dimensions").Text(), c.dims) << c.readDir.toStdString() << c.read.toStdString();
  }
  EXPECT_EQ(f->sggPublish->RowCount(), 3);
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
}

// Cancel is pressed while a row is listed: the next row is not added, and the rows listed so far
// keep their figures and totals, wherever the cancel falls among the runs of files read at once.
struct CancelCase {
  // The number of files, the size of each in KB, and the row count at which Cancel is pressed.
  int files, kilobytes, at;
  const char* totalSize;
};
// GoogleTest finds this function by the type of its argument and uses it to describe a parameter,
// so it has to stay in the same namespace as CancelCase. A case reads "3of10", for instance.
void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.at << "of" << c.files; }

class PublishCancel : public PublishWindow, public testing::WithParamInterface<CancelCase> {};

// The number of rows, each row's size and both totals must match the rows listed up to the cancel,
// not the number of files selected.
TEST_P(PublishCancel, KeepsTheRowsListedBeforeItAndTheirTotals) {
  const CancelCase& c = GetParam();
  QStringList names;
  for (int i = 0; i < c.files; ++i) {
    names << QStringLiteral("c%1.jpg").arg(i);
    // The content is no picture, but only the size counts here, and this way it is an exact number
    // of KB.
    Put(names.last(), QByteArray(c.kilobytes * 1024, 'x'));
  }
  Select(names);
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    frmPublish* f = frmPublish::Form();
    // Checked on every event pass while the list fills. Cancel is pressed when the row count
    // equals the wanted one; if that count went by between two passes, nothing would be pressed
    // and the row check below would fail.
    if (f && f->sggPublish->RowCount() == c.at && frmProgress::Form()) frmProgress::Form()->cmdCancel_Click();
  });
  watch.start();
  // The listing runs inside Open, so the timer has to be started before this call and stopped
  // after it.
  frmPublish* f = Open();
  watch.stop();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->sggPublish->RowCount(), c.at);
  for (int r = 1; r <= c.at; ++r) EXPECT_EQ(Cell(f, r, "Size").Text(), QString::number(c.kilobytes)) << r;
  EXPECT_EQ(f->staStatus->Panel(QStringLiteral("TotalFiles"))->Text(), QStringLiteral("%1 file(s)  ").arg(c.at));
  EXPECT_EQ(f->staStatus->Panel(QStringLiteral("TotalSize"))->Text(), QString::fromLatin1(c.totalSize));
  EXPECT_TRUE(f->isEnabled());
  EXPECT_EQ(frmProgress::Form(), nullptr);
}

// The totals are rounded to whole MB: 3 x 600 KB is 1800 KB, shown as 2 MB; 32 x 512 KB is exactly
// 16; 33 give 16.5, shown as 17; and 70 give 35. 32 and 33 lie side by side to test a cancel at
// neighbouring rows.
INSTANTIATE_TEST_SUITE_P(Rows, PublishCancel,
                         testing::Values(CancelCase{10, 600, 3, "2 MB  "},  // 1.76 MB
                                         CancelCase{80, 512, 32, "16 MB  "}, CancelCase{80, 512, 33, "17 MB  "},
                                         CancelCase{80, 512, 70, "35 MB  "}));

TEST_F(PublishWindow, AnEmptySelectionListsNothing) {
  frmPublish* f = Open();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->sggPublish->RowCount(), 0);
  EXPECT_EQ(f->staStatus->Panel(QStringLiteral("TotalFiles"))->Text(), QStringLiteral("0 file(s)  "));
  EXPECT_EQ(f->staStatus->Panel(QStringLiteral("TotalSize"))->Text(), QStringLiteral("0 MB  "));
}

// The same click is sent twice, before and after the activation flag is set, and must close the
// window only the second time.
TEST_F(PublishWindow, ExitClosesAndTheToolbarActsOnlyAfterTheFirstActivation) {
  frmPublish* f = Open();
  ASSERT_NE(f, nullptr);
  // The window was activated when it opened, so the flag is turned back by hand to reach the
  // earlier state.
  f->FormActivated = false;
  f->tolTop_ButtonClick(f->tolTop->Button(QStringLiteral("Exit")));
  EXPECT_NE(frmPublish::Form(), nullptr) << "a click before the first activation does nothing";
  f->FormActivated = true;
  // Set beforehand so that its clearing on close can be seen.
  CancelRequested = true;
  f->tolTop_ButtonClick(f->tolTop->Button(QStringLiteral("Exit")));
  // The closed window is deleted through a posted event. Without a running event loop that event
  // has to be sent here, or Form would still return the window.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frmPublish::Form(), nullptr);
  EXPECT_FALSE(CancelRequested) << "closing clears the cancel flag";
  EXPECT_TRUE(main.window.isEnabled());
}

// The list fits its columns to what it listed: the widths are those of measuring every row
// afresh, with long names early and late, a missing file and files of several sizes, also in a
// list long enough that its cells reach the grid in many blocks between passes of events.
class PublishWidths : public PublishWindow, public testing::WithParamInterface<int> {};

// Compares the widths the list arrived at while it was filling with a fresh measurement of all
// rows, column by column.
TEST_P(PublishWidths, ColumnWidthsAfterOpeningAreThoseOfMeasuringEveryRow) {
  const int count = GetParam();
  // The hidden folder holds the pictures the links point to; it is not part of the selection.
  ASSERT_TRUE(QDir().mkpath(dir.path() + "/.src"));
  QStringList names;
  for (int i = 1; i <= count; ++i) {
    // Row 66 gets 40 letters and row count - 30 gets 55, which is row 100 of 130 or row 2970 of
    // 3000. The rest get 0 to 4, so the widest name comes late and must still widen the column.
    const int wide = i == 66 ? 40 : i == count - 30 ? 55 : i % 5;
    const QString name = QStringLiteral("p%1%2.jpg").arg(i, 4, 10, QLatin1Char('0')).arg(QString(wide, 'w'));
    names << name;
    // Row 90 stays in the list without a file, to include the "?" cells in the measurement.
    if (i == 90) continue;
    // Hard links to a few pictures of several sizes: a long list costs no more to make.
    const QString source = dir.path() + QStringLiteral("/.src/%1_%2.jpg").arg(i % 9).arg(i % 4);
    // Made at first use. The remainders by 9 and by 4 combine to at most 36 pictures, however long
    // the list is.
    if (!QFileInfo::exists(source)) {
      ASSERT_TRUE(fixtures::WriteBytes(source, fixtures::MakeJpeg(8 + i % 9, 8 + i % 4)));
    }
    ASSERT_EQ(::link(os::PathBytes(source).constData(), os::PathBytes(dir.path() + "/" + name).constData()), 0);
  }
  Select(names);
  frmPublish* f = Open();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->sggPublish->RowCount(), count);
  EXPECT_EQ(Cell(f, 90, "Dimensions").Text(), "?");
  for (int c = 0; c < f->sggPublish->ColumnCount(); ++c)
    EXPECT_EQ(ShownWidth(f->sggPublish, c), FreshFittingWidth(f->sggPublish, c)) << "column " << c;
  const int first = f->sggPublish->Columns().Item("Files To Publish").Position();
  // Guards the comparison above: if the heading were the widest item, the widths could agree
  // without the names having been measured.
  EXPECT_GT(ShownWidth(f->sggPublish, first),
            f->sggPublish->View()->horizontalHeader()->sectionSizeHint(
                f->sggPublish->View()->horizontalHeader()->logicalIndex(first)))
      << "the longest name, not the heading, sets the width";
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
}

// 130 rows reach past the special rows 66, 90 and 100; 3000 rows make the list fill over many
// blocks.
INSTANTIATE_TEST_SUITE_P(Rows, PublishWidths, testing::Values(130, 3000));

}  // namespace
