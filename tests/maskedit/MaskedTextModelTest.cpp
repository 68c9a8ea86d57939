// The entry's InputFormat, Mask, Text and Value properties on a text box stand-in: what each
// write stores or refuses, the validity colour, and the order of the notices and Change events.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "MaskTestEnvironment.h"
#include "maskedit/engine/MaskedTextModel.h"
#include "maskedit/engine/OleDate.h"

using namespace velmira;

namespace {

// A text box that, like the native one, reports every real change of its text at once.
class FakeTextBox : public TextBoxPort {
 public:
  // Stays empty until the fixture assigns it, so SetText tests it before the call; calling an
  // empty std::function would throw.
  std::function<void()> changed;
  QString text;
  uint32_t color = 0x80000008u;

  QString Text() const override { return text; }
  void SetText(const QString& t) override {
    // An equal text returns before the report. This is why writing "abc" over "abc" gives a Text
    // notice but no Change event.
    if (t == text) return;
    // The new text is stored before the report, because the model may read it back through Text()
    // while it handles the change.
    text = t;
    if (changed) changed();
  }
  uint32_t ForeColor() const override { return color; }
  void SetForeColor(uint32_t c) override { color = c; }
};

class EntryTest : public ::testing::Test {
 protected:
  EntryTest() : model(box, TestEnvironment()) {
    // Closes the loop between box and model: a text the model writes comes back as TxtChange
    // before its own SetText call returns. Change therefore comes ahead of "notice Text" in the
    // lists below.
    box.changed = [this] { model.TxtChange(); };
    model.onPropertyChanged = [this](const QString& name) { events.push_back("notice " + name.toStdString()); };
    model.onChange = [this] { events.push_back("Change"); };
  }

  // The user changes the text (typing, pasting): the box reports it.
  void UserTypes(const QString& t) { box.SetText(t); }

  // Runs a write that must be refused with the given error number.
  void ExpectError(int number, const std::function<void()>& write, const char* what) {
    // Only RuntimeError is caught, so another exception type escapes and fails the test.
    // ADD_FAILURE does not end the test, so one wrong case does not hide the later ones.
    try {
      write();
      ADD_FAILURE() << what << ": no error, expected " << number;
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.Number(), number) << what;
    }
  }

  // Must stay above the model, which is constructed from it: members are built in the order of
  // declaration and destroyed in reverse.
  FakeTextBox box;
  MaskedTextModel model;
  std::vector<std::string> events;
};

using Events = std::vector<std::string>;

// The argument of Value has to equal the mask in text format. Here the mask is empty, so "x"
// already fails with 380.
TEST_F(EntryTest, NewEntryIsTextFormatWithoutMask) {
  EXPECT_EQ(model.InputFormat(), mtbText);
  EXPECT_EQ(model.Mask(), "");
  EXPECT_EQ(model.OnInvalidEntry(), mtbDoNothing);
  EXPECT_EQ(model.Value().type(), Variant::Type::String);
  ExpectError(380, [&] { model.Value("x"); }, "a mask argument other than the mask");
}

