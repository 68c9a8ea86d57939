// The main window's close asks every window's closing question before anything of the close
// happens. Closed while the editor holds an edited picture, by the window system (the close box,
// Alt+F4, the window manager), by File > Exit (F12) or by Unload: Yes saves the picture and the
// program ends, No ends it without saving, Cancel abandons the close, so that the program, the
// editor with its edit and the settings stay as they were; a failed save keeps them too. The same
// holds for any window that asks, on every route, and an answer given for an abandoned close is
// not taken for the next one. A second close while a question is up is the same close.
#include <QCloseEvent>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <functional>
#include <memory>
#include <utility>
#include <gtest/gtest.h>

#include "BrowserFixture.h"
#include "browser/modViewsMainView.h"
#include "platform/imaging/ImageView.h"
#include "platform/ui/Toolbar.h"
#include "shell/UnloadQuery.h"
#include "viewedit/frmEdit.h"

namespace {

using browser_testing::MainWindowTest;
using browser_testing::MainWithEditorTest;

// A way of closing the main window.
struct Route {
  const char* name;
  std::function<void(frmLumora*)> close;
};
void PrintTo(const Route& r, std::ostream* os) { *os << r.name; }

void WindowSystemClose(frmLumora* f) { QCoreApplication::postEvent(f->windowHandle(), new QCloseEvent); }
void ExitCommand(frmLumora* f) { f->mnuFileExit->trigger(); }
void UnloadCall(frmLumora*) { frmLumora::Unload(); }
void ExitKey(frmLumora* f) { QTest::keyClick(f->lstFiles, Qt::Key_F12); }

// The values the main window's close writes, as the store holds them now.
QStringList ClosingSettings() {
  QStringList out;
  for (const char* name : {"Last File", "Window State", "Left", "Top"})
    out << name + QStringLiteral("=") + modRegistry::GetRegistry("Main", name, "<unset>", "String").toString();
  return out;
}

// The main window's listing and its first load have ended: its menus answer again.
bool Settled(frmLumora* f) {
  return QTest::qWaitFor([&] { return f->mnuFileRoot->isEnabled() && !modViews::IsLayoutBusy(); }, 10000);
}

const QStringList kNothingWritten = {"Last File=<unset>", "Window State=<unset>", "Left=<unset>", "Top=<unset>"};

// ---- the editor's question -------------------------------------------------------------------

struct EditorCase {
  const char* name;
  ui::Answer answer;
  int compression;  // 100 leaves the save no quality: it fails
  bool ends;
  bool saved;
};
void PrintTo(const EditorCase& c, std::ostream* os) { *os << c.name; }

const EditorCase kEditorCases[] = {
    {"Yes", ui::Answer::Yes, 25, true, true},
    {"No", ui::Answer::No, 25, true, false},
    {"Cancel", ui::Answer::Cancel, 25, false, false},
    {"YesButTheSaveFails", ui::Answer::Yes, 100, false, false},
};

// The editor can hold the main window only through routes that reach a disabled window: the
// window system's close (which comes through to the main window while the editor holds it) and
// the Exit command and Unload called on it.
const Route kEditorRoutes[] = {
    {"WindowSystem", WindowSystemClose},
    {"ExitCommand", ExitCommand},
    {"Unload", UnloadCall},
};

class MainCloseWithEditor : public MainWithEditorTest,
                            public ::testing::WithParamInterface<std::tuple<Route, EditorCase>> {};

TEST_P(MainCloseWithEditor, YesSavesNoDropsTheEditAndCancelKeepsEverything) {
  const Route& route = std::get<0>(GetParam());
  const EditorCase& c = std::get<1>(GetParam());
  modRegistry::SetRegistry("Save", "Save Compression", c.compression);
  const QString path = Write("a.jpg");
  const QByteArray before = testing_support::ReadFile(path);
  QPointer<frmLumora> f = Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
  ASSERT_TRUE(Settled(f));
  Select({0});
  frmEdit::Entry(path, nullptr);
  QPointer<frmEdit> editor = frmEdit::Form();
  ASSERT_TRUE(editor);
  if (!editor->bActivated) editor->Form_Activate();
  ui::ToolbarButton* save = editor->tolTop->Button("Save");
  editor->tolTop_ButtonClick(editor->tolTop->Button("Sharpen"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return save->Enabled(); }, 10000)) << "the edit never finished";
  ASSERT_FALSE(f->isEnabled());
  ASSERT_EQ(ClosingSettings(), kNothingWritten);
  const QString question = save->ToolTipText() + " file \r\n" + path + "?";

