// The real question boxes and dialogs over the windows that asked for them, driven by real keys on
// a desktop: a question asked after the favorite-directories manager searched a folder and was
// closed is made over a window that still exists; a tool window opened and then a question
// answered leaves the tool window in front and active, not the main window it holds. Built with
// the address sanitizer, a dialog made over a destroyed window ends the test with its report.
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "RealInput.h"
#include "X11Session.h"
#include "browser/BrowserFixture.h"
#include "platform/ImagingFixtures.h"
#include "platform/imaging/ImageView.h"
#include "settings/frmFavoriteDirectories.h"
#include "viewedit/frmEdit.h"

using namespace browser_testing;
using namespace x11_testing;

namespace {

// The program's own dialogs (Qt's message box, file and folder dialogs) instead of the scripted
// ones, answered with Esc by a person at the keyboard once each one is up and active. Each answered
// dialog is kept with the window it was made over.
class RealDialogs {
 public:
  RealDialogs() : scripted_(ui::SetUi(nullptr)) {
    QObject::connect(&watch_, &QTimer::timeout, [this] { AnswerWhatIsUp(); });
    watch_.start(50);
  }
  ~RealDialogs() { ui::SetUi(scripted_); }

  struct Answered {
    QString kind;
    QString text;
    QPointer<QWidget> over;
    QString overClass;
  };
  std::vector<Answered> answered;

  // The question box or dialog up now, or nullptr. A tool window is modal too (to the window it
  // holds), and is no dialog to answer.
  static QWidget* Dialog() { return qobject_cast<QDialog*>(QApplication::activeModalWidget()); }

  // What is up now, for a failure's message.
  static std::string Up() {
    QWidget* m = QApplication::activeModalWidget();
    QWidget* a = QApplication::activeWindow();
    return std::string("modal: ") + (m ? m->metaObject()->className() : "none") +
           (m && m->isVisible() ? " shown" : "") + ", active: " + (a ? a->metaObject()->className() : "none");
  }

 private:
  void AnswerWhatIsUp() {
    QWidget* m = Dialog();
    if (!m || m == last_ || !m->isVisible() || !m->isActiveWindow()) return;
    last_ = m;
    QWidget* over = m->parentWidget() ? m->parentWidget()->window() : nullptr;
    QString text;
    if (auto* box = qobject_cast<QMessageBox*>(m)) text = box->text();
    answered.push_back({m->metaObject()->className(), text, over, over ? over->metaObject()->className() : QString()});
    TapKey(kKeyEscape);
  }

  ui::UiService* scripted_;
  QTimer watch_;
  QPointer<QWidget> last_;
};

class DialogOwnerDesktop : public MainWindowTest {
 protected:
  void TearDown() override {
    if (frmEdit::Form()) frmEdit::Unload();
    if (frmFavoriteDirectories::Form()) frmFavoriteDirectories::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MainWindowTest::TearDown();
  }

  // The main window shown, framed and active, listing the folder.
  frmLumora* ActiveMain() {
    frmLumora* f = Open();
    f->activateWindow();
    EXPECT_TRUE(WaitForFramed(f));
    EXPECT_TRUE(QTest::qWaitForWindowActive(f, kPatienceMs));
    EXPECT_TRUE(QTest::qWaitFor([] { return !modViews::IsLayoutBusy(); }, kPatienceMs));
    return f;
  }