TEST_F(EntryTest, NumericTextWritesAreRoundedToTheMask) {
  model.SetInputFormat(mtbNumeric);
  model.SetMask("##.##");
  // Rounding comes before the fit test. 99.994 becomes 99.99 and fits two integer digits, whereas
  // 99.995 becomes 100 and is refused. 0.001 rounds to 0 and is stored as "0"; -5 is refused
  // because the mask has no sign.
  struct {
    const char* written;
    const char* stored;  // nullptr: refused with 380, the text stays
  } cases[] = {
      {"1.239", "1.24"}, {"12", "12"}, {"0.5", "0.5"}, {"007.50", "7.5"}, {"99.994", "99.99"},
      {"0", "0"},        {"-0", "0"},  {"0.000", "0"}, {"0.001", "0"},    {" 3.5 ", "3.5"},
      {"123", nullptr},  {"-5", nullptr}, {"abc", nullptr}, {"99.995", nullptr}, {"1.2.3", nullptr},
  };
  for (const auto& c : cases) {
    // Each case starts from 1.5, which no accepted case stores, so the write is a real change and
    // raises Change. Refused cases need it as the known text that has to stay.
    model.SetText("1.5");
    events.clear();
    if (c.stored) {
      model.SetText(c.written);
      EXPECT_EQ(box.text.toStdString(), c.stored) << c.written;
      EXPECT_EQ(model.Text().toStdString(), c.stored) << c.written;
      EXPECT_EQ(box.color, kValidColor) << c.written;
      EXPECT_EQ(events, (Events{"Change", "notice Text"})) << c.written;
    } else {
      ExpectError(380, [&] { model.SetText(c.written); }, c.written);
      EXPECT_EQ(box.text, "1.5") << c.written;
      EXPECT_TRUE(events.empty()) << c.written;
    }
  }
  // An empty text is stored as it is and not turned into "0".
  model.SetText("");
  EXPECT_EQ(box.text, "");
  EXPECT_EQ(model.Text(), "");
}

// The half in -12.345 rounds away from zero, to -12.35. Without a mask nothing is rounded to
// places, but the text is still rewritten in the general number form, so "007.50" becomes "7.5"
// and 1e20 takes an exponent.
TEST_F(EntryTest, NumericTextWritesWithSignOrWithoutMask) {
  model.SetInputFormat(mtbNumeric);
  model.SetMask("-##.##");
  model.SetText("-5.5");
  EXPECT_EQ(box.text, "-5.5");
  model.SetText("-12.345");
  EXPECT_EQ(box.text, "-12.35");
  model.SetMask("");
  model.SetText("007.50");
  EXPECT_EQ(box.text, "7.5");
  model.SetText("1e20");
  EXPECT_EQ(box.text, "1E+20");
  EXPECT_EQ(model.Text(), "1E+20");
}

// Number text keeps 15 significant digits, so the largest double turns into 1.79769313486232E+308.
// That is slightly more than a double can hold, and the write ends in error 6 rather than 380.
TEST_F(EntryTest, NumbersThatRoundBeyondTheRangeOverflow) {
  model.SetInputFormat(mtbNumeric);
  model.SetText("5");
  ExpectError(6, [&] { model.SetText("1.7976931348623157e308"); }, "largest double, no mask");
  // With 400 places the 309 digits of the number fit, which leaves overflow as the only ground for
  // refusal.
  model.SetMask(QString(400, QLatin1Char('#')));
  ExpectError(6, [&] { model.SetText("1.7976931348623157e308"); }, "largest double through a mask");
  EXPECT_EQ(box.text, "5");
  // The 309 digits of 1e308 fit the mask and its text is still within range, so it is stored in
  // exponent form and counts as valid.
  model.SetText("1e308");
  EXPECT_EQ(box.text, "1E+308");
  EXPECT_EQ(box.color, kValidColor);
  EXPECT_EQ(model.Value(), Variant::FromDouble(1e308));
}

// The notice follows every successful write, while Change depends on the box reporting a different
// text.
TEST_F(EntryTest, WritingTheSameTextSignalsWithoutChange) {
  model.SetText("abc");
  events.clear();
  model.SetText("abc");
  EXPECT_EQ(events, (Events{"notice Text"}));
}

