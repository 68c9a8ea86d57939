// The favorite-settings manager's tool tables: the columns of each tool, every field's rendering,
// damaged records, and the section a closing writes back.

#include <gtest/gtest.h>

#include <QApplication>

#include "platform/registry/Reg.h"
#include "platform/ui/Twips.h"
#include "settings/FavoriteSettingsTable.h"
#include "tests/settings/FavoriteTestCallers.h"

using favoriteSettings::Cell;

namespace {

// The marker differs from empty text, so a missing column also fails the cases that expect an
// empty cell.
QString Text(const QVector<Cell>& cells, const QString& key) {
  for (const Cell& c : cells)
    if (c.key == key) return c.text;
  return QStringLiteral("<no cell>");
}

// One tool's expected table. ToolColumns does not return "Remove" and "Name", so the test adds 2
// to its size: Rename has 3 columns of its own and count 5.
struct ColumnsCase {
  const char* tool;
  int count;  // with "Remove" and "Name"
  const char* first;
  const char* last;
  const char* lastCaption;
};
// GoogleTest finds this overload through the argument's namespace and prints the tool's name for a
// case instead of its raw bytes.
void PrintTo(const ColumnsCase& c, std::ostream* os) { *os << c.tool; }

class FavoriteColumns : public testing::TestWithParam<ColumnsCase> {};

TEST_P(FavoriteColumns, EachToolHasItsColumnsInOrder) {
  const ColumnsCase& c = GetParam();
  const auto cols = favoriteSettings::ToolColumns(QString::fromUtf8(c.tool));
  EXPECT_EQ(cols.size() + 2, c.count);
  EXPECT_EQ(cols.first().key, QString::fromUtf8(c.first));
  EXPECT_EQ(cols.last().key, QString::fromUtf8(c.last));
  EXPECT_EQ(cols.last().caption, QString::fromUtf8(c.lastCaption));
}

INSTANTIATE_TEST_SUITE_P(
    Tools, FavoriteColumns,
    testing::Values(ColumnsCase{"Rename", 5, "Filename Mask", "Counter", "Counter"},
                    ColumnsCase{"Publish", 16, "Destination Directory", "Home Page URL", "Home Page URL"},
                    ColumnsCase{"Print", 20, "Print Size", "Margins", "Margins (L\", R\", T\", B\")"},
                    ColumnsCase{"List", 18, "Dimensions", "Maximum Aperture", "Maximum Aperture"}));

TEST(FavoriteColumnsUnknown, AnotherWordIsUnknownFavorite) {
  // The words differ from real tool names by case, a trailing space, being empty and a plural "s",
  // so the tool name has to match exactly.
  for (const char* word : {"rename", "Print ", "", "Lists"}) {
    try {
      favoriteSettings::ToolColumns(QString::fromUtf8(word));
      // Reached only when ToolColumns returns without throwing. An exception of another type
      // leaves the handler below and fails the test as well.
      ADD_FAILURE() << word;
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.Number(), 513);
      EXPECT_EQ(e.Description(), QStringLiteral("Unknown favorite."));
    }
  }
}

// One field of one record: the tool, the whole record with its fields divided by "|", the column
// to look at and the text that column must show.
struct RenderCase {
  const char* tool;
  const char* record;
  const char* key;
  const char* text;
};
void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.tool << " [" << c.record << "] " << c.key; }

class FavoriteRendering : public testing::TestWithParam<RenderCase> {};

TEST_P(FavoriteRendering, TheFieldShowsAsItsKindSays) {
  const RenderCase& c = GetParam();
  TestFavoriteCaller caller(QString::fromUtf8(c.tool));
  QVector<Cell> cells;
  // The cells come back through the last argument, which starts empty here. The damage cases
  // further down depend on that form, because a thrown error would discard a return value.
  favoriteSettings::RenderRecord(QString::fromUtf8(c.tool), QString::fromUtf8(c.record), caller, cells);
  EXPECT_EQ(Text(cells, QString::fromUtf8(c.key)), QString::fromUtf8(c.text));
}