  // The first row of the list selected as a click selects it; returns once its picture has loaded
  // and the commands of `menu` answer their keys again (the menus are locked while a picture loads).
  bool SelectFirstRow(frmLumora* f, QMenu* menu) {
    ClickList({0});
    return QTest::qWaitFor(
        [&] {
          return ImageLoaded && !f->ImgXMain->IsEmpty() && menu->menuAction()->isEnabled() &&
                 !modViews::IsLayoutBusy();
        },
        kPatienceMs);
  }
};

TEST_F(DialogOwnerDesktop, AQuestionAfterTheManagersFolderSearchIsMadeOverAWindowThatExists) {
  WriteMany(3);
  frmLumora* f = ActiveMain();
  ASSERT_EQ(f->lstFiles->ListCount(), 3);
  RealDialogs dialogs;

  // Ctrl+G: the favorite-directories manager.
  TapKeyHeld('g', {kKeyControl});
  ASSERT_TRUE(QTest::qWaitFor([] { return frmFavoriteDirectories::Form() != nullptr; }, kPatienceMs));
  QPointer<frmFavoriteDirectories> m = frmFavoriteDirectories::Form();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(m, kPatienceMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return m && m->Activated() && !m->Busy() && m->isActiveWindow(); }, kPatienceMs));

  // Ctrl+F: its folder search asks for the folder to start from; Esc in that dialog.
  TapKeyHeld('f', {kKeyControl});
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.answered.size() == 1 && !RealDialogs::Dialog(); }, kPatienceMs));
  EXPECT_TRUE(dialogs.answered[0].kind.contains("FileDialog")) << dialogs.answered[0].kind.toStdString();
  EXPECT_EQ(dialogs.answered[0].over.data(), m.data()) << "the folder dialog is over the manager";

  // Alt+F4: the window manager closes the manager, which goes once its handlers have returned.
  ASSERT_TRUE(QTest::qWaitFor([&] { return m && m->isActiveWindow() && !m->Busy(); }, kPatienceMs));
  TapKeyHeld(kKeyF4, {kKeyAlt});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m && f->isEnabled(); }, kPatienceMs)) << "the manager is still there";
  ASSERT_TRUE(QTest::qWaitForWindowActive(f, kPatienceMs));

  // Del on a selected file: the question is made over a window that exists (the main window),
  // and Esc answers it No.
  ASSERT_TRUE(SelectFirstRow(f, f->mnuFileRoot));
  ASSERT_TRUE(f->mnuDelete->isEnabled());
  const size_t before = dialogs.answered.size();
  TapKey(kKeyDelete);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return dialogs.answered.size() > before && !RealDialogs::Dialog(); }, kPatienceMs))
      << RealDialogs::Up() << "; " << s.errors.reports.join("\n").toStdString();
  const RealDialogs::Answered& question = dialogs.answered[before];
  EXPECT_EQ(question.kind, "QMessageBox");
  EXPECT_TRUE(question.text.contains("delete the selected file")) << question.text.toStdString();
  EXPECT_EQ(question.over.data(), f) << "over " << question.overClass.toStdString();
  EXPECT_TRUE(QFile::exists(Dir() + "img_001.jpg")) << "answered No";
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

TEST_F(DialogOwnerDesktop, TheEditorOpenedOverTheDamagedWarningIsInFrontAndActiveOnceItIsAnswered) {
  const QByteArray photo = fixtures::MakeJpeg(640, 480);
  ASSERT_TRUE(testing_support::WriteFile(Dir() + "cut.jpg", photo.left(photo.size() * 2 / 3)));
  frmLumora* f = ActiveMain();
  ASSERT_EQ(f->lstFiles->ListCount(), 1);
  ASSERT_TRUE(SelectFirstRow(f, f->mnuImageRoot));
  ASSERT_TRUE(f->mnuEdit->isEnabled());
  RealDialogs dialogs;

  // Ctrl+E: the editor opens on the damaged picture and warns; Esc answers the warning.
  TapKeyHeld('e', {kKeyControl});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.answered.empty() && !RealDialogs::Dialog(); }, kPatienceMs))
      << RealDialogs::Up() << "; editor " << (frmEdit::Form() ? "open" : "not open") << "; "
      << s.errors.reports.join("\n").toStdString();
  ASSERT_TRUE(dialogs.answered[0].text.contains("The picture is damaged")) << dialogs.answered[0].text.toStdString();
  QPointer<frmEdit> editor = frmEdit::Form();
  ASSERT_TRUE(editor);
  EXPECT_FALSE(f->isEnabled());

  // Whatever the window manager does as the warning goes, the editor ends up the active window.
  // The X server's own focus is asked each round, so the answer is the window manager's.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return editor && editor->isActiveWindow() && !f->isActiveWindow() && FocusedWindow() == editor->winId(); },
      kPatienceMs))
      << "active: " << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

}  // namespace
