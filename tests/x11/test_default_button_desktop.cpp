// Enter and Esc typed on a real keyboard in the tool windows: Enter in a one-line box, on a
// check box or in the rename mask presses the window's default button once, Esc its cancel
// button; the rename mask takes no line break from it.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "RealInput.h"
#include "ToolDesktop.h"
#include "X11Session.h"
#include "exiflist/frmList.h"
#include "platform/component/ControlHost.h"
#include "platform/ui/CheckBox.h"
#include "printing/frmPrintImages.h"
#include "rename/frmRename.h"
#include "settings/frmLumoraSettings.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"

using namespace x11_testing;

namespace {

// The box of a hosted control that takes the keys.
QWidget* KeyBox(const std::unique_ptr<component::ControlHost>& host) {
  // A host's widget may be the line edit itself or a container around one. The test compares the
  // focus widget with this pointer, so it needs the inner line edit where there is one; with none
  // found, the host's widget itself is returned.
  QWidget* w = host->Widget();
  if (qobject_cast<QLineEdit*>(w)) return w;
  QLineEdit* inner = w->findChild<QLineEdit*>();
  return inner ? static_cast<QWidget*>(inner) : w;
}

// One row of the table. The test calls open first and hands the widget it returns to focus and
// then to button; unload runs later, in TearDown.
struct KeyCase {
  const char* name;
  std::function<QWidget*()> open;                 // the window, shown
  std::function<QWidget*(QWidget*)> focus;        // the control the key is typed in
  std::function<QAbstractButton*(QWidget*)> button;  // the button the key must press
  uint32_t keysym;
  std::function<void()> unload;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KeyCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

frmPrintImages* Print() {
  frmPrintImages::Entry();
  return frmPrintImages::Form();
}
frmRename* Rename() {
  frmRename::Entry();
  return frmRename::Form();
}
frmList* List() {
  frmList::Entry();
  return frmList::Form();
}
// Load alone is not relied on to show the window, hence the show() here. A null result is passed
// on and stops the test at its first assertion.
frmLumoraSettings* Settings() {
  frmLumoraSettings* f = frmLumoraSettings::Load();
  if (f) f->show();
  return f;
}

// The cast is unchecked: F must be the class of the window that the same row's open returns, or
// the behaviour is undefined.
template <class F>
F* As(QWidget* w) {
  return static_cast<F*>(w);
}

// The lambdas run only inside a test, so building this table at static initialization creates no
// widget before the application exists. In SettingsEscape, for example, Esc is typed on
// chkSlideShowRepeat and cmdCancel must be the button that reports the click.
const KeyCase kCases[] = {
    {"PrintHeightBox", [] { return static_cast<QWidget*>(Print()); },
     [](QWidget* w) { return KeyBox(As<frmPrintImages>(w)->mskHeight); },
     [](QWidget* w) { return static_cast<QAbstractButton*>(As<frmPrintImages>(w)->cmdPreview); }, kKeyReturn,
     [] { delete frmPrintImages::Form(); }},
    {"PrintCenterBox", [] { return static_cast<QWidget*>(Print()); },
     [](QWidget* w) { return static_cast<QWidget*>(As<frmPrintImages>(w)->chkCenter); },
     [](QWidget* w) { return static_cast<QAbstractButton*>(As<frmPrintImages>(w)->cmdPreview); }, kKeyReturn,
     [] { delete frmPrintImages::Form(); }},
    {"RenameMaskBox", [] { return static_cast<QWidget*>(Rename()); },
     [](QWidget* w) { return static_cast<QWidget*>(As<frmRename>(w)->txtMask); },
     [](QWidget* w) { return static_cast<QAbstractButton*>(As<frmRename>(w)->cmdPreview); }, kKeyReturn,
     [] { frmRename::Unload(); }},
    {"RenameCounterBox", [] { return static_cast<QWidget*>(Rename()); },
     [](QWidget* w) { return static_cast<QWidget*>(As<frmRename>(w)->txtStartIndex); },
     [](QWidget* w) { return static_cast<QAbstractButton*>(As<frmRename>(w)->cmdPreview); }, kKeyReturn,
     [] { frmRename::Unload(); }},
    {"RenameDateBox", [] { return static_cast<QWidget*>(Rename()); },
     [](QWidget* w) { return static_cast<QWidget*>(As<frmRename>(w)->chkUseModifiedDate); },
     [](QWidget* w) { return static_cast<QAbstractButton*>(As<frmRename>(w)->cmdPreview); }, kKeyReturn,
     [] { frmRename::Unload(); }},
    {"ListColumnBox", [] { return static_cast<QWidget*>(List()); },
     [](QWidget* w) { return static_cast<QWidget*>(As<frmList>(w)->chkColumns[0]); },
     [](QWidget* w) { return static_cast<QAbstractButton*>(As<frmList>(w)->cmdPreview); }, kKeyReturn,
     [] { frmList::Unload(); }},
    {"SettingsEnter", [] { return static_cast<QWidget*>(Settings()); },
     [](QWidget* w) { return static_cast<QWidget*>(As<frmLumoraSettings>(w)->chkSlideShowRepeat); },
     [](QWidget* w) { return static_cast<QAbstractButton*>(As<frmLumoraSettings>(w)->cmdOK); }, kKeyReturn,
     [] { frmLumoraSettings::Unload(); }},
    {"SettingsEscape", [] { return static_cast<QWidget*>(Settings()); },
     [](QWidget* w) { return static_cast<QWidget*>(As<frmLumoraSettings>(w)->chkSlideShowRepeat); },
     [](QWidget* w) { return static_cast<QAbstractButton*>(As<frmLumoraSettings>(w)->cmdCancel); }, kKeyEscape,
     [] { frmLumoraSettings::Unload(); }},
};

class DefaultButtonDesktop : public ToolDesktopTest<KeyCase> {
 protected:
  // The settings window's hooks are shared by the whole process, so they are saved and replaced
  // with empty functions before any window opens.
  void SetUp() override {
    savedHooks = frmLumoraSettings::Hooks();
    frmLumoraSettings::Hooks() = {[] {}, [] {}};
    Prepare(3);
  }
  // Runs after a failed assertion too, and also when the key has already closed the window. The
  // window is unloaded while the empty hooks are still in place; the real ones come back only
  // afterwards.
  void TearDown() override {
    GetParam().unload();
    frmLumoraSettings::Hooks() = savedHooks;
    ToolDesktopTest::TearDown();
  }

