#pragma once
// The main window and the editor on the screen for the desktop tests of a close: a photo listed
// and shown, the editor opened over it with Ctrl+E, each framed and active.
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

#include "RealInput.h"
#include "X11Session.h"
#include "browser/BrowserFixture.h"
#include "shell/modRegistry.h"
#include "browser/modViewsMainView.h"
#include "shell/modGlobals.h"
#include "support/Patience.h"
#include "viewedit/frmEdit.h"

namespace x11_testing {

// What the main window writes when it closes.
inline QStringList ClosingSettings() {
  QStringList out;
  for (const char* name : {"Last File", "Window State", "Left", "Top"})
    out << name + QStringLiteral("=") + modRegistry::GetRegistry("Main", name, "<unset>", "String").toString();
  return out;
}

class EditorDesktopTest : public browser_testing::MainWithEditorTest {
 protected:
  // Opens the main window, framed and active, with the folder's first photo shown.
  void ShowFirstPhoto() {
    main_ = Open();
    main_->activateWindow();
    ASSERT_TRUE(WaitForFramed(main_));
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_, testing_support::kPatienceMs));
    ASSERT_TRUE(QTest::qWaitFor([] { return !modViews::IsLayoutBusy(); }, testing_support::kPatienceMs));
    ClickList({0});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ImageLoaded && main_->mnuEdit->isEnabled() && !modViews::IsLayoutBusy(); }, testing_support::kPatienceMs));
  }
  // Ctrl+E: the editor, framed and active.
  void OpenEditor() {
    TapKeyHeld('e', {kKeyControl});
    ASSERT_TRUE(QTest::qWaitFor([] { return frmEdit::Form() != nullptr; }, testing_support::kPatienceMs)) << "no editor";
    editor_ = frmEdit::Form();
    ASSERT_TRUE(WaitForFramed(editor_));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor_ && editor_->bActivated && editor_->isActiveWindow(); }, testing_support::kPatienceMs));
  }

  QPointer<frmLumora> main_;
  QPointer<frmEdit> editor_;
};

}  // namespace x11_testing
