// The spreadsheet export: the workbook as the grid shows it, read back by two independent readers
// (libfreexl and LibreOffice Calc), and the "Export To Excel..." command.

#include <QCheckBox>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ListFixture.h"
#include "XlsReaders.h"
#include "platform/TmpfsMount.h"
#include "platform/error/RuntimeError.h"
#include "platform/grid/GridExport.h"
#include "platform/grid/GridModel.h"
#include <QtEndian>
#include "platform/ui/StatusBar.h"
#include "shell/frmCommonDialog.h"

using namespace list_tests;
using xls_readers::ReadWithCalc;
using xls_readers::ReadWithFreexl;

namespace {

// Puts one row on each line, so a failed comparison prints both tables in readable form.
QString Text(const xls_readers::Sheet& s) {
  QStringList lines;
  for (const QStringList& r : s.rows) lines << r.join(" | ");
  return lines.join("\n");
}

// The table the grid shows in the test of the whole export: "ISO" moved first, "Firmware" and
// "Flash" switched off, the rows grouped by "Make" (which is hidden while grouped).
class ExportTest : public ListTest {
 protected:
  // Exports to a file and gives its path.
  QString ExportAs(const QString& name) {
    const QString path = dir.path() + "/out/" + name;
    // ExportFile does not create a missing folder but fails with "Path not found", so the folder
    // is made first.
    QDir().mkpath(dir.path() + "/out");
    Grid()->ExportFile(path, grid::sgExportExcel, 18);
    return path;
  }
  // The expected table, built from the grid itself: shown columns in display order, group rows.
  static QVector<QStringList> Expected() {
    // Reads the grid's present state, so call it after every move, grouping or switch that the
    // export should reflect.
    grid::SGGrid* g = Grid();
    QVector<QStringList> rows;
    QStringList heading;
    QStringList keys;
    for (int p = 0; p < g->ColumnCount(); ++p) {
      // ItemAt counts display positions from 0, while Columns().Item takes a key or a number from
      // 1. Walking the positions gives the order the user sees.
      grid::Column c = g->Columns().ItemAt(p);
      if (c.Hidden()) continue;
      heading << c.Caption();
      keys << c.Key();
    }
    rows << heading;
    for (int r = 0; r < g->Shown()->rowCount(); ++r) {
      // A group row carries its heading text in the first cell and nothing else, whatever the
      // number of columns.
      if (g->Shown()->HeadingLevel(r) > 0) {
        rows << QStringList{g->Shown()->HeadingText(r)};
        continue;
      }
      QStringList row;
      // SourceRow counts from 0 and Rows().Item from 1, hence the + 1. The Id then finds the cells
      // even where grouping has reordered the shown rows.
      const int id = g->Rows().Item(g->Shown()->SourceRow(r) + 1).Id();
      for (const QString& k : keys) {
        QString t = g->CellByKey(id, k).Text();
        double number = 0;
        // Both conditions matter: a number column's text that NumberOf refuses stays text, and
        // digits in a text column are left as they are.
        if (g->Columns().Item(k).DataType() == grid::sgtNumber && grid::GridModel::NumberOf(t, &number))
          t = xls_readers::NumberText(number);  // a number cell, shown in its shortest form
        row << t;
      }
      while (!row.isEmpty() && row.last().isEmpty()) row.removeLast();
      // Trimmed like the rows of both readers; otherwise a row ending in empty cells would differ
      // from them in length.
      rows << row;
    }
    return rows;
  }
};

TEST_F(ExportTest, TheGridAsShownReadsBackInBothReaders) {
  FourFiles();
  // Makes and models that begin with =, +, @ or - must come back as the same text, not as formulas
  // or as numbers such as 1 for "+1".
  Write("e.jpg", CameraJpeg({"=HYPERLINK(\"x\")", "+1", "2021:01:01 00:00:00", 1600}, 1200, 900));
  Write("f.jpg", CameraJpeg({"@sum", "-2", "2021:01:01 00:00:00", 3200}));
  Select({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"});
  // The settings are stored before Open because the list takes its columns and its group from them
  // while opening.
  modRegistry::SetRegistry("List", "Firmware", 0);
  modRegistry::SetRegistry("List", "Flash", 0);
  modRegistry::SetRegistry("List", "Group", "Make");
  ASSERT_NE(Open(), nullptr);
  Grid()->Columns().Item("ISO").SetPosition(0);
  ASSERT_TRUE(Grid()->Columns().Item("Firmware").Hidden());
  const QVector<QStringList> expected = Expected();
  // The expected table comes from the grid itself, so these two checks make sure that the move and
  // the grouping really took effect before it is used as the measure.
  ASSERT_EQ(expected[0].first(), "ISO");
  ASSERT_FALSE(expected[0].contains("Make"));
  const QString path = ExportAs("list.xls");

  const auto fx = ReadWithFreexl(path);
  ASSERT_TRUE(fx.ok) << fx.error.toStdString();
  EXPECT_EQ(fx.names, QStringList{"EXIF Information"});
  // Wrapping the expected rows in a Sheet sends both sides through the same Text function.
  EXPECT_EQ(Text(fx), Text({true, {}, {}, expected})) << "freexl";
  // Numbers are numbers: ISO and the size as values.
  EXPECT_EQ(fx.rows.value(2).value(0), expected.value(2).value(0));

  // The skip comes after the libfreexl checks, so a machine without Calc has still run those; the
  // test is then reported as skipped.
  if (!xls_readers::CalcAvailable()) GTEST_SKIP() << "LibreOffice Calc is not installed";
  const auto calc = ReadWithCalc(path);
  ASSERT_TRUE(calc.ok) << calc.error.toStdString();
  EXPECT_EQ(Text(calc), Text({true, {}, {}, expected})) << "LibreOffice";
}

// Works without the grid: XlsWorkbook builds the stream, CompoundFile wraps it into a file image,
// and the readers open the result from disk.
TEST(XlsWriter, StringsAcrossContinueRecordsReadBackExactly) {
  QTemporaryDir dir;
  // Long texts of 8-bit and 16-bit characters, lengths chosen so that strings straddle the
  // record boundaries in both forms, and a character outside the basic plane.
  const QString japanese = QString::fromUtf8("\xe3\x82\xad\xe3\x83\xa4\xe3\x83\x8e\xe3\x83\xb3 EOS \xe6\x92\xae\xe5\xbd\xb1");
  // One visible character but two UTF-16 units, so a split at a record boundary could fall between
  // its halves.
  const QString emoji = QString::fromUtf8("\xf0\x9f\x93\xb7");
  QStringList texts;
  for (int i = 0; i < 40; ++i) {
    // The lengths run from 1,005 to 1,513 characters in uneven steps, so the record boundaries
    // fall at changing places inside the strings.
    texts << QString("latin-%1-").arg(i) + QString(997 + i * 13, QChar('a' + i % 26));
    // The Japanese part has 11 units, so these texts run from 663 to 1,093 units, all needing the
    // 16-bit form and alternating with the 8-bit ones.
    texts << japanese.repeated(60 + i) + emoji + QString::number(i);
    // From 4,000 to 4,078 units, or 8,000 to 8,156 bytes: just below the 8,224 bytes a record can
    // hold, so a string may cross one boundary but not two.
    texts << emoji.repeated(2000 + i);
  }
  texts << QString::fromUtf8("caf\xc3\xa9 \xc3\xbc") << QString(16000, 'z');
  grid::XlsWorkbook book("Sheet:[1]/*?\\ with a name longer than thirty-one");
  EXPECT_EQ(book.SheetName(), "Sheet__1_____ with a name longe");
  for (int r = 0; r < texts.size(); ++r) book.AddText(r, 0, texts[r]);
  const QString path = dir.path() + "/strings.xls";
  ASSERT_TRUE(fixtures::WriteBytes(path, grid::CompoundFile(book.WorkbookStream())));
  QVector<QStringList> expected;
  // The longest text here has 16,000 characters, so the cut changes nothing;
  // TextsAreCutWhereACellEnds covers longer ones.
  for (const QString& t : texts) expected << QStringList{t.left(grid::XlsWorkbook::kMaxTextLength)};

  const auto fx = ReadWithFreexl(path);
  ASSERT_TRUE(fx.ok) << fx.error.toStdString();
  // The sizes must match before the loop indexes both lists, so this check ends the test on a
  // difference.
  ASSERT_EQ(fx.rows.size(), expected.size());
  for (int r = 0; r < expected.size(); ++r) EXPECT_EQ(fx.rows[r], expected[r]) << "freexl row " << r;
  EXPECT_EQ(fx.names, QStringList{"Sheet__1_____ with a name longe"});

  if (!xls_readers::CalcAvailable()) GTEST_SKIP() << "LibreOffice Calc is not installed";
  const auto calc = ReadWithCalc(path);
  ASSERT_TRUE(calc.ok) << calc.error.toStdString();
  ASSERT_EQ(calc.rows.size(), expected.size());
  for (int r = 0; r < expected.size(); ++r) EXPECT_EQ(calc.rows[r], expected[r]) << "LibreOffice row " << r;
}

// Texts repeat down a column (a camera's make) and across columns; each cell must still name its
// own text, and each distinct text is stored once.
TEST(XlsWriter, RepeatedTextsReadBackInTheirOwnCells) {
  // "canon" differs from "Canon" in case alone and must stay a text of its own; "b" occurs in two
  // columns and must still be stored once.
  const QVector<QStringList> rows = {
      {"Canon", "Canon", "a"}, {"Canon", "NIKON", "a"}, {"NIKON", "Canon", "b"}, {"Canon", "Canon", "a"},
      {"canon", "Canon", "b"}, {"", "Canon", "b"},      {"Canon", "", "b"},      {"Canon", "b", "a"},
  };
  grid::XlsWorkbook book("Repeats");
  // Empty texts are not added, which leaves gaps at row 5, column 0 and row 6, column 1. The
  // neighbouring cells must not slide into them.
  for (int r = 0; r < rows.size(); ++r)
    for (int c = 0; c < rows[r].size(); ++c)
      if (!rows[r][c].isEmpty()) book.AddText(r, c, rows[r][c]);
  EXPECT_EQ(book.DistinctTexts(), 5);  // Canon, NIKON, canon, a, b
  QTemporaryDir dir;
  const QString path = dir.path() + "/repeats.xls";
  ASSERT_TRUE(fixtures::WriteBytes(path, grid::CompoundFile(book.WorkbookStream())));
  const auto fx = ReadWithFreexl(path);
  ASSERT_TRUE(fx.ok) << fx.error.toStdString();
  ASSERT_EQ(fx.rows.size(), rows.size());
  for (int r = 0; r < rows.size(); ++r)
    for (int c = 0; c < rows[r].size(); ++c)
      EXPECT_EQ(fx.rows[r].value(c), rows[r][c]) << "row " << r << " column " << c;
}

// Texts that are the same once cut to what a cell holds are one text; a text of exactly that length
// ending in the first half of a character loses that half.
TEST(XlsWriter, TextsTheSameOnceCutAreStoredOnce) {
  const int most = grid::XlsWorkbook::kMaxTextLength;
  grid::XlsWorkbook book("Cut");
  // The first two texts are equal after the cut, which makes one distinct text.
  book.AddText(0, 0, QString(most, 'q'));
  book.AddText(1, 0, QString(most, 'q') + "beyond");
  book.AddText(2, 0, QString(most - 1, 'h'));
  // This text has exactly the greatest length and ends in a lone high surrogate. Dropping that
  // half leaves most - 1 times h, the same text as in row 2.
  book.AddText(3, 0, QString(most - 1, 'h') + QChar(0xD83D));
  // One unit shorter than the limit, so the lone half is kept and this is the third distinct text.
  book.AddText(4, 0, QString(most - 2, 'h') + QChar(0xD83D));
  EXPECT_EQ(book.DistinctTexts(), 3);
}

// A text longer than a cell holds is cut at 32,767 characters. Such a string fills four records;
// libfreexl (1.0.6) reads no string spread over more than two, so LibreOffice alone checks it.
TEST(XlsWriter, TextsAreCutWhereACellEnds) {
  QTemporaryDir dir;
  grid::XlsWorkbook book("Long");
  book.AddText(0, 0, QString(40000, 'z'));
  book.AddText(1, 0, QString::fromUtf8("\xe6\x92\xae").repeated(40000));
  // A short text behind the two long ones shows that the reader finds its place again after
  // strings spread over many records.
  book.AddText(2, 0, "after");
  const QString path = dir.path() + "/long.xls";
  ASSERT_TRUE(fixtures::WriteBytes(path, grid::CompoundFile(book.WorkbookStream())));
  if (!xls_readers::CalcAvailable()) GTEST_SKIP() << "LibreOffice Calc is not installed";
  const auto calc = ReadWithCalc(path);
  ASSERT_TRUE(calc.ok) << calc.error.toStdString();
  ASSERT_EQ(calc.rows.size(), 3);
  EXPECT_EQ(calc.rows[0].value(0), QString(32767, 'z'));
  EXPECT_EQ(calc.rows[1].value(0), QString::fromUtf8("\xe6\x92\xae").repeated(32767));
  EXPECT_EQ(calc.rows[2].value(0), "after");
}

TEST(XlsWriter, CompoundFileLayoutForSmallAndLargeStreams) {
  // A small stream is padded to 4,096 bytes; a large one needs DIFAT sectors past 109 FAT sectors.
  struct Case {
    qsizetype streamBytes;
    quint32 fatSectors;
    quint32 difatSectors;
  };
  // 7 MiB are 14,336 sectors of 512 bytes. A FAT sector maps 128 of them, so the data alone fills
  // 112 exactly; the directory and the tables' own sectors need a 113th. The header lists 109 FAT
  // sectors, and the other 4 go into one DIFAT sector.
  for (const Case& c : {Case{100, 1, 0}, Case{7 * 1024 * 1024, 113, 1}}) {
    const QByteArray file = grid::CompoundFile(QByteArray(c.streamBytes, 'x'));
    ASSERT_EQ(file.size() % 512, 0);
    auto u32 = [&](int at) { return qFromLittleEndian<quint32>(file.constData() + at); };
    EXPECT_EQ(file.left(8), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    // Offset 0x2C of the header holds the number of FAT sectors, 0x48 the number of DIFAT sectors
    // and 0x30 the first directory sector.
    EXPECT_EQ(u32(0x2C), c.fatSectors) << c.streamBytes;
    EXPECT_EQ(u32(0x48), c.difatSectors) << c.streamBytes;
    const quint32 dir = u32(0x30);
    // The header takes the first 512 bytes, so sector n starts at 512 + n * 512. Directory entries
    // are 128 bytes long, and the root entry comes first.
    const int entry = 512 + int(dir) * 512 + 128;  // the "Workbook" entry
    // The entry records the padded size, so 100 bytes appear as 4,096. A smaller size would tell a
    // reader to look in the mini stream instead.
    EXPECT_EQ(u32(entry + 0x78), quint32(std::max<qsizetype>(c.streamBytes, 4096)));
  }
}

TEST_F(ExportTest, ALongListOpensInBothReadersWithEveryCell) {
  // No pictures are selected; the rows are made by hand below, which avoids writing thousands of
  // files.
  Select({});
  ASSERT_NE(Open(), nullptr);
  grid::SGGrid* g = Grid();
  // With the heading row this makes 32,768 rows in the sheet.
  const int rows = 32767;
  g->SetRowCount(rows);
  for (int r = 1; r <= rows; ++r) {
    const int id = g->Rows().Item(r).Id();
    for (int c = 1; c <= g->ColumnCount(); ++c) {
      grid::Column col = g->Columns().Item(c);
      // Each text names its column and row, so storing repeated texts once cannot shrink the file.
      // Numbers stay below 977, short enough to need no digit grouping, so the cell text equals
      // what the readers return.
      g->CellByKey(id, col.Key())
          .SetValue(col.DataType() == grid::sgtNumber ? QString::number(r % 977) : QString("%1 row %2 %3").arg(col.Key()).arg(r).arg(QString(24, 'w')));
    }
  }
  const QString path = ExportAs("long.xls");
  // Above this size the file has more than 109 FAT sectors, so both readers have to follow the
  // DIFAT chain.
  EXPECT_GT(QFileInfo(path).size(), 7 * 1024 * 1024);
  const auto fx = ReadWithFreexl(path);
  ASSERT_TRUE(fx.ok) << fx.error.toStdString();
  ASSERT_EQ(fx.rows.size(), rows + 1);
  // Without groups, grid row r, counted from 1, is sheet row r, because the captions take row 0.
  // The columns are compared by display position, the order in which they are exported.
  auto check = [&](const QVector<QStringList>& got, const char* reader) {
    for (int r : {1, 2, 16384, 32766, rows}) {
      const int id = g->Rows().Item(r).Id();
      ASSERT_EQ(got[r].size(), g->ColumnCount()) << reader << " row " << r;
      for (int p = 0; p < g->ColumnCount(); ++p)
        EXPECT_EQ(got[r][p], g->CellByKey(id, g->Columns().ItemAt(p).Key()).Text()) << reader << " row " << r;
    }
  };
  check(fx.rows, "freexl");
  // Five rows are compared in full; this sum covers the others. The reader trims empty cells at
  // the end of a row, so a lost last cell would lower it.
  int cells = 0;
  for (const QStringList& r : fx.rows) cells += int(r.size());
  EXPECT_EQ(cells, (rows + 1) * g->ColumnCount());

  if (!xls_readers::CalcAvailable()) GTEST_SKIP() << "LibreOffice Calc is not installed";
  const auto calc = ReadWithCalc(path);
  ASSERT_TRUE(calc.ok) << calc.error.toStdString();
  ASSERT_EQ(calc.rows.size(), rows + 1);
  check(calc.rows, "LibreOffice");
}

// ---- The command ----

TEST_F(ExportTest, TheCommandAsksForAFileAndReportsTheOutcome) {
  FourFiles();
  frmList* f = Open();
  ASSERT_NE(f, nullptr);
  QDir().mkpath(dir.path() + "/out");
  const QString target = dir.path() + "/out/chosen";  // no extension: used as it is
  // Queued before the click, because the command asks and receives its answer within that call.
  // With nothing queued, as at the second click below, the dialog counts as cancelled.
  sandbox.ui.files.push_back({target});
  f->mnuExportToExcel_Click();
  ASSERT_EQ(sandbox.ui.fileRequests.size(), 1u);
  const ui::FileRequest& r = sandbox.ui.fileRequests[0];
  EXPECT_EQ(r.caption, "Lumora - Export to Excel");
  EXPECT_EQ(r.fileName, "Lumora EXIF.xls");
  EXPECT_EQ(r.filter, "Excel Workbook (*.xls)|*.xls");
  EXPECT_EQ(r.initialDir, CurrentDirectory);
  EXPECT_TRUE(r.save);
  EXPECT_TRUE(r.overwritePrompt);
  EXPECT_TRUE(sandbox.ui.messages.empty()) << "no question while the settings are unchanged";
  // The two spaces at the end belong to the status text.
  EXPECT_EQ(Status("Status"), "Created " + target + "  ");
  EXPECT_TRUE(ReadWithFreexl(target).ok);
  // The dialog's form must be gone once the command returns.
  EXPECT_EQ(frmCommonDialog::Form(), nullptr);

  // Cancel in the dialog.
  f->mnuExportToExcel_Click();
  EXPECT_EQ(Status("Status"), "Export to Excel cancelled  ");

  // A failure: one warning, then the status.
  const QString missing = dir.path() + "/no such folder/list.xls";
  sandbox.ui.files.push_back({missing});
  f->mnuExportToExcel_Click();
  // The list was empty after the first export, so a count of one also shows that neither that
  // export nor the cancelled one raised a message.
  ASSERT_EQ(sandbox.ui.messages.size(), 1u);
  EXPECT_EQ(sandbox.ui.messages[0].text, "Could not export " + missing + ".\r\nPath not found.");
  EXPECT_EQ(sandbox.ui.messages[0].icon, ui::Icon::Exclamation);
  EXPECT_EQ(Status("Status"), "Export to Excel failed  ");
}

// One answer to the question about changed settings, with the effects it must have; the values are
// listed at the instantiation below.
struct QuestionCase {
  const char* name;
  ui::Answer answer;
  bool dialog;        // the Save dialog opens
  bool previewed;     // the list was built again before
  bool askedAgain;    // the next export asks again
};
void PrintTo(const QuestionCase& c, std::ostream* os) { *os << c.name; }
class ExportQuestion : public ExportTest, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(ExportQuestion, ChangedSettingsAreOfferedAPreviewFirst) {
  const QuestionCase& c = GetParam();
  FourFiles();
  frmList* f = Open();
  ASSERT_NE(f, nullptr);
  // Unchecking the box changes the setting but not the grid. Whether the ISO column is hidden
  // later therefore tells if the list was built again.
  f->chkColumns[frmList::SwitchNames().indexOf("ISO")]->setChecked(false);
  ASSERT_TRUE(f->bSettingsChanged);
  const QString status = Status("Status");
  sandbox.ui.answers.push_back(c.answer);
  // A file is queued for Cancel too, so the missing file request there comes from the answer and
  // not from an empty queue.
  sandbox.ui.files.push_back({dir.path() + "/q.xls"});
  f->mnuExportToExcel_Click();
  ASSERT_GE(sandbox.ui.messages.size(), 1u);
  EXPECT_EQ(sandbox.ui.messages[0].text,
            "The settings have changed but not been previewed.\r\nThe export operation uses the current list as the "
            "output.\r\nDo you want to update the list with the current settings before exporting?");
  EXPECT_EQ(sandbox.ui.messages[0].buttons, ui::Buttons::YesNoCancel);
  EXPECT_EQ(sandbox.ui.messages[0].icon, ui::Icon::Question);
  EXPECT_EQ(sandbox.ui.fileRequests.size(), c.dialog ? 1u : 0u);
  EXPECT_EQ(Grid()->Columns().Item("ISO").Hidden(), c.previewed);
  // After No or Cancel the change is still not previewed, so the flag stays set and the question
  // returns; Yes clears it.
  EXPECT_EQ(f->bSettingsChanged, c.askedAgain);
  if (!c.dialog) {
    EXPECT_EQ(Status("Status"), status) << "no status on Cancel";
  }
  if (c.dialog) {
    const auto fx = ReadWithFreexl(dir.path() + "/q.xls");
    ASSERT_TRUE(fx.ok);
    // After No the workbook still contains ISO although its box is unchecked, because the export
    // takes the grid as it stands.
    EXPECT_EQ(fx.rows[0].contains("ISO"), !c.previewed);
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, ExportQuestion,
                         ::testing::Values(QuestionCase{"Yes", ui::Answer::Yes, true, true, false},
                                           QuestionCase{"No", ui::Answer::No, true, false, true},
                                           QuestionCase{"Cancel", ui::Answer::Cancel, false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExportTest, APreviewCancelledAfterYesStillExportsWhatItBuilt) {
  FourFiles();
  frmList* f = Open();
  ASSERT_NE(f, nullptr);
  f->chkColumns[0]->setChecked(false);
  // The picture disappears after the list was opened, so the rebuild that follows Yes meets a
  // missing file and asks whether to go on.
  ASSERT_TRUE(QFile::remove(CurrentDirectory + "a.jpg"));
  sandbox.ui.answers = {ui::Answer::Yes, ui::Answer::No};  // update first; then stop at the missing file
  sandbox.ui.files.push_back({dir.path() + "/partial.xls"});
  f->mnuExportToExcel_Click();
  // Stopping the rebuild does not stop the export: the Save dialog still opens and a readable
  // workbook is written.
  EXPECT_EQ(sandbox.ui.fileRequests.size(), 1u);
  EXPECT_EQ(Status("Status"), "Created " + dir.path() + "/partial.xls  ");
  EXPECT_TRUE(ReadWithFreexl(dir.path() + "/partial.xls").ok);
}

// Where the file cannot be written: the old file stays and the description names the cause.
struct FailCase {
  const char* name;
  std::function<QString(const QString& dir)> target;  // makes the situation, gives the path
  const char* description;
};
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }
class ExportFailure : public ExportTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(ExportFailure, LeavesTheOldFileAndNamesTheCause) {
  Select({});
  ASSERT_NE(Open(), nullptr);
  const QString path = GetParam().target(dir.path());
  // False for a missing path and also for a folder of that name, so the content is compared just
  // where an old file was there.
  const bool existed = QFileInfo(path).isFile();
  const QByteArray before = existed ? fixtures::ReadBytes(path) : QByteArray();
  try {
    Grid()->ExportFile(path, grid::sgExportExcel, 18);
    ADD_FAILURE() << "the export did not fail";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.Description(), GetParam().description);
  }
  if (existed) {
    EXPECT_EQ(fixtures::ReadBytes(path), before);
  }
  QDir d(QFileInfo(path).absolutePath());
  // QDir::Files leaves out the folder named "a folder.xls", so that case expects 0, as does the
  // missing folder, which has nothing to list.
  EXPECT_TRUE(d.entryList({"*.xls"}, QDir::Files | QDir::Hidden).size() == (existed ? 1 : 0));
  // The hidden flag is needed because the pattern looks for names beginning with a dot, which a
  // plain listing omits.
  EXPECT_TRUE(d.entryList({".*lumora*"}, QDir::Files | QDir::Hidden).isEmpty()) << "no staging file is left";
}

INSTANTIATE_TEST_SUITE_P(
    Causes, ExportFailure,
    ::testing::Values(
        FailCase{"ReadOnlyFile",
                 [](const QString& d) {
                   const QString p = d + "/old.xls";
                   fixtures::WriteBytes(p, "old workbook");
                   // The file is locked but its folder is not, so a rename over it would be
                   // allowed by the system. The export has to respect the file's own mode.
                   QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
                   return p;
                 },
                 "Permission denied"},
        FailCase{"Folder",
                 [](const QString& d) {
                   QDir().mkpath(d + "/a folder.xls");
                   return d + "/a folder.xls";
                 },
                 "Path/File access error"},
        FailCase{"MissingFolder", [](const QString& d) { return d + "/gone/list.xls"; }, "Path not found"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExportTest, AFolderThatCannotBeWrittenGivesPermissionDenied) {
  Select({});
  ASSERT_NE(Open(), nullptr);
  // Root writes into any folder whatever its mode: a read-only volume stands in for it there.
  TmpfsMount mount(QStringLiteral("size=1m"));
  QString folder = dir.path() + "/locked";
  if (geteuid() == 0) {
    REQUIRE_TMPFS(mount);
    folder = mount.Path();
  }
  QDir().mkpath(folder);
  const QString path = folder + "/old.xls";
  // The old file must be written before the folder is locked, since nothing can be created there
  // afterwards.
  ASSERT_TRUE(fixtures::WriteBytes(path, "old workbook"));
  if (geteuid() == 0) {
    // Remounting keeps the files on the volume and turns off writing, so the old workbook can
    // still be read for the comparison.
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m"), 0);
  } else {
    // Mode 0555 allows listing and entering the folder but not creating, renaming or removing
    // entries in it.
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0555), 0);
  }
  try {
    Grid()->ExportFile(path, grid::sgExportExcel, 18);
    ADD_FAILURE() << "the export did not fail";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.Description(), "Permission denied");
  }
  EXPECT_EQ(fixtures::ReadBytes(path), QByteArray("old workbook"));
  // The write permission is given back so that the temporary folder can be deleted with its
  // content.
  if (geteuid() != 0) chmod(QFile::encodeName(folder).constData(), 0755);
}

TEST_F(ExportTest, AFullDiskIsNamedAndLeavesTheOldFile) {
  Select({});
  ASSERT_NE(Open(), nullptr);
  grid::SGGrid* g = Grid();
  g->SetRowCount(3000);
  // Each text is distinct and at least 88 characters long, so 3,000 of them need over 264,000
  // bytes, far more than the 65,536 of the volume.
  for (int r = 1; r <= 3000; ++r) g->CellByKey(g->Rows().Item(r).Id(), "Make").SetValue(QString("maker %1 %2").arg(r).arg(QString(80, 'm')));
  TmpfsMount mount(QStringLiteral("size=64k"));
  REQUIRE_TMPFS(mount);
  const QString path = mount.Path() + "/list.xls";
  ASSERT_TRUE(fixtures::WriteBytes(path, "old workbook"));
  try {
    g->ExportFile(path, grid::sgExportExcel, 18);
    ADD_FAILURE() << "the export did not fail";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.Description(), "Disk full");
  }
  EXPECT_EQ(fixtures::ReadBytes(path), QByteArray("old workbook"));
  // An exact listing with hidden files included: a staging file left behind would show here and
  // keep the small volume full.
  EXPECT_EQ(QDir(mount.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"list.xls"});
}

#ifdef LUMORA_XLS_EXPORT_VICTIM
// Runs a separate program, named by the macro, that exports over an existing workbook, and kills
// it at different moments. Whatever the moment, the path must hold the old bytes or a complete new
// workbook.
TEST(XlsExportKill, AKilledExportLeavesTheOldWorkbookOrAWholeNewOne) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/list.xls";
  ASSERT_TRUE(fixtures::WriteBytes(path, grid::CompoundFile(grid::XlsWorkbook("old").WorkbookStream())));
  const QByteArray old = fixtures::ReadBytes(path);
  // A fixed seed repeats the same delays, from 5 to 399 ms, in every run; where the export stands
  // at that time still depends on the machine.
  QRandomGenerator random(1214);
  int sawOld = 0, sawNew = 0;
  for (int round = 0; round < 6; ++round) {
    QProcess victim;
    victim.start(LUMORA_XLS_EXPORT_VICTIM, {path});
    ASSERT_TRUE(victim.waitForStarted());
    ASSERT_TRUE(victim.waitForReadyRead(60000));  // it says when it starts writing
    QThread::msleep(random.bounded(5, 400));
    // SIGKILL cannot be caught, so the program gets no chance to tidy up or finish its writing.
    kill(pid_t(victim.processId()), SIGKILL);
    victim.waitForFinished();
    const QByteArray now = fixtures::ReadBytes(path);
    // Equal bytes mean that the old workbook was not yet replaced. Anything else must open and
    // have all 32,768 rows, so a half-written file fails here.
    if (now == old) {
      ++sawOld;
    } else {
      const auto fx = ReadWithFreexl(path);
      ASSERT_TRUE(fx.ok) << "round " << round << ": " << fx.error.toStdString();
      EXPECT_EQ(fx.rows.size(), 32768) << "round " << round;
      ++sawNew;
    }
    // The filter looks at names ending in .xls, so a leftover with another ending does not count.
    EXPECT_EQ(QDir(dir.path()).entryList({"*.xls"}, QDir::Files | QDir::Hidden), QStringList{"list.xls"});
  }
  // Which outcome a round meets depends on timing, so the sum is checked and neither count is
  // required to be above zero.
  EXPECT_EQ(sawOld + sawNew, 6);
}
#endif

}  // namespace
