// The editor window: its entry and toolbar, the tooltips it reads from the settings on every
// activation, the progress window of its operations and their cancel, the undo list, and saving
// (the question, the quality, the lossless crop held against jpegtran, Save As, leaving).

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <turbojpeg.h>

#include "Fakes.h"
#include "HeldImagingWork.h"
#include "JpegFixtures.h"
#include "browser/BrowserFixture.h"
#include "platform/TmpfsMount.h"
#include "platform/imaging/Codec.h"
#include "platform/imaging/ImageView.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/Toolbar.h"
#include "shell/frmProgress.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "viewedit/frmEdit.h"
#include "viewedit/frmEditSettings.h"
#include "maskedit/test_control_support.h"
#include "platform/ui/Slider.h"
#include <QLineEdit>
#include <QTimer>
#include <QPointer>
#include <QWindow>

#include "platform/ui/Application.h"
#include "support/HeldUndoReads.h"
#include "support/Patience.h"
#include "platform/os/Memory.h"
#include "platform/os/ThreadPriority.h"
#include "platform/os/Memory.h"
#include "platform/ui/KeyCodes.h"
#include <QThread>
#include <mutex>

using namespace testing_support;

namespace {

// A photograph-like 640 x 480 picture.
QByteArray Photo(int w = 640, int h = 480) {
  std::vector<unsigned char> px(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &px[(size_t(y) * w + x) * 3];
      p[0] = (unsigned char)(x / 3 + y / 5);
      p[1] = (unsigned char)((x * y) / 97);
      p[2] = (unsigned char)((x ^ y) * 3);
    }
  return EncodeJpeg(px, w, h, TJPF_RGB, TJSAMP_420, 90);
}

// The quantisation tables of a JPEG.
QByteArray Tables(const QByteArray& jpeg) {
  QByteArray out;
  for (qsizetype i = 2; i + 4 < jpeg.size();) {
    if (uint8_t(jpeg[i]) != 0xFF) break;
    const uint8_t m = uint8_t(jpeg[i + 1]);
    const int len = (uint8_t(jpeg[i + 2]) << 8) | uint8_t(jpeg[i + 3]);
    if (m == 0xDB) out += jpeg.mid(i + 4, len - 2);
    if (m == 0xDA) break;
    i += 2 + len;
  }
  return out;
}

QByteArray JpegTranCrop(const QString& path, int x, int y, int w, int h) {
  QProcess p;
  p.start("jpegtran", {"-crop", QString("%1x%2+%3+%4").arg(w).arg(h).arg(x).arg(y), "-copy", "all", path});
  p.waitForFinished(20000);
  return p.readAllStandardOutput();
}

// Runs `job` with the imaging work `work` held on its worker until a timer of the user-interface
// thread has fired: the job must let events run while the worker works.
void HeldUntilATimerFires(const char* work, const std::function<void()>& job) {
  testing_support::HeldImagingWork held(work);
  bool fired = false;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (held.Held() == 0) return;
    fired = true;
    held.Release();
  });
  timer.start(0);
  job();
  EXPECT_TRUE(fired) << work << ": no event ran while the worker was held";
  EXPECT_FALSE(held.TimedOut()) << work;
}

class EditWindow : public ::testing::Test {
 protected:
  Sandbox sb;
  FakeMainWindow main;
  QTemporaryDir dir;

  QString Dir() const { return dir.path() + "/"; }
  QString Write(const QString& name, const QByteArray& data) {
    EXPECT_TRUE(WriteFile(Dir() + name, data));
    return Dir() + name;
  }

  void TearDown() override {
    if (frmEdit::Form()) {
      modRegistry::SetRegistry("Save", "Exit Confirm", 0);
      Close();
    }
    if (frmProgress::Form()) frmProgress::Unload();
  }

  // Closes the editor as the user would and waits until it is gone.
  static void Close() {
    frmEdit::Unload();
    EXPECT_TRUE(QTest::qWaitFor([] { return frmEdit::Form() == nullptr; }, testing_support::kPatienceMs));
  }

  // The editor open on a file of the folder, activated.
  frmEdit* Open(const QString& name) {
    CurrentDirectory = Dir();
    frmEdit::Entry(Dir() + name, nullptr);
    frmEdit* f = frmEdit::Form();
    EXPECT_NE(f, nullptr);
    if (f && !f->bActivated) f->Form_Activate();
    return f;
  }

  static ui::ToolbarButton* B(frmEdit* f, const char* key) { return f->tolTop->Button(key); }
  static void Click(frmEdit* f, const char* key) { f->tolTop_ButtonClick(B(f, key)); }
  // With room in memory for one picture of history: two edits, the older step sent to disk, and
  // an undo of the newer one, which starts the read of the older one back.
  static void EditTwiceAndUndoOnce(frmEdit* f) {
    f->ImgXEdit->CurrentImage().SetUndoMemoryBudget(f->ImgXEdit->CurrentImage().Picture().sizeInBytes());
    Click(f, "Gamma Up");
    Click(f, "Gamma Down");
    os::WorkerPool().waitForDone();
    ASSERT_EQ(f->ImgXEdit->CurrentImage().UndoStepsOnDisk(), 1);
    Click(f, "Undo");
    ASSERT_EQ(f->ImgXEdit->UndoCount(), 1);
  }
  static void Select(frmEdit* f, int x, int y, int w, int h) {
    f->ImgXEdit->SetSelection(x, y, w, h);
    f->ImgXEdit->SetSelectionVisible(true);
    B(f, "Crop")->SetEnabled(true);
    B(f, "Red Eye")->SetEnabled(true);
  }
};

TEST_F(EditWindow, EntryBuildsTheToolbarAndTheTooltipsOfAnEmptyStore) {
  Write("a.jpg", Photo());
  frmEdit* f = Open("a.jpg");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(main.status, QStringList{"Edit mode  "});
  EXPECT_FALSE(main.window.isEnabled());
  EXPECT_EQ(f->ImgXEdit->ImageInfo().ImageWidth(), 640);
  EXPECT_EQ(f->ImgXEdit->UndoLevels(), 30);
  ASSERT_EQ(f->tolTop->Count(), 22);
  struct Row { int index; const char* key; int style; bool enabled; const char* tip; };
  const Row rows[] = {{1, "", 3, true, ""},
                      {2, "Sharpen", 0, true, "Sharpen (5%)"},
                      {3, "Gamma Down", 0, true, "Decrease Gamma (5%)"},
                      {4, "Gamma Up", 0, true, "Increase Gamma (5%)"},
                      {5, "Auto Level", 0, true, "Auto Level (2, 254)"},
                      {6, "Crop", 0, false, "Crop Image (Freehand)"},
                      {7, "Red Eye", 0, false, "Red Eye Reduction (50%, 50%)"},
                      {8, "Touch Up", 0, true, "Touch Up - Use Ctrl Key to Activate"},
                      {10, "Save", 0, false, "Save (25%)"},
                      {11, "SaveAs", 0, false, "Save As... (25%)"},
                      {13, "Undo", 0, false, "Undo"},
                      {14, "Revert", 0, false, "Revert Image To Last Save"},
                      {16, "Zoom Window", 1, true, "Show Zoom Window (100%)"},
                      {17, "Histogram", 1, true, "Show Histogram"},
                      {18, "Tooltip", 1, true, "Show EXIF Tooltip (0 sec)"},
                      {20, "Settings", 0, true, "Edit Settings"},
                      {22, "Exit", 0, true, "Exit Edit Mode"}};
  for (const Row& r : rows) {
    ui::ToolbarButton* b = f->tolTop->Button(r.index);
    EXPECT_EQ(b->Key(), r.key) << r.index;
    EXPECT_EQ(b->Style(), r.style) << r.index;
    if (r.style != 3) {
      EXPECT_EQ(b->Enabled(), r.enabled) << r.key;
      EXPECT_EQ(b->ToolTipText(), r.tip) << r.key;
      EXPECT_EQ(b->Value(), 0) << r.key;
    }
  }
  EXPECT_EQ(f->ImgXEdit->MouseTool(), imaging::kToolZoom);
  EXPECT_TRUE(f->mnuPopUpZoom->isChecked());
  EXPECT_FALSE(f->mnuPopUpReverseCropRatio->isVisible());
  EXPECT_EQ(f->iBrushSize, 10);
  EXPECT_EQ(f->iBrushHalf, 5);
  EXPECT_EQ(f->iBrushEven, 1);
}

