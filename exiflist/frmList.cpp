#include "exiflist/frmList.h"

#include <optional>

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "exiflist/frmPrintList.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/SGGrid.h"
#include "platform/grid/TextAdvances.h"
#include "platform/os/FileName.h"
#include "platform/os/ThreadPriority.h"
#include "platform/ui/DefaultButtons.h"
#include "platform/ui/UiService.h"
#include "shell/IFavoriteTool.h"
#include "shell/frmCommonDialog.h"
#include "platform/pipeline/OrderedPipeline.h"
#include "platform/ui/ActiveSizer.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ThemeIcons.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Twips.h"
#include "platform/ui/WindowPlacement.h"
#include "shell/IFavoriteTool.h"
#include "shell/IgnoreErrors.h"
#include "shell/Rounding.h"
#include "shell/EventStep.h"
#include "shell/RuntimeError.h"
#include "shell/clsMousePointer.h"
#include "shell/frmProgress.h"
#include "shell/modEXIF.h"
#include "shell/modForms.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "shell/modViewsListGrids.h"
#include "shell/modViewsValidImage.h"
#include "viewedit/frmQuickView.h"
#include "platform/ui/Application.h"

namespace {

const QString kSection = QStringLiteral("List");

struct ListColumn {
  const char* key;
  const char* heading;
  int dataType;
};

// The grid's columns in the order they are created; all but "Name" have a switch of the same name.
const ListColumn kColumns[] = {
    {"Name", "Name", grid::sgtText},
    {"Dimensions", "Dimensions", grid::sgtText},
    {"Size", "Size (KB)", grid::sgtNumber},
    {"Date", "Date", grid::sgtDate},
    {"Make", "Make", grid::sgtText},
    {"Model", "Model", grid::sgtText},
    {"Firmware", "Firmware", grid::sgtText},
    {"Shutter", "Shutter (sec)", grid::sgtText},
    {"FStop", "FStop", grid::sgtNumber},
    {"Exposure Program", "Exposure Program", grid::sgtText},
    {"Meter", "Meter", grid::sgtText},
    {"EV", "EV", grid::sgtNumber},
    {"ISO", "ISO", grid::sgtNumber},
    {"Focal Length", "Focal Length (mm)", grid::sgtNumber},
    {"Subject Distance", "Subject Distance (m)", grid::sgtNumber},
    {"Flash", "Flash", grid::sgtText},
    {"Maximum Aperture", "Maximum Aperture", grid::sgtNumber},
};

// The control names of the switches, for the labels of their handlers.
const char* const kSwitchControls[] = {
    "chkDimensions", "chkSize",    "chkDate",          "chkMake",        "chkModel",
    "chkFirmware",   "chkShutter", "chkFStop",         "chkExposureProgram", "chkMeter",
    "chkEV",         "chkISO",     "chkFocalLength",   "chkSubjectDistance", "chkFlash",
    "chkMaximumAperture"};

// The 14 EXIF fields written only for files with EXIF data, in column order from "Date".
constexpr QString ExifInfo::*kExifFields[] = {
    &ExifInfo::DateTaken, &ExifInfo::Make,         &ExifInfo::Model,           &ExifInfo::Firmware,
    &ExifInfo::Shutter,   &ExifInfo::FStop,        &ExifInfo::ExposureProgram, &ExifInfo::Meter,
    &ExifInfo::ExposureBias, &ExifInfo::Iso,       &ExifInfo::FocalLength,     &ExifInfo::SubjectDistance,
    &ExifInfo::Flash,     &ExifInfo::MaxAperture};
static_assert(std::size(kExifFields) + 3 == std::size(kColumns));

// A row's texts as its cells take them, from "Dimensions" on. Made where the record is read, so
// that the loop that fills the grid moves the values into the cells without reading their texts.
// They are measured for the columns' fit on the user-interface thread, as the rows arrive, not
// where they are made: Qt's fonts take one lock for every thread, and a lowered reader measuring
// would hold it, with no core to run on a busy machine, while the user-interface thread waits for
// it to paint.
struct RowTexts {
  static constexpr size_t kCount = std::size(kColumns) - 1;
  size_t written = 0;  // the cells written: all with EXIF data, "Dimensions" and "Size" without
  std::array<QVariant, kCount> values;
};

// The last few texts of each column a thread made for one build. A folder's rows repeat most of
// their fields (one camera's make, model, program and flash; the common stops, speeds and
// sensitivities): the row shares the text kept instead of keeping a copy of its own for as long
// as the list is open.
struct KeptTexts {
  static constexpr size_t kPerColumn = 4;
  std::array<std::array<QString, kPerColumn>, RowTexts::kCount> columns;
  std::array<size_t, RowTexts::kCount> next{};  // the place of each column's next new text
};

// The kept texts of each thread reading for one build.
class KeptByThread {
 public:
  KeptTexts& Mine() {
    std::lock_guard<std::mutex> guard(lock_);
    const std::thread::id me = std::this_thread::get_id();
    for (auto& [thread, kept] : threads_)
      if (thread == me) return *kept;
    threads_.emplace_back(me, std::make_unique<KeptTexts>());
    return *threads_.back().second;
  }