// A Publish record of 14 fields with the title as the eighth. The pieces are joined as adjacent
// string literals, so the argument has to be a literal too.
#define PUB(t) "/out/|_web|640|80|10|-20|1|" t "|0|16777215|/bg.jpg|4|100|http://x/"
// The first six fields of a Print record. The first two, 4 and 6, share the "Print Size" column
// and the third is "Spacing".
#define PRINT(f) "4|6|.25|2|0|16777215|" f
// Fields 10 to 22 of a Print record, from the flag before the printer settings to the four
// margins. Fields 7 to 9 stay with each case, where the eighth drives "Maximize Prints Per Page"
// and the ninth "One Print Per Page".
#define PRINTTAIL "1|0|1|HP|1|9|-4|2|1|1440|1440|720|720"

// Flags are read as numbers: 00 and 0.0 are False, -1 and 2 are True. The two Print flags are
// stricter, with 2 shown as Disabled and 3 as nothing. The last column takes the rest of the
// record, bars included, so "m|1|7|8" gives the counter "7|8". Colours keep red in the lowest
// byte, which makes 255 "255, 0, 0" and 65280 "0, 255, 0". Margins are twips, 1440 to the inch, so
// 720 shows 0.5.
INSTANTIATE_TEST_SUITE_P(
    Fields, FavoriteRendering,
    testing::Values(
        RenderCase{"Rename", "<Date>_<Counter>|1|7", "Filename Mask", "<Date>_<Counter>"},
        RenderCase{"Rename", "m|1|7", "Use Modified Date", "True"},
        RenderCase{"Rename", "m|0|7", "Use Modified Date", "False"},
        RenderCase{"Rename", "m|00|7", "Use Modified Date", "False"},
        RenderCase{"Rename", "m|0.0|7", "Use Modified Date", "False"},
        RenderCase{"Rename", "m|-1|7", "Use Modified Date", "True"},
        RenderCase{"Rename", "m|2|7", "Use Modified Date", "True"},
        RenderCase{"Rename", "m|1|7|8", "Counter", "7|8"},
        RenderCase{"Publish", PUB("Album"), "Gamma", "-20"},
        RenderCase{"Publish", PUB("Album"), "Create Web Pages", "True"},
        RenderCase{"Publish", PUB(""), "Title", ""},
        RenderCase{"Publish", PUB("Album"), "Text", "0, 0, 0"},
        RenderCase{"Publish", PUB("Album"), "Background Color", "255, 255, 255"},
        RenderCase{"Publish", "d|s|1|2|3|4|0|t|255|65280|i|4|100|http://a|b", "Text", "255, 0, 0"},
        RenderCase{"Publish", "d|s|1|2|3|4|0|t|255|65280|i|4|100|http://a|b", "Background Color", "0, 255, 0"},
        RenderCase{"Publish", "d|s|1|2|3|4|0|t|255|65280|i|4|100|http://a|b", "Home Page URL", "http://a|b"},
        // A "|" in the title shifts every later field one column right.
        RenderCase{"Publish", PUB("A|5"), "Text", "5, 0, 0"},
        RenderCase{"Publish", PUB("A|5"), "Home Page URL", "100|http://x/"},
        RenderCase{"Publish", PUB("<b>&amp;"), "Title", "<b>&amp;"},
        RenderCase{"Print", PRINT("0|1|0|" PRINTTAIL), "Print Size", "4 x 6"},
        RenderCase{"Print", PRINT("0|1|0|" PRINTTAIL), "Spacing", ".25"},
        RenderCase{"Print", PRINT("0|0|1|" PRINTTAIL), "Maximize Prints Per Page", "False"},
        RenderCase{"Print", PRINT("0|1|0|" PRINTTAIL), "Maximize Prints Per Page", "True"},
        RenderCase{"Print", PRINT("0|2|0|" PRINTTAIL), "Maximize Prints Per Page", "Disabled"},
        RenderCase{"Print", PRINT("0|3|0|" PRINTTAIL), "Maximize Prints Per Page", ""},
        RenderCase{"Print", PRINT("0|1|2|" PRINTTAIL), "One Print Per Page", "Disabled"},
        RenderCase{"Print", PRINT("0|1|0|" PRINTTAIL), "Printer", "HP"},
        RenderCase{"Print", PRINT("0|1|0|1|0|1|HP|1|9|-4|2|1|1440|1440|720|720"), "Orientation", "Landscape"},
        RenderCase{"Print", PRINT("0|1|0|1|0|1|HP|0|0|600|1|1|1440|1440|720|720"), "Orientation", "Portrait"},
        RenderCase{"Print", PRINT("0|1|0|1|0|1|HP|1|9|-4|2|1|1440|1440|720|720"), "Paper Size", "A4 210 x 297 mm"},
        RenderCase{"Print", PRINT("0|1|0|1|0|1|HP|0|0|600|1|1|1440|1440|720|720"), "Paper Size", "Custom"},
        RenderCase{"Print", PRINT("0|1|0|1|0|1|HP|0|69|600|1|1|1440|1440|720|720"), "Paper Size", "Custom"},
        RenderCase{"Print", PRINT("0|1|0|1|0|1|HP|0|48|600|1|1|1440|1440|720|720"), "Paper Size", "RESERVED"},
        RenderCase{"Print", PRINT("0|1|0|1|0|1|HP|1|9|-4|2|1|1440|1440|720|720"), "Print Quality", "High"},
        RenderCase{"Print", PRINT("0|1|0|1|0|1|HP|0|0|600|1|1|1440|1440|720|720"), "Print Quality", "Other"},
        RenderCase{"Print", PRINT("0|1|0|1|0|1|HP|1|9|-4|2|1|1440|1440|720|720"), "Color Mode", "Color"},
        RenderCase{"Print", PRINT("0|1|0|1|0|1|HP|0|0|600|1|1|1440|1440|720|720"), "Color Mode", "Monochrome"},
        RenderCase{"Print", PRINT("0|1|0|1|0|1|HP|1|9|-4|2|3|1440|1440|720|720"), "Copies", "3"},
        RenderCase{"Print", PRINT("0|1|0|" PRINTTAIL), "Margins", "1, 1, 0.5, 0.5"},
        // A margin that is no number is the print window's to report: an empty piece, no failure.
        RenderCase{"Print", PRINT("0|1|0|1|0|1|HP|1|9|-4|2|1|1440|x|720|720"), "Margins", "1, , 0.5, 0.5"},
        RenderCase{"List", "1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1", "Dimensions", "True"},
        RenderCase{"List", "1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1", "Maximum Aperture", "True"},
        RenderCase{"List", "1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|0", "Maximum Aperture", "False"},
        RenderCase{"List", "0|1|1|1|1|1|1|1|1|1|1|1|1|1|0|1", "Flash", "False"}));