TEST_F(EditWindow, TheStoredCursorGivesTheMouseToolAndTheStoredSwitchesPressTheirButtons) {
  Write("a.jpg", Photo(64, 48));
  struct Case { const char* cursor; int tool; bool reverseShown; const char* zoomOn; int pressed; };
  const Case cases[] = {{"1", imaging::kToolSelect, true, "True", 1}, {"2", imaging::kToolPan, false, "False", 0},
                        {"12", imaging::kToolMagnifier, false, "x", 0}, {"5", imaging::kToolZoom, false, "True", 1},
                        {"", imaging::kToolZoom, false, "", 0}};
  for (const Case& c : cases) {
    modRegistry::SetRegistry("Edit", "Cursor", c.cursor);
    modRegistry::SetRegistry("Zoom", "On", c.zoomOn);
    frmEdit* f = Open("a.jpg");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ImgXEdit->MouseTool(), c.tool) << c.cursor;
    EXPECT_EQ(f->mnuPopUpReverseCropRatio->isVisible(), c.reverseShown) << c.cursor;
    EXPECT_EQ(B(f, "Zoom Window")->Value(), c.pressed) << c.zoomOn;
    Close();
  }
}

TEST_F(EditWindow, TheTooltipButtonTurnsTheStoredSwitch) {
  Write("a.jpg", Photo(64, 48));
  frmEdit* f = Open("a.jpg");
  ASSERT_NE(f, nullptr);
  Click(f, "Tooltip");
  EXPECT_EQ(modRegistry::GetRegistry("Tooltip", "On", "", "String").toString(), "True");
  Click(f, "Tooltip");
  EXPECT_EQ(modRegistry::GetRegistry("Tooltip", "On", "", "String").toString(), "False");
}

TEST_F(EditWindow, EveryActivationReadsTheTooltipsAgain) {
  Write("a.jpg", Photo(64, 48));
  frmEdit* f = Open("a.jpg");
  ASSERT_NE(f, nullptr);
  struct Case { const char* section; const char* value; const char* stored; const char* key; const char* tip; };
  const Case cases[] = {{"Sharpen", "Increment", "12", "Sharpen", "Sharpen (12%)"},
                        {"Gamma", "Increment", "7", "Gamma Up", "Increase Gamma (7%)"},
                        {"Auto Level", "High", "200", "Auto Level", "Auto Level (2, 200)"},
                        {"Crop", "Width", "4", "Crop", "Crop Image (Freehand)"},
                        {"Crop", "Height", "6", "Crop", "Crop Image (4 x 6)"},
                        {"Red Eye", "Color Range", "30", "Red Eye", "Red Eye Reduction (50%, 30%)"},
                        {"Save", "Save Compression", "40", "Save", "Save (40%)"},
                        {"Tooltip", "Delay Edit", "3", "Tooltip", "Show EXIF Tooltip (3 sec)"}};
  for (const Case& c : cases) {
    modRegistry::SetRegistry(c.section, c.value, c.stored);
    f->Form_Activate();
    EXPECT_EQ(B(f, c.key)->ToolTipText(), c.tip) << c.section << "/" << c.value;
  }
  modRegistry::SetRegistry("TouchUp", "Brush Size", "7");
  f->Form_Activate();
  EXPECT_EQ(f->iBrushHalf, 3);
  EXPECT_EQ(f->iBrushEven, 0);
}

TEST_F(EditWindow, TheProgressWindowNamesTheTaskAndOffersCancelAsTheTableSays) {
  Write("a.jpg", Photo(64, 48));
  frmEdit* f = Open("a.jpg");
  ASSERT_NE(f, nullptr);
  struct Case { const char* task; const char* shown; bool cancel; };
  const Case cases[] = {{"Writing file", "Saving File", false}, {"WRITING", "Saving File", false},
                        {"Sharpening", "Applying Sharpen", true}, {"adjusting gamma before crop", "Applying Gamma", true},
                        {"Adjusting brightness levels", "Applying Auto Level", true}, {"Cropping", "Applying Crop", true},
                        {"Reducing red eye", "Applying Red Eye", true}, {"Something else", "Something else", true}};
  for (const Case& c : cases) {
    bool cancel = false;
    f->ImgXEdit_Progress(0, c.task, cancel);
    ASSERT_NE(frmProgress::Form(), nullptr) << c.task;
    EXPECT_EQ(frmProgress::Form()->lblTaskName->text(), c.shown);
    EXPECT_EQ(frmProgress::Form()->cmdCancel->isEnabled(), c.cancel) << c.task;
    EXPECT_FALSE(f->tolTop->isEnabled());
    // Cancel is passed on only for a task that offers it.
    CancelRequested = true;
    f->ImgXEdit_Progress(40, c.task, cancel);
    EXPECT_EQ(cancel, c.cancel) << c.task;
    f->ImgXEdit_Progress(100, c.task, cancel);
    EXPECT_EQ(frmProgress::Form(), nullptr);
    EXPECT_TRUE(f->tolTop->isEnabled());
    CancelRequested = false;
  }
  // Before the first activation nothing is shown.
  f->bActivated = false;
  bool cancel = false;
  f->ImgXEdit_Progress(0, "Sharpening", cancel);
  EXPECT_EQ(frmProgress::Form(), nullptr);
}

TEST_F(EditWindow, ACancelAtHalfWayLeavesEverythingAsBefore) {
  Write("a.jpg", Photo());
  frmEdit* f = Open("a.jpg");
  ASSERT_NE(f, nullptr);
  Click(f, "Gamma Up");
  ASSERT_EQ(f->ImgXEdit->UndoCount(), 1);
  const QImage before = f->ImgXEdit->CurrentImage().Picture();
  const QString undoTip = B(f, "Undo")->ToolTipText();
  EXPECT_EQ(undoTip, "Undo Increase Gamma (5%)");
  const char* keys[] = {"Sharpen", "Gamma Down", "Auto Level"};
  for (const char* key : keys) {
    bool clicked = false;
    auto c = QObject::connect(f->ImgXEdit, &imaging::ImageView::Progress, f, [&](int percent, const QString&, bool&) {
      if (percent >= 50 && percent < 100 && !clicked && frmProgress::Form()) {
        clicked = true;
        frmProgress::Form()->cmdCancel->click();
      }
    });
    Click(f, key);
    QObject::disconnect(c);
    EXPECT_TRUE(clicked) << key;
    EXPECT_EQ(f->ImgXEdit->CurrentImage().Picture(), before) << key;
    EXPECT_EQ(f->ImgXEdit->UndoCount(), 1) << key;
    EXPECT_EQ(B(f, "Undo")->ToolTipText(), undoTip) << key;
    EXPECT_TRUE(B(f, "Save")->Enabled());
    EXPECT_EQ(B(f, "Save")->ToolTipText(), "Save (25%)");
    EXPECT_EQ(frmProgress::Form(), nullptr) << key;
    EXPECT_TRUE(f->tolTop->isEnabled()) << key;
    EXPECT_TRUE(f->isEnabled()) << key;
  }
}

// The editor closed while one of its filters runs (its progress lets events run): by the window
// system (the window manager's close box) or by its Exit button handled in one of the filter's
// passes. The filter is cancelled and the close is carried out once it has returned: with no
// edits the editor closes, with an edit before it asks to save first, and never inside the filter.
struct FilterCloseCase {
  const char* name;
  bool editedBefore;
  bool byWindowSystem;
};
void PrintTo(const FilterCloseCase& c, std::ostream* os) { *os << c.name; }

class EditorClosedDuringFilter : public EditWindow, public ::testing::WithParamInterface<FilterCloseCase> {};

TEST_P(EditorClosedDuringFilter, TheFilterIsCancelledAndTheCloseFollowsIt) {
  const FilterCloseCase& c = GetParam();
  Write("a.jpg", Photo(1600, 1200));
  QPointer<frmEdit> f = Open("a.jpg");
  ASSERT_TRUE(f);
  f->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
  if (c.editedBefore) Click(f, "Gamma Up");
  const int undoBefore = f->ImgXEdit->UndoCount();
  const QImage before = f->ImgXEdit->CurrentImage().Picture();
  bool filtering = false, asked = false, arrived = false, askedInFilter = false;
  sb.ui.answers = {ui::Answer::No};
  sb.ui.onMessage = [&](const ui::MessageRequest&) { askedInFilter = askedInFilter || filtering; };
  QObject::connect(f->ImgXEdit, &imaging::ImageView::Progress, f, [&](int percent, const QString&, bool&) {
    if (asked || percent == 0 || percent == 100) return;
    asked = true;
    if (c.byWindowSystem) QCoreApplication::postEvent(f->windowHandle(), new QCloseEvent);
    else QMetaObject::invokeMethod(f, [&] { f->tolTop_ButtonClick(B(f, "Exit")); }, Qt::QueuedConnection);
    arrived = QTest::qWaitFor([&] { return !f || ui::CloseWaiting(f) || !f->isVisible(); }, testing_support::kPatienceMs);
  });
  // Sharpen clicked, handled by the editor in the event loop.
  int undoAfter = -1;
  QImage after;
  QMetaObject::invokeMethod(
      f,
      [&] {
        filtering = true;
        Click(f, "Sharpen");
        filtering = false;
        if (!f) return;
        undoAfter = f->ImgXEdit->UndoCount();
        after = f->ImgXEdit->CurrentImage().Picture();
      },
      Qt::QueuedConnection);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !f; }, testing_support::kPatienceMs)) << "the editor never went";
  EXPECT_TRUE(asked) << "the filter reported no progress";
  EXPECT_TRUE(arrived) << "the close never reached the editor";
  EXPECT_EQ(undoAfter, undoBefore) << "the filter was not cancelled, or the editor went inside it";
  EXPECT_EQ(after, before);
  EXPECT_EQ(sb.ui.messages.size(), c.editedBefore ? 1u : 0u) << sb.ui.MessageTexts().join(" | ").toStdString();
  EXPECT_FALSE(askedInFilter) << "asked to save inside the filter";
  EXPECT_TRUE(main.window.isEnabled());
  EXPECT_EQ(frmProgress::Form(), nullptr);
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, EditorClosedDuringFilter,
                         ::testing::Values(FilterCloseCase{"WindowSystemNoEdits", false, true},
                                           FilterCloseCase{"WindowSystemAfterAnEdit", true, true},
                                           FilterCloseCase{"ExitButtonNoEdits", false, false},
                                           FilterCloseCase{"ExitButtonAfterAnEdit", true, false}),
                         [](const ::testing::TestParamInfo<FilterCloseCase>& i) { return std::string(i.param.name); });