 private:
  std::mutex lock_;
  std::vector<std::pair<std::thread::id, std::unique_ptr<KeptTexts>>> threads_;
};

void Put(RowTexts& row, QString&& text, KeptTexts* kept) {
  const size_t column = row.written++;
  if (!kept) {
    row.values[column] = QVariant(std::move(text));
    return;
  }
  std::array<QString, KeptTexts::kPerColumn>& texts = kept->columns[column];
  auto same = std::find_if(texts.begin(), texts.end(),
                           [&](const QString& k) { return k.isNull() == text.isNull() && k == text; });
  if (same == texts.end()) {
    same = texts.begin() + qsizetype(kept->next[column]);
    kept->next[column] = (kept->next[column] + 1) % KeptTexts::kPerColumn;
    *same = std::move(text);
  }
  row.values[column] = QVariant(*same);
}

// The row's values of a record; with `kept`, texts repeated from the thread's last rows are
// shared.
RowTexts RowTextsOf(ExifInfo&& e, KeptTexts* kept = nullptr) {
  RowTexts row;
  Put(row, std::move(e.Dimensions), kept);
  Put(row, std::move(e.FileSizeKb), kept);
  if (e.HasExif)
    for (QString ExifInfo::*field : kExifFields) Put(row, std::move(e.*field), kept);
  return row;
}

// A row's record as read ahead of the list's loop. A record is read in some tens of
// microseconds: handed over one by one, the readers and the loop would meet at the pipeline, and
// wake each other, for nearly every row. So the rows are read in runs, each run by one reader and
// handed over whole.
struct Read {
  bool failed = false;  // the reading ahead failed: the row is read in the loop
  bool readable = false;
  RowTexts row;
};
using Run = std::vector<Read>;
constexpr int kRowsPerRun = 16;

// The runs taken from the readers. Their memory comes from the reader's heap: freed on the
// user-interface thread, it would take that heap's lock, which a reader with no core to run on
// may hold, and the thread would wait for it. The runs whose rows are written (their values moved
// into the cells) are let go on a worker, some at a time, and the rest with the build.
class TakenRuns {
 public:
  TakenRuns() = default;
  TakenRuns(const TakenRuns&) = delete;
  TakenRuns& operator=(const TakenRuns&) = delete;
  ~TakenRuns() {
    Retire();
    if (!spent_.empty()) os::LetGoOnWorker(std::move(spent_));
  }

  Run taken;  // the run whose rows are being written

  // Sets the run taken aside, for the next.
  void Retire() {
    if (taken.capacity() == 0) return;
    spent_.push_back(std::move(taken));
    taken = Run();
    if (spent_.size() >= kRunsPerLetGo) os::LetGoOnWorker(std::exchange(spent_, {}));
  }

 private:
  static constexpr size_t kRunsPerLetGo = 64;  // about a thousand rows: half a megabyte
  std::vector<Run> spent_;
};

// The readers may run some thousands of rows ahead: the loop's first pass of events paints the new
// window and the progress window, and each later pass paints and measures, for some milliseconds
// in which the readers get through hundreds of rows; a narrower window had them wait for the loop
// there. The rows ahead hold some hundred bytes each besides their texts.
constexpr int kRowsAhead = 8 * pipeline::kListItemsAhead;

// How many names the opening's list takes between two looks at the clock.
constexpr int kNamesPerLook = 500;

QVector<QIcon> MakeToolbarPictures() {
  return ui::ThemeIcons({{"starred", QStyle::SP_DirLinkIcon},
                         {"document-print", QStyle::SP_FileIcon},
                         {"x-office-spreadsheet", QStyle::SP_FileDialogDetailedView},
                         {"window-close", QStyle::SP_DialogCloseButton}});
}

}  // namespace

// The records of the listed files, read on worker threads ahead of the list's loop, which keeps
// its order, its questions and its cancel. The image check is made there too, and the record's
// texts are made into the cells' values (pure work on the texts); the check's question stays in
// the loop.
struct frmList::ListReads {
  ListReads(const QString& folder, QVector<QString> listed, int date)
      : directory(folder),
        names(std::move(listed)),
        paths(PathsOf(folder, names)),
        dateChoice(date),
        records(
            (int(names.size()) + kRowsPerRun - 1) / kRowsPerRun,
            [paths = paths, rowCount = int(names.size()), date, kept = std::make_shared<KeptByThread>()](int run) {
              const int first = run * kRowsPerRun, end = std::min(rowCount, first + kRowsPerRun);
              Run reads(size_t(end - first));
              KeptTexts& mine = kept->Mine();
              for (int i = first; i < end; ++i) {
                Read& r = reads[size_t(i - first)];
                try {
                  // The record's reading probes the header as the image check does: its answer
                  // is the check's, without opening the file a second time.
                  const modEXIF::ExifTexts texts = modEXIF::ReadExifTexts(paths[i]);
                  r.readable = texts.Kind > 0;
                  if (r.readable) r.row = RowTextsOf(modEXIF::ExifFromTexts(texts, date), &mine);
                } catch (...) {
                  r = Read();
                  r.failed = true;
                }
              }
              return reads;
            },
            0, std::max(1, kRowsAhead / kRowsPerRun)) {}