TEST_F(EntryTest, NumericValueRoundTrip) {
  model.SetInputFormat(mtbNumeric);
  model.SetMask("##.##");
  model.SetValue(Variant::FromDouble(2.5));
  EXPECT_EQ(box.text, "2.5");
  EXPECT_EQ(model.Value(), Variant::FromDouble(2.5));
  // An argument formats the number through that pattern and returns a string; without one the
  // result is a double. The pattern may differ from the mask here, unlike in text format: "#"
  // rounds 2.5 to "3" and "#.###" adds no trailing zeros.
  EXPECT_EQ(model.Value("##.##"), Variant::FromString("2.5"));
  EXPECT_EQ(model.Value("-##.##"), Variant::FromString("2.5"));
  EXPECT_EQ(model.Value("#"), Variant::FromString("3"));
  EXPECT_EQ(model.Value("#.###"), Variant::FromString("2.5"));

  model.SetValue(Variant::FromLong(12));
  // The long comes back as a double, since the value is read from the entry's text and does not
  // keep the type that was written.
  EXPECT_EQ(model.Value(), Variant::FromDouble(12));
  model.SetValue(Variant::FromString("7.125"));
  EXPECT_EQ(model.Value(), Variant::FromDouble(7.13));
  // A cleared entry has no number, so reading Value raises 13, with or without an argument. Text
  // would return an empty string instead.
  model.SetValue(Variant());  // empty: the entry is cleared
  EXPECT_EQ(box.text, "");
  ExpectError(13, [&] { model.Value(); }, "empty entry");
  ExpectError(13, [&] { model.Value("##.##"); }, "empty entry through a mask");
}

// An argument adds a numeric test in front of the write and nothing more: 1.239 is rounded by the
// mask "##.##" although the argument is "anything". What fails that test gives 380, even Null,
// which gives 94 when no argument is passed.
TEST_F(EntryTest, NumericValueWriteThroughAMaskArgument) {
  model.SetInputFormat(mtbNumeric);
  model.SetMask("##.##");
  model.SetValue(Variant::FromString("007.5"), "##.##");
  EXPECT_EQ(box.text, "7.5");
  model.SetValue(Variant::FromDouble(1.239), "anything");
  EXPECT_EQ(box.text, "1.24") << "the argument is not used beyond the numeric test";
  ExpectError(380, [&] { model.SetValue(Variant::FromString("abc"), "##.##"); }, "text");
  ExpectError(380, [&] { model.SetValue(Variant::FromDate(46387), "##.##"); }, "date");
  ExpectError(380, [&] { model.SetValue(Variant::Null(), "##.##"); }, "null");
  ExpectError(380, [&] { model.SetValue(Variant::FromDouble(123), "##.##"); }, "too many digits");
  EXPECT_EQ(box.text, "1.24");
}

// Without an argument the value is first converted to text, and a failed conversion raises its own
// number: 94 for Null, 13 for an object, 6 for infinity. True does have a text form, so it gets
// past that step and fails the numeric check with 380.
TEST_F(EntryTest, ValuesWithoutATextFormRaiseTheConversionError) {
  model.SetInputFormat(mtbNumeric);
  ExpectError(94, [&] { model.SetValue(Variant::Null()); }, "null");
  ExpectError(13, [&] { model.SetValue(Variant::Object()); }, "object");
  ExpectError(6, [&] { model.SetValue(Variant::FromDouble(HUGE_VAL)); }, "infinity");
  ExpectError(380, [&] { model.SetValue(Variant::FromBool(true)); }, "True is not numeric text");
  // ExpectError compares the number alone, so the description needs a catch of its own.
  try {
    model.SetValue(Variant::Null());
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.Description(), "Invalid use of Null");
  }
}

// The beginnings of a number count as valid while the user types, even "-" under a mask without a
// sign. They have no digits yet, so Text gives "0" and Value gives 0, although the box still shows
// the raw characters.
TEST_F(EntryTest, PartialNumericEntriesReadAsZero) {
  model.SetInputFormat(mtbNumeric);
  model.SetMask("##.##");
  for (const char* partial : {"-", ".", "-."}) {
    UserTypes(partial);
    EXPECT_EQ(box.color, kValidColor) << partial;
    EXPECT_EQ(model.Text(), "0") << partial;
    EXPECT_EQ(model.Value(), Variant::FromDouble(0)) << partial;
  }
}

