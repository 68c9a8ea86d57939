// The keystroke filter and the validity display of the control, driven with real key events in
// a dialog, the control created by its class identifier from the component registry.

#include <QClipboard>

#include "test_control_support.h"

using namespace velmira_test;
using component::Variant;

namespace {

class ControlKeys : public ControlTest {};

TEST_F(ControlKeys, NumericMaskTakesDigitsAndOnePointOnly) {
  Form f(NumericBag("##.##"));
  f.Show();
  f.Type("12.5");
  EXPECT_EQ(f.Txt()->text(), "12.5");
  EXPECT_EQ(f.ForeColor(), 0u);

  struct Case {
    const char* start;
    int caret;
    QString keys;
    const char* after;
  };
  const Case cases[] = {
      {"12", 2, "3", "12"},      // a third digit before the point
      {"1", 1, "a", "1"},        // a letter
      {"", 0, "-", "-"},         // a lone minus counts as zero
      {"-", 1, "5", "-"},        // but the mask has no sign
      {"", 0, ".", "."},         // a lone point counts as 0.0
      {"1.25", 4, "7", "1.25"},  // a third decimal
      {"007.5", 5, "0", "007.50"},  // leading and trailing zeros never count
      {"007.55", 6, "1", "007.55"},  // a third decimal does
      {"12.", 3, "34", "12.34"},
  };
  for (const Case& c : cases) {
    f.Txt()->setText(c.start);
    f.Txt()->setCursorPosition(c.caret);
    f.Type(c.keys);
    EXPECT_EQ(f.Txt()->text(), c.after) << c.start << " + " << c.keys.toStdString();
  }
}

TEST_F(ControlKeys, BackspaceAndDeleteAreJudgedByTheTextTheyLeave) {
  Form f(NumericBag("##.##"));
  f.Show();
  f.Type("12.5");
  // Right after the point, Backspace would leave 125: refused.
  f.Txt()->setCursorPosition(3);
  f.Key(Qt::Key_Backspace);
  EXPECT_EQ(f.Txt()->text(), "12.5");
  // Right before the point, Delete would leave 125 too.
  f.Txt()->setCursorPosition(2);
  f.Key(Qt::Key_Delete);
  EXPECT_EQ(f.Txt()->text(), "12.5");
  // Elsewhere both work.
  f.Txt()->setCursorPosition(4);
  f.Key(Qt::Key_Backspace);
  EXPECT_EQ(f.Txt()->text(), "12.");
  f.Txt()->setCursorPosition(0);
  f.Key(Qt::Key_Delete);
  EXPECT_EQ(f.Txt()->text(), "2.");
  // A digit typed over the whole selected entry replaces it.
  f.Txt()->selectAll();
  f.Type("9");
  EXPECT_EQ(f.Txt()->text(), "9");
}

TEST_F(ControlKeys, HostSeesRefusedKeysAsZeroAndCanRefuseOrChangeKeys) {
  Form f(NumericBag("##.##"));
  QList<int> seen;
  f.handler = [&](const QString& name, Variant* args, int) {
    if (name != "KeyPress") return;
    seen << args[0].ShortValue();
    if (args[0].ShortValue() == '7') args[0] = Variant::Short(0);       // the host refuses 7
    else if (args[0].ShortValue() == '8') args[0] = Variant::Short('9');  // and types 9 for 8
  };
  f.Show();
  f.Type("1a78");
  EXPECT_EQ(f.Txt()->text(), "19");
  EXPECT_EQ(seen, (QList<int>{'1', 0, '7', '8'}));
}

TEST_F(ControlKeys, ShortcutCharactersAreFilteredLikeAnyOther) {
  Form f(NumericBag("##.##"));
  f.Show();
  f.Type("12");
  QApplication::clipboard()->setText("34");
  f.Txt()->selectAll();
  f.Key(Qt::Key_V, Qt::ControlModifier);  // types 22, which no number holds
  EXPECT_EQ(f.Txt()->text(), "12");
  // Enter is refused by the box too, so the dialog's default button gets it.
  f.Key(Qt::Key_Return);
  EXPECT_EQ(f.okClicks, 1);
}

TEST_F(ControlKeys, EveryChangeOfTheTextSetsTheColourBeforeChange) {
  Form f(NumericBag("##.##"));
  uint32_t colourAtChange = 12345;
  f.handler = [&](const QString& name, Variant*, int) {
    if (name == "Change") colourAtChange = f.ForeColor();
  };
  f.Show();
  f.Put("ForeColor", int32_t(0x00FF00));
  EXPECT_EQ(f.ForeColor(), 0x00FF00u);
  f.Type("1");
  EXPECT_EQ(colourAtChange, 0u);
  EXPECT_EQ(f.ForeColor(), 0u);
  // A pasted text is not filtered: it shows red and Text reads empty.
  f.Txt()->setText("123");
  EXPECT_EQ(colourAtChange, 255u);
  EXPECT_EQ(f.Text(), "");
}

struct FocusCase {
  const char* entry;
  const char* shown;  // after the focus left
  int changes;
};

TEST_F(ControlKeys, LeavingAValidNumberRewritesItInCanonicalForm) {
  const FocusCase cases[] = {{"-", "0", 1}, {"007.50", "7.5", 1}, {".", "0", 1}, {"12.5", "12.5", 0}, {"", "", 0}};
  for (const FocusCase& c : cases) {
    Form f(NumericBag("##.##"));
    f.Show();
    f.Type(c.entry);
    f.Take();
    f.Leave();
    EXPECT_EQ(f.Txt()->text(), c.shown) << c.entry;
    const QStringList events = f.Take();
    EXPECT_EQ(events.count("Change"), c.changes) << c.entry;
    EXPECT_EQ(events.count("InvalidEntry"), 0) << c.entry;
    EXPECT_EQ(events.last(), "LostFocus") << c.entry;
  }
}

TEST_F(ControlKeys, DoNothingEmptiesAnInvalidEntryOnFocusLoss) {
  Form f(NumericBag("##.##", 0));
  f.Show();
  f.Txt()->setText("123");
  ASSERT_EQ(f.ForeColor(), 255u);
  f.Take();
  f.Leave();
  EXPECT_EQ(f.Txt()->text(), "");
  EXPECT_EQ(f.ForeColor(), 0u);
  EXPECT_EQ(f.Take(), (QStringList{"Validate", "Change", "InvalidEntry", "LostFocus"}));
  EXPECT_TRUE(f.other->hasFocus());
}

TEST_F(ControlKeys, KeepFocusAndFocusSelectKeepTheInvalidEntry) {
  for (int setting : {1, 2}) {
    Form f(NumericBag("##.##", setting));
    f.Show();
    f.Txt()->setText("123");
    f.Txt()->setCursorPosition(1);
    f.Take();
    f.Leave();
    EXPECT_EQ(f.Txt()->text(), "123") << setting;
    EXPECT_TRUE(f.Txt()->hasFocus()) << setting;
    EXPECT_EQ(f.ForeColor(), 255u) << setting;
    // The host hears of the invalid entry, but the focus never left the control.
    EXPECT_EQ(f.Take(), (QStringList{"Validate", "InvalidEntry"})) << setting;
    EXPECT_EQ(f.Txt()->selectedText(), setting == 2 ? "123" : "") << setting;
  }
}

TEST_F(ControlKeys, ValidateCancelKeepsTheFocusWithoutLostFocus) {
  Form f(NumericBag("##.##"));
  f.handler = [](const QString& name, Variant* args, int) {
    if (name == "Validate") args[0] = Variant::Bool(true);
  };
  f.Show();
  f.Type("-");
  f.Take();
  f.Leave();
  EXPECT_TRUE(f.Txt()->hasFocus());
  EXPECT_EQ(f.Txt()->text(), "-");
  EXPECT_EQ(f.Take(), QStringList{"Validate"});
}

TEST_F(ControlKeys, TextFormatChecksEachPositionOfTheMask) {
  Form f({{"mask", "[A-C]#-##"}});
  f.Show();
  f.Type("b1B1x-23");  // b is outside A-C, x does not fit the literal "-"
  EXPECT_EQ(f.Txt()->text(), "B1-23");
  EXPECT_EQ(f.ForeColor(), 0u);
  f.Txt()->setCursorPosition(5);
  f.Key(Qt::Key_Backspace);
  EXPECT_EQ(f.Txt()->text(), "B1-2");
  EXPECT_EQ(f.ForeColor(), 255u);  // incomplete: the full check fails
  EXPECT_EQ(f.Text(), "");
}

TEST_F(ControlKeys, KeyEventsCarryTheKeyCodesAndShiftState) {
  Form f;
  QList<QList<int>> keys;
  f.handler = [&](const QString& name, Variant* args, int count) {
    if (name == "KeyDown" || name == "KeyUp") keys << QList<int>{name == "KeyDown" ? 1 : 2, args[0].ShortValue(), args[1].ShortValue()};
    EXPECT_TRUE(name != "KeyDown" || count == 2);
  };
  f.Show();
  f.Key(Qt::Key_A, Qt::ShiftModifier);
  f.Key(Qt::Key_Delete);
  // Shift itself goes down with its own bit set and comes up without it.
  EXPECT_EQ(keys, (QList<QList<int>>{{1, 16, 1}, {1, 65, 1}, {2, 65, 1}, {2, 16, 0}, {1, 46, 0}, {2, 46, 0}}));
}

}  // namespace