  static QVector<QString> PathsOf(const QString& folder, const QVector<QString>& names) {
    QVector<QString> paths(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) paths[i] = folder + names[i];
    return paths;
  }

  // Whether these reads are of the rows listed now, in the same folder and date.
  bool Of(const QString& folder, const QVector<QString>& listed, int date) const {
    return directory == folder && dateChoice == date && names == listed;
  }

  const QString directory;
  const QVector<QString> names;
  const QVector<QString> paths;
  const int dateChoice;
  pipeline::OrderedPipeline<Run> records;
};

const QStringList& frmList::SwitchNames() {
  static const QStringList names = [] {
    QStringList n;
    for (size_t i = 1; i < std::size(kColumns); ++i) n << QString::fromLatin1(kColumns[i].key);
    return n;
  }();
  return names;
}

frmList::frmList() : ToolWindow(9885, 7275), imlTop_(new QVector<QIcon>) {
  setWindowTitle(AppTitle() + " - List");
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  mnuBar = new QMenuBar(this);
  layout->setMenuBar(mnuBar);
  mnuTasksRoot = mnuBar->addMenu("&Tasks");
  mnuPrint = mnuTasksRoot->addAction("Print...");
  mnuPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  mnuTasksRoot->addSeparator();
  mnuExportToExcel = mnuTasksRoot->addAction("Export To Excel...");
  mnuExportToExcel->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  mnuTasksRoot->addSeparator();
  mnuExit = mnuTasksRoot->addAction("Exit");
  mnuExit->setShortcut(QKeySequence(Qt::Key_F12));
  mnuFavoritesRoot = mnuBar->addMenu("F&avorites");
  mnuAddCurrentSettings = mnuFavoritesRoot->addAction("Add Current Settings");
  mnuAddCurrentSettings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  mnuManage = mnuFavoritesRoot->addAction("Manage...");
  mnuManage->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  mnuFavorites << mnuFavoritesRoot->addSeparator();  // mnuFavorites(0): the saved favorites follow it
  for (QAction* a : {mnuPrint, mnuExportToExcel, mnuExit, mnuAddCurrentSettings, mnuManage}) {
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
  }
  connect(mnuPrint, &QAction::triggered, this, [this] { mnuPrint_Click(); });
  connect(mnuExportToExcel, &QAction::triggered, this, [this] { mnuExportToExcel_Click(); });
  connect(mnuExit, &QAction::triggered, this, [this] { mnuExit_Click(); });
  connect(mnuAddCurrentSettings, &QAction::triggered, this, [this] { mnuAddCurrentSettings_Click(); });
  connect(mnuManage, &QAction::triggered, this, [this] { mnuManage_Click(); });

  tolTop = new ui::Toolbar(this);
  *imlTop_ = MakeToolbarPictures();
  layout->addWidget(tolTop);
  connect(tolTop, &ui::Toolbar::ButtonClick, this, [this](ui::ToolbarButton* b) { tolTop_ButtonClick(b); });

  ActiveSizerMain = new ui::ActiveSizer(this);
  layout->addWidget(ActiveSizerMain, 1);
  famSettings = new QGroupBox("Settings", ActiveSizerMain);
  famSettings->setMouseTracking(true);
  famSettings->installEventFilter(this);
  // The boxes' places were laid out for a smaller dialog font: a caption wider than its place
  // widens its box, and the frame widens to hold the widest box with the same margin on its right
  // as on its left, so that every caption shows whole.
  int widest = ui::TwipsToPixelsX(2023);
  for (int i = 0; i < SwitchNames().size(); ++i) {
    auto* box = new QCheckBox(SwitchNames()[i], famSettings);
    box->setObjectName(kSwitchControls[i]);
    const QRect place = ui::PlaceShowingCaption(box, ui::TwipsRect(120, 360 + 240 * i, 1695, 255));
    widest = std::max(widest, place.right() + 1 + place.left());
    // Clicks and values put from code both run the handler, as the value changes.
    connect(box, &QCheckBox::stateChanged, this, [this, i] { chkColumn_Click(i); });
    chkColumns << box;
  }
  famSettings->setMinimumWidth(widest);
  cmdPreview = new QPushButton("Preview", famSettings);
  cmdPreview->setGeometry(ui::TwipsRect(120, 4320, 1095, 375));
  connect(cmdPreview, &QPushButton::clicked, this, [this] { cmdPreview_Click(); });
  // The window's default button: Enter on a check box presses it.
  ui::SetDefaultButton(this, cmdPreview);
  sggList = new grid::SGGrid(ActiveSizerMain);
  ActiveSizerMain->addWidget(famSettings);
  ActiveSizerMain->addWidget(sggList);
  ActiveSizerMain->setStretchFactor(1, 1);
  connect(sggList, &grid::SGGrid::MouseMove, this,
          [this](int b, int s, int x, int y) { sggList_MouseMove(b, s, x, y); });
  connect(sggList, &grid::SGGrid::MouseUp, this, [this](int b, int s, int x, int y) { sggList_MouseUp(b, s, x, y); });
  connect(sggList, &grid::SGGrid::ColMove, this, [this](int c, int f, int t) { sggList_ColMove(c, f, t); });
  connect(sggList, &grid::SGGrid::BeforeGroupChange, this,
          [this](int k, int r, int l, int& a, int& b, int r2, bool& c) { sggList_BeforeGroupChange(k, r, l, a, b, r2, c); });
  connect(sggList, &grid::SGGrid::AfterGroupChange, this, [this](int k, int i) { sggList_AfterGroupChange(k, i); });

  staStatus = new ui::StatusBar(this);
  layout->addWidget(staStatus);
}