// Fields and columns are not one to one. A Print record has 22 fields for 18 columns, because the
// print size joins two fields and the margins join four.
TEST(FavoriteRenderingCells, EveryRecordFillsEveryColumnOfItsTool) {
  const struct {
    const char* tool;
    const char* record;
  } cases[] = {{"Rename", "m|1|7"},
               {"Publish", PUB("t")},
               {"Print", PRINT("0|1|0|" PRINTTAIL)},
               {"List", "1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1"}};
  for (const auto& c : cases) {
    TestFavoriteCaller caller(QString::fromUtf8(c.tool));
    QVector<Cell> cells;
    favoriteSettings::RenderRecord(QString::fromUtf8(c.tool), QString::fromUtf8(c.record), caller, cells);
    const auto cols = favoriteSettings::ToolColumns(QString::fromUtf8(c.tool));
    // This has to stop the test on a mismatch, since the loop below indexes both lists by the same
    // number.
    ASSERT_EQ(cells.size(), cols.size()) << c.tool;
    for (int i = 0; i < cols.size(); ++i) EXPECT_EQ(cells[i].key, cols[i].key) << c.tool;
  }
}

// A stored colour number and whether its cell is painted with that colour or just shows the
// number.
struct ColorCase {
  const char* stored;
  bool colored;
  const char* text;  // nullptr: the palette's colour, checked against the translation
};
void PrintTo(const ColorCase& c, std::ostream* os) { *os << c.stored; }