// Typing bypasses the checks of SetText, so an unfit text stays in the box and only the colour
// marks it. Text then returns an empty string, whatever the format.
TEST_F(EntryTest, InvalidColourEmptiesTextInEveryFormat) {
  model.SetInputFormat(mtbNumeric);
  model.SetMask("##.##");
  UserTypes("123");
  EXPECT_EQ(box.color, kInvalidColor);
  EXPECT_EQ(model.Text(), "");
  ExpectError(13, [&] { model.Value(); }, "numeric value of an invalid entry");

  model.SetInputFormat(mtbText);
  // A mask is refused while the present text does not fit it, so the box is emptied before each
  // new mask is set.
  model.SetText("");
  model.SetMask("##-##");
  UserTypes("12-3");
  EXPECT_EQ(box.color, kInvalidColor);
  EXPECT_EQ(model.Text(), "");
  // Text format treats the two ways of reading differently: Value without an argument returns the
  // box content even when it is invalid, while Value with the mask returns an empty string, like
  // Text.
  EXPECT_EQ(model.Value(), Variant::FromString("12-3")) << "the raw text";
  EXPECT_EQ(model.Value("##-##"), Variant::FromString(""));
  UserTypes("12-34");
  EXPECT_EQ(box.color, kValidColor);
  EXPECT_EQ(model.Text(), "12-34");

  model.SetInputFormat(mtbDate);
  model.SetText("");
  model.SetMask("DD/MM/YYYY");
  // The digits and slashes match the mask, but February has no day 31, so the date check fails.
  UserTypes("31/02/2026");
  EXPECT_EQ(box.color, kInvalidColor);
  EXPECT_EQ(model.Text(), "");
}

// Text goes by the colour the box has at the moment of reading, not by a result kept in the model.
// A host that writes the invalid colour hides a good text, and any other colour reveals a bad one.
// The next change runs the check again and sets the colour anew.
TEST_F(EntryTest, HostColourDecidesTextUntilTheNextChange) {
  model.SetText("abc");
  box.SetForeColor(kInvalidColor);  // a host write of ForeColor
  EXPECT_EQ(model.Text(), "");
  UserTypes("abcd");
  EXPECT_EQ(box.color, kValidColor);
  EXPECT_EQ(model.Text(), "abcd");

  UserTypes("");
  model.SetMask("####");
  UserTypes("12");
  EXPECT_EQ(box.color, kInvalidColor);
  box.SetForeColor(0x00FF00);
  EXPECT_EQ(model.Text(), "12") << "any other colour shows the invalid text";
}

// A mask that parses but does not fit the text is refused with 380. The old mask stays and no
// notice is sent, yet the colour set by the check remains: "123" has one integer digit too many
// for "##.##".
TEST_F(EntryTest, MaskThatTheTextDoesNotFitIsRefusedAndTurnsItRed) {
  model.SetInputFormat(mtbNumeric);
  model.SetText("123");
  events.clear();
  ExpectError(380, [&] { model.SetMask("##.##"); }, "mask");
  EXPECT_EQ(model.Mask(), "");
  EXPECT_EQ(box.color, kInvalidColor);
  EXPECT_EQ(box.text, "123");
  EXPECT_TRUE(events.empty());

  model.SetMask("###");
  EXPECT_EQ(model.Mask(), "###");
  EXPECT_EQ(box.color, kValidColor);
  // The list was last cleared before the refused write, so the single entry shows that only the
  // accepted mask was announced.
  EXPECT_EQ(events, (Events{"notice Mask"}));
}

// The pattern is tested before the text is checked against it. A malformed one raises 93 and
// leaves even the colour alone, unlike a well-formed mask that does not fit.
TEST_F(EntryTest, InvalidPatternChangesNothing) {
  model.SetInputFormat(mtbNumeric);
  model.SetMask("##.##");
  model.SetText("1.5");
  // An arbitrary host colour that is neither the valid nor the invalid one: had the text been
  // checked, this would have been overwritten.
  box.SetForeColor(0x123456);
  events.clear();
  ExpectError(93, [&] { model.SetMask("#-#"); }, "#-#");
  ExpectError(93, [&] { model.SetMask("##.#.#"); }, "##.#.#");
  EXPECT_EQ(model.Mask(), "##.##");
  EXPECT_EQ(box.color, 0x123456u);
  EXPECT_TRUE(events.empty());
  try {
    model.SetMask("abc");
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.Description(), "Invalid pattern string");
  }
}