frmList::~frmList() {
  delete imlTop_;
}

QVector<QString> frmList::ListedNames() {
  const int rowCount = sggList->RowCount();
  QVector<QString> names(rowCount);
  const int namePosition = sggList->Columns().Item("Name").Position();
  for (int i = 1; i <= rowCount; ++i) names[i - 1] = sggList->CellByIndex(i, namePosition).Text();
  return names;
}

// ---- Opening ----

void frmList::Entry() {
  // Loaded and handed the main window, shown by the steps below. A failure before the window is
  // shown gives the main window back (with the exit phrase) instead of leaving it disabled.
  frmList* f = Open({"List mode  ", "List exited  "}, false);
  if (!f) return;
  QPointer<frmList> form(f);
  f->OpeningSteps("frmList.Entry", [&] {
    ui::JobScope job(form);  // the first load is the window's own job: a close waits for it
    form->EntrySteps();
  });
}

void frmList::EntrySteps() {
  // Events run between the steps of the opening once the window has its status bar (the window
  // not yet shown, the main window held): making its parts the first time costs some
  // milliseconds each.
  ToolOpening opening(this);
  bActivated = false;
  bColumnOrderChanged = false;
  bSettingsChanged = false;
  sLinkRowId.clear();
  sLinkColumnKey.clear();
  // (The main window's phrase and its disabling come with the hand-over.)

  const double sw = ui::ScreenWidthTwips();
  const double sh = ui::ScreenHeightTwips();
  MoveTwips(GetRegistry(kSection, "Left", 0, "Long").toDouble(), GetRegistry(kSection, "Top", 0, "Long").toDouble(),
            GetRegistry(kSection, "Width", 0.9 * sw, "Long").toDouble(),
            GetRegistry(kSection, "Height", 0.9 * sh, "Long").toDouble());
  const double scaleW = ScaleWidthTwips();
  const double scaleH = ScaleHeightTwips();
  MoveTwips(GetRegistry(kSection, "Left", (sw - scaleW) / 2, "Long").toDouble(),
            GetRegistry(kSection, "Top", (sh - scaleH) / 2, "Long").toDouble(),
            GetRegistry(kSection, "Width", scaleW, "Long").toDouble(),
            GetRegistry(kSection, "Height", scaleH, "Long").toDouble());
  ui::KeepTitleBarOnScreen(*this);
  SetWindowState(int(GetRegistry(kSection, "Window State", 0, "Long").toDouble()));

  SetToolBar();
  SetStatusBar();
  opening.Step();
  ActiveSizerMain->SizerOptionA = 5;
  for (int i = 0; i < chkColumns.size(); ++i) {
    const int v = int(GetRegistry(kSection, SwitchNames()[i], 1, "Long").toDouble());
    chkColumns[i]->setCheckState(v == 1 ? Qt::Checked : v == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
  }
  RestoreFavorites();
  AddListColumns();
  cmdPreview->setToolTip("Update List");
  opening.Step();
  // The window is painted before its list is made, and the list is made in steps that let events
  // run. A close that comes meanwhile waits for the opening, and ends it before the build.
  opening.Show();
  LoadListList(&opening);
  // The list's last steps and the build's set-up come between two passes of events.
  opening.Step();
  if (opening.Closing()) return;
  cmdPreview_Click();
}

// ---- Placement ----

double frmList::LeftTwips() const { return ui::FrameLeftTwips(*this); }
double frmList::TopTwips() const { return ui::FrameTopTwips(*this); }
double frmList::WidthTwips() const { return ui::FrameWidthTwips(*this); }
double frmList::HeightTwips() const { return ui::FrameHeightTwips(*this); }
double frmList::ScaleWidthTwips() const { return ui::ClientWidthTwips(*this); }
double frmList::ScaleHeightTwips() const { return ui::ClientHeightTwips(*this); }

void frmList::MoveTwips(double left, double top, double width, double height) {
  ui::MoveFrameTwips(*this, left, top, width, height);
}

int frmList::WindowState() const { return ui::WindowStateCode(*this); }

void frmList::SetWindowState(int state) { ui::SetWindowStateCode(*this, state); }

// ---- Window events ----

bool frmList::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Form_Activate();
  return ToolWindow::event(e);
}

