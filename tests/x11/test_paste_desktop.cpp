// Pasting into the plain-text boxes on a real X display where nothing has been copied: the
// clipboard then offers no formats at all, which Qt's own paste into a plain-text box reads into
// a crash. Ctrl+V and Shift+Insert are the X server's own keys; a letter typed after them shows
// that the box has taken them and is still there.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "RealInput.h"
#include "X11Session.h"
#include "platform/ui/PlainTextBox.h"
#include "platform/ui/WrappingLineBox.h"

using namespace x11_testing;

namespace {

struct PasteCase {
  const char* name;
  std::function<std::unique_ptr<QPlainTextEdit>()> make;
};

// The case's name in test listings.
void PrintTo(const PasteCase& c, std::ostream* os) { *os << c.name; }

class PasteDesktop : public ::testing::TestWithParam<PasteCase> {};

TEST_P(PasteDesktop, PastingFromAnEmptyClipboardLeavesTheBoxAsItWas) {
  ASSERT_TRUE(WaitForWindowManager(kPatienceMs));
  QApplication::clipboard()->clear();  // nothing copied: the display's clipboard has no owner
  std::unique_ptr<QPlainTextEdit> box = GetParam().make();
  box->resize(300, 80);
  box->show();
  ASSERT_TRUE(WaitForFramed(box.get()));
  box->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(box.get(), kPatienceMs));
  box->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }, kPatienceMs));

  constexpr uint32_t kKeyV = 0x76, kKeyInsert = 0xff63, kKeyShift = 0xffe1, kKeyA = 0x61;
  TapKeyHeld(kKeyV, {kKeyControl});
  TapKeyHeld(kKeyInsert, {kKeyShift});
  TapKey(kKeyA);
  EXPECT_TRUE(QTest::qWaitFor([&] { return box->toPlainText() == "a"; }, kPatienceMs)) << qPrintable(box->toPlainText());

  // Text on the clipboard is still pasted as text.
  QApplication::clipboard()->setText(QStringLiteral("b"));
  TapKeyHeld(kKeyV, {kKeyControl});
  EXPECT_TRUE(QTest::qWaitFor([&] { return box->toPlainText() == "ab"; }, kPatienceMs)) << qPrintable(box->toPlainText());
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, PasteDesktop,
    ::testing::Values(PasteCase{"PlainTextBox", [] { return std::unique_ptr<QPlainTextEdit>(new ui::PlainTextBox); }},
                      PasteCase{"WrappingLineBox",
                                [] { return std::unique_ptr<QPlainTextEdit>(new ui::WrappingLineBox); }}),
    [](const ::testing::TestParamInfo<PasteCase>& info) { return std::string(info.param.name); });

}  // namespace