// An Undo clicked before its step is back from disk waits with the progress window up. Its Cancel
// keeps the step and says nothing; once the read has ended the next Undo takes the step back.
TEST_F(EditWindow, AnUndoWaitingForItsStepFromDiskShowsProgressAndItsCancelKeepsTheStep) {
  Write("a.jpg", Photo(64, 48));
  frmEdit* f = Open("a.jpg");
  ASSERT_NE(f, nullptr);
  const QImage loaded = f->ImgXEdit->CurrentImage().Picture();
  HeldUndoReads reads;
  ASSERT_NO_FATAL_FAILURE(EditTwiceAndUndoOnce(f));

  QString shown;
  bool cancelled = false;
  auto c = QObject::connect(f->ImgXEdit, &imaging::ImageView::Progress, f, [&](int percent, const QString&, bool&) {
    if (percent > 0 && percent < 100 && !cancelled && frmProgress::Form()) {
      cancelled = true;
      shown = frmProgress::Form()->lblTaskName->text();
      frmProgress::Form()->cmdCancel->click();
    }
  });
  Click(f, "Undo");
  QObject::disconnect(c);
  EXPECT_TRUE(cancelled) << "the undo showed no progress";
  EXPECT_EQ(shown, "Reading undo data");
  EXPECT_EQ(f->ImgXEdit->UndoCount(), 1) << "the cancel took the step";
  EXPECT_EQ(B(f, "Undo")->ToolTipText(), "Undo Increase Gamma (5%)");
  EXPECT_TRUE(sb.ui.messages.empty()) << sb.ui.MessageTexts().join(" | ").toStdString();
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
  EXPECT_EQ(frmProgress::Form(), nullptr);
  EXPECT_TRUE(f->tolTop->isEnabled());
  EXPECT_TRUE(f->isEnabled());

  reads.Release();
  Click(f, "Undo");
  EXPECT_EQ(f->ImgXEdit->UndoCount(), 0);
  EXPECT_EQ(f->ImgXEdit->CurrentImage().Picture(), loaded);
  EXPECT_FALSE(B(f, "Undo")->Enabled());
}

// The editor closed by the window system while an Undo waits for its step from disk: the undo is
// cancelled, keeps its step, and the close follows it.
TEST_F(EditWindow, TheEditorClosedWhileAnUndoWaitsForItsStepGoesOnceTheUndoHasReturned) {
  Write("a.jpg", Photo(64, 48));
  QPointer<frmEdit> f = Open("a.jpg");
  ASSERT_TRUE(f);
  f->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
  modRegistry::SetRegistry("Save", "Exit Confirm", 0);
  HeldUndoReads reads;
  ASSERT_NO_FATAL_FAILURE(EditTwiceAndUndoOnce(f));
  bool asked = false, arrived = false;
  QObject::connect(f->ImgXEdit, &imaging::ImageView::Progress, f, [&](int percent, const QString&, bool&) {
    if (asked || percent == 0 || percent == 100) return;
    asked = true;
    QCoreApplication::postEvent(f->windowHandle(), new QCloseEvent);
    arrived = QTest::qWaitFor([&] { return !f || ui::CloseWaiting(f); }, testing_support::kPatienceMs);
  });
  int undoAfter = -1;
  QMetaObject::invokeMethod(
      f,
      [&] {
        Click(f, "Undo");
        if (f) undoAfter = f->ImgXEdit->UndoCount();
      },
      Qt::QueuedConnection);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !f; }, testing_support::kPatienceMs)) << "the editor never went";
  EXPECT_TRUE(asked) << "the undo reported no progress";
  EXPECT_TRUE(arrived) << "the close never reached the editor";
  EXPECT_EQ(undoAfter, 1) << "the undo was not cancelled, or the editor went inside it";
  EXPECT_TRUE(sb.ui.messages.empty()) << sb.ui.MessageTexts().join(" | ").toStdString();
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
  EXPECT_EQ(frmProgress::Form(), nullptr);
  EXPECT_TRUE(main.window.isEnabled());
}

// The Settings button shows the edit settings dialog over the editor; what OK stores is what the
// editor's tooltips, its next step and its brush use from then on.
TEST_F(EditWindow, TheSettingsButtonOpensTheDialogAndTheEditorTakesWhatOkStored) {
  velmira_test::ComponentRegistry components;
  ASSERT_EQ(velmira_test::ComponentRegistry::Register(velmira_test::LibraryPath()), component::S_OK);
  Write("a.jpg", Photo(64, 48));
  frmEdit* f = Open("a.jpg");
  ASSERT_NE(f, nullptr);
  bool ran = false;
  QTimer::singleShot(0, [&] {
    frmEditSettings* s = frmEditSettings::Form();
    ASSERT_NE(s, nullptr);
    ran = true;
    EXPECT_EQ(QApplication::activeModalWidget(), s);
    s->sldSharpen->SetValue(10);
    s->sldTouchUpBrushSize->SetValue(3);
    for (auto [box, text] : {std::pair{s->mskCropWidth(), "5"}, std::pair{s->mskCropHeight(), "7"}}) {
      ASSERT_NE(box, nullptr);
      box->SetFocus();
      QTest::keyClicks(box->Widget()->findChild<QLineEdit*>(), text);
    }
    QTest::mouseClick(s->cmdOK, Qt::LeftButton);
  });
  Click(f, "Settings");
  EXPECT_TRUE(ran);
  EXPECT_EQ(frmEditSettings::Form(), nullptr);
  f->Form_Activate();
  EXPECT_EQ(B(f, "Sharpen")->ToolTipText(), "Sharpen (10%)");
  EXPECT_EQ(B(f, "Crop")->ToolTipText(), "Crop Image (5 x 7)");
  EXPECT_EQ(f->iBrushHalf, 1);
  Click(f, "Sharpen");
  EXPECT_EQ(f->ImgXEdit->UndoText(0), "Sharpen (10%)");
}

TEST_F(EditWindow, ThirtyOneStepsKeepThirtyNamedByTheirTooltipsAndUndoingAllGivesTheLoadedPixels) {
  Write("a.jpg", Photo(96, 64));
  frmEdit* f = Open("a.jpg");
  ASSERT_NE(f, nullptr);
  const QImage loaded = f->ImgXEdit->CurrentImage().Picture().copy();
  for (int i = 0; i < 31; ++i) Click(f, i % 2 ? "Sharpen" : "Gamma Down");
  EXPECT_EQ(f->ImgXEdit->UndoCount(), 30);
  EXPECT_EQ(f->ImgXEdit->UndoText(0), "Decrease Gamma (5%)");
  EXPECT_EQ(f->ImgXEdit->UndoText(1), "Sharpen (5%)");
  EXPECT_EQ(B(f, "Undo")->ToolTipText(), "Undo Decrease Gamma (5%)");
  for (int i = 0; i < 30; ++i) Click(f, "Undo");
  EXPECT_FALSE(B(f, "Undo")->Enabled());
  EXPECT_EQ(B(f, "Undo")->ToolTipText(), "Undo");
  EXPECT_FALSE(B(f, "Save")->Enabled());
  // The first step fell off: one Decrease Gamma away from the loaded picture.
  imaging::ImageObject again;
  again.Loader().LoadDecoded(loaded, QString());
  again.Filters().ApplyGamma(0.95, "x");
  EXPECT_EQ(f->ImgXEdit->CurrentImage().Picture(), again.Picture());
}