void frmList::resizeEvent(QResizeEvent* e) {
  ToolWindow::resizeEvent(e);
  Form_Resize();
}

bool frmList::eventFilter(QObject* watched, QEvent* e) {
  if (watched == famSettings && e->type() == QEvent::MouseMove) {
    auto* m = static_cast<QMouseEvent*>(e);
    famSettings_MouseMove(ui::ButtonMask(m->buttons()), ui::ShiftMask(m->modifiers()), m->position().toPoint().x(),
                          m->position().toPoint().y());
  }
  return ToolWindow::eventFilter(watched, e);
}

void frmList::Form_Activate() {
  Guard("frmList.Form_Activate", [&] {
    bActivated = true;
    ui::SetScreenMousePointer(ui::vbDefault);
  });
}

void frmList::Form_Resize() {
  Guard("frmList.Form_Resize", [&] {
    if (!bActivated || WindowState() != 0) return;
    SetRegistry(kSection, "Width", double(float(WidthTwips())));
    SetRegistry(kSection, "Height", double(float(HeightTwips())));
  });
}

void frmList::Form_Unload() {
  readsAhead_.reset();
  Guard("frmList.Form_Unload", [&] {
    bActivated = false;
    const int state = WindowState();
    SetRegistry(kSection, "Window State", state);
    if (state == 0) {
      SetRegistry(kSection, "Left", double(float(LeftTwips())));
      SetRegistry(kSection, "Top", double(float(TopTwips())));
    }
    CancelRequested = false;
  });
}

void frmList::SetToolBar() {
  Guard("frmList.SetToolBar", [&] {
    tolTop->SetImageList(imlTop_);
    tolTop->AllowCustomize = false;
    tolTop->Clear();
    tolTop->AddRows({{4, "", 0, ""},
                     {0, "ManageFavorites", 1, "Manage Favorites..."},
                     {3, "", 0, ""},
                     {0, "Print", 2, "Print..."},
                     {3, "", 0, ""},
                     {0, "ExportToExcel", 3, "Export To Excel..."},
                     {3, "", 0, ""},
                     {0, "Exit", 4, "Exit"}});
  });
}

void frmList::SetStatusBar() {
  Guard("frmList.SetStatusBar", [&] {
    staStatus->ClearPanels();
    ui::StatusPanel* files = staStatus->AddPanel("TotalFiles");
    ui::StatusPanel* status = staStatus->AddPanel("Status");
    files->SetToolTipText("Total File(s)");
    status->SetToolTipText("Status");
    files->SetMinWidth(100);
    status->SetMinWidth(100);
    files->SetAutoSize(2);
    status->SetAutoSize(1);
    status->SetText("Ready  ");
  });
}

void frmList::tolTop_ButtonClick(ui::ToolbarButton* Button) {
  if (!bActivated) return;
  clsMousePointer pointer;
  Guard("frmList.tolTop_ButtonClick", [&] {
    pointer.Hourglass();
    const QString key = Button ? Button->Key() : QString();
    if (key == "ManageFavorites") mnuManage_Click();
    else if (key == "ExportToExcel") mnuExportToExcel_Click();
    else if (key == "Print") mnuPrint_Click();
    else if (key == "Exit") mnuExit_Click();
  });
}

void frmList::mnuExit_Click() {
  Guard("frmList.mnuExit_Click", [&] { close(); });
}

void frmList::mnuPrint_Click() {
  clsMousePointer pointer;
  Guard("frmList.mnuPrint_Click", [&] {
    pointer.Hourglass();
    if (bSettingsChanged) {
      const ui::Answer a = ui::MsgBox(
          "The settings have changed but not been previewed.\r\n"
          "The print operation uses the current list as the output.\r\n"
          "Do you want to update the list with the current settings before printing?",
          ui::Buttons::YesNoCancel, ui::Icon::Question);
      if (a == ui::Answer::Yes) cmdPreview_Click();
      else if (a != ui::Answer::No) return;
    }
    frmPrintList::Entry(*sggList);
  });
}

void frmList::chkColumn_Click(int index) {
  const QByteArray label = QByteArray("frmList.") + kSwitchControls[index] + "_Click";
  Guard(label.constData(), [&] {
    const Qt::CheckState state = chkColumns[index]->checkState();
    SetRegistry(kSection, SwitchNames()[index], state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0);
    bSettingsChanged = true;
  });
}

// ---- The link cell and the quick view ----

void frmList::famSettings_MouseMove(int, int, int, int) {
  Guard("frmList.famSettings_MouseMove", [&] { modViews::ClearHighlights(sggList, sLinkRowId, sLinkColumnKey); });
}

void frmList::sggList_MouseMove(int, int, int X, int Y) {
  const bool saved = Guard("frmList.sggList_MouseMove", [&] {
    if (!bColumnOrderChanged) return;
    for (int i = 1; i <= sggList->ColumnCount(); ++i) {
      grid::Column c = sggList->Columns().Item(i);
      SetRegistry(kSection, c.Caption() + " Position", int32_t(c.Position()));
    }
    bColumnOrderChanged = false;
  });
  if (!saved) return;
  modViews::HoverLink(sggList, X, Y, sLinkRowId, sLinkColumnKey);
}

