// The main window closed while a job of another window runs: the editor's filter (Sharpen, Auto
// Level) or its save, a tool window's listing (rename, publish, the EXIF list, print), or the
// main window's own batch rotate. The close takes every window with it, so it waits for the job:
// another window's job runs to its end (the main window's own is stopped, as its own close stops
// it), and only once it has returned are the windows asked their questions. The editor's question
// is then about the picture the filter made, Yes saves that picture and ends the program, No ends
// it without saving, Cancel abandons the whole close with the editor, its edit and the filter's
// step kept. Nothing is asked, saved, unloaded or ended inside the job.
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "BrowserFixture.h"
#include "browser/modViewsMainView.h"
#include "exiflist/frmList.h"
#include "maskedit/test_control_support.h"
#include "platform/ImagingFixtures.h"
#include "platform/imaging/ImageView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Toolbar.h"
#include "printing/frmPrintImages.h"
#include "publish/frmPublish.h"
#include "rename/frmRename.h"
#include "shell/frmProgress.h"
#include "support/HeldImagingWork.h"
#include "support/Patience.h"
#include "viewedit/frmEdit.h"

namespace {

using browser_testing::MainWithEditorTest;
using testing_support::kPatienceMs;

// A way of closing the main window, asked from inside the job.
struct Route {
  const char* name;
  std::function<void(frmLumora*)> close;
};
void PrintTo(const Route& r, std::ostream* os) { *os << r.name; }

const Route kRoutes[] = {
    // The close box, Alt+F4, the window manager: the window system's close of the native window.
    {"WindowSystem", [](frmLumora* f) { QCoreApplication::postEvent(f->windowHandle(), new QCloseEvent); }},
    // File > Exit (F12), handled in one of the job's passes of events.
    {"ExitCommand", [](frmLumora* f) { QMetaObject::invokeMethod(f->mnuFileExit, &QAction::trigger, Qt::QueuedConnection); }},
};

// The window whose job runs at the close, and how the job is started.
enum class Window { EditorSharpen, EditorAutoLevel, EditorSave, Rename, Publish, List, Print, MainRotate };

struct JobCase {
  const char* name;
  Window window;
  // The answer to the editor's closing question; None where no question is asked (no edit left
  // unsaved: a tool window, or the editor whose save has ended).
  ui::Answer answer;
};
void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name; }

const JobCase kJobs[] = {
    {"EditorSharpenYes", Window::EditorSharpen, ui::Answer::Yes},
    {"EditorSharpenNo", Window::EditorSharpen, ui::Answer::No},
    {"EditorSharpenCancel", Window::EditorSharpen, ui::Answer::Cancel},
    {"EditorAutoLevelYes", Window::EditorAutoLevel, ui::Answer::Yes},
    {"EditorAutoLevelCancel", Window::EditorAutoLevel, ui::Answer::Cancel},
    {"EditorSave", Window::EditorSave, ui::Answer::None},
    {"RenameProposal", Window::Rename, ui::Answer::None},
    {"PublishList", Window::Publish, ui::Answer::None},
    {"ExifListPreview", Window::List, ui::Answer::None},
    {"PrintList", Window::Print, ui::Answer::None},
    {"MainWindowRotate", Window::MainRotate, ui::Answer::None},
};

bool IsEditor(Window w) { return w == Window::EditorSharpen || w == Window::EditorAutoLevel || w == Window::EditorSave; }

QStringList ClosingSettings() {
  QStringList out;
  for (const char* name : {"Last File", "Window State", "Left", "Top"})
    out << name + QStringLiteral("=") + modRegistry::GetRegistry("Main", name, "<unset>", "String").toString();
  return out;
}

class CloseDuringWindowJob : public MainWithEditorTest,
                             public ::testing::WithParamInterface<std::tuple<Route, JobCase>> {
 protected:
  bool inJob = false, endedInJob = false;
  // The print server's address before the test pointed it nowhere.
  std::unique_ptr<QByteArray> cupsServer;

  void SetUp() override {
    MainWithEditorTest::SetUp();
    frmLumora::SetEndProgram([this] {
      ended = true;
      endedInJob = endedInJob || inJob;
    });
  }

  void TearDown() override {
    for (QWidget* w : std::initializer_list<QWidget*>{frmRename::Form(), frmPublish::Form(), frmList::Form(),
                                                      frmPrintImages::Form()})
      if (w) w->close();
    MainWithEditorTest::TearDown();
    if (cupsServer && cupsServer->isEmpty()) qunsetenv("CUPS_SERVER");
    else if (cupsServer) qputenv("CUPS_SERVER", *cupsServer);
  }
};