  s.ui.messages.clear();
  s.ui.answers = {c.answer};
  route.close(f);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !s.ui.messages.empty(); }, 10000)) << "the editor asked nothing";
  EXPECT_EQ(s.ui.messages[0].text, question);
  EXPECT_EQ(s.ui.messages[0].buttons, ui::Buttons::YesNoCancel);
  EXPECT_EQ(testing_support::ReadFile(path) != before, c.saved);

  if (c.ends) {
    EXPECT_TRUE(ended) << "the program did not end";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f && !editor; }, 10000)) << "a window stayed";
    EXPECT_NE(ClosingSettings(), kNothingWritten);
    EXPECT_EQ(s.ui.messages.size(), 1u) << "asked again: " << s.ui.MessageTexts().join(" | ").toStdString();
    return;
  }
  // Nothing of the close: the program, both windows and the edit are there, nothing is written.
  QCoreApplication::processEvents();
  EXPECT_FALSE(ended) << "the program ended";
  ASSERT_TRUE(f) << "the main window went";
  EXPECT_EQ(frmLumora::Loaded(), f.data());
  EXPECT_TRUE(f->isVisible());
  EXPECT_TRUE(f->FormActivated) << "the main window's unload ran";
  EXPECT_FALSE(f->isEnabled()) << "the editor no longer holds the main window";
  ASSERT_TRUE(editor) << "the editor went";
  EXPECT_EQ(frmEdit::Form(), editor.data());
  EXPECT_TRUE(editor->isVisible());
  EXPECT_TRUE(save->Enabled()) << "the edit is lost";
  EXPECT_EQ(editor->ImgXEdit->UndoCount(), 1);
  EXPECT_EQ(StatusText(), "Edit mode  ");
  EXPECT_EQ(ClosingSettings(), kNothingWritten);
  EXPECT_EQ(testing_support::ReadFile(path), before);

  // The abandoned close left nothing behind: the next one asks again, and No ends the program.
  modRegistry::SetRegistry("Save", "Save Compression", 25);
  const size_t asked = s.ui.messages.size();
  s.ui.answers = {ui::Answer::No};
  route.close(f);
  ASSERT_TRUE(QTest::qWaitFor([&] { return s.ui.messages.size() > asked; }, 10000)) << "not asked again";
  EXPECT_TRUE(s.ui.messages[asked].text.endsWith(path + "?")) << s.ui.messages[asked].text.toStdString();
  EXPECT_TRUE(ended) << "the second close did not end the program";
  EXPECT_TRUE(QTest::qWaitFor([&] { return !f && !editor; }, 10000)) << "a window stayed";
  EXPECT_EQ(testing_support::ReadFile(path), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, MainCloseWithEditor,
                         ::testing::Combine(::testing::ValuesIn(kEditorRoutes), ::testing::ValuesIn(kEditorCases)),
                         [](const ::testing::TestParamInfo<MainCloseWithEditor::ParamType>& i) {
                           return std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param).name;
                         });

// ---- any window that asks, on every route ------------------------------------------------------

// A window of the test's own whose close asks, as the editor's does, and which is kept open when
// `keep` is set. It counts its questions and its closes.
class AskingWindow : public QWidget, public UnloadQuery {
 public:
  bool keep = false;
  int asked = 0;
  int closed = 0;
  // Runs while the question is up.
  std::function<void()> whileAsked;
  // Runs as the window closes.
  std::function<void()> onClose;

 protected:
  bool QueryUnload() override {
    ++asked;
    if (whileAsked) whileAsked();
    return !keep;
  }
  void closeEvent(QCloseEvent* e) override {
    if (!QueryUnloadOnce()) {
      e->ignore();
      return;
    }
    ++closed;
    if (onClose) onClose();
    e->accept();
  }
};