void frmList::sggList_MouseUp(int, int, int X, int Y) {
  clsMousePointer pointer;
  Guard("frmList.sggList_MouseUp", [&] {
    pointer.Hourglass();
    if (sggList->HitTest(X, Y) != grid::sgHitCell) return;
    const int rowId = sggList->Rows().Item(sggList->MouseRow()).Id();
    const QString key = sggList->Columns().ItemAt(sggList->MouseCol()).Key();
    grid::Cell cell = sggList->CellByKey(rowId, key);
    if (cell.Style().ForeColor() != modViews::LinkForeColor) return;
    const QString path = CurrentDirectory + sggList->CellByKey(rowId, "Name").Text();
    if (!modViews::ValidImage(path, false)) return;
    if (QuickViewEntry) QuickViewEntry(path, this);
    else frmQuickView::Entry(path, this);
  });
}

// ---- The list build ----

void frmList::AddListColumns() {
  Guard("frmList.AddListColumns", [&] {
    modViews::SetListDefaults(sggList);
    sggList->SetGridCaption("EXIF Information");
    sggList->Columns().Clear();
    sggList->SetAllowGrouping(true);
    sggList->SetColumnMoveMode(2);
    for (const ListColumn& c : kColumns) {
      grid::Column col = sggList->Columns().Add(c.key);
      col.SetCaption(c.heading);
      col.SetDataType(c.dataType);
      col.HeadingStyle().SetBackColor(ui::SysColorButtonFace);
    }
    sggList->AutoSizeColumns(0, sggList->Columns().Count() - 1);
    RestoreListColumnOrder();
  });
}

void frmList::LoadListList(ToolOpening* opening) {
  clsMousePointer pointer;
  Guard("frmList.LoadListList", [&] {
    pointer.Hourglass();
    // The names as selected now: events run between the steps below.
    const QVector<SelectedFile> selected = SelectedFiles;
    const auto step = [&] {
      if (opening) opening->Step();
      return !opening || !opening->Closing();
    };
    readsAhead_.reset();
    sggList->SetRowCount(0);
    // All rows at once, then their names: the same rows as appending one at a time, without a
    // relayout of the grid for each.
    const int count = std::max(0, int(selected.size()) - 1);
    // In stretches while events run between them: the rows' cells are fresh memory the first
    // time a window lists so many.
    sggList->ReserveRows(count);
    for (int added = 0; added < count;) {
      added = opening ? std::min(count, added + kNamesPerLook) : count;
      sggList->SetRowCount(added);
      if (!step()) return;
    }
    const int namePosition = sggList->Columns().Item("Name").Position();
    {
      // The names are measured here as they are set (pure work on the texts, a few milliseconds
      // for thousands of names): the fit below takes their measures instead of measuring every
      // name again. Not on lowered workers: on a machine whose every core is busy they may get no
      // core for a long while, and this thread would stand still waiting for them with events
      // stopped. The grid hears of the names once, not of each.
      const grid::TextMeasurer measurer = sggList->PlainTextMeasurer();
      grid::HeldChanges held(sggList->Model());
      for (int i = 1; i <= count; ++i) {
        const QString& name = selected[i].FileName;
        sggList->CellByIndex(i, namePosition).SetValue(QVariant(name), measurer.Advance(name));
        if (opening && i % kNamesPerLook == 0 && opening->Due()) {
          held.Flush();
          if (!step()) return;
        }
      }
    }
    if (!step()) return;
    sggList->SortColumn(-1, -1, sggList->Columns().Item("Name").Key(), grid::sgSortAscending, grid::sgSortByDataType);
    // The records of the rows in their order are read from here on, while the columns are fitted
    // and the build starts; the build takes these reads when its rows are these.
    try {
      readsAhead_ = std::make_unique<ListReads>(CurrentDirectory, ListedNames(),
                                                int(modRegistry::GetLong("General", "EXIF Date", 0)));
    } catch (...) {
      readsAhead_.reset();
    }
    if (!step()) return;
    // The fit measures every cell wherever its row stands: fitted after the sort, as before it.
    sggList->AutoSizeColumns(0, sggList->Columns().Count() - 1);
    sggList->ScrollBy(-sggList->RowExtent(), -1000);
    sggList->ScrollBy(-sggList->ColumnCount(), -1000);
    staStatus->SetPanelText("TotalFiles", QString::number(sggList->RowCount()) + " file(s)  ");
  });
}