TEST_F(EditWindow, SaveAsksWithTheTooltipAndWritesAtTheQualityOfTheSetting) {
  for (const int compression : {25, 40}) {
    modRegistry::SetRegistry("Save", "Save Compression", compression);
    Write("a.jpg", Photo());
    frmEdit* f = Open("a.jpg");
    ASSERT_NE(f, nullptr);
    Click(f, "Sharpen");
    sb.ui.messages.clear();
    sb.ui.answers = {ui::Answer::OK};
    Click(f, "Save");
    ASSERT_EQ(sb.ui.messages.size(), 1u);
    EXPECT_EQ(sb.ui.messages[0].text, QString("Save (%1%) file \r\n%2?").arg(compression).arg(Dir() + "a.jpg"));
    EXPECT_EQ(sb.ui.messages[0].buttons, ui::Buttons::OKCancel);
    const std::vector<unsigned char> px(16 * 16 * 3, 100);
    EXPECT_EQ(Tables(ReadFile(Dir() + "a.jpg")), Tables(EncodeJpeg(px, 16, 16, TJPF_RGB, TJSAMP_420, 100 - compression)));
    EXPECT_FALSE(B(f, "Save")->Enabled());
    EXPECT_EQ(B(f, "Save")->ToolTipText(), "Save");
    EXPECT_EQ(f->ImgXEdit->UndoCount(), 0);
    EXPECT_TRUE(f->bSaved);
    modRegistry::SetRegistry("Save", "Exit Confirm", 1);
    sb.ui.messages.clear();
    Close();
    EXPECT_TRUE(sb.ui.messages.empty()) << "nothing left to ask";
  }
}

TEST_F(EditWindow, OnlyCroppedSavesLosslesslyAsJpegtranCropsAndCropsFollowTheHistory) {
  const QByteArray photo = Photo();
  Write("src.jpg", photo);
  modRegistry::SetRegistry("Save", "Confirm", 0);
  struct Case { const char* what; std::vector<QRect> crops; int undos; QRect expected; };
  const Case cases[] = {
      {"on the grid", {{64, 48, 320, 240}}, 0, {64, 48, 320, 240}},
      {"off the grid", {{70, 50, 320, 240}}, 0, {70, 50, 320, 240}},
      {"two compose", {{64, 48, 320, 240}, {16, 32, 160, 128}}, 0, {80, 80, 160, 128}},
      {"undo takes the second back", {{64, 48, 320, 240}, {16, 32, 160, 128}}, 1, {64, 48, 320, 240}},
      {"one beyond the edge", {{320, 240, 321, 241}}, 0, {320, 240, 320, 240}},
  };
  for (const Case& c : cases) {
    Write("a.jpg", photo);
    frmEdit* f = Open("a.jpg");
    ASSERT_NE(f, nullptr);
    for (const QRect& r : c.crops) {
      Select(f, r.x(), r.y(), r.width(), r.height());
      Click(f, "Crop");
    }
    for (int i = 0; i < c.undos; ++i) Click(f, "Undo");
    EXPECT_TRUE(f->bLossless) << c.what;
    EXPECT_EQ(B(f, "Save")->ToolTipText(), "Save (Lossless)") << c.what;
    EXPECT_EQ(B(f, "SaveAs")->ToolTipText(), "Save As... (Lossless)") << c.what;
    Click(f, "Save");
    const QByteArray theirs = JpegTranCrop(Dir() + "src.jpg", c.expected.x(), c.expected.y(), c.expected.width(),
                                           c.expected.height());
    ASSERT_FALSE(theirs.isEmpty());
    EXPECT_TRUE(imaging::DecodeJpeg(ReadFile(Dir() + "a.jpg")) == imaging::DecodeJpeg(theirs)) << c.what;
    Close();
  }
  // A crop followed by a filter saves as a new JPEG.
  Write("a.jpg", photo);
  frmEdit* f = Open("a.jpg");
  Select(f, 64, 48, 320, 240);
  Click(f, "Crop");
  Click(f, "Sharpen");
  EXPECT_FALSE(f->bLossless);
  EXPECT_EQ(B(f, "Save")->ToolTipText(), "Save (25%)");
}

TEST_F(EditWindow, CropAndRedEyeCheckTheSelection) {
  Write("a.jpg", Photo(64, 48));
  frmEdit* f = Open("a.jpg");
  ASSERT_NE(f, nullptr);
  const QImage before = f->ImgXEdit->CurrentImage().Picture();
  // One pixel beyond the right edge: Red Eye beeps and changes nothing.
  Select(f, 40, 10, 25, 10);
  const int beeps = sb.ui.beeps;
  Click(f, "Red Eye");
  EXPECT_EQ(sb.ui.beeps, beeps + 1);
  EXPECT_EQ(f->ImgXEdit->CurrentImage().Picture(), before);
  EXPECT_TRUE(B(f, "Red Eye")->Enabled()) << "Red Eye leaves the buttons";
  // Crop with no visible selection: a beep, both buttons off.
  f->ImgXEdit->SetSelectionVisible(false);
  Click(f, "Crop");
  EXPECT_EQ(sb.ui.beeps, beeps + 2);
  EXPECT_FALSE(B(f, "Crop")->Enabled());
  EXPECT_FALSE(B(f, "Red Eye")->Enabled());
  EXPECT_EQ(f->ImgXEdit->UndoCount(), 0);
  // Crop accepts the pixel beyond and cuts at the edge.
  Select(f, 40, 10, 25, 10);
  Click(f, "Crop");
  EXPECT_EQ(f->ImgXEdit->ImageInfo().ImageWidth(), 24);
  EXPECT_FALSE(f->ImgXEdit->SelectionVisible());
  EXPECT_EQ(f->lCropLeft, 40);
  EXPECT_EQ(f->lCropWidth, 25);
}

TEST_F(EditWindow, ASaveFailureKeepsEverythingAndClosesItsProgressWindow) {
  Write("a.jpg", Photo());
  modRegistry::SetRegistry("Save", "Confirm", 0);
  modRegistry::SetRegistry("Save", "Exit Confirm", 0);
  // Lossless from a source replaced by another picture, a truncated source or a removed one;
  // a JPEG write at a compression that leaves no quality.
  struct Case { const char* what; bool crop; std::function<void()> spoil; const char* description; };
  const Case cases[] = {
      {"replaced", true, [&] { imaging::WriteFileAtomically(Dir() + "a.jpg", Photo(320, 240)); }, "The file has changed since it was loaded"},
      {"removed", true, [&] { QFile::remove(Dir() + "a.jpg"); }, "The file has changed since it was loaded"},
      {"quality 0", false, [&] { modRegistry::SetRegistry("Save", "Save Compression", 100); }, "Invalid property value"},
  };
  for (const Case& c : cases) {
    modRegistry::SetRegistry("Save", "Save Compression", 25);
    Write("a.jpg", Photo());
    frmEdit* f = Open("a.jpg");
    ASSERT_NE(f, nullptr);
    Select(f, 8, 8, 100, 100);
    Click(f, "Crop");
    if (!c.crop) Click(f, "Sharpen");
    c.spoil();
    const QByteArray onDisk = ReadFile(Dir() + "a.jpg");
    sb.ui.messages.clear();
    Click(f, "Save");
    ASSERT_EQ(sb.ui.messages.size(), 1u) << c.what;
    EXPECT_EQ(sb.ui.messages[0].text, QString("Save failed.\r\n%1.").arg(c.description)) << c.what;
    EXPECT_EQ(ReadFile(Dir() + "a.jpg"), onDisk) << c.what;
    EXPECT_EQ(f->ImgXEdit->UndoCount(), c.crop ? 1 : 2) << c.what;
    EXPECT_TRUE(B(f, "Save")->Enabled()) << c.what;
    EXPECT_FALSE(f->bSaved);
    EXPECT_EQ(frmProgress::Form(), nullptr) << c.what;
    EXPECT_TRUE(f->tolTop->isEnabled()) << c.what;
    Close();
  }
}