const Route kAllRoutes[] = {
    {"WindowSystem", WindowSystemClose},
    {"ExitKey", ExitKey},
    {"ExitCommand", ExitCommand},
    {"Unload", UnloadCall},
};

// Which of the two windows keeps itself open; the other agrees.
struct KeepCase {
  const char* name;
  bool firstKeeps;
  bool secondKeeps;
};
void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }

// The windows are asked in the main window's unload order, which the test does not choose: with
// each of the two keeping in turn, one case asks the agreeing window before the one that keeps.
const KeepCase kKeepCases[] = {
    {"NoneKeeps", false, false},
    {"FirstKeeps", true, false},
    {"SecondKeeps", false, true},
};

class MainCloseWithAskingWindows : public MainWindowTest,
                                   public ::testing::WithParamInterface<std::tuple<Route, KeepCase>> {
 protected:
  bool ended = false;
  QPointer<AskingWindow> first, second;

  void SetUp() override {
    MainWindowTest::SetUp();
    frmLumora::SetEndProgram([this] { ended = true; });
  }

  void TearDown() override {
    for (AskingWindow* w : {first.data(), second.data()})
      if (w) w->keep = false;
    MainWindowTest::TearDown();
    delete first.data();
    delete second.data();
  }
};

TEST_P(MainCloseWithAskingWindows, AWindowKeptOpenAbandonsTheCloseAndItsAgreementIsForgotten) {
  const Route& route = std::get<0>(GetParam());
  const KeepCase& c = std::get<1>(GetParam());
  Write("a.jpg");
  first = new AskingWindow;
  second = new AskingWindow;
  first->keep = c.firstKeeps;
  second->keep = c.secondKeeps;
  first->show();
  second->show();
  QPointer<frmLumora> f = Open();
  f->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(f));
  ASSERT_TRUE(Settled(f));
  f->lstFiles->setFocus();
  Select({0});
  ASSERT_EQ(ClosingSettings(), kNothingWritten);

  route.close(f);
  const bool kept = c.firstKeeps || c.secondKeeps;
  if (!kept) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 10000)) << "the program did not end";
    EXPECT_EQ(first->asked, 1);
    EXPECT_EQ(second->asked, 1);
    EXPECT_EQ(first->closed, 1) << "closed without its agreement taken";
    EXPECT_EQ(second->closed, 1);
    EXPECT_NE(ClosingSettings(), kNothingWritten);
    return;
  }
  AskingWindow* keeper = c.firstKeeps ? first.data() : second.data();
  AskingWindow* agreeing = c.firstKeeps ? second.data() : first.data();
  ASSERT_TRUE(QTest::qWaitFor([&] { return keeper->asked == 1; }, 10000)) << "the keeping window was not asked";
  QCoreApplication::processEvents();
  EXPECT_FALSE(ended) << "the program ended";
  ASSERT_TRUE(f) << "the main window went";
  EXPECT_TRUE(f->isVisible());
  EXPECT_TRUE(f->FormActivated) << "the main window's unload ran";
  EXPECT_EQ(keeper->closed, 0);
  EXPECT_EQ(agreeing->closed, 0) << "a window was unloaded by the abandoned close";
  EXPECT_TRUE(keeper->isVisible() && agreeing->isVisible());
  EXPECT_EQ(ClosingSettings(), kNothingWritten);

  // The agreeing window's answer belonged to the abandoned close: its own close asks again.
  const int asked = agreeing->asked;
  agreeing->close();
  EXPECT_EQ(agreeing->asked, asked + 1) << "an answer of the abandoned close was taken";
  EXPECT_EQ(agreeing->closed, 1);

  // Once the keeping window lets go, the same route ends the program.
  keeper->keep = false;
  route.close(f);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 10000)) << "the program did not end";
  EXPECT_EQ(keeper->closed, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, MainCloseWithAskingWindows,
                         ::testing::Combine(::testing::ValuesIn(kAllRoutes), ::testing::ValuesIn(kKeepCases)),
                         [](const ::testing::TestParamInfo<MainCloseWithAskingWindows::ParamType>& i) {
                           return std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param).name;
                         });