class FavoriteColors : public testing::TestWithParam<ColorCase> {};

TEST_P(FavoriteColors, ACellShowsRgbOnTheStoredColourOrTheNumberAsText) {
  const ColorCase& c = GetParam();
  TestFavoriteCaller caller(QStringLiteral("Publish"));
  QVector<Cell> cells;
  // The colour under test is the ninth field of the record. No earlier Publish column joins
  // fields, so it becomes cells[8].
  const QString record = QStringLiteral("d|s|1|2|3|4|1|t|%1|0|i|4|100|u").arg(QString::fromUtf8(c.stored));
  favoriteSettings::RenderRecord(QStringLiteral("Publish"), record, caller, cells);
  ASSERT_GE(cells.size(), 9);
  const Cell& cell = cells[8];
  ASSERT_EQ(cell.key, QStringLiteral("Text"));
  EXPECT_EQ(cell.colored, c.colored);
  const qint64 stored = QString::fromUtf8(c.stored).toLongLong();
  if (c.colored) {
    // The signed decimal is narrowed to 32 bits and then read as unsigned: -2147483633 becomes
    // 0x8000000F.
    EXPECT_EQ(cell.backColor, uint32_t(int32_t(stored)));
  }
  if (c.text) {
    EXPECT_EQ(cell.text, QString::fromUtf8(c.text));
  } else {
    // System colours depend on the palette in use, so the expected text is worked out at run time
    // with the same translation instead of being written into the case.
    const QColor want = ui::FromOleColor(uint32_t(int32_t(stored)));
    EXPECT_EQ(cell.text, QStringLiteral("%1, %2, %3").arg(want.red()).arg(want.green()).arg(want.blue()));
  }
}

// 1193046 is 0x123456, and its bytes from the lowest up are 86, 52 and 18. A system colour has the
// top byte 0x80 and a small index below it, such as 0x8000000F. The last three values fit neither
// form: 2130706432 is 0x7F000000, -2147483393 is 0x800000FF with an index out of range, and
// -2147418112 is 0x80010000 with a bit set above the index.
INSTANTIATE_TEST_SUITE_P(
    Colours, FavoriteColors,
    testing::Values(ColorCase{"0", true, "0, 0, 0"}, ColorCase{"255", true, "255, 0, 0"},
                    ColorCase{"16777215", true, "255, 255, 255"}, ColorCase{"1193046", true, "86, 52, 18"},
                    ColorCase{"-2147483633", true, nullptr},  // button face, resolved from the palette
                    ColorCase{"-2147483643", true, nullptr},  // window
                    // No OLE colour: the stored number as text on an uncoloured cell.
                    ColorCase{"2130706432", false, "2130706432"}, ColorCase{"-2147483393", false, "-2147483393"},
                    ColorCase{"-2147418112", false, "-2147418112"}));

// A record that cannot be read to its end: the error it raises and the cells that must be left
// when it does.
struct DamageCase {
  const char* tool;
  const char* record;
  int error;
  int cellsKept;
  // Ignored when cellsKept is 0, as there is no last cell to compare.
  const char* lastText;  // the text of the last cell kept
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.tool << " [" << c.record << "]"; }

class FavoriteDamage : public testing::TestWithParam<DamageCase> {};

// RenderRecord adds each cell to the caller's vector as it goes, so the cells before the damage
// outlive the exception. That is why the vector is declared outside the try block.
TEST_P(FavoriteDamage, ADamagedRecordRaisesAndKeepsTheCellsReadSoFar) {
  const DamageCase& c = GetParam();
  TestFavoriteCaller caller(QString::fromUtf8(c.tool));
  QVector<Cell> cells;
  try {
    favoriteSettings::RenderRecord(QString::fromUtf8(c.tool), QString::fromUtf8(c.record), caller, cells);
    ADD_FAILURE() << "no failure";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.Number(), c.error);
  }
  // A wrong count ends the test here, before last() could be called on an empty vector.
  ASSERT_EQ(cells.size(), c.cellsKept);
  if (c.cellsKept > 0) {
    EXPECT_EQ(cells.last().text, QString::fromUtf8(c.lastText));
  }
}