void frmList::cmdPreview_Click() {
  clsMousePointer pointer;
  QPointer<frmList> self(this);
  // The reads started by the listing serve the build that follows it, and no later one.
  std::unique_ptr<ListReads> listed = std::move(readsAhead_);
  Guard("frmList.cmdPreview_Click", [&] {
    pointer.Hourglass();
    bSettingsChanged = false;
    staStatus->SetPanelText("Status", "Listing file(s)...  ");
    CancelRequested = false;
    sggList->GroupBy().Clear();
    IgnoreErrors([&] { sggList->SetFocus(); });
    {
      ProgressScope progress(this, "Listing File(s)", true, false);
      // A pass of events between the window's last one (its first paint, in an opening) and the
      // build's set-up, itself a stretch of work over every row: the progress window is painted
      // and whatever came meanwhile is answered first.
      DoEvents();
      const int rowCount = sggList->RowCount();
      // The records are read on worker threads ahead of this loop (ListReads): those started with
      // the listing when its rows are still these, or new ones.
      const QVector<QString> names = ListedNames();
      const QString directory = CurrentDirectory;
      const int dateChoice = int(modRegistry::GetLong("General", "EXIF Date", 0));
      std::unique_ptr<ListReads> reads = std::move(listed);
      if (!reads || !reads->Of(directory, names, dateChoice))
        reads = std::make_unique<ListReads>(directory, names, dateChoice);
      const QVector<QString>& paths = reads->paths;
      pipeline::OrderedPipeline<Run>& records = reads->records;
      // The run holding the rows being filled, once taken.
      int takenRun = -1;
      TakenRuns runs;
      // The switches, read once for the build: the list window and the main window are disabled
      // while it runs, so nothing writes them meanwhile.
      QVector<bool> shown;
      for (const QString& name : SwitchNames()) shown << (GetRegistry(kSection, name, 1, "Long").toDouble() != 0);
      // The keys of the columns written, made once for every row.
      QStringList keys;
      for (const ListColumn& c : kColumns) keys << QString::fromLatin1(c.key);
      const QString& nameKey = keys[0];

      EventStep events(rowCount);
      // The grid hears of the rows' cells once per pass of events, not of each row: the changes
      // are held from the first row written after a pass to the next pass.
      std::unique_ptr<grid::HeldChanges> held;
      bool columnsFollow = false;
      // Events also run while the loop waits for records still being read; the columns are
      // looked at again after them.
      const pipeline::WhileWaiting waiting = events.Waiting([&] {
        held.reset();
        columnsFollow = false;
      });
      for (int i = 1; i <= rowCount; ++i) {
        if (CancelRequested) break;
        const int rowId = sggList->Rows().Item(i).Id();
        // The row's name (or the folder) may have changed since the reads began: then it is read
        // here. An unchanged row's path is the one made for the reads.
        const QString name = sggList->CellByKey(rowId, nameKey).Text();
        const bool unchanged = name == names[i - 1] && CurrentDirectory == directory;
        const QString path = unchanged ? paths[i - 1] : CurrentDirectory + name;
        Read* read = nullptr;
        if (unchanged) {
          const int run = (i - 1) / kRowsPerRun;
          if (run != takenRun) {
            takenRun = run;
            runs.Retire();
            try {
              runs.taken = records.Take(run, waiting);
            } catch (...) {
            }
            // Cancel or Esc while the run was being read: its rows are left as they were.
            if (CancelRequested) break;
          }
          const size_t at = size_t((i - 1) % kRowsPerRun);
          if (at < runs.taken.size() && !runs.taken[at].failed) read = &runs.taken[at];
        }
        // A row read here may ask about its file or report a failure, which lets events run:
        // the grid hears of the rows written so far first, so that what is painted is current.
        if (!read || !read->readable) held.reset();
        if (read ? read->readable || modViews::UnreadableImage(path, true) : modViews::ValidImage(path, true)) {
          // A record that could not be read ahead is read again here, and reports its own failure.
          std::optional<RowTexts> readHere;
          if (!read || !read->readable) readHere = RowTextsOf(modEXIF::GetEXIF(path));
          RowTexts& row = readHere ? *readHere : read->row;
          // The row's values move into the cells.
          if (!held) held = std::make_unique<grid::HeldChanges>(sggList->Model());
          sggList->SetCellValues(rowId, keys.constData() + 1, row.values.data(), nullptr, int(row.written));
          // The columns follow the switches from the first valid row on; only events can change
          // them meanwhile, so they are looked at again after events have run, not at every row.
          if (!columnsFollow) {
            for (int k = 0; k < SwitchNames().size(); ++k) {
              grid::Column column = sggList->Columns().Item(SwitchNames()[k]);
              if (column.Hidden() == shown[k]) column.SetHidden(!shown[k]);
            }
            columnsFollow = true;
          }
        }
        frmProgress::SetValue(int(RoundHalfEven(double(i) / rowCount * 100)));
        const bool due = i == rowCount || events.Due();
        if (due) held.reset();
        if (due && events.Step(true)) {
          columnsFollow = false;
          // The rows' cells are measured as they arrive, while the reads run ahead, so that the
          // columns' fit after the last row has only the rows since the last step left to do.
          sggList->MeasureChangedCells();
        }
        if (!self) return;
      }
    }
    RestoreListGrouping(modRegistry::GetString(kSection, "Group", ""));
    sggList->AutoSizeColumns(0, sggList->Columns().Count() - 1);
    sggList->ScrollBy(-sggList->RowExtent(), -1000);
    sggList->ScrollBy(-sggList->ColumnCount(), -1000);
    staStatus->SetPanelText("Status", CancelRequested ? "List cancelled  " : "List complete  ");
    IgnoreErrors([&] {
      activateWindow();
      setFocus();
    });
  });
}