TEST_F(EditWindow, AFullDiskFailsTheSaveAfterItsProgressBeganAndLeavesThePhoto) {
  TmpfsMount vol("size=256k");
  REQUIRE_TMPFS(vol);
  const QString path = vol.Path() + "/big.jpg";
  ASSERT_TRUE(WriteFile(path, Photo(640, 480)));
  const QByteArray original = ReadFile(path);
  ASSERT_TRUE(WriteFile(vol.Path() + "/filler", QByteArray(256 * 1024 - original.size() - 8192, 'x')));
  modRegistry::SetRegistry("Save", "Confirm", 0);
  modRegistry::SetRegistry("Save", "Save Compression", 1);
  CurrentDirectory = vol.Path() + "/";
  frmEdit::Entry(path, nullptr);
  frmEdit* f = frmEdit::Form();
  ASSERT_NE(f, nullptr);
  f->Form_Activate();
  Click(f, "Sharpen");
  bool began = false;
  QObject::connect(f->ImgXEdit, &imaging::ImageView::Progress, f, [&](int p, const QString&, bool&) { began = began || p == 0; });
  sb.ui.messages.clear();
  Click(f, "Save");
  EXPECT_TRUE(began);
  ASSERT_EQ(sb.ui.messages.size(), 1u);
  EXPECT_TRUE(sb.ui.messages[0].text.startsWith("Save failed.\r\n")) << sb.ui.messages[0].text.toStdString();
  EXPECT_EQ(ReadFile(path), original);
  EXPECT_EQ(frmProgress::Form(), nullptr);
  EXPECT_TRUE(f->tolTop->isEnabled());
  EXPECT_EQ(QDir(vol.Path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no staging file left";
}

TEST_F(EditWindow, LeavingAsksAndAFailedSaveKeepsTheWindowOpen) {
  Write("a.jpg", Photo(64, 48));
  // The entry leaves CancelRequested set: a save on leaving must still write.
  frmEdit* f = Open("a.jpg");
  ASSERT_NE(f, nullptr);
  Click(f, "Gamma Up");
  CancelRequested = true;
  sb.ui.answers = {ui::Answer::Cancel};
  Click(f, "Exit");
  ASSERT_EQ(frmEdit::Form(), f) << "Cancel keeps the window";
  EXPECT_EQ(sb.ui.messages.back().text, "Save (25%) file \r\n" + Dir() + "a.jpg?");
  EXPECT_EQ(sb.ui.messages.back().buttons, ui::Buttons::YesNoCancel);
  EXPECT_EQ(sb.ui.messages.back().defaultButton, 2);

  // Yes with a save that fails: the warning, and the window stays with its edits.
  modRegistry::SetRegistry("Save", "Save Compression", 100);
  sb.ui.answers = {ui::Answer::Yes, ui::Answer::OK};
  Click(f, "Exit");
  ASSERT_EQ(frmEdit::Form(), f);
  EXPECT_TRUE(sb.ui.messages.back().text.startsWith("Save failed."));
  EXPECT_EQ(f->ImgXEdit->UndoCount(), 1);

  // Yes with a save that works, the flag still set: written, and the window goes.
  modRegistry::SetRegistry("Save", "Save Compression", 25);
  const QByteArray before = ReadFile(Dir() + "a.jpg");
  CancelRequested = true;
  sb.ui.answers = {ui::Answer::Yes};
  Click(f, "Exit");
  ASSERT_TRUE(QTest::qWaitFor([] { return frmEdit::Form() == nullptr; }, testing_support::kPatienceMs));
  EXPECT_NE(ReadFile(Dir() + "a.jpg"), before);
  EXPECT_EQ(imaging::JpegDamage(ReadFile(Dir() + "a.jpg")), QString());
  EXPECT_TRUE(main.window.isEnabled());
  EXPECT_EQ(main.status.join("|").toStdString(), "Edit mode  |Edit exited  ");
  EXPECT_EQ(sb.errors.reports.join("|").toStdString(), "");
}

// Opening and saving leave every whole picture to workers while the windows' events run: a timer
// fires while the open's decode and the save's encoding are held on their workers, and the
// user-interface thread decodes, checks and encodes nothing, the read-back of the written file
// included. The damage of a file is learnt from the one decode that shows it: still named on
// opening, still asked about before the file is replaced.
TEST_F(EditWindow, OpeningAndSavingLeaveTheWholePictureToWorkersWhileEventsRun) {
  const QByteArray photo = Photo();
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* why;
  } cases[] = {{"whole.jpg", photo, ""},
               {"cut.jpg", photo.left(photo.size() * 2 / 3), imaging::errors::kTruncated},
               {"corrupt.jpg", DamageScanData(photo), imaging::errors::kDamaged}};
  modRegistry::SetRegistry("Save", "Confirm", 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(imaging::JpegDamage(c.bytes), QString(c.why));
    const QString path = Write(c.name, c.bytes);
    sb.ui.messages.clear();
    const int64_t uiWork = imaging::WholePictureWorkOnMainThread();
    frmEdit* f = nullptr;
    HeldUntilATimerFires("decode", [&] { f = Open(c.name); });
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ImgXEdit->ImageInfo().ImageWidth(), 640);
    if (*c.why) {
      ASSERT_EQ(sb.ui.messages.size(), 1u) << "one notice on opening";
      EXPECT_TRUE(sb.ui.messages[0].text.contains(QString("The picture is damaged: ") + c.why))
          << sb.ui.messages[0].text.toStdString();
    } else {
      EXPECT_TRUE(sb.ui.messages.empty()) << sb.ui.MessageTexts().join("|").toStdString();
    }

    Click(f, "Gamma Up");
    sb.ui.messages.clear();
    sb.ui.answers = {ui::Answer::Yes};
    HeldUntilATimerFires("write", [&] { Click(f, "Save"); });
    // A damaged original is replaced only on the user's word, asked once.
    EXPECT_EQ(sb.ui.messages.size(), *c.why ? 1u : 0u) << sb.ui.MessageTexts().join("|").toStdString();
    EXPECT_FALSE(B(f, "Save")->Enabled()) << "saved";
    EXPECT_EQ(imaging::WholePictureWorkOnMainThread(), uiWork) << "a whole picture was worked on the UI thread";
    EXPECT_EQ(f->ImgXEdit->CurrentImage().SourceDamage(), std::optional<QString>(QString()))
        << "the view shows the file as written";
    EXPECT_EQ(imaging::JpegDamage(ReadFile(path)), QString());
    EXPECT_NE(ReadFile(path), c.bytes);
    Close();
  }
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
}

// Save and Save As read the written file back into the view: the "Saving File" window (without
// Cancel) is up from the save's start until the picture read back is in the view, its bar never
// going back, and the read is a worker's while the window's events run. A lossless cut, which
// reports no progress of its own, shows the same window.
TEST_F(EditWindow, TheSaveShowsItsProgressUntilThePictureReadBackIsInTheView) {
  modRegistry::SetRegistry("Save", "Confirm", 0);
  struct Case {
    const char* what;
    const char* key;
    bool crop;
  } cases[] = {{"save", "Save", false}, {"save as", "SaveAs", false}, {"lossless save", "Save", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("a.jpg", Photo());
    QFile::remove(Dir() + "copy.jpg");
    frmEdit* f = Open("a.jpg");
    ASSERT_NE(f, nullptr);
    if (c.crop) {
      Select(f, 64, 48, 320, 240);
      Click(f, "Crop");
      ASSERT_TRUE(f->bLossless);
    } else {
      Click(f, "Gamma Up");
    }
    const QString target = Dir() + (QString(c.key) == "SaveAs" ? "copy.jpg" : "a.jpg");
    sb.ui.files = {QStringList{target}};
    const qint64 shownBefore = f->ImgXEdit->CurrentImage().Picture().cacheKey();
    const int64_t uiWork = imaging::WholePictureWorkOnMainThread();

    // What the window looks like at every pass of events and at every change of the picture.
    bool everUp = false, gap = false, changedWithoutWindow = false, heldWithWindow = false;
    int changes = 0;
    QStringList names;
    std::vector<int> values;
    const auto look = [&] {
      frmProgress* p = frmProgress::Form();
      const bool up = p && p->isVisible();
      if (up) {
        everUp = true;
        if (!names.contains(p->lblTaskName->text())) names << p->lblTaskName->text();
        EXPECT_FALSE(p->cmdCancel->isEnabled());
        values.push_back(p->prgProgress->ProgressValue());
      } else if (everUp && changes == 0) {
        gap = true;
      }
      return up;
    };
    testing_support::HeldImagingWork held("decode");
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      const bool up = look();
      if (held.Held() > 0) {
        heldWithWindow = up;
        held.Release();
      }
    });
    auto changed = QObject::connect(f->ImgXEdit, &imaging::ImageView::Changed, [&] {
      if (f->ImgXEdit->CurrentImage().Picture().cacheKey() == shownBefore) return;
      if (!look()) changedWithoutWindow = true;
      ++changes;
    });
    timer.start(0);
    Click(f, c.key);
    timer.stop();
    QObject::disconnect(changed);

    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_GE(held.Held(), 1) << "the file was not read back";
    EXPECT_FALSE(held.TimedOut());
    EXPECT_TRUE(heldWithWindow) << "no progress window while the file was read back";
    EXPECT_FALSE(gap) << "the progress window closed before the picture read back was shown";
    EXPECT_GE(changes, 1);
    EXPECT_FALSE(changedWithoutWindow) << "the picture read back came after the progress window had gone";
    EXPECT_EQ(names, QStringList{"Saving File"});
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << "the bar went back";
    // Once the picture is in the view the window is gone and the editor is usable.
    EXPECT_EQ(frmProgress::Form(), nullptr);
    EXPECT_TRUE(f->tolTop->isEnabled());
    EXPECT_TRUE(f->isEnabled());
    EXPECT_EQ(f->ImgXEdit->ImageInfo().SourceFilePath(), target);
    EXPECT_EQ(imaging::WholePictureWorkOnMainThread(), uiWork) << "a whole picture was worked on the UI thread";
    EXPECT_EQ(f->ImgXEdit->CurrentImage().Picture().convertToFormat(QImage::Format_RGB32),
              imaging::DecodeJpeg(ReadFile(target)).convertToFormat(QImage::Format_RGB32));
    Close();
  }
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
}

