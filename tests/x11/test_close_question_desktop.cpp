// The main window closed by the window manager while the editor holds an edited picture, on a
// desktop with real keys and clicks: Ctrl+E opens the editor, a click on Sharpen edits, the window
// manager closes the main window (as its close box, Alt+F4 or `wmctrl -c` ask it) and the editor's
// real question "Save ... file ...?" is answered Cancel with Esc. The close is abandoned: the
// program goes on, the editor stays open with its edit, the file and the settings are as before.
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
#include "platform/imaging/ImageView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/UiService.h"
#include "viewedit/frmEdit.h"

using namespace browser_testing;
using namespace x11_testing;

namespace {

// The program's own question boxes instead of the scripted ones, each answered with Esc by a
// person at the keyboard once it is up and active; their texts are kept.
class EscapeQuestions {
 public:
  EscapeQuestions() : scripted_(ui::SetUi(nullptr)) {
    QObject::connect(&watch_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box == last_ || !box->isVisible() || !box->isActiveWindow()) return;
      last_ = box;
      texts << box->text();
      TapKey(kKeyEscape);
    });
    watch_.start(50);
  }
  ~EscapeQuestions() { ui::SetUi(scripted_); }
  QStringList texts;

 private:
  ui::UiService* scripted_;
  QTimer watch_;
  QPointer<QMessageBox> last_;
};

class CloseQuestionDesktop : public EditorDesktopTest {};

TEST_F(CloseQuestionDesktop, CancelToTheEditorsQuestionKeepsTheProgramTheEditorAndItsEdit) {
  const QString path = Dir() + "photo.jpg";
  ASSERT_TRUE(fixtures::WriteBytes(path, fixtures::MakeJpeg(640, 480)));
  const QByteArray before = testing_support::ReadFile(path);
  ASSERT_NO_FATAL_FAILURE(ShowFirstPhoto());
  QPointer<frmLumora> main = main_;
  const QStringList unwritten = ClosingSettings();

  // Ctrl+E: the editor, framed and active; a click on Sharpen edits the picture.
  ASSERT_NO_FATAL_FAILURE(OpenEditor());
  QPointer<frmEdit> editor = editor_;
  ui::ToolbarButton* save = editor->tolTop->Button("Save");
  QWidget* sharpen = editor->tolTop->widgetForAction(editor->tolTop->Button("Sharpen")->Action());
  ASSERT_TRUE(sharpen);
  ClickAt(CentreOf(sharpen));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor && save->Enabled() && editor->tolTop->isEnabled(); }, kPatienceMs))
      << "the click did not edit the picture";
  const QImage edited = editor->ImgXEdit->CurrentImage().Picture();

  // The window manager closes the main window; the question is answered with Esc.
  EscapeQuestions questions;
  AskWindowManagerToClose(main);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !questions.texts.isEmpty() && !QApplication::activeModalWidget(); },
                              kPatienceMs))
      << "no question was answered; ended " << ended;
  EXPECT_TRUE(questions.texts[0].startsWith("Save (25%) file")) << questions.texts[0].toStdString();
  EXPECT_TRUE(questions.texts[0].endsWith(path + "?")) << questions.texts[0].toStdString();

  // Whatever the window manager still sends, the close stays abandoned.
  QCoreApplication::processEvents();
  EXPECT_FALSE(ended) << "the program ended";
  ASSERT_TRUE(main) << "the main window went";
  EXPECT_TRUE(main->isVisible());
  ASSERT_TRUE(editor) << "the editor went";
  EXPECT_TRUE(editor->isVisible());
  EXPECT_TRUE(save->Enabled()) << "the edit is lost";
  EXPECT_EQ(editor->ImgXEdit->CurrentImage().Picture(), edited);
  EXPECT_EQ(testing_support::ReadFile(path), before);
  EXPECT_EQ(ClosingSettings(), unwritten) << "the close wrote its settings";
  EXPECT_EQ(questions.texts.size(), 1) << questions.texts.join(" | ").toStdString();
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

}  // namespace
