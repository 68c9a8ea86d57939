// Enter and Esc of a window that is not a dialog, and the wrapping one-line box: keys typed into
// the window's controls, through the application as the keyboard's would go.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

#include "platform/ui/DefaultButtons.h"
#include "platform/ui/WrappingLineBox.h"

namespace {

// A tool window's controls: boxes of each kind, a default, a cancel and a further button.
struct Window {
  // Declared first because members are built in this order and the controls below take it as their
  // parent. It also owns them: they are deleted with it, so the pointers need no cleanup.
  QWidget w;
  QLineEdit* line = new QLineEdit(&w);
  QSpinBox* spin = new QSpinBox(&w);
  QCheckBox* check = new QCheckBox("check", &w);
  QRadioButton* option = new QRadioButton("option", &w);
  QPlainTextEdit* notes = new QPlainTextEdit(&w);
  ui::WrappingLineBox* mask = new ui::WrappingLineBox(&w);
  QPushButton* ok = new QPushButton("OK", &w);
  QPushButton* cancel = new QPushButton("Cancel", &w);
  QPushButton* other = new QPushButton("Other", &w);
  // Clicks counted per button; a test reads them to learn which button a key reached.
  int oks = 0, cancels = 0, others = 0;

  Window() {
    auto* l = new QVBoxLayout(&w);
    for (QWidget* c : std::initializer_list<QWidget*>{line, spin, check, option, notes, mask, ok, cancel, other})
      l->addWidget(c);
    QObject::connect(ok, &QPushButton::clicked, [this] { ++oks; });
    QObject::connect(cancel, &QPushButton::clicked, [this] { ++cancels; });
    QObject::connect(other, &QPushButton::clicked, [this] { ++others; });
    // The window is a plain QWidget, so Qt's own default-button handling of QDialog does not
    // apply; these two calls supply what the tests examine.
    ui::SetDefaultButton(&w, ok);
    ui::SetCancelButton(&w, cancel);
    w.show();
    w.activateWindow();
    // Keyboard focus takes effect only in an active window, so the wait comes before any typing.
    // It is an EXPECT because the ASSERT macros return from the function, which a constructor does
    // not allow.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
  }
  // Gives the control the focus first, since what a key does depends on the control that holds it,
  // then sends a press and a release.
  void Type(QWidget* c, Qt::Key key) {
    c->setFocus();
    QTest::keyClick(c, key);
  }
};

struct KeyCase {
  const char* name;
  // Picks the control out of a window given later: the cases are built when the tests are
  // registered, before any Window exists.
  std::function<QWidget*(Window&)> control;
  Qt::Key key;
  int oks, cancels, others;
};

// GoogleTest finds this by argument type and prints the case's name in failures instead of its raw
// bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class WindowKeys : public ::testing::TestWithParam<KeyCase> {};

// Each case has a new window, so the counts start at zero. All three are compared, so a key that
// presses a second button as well fails too.
TEST_P(WindowKeys, TheKeyPressesTheButtonItStandsFor) {
  const KeyCase& c = GetParam();
  Window win;
  win.Type(c.control(win), c.key);
  EXPECT_EQ(win.oks, c.oks);
  EXPECT_EQ(win.cancels, c.cancels);
  EXPECT_EQ(win.others, c.others);
}

// The numbers are the expected clicks on OK, Cancel and Other. The multi-line box keeps Enter for
// itself, hence 0, 0, 0, and a focused button takes it ahead of the default, hence 0, 0, 1. The
// case names become part of the test names, so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Keys, WindowKeys,
    ::testing::Values(
        KeyCase{"EnterInALineBox", [](Window& w) { return static_cast<QWidget*>(w.line); }, Qt::Key_Return, 1, 0, 0},
        KeyCase{"KeypadEnterInALineBox", [](Window& w) { return static_cast<QWidget*>(w.line); }, Qt::Key_Enter, 1, 0, 0},
        KeyCase{"EnterInASpinBox", [](Window& w) { return static_cast<QWidget*>(w.spin); }, Qt::Key_Return, 1, 0, 0},
        KeyCase{"EnterOnACheckBox", [](Window& w) { return static_cast<QWidget*>(w.check); }, Qt::Key_Return, 1, 0, 0},
        KeyCase{"EnterOnAnOption", [](Window& w) { return static_cast<QWidget*>(w.option); }, Qt::Key_Return, 1, 0, 0},
        KeyCase{"EnterInTheWrappingBox", [](Window& w) { return static_cast<QWidget*>(w.mask); }, Qt::Key_Return, 1, 0, 0},
        KeyCase{"EnterInAMultiLineBoxIsItsOwn", [](Window& w) { return static_cast<QWidget*>(w.notes); }, Qt::Key_Return, 0, 0, 0},
        KeyCase{"EnterOnAnotherButtonPressesThatOne", [](Window& w) { return static_cast<QWidget*>(w.other); }, Qt::Key_Return, 0, 0, 1},
        KeyCase{"EscInALineBox", [](Window& w) { return static_cast<QWidget*>(w.line); }, Qt::Key_Escape, 0, 1, 0},
        KeyCase{"EscOnACheckBox", [](Window& w) { return static_cast<QWidget*>(w.check); }, Qt::Key_Escape, 0, 1, 0},
        KeyCase{"ALetterPressesNothing", [](Window& w) { return static_cast<QWidget*>(w.line); }, Qt::Key_A, 0, 0, 0}),
    [](const ::testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

// Both buttons stay registered with the window; their state at the time of the key press is what
// counts.
TEST(WindowKeysButtons, ADisabledOrHiddenButtonIsNotPressed) {
  Window win;
  win.ok->setEnabled(false);
  win.cancel->hide();
  win.Type(win.line, Qt::Key_Return);
  win.Type(win.line, Qt::Key_Escape);
  EXPECT_EQ(win.oks, 0);
  EXPECT_EQ(win.cancels, 0);
}

TEST(WindowKeysButtons, AButtonTakenAwayIsNoLongerPressed) {
  Window win;
  // Null takes the default away, so Enter on the check box has nothing to press.
  ui::SetDefaultButton(&win.w, nullptr);
  win.Type(win.check, Qt::Key_Return);
  EXPECT_EQ(win.oks, 0);
  // Set from a control of the window, the window's own keys still change.
  ui::SetDefaultButton(win.line, win.other);
  win.Type(win.check, Qt::Key_Return);
  EXPECT_EQ(win.others, 1);
}

// ---- the wrapping one-line box ------------------------------------------------------------------

struct BreakCase {
  const char* name;
  const char* in;
  const char* out;
};

void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

class LineBreaks : public ::testing::TestWithParam<BreakCase> {};

// Checks the three ways text comes in: the function itself, SetText and a paste from the
// clipboard, which must all give the same result.
TEST_P(LineBreaks, AreTakenOutOfPastedAndPutText) {
  const BreakCase& c = GetParam();
  EXPECT_EQ(ui::WithoutLineBreaks(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
  ui::WrappingLineBox box;
  box.SetText(QString::fromUtf8(c.in));
  EXPECT_EQ(box.toPlainText(), QString::fromUtf8(c.out));
  // Pasted at the end of what the box holds.
  QApplication::clipboard()->setText(QString::fromUtf8(c.in));
  // Puts the paste after the existing text wherever SetText left the cursor, so the text appears
  // twice: "a\r\nb\r\n" gives "ab", then "abab".
  box.moveCursor(QTextCursor::End);
  box.paste();
  EXPECT_EQ(box.toPlainText(), QString::fromUtf8(c.out) + QString::fromUtf8(c.out));
}

// Breaks vanish without a blank in their place. The separator case is split into several literals
// because b and c are hex digits, which the escapes before them would otherwise swallow.
INSTANTIATE_TEST_SUITE_P(
    Texts, LineBreaks,
    ::testing::Values(BreakCase{"None", "<yyyy>_<000>", "<yyyy>_<000>"},
                      BreakCase{"LineFeed", "<yyyy>\n_<000>", "<yyyy>_<000>"},
                      BreakCase{"CarriageReturnLineFeed", "a\r\nb\r\n", "ab"},
                      BreakCase{"ParagraphSeparator", "a\xE2\x80\xA9" "b\xE2\x80\xA8" "c", "abc"},
                      BreakCase{"OnlyBreaks", "\n\r\n", ""}),
    [](const ::testing::TestParamInfo<BreakCase>& i) { return std::string(i.param.name); });

// Enter between the letters goes to the default button instead of the text: "ab", Enter, "c"
// leaves "abc" and one click on OK.
TEST(WrappingLineBox, TypedEnterIsNoLineBreakAndTypedTextStays) {
  Window win;
  win.mask->setFocus();
  QTest::keyClicks(win.mask, "ab");
  QTest::keyClick(win.mask, Qt::Key_Return);
  QTest::keyClicks(win.mask, "c");
  EXPECT_EQ(win.mask->toPlainText(), "abc");
  EXPECT_EQ(win.oks, 1);
}

// The box with its drop entry open to the test.
struct DropBox : ui::WrappingLineBox {
  using ui::WrappingLineBox::insertFromMimeData;
};

TEST(WrappingLineBox, DroppedTextLosesItsLineBreaks) {
  DropBox box;
  QMimeData data;
  data.setText("x\ny");
  // Text already in the box shows that the drop is inserted at the cursor, after "<", and replaces
  // nothing.
  box.insertPlainText("<");
  box.insertFromMimeData(&data);
  EXPECT_EQ(box.toPlainText(), "<xy");
}

}  // namespace