// A close asked while the save's encoding runs (the editor's job, started by a click on its
// toolbar) waits for the file to be written, and then closes the editor without a question.
TEST_F(EditWindow, AClosingDuringTheSaveWaitsForTheFileToBeWritten) {
  const QString path = Write("a.jpg", Photo());
  const QByteArray before = ReadFile(path);
  modRegistry::SetRegistry("Save", "Confirm", 0);
  modRegistry::SetRegistry("Save", "Exit Confirm", 1);
  frmEdit* f = Open("a.jpg");
  ASSERT_NE(f, nullptr);
  Click(f, "Sharpen");
  sb.ui.messages.clear();
  testing_support::HeldImagingWork held("write");
  bool asked = false, heldBack = false;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (asked || held.Held() == 0) return;
    asked = true;
    // The window manager's close, while the file is being encoded.
    heldBack = !f->close() && frmEdit::Form() == f;
    held.Release();
  });
  timer.start(0);
  QPointer<frmEdit> editor(f);
  QMetaObject::invokeMethod(f->tolTop, [f] { f->tolTop_ButtonClick(f->tolTop->Button("Save")); }, Qt::QueuedConnection);
  ASSERT_TRUE(QTest::qWaitFor([&] { return frmEdit::Form() == nullptr; }, 20000)) << "the editor stayed";
  EXPECT_TRUE(asked) << "the save never waited on its worker";
  EXPECT_TRUE(heldBack) << "the close did not wait for the save";
  EXPECT_FALSE(held.TimedOut());
  const QByteArray after = ReadFile(path);
  EXPECT_NE(after, before);
  EXPECT_EQ(imaging::JpegDamage(after), QString());
  EXPECT_EQ(imaging::DecodeJpeg(after).size(), QSize(640, 480));
  EXPECT_TRUE(sb.ui.messages.empty()) << "asked: " << sb.ui.MessageTexts().join("|").toStdString();
  EXPECT_EQ(QDir(Dir()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no staging file left";
  EXPECT_TRUE(main.window.isEnabled());
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
}

// A picture that decodes only in part (cut short, or corrupt in the middle): the user hears of it
// on opening, a save over it asks first (No by default) and keeps it byte for byte unless the
// answer is Yes; Save As to another name writes as usual.
TEST_F(EditWindow, ADamagedOriginalIsNamedOnOpeningAndReplacedOnlyOnTheUsersWord) {
  const QByteArray photo = Photo();
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* why;
  } cases[] = {{"cut.jpg", photo.left(photo.size() * 2 / 3), imaging::errors::kTruncated},
               {"corrupt.jpg", DamageScanData(photo), imaging::errors::kDamaged}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(imaging::JpegDamage(c.bytes), QString(c.why));
    const QString path = Write(c.name, c.bytes);
    sb.ui.messages.clear();
    frmEdit* f = Open(c.name);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(sb.ui.messages.size(), 1u) << "one notice on opening";
    EXPECT_TRUE(sb.ui.messages[0].text.contains(QString("The picture is damaged: ") + c.why))
        << sb.ui.messages[0].text.toStdString();
    EXPECT_EQ(f->ImgXEdit->ImageInfo().ImageWidth(), 640) << "shown as far as it decodes";

    // Save: the usual question, then the damage question, No by default; No keeps the file.
    Click(f, "Sharpen");
    sb.ui.messages.clear();
    sb.ui.answers = {ui::Answer::OK, ui::Answer::No};
    Click(f, "Save");
    ASSERT_EQ(sb.ui.messages.size(), 2u);
    const auto& question = sb.ui.messages[1];
    EXPECT_EQ(question.buttons, ui::Buttons::YesNo);
    EXPECT_EQ(question.defaultButton, 2);
    EXPECT_TRUE(question.text.startsWith(path + "\r\nThe picture is damaged")) << question.text.toStdString();
    EXPECT_TRUE(question.text.contains("Use Save As to keep the original.")) << question.text.toStdString();
    EXPECT_EQ(ReadFile(path), c.bytes);
    EXPECT_TRUE(B(f, "Save")->Enabled()) << "the edit is still to be saved";

    // Leaving: Yes to saving, then No to replacing the damaged file keeps file and window.
    modRegistry::SetRegistry("Save", "Exit Confirm", 1);
    sb.ui.answers = {ui::Answer::Yes, ui::Answer::No};
    Click(f, "Exit");
    ASSERT_EQ(frmEdit::Form(), f);
    EXPECT_EQ(ReadFile(path), c.bytes);

    // Save As to another name asks nothing more and leaves the original as it is.
    sb.ui.messages.clear();
    sb.ui.files = {QStringList{Dir() + "copy.jpg"}};
    Click(f, "SaveAs");
    EXPECT_TRUE(sb.ui.messages.empty()) << sb.ui.MessageTexts().join("|").toStdString();
    EXPECT_EQ(imaging::JpegDamage(ReadFile(Dir() + "copy.jpg")), QString());
    EXPECT_EQ(ReadFile(path), c.bytes);
    Close();

    // Yes is the user's word: the file is replaced by the picture as shown.
    f = Open(c.name);
    ASSERT_NE(f, nullptr);
    Click(f, "Gamma Up");
    sb.ui.messages.clear();
    sb.ui.answers = {ui::Answer::OK, ui::Answer::Yes};
    Click(f, "Save");
    EXPECT_EQ(sb.ui.messages.size(), 2u);
    EXPECT_EQ(imaging::JpegDamage(ReadFile(path)), QString());
    modRegistry::SetRegistry("Save", "Exit Confirm", 0);
    Close();
  }
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
}

// The JPEG with its first Huffman table claiming more codes than a table can hold: the header
// reads, the picture does not decode at all.
QByteArray BogusHuffmanTable(QByteArray jpeg) {
  const qsizetype dht = jpeg.indexOf(QByteArray("\xFF\xC4", 2));
  if (dht < 0) return QByteArray();
  for (int i = 0; i < 16; ++i) jpeg[dht + 5 + i] = char(0xFF);
  return jpeg;
}

// A file whose header reads but whose picture cannot be had opens an empty editor, after the
// message an unreadable file gets, never the error window: the editor is on the screen over the
// main window it holds, and leaving it gives the main window back.
TEST_F(EditWindow, AFileWhosePictureCannotBeHadOpensAnEmptyEditorAfterItsMessage) {
  const QByteArray progressive = FlatJpeg(64, 48, true, true);
  struct Case {
    const char* name;
    QByteArray bytes;
    int64_t available;  // the memory the system has free; negative: as it is
    const char* said;
  } cases[] = {
      {"bogus-table.jpg", BogusHuffmanTable(Photo()), -1, " is invalid."},
      {"endless-scans.jpg", RepeatLastScan(progressive, 1100), -1, " is invalid."},
      // A picture of 19 MB where the system has none free.
      {"large.jpg", FlatJpeg(2500, 2000), 0, " is too large for the memory available."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.isEmpty());
    const QString path = Write(c.name, c.bytes);
    sb.ui.messages.clear();
    main.status.clear();
    os::SetAvailableBytesForTests(c.available);
    CurrentDirectory = Dir();
    frmEdit::Entry(path, nullptr);
    os::SetAvailableBytesForTests(-1);
    frmEdit* f = frmEdit::Form();
    ASSERT_NE(f, nullptr) << "no editor";
    EXPECT_TRUE(f->isVisible()) << "the editor holds the main window unseen";
    EXPECT_FALSE(main.window.isEnabled());
    EXPECT_TRUE(f->ImgXEdit->IsEmpty());
    ASSERT_EQ(sb.ui.messages.size(), 1u) << sb.ui.MessageTexts().join("|").toStdString();
    EXPECT_EQ(sb.ui.messages[0].text, path + c.said);
    EXPECT_EQ(sb.ui.messages[0].buttons, ui::Buttons::OK);
    EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
    // Nothing to save: Exit leaves at once.
    EXPECT_FALSE(B(f, "Save")->Enabled());
    if (!f->bActivated) f->Form_Activate();
    Click(f, "Exit");
    EXPECT_TRUE(QTest::qWaitFor([] { return frmEdit::Form() == nullptr; }, testing_support::kPatienceMs));
    EXPECT_TRUE(main.window.isEnabled());
    EXPECT_EQ(main.status, (QStringList{"Edit mode  ", "Edit exited  "}));
  }
}