// A field that is not the record's last needs a "|" after it, or the call is invalid: "m|1" keeps
// the mask and fails at the date flag. A joined cell is kept half built, so "4|6" leaves "4 x "
// and margins cut after the second number leave "1, ". Text or nothing where a number belongs is a
// type mismatch. 4294967295 and -2147483649 lie outside the signed 32-bit range and overflow. The
// Print case with "x" keeps 12 cells for 13 good fields, because the print size used two.
INSTANTIATE_TEST_SUITE_P(
    Records, FavoriteDamage,
    testing::Values(DamageCase{"Rename", "", errInvalidCall, 0, ""},
                    DamageCase{"Rename", "mask only", errInvalidCall, 0, ""},
                    DamageCase{"Rename", "m|1", errInvalidCall, 1, "m"},
                    DamageCase{"Rename", "m|yes|1", errTypeMismatch, 1, "m"},
                    DamageCase{"Rename", "m||1", errTypeMismatch, 1, "m"},
                    DamageCase{"Publish", "d|s|1|2|3|4|1|t|abc|0|i|4|100|u", errTypeMismatch, 8, "t"},
                    DamageCase{"Publish", "d|s|1|2|3|4|1|t|4294967295|0|i|4|100|u", errOverflow, 8, "t"},
                    DamageCase{"Publish", "d|s|1|2|3|4|1|t|0|-2147483649|i|4|100|u", errOverflow, 9, "0, 0, 0"},
                    DamageCase{"Print", "4|6", errInvalidCall, 1, "4 x "},
                    DamageCase{"Print", PRINT("0|1|0|1|0|1|HP|x|9|-4|2|1|1440|1440|720|720"), errTypeMismatch, 12, "HP"},
                    DamageCase{"Print", PRINT("0|1|0|1|0|1|HP|1|9|-4|2|1|1440|1440"), errInvalidCall, 18, "1, "},
                    DamageCase{"List", "1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|x", errTypeMismatch, 15, "True"},
                    DamageCase{"List", "1|0|1", errInvalidCall, 2, "False"}));

TEST(FavoriteUnknownTool, RenderingAnotherWordIsUnknownFavorite) {
  TestFavoriteCaller caller(QStringLiteral("Rename"));
  QVector<Cell> cells;
  try {
    favoriteSettings::RenderRecord(QStringLiteral("Renamer"), QStringLiteral("m|1|1"), caller, cells);
    ADD_FAILURE();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.Number(), 513);
  }
  // An unknown tool is refused before the first cell is added, unlike a damaged record of a known
  // tool.
  EXPECT_TRUE(cells.isEmpty());
}

using Values = QVector<QPair<QString, QString>>;

// The inputs of one closing and the section it must produce. The order of want counts, as the
// vectors are compared element by element.
struct ClosingCase {
  const char* name;
  Values stored;
  QStringList listed;  // the names in the section when the manager listed it
  QStringList kept;    // the kept rows' names, grid order
  Values want;
};
void PrintTo(const ClosingCase& c, std::ostream* os) { *os << c.name; }

class FavoriteClosing : public testing::TestWithParam<ClosingCase> {};

// ClosingValues gets the listed names folded but the kept names as the rows spell them. A stored
// name that was listed and is not kept was removed by the user. A stored name that was not listed
// came from elsewhere and must stay.
TEST_P(FavoriteClosing, TheSectionHoldsTheKeptRowsThenWhatAnotherCopyAdded) {
  const ClosingCase& c = GetParam();
  QSet<QString> folds;
  for (const QString& n : c.listed) folds.insert(registry::FoldName(n));
  EXPECT_EQ(favoriteSettings::ClosingValues(c.stored, folds, c.kept), c.want);
}

