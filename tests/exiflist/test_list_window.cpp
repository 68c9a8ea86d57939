// The EXIF list window: opening, the list build, the column switches, the link cell and the
// placement.

#include <QCheckBox>
#include <functional>
#include <QPushButton>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QThread>

#include "ListFixture.h"
#include "platform/grid/GridModel.h"
#include "support/BarWatch.h"
#include "support/GridWidths.h"
#include "support/HeldWorkers.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Twips.h"
#include "shell/EventStep.h"
#include "shell/modEXIF.h"
#include "shell/frmProgress.h"
#include "shell/frmError.h"
#include "platform/ui/Owner.h"
#include "viewedit/frmQuickView.h"
#include "platform/ui/ProgressBar.h"
#include "support/Patience.h"

using namespace list_tests;

namespace {

const QStringList kHeadings{"Name",
                            "Dimensions",
                            "Size (KB)",
                            "Date",
                            "Make",
                            "Model",
                            "Firmware",
                            "Shutter (sec)",
                            "FStop",
                            "Exposure Program",
                            "Meter",
                            "EV",
                            "ISO",
                            "Focal Length (mm)",
                            "Subject Distance (m)",
                            "Flash",
                            "Maximum Aperture"};

TEST_F(ListTest, OpeningListsEveryFileSortedByNameWithItsExifFields) {
  FourFiles();
  frmList* f = Open();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(main.status.value(0), "List mode  ");
  EXPECT_FALSE(main.window.isEnabled());
  EXPECT_EQ(f->windowTitle(), "Lumora - List");
  for (QCheckBox* box : f->chkColumns) EXPECT_EQ(box->checkState(), Qt::Checked) << box->text().toStdString();
  for (const QString& name : frmList::SwitchNames()) EXPECT_EQ(Stored(name), "1") << name.toStdString();

  grid::SGGrid* g = Grid();
  EXPECT_EQ(g->GridCaption(), "EXIF Information");
  QStringList headings;
  for (int p = 0; p < g->ColumnCount(); ++p) headings << g->Columns().ItemAt(p).Caption();
  EXPECT_EQ(headings, kHeadings);
  EXPECT_EQ(ColumnTexts("Name"), (QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
  EXPECT_EQ(ColumnTexts("Make"), (QStringList{"NIKON", "Canon", "Canon", ""}));
  EXPECT_EQ(ColumnTexts("Model"), (QStringList{"D750", "EOS R5", "EOS 5D", ""}));
  EXPECT_EQ(ColumnTexts("ISO"), (QStringList{"800", "200", "100", ""}));
  EXPECT_EQ(Cell(1, "Date"), "2023:01:02 03:04:05");
  EXPECT_EQ(Cell(1, "Dimensions"), "48 x 32");
  // The file without EXIF: only its measures.
  EXPECT_EQ(Cell(4, "Dimensions"), "40 x 30");
  EXPECT_FALSE(Cell(4, "Size").isEmpty());
  for (int k = 3; k < kHeadings.size(); ++k)
    EXPECT_EQ(Cell(4, g->Columns().Item(k + 1).Key()), "") << kHeadings[k].toStdString();

  EXPECT_EQ(Status("TotalFiles"), "4 file(s)  ");
  EXPECT_EQ(Status("Status"), "List complete  ");
  EXPECT_EQ(f->cmdPreview->toolTip(), "Update List");
  EXPECT_FALSE(f->bSettingsChanged);
  EXPECT_TRUE(f->isEnabled());
  EXPECT_EQ(frmProgress::Form(), nullptr);
  EXPECT_TRUE(sandbox.errors.reports.isEmpty()) << sandbox.errors.reports.join("\n").toStdString();

  frmList::Unload();
  EXPECT_TRUE(main.window.isEnabled());
  EXPECT_EQ(main.status.last(), "List exited  ");
  EXPECT_FALSE(CancelRequested);
}

TEST_F(ListTest, NoFilesGiveZeroRowsAndACompleteList) {
  Select({});
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(Grid()->RowCount(), 0);
  EXPECT_EQ(Status("TotalFiles"), "0 file(s)  ");
  EXPECT_EQ(Status("Status"), "List complete  ");
}

TEST_F(ListTest, ToolbarAndMenusCarryTheirKeysAndShortcuts) {
  Select({});
  frmList* f = Open();
  ASSERT_NE(f, nullptr);
  QStringList keys, tips;
  for (int i = 1; i <= f->tolTop->Count(); ++i) {
    keys << f->tolTop->Button(i)->Key();
    tips << f->tolTop->Button(i)->ToolTipText();
  }
  EXPECT_EQ(keys, (QStringList{"", "ManageFavorites", "", "Print", "", "ExportToExcel", "", "Exit"}));
  EXPECT_EQ(tips[7], "Exit");
  EXPECT_EQ(f->mnuExportToExcel->shortcut(), QKeySequence("Ctrl+E"));
  EXPECT_EQ(f->mnuExit->shortcut(), QKeySequence(Qt::Key_F12));
  EXPECT_EQ(f->staStatus->Panel(1)->Key(), "TotalFiles");
  EXPECT_EQ(f->staStatus->Panel(2)->ToolTipText(), "Status");

  // Before activation the toolbar does nothing; after it, "Exit" closes the window.
  f->bActivated = false;
  f->tolTop_ButtonClick(f->tolTop->Button("Exit"));
  EXPECT_NE(frmList::Form(), nullptr);
  f->bActivated = true;
  f->tolTop_ButtonClick(f->tolTop->Button(3));  // a separator
  EXPECT_TRUE(f->isVisible());
  f->tolTop_ButtonClick(f->tolTop->Button("Exit"));
  EXPECT_FALSE(f->isVisible());
  EXPECT_EQ(main.status.last(), "List exited  ");
}

// A missing file, or one that is no picture, asks whether to go on; Yes keeps the row's earlier
// cells, No cancels the build (and the grouping comes back all the same).
struct MissingCase {
  const char* name;
  ui::Answer answer;
  const char* status;
  bool noPicture = false;  // the file is there, but holds no picture
};
void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class MissingFile : public ListTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingFile, IsAskedAboutAndKeepsItsCells) {
  FourFiles();
  ASSERT_NE(Open(), nullptr);
  const QString path = CurrentDirectory + "b.jpg";
  ASSERT_TRUE(QFile::remove(path));
  if (GetParam().noPicture) Write("b.jpg", QByteArray("not a picture"));
  modRegistry::SetRegistry("List", "Group", "Make");
  sandbox.ui.messages.clear();
  sandbox.ui.answers.push_back(GetParam().answer);
  frmList::Form()->cmdPreview_Click();
  ASSERT_EQ(sandbox.ui.messages.size(), 1u);
  EXPECT_EQ(sandbox.ui.messages[0].text,
            path + (GetParam().noPicture ? " is invalid." : " is missing.") + "\r\n\r\nContinue?");
  EXPECT_EQ(sandbox.ui.messages[0].buttons, ui::Buttons::YesNo);
  EXPECT_EQ(Cell(2, "Model"), "EOS R5") << "the row keeps the cells of the earlier build";
  EXPECT_EQ(Status("Status"), GetParam().status);
  EXPECT_EQ(Grid()->GroupBy().Count(), 1);
  EXPECT_TRUE(Grid()->Columns().Item("Make").Hidden());
  if (GetParam().answer == ui::Answer::No) {
    EXPECT_EQ(Cell(3, "Model"), "EOS 5D") << "rows after the cancel keep theirs too";
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, MissingFile,
                         ::testing::Values(MissingCase{"Yes", ui::Answer::Yes, "List complete  "},
                                           MissingCase{"No", ui::Answer::No, "List cancelled  "},
                                           MissingCase{"NoPictureYes", ui::Answer::Yes, "List complete  ", true},
                                           MissingCase{"NoPictureNo", ui::Answer::No, "List cancelled  ", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListTest, CancelInTheProgressWindowStopsBeforeTheNextRow) {
  Write("a.jpg", CameraJpeg({"A", "One", "2020:01:01 00:00:00", 100}));
  Write("b.jpg", CameraJpeg({"B", "Two", "2020:01:01 00:00:00", 100}));
  Write("c.jpg", CameraJpeg({"C", "Three", "2020:01:01 00:00:00", 100}));
  Select({});
  ASSERT_NE(Open(), nullptr);
  Select({"a.jpg", "b.jpg", "c.jpg"});
  frmList::Form()->LoadListList();
  int bar = -1;
  // The Cancel button is pressed while the events after the first row run.
  testing_support::BarWatch press([&](frmProgress* p) {
    p->cmdCancel->click();
    bar = p->prgProgress->ProgressValue();
    return true;
  });
  frmList::Form()->cmdPreview_Click();
  EXPECT_EQ(bar, 33);
  EXPECT_EQ(ColumnTexts("Make"), (QStringList{"A", "", ""}));
  EXPECT_EQ(Status("Status"), "List cancelled  ");
  EXPECT_EQ(frmProgress::Form(), nullptr);
  EXPECT_TRUE(frmList::Form()->isEnabled());
}

// On a machine whose every core is busy, the lowered workers may get no core for a long while.
// The opening never stands still waiting for them with events stopped: it lists the names
// without them, and the build waits for the records they read while letting events run. Here
// every worker is held until events run during the build; an opening that waited on them before
// would be let go only by the hold's safety timeout.
TEST_F(ListTest, OpeningWaitsForNoWorkerWithEventsStopped) {
  Write("a.jpg", CameraJpeg({"A", "One", "2020:01:01 00:00:00", 100}));
  Write("b.jpg", CameraJpeg({"B", "Two", "2020:01:01 00:00:00", 100}));
  Select({"b.jpg", "a.jpg"});
  testing_support::HeldWorkers held;
  QTimer letGo;
  QObject::connect(&letGo, &QTimer::timeout, [&] {
    if (frmList::Form() && Status("Status") == "Listing file(s)...  ") held.Release();
  });
  letGo.start(1);
  ASSERT_NE(Open(), nullptr);
  letGo.stop();
  EXPECT_FALSE(held.TimedOut());
  EXPECT_EQ(ColumnTexts("Name"), (QStringList{"a.jpg", "b.jpg"}));
  EXPECT_EQ(ColumnTexts("Make"), (QStringList{"A", "B"}));
  EXPECT_EQ(Status("Status"), "List complete  ");
}

// Qt's fonts take one lock for every thread: a lowered reader that measured the texts it makes
// would hold it, with no core to run on a busy machine, while the user-interface thread waited
// for it to paint the list. The readers measure nothing: the cells they fill carry no measure,
// the names (set on the user-interface thread) do, and every column still fits its texts.
TEST_F(ListTest, TheReadersMeasureNoTextAndTheColumnsStillFitTheirTexts) {
  Write("a.jpg", CameraJpeg({"Canon", "EOS R5", "2021:05:01 10:00:00", 100}));
  Write("b.jpg", CameraJpeg({"NIKON CORPORATION", "NIKON Z 9", "2022:06:02 11:00:00", 6400}));
  Write("c.jpg", fixtures::MakeJpeg(64, 48));
  Select({"a.jpg", "b.jpg", "c.jpg"});
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(Status("Status"), "List complete  ");
  ASSERT_EQ(Cell(2, "Make"), "NIKON CORPORATION");
  const grid::GridModel* model = Grid()->Model();
  const int name = model->LogicalOfKey("Name");
  ASSERT_EQ(model->rows.size(), 3);
  for (const grid::GridModel::RowData& row : model->rows) {
    EXPECT_GE(row.cells[name].carried, 0) << "a name set on the user-interface thread carries its measure";
    for (const QString& key : frmList::SwitchNames())
      EXPECT_EQ(row.cells[model->LogicalOfKey(key)].carried, -1) << key.toStdString();
  }
  for (int c = 0; c < Grid()->ColumnCount(); ++c)
    EXPECT_EQ(testing_support::ShownWidth(Grid(), c), testing_support::FreshFittingWidth(Grid(), c)) << "column " << c;
}

// Rows that repeat some fields of the rows before them and not others (a few makes and models
// and sensitivities over many files, in no order, some without EXIF data) each show their own
// file's record in every column, as it reads alone.
TEST_F(ListTest, RowsRepeatingFieldsInAnyOrderEachShowTheirOwnRecord) {
  const QStringList makes{"Canon", "NIKON", "FUJIFILM", "Canon ", "SONY", "OLYMPUS", "Pentax"};
  const QStringList models{"EOS R5", "D750", "X-T4", "A7 III", "E-M1", "K-1"};
  QStringList names;
  for (int i = 0; i < 90; ++i) {
    const QString name = QStringLiteral("r%1.jpg").arg((i * 37) % 90, 2, 10, QLatin1Char('0'));
    if (i % 13 == 5) Write(name, fixtures::MakeJpeg(40 + i, 30));
    else
      Write(name, CameraJpeg({makes[(i * i) % makes.size()], models[(i / 3) % models.size()],
                              QStringLiteral("2021:0%1:1%2 10:00:00").arg(1 + i % 9).arg(i % 10), 100 << (i % 5)}));
    names << name;
  }
  Select(names);
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(Status("Status"), "List complete  ");
  ASSERT_EQ(Grid()->RowCount(), 90);
  for (int r = 1; r <= 90; ++r) {
    const QString name = Cell(r, "Name");
    const ExifInfo e = modEXIF::GetEXIF(CurrentDirectory + name);
    EXPECT_EQ(Cell(r, "Dimensions"), e.Dimensions) << name.toStdString();
    EXPECT_EQ(Cell(r, "Size"), e.FileSizeKb) << name.toStdString();
    const QString fields[] = {e.DateTaken,    e.Make,     e.Model, e.Firmware,    e.Shutter,         e.FStop, e.ExposureProgram,
                              e.Meter,        e.ExposureBias, e.Iso, e.FocalLength, e.SubjectDistance, e.Flash, e.MaxAperture};
    for (int k = 0; k < 14; ++k)
      EXPECT_EQ(Cell(r, frmList::SwitchNames()[k + 2]), fields[k]) << name.toStdString() << " " << k;
  }
  for (int c = 0; c < Grid()->ColumnCount(); ++c)
    EXPECT_EQ(testing_support::ShownWidth(Grid(), c), testing_support::FreshFittingWidth(Grid(), c)) << "column " << c;
}

// A row whose file changes while the build runs (its name cell written, or the folder changed)
// after its record was read ahead shows the record of the file it names when its turn comes.
TEST_F(ListTest, ARowWhoseFileChangedDuringTheBuildShowsTheFileItNamesThen) {
  struct Case {
    const char* what;
    std::function<void(const QString& other)> change;
    QStringList makes;
  };
  const Case cases[] = {
      {"a name written into the grid",
       [](const QString&) {
         grid::SGGrid* g = Grid();
         g->CellByKey(g->Rows().Item(3).Id(), "Name").SetValue(QStringLiteral("e.jpg"));
       },
       {"A", "B", "E"}},
      {"the folder changed", [](const QString& other) { CurrentDirectory = other; }, {"A", "Other B", "Other C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString folder = CurrentDirectory;
    Write("a.jpg", CameraJpeg({"A", "One", "2020:01:01 00:00:00", 100}));
    Write("b.jpg", CameraJpeg({"B", "Two", "2020:01:01 00:00:00", 100}));
    Write("c.jpg", CameraJpeg({"C", "Three", "2020:01:01 00:00:00", 100}));
    Write("e.jpg", CameraJpeg({"E", "Five", "2020:01:01 00:00:00", 100}));
    const QString other = folder + "other/";
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_TRUE(fixtures::WriteBytes(other + "b.jpg", CameraJpeg({"Other B", "Two", "2020:01:01 00:00:00", 100})));
    ASSERT_TRUE(fixtures::WriteBytes(other + "c.jpg", CameraJpeg({"Other C", "Three", "2020:01:01 00:00:00", 100})));
    Select({});
    ASSERT_NE(Open(), nullptr);
    Select({"a.jpg", "b.jpg", "c.jpg"});
    frmList::Form()->LoadListList();
    // The change comes while the events after the first row run, the others read ahead by then.
    bool changed = false;
    testing_support::BarWatch change([&](frmProgress*) {
      c.change(other);
      changed = true;
      return true;
    });
    frmList::Form()->cmdPreview_Click();
    EXPECT_TRUE(changed);
    EXPECT_EQ(ColumnTexts("Make"), c.makes);
    EXPECT_EQ(Status("Status"), "List complete  ");
    CurrentDirectory = folder;
    frmList::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A Preview after the list was built reads the files again, as they are then and by the date
// setting then, in every run of rows: nothing read for an earlier build is shown.
TEST_F(ListTest, APreviewShowsTheFilesAndTheDateSettingAsTheyAreThen) {
  QStringList names, makes, dates;
  for (int i = 0; i < 40; ++i) {
    names << QStringLiteral("f%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
    makes << QStringLiteral("Make %1").arg(i);
    dates << QStringLiteral("2020:01:%1 00:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
    Write(names.last(), CameraJpeg({makes.last(), "Model", dates.last(), 100}));
  }
  Select(names);
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(ColumnTexts("Make"), makes);
  ASSERT_EQ(ColumnTexts("Date"), dates);
  for (const int i : {2, 17, 39}) {
    makes[i] = QStringLiteral("Changed %1").arg(i);
    Write(names[i], CameraJpeg({makes[i], "Model", dates[i], 100}));
  }
  frmList::Form()->cmdPreview_Click();
  EXPECT_EQ(ColumnTexts("Make"), makes);
  EXPECT_EQ(ColumnTexts("Date"), dates);
  // The digitised date, which these files do not have.
  modRegistry::SetRegistry("General", "EXIF Date", 1);
  frmList::Form()->cmdPreview_Click();
  EXPECT_EQ(ColumnTexts("Date"), QStringList(QVector<QString>(names.size(), QString())));
  EXPECT_EQ(ColumnTexts("Make"), makes);
  EXPECT_EQ(Status("Status"), "List complete  ");
  // The setting changed between the listing and its build: the build reads by the setting then.
  frmList::Form()->LoadListList();
  modRegistry::SetRegistry("General", "EXIF Date", 0);
  frmList::Form()->cmdPreview_Click();
  EXPECT_EQ(ColumnTexts("Date"), dates);
  EXPECT_EQ(ColumnTexts("Make"), makes);
}

TEST_F(ListTest, AFailureInsideTheRowLoopClosesTheProgressWindow) {
  FourFiles();
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(QFile::remove(CurrentDirectory + "a.jpg"));
  // While the question about the first row is open, the columns go away: the next row fails.
  sandbox.ui.onMessage = [](const ui::MessageRequest&) { Grid()->Columns().Clear(); };
  frmList::Form()->cmdPreview_Click();
  ASSERT_EQ(sandbox.errors.reports.size(), 1);
  EXPECT_TRUE(sandbox.errors.reports[0].startsWith("frmList.cmdPreview_Click - "));
  EXPECT_EQ(frmProgress::Form(), nullptr);
  EXPECT_TRUE(frmList::Form()->isEnabled());
}

TEST_F(ListTest, ASwitchHidesItsColumnAtTheNextPreviewOnly) {
  FourFiles();
  frmList* f = Open();
  ASSERT_NE(f, nullptr);
  const int iso = int(frmList::SwitchNames().indexOf("ISO"));
  f->chkColumns[iso]->setChecked(false);
  EXPECT_EQ(Stored("ISO"), "0");
  EXPECT_TRUE(f->bSettingsChanged);
  EXPECT_FALSE(Grid()->Columns().Item("ISO").Hidden()) << "not before Preview";
  f->cmdPreview_Click();
  EXPECT_TRUE(Grid()->Columns().Item("ISO").Hidden());
  EXPECT_FALSE(Grid()->Columns().Item("Name").Hidden());
  EXPECT_FALSE(f->bSettingsChanged);

  // No readable row: visibility stays as it was.
  f->chkColumns[iso]->setChecked(true);
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) QFile::remove(CurrentDirectory + n);
  f->cmdPreview_Click();
  EXPECT_TRUE(Grid()->Columns().Item("ISO").Hidden());
  EXPECT_EQ(Status("Status"), "List complete  ");

  // A stored "0" is restored unchecked at the next opening, and writes nothing then.
  frmList::Unload();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  modRegistry::SetRegistry("List", "Flash", "0");
  f = Open();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->chkColumns[int(frmList::SwitchNames().indexOf("Flash"))]->checkState(), Qt::Unchecked);
  EXPECT_EQ(Stored("Flash"), "0");
}

TEST_F(ListTest, TheLinkCellOpensTheQuickViewOfItsRow) {
  FourFiles();
  frmList* f = Open();
  ASSERT_NE(f, nullptr);
  QStringList opened;
  frmList::QuickViewEntry = [&](const QString& path, QWidget* owner) {
    EXPECT_EQ(owner, f);
    opened << path;
  };
  grid::SGGrid* g = Grid();
  QTableView* v = g->View();
  auto point = [&](int row, const QString& key) {
    int logical = g->Columns().Item(key).Index() - 1;
    return v->viewport()->mapTo(g, v->visualRect(v->model()->index(row - 1, logical)).center());
  };
  // A release on a cell that is not the link cell does nothing.
  QPoint model = point(2, "Model");
  f->sggList_MouseUp(1, 0, model.x(), model.y());
  EXPECT_TRUE(opened.isEmpty());
  // Hovering makes it the link cell; any button opens the quick view of that row's file.
  f->sggList_MouseMove(0, 0, model.x(), model.y());
  grid::Cell cell = g->CellByKey(g->Rows().Item(2).Id(), "Model");
  EXPECT_EQ(cell.Style().ForeColor(), 0xFF0000u);
  EXPECT_TRUE(cell.Style().Font().Underline());
  for (int button : {1, 2, 4}) f->sggList_MouseUp(button, 0, model.x(), model.y());
  EXPECT_EQ(opened, QStringList(3, CurrentDirectory + "b.jpg"));
  // An empty cell is no link; moving there clears the old one.
  QPoint empty = point(4, "Make");
  f->sggList_MouseMove(0, 0, empty.x(), empty.y());
  EXPECT_EQ(cell.Style().ForeColor(), 0u);
  EXPECT_EQ(f->sLinkColumnKey, "");
  // A deleted file: its warning, nothing opened.
  QPoint name = point(1, "Name");
  f->sggList_MouseMove(0, 0, name.x(), name.y());
  QFile::remove(CurrentDirectory + "a.jpg");
  sandbox.ui.messages.clear();
  f->sggList_MouseUp(1, 0, name.x(), name.y());
  EXPECT_EQ(opened.size(), 3);
  ASSERT_EQ(sandbox.ui.messages.size(), 1u);
  EXPECT_EQ(sandbox.ui.messages[0].text, CurrentDirectory + "a.jpg is missing.");
  // The settings frame clears the link cell.
  f->sggList_MouseMove(0, 0, model.x(), model.y());
  EXPECT_EQ(f->sLinkColumnKey, "Model");
  f->famSettings_MouseMove(0, 0, 1, 1);
  EXPECT_EQ(f->sLinkColumnKey, "");
}

TEST_F(ListTest, TheLinkCellOpensTheRealQuickViewModalOverTheList) {
  FourFiles();
  frmList* f = Open();
  ASSERT_NE(f, nullptr);
  grid::SGGrid* g = Grid();
  QTableView* v = g->View();
  const int logical = g->Columns().Item("Make").Index() - 1;
  const QPoint make = v->viewport()->mapTo(g, v->visualRect(v->model()->index(2, logical)).center());
  f->sggList_MouseMove(0, 0, make.x(), make.y());
  bool modal = false;
  QWidget* parent = nullptr;
  // Events run while the picture decodes, before the quick view shows: it looks until it is up.
  QTimer once;
  QObject::connect(&once, &QTimer::timeout, [&] {
    frmQuickView* q = frmQuickView::Form();
    if (!q || !q->isVisible()) return;
    once.stop();
    modal = QApplication::activeModalWidget() == q;
    parent = ui::OwnerWindow(q);
    q->close();
  });
  once.start(0);
  f->sggList_MouseUp(2, 0, make.x(), make.y());
  EXPECT_TRUE(modal);
  EXPECT_EQ(parent, f) << "owned by the list window";
  EXPECT_EQ(frmQuickView::Form(), nullptr);
}

TEST_F(ListTest, PlacementFirstRunOffScreenAndMaximised) {
  Select({});
  const double sw = ui::ScreenWidthTwips(), sh = ui::ScreenHeightTwips();
  frmList* f = Open();
  ASSERT_NE(f, nullptr);
  // First run: 90 % of the screen, then the inner size of that (so slightly less), centred.
  EXPECT_LE(f->WidthTwips(), 0.9 * sw + 15);
  EXPECT_GT(f->WidthTwips(), 0.85 * sw);
  EXPECT_NEAR(f->LeftTwips(), (sw - f->ScaleWidthTwips()) / 2, 30);
  EXPECT_NEAR(f->TopTwips(), (sh - f->ScaleHeightTwips()) / 2, 30);
  frmList::Unload();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  modRegistry::SetRegistry("List", "Left", sw + 15);
  modRegistry::SetRegistry("List", "Top", 300);
  modRegistry::SetRegistry("List", "Width", 9000);
  modRegistry::SetRegistry("List", "Height", 7000);
  f = Open();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->frameGeometry().topLeft(), QPoint(0, 0)) << "a Left beyond the screen opens at 0, 0";
  EXPECT_NEAR(f->WidthTwips(), 9000, 15);
  frmList::Unload();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  modRegistry::SetRegistry("List", "Left", 1500);
  modRegistry::SetRegistry("List", "Top", 1200);
  f = OpenActive();
  ASSERT_NE(f, nullptr);
  f->SetWindowState(2);
  QApplication::processEvents();
  frmList::Unload();
  EXPECT_EQ(Stored("Window State"), "2");
  EXPECT_EQ(Stored("Left"), "1500") << "a maximised window keeps its normal place in the store";
  EXPECT_EQ(Stored("Top"), "1200");
}

TEST_F(ListTest, OutsideTextShowsAsPlainTextAndLongTextsAreCapped) {
  const QString longMake(10000, QChar('M'));
  Write("a&b.jpg", CameraJpeg({longMake, QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xf0\x9f\x93\xb7"),
                               "2020:01:01 00:00:00", 100}));
  Write("<b>bold.jpg", CameraJpeg({"Make\tWith\x01Control", "X", "2020:01:01 00:00:00", 100}));
  const QByteArray raw = QByteArray("caf\xe9.jpg");
  const QString odd = QFile::decodeName(raw);
  ASSERT_TRUE(fixtures::WriteBytes(CurrentDirectory + odd, CameraJpeg({"Odd", "Name", "2020:01:01 00:00:00", 1})));
  Select({"a&b.jpg", "<b>bold.jpg", odd});
  ASSERT_NE(Open(), nullptr);
  EXPECT_TRUE(sandbox.errors.reports.isEmpty()) << sandbox.errors.reports.join("\n").toStdString();
  const int makeRow = int(ColumnTexts("Name").indexOf("a&b.jpg")) + 1;
  EXPECT_EQ(Cell(makeRow, "Make"), longMake) << "the text stays whole";
  EXPECT_LT(Grid()->Columns().Item("Make").Width(), 2000) << "the column's width is capped";
  EXPECT_EQ(Cell(makeRow, "Model"), QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xf0\x9f\x93\xb7"));
  EXPECT_TRUE(ColumnTexts("Name").contains("<b>bold.jpg"));
  EXPECT_EQ(ColumnTexts("Model").count("Name"), 1) << "the file whose name is not UTF-8 is read";
  for (const QString& make : ColumnTexts("Make")) EXPECT_FALSE(make.contains(QChar(1)));
  EXPECT_FALSE(Grid()->grab().isNull());
}

TEST_F(ListTest, ListingLeavesEveryFileAsItWas) {
  FourFiles();
  QHash<QString, QByteArray> bytes;
  QHash<QString, QDateTime> times;
  for (const QString n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
    testing_support::SetModified(CurrentDirectory + n, testing_support::LocalTime(2020, 2, 3, 4, 5, 6));
    bytes[n] = fixtures::ReadBytes(CurrentDirectory + n);
    times[n] = QFileInfo(CurrentDirectory + n).lastModified();
  }
  ASSERT_NE(OpenActive(), nullptr);
  DragHeadingToGroupArea("Model");
  frmList::Form()->cmdPreview_Click();
  frmList::Unload();
  for (const QString& n : bytes.keys()) {
    EXPECT_EQ(fixtures::ReadBytes(CurrentDirectory + n), bytes[n]) << n.toStdString();
    EXPECT_EQ(QFileInfo(CurrentDirectory + n).lastModified(), times[n]) << n.toStdString();
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

// The list fits its columns to what it listed: the widths are those of measuring every row
// afresh, with the longest texts in the middle, a file without EXIF and a missing one. The rows
// are measured as they arrive, whenever events run: with events let run at every row (a clock
// that moves on at each look), every row is measured ahead of the fit at the end.
TEST_F(ListTest, ColumnWidthsAfterOpeningAreThoseOfMeasuringEveryRow) {
  struct Clock {
    const char* what;
    std::function<qint64()> now;
  };
  qint64 ms = 0;
  const Clock clocks[] = {{"the real clock", {}}, {"events at every row", [&ms] { return ms += 1000; }}};
  QStringList names;
  for (int i = 1; i <= 120; ++i) {
    const QString name = QStringLiteral("p%1%2.jpg").arg(i, 3, 10, QLatin1Char('0')).arg(QString(i == 61 ? 40 : i % 5, 'w'));
    if (i == 30) Write(name, fixtures::MakeJpeg(40, 30));
    else if (i != 90)
      Write(name, CameraJpeg({QString(i == 55 ? 30 : 1 + i % 4, 'M'), QStringLiteral("Model %1").arg(i % 11),
                              QStringLiteral("2020:01:%1 00:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')), 100 * (1 + i % 8)}));
    names << name;
  }
  Select(names);
  for (const Clock& clock : clocks) {
    SCOPED_TRACE(clock.what);
    EventStep::SetClockForTesting(clock.now);
    ASSERT_NE(Open(), nullptr);
    EventStep::SetClockForTesting({});
    EXPECT_EQ(frmList::Form()->staStatus->Panel("Status")->Text(), "List complete  ");
    ASSERT_EQ(Grid()->RowCount(), 120);
    QHeaderView* h = Grid()->View()->horizontalHeader();
    for (int c = 0; c < Grid()->ColumnCount(); ++c) {
      if (h->isSectionHidden(h->logicalIndex(c))) continue;  // a column switched off
      EXPECT_EQ(testing_support::ShownWidth(Grid(), c), testing_support::FreshFittingWidth(Grid(), c)) << "column " << c;
    }
    const int make = Grid()->Columns().Item("Make").Position();
    EXPECT_GT(testing_support::ShownWidth(Grid(), make),
              Grid()->View()->horizontalHeader()->sectionSizeHint(Grid()->View()->horizontalHeader()->logicalIndex(make)))
        << "the longest make, not the heading, sets the width";
    frmList::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// An electronic shutter faster than 1/32767 s overflows the rounding of the shutter text, which is
// reported; the list's readers format the records on their own threads, and every report must
// still reach the user-interface thread, where the error window can be shown.
TEST_F(ListTest, AShutterTooFastToRoundIsReportedOnTheUserInterfaceThread) {
  QStringList names;
  for (int k = 0; k < 8; ++k) {
    names << QString("fast%1.jpg").arg(k);
    Write(names.last(), fixtures::WithExif(fixtures::MakeJpeg(48, 32), [](Exiv2::ExifData& e) {
      e["Exif.Image.Make"] = "FUJIFILM";
      e["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 180000);
    }));
  }
  Select(names);
  QStringList reports;
  int offThread = 0;
  frmError::SetHandler([&](const QString& s) {
    reports << s;
    if (QThread::currentThread() != qApp->thread()) ++offThread;
  });
  ASSERT_NE(Open(), nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return reports.size() >= names.size(); }, testing_support::kPatienceMs));
  frmError::SetHandler(nullptr);
  EXPECT_EQ(offThread, 0);
  EXPECT_EQ(reports, QStringList(QVector<QString>(names.size(), "modEXIF.RoundWholeNumber - Overflow")));
  EXPECT_EQ(ColumnTexts("Shutter"), QStringList(QVector<QString>(names.size(), "1/0")));
  EXPECT_EQ(ColumnTexts("Make"), QStringList(QVector<QString>(names.size(), "FUJIFILM")));
  EXPECT_EQ(Status("Status"), "List complete  ");
}

}  // namespace