TEST_F(EditWindow, RevertReloadsTheFileAndKeepsTheEditsWhenTheFileHasGone) {
  Write("a.jpg", Photo(64, 48));
  frmEdit* f = Open("a.jpg");
  ASSERT_NE(f, nullptr);
  const QImage loaded = f->ImgXEdit->CurrentImage().Picture();
  Click(f, "Sharpen");
  const QImage edited = f->ImgXEdit->CurrentImage().Picture();
  sb.ui.answers = {ui::Answer::Cancel};
  Click(f, "Revert");
  EXPECT_EQ(f->ImgXEdit->CurrentImage().Picture(), edited) << "Cancel changes nothing";
  QFile::rename(Dir() + "a.jpg", Dir() + "b.jpg");
  sb.ui.messages.clear();
  sb.ui.answers = {ui::Answer::OK, ui::Answer::OK};
  Click(f, "Revert");
  EXPECT_EQ(sb.ui.messages.size(), 2u) << "the question, then the missing file";
  EXPECT_EQ(f->ImgXEdit->CurrentImage().Picture(), edited);
  EXPECT_TRUE(B(f, "Save")->Enabled()) << "the edits can still be saved";
  EXPECT_EQ(f->ImgXEdit->UndoCount(), 1);
  QFile::rename(Dir() + "b.jpg", Dir() + "a.jpg");
  sb.ui.answers = {ui::Answer::OK};
  Click(f, "Revert");
  EXPECT_EQ(f->ImgXEdit->CurrentImage().Picture(), loaded);
  EXPECT_EQ(f->ImgXEdit->UndoCount(), 0);
  EXPECT_FALSE(B(f, "Save")->Enabled());
  EXPECT_EQ(B(f, "Save")->ToolTipText(), "Save (25%)");
}

// The threads that ran the kinds of the imaging workers' work, as their hook reports them.
class WorkerThreads {
 public:
  WorkerThreads() {
    imaging::SetWorkerHookForTesting([this](const char* work) {
      std::lock_guard<std::mutex> lock(m_);
      seen_.push_back({QString::fromLatin1(work), QThread::currentThread()});
    });
  }
  ~WorkerThreads() { imaging::SetWorkerHookForTesting({}); }
  // The threads that did this kind of work.
  std::vector<QThread*> Of(const char* work) {
    std::lock_guard<std::mutex> lock(m_);
    std::vector<QThread*> threads;
    for (const auto& [kind, thread] : seen_)
      if (kind == QLatin1String(work)) threads.push_back(thread);
    return threads;
  }

 private:
  std::mutex m_;
  std::vector<std::pair<QString, QThread*>> seen_;
};

// Crop: the kept rows are copied on a worker, never on the user-interface thread, under the
// progress window of "Applying Crop", which lets events run; the result is the selection's
// pixels, and the view's reduced copy of it comes made (so the first paint scales nothing). Its
// Cancel leaves the picture, the history and the selection as they were.
TEST_F(EditWindow, CropCopiesTheSelectionOnAWorkerUnderItsProgressAndItsCancelKeepsThePicture) {
  Write("a.jpg", Photo(1600, 1200));
  frmEdit* f = Open("a.jpg");
  ASSERT_NE(f, nullptr);
  const QImage before = f->ImgXEdit->CurrentImage().Picture();
  const QRect keep(100, 60, 1400, 1000);
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "done");
    Select(f, keep.x(), keep.y(), keep.width(), keep.height());
    WorkerThreads workers;
    QString shown;
    bool eventRan = false, cancelled = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { eventRan = true; });
    timer.start(0);
    auto c = QObject::connect(f->ImgXEdit, &imaging::ImageView::Progress, f, [&](int percent, const QString&, bool&) {
      if (percent == 0 || percent == 100 || !frmProgress::Form()) return;
      if (shown.isEmpty()) shown = frmProgress::Form()->lblTaskName->text();
      if (cancel && !cancelled) {
        cancelled = true;
        frmProgress::Form()->cmdCancel->click();
      }
    });
    Click(f, "Crop");
    QObject::disconnect(c);
    timer.stop();
    EXPECT_EQ(shown, "Applying Crop");
    EXPECT_TRUE(eventRan) << "no event ran while the crop was made";
    const std::vector<QThread*> threads = workers.Of("crop");
    ASSERT_FALSE(threads.empty()) << "no worker cropped";
    for (QThread* t : threads) EXPECT_NE(t, qApp->thread()) << "the user-interface thread cropped";
    EXPECT_EQ(frmProgress::Form(), nullptr);
    EXPECT_TRUE(f->tolTop->isEnabled());
    EXPECT_FALSE(B(f, "Crop")->Enabled());
    const imaging::ImageObject& image = f->ImgXEdit->CurrentImage();
    if (cancel) {
      EXPECT_EQ(image.Picture(), before);
      EXPECT_EQ(f->ImgXEdit->UndoCount(), 0);
      EXPECT_TRUE(f->ImgXEdit->SelectionVisible());
      EXPECT_FALSE(B(f, "Save")->Enabled());
    } else {
      EXPECT_EQ(image.Picture(), before.copy(keep));
      EXPECT_EQ(f->ImgXEdit->UndoCount(), 1);
      EXPECT_EQ(B(f, "Undo")->ToolTipText(), "Undo Crop");
      EXPECT_TRUE(f->bLossless);
      EXPECT_FALSE(f->ImgXEdit->SelectionVisible());
      const QImage made = image.MadeReducedCopy();
      ASSERT_FALSE(made.isNull()) << "the view's copy was left to its first paint";
      EXPECT_LT(made.width(), keep.width());
      EXPECT_EQ(made, image.Picture().scaled(made.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
      Click(f, "Undo");
      EXPECT_EQ(image.Picture(), before);
    }
  }
  EXPECT_TRUE(sb.ui.messages.empty()) << sb.ui.MessageTexts().join(" | ").toStdString();
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
}