TEST_P(CloseDuringWindowJob, TheCloseWaitsForTheJobThenAsksAndTheAnswerDecides) {
  const Route& route = std::get<0>(GetParam());
  const JobCase& c = std::get<1>(GetParam());
  const QString path = Dir() + "a.jpg";
  ASSERT_TRUE(fixtures::WriteBytes(path, fixtures::MakeJpeg(1600, 1200)));
  const bool grid = !IsEditor(c.window);
  // The tool windows and the rotate work on several files, so that their jobs let events run;
  // the jobs that only read names and EXIF on many.
  const bool readsOnly = c.window == Window::Rename || c.window == Window::List;
  for (int i = 2; grid && i <= (readsOnly ? 150 : 6); ++i)
    ASSERT_TRUE(fixtures::WriteBytes(Dir() + QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0')),
                                     readsOnly ? fixtures::MakeJpeg(32, 24) : fixtures::MakeJpeg(1600, 1200)));
  const QByteArray before = testing_support::ReadFile(path);
  QPointer<frmLumora> main = Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
  ASSERT_TRUE(QTest::qWaitFor([&] { return main->mnuFileRoot->isEnabled() && !modViews::IsLayoutBusy(); }, kPatienceMs));
  if (grid) {
    for (int r = 0; r < main->lstFiles->ListCount(); ++r) main->lstFiles->SetSelected(r, true);
    main->lstFiles_MouseUp();
  } else {
    Select({0});
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return !modViews::IsLayoutBusy(); }, kPatienceMs));

  // The window and the job that runs in it when the close comes.
  QPointer<QWidget> window;
  QPointer<frmEdit> editor;
  std::function<void()> job;
  std::unique_ptr<testing_support::HeldImagingWork> heldWrite;
  std::unique_ptr<velmira_test::ComponentRegistry> components;
  int undoBefore = 0;
  QImage pictureBefore;
  // What the editor holds once the job has returned: the picture the filter made.
  int undoAfterJob = 0;
  QImage pictureAfterJob;
  switch (c.window) {
    case Window::EditorSharpen:
    case Window::EditorAutoLevel:
    case Window::EditorSave: {
      frmEdit::Entry(path, nullptr);
      editor = frmEdit::Form();
      ASSERT_TRUE(editor);
      if (!editor->bActivated) editor->Form_Activate();
      // An edit made before: the picture the question is about.
      editor->tolTop_ButtonClick(editor->tolTop->Button("Gamma Up"));
      ASSERT_TRUE(editor->tolTop->Button("Save")->Enabled());
      undoBefore = editor->ImgXEdit->UndoCount();
      pictureBefore = editor->ImgXEdit->CurrentImage().Picture();
      window = editor.data();
      const char* key = c.window == Window::EditorSharpen ? "Sharpen" : c.window == Window::EditorAutoLevel ? "Auto Level" : "Save";
      if (c.window == Window::EditorSave) heldWrite = std::make_unique<testing_support::HeldImagingWork>("write");
      job = [&editor, key] { editor->tolTop_ButtonClick(editor->tolTop->Button(key)); };
      break;
    }
    case Window::Rename:
      frmRename::Entry();
      window = frmRename::Form();
      job = [] { frmRename::Form()->cmdPreview_Click(); };
      break;
    case Window::Publish:
      frmPublish::Entry();
      window = frmPublish::Form();
      job = [] { frmPublish::Form()->LoadPublishList(); };
      break;
    case Window::List:
      frmList::Entry();
      window = frmList::Form();
      job = [] { frmList::Form()->cmdPreview_Click(); };
      break;
    case Window::Print:
      // The window's boxes are Velmira controls; no printer queue is listed.
      components = std::make_unique<velmira_test::ComponentRegistry>();
      ASSERT_EQ(velmira_test::ComponentRegistry::Register(velmira_test::LibraryPath()), component::S_OK);
      cupsServer = std::make_unique<QByteArray>(qgetenv("CUPS_SERVER"));
      qputenv("CUPS_SERVER", QFile::encodeName(photos.path() + "/no-server.sock"));
      frmPrintImages::Entry();
      window = frmPrintImages::Form();
      job = [] { frmPrintImages::Form()->LoadPrintImagesList(); };
      break;
    case Window::MainRotate:
      window = main.data();
      job = [&main] { main->mnuRotateRight_Click(); };
      break;
  }
  ASSERT_TRUE(window) << "the window did not open";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !modViews::IsLayoutBusy(); }, kPatienceMs));
  const QStringList unwritten = ClosingSettings();
  const size_t askedBefore = s.ui.messages.size();

  // Every question is recorded with whether the job was running and what the editor showed.
  bool closingAskedInJob = false;
  QImage pictureAsked;
  s.ui.onMessage = [&](const ui::MessageRequest& m) {
    if (m.buttons != ui::Buttons::YesNoCancel) return;  // the job's own questions (Save? Rotate?)
    closingAskedInJob = closingAskedInJob || inJob;
    if (editor) pictureAsked = editor->ImgXEdit->CurrentImage().Picture();
  };
  // The job's own confirmation is agreed to; then the closing question gets the case's answer.
  if (c.window == Window::EditorSave || c.window == Window::MainRotate) s.ui.answers = {ui::Answer::OK, c.answer};
  else s.ui.answers = {c.answer};

  // At the job's first pass of events (the save's: once its write is under way) the close is
  // asked for, and events run until it has reached the main window.
  bool asked = false, arrived = false;
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (asked || !inJob || !main) return;
    if (heldWrite && heldWrite->Held() == 0) return;
    asked = true;
    watch.stop();
    route.close(main);
    arrived = QTest::qWaitFor([&] { return !main || ui::CloseWaiting(main) || ended || s.ui.messages.size() > askedBefore + 1; },
                              kPatienceMs);
    if (heldWrite) heldWrite->Release();
  });
  watch.start();
  QMetaObject::invokeMethod(
      window,
      [&] {
        inJob = true;
        job();
        inJob = false;
        if (editor) {
          undoAfterJob = editor->ImgXEdit->UndoCount();
          pictureAfterJob = editor->ImgXEdit->CurrentImage().Picture();
        }
      },
      Qt::QueuedConnection);
  ASSERT_TRUE(QTest::qWaitFor([&] { return asked && !inJob; }, kPatienceMs)) << "the job never let events run: asked " << asked << ", running " << inJob << ", "
      << s.ui.MessageTexts().join(" | ").toStdString();
  EXPECT_TRUE(arrived) << "the close never reached the main window";
  const bool keeps = c.answer == ui::Answer::Cancel;
  if (!keeps) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended && !main; }, kPatienceMs)) << "the program did not end";
  }
  QCoreApplication::processEvents();

  EXPECT_FALSE(endedInJob) << "the program ended inside the job";
  EXPECT_FALSE(closingAskedInJob) << "the closing question was asked inside the job";
  if (heldWrite) {
    EXPECT_FALSE(heldWrite->TimedOut()) << "the write was never let go";
  }
  std::vector<ui::MessageRequest> closing;
  for (const ui::MessageRequest& m : s.ui.messages)
    if (m.buttons == ui::Buttons::YesNoCancel) closing.push_back(m);
  if (c.answer == ui::Answer::None) {
    EXPECT_TRUE(closing.empty()) << "asked " << s.ui.MessageTexts().join(" | ").toStdString();
  } else {
    ASSERT_EQ(closing.size(), 1u) << s.ui.MessageTexts().join(" | ").toStdString();
    EXPECT_TRUE(closing[0].text.endsWith(" file \r\n" + path + "?")) << closing[0].text.toStdString();
    // The filter ran to its end: the question is about the picture it made.
    EXPECT_EQ(pictureAsked, pictureAfterJob) << "the question came with another picture than the filter's";
    EXPECT_NE(pictureAsked, pictureBefore) << "the filter was stopped: what the user asked of it is lost";
  }
  if (c.window == Window::EditorSave) {
    // The write ran to its end: the picture is saved and nothing was left to ask about.
    EXPECT_NE(testing_support::ReadFile(path), before) << "the save did not write";
  } else if (IsEditor(c.window)) {
    EXPECT_EQ(testing_support::ReadFile(path) != before, c.answer == ui::Answer::Yes) << "saved: " << (c.answer == ui::Answer::Yes);
  }
  if (!keeps) {
    EXPECT_TRUE(ended);
    EXPECT_NE(ClosingSettings(), unwritten) << "the close did not write its settings";
    // A window kept loaded when closed (print) is hidden; any other is gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window || !window->isVisible(); }, kPatienceMs)) << "the window stayed";
  } else {
    // Nothing of the close: the program, both windows and the edit are as they were.
    EXPECT_FALSE(ended) << "the program ended";
    ASSERT_TRUE(main) << "the main window went";
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(main->FormActivated) << "the main window's unload ran";
    ASSERT_TRUE(editor) << "the editor went";
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(frmEdit::Form(), editor.data());
    EXPECT_TRUE(editor->tolTop->Button("Save")->Enabled()) << "the edit is lost";
    // The filter's step stays with the edit before it.
    EXPECT_EQ(editor->ImgXEdit->UndoCount(), undoBefore + 1);
    EXPECT_EQ(editor->ImgXEdit->CurrentImage().Picture(), pictureAfterJob);
    EXPECT_EQ(StatusText(), "Edit mode  ");
    EXPECT_EQ(ClosingSettings(), unwritten) << "the abandoned close wrote its settings";
    EXPECT_EQ(testing_support::ReadFile(path), before);
  }
  EXPECT_EQ(frmProgress::Form(), nullptr);
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, CloseDuringWindowJob, ::testing::Combine(::testing::ValuesIn(kRoutes), ::testing::ValuesIn(kJobs)),
                         [](const ::testing::TestParamInfo<CloseDuringWindowJob::ParamType>& i) {
                           return std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param).name;
                         });

}  // namespace