  frmLumoraSettings::BrowserHooks savedHooks;
};

TEST_P(DefaultButtonDesktop, TheKeyPressesTheWindowsButtonOnce) {
  const KeyCase& c = GetParam();
  QWidget* w = c.open();
  ASSERT_NE(w, nullptr);
  // OK and Cancel unload the settings window.
  QPointer<QWidget> window(w);
  // The key is typed at the desktop, not sent to a widget, so the window must be on screen and
  // active before it can receive it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w, kPatienceMs));
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w, kPatienceMs));
  QWidget* box = c.focus(w);
  // The window's own activation may still move the focus to its first box: give it again until
  // it stays.
  ASSERT_TRUE(QTest::qWaitFor(
      [box] {
        if (QApplication::focusWidget() != box) box->setFocus(Qt::TabFocusReason);
        return QApplication::focusWidget() == box;
      },
      kPatienceMs));
  // A disabled button emits no clicked signal, and the wait below would then simply run out.
  QAbstractButton* button = c.button(w);
  ASSERT_TRUE(button->isEnabled());
  int pressed = 0;
  const QMetaObject::Connection counting =
      QObject::connect(button, &QAbstractButton::clicked, button, [&pressed] { ++pressed; });
  // Read before the key is typed, so that the stored mask can be compared afterwards.
  const QString mask = modRegistry::GetString("Rename", "Filename Mask", "");

  TapKey(c.keysym);
  ASSERT_TRUE(QTest::qWaitFor([&] { return pressed > 0; }, kPatienceMs)) << "the key pressed no button";
  EXPECT_EQ(pressed, 1);
  // The lambda holds a reference to the local counter, and the window may outlive this function
  // until TearDown. The button may already be gone here, so only the connection handle is used.
  QObject::disconnect(counting);
  // Enter is no line break in the rename mask: neither the box nor the store holds one.
  if (auto* r = qobject_cast<frmRename*>(window.data())) {
    // Reached only in the three rename cases and only while the window exists: the cast gives null
    // for another class and for a window already destroyed.
    EXPECT_FALSE(r->txtMask->toPlainText().contains(QLatin1Char('\n')));
    EXPECT_EQ(modRegistry::GetString("Rename", "Filename Mask", ""), mask);
  }
  EXPECT_TRUE(sb.errors.reports.isEmpty()) << sb.errors.reports.join("\n").toStdString();
}

// The row's name becomes the end of the test's name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Windows, DefaultButtonDesktop, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

}  // namespace