// The editor opened on the main view's whole picture: the view's reduced copy is made on a worker
// while events run, the pixels are the main view's, and the view's first paint scales nothing.
TEST_F(EditWindow, OpeningOnTheMainViewsPictureMakesTheViewsCopyOnAWorkerWhileEventsRun) {
  const QString path = Write("a.jpg", Photo(1600, 1200));
  imaging::ImageObject shown;
  shown.Loader().LoadFile(path);
  ASSERT_EQ(shown.Picture().size(), QSize(1600, 1200));
  CurrentDirectory = Dir();
  // A copy made on this thread would hold it until the hold's safety ran out.
  HeldUntilATimerFires("copy", [&] { frmEdit::Entry(QString(), &shown); });
  frmEdit* f = frmEdit::Form();
  ASSERT_NE(f, nullptr);
  const imaging::ImageObject& image = f->ImgXEdit->CurrentImage();
  EXPECT_EQ(image.Picture(), shown.Picture());
  EXPECT_EQ(image.ImageInfo().SourceFilePath(), shown.ImageInfo().SourceFilePath());
  const QImage made = image.MadeReducedCopy();
  ASSERT_FALSE(made.isNull()) << "the view's copy was left to its first paint";
  EXPECT_EQ(made, shown.Picture().scaled(made.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  EXPECT_EQ(f->ImgXEdit->UndoCount(), 0);
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
}

// A command without the memory it needs for a picture (here a shortage the memory figure is made
// to show) says so once and changes nothing: picture, history, buttons. With the memory back it
// works.
class EditShortage : public EditWindow {
 protected:
  void TearDown() override {
    os::SetAvailableBytesForTests(-1);
    EditWindow::TearDown();
  }
  // A picture above the size below which memory is not asked about.
  static constexpr int kSide = 2100;
  static constexpr int64_t kLittle = int64_t(1) << 20;
};

TEST_F(EditShortage, EachCommandSaysThePictureIsTooLargeAndChangesNothing) {
  const QString path = Write("a.jpg", Photo(kSide, kSide));
  const QString said = path + " is too large for the memory available.";
  struct Case {
    const char* key;
    bool select;
  } cases[] = {{"Sharpen", false}, {"Gamma Up", false}, {"Gamma Down", false}, {"Auto Level", false},
               {"Red Eye", true},  {"Crop", true}};
  frmEdit* f = Open("a.jpg");
  ASSERT_NE(f, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    if (c.select) Select(f, 10, 10, kSide - 20, kSide - 20);
    const QImage before = f->ImgXEdit->CurrentImage().Picture();
    const int undos = f->ImgXEdit->UndoCount();
    const QString undoTip = B(f, "Undo")->ToolTipText();
    sb.ui.messages.clear();
    os::SetAvailableBytesForTests(kLittle);
    Click(f, c.key);
    os::SetAvailableBytesForTests(-1);
    ASSERT_EQ(sb.ui.messages.size(), 1u) << "the shortage was not said";
    EXPECT_EQ(sb.ui.messages[0].text, said);
    EXPECT_EQ(f->ImgXEdit->CurrentImage().Picture(), before);
    EXPECT_EQ(f->ImgXEdit->UndoCount(), undos);
    EXPECT_EQ(B(f, "Undo")->ToolTipText(), undoTip);
    EXPECT_EQ(frmProgress::Form(), nullptr);
    EXPECT_TRUE(f->tolTop->isEnabled());
    // With the memory back the same command works.
    sb.ui.messages.clear();
    if (c.select) Select(f, 10, 10, kSide - 20, kSide - 20);
    Click(f, c.key);
    EXPECT_TRUE(sb.ui.messages.empty()) << sb.ui.MessageTexts().join(" | ").toStdString();
    EXPECT_EQ(f->ImgXEdit->UndoCount(), undos + 1);
  }
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
}

// Undo of a step on disk without room to read it back, and Revert without room for the file's
// picture: each says so and leaves the picture and the history as they were.
TEST_F(EditShortage, UndoFromDiskAndRevertSayThePictureIsTooLargeAndKeepTheEdits) {
  const QString path = Write("a.jpg", Photo(kSide, kSide));
  const QString said = path + " is too large for the memory available.";
  frmEdit* f = Open("a.jpg");
  ASSERT_NE(f, nullptr);
  const QImage loaded = f->ImgXEdit->CurrentImage().Picture();
  // Room in memory for one step (and the view's copies): two edits send the older step to disk.
  f->ImgXEdit->CurrentImage().SetUndoMemoryBudget(loaded.sizeInBytes() * 3 / 2);
  Click(f, "Gamma Up");
  const QImage edited = f->ImgXEdit->CurrentImage().Picture();
  Click(f, "Gamma Down");
  os::WorkerPool().waitForDone();
  ASSERT_EQ(f->ImgXEdit->CurrentImage().UndoStepsOnDisk(), 1);
  // From here the memory is short: the undo of the step in memory needs none, and the read of the
  // step on disk begun after it finds no room.
  sb.ui.messages.clear();
  os::SetAvailableBytesForTests(kLittle);
  Click(f, "Undo");
  os::WorkerPool().waitForDone();
  EXPECT_TRUE(sb.ui.messages.empty()) << sb.ui.MessageTexts().join(" | ").toStdString();
  ASSERT_EQ(f->ImgXEdit->CurrentImage().Picture(), edited);
  Click(f, "Undo");
  ASSERT_EQ(sb.ui.messages.size(), 1u);
  EXPECT_EQ(sb.ui.messages[0].text, said);
  EXPECT_EQ(f->ImgXEdit->UndoCount(), 1) << "the step left the history";
  EXPECT_EQ(f->ImgXEdit->CurrentImage().Picture(), edited);
  EXPECT_EQ(frmProgress::Form(), nullptr);

  sb.ui.messages.clear();
  sb.ui.answers = {ui::Answer::OK};
  Click(f, "Revert");
  ASSERT_EQ(sb.ui.messages.size(), 2u) << "the question, then the shortage";
  EXPECT_EQ(sb.ui.messages[1].text, said);
  EXPECT_EQ(f->ImgXEdit->UndoCount(), 1);
  EXPECT_EQ(f->ImgXEdit->CurrentImage().Picture(), edited);
  EXPECT_TRUE(B(f, "Save")->Enabled());

  os::SetAvailableBytesForTests(-1);
  sb.ui.messages.clear();
  Click(f, "Undo");
  EXPECT_TRUE(sb.ui.messages.empty()) << sb.ui.MessageTexts().join(" | ").toStdString();
  EXPECT_EQ(f->ImgXEdit->UndoCount(), 0);
  EXPECT_EQ(f->ImgXEdit->CurrentImage().Picture(), loaded);
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
}

// A touch-up stroke on a picture shared with the main view copies it whole at its first pixel:
// without room for that the brush stops, the user is told, and the picture is as it was.
TEST_F(EditShortage, ATouchUpStrokeOnASharedPictureWithoutRoomStopsAndSaysSo) {
  const QString path = Write("a.jpg", Photo(kSide, kSide));
  imaging::ImageObject shown;
  shown.Loader().LoadFile(path);
  CurrentDirectory = Dir();
  frmEdit::Entry(QString(), &shown);
  frmEdit* f = frmEdit::Form();
  ASSERT_NE(f, nullptr);
  f->Form_Activate();
  const QImage before = shown.Picture();
  f->ImgXEdit->SetMouseTool(imaging::kToolNone);
  os::SetAvailableBytesForTests(kLittle);
  f->ImgXEdit_MouseMovePixel(ui::vbLeftButton, 0, 500, 500);
  f->ImgXEdit_MouseMovePixel(ui::vbLeftButton, 0, 510, 510);
  os::SetAvailableBytesForTests(-1);
  ASSERT_EQ(sb.ui.messages.size(), 1u) << sb.ui.MessageTexts().join(" | ").toStdString();
  EXPECT_EQ(sb.ui.messages[0].text, path + " is too large for the memory available.");
  EXPECT_EQ(f->ImgXEdit->CurrentImage().Picture(), before);
  EXPECT_FALSE(f->bTouchUpPainted);
  EXPECT_NE(f->ImgXEdit->MouseTool(), imaging::kToolNone) << "the brush did not stop";
  // With room the stroke paints.
  f->ImgXEdit->SetMouseTool(imaging::kToolNone);
  f->ImgXEdit_MouseMovePixel(ui::vbLeftButton, 0, 500, 500);
  EXPECT_TRUE(f->bTouchUpPainted);
  EXPECT_EQ(sb.ui.messages.size(), 1u);
}

// Save As with the real main window, which lists the folder the file went to.
class EditSaveAs : public browser_testing::MainWindowTest {};

TEST_F(EditSaveAs, SaveAsIntoAnotherFolderSelectsTheNewFileAloneAndLaterSavesReferToIt) {
  Write("img_001.jpg");
  const QByteArray photo = Photo();
  ASSERT_TRUE(WriteFile(Dir() + "photo.jpg", photo));
  frmLumora* main = Open();
  QTemporaryDir other;
  ASSERT_TRUE(WriteFile(other.path() + "/zzz.jpg", Photo(32, 32)));
  frmEdit::Entry(Dir() + "photo.jpg", nullptr);
  frmEdit* f = frmEdit::Form();
  ASSERT_NE(f, nullptr);
  f->Form_Activate();
  f->ImgXEdit->SetSelection(0, 0, 200, 100);
  f->ImgXEdit->SetSelectionVisible(true);
  f->tolTop_ButtonClick(f->tolTop->Button("Crop"));
  f->tolTop_ButtonClick(f->tolTop->Button("Gamma Up"));
  const QString target = other.path() + "/copy.jpg";
  s.ui.files = {QStringList{target}};
  f->tolTop_ButtonClick(f->tolTop->Button("SaveAs"));
  ASSERT_EQ(s.ui.fileRequests.size(), 1u);
  EXPECT_EQ(s.ui.fileRequests[0].defaultSuffix, "jpg");
  EXPECT_EQ(s.ui.fileRequests[0].fileName, "photo");
  EXPECT_EQ(s.ui.fileRequests[0].caption, AppTitle() + " - Save As... (25%)");
  EXPECT_EQ(imaging::DecodeJpegFile(target).size(), QSize(200, 100));
  EXPECT_EQ(CurrentDirectory, other.path() + "/");
  ASSERT_EQ(main->lstFiles->ListCount(), 2);
  int selected = 0;
  for (int i = 0; i < 2; ++i) selected += main->lstFiles->Selected(i) ? 1 : 0;
  EXPECT_EQ(selected, 1);
  EXPECT_TRUE(main->lstFiles->Selected(0));
  EXPECT_EQ(main->lstFiles->List(0), "copy.jpg");
  EXPECT_EQ(f->ImgXEdit->ImageInfo().SourceFilePath(), target);
  EXPECT_EQ(ReadFile(Dir() + "photo.jpg"), photo) << "the source is untouched";
  // A later Save writes the new file.
  modRegistry::SetRegistry("Save", "Confirm", 0);
  f->tolTop_ButtonClick(f->tolTop->Button("Sharpen"));
  const QByteArray before = ReadFile(target);
  f->tolTop_ButtonClick(f->tolTop->Button("Save"));
  EXPECT_NE(ReadFile(target), before);
  EXPECT_EQ(ReadFile(Dir() + "photo.jpg"), photo);
  frmEdit::Unload();
  EXPECT_TRUE(QTest::qWaitFor([] { return frmEdit::Form() == nullptr; }, testing_support::kPatienceMs));
}

}  // namespace