TEST_F(EntryTest, SwitchingToNumericClearsTextAndDropsAnUnsuitedMask) {
  model.SetMask("???");
  model.SetText("abc");
  events.clear();
  model.SetInputFormat(mtbNumeric);
  // The order matters to listeners: the text is cleared first, then the mask is dropped, and the
  // format is announced last, when the entry is already consistent with it.
  EXPECT_EQ(events, (Events{"Change", "notice Text", "notice Mask", "notice InputFormat"}));
  EXPECT_EQ(box.text, "");
  EXPECT_EQ(model.Mask(), "");
  EXPECT_EQ(model.InputFormat(), mtbNumeric);
  EXPECT_EQ(box.color, kValidColor);
}

// "##" is a pattern in both formats and "42" is a number, so nothing has to be cleared and only
// the format itself is announced.
TEST_F(EntryTest, SwitchingFormatKeepsASuitableMaskAndANumericText) {
  model.SetMask("##");
  model.SetText("42");
  events.clear();
  model.SetInputFormat(mtbNumeric);
  EXPECT_EQ(events, (Events{"notice InputFormat"}));
  EXPECT_EQ(model.Mask(), "##");
  EXPECT_EQ(box.text, "42");
}

// The format is stored before the mask is reset, and the reset then raises 93 without undoing it.
// The entry is left in format 3, where Text is empty and Value is Empty although the box still
// holds "abc".
TEST_F(EntryTest, UndefinedFormatIsStoredButRefusedByTheMaskReset) {
  model.SetText("abc");
  events.clear();
  ExpectError(93, [&] { model.SetInputFormat(3); }, "format 3");
  EXPECT_EQ(model.InputFormat(), 3);
  EXPECT_EQ(model.Text(), "");
  EXPECT_EQ(model.Value().type(), Variant::Type::Empty);
  EXPECT_EQ(model.Value("x").type(), Variant::Type::Empty);
  EXPECT_TRUE(events.empty()) << "no notice for a write that failed";
  // The two writes differ in an undefined format: SetText raises 380, while SetValue returns
  // without an error and without touching the box.
  ExpectError(380, [&] { model.SetText("x"); }, "text in format 3");
  model.SetValue(Variant::FromString("x"));
  EXPECT_EQ(box.text, "abc") << "a value write does nothing in an undefined format";
}

// In text format the argument only confirms the mask; any other pattern gives 380 for reads and
// writes alike. Other types are converted to text first, so 5 is tested as "5" against "##-##",
// and False is stored as "False" once there is no mask.
TEST_F(EntryTest, TextFormatValueNeedsTheMaskItself) {
  model.SetMask("##-##");
  model.SetValue(Variant::FromString("12-34"), "##-##");
  EXPECT_EQ(box.text, "12-34");
  EXPECT_EQ(model.Value("##-##"), Variant::FromString("12-34"));
  EXPECT_EQ(model.Value(), Variant::FromString("12-34"));
  ExpectError(380, [&] { model.Value("##"); }, "read through another mask");
  ExpectError(380, [&] { model.SetValue(Variant::FromString("12-35"), "##"); }, "write through another mask");
  ExpectError(380, [&] { model.SetValue(Variant::FromString("1234")); }, "text that does not fit");
  EXPECT_EQ(box.text, "12-34");
  ExpectError(380, [&] { model.SetValue(Variant::FromLong(5)); }, "5 does not fit ##-##");
  EXPECT_EQ(box.text, "12-34");
  model.SetMask("");
  model.SetValue(Variant::FromBool(false));
  EXPECT_EQ(box.text, "False");
}