// The questions come the last loaded window first, whatever the windows' addresses, and the
// main window's unload closes them in the same order once all have agreed.
TEST_F(MainCloseWithAskingWindows, TheLastLoadedWindowIsAskedFirst) {
  Write("a.jpg");
  QPointer<frmLumora> f = Open();
  ASSERT_TRUE(Settled(f));
  std::vector<std::unique_ptr<AskingWindow>> loaded;
  for (int i = 0; i < 3; ++i) loaded.push_back(std::make_unique<AskingWindow>());
  QStringList order;
  for (size_t i = 0; i < loaded.size(); ++i) {
    const QString name = QString::number(i);
    loaded[i]->whileAsked = [&order, name] { order << name; };
    loaded[i]->show();
  }
  // Kept by the first loaded, asked last: every window was asked.
  loaded[0]->keep = true;
  f->close();
  EXPECT_EQ(order, QStringList({"2", "1", "0"}));
  EXPECT_FALSE(ended);
  order.clear();
  QStringList closes;
  for (size_t i = 0; i < loaded.size(); ++i) {
    const QString name = QString::number(i);
    loaded[i]->keep = false;
    loaded[i]->onClose = [&closes, name] { closes << name; };
  }
  f->close();
  EXPECT_TRUE(ended);
  EXPECT_EQ(order, QStringList({"2", "1", "0"}));
  EXPECT_EQ(closes, QStringList({"2", "1", "0"}));
}

// A second close of the main window while a question of the first is up (the window manager's,
// or one held for a job and carried out now) is the same close: nothing is asked twice, and the
// answer alone decides.
class SecondCloseWhileAsked : public MainCloseWithAskingWindows {};

TEST_P(SecondCloseWhileAsked, IsTheSameCloseAndTheAnswerDecides) {
  const bool keep = std::get<1>(GetParam()).firstKeeps;
  Write("a.jpg");
  first = new AskingWindow;
  first->keep = keep;
  first->show();
  QPointer<frmLumora> f = Open();
  ASSERT_TRUE(Settled(f));
  int endings = 0;
  frmLumora::SetEndProgram([&] { ++endings; });
  bool inner = false;
  first->whileAsked = [&] {
    if (!std::exchange(inner, true)) f->close();
  };
  std::get<0>(GetParam()).close(f);
  ASSERT_TRUE(QTest::qWaitFor([&] { return first->asked > 0; }, 10000)) << "not asked";
  QCoreApplication::processEvents();
  EXPECT_EQ(first->asked, 1);
  EXPECT_EQ(endings, keep ? 0 : 1);
  EXPECT_EQ(first->closed, keep ? 0 : 1);
  EXPECT_EQ(frmLumora::Loaded() != nullptr, keep);
  first->whileAsked = nullptr;
  if (keep) {
    // Kept: the main window is as it was, and its next close goes through.
    ASSERT_TRUE(f) << "the main window went";
    EXPECT_TRUE(f->isVisible()) << "the main window was hidden";
    first->keep = false;
    std::get<0>(GetParam()).close(f);
    EXPECT_TRUE(QTest::qWaitFor([&] { return endings == 1; }, 10000)) << "the next close did not end the program";
    EXPECT_EQ(first->asked, 2);
  }
  frmLumora::SetEndProgram([] {});
}

const KeepCase kOneWindow[] = {{"Agrees", false, false}, {"Keeps", true, false}};
// The window system's close comes in through the native window; the program's own closes (F12,
// File > Exit, Unload) all come through close(), as the Exit command does.
const Route kSecondCloseRoutes[] = {{"WindowSystem", WindowSystemClose}, {"ExitCommand", ExitCommand}};

INSTANTIATE_TEST_SUITE_P(Cases, SecondCloseWhileAsked,
                         ::testing::Combine(::testing::ValuesIn(kSecondCloseRoutes), ::testing::ValuesIn(kOneWindow)),
                         [](const ::testing::TestParamInfo<SecondCloseWhileAsked::ParamType>& i) {
                           return std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param).name;
                         });

}  // namespace