// ---- Grouping and column order ----

void frmList::sggList_BeforeGroupChange(int Kind, int, int Level, int& OptionA, int& OptionB, int, bool& Cancel) {
  Guard("frmList.sggList_BeforeGroupChange", [&] {
    // One level of grouping only.
    if (Level > 1) {
      Cancel = true;
      return;
    }
    if (Kind == 1) {
      OptionA = 1;
      OptionB = 3;
    }
  });
}

void frmList::sggList_AfterGroupChange(int Kind, int Index) {
  clsMousePointer pointer;
  Guard("frmList.sggList_AfterGroupChange", [&] {
    pointer.Hourglass();
    if (Kind == 1) {
      const QString key = sggList->GroupBy().Item(int16_t(Index)).ColumnKey();
      sggList->Columns().Item(key).SetHidden(true);
      SetRegistry(kSection, "Group", key);
    } else if (Kind == 2) {
      sggList->Columns().Item(Index).SetHidden(false);
      SetRegistry(kSection, "Group", "");
      sggList->SortColumn(-1, -1, "Name", grid::sgSortAscending, grid::sgSortByDataType);
      sggList->ScrollBy(-sggList->RowCount(), -sggList->ColumnCount());
    }
    sggList->AutoSizeColumns(0, sggList->Columns().Count() - 1);
  });
}

void frmList::RestoreListGrouping(const QString& text) {
  Guard("frmList.RestoreListGrouping", [&] {
    if (text.isEmpty()) return;
    // A stored key that names no column (a column renamed, a hand-edited store) means no grouping;
    // it is put right in the store instead of failing at every build.
    bool known = false;
    IgnoreErrors([&] {
      sggList->Columns().Item(text);
      known = true;
    });
    if (!known) {
      SetRegistry(kSection, "Group", "");
      return;
    }
    sggList->GroupBy().Add(text, 1, 3, -1, -1);
    sggList_AfterGroupChange(1, 1);
  });
}

void frmList::RestoreListColumnOrder() {
  Guard("frmList.RestoreListColumnOrder", [&] {
    for (int n = sggList->ColumnCount(); n >= 1; --n) {
      grid::Column c = sggList->Columns().Item(n);
      const double position = GetRegistry(kSection, c.Caption() + " Position", c.Position(), "Long").toDouble();
      c.SetPosition(int(std::clamp(position, -2147483648.0, 2147483647.0)));
    }
  });
}

void frmList::sggList_ColMove(int, int, int) {
  Guard("frmList.sggList_ColMove", [&] {
    if (bActivated) bColumnOrderChanged = true;
  });
}

// ---- Export ----

void frmList::mnuExportToExcel_Click() {
  clsMousePointer pointer;
  Guard("frmList.mnuExportToExcel_Click", [&] {
    pointer.Hourglass();
    if (bSettingsChanged) {
      const ui::Answer a = ui::MsgBox(
          "The settings have changed but not been previewed.\r\n"
          "The export operation uses the current list as the output.\r\n"
          "Do you want to update the list with the current settings before exporting?",
          ui::Buttons::YesNoCancel, ui::Icon::Question);
      if (a == ui::Answer::Yes) cmdPreview_Click();
      else if (a != ui::Answer::No) return;
    }
    // Each step of the dialog runs even when an earlier one failed; a failure is remembered.
    bool failed = false;
    auto step = [&](const std::function<void()>& f) {
      if (!IgnoreErrors(f)) failed = true;
    };
    CommonDialog* dlg = nullptr;
    QString path;
    step([&] { dlg = &frmCommonDialog::dlgMain(); });
    step([&] { dlg->CancelError = true; });
    step([&] { dlg->DialogTitle = AppTitle() + " - Export to Excel"; });
    step([&] { dlg->FileName = AppTitle() + " EXIF.xls"; });
    step([&] { dlg->Flags = cdlOFNOverwritePrompt | cdlOFNHideReadOnly | cdlOFNExplorer; });
    step([&] { dlg->Filter = "Excel Workbook (*.xls)|*.xls"; });
    step([&] { dlg->InitDir = CurrentDirectory; });
    step([&] { dlg->ShowSave(); });
    step([&] { path = dlg->FileName; });
    step([&] { frmCommonDialog::Unload(); });
    if (failed) {
      staStatus->SetPanelText("Status", "Export to Excel cancelled  ");
      return;
    }
    try {
      sggList->ExportFile(path, grid::sgExportExcel, 18);
    } catch (...) {
      const QString description = CurrentErrorDescription();
      ui::MsgBox("Could not export " + os::ShownName(path) + ".\r\n" + description + ".", ui::Buttons::OK,
                 ui::Icon::Exclamation);
      staStatus->SetPanelText("Status", "Export to Excel failed  ");
      return;
    }
    staStatus->SetPanelText("Status", "Created " + os::ShownName(path) + "  ");
  });
}