TEST_F(EntryTest, DateValueWritesAndReads) {
  model.SetInputFormat(mtbDate);
  model.SetMask("DD/MM/YYYY");
  // Dates are doubles that count days from 30 December 1899, so 46086 is 5 March 2026 and 46387 is
  // 31 December 2026.
  const double fifthOfMarch = 46086;
  model.SetValue(Variant::FromDate(fifthOfMarch));
  EXPECT_EQ(box.text, "05/03/2026");
  EXPECT_EQ(model.Value(), Variant::FromDate(fifthOfMarch));
  EXPECT_EQ(model.Value("YYYY-MM-DD"), Variant::FromString("2026-03-05"));

  // The argument says how the string is to be read, while the entry's own mask decides how it is
  // shown, so 2026-12-31 appears as 31/12/2026.
  model.SetValue(Variant::FromString("2026-12-31"), "YYYY-MM-DD");
  EXPECT_EQ(box.text, "31/12/2026");
  EXPECT_EQ(model.Value(), Variant::FromDate(46387));

  events.clear();
  // Month 13 fails while the string is being read, before the box is written, so neither the text
  // nor the event list changes.
  ExpectError(380, [&] { model.SetValue(Variant::FromString("2026-13-05"), "YYYY-MM-DD"); }, "no date");
  EXPECT_EQ(box.text, "31/12/2026");
  EXPECT_TRUE(events.empty());

  model.SetText("01/02/2003");
  // The mask puts the day first, so 01/02/2003 is 1 February, day 37653, and not 2 January.
  EXPECT_EQ(model.Value(), Variant::FromDate(37653));
  model.SetValue(Variant::FromString("16/03/2026"));
  EXPECT_EQ(model.Value(), Variant::FromDate(46097));
}

// Checking a date text also stores the date it reads. The failed check of 31 February leaves 0
// behind, so after a refused write Value no longer matches the text that stayed in the box.
TEST_F(EntryTest, RefusedDateTextStillStoresWhatTheCheckRead) {
  model.SetInputFormat(mtbDate);
  model.SetMask("DD/MM/YYYY");
  model.SetText("31/12/2026");
  ExpectError(380, [&] { model.SetText("31/02/2026"); }, "31 February");
  EXPECT_EQ(box.text, "31/12/2026");
  EXPECT_EQ(model.Value(), Variant::FromDate(0));
}

// Without a mask a date takes the locale's own form, month first in English. A pattern given along
// with a date value does not shape it; with a string it only governs the reading, so 05/03/2026
// becomes 3/5/2026.
TEST_F(EntryTest, DateWithoutMaskUsesTheDateText) {
  model.SetInputFormat(mtbDate);
  model.SetValue(Variant::FromDate(46086));
  EXPECT_EQ(box.text, "3/5/2026");
  // The fraction is the time of day: 0.75 of 24 hours is 18:00, and the time is written only when
  // it is not midnight.
  model.SetValue(Variant::FromDate(46086.75), "DD/MM/YYYY");
  EXPECT_EQ(box.text, "3/5/2026 6:00:00 PM");
  model.SetValue(Variant::FromString("05/03/2026"), "DD/MM/YYYY");
  EXPECT_EQ(box.text, "3/5/2026");
  EXPECT_EQ(model.Value(), Variant::FromDate(0)) << "no mask, so no date is read";
}

// Emptying the box does not reset the stored date. Writing the format does, even when it is the
// same format, because it reads the date again and an empty text yields 0.
TEST_F(EntryTest, DeletingTheDateKeepsTheLastValueUntilTheFormatIsWritten) {
  model.SetInputFormat(mtbDate);
  model.SetMask("DD/MM/YYYY");
  UserTypes("31/12/2026");
  EXPECT_EQ(model.Value(), Variant::FromDate(46387));
  UserTypes("");
  EXPECT_EQ(model.Value(), Variant::FromDate(46387));
  model.SetInputFormat(mtbDate);
  EXPECT_EQ(model.Value(), Variant::FromDate(0));
  UserTypes("01/02/2003");
  model.SetInputFormat(mtbText);
  model.SetInputFormat(mtbDate);
  EXPECT_EQ(model.Mask(), "") << "the text format dropped the date mask";
  // The text outlived both format changes. Its third character is a slash where this mask expects
  // a digit of the month, so the mask is refused and the entry stays without one.
  ExpectError(380, [&] { model.SetMask("DDMMYYYY"); }, "01/02/2003 does not fit DDMMYYYY");
  EXPECT_EQ(box.color, kInvalidColor);
  EXPECT_EQ(model.Mask(), "");
}

