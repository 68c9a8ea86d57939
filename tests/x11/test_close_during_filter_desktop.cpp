// The main window closed by the window manager while the editor's filter runs, on a desktop with
// real keys and clicks: Ctrl+E opens the editor, a click on Gamma Up edits, a click on Sharpen
// starts a filter, and while it works the window manager closes the main window. The close waits
// for the filter to end and only then asks the editor's real question, answered with a key: Y
// saves the picture the filter made and ends the program; Esc (Cancel) abandons the close, the
// program and the editor going on with the edit and the filter's step.
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "RealInput.h"
#include "X11Session.h"
#include "EditorDesktop.h"
#include "browser/BrowserFixture.h"
#include "platform/ImagingFixtures.h"
#include "platform/imaging/Codec.h"
#include "platform/imaging/ImageView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/UiService.h"
#include "viewedit/frmEdit.h"

using namespace browser_testing;
using namespace x11_testing;

namespace {

// The program's own question boxes instead of the scripted ones, each answered with `key` by a
// person at the keyboard once it is up and active; their texts are kept, with whether a job of
// the editor was running under the question.
class KeyedQuestions {
 public:
  KeyedQuestions(uint32_t key, const QPointer<frmEdit>& editor) : scripted_(ui::SetUi(nullptr)) {
    QObject::connect(&watch_, &QTimer::timeout, [this, key, editor] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box == last_ || !box->isVisible() || !box->isActiveWindow()) return;
      last_ = box;
      texts << box->text();
      if (editor) picture = editor->ImgXEdit->CurrentImage().Picture();
      askedInJob = askedInJob || (editor && ui::ReceivingEvent(editor));
      TapKey(key);
    });
    watch_.start(50);
  }
  ~KeyedQuestions() { ui::SetUi(scripted_); }
  QStringList texts;
  QImage picture;  // what the editor held as the question came up
  bool askedInJob = false;

 private:
  ui::UiService* scripted_;
  QTimer watch_;
  QPointer<QMessageBox> last_;
};

struct AnswerCase {
  const char* name;
  uint32_t key;
  bool ends;
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class CloseDuringFilterDesktop : public EditorDesktopTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(CloseDuringFilterDesktop, TheQuestionComesAfterTheFilterAndTheAnswerDecides) {
  const AnswerCase& c = GetParam();
  const QString path = Dir() + "photo.jpg";
  ASSERT_TRUE(fixtures::WriteBytes(path, fixtures::MakeJpeg(1600, 1200)));
  const QByteArray before = testing_support::ReadFile(path);
  ASSERT_NO_FATAL_FAILURE(ShowFirstPhoto());
  QPointer<frmLumora> main = main_;
  const QStringList unwritten = ClosingSettings();

  // Ctrl+E: the editor, framed and active; a click on Gamma Up edits the picture.
  ASSERT_NO_FATAL_FAILURE(OpenEditor());
  QPointer<frmEdit> editor = editor_;
  ui::ToolbarButton* save = editor->tolTop->Button("Save");
  const auto button = [&](const char* key) { return editor->tolTop->widgetForAction(editor->tolTop->Button(key)->Action()); };
  ASSERT_TRUE(button("Gamma Up") && button("Sharpen"));
  ClickAt(CentreOf(button("Gamma Up")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor && save->Enabled() && editor->tolTop->isEnabled(); }, kPatienceMs))
      << "the click did not edit the picture";
  const QImage edited = editor->ImgXEdit->CurrentImage().Picture();
  const int undoEdited = editor->ImgXEdit->UndoCount();

  // A click on Sharpen; at the filter's first report of progress the window manager closes the
  // main window, and the filter waits until that close has reached the program.
  KeyedQuestions questions(c.key, editor);
  bool closed = false, arrived = false;
  QObject::connect(editor->ImgXEdit, &imaging::ImageView::Progress, editor, [&](int percent, const QString&, bool&) {
    if (closed || percent == 0 || percent == 100) return;
    closed = true;
    AskWindowManagerToClose(main);
    arrived = QTest::qWaitFor([&] { return !main || ui::CloseWaiting(main) || !questions.texts.isEmpty() || ended; },
                              kPatienceMs);
  });
  ClickAt(CentreOf(button("Sharpen")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return closed && !questions.texts.isEmpty() && !QApplication::activeModalWidget(); },
                              kPatienceMs))
      << "no question was answered; the filter reported progress " << closed << ", ended " << ended;
  EXPECT_TRUE(arrived) << "the window manager's close never reached the program";
  EXPECT_FALSE(questions.askedInJob) << "asked while the filter ran";
  EXPECT_TRUE(questions.texts[0].startsWith("Save (25%) file")) << questions.texts[0].toStdString();
  EXPECT_TRUE(questions.texts[0].endsWith(path + "?")) << questions.texts[0].toStdString();

  // The question is about the picture the filter made.
  EXPECT_NE(questions.picture, edited) << "the filter was stopped: the question is about the picture before it";
  if (c.ends) {
    // Saved as the filter left the picture, and the program ended with every window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended && !main && !editor; }, kPatienceMs)) << "the program did not end";
    const QByteArray written = testing_support::ReadFile(path);
    EXPECT_NE(written, before) << "Yes did not save";
    QImage saved;
    ASSERT_TRUE(saved.loadFromData(written, "JPG"));
    EXPECT_EQ(saved.size(), edited.size());
    // The file holds the filtered picture as the save encodes it (at the quality of "Save (25%)").
    const auto asSaved = [](const QImage& picture) {
      QImage decoded;
      decoded.loadFromData(imaging::EncodeJpeg(picture, 75), "JPG");
      return decoded.convertToFormat(QImage::Format_RGB32);
    };
    const QImage savedPixels = saved.convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(savedPixels == asSaved(questions.picture)) << "the saved file is not the filtered picture";
    EXPECT_FALSE(savedPixels == asSaved(edited)) << "the saved file is the picture before the filter";
    EXPECT_NE(ClosingSettings(), unwritten);
  } else {
    // Whatever the window manager still sends, the close stays abandoned.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ended) << "the program ended";
    ASSERT_TRUE(main) << "the main window went";
    EXPECT_TRUE(main->isVisible());
    ASSERT_TRUE(editor) << "the editor went";
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(save->Enabled()) << "the edit is lost";
    EXPECT_EQ(editor->ImgXEdit->UndoCount(), undoEdited + 1) << "the filter's step is lost";
    EXPECT_EQ(editor->ImgXEdit->CurrentImage().Picture(), questions.picture);
    EXPECT_EQ(testing_support::ReadFile(path), before);
    EXPECT_EQ(ClosingSettings(), unwritten) << "the close wrote its settings";
  }
  EXPECT_EQ(questions.texts.size(), 1) << questions.texts.join(" | ").toStdString();
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseDuringFilterDesktop,
                         ::testing::Values(AnswerCase{"Yes", 'y', true}, AnswerCase{"Cancel", kKeyEscape, false}),
                         [](const ::testing::TestParamInfo<AnswerCase>& i) { return std::string(i.param.name); });

}  // namespace