// With a, b and new stored, a and b listed and b kept, the result is b and then new, while a goes.
// A kept row supplies the name and its place, the store supplies the data: "changed" wins over
// whatever was there at the listing, and "gone" is dropped because no data is left for it. Folding
// reaches beyond ASCII, so the row "éMILE" finds the stored "Émile".
INSTANTIATE_TEST_SUITE_P(
    Cases, FavoriteClosing,
    testing::Values(
        ClosingCase{"KeptInGridOrder", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, {"a", "b", "c"}, {"c", "a"},
                    {{"c", "3"}, {"a", "1"}}},
        ClosingCase{"NothingKept", {{"a", "1"}}, {"a"}, {}, {}},
        ClosingCase{"CaseDiffersTheRowSpellingWins", {{"Émile", "1"}, {"b", "2"}}, {"Émile", "b"}, {"éMILE", "B"},
                    {{"éMILE", "1"}, {"B", "2"}}},
        ClosingCase{"RowWithoutStoredDataDropped", {{"a", "1"}}, {"a", "gone"}, {"gone", "a"}, {{"a", "1"}}},
        ClosingCase{"AnotherCopyAddedOneMeanwhile", {{"a", "1"}, {"b", "2"}, {"new", "9"}}, {"a", "b"}, {"b"},
                    {{"b", "2"}, {"new", "9"}}},
        ClosingCase{"AnotherCopyChangedDataTheNewDataIsKept", {{"a", "changed"}}, {"a"}, {"a"}, {{"a", "changed"}}},
        ClosingCase{"NamesWithBarsAndAmpersands", {{"x|y", "1"}, {"R&D", "2"}}, {"x|y", "R&D"}, {"R&D", "x|y"},
                    {{"R&D", "2"}, {"x|y", "1"}}}));

}  // namespace

namespace {

// The closing rewrite reads the section and replaces it in one store transaction: a favorite that
// another running copy wrote after the listing is still there, one the user removed is gone.
TEST(FavoriteClosingStore, AFavoriteWrittenMeanwhileSurvivesTheRewrite) {
  // The settings object is used by reference and keeps its state. The hive and key path set here
  // hold for each call below, while valuename has to be set before each read or write of a value.
  registry::Reg& r = registry::SettingsObject();
  r.hkey = registry::HiveUser;
  r.keypath = QStringLiteral("Software\\Torvane Consulting\\Lumora\\Favorite Settings - Rename");
  r.createkey();
  for (const char* n : {"Keep", "Drop"}) {
    r.valuename = QString::fromUtf8(n);
    r.valuedata = QStringLiteral("<Name>|0|1");
    r.writevalue();
  }
  // Stands for what the manager saw when it opened, so it must not contain the favorite written
  // next.
  const QSet<QString> listed = {registry::FoldName("Keep"), registry::FoldName("Drop")};
  // Another copy adds a favorite while the manager is open.
  r.valuename = QStringLiteral("Meanwhile");
  r.valuedata = QStringLiteral("x|1|5");
  r.writevalue();
  // The callback receives the values stored at the moment of the update and returns those that
  // replace them. "Drop" was listed but not kept and disappears, "Keep" takes the spelling "KEEP",
  // and "Meanwhile" was not listed and follows it.
  r.updatevalues([&](const QVector<QPair<QString, QString>>& stored) {
    return favoriteSettings::ClosingValues(stored, listed, {QStringLiteral("KEEP")});
  });
  EXPECT_EQ(r.resultcode, registry::ResultSuccess);
  EXPECT_EQ(r.enumvalues(), (QStringList{"KEEP", "Meanwhile"}));
  // A value is found whatever the case of its name, and the data came through the renaming
  // unchanged.
  r.valuename = QStringLiteral("keep");
  EXPECT_EQ(r.readvalue(), QStringLiteral("<Name>|0|1"));
  // Nothing kept and nothing new: the key goes.
  r.updatevalues([&](const QVector<QPair<QString, QString>>& stored) {
    // This time both remaining names count as listed and none is kept, so ClosingValues returns an
    // empty set.
    return favoriteSettings::ClosingValues(stored, {registry::FoldName("Keep"), registry::FoldName("Meanwhile")}, {});
  });
  EXPECT_FALSE(r.keyexists());
}

}  // namespace