// Counterpart of the emptied box above: with a complete date still in the box, the same format
// write reads it again and Value stays 46387.
TEST_F(EntryTest, FormatWriteParsesTheDateAgain) {
  model.SetInputFormat(mtbDate);
  model.SetMask("DD/MM/YYYY");
  UserTypes("31/12/2026");
  model.SetInputFormat(mtbDate);
  EXPECT_EQ(model.Value(), Variant::FromDate(46387));
}

// The check of a new mask overwrites the stored date, too. The refused mask is not kept, but the
// date has become 0; writing the old mask again reads the text afresh and brings 46387 back.
TEST_F(EntryTest, RefusedDateMaskStillStoresWhatItsCheckRead) {
  model.SetInputFormat(mtbDate);
  model.SetMask("DD/MM/YYYY");
  UserTypes("31/12/2026");
  ExpectError(380, [&] { model.SetMask("DD/MM/YYYY HH:MM"); }, "the text ends before the hours");
  EXPECT_EQ(model.Mask(), "DD/MM/YYYY");
  EXPECT_EQ(model.Value(), Variant::FromDate(0));
  model.SetMask("DD/MM/YYYY");
  EXPECT_EQ(model.Value(), Variant::FromDate(46387));
}

// No range is enforced, so 77 is kept as it is, and each write sends its notice.
TEST_F(EntryTest, OnInvalidEntryKeepsAnyValue) {
  model.SetOnInvalidEntry(mtbFocusSelect);
  EXPECT_EQ(model.OnInvalidEntry(), mtbFocusSelect);
  model.SetOnInvalidEntry(77);
  EXPECT_EQ(model.OnInvalidEntry(), 77);
  EXPECT_EQ(events, (Events{"notice OnInvalidEntry", "notice OnInvalidEntry"}));
}

// The Load functions store without a check or notice, so they can bring in "#-#", which SetMask
// refuses with 93. From then on every check fails, and even Backspace on "1", which would leave an
// empty text, is rejected.
TEST_F(EntryTest, LoadedPropertiesAreTakenWithoutTest) {
  model.LoadInputFormat(mtbNumeric);
  model.LoadMask("#-#");
  EXPECT_TRUE(events.empty());
  UserTypes("1");
  EXPECT_EQ(box.color, kInvalidColor) << "every check fails with an unusable mask";
  EXPECT_FALSE(model.AcceptsKeyPress("", 0, 0, u'1'));
  EXPECT_FALSE(model.AcceptsKeyPress("1", 1, 0, 8));
}

// A candidate is the text as it would be after the key. A selection is removed first; otherwise
// Delete takes the character at the caret and Backspace, code 8, the one before it. At the end or
// the start of the text nothing is removed. Positions outside the text are clamped: start 9 in
// "ab" appends and -3 inserts at the front.
TEST(KeystrokeCandidates, DeleteAndTypedCharacters) {
  struct {
    const char* text;
    int start, length;
    int key;  // -1 the Delete key, else the character code
    const char* candidate;
  } cases[] = {
      {"12.5", 2, 0, -1, "125"},  {"12.5", 4, 0, -1, "12.5"}, {"12.5", 1, 2, -1, "15"},
      {"12.5", 0, 4, -1, ""},     {"12.5", 3, 0, 8, "125"},   {"12.5", 0, 0, 8, "12.5"},
      {"12.5", 1, 2, 8, "15"},    {"12.5", 4, 0, 8, "12."},   {"12.5", 0, 4, '7', "7"},
      {"12.5", 2, 0, '3', "123.5"}, {"", 0, 0, 'a', "a"},    {"ab", 9, 5, 'c', "abc"},
      {"ab", -3, 0, 'c', "cab"},
  };
  for (const auto& c : cases) {
    const QString got = c.key < 0 ? MaskedTextModel::DeleteCandidate(c.text, c.start, c.length)
                                  : MaskedTextModel::KeyPressCandidate(c.text, c.start, c.length, char16_t(c.key));
    EXPECT_EQ(got.toStdString(), c.candidate) << c.text << " " << c.start << "+" << c.length << " key " << c.key;
  }
}

TEST_F(EntryTest, KeystrokeFilterDecisions) {
  model.SetInputFormat(mtbNumeric);
  model.SetMask("##.##");
  // Typing 1, 2, ., 5 into an empty box; a third integer digit and a letter are refused.
  EXPECT_TRUE(model.AcceptsKeyPress("", 0, 0, u'1'));
  EXPECT_TRUE(model.AcceptsKeyPress("1", 1, 0, u'2'));
  EXPECT_TRUE(model.AcceptsKeyPress("12", 2, 0, u'.'));
  EXPECT_TRUE(model.AcceptsKeyPress("12.", 3, 0, u'5'));
  EXPECT_FALSE(model.AcceptsKeyPress("12", 2, 0, u'3'));
  EXPECT_FALSE(model.AcceptsKeyPress("12", 2, 0, u'x'));
  EXPECT_TRUE(model.AcceptsKeyPress("", 0, 0, u'.'));
  EXPECT_TRUE(model.AcceptsKeyPress("", 0, 0, u'-'));
  // A lone minus is tolerated as a beginning, but "-5" is a number and the mask has no sign.
  EXPECT_FALSE(model.AcceptsKeyPress("-", 1, 0, u'5'));
  // Backspace after the point and Delete before it would join 12 and 5.
  EXPECT_FALSE(model.AcceptsKeyPress("12.5", 3, 0, 8));
  EXPECT_FALSE(model.AcceptsDelete("12.5", 2, 0));
  // Delete at the end removes nothing, so the candidate is the present text, which fits.
  EXPECT_TRUE(model.AcceptsDelete("12.5", 4, 0));
  EXPECT_TRUE(model.AcceptsKeyPress("12.5", 0, 4, u'9'));
  // These control characters are refused under a numeric mask, while text format without a mask
  // lets the same ones through.
  for (char16_t control : {3, 22, 24, 26, 13, 27}) EXPECT_FALSE(model.AcceptsKeyPress("12", 2, 0, control)) << int(control);

  model.SetInputFormat(mtbText);
  model.SetMask("");
  for (char16_t control : {3, 22, 24, 26, 13, 27}) EXPECT_TRUE(model.AcceptsKeyPress("12", 2, 0, control)) << int(control);

  model.SetInputFormat(mtbDate);
  model.SetMask("DD/MM/YYYY");
  // An unfinished date passes as long as it can still continue the pattern, so "31/02" is allowed
  // while typing. "32" is refused at once because no month has that day.
  EXPECT_TRUE(model.AcceptsKeyPress("31/0", 4, 0, u'2'));
  EXPECT_FALSE(model.AcceptsKeyPress("3", 1, 0, u'2'));
}

// Assigning the field directly skips the report, so the stored date can only come from CheckText
// itself. Unlike the keystroke filter, CheckText does not accept an unfinished date such as
// "31/12".
TEST_F(EntryTest, CheckTextStoresTheDateAsFocusLeaves) {
  model.SetInputFormat(mtbDate);
  model.SetMask("DD/MM/YYYY");
  box.text = "31/12/2026";  // changed without a change report
  EXPECT_TRUE(model.CheckText());
  EXPECT_EQ(model.Value(), Variant::FromDate(46387));
  box.text = "31/12";
  EXPECT_FALSE(model.CheckText());
}

}  // namespace
