// File names as bytes: the text the program carries for a name maps back to exactly the bytes
// the system gave, two different names never share a text, and the shown form marks what is not
// plain text. Programs started by the real OS service get those bytes too.

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "TempDir.h"
#include <QThread>
#include <fcntl.h>
#include <ostream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/os/CaseFold.h"
#include "platform/os/FileName.h"
#include "platform/os/OsService.h"
#include "support/Patience.h"

namespace {

QByteArray B(const char* s) { return QByteArray(s); }

TEST(FileName, EveryByteStringComesBackAsItWas) {
  const QByteArray cases[] = {
      B(""), B("plain.jpg"), B("caf\xc3\xa9.jpg"), B("caf\xe9.jpg"), B("caf\xef\xbf\xbd.jpg"),
      B("\xff\xfe"), B("\x80"), B("\xc3"), B("\xc3("), B("\xe2\x82"), B("\xf0\x9f\x98\x80.jpg"),
      B("\xf0\x9f\x98"), B("\xc0\x80"), B("\xc1\xbf"), B("\xe0\x80\xaf"), B("\xed\xa0\x80"),
      B("\xed\xb2\x80"), B("\xf4\x90\x80\x80"), B("\xf5\x80\x80\x80"), B("\xf8\x88\x80\x80\x80"),
      B("a|b.jpg"), B("new\nline.jpg"), B("-rf.jpg"), B("tab\there"), QByteArray(251, 'n') + ".jpg",
      QByteArray(255, '\xe9'),
  };
  for (const QByteArray& bytes : cases)
    EXPECT_EQ(os::PathBytes(os::PathText(bytes)), bytes) << bytes.toHex().toStdString();

  // And a large sample of random ones, which find the sequences no one thought of.
  QRandomGenerator rng(1234);
  for (int i = 0; i < 20000; ++i) {
    QByteArray bytes(int(rng.bounded(1, 12)), '\0');
    for (char& c : bytes) c = char(rng.bounded(1, 256));
    ASSERT_EQ(os::PathBytes(os::PathText(bytes)), bytes) << bytes.toHex().toStdString();
  }
}

// The folded form of a name is the Unicode one whatever the name holds; a plain name with no
// capital comes back sharing its data.
// The in-place form gives PathBytes's bytes with a closing NUL whenever they fit, whatever the
// text (plain, escaped bytes, a NUL, characters beyond ASCII), and refuses those that do not fit.
TEST(FileName, InPlaceBytesArePathBytesWhenTheyFit) {
  const QString texts[] = {QString(), QStringLiteral("a.jpg"), os::PathText(B("caf\xe9.jpg")),
                           QStringLiteral("caf\u00e9.jpg"), QString(QChar(0)) + "x", QString(255, 'n'),
                           QString(300, 'n'), QString::fromUtf8("\xf0\x9f\x98\x80")};
  for (const QString& text : texts) {
    const QByteArray want = os::PathBytes(text);
    for (const qsizetype capacity : {qsizetype(4), qsizetype(256)}) {
      std::vector<char> buffer(size_t(capacity), '#');
      const qsizetype n = os::PathBytesInto(text, buffer.data(), capacity);
      if (want.size() < capacity) {
        ASSERT_EQ(n, want.size()) << text.toStdString() << " in " << capacity;
        EXPECT_EQ(QByteArray(buffer.data(), n), want);
        EXPECT_EQ(buffer[size_t(n)], '\0');
      } else {
        EXPECT_EQ(n, -1) << text.toStdString() << " in " << capacity;
      }
    }
  }
}

TEST(CaseFoldedName, EqualsTheUnicodeFoldAndSharesAPlainLowerName) {
  const char* cases[] = {"", "img_0001.jpg", "IMG_0001.JPG", "Zebra@[`{.Jpg", "2024-03-01_000000_00001.jpg",
                         "Stra\xc3\x9f" "e.jpg", "\xc3\x89t\xc3\xa9.JPG", "\xce\xa3\xce\x9f\xce\xa6\xce\x99\xce\x91\xce\xa3.jpg",
                         "caf\xe9.JPG", "\xef\xbc\xa1.jpg"};
  for (const char* c : cases) {
    const QString name = os::PathText(B(c));
    EXPECT_EQ(os::CaseFolded(name), name.toCaseFolded()) << c;
  }
  // Every ASCII unit, alone and beside a capital.
  for (char16_t u = 1; u < 0x80; ++u) {
    const QString name = QString(QChar(u)) + QStringLiteral("Q");
    EXPECT_EQ(os::CaseFolded(name), name.toCaseFolded()) << int(u);
  }
  const QString lower = QString::fromLatin1("2024-03-01_000000_00001.jpg");
  EXPECT_TRUE(os::CaseFolded(lower).isSharedWith(lower));
}

TEST(FileName, ValidTextDecodesAsUsualAndDifferentNamesNeverShareAText) {
  for (const char* s : {"plain.jpg", "caf\xc3\xa9.jpg", "\xe6\x97\xa5\xe6\x9c\xac.jpg", "\xf0\x9f\x98\x80"})
    EXPECT_EQ(os::PathText(B(s)), QString::fromUtf8(s)) << s;

  // The Latin-1 spelling and the one holding U+FFFD at the same place stay apart.
  EXPECT_NE(os::PathText(B("caf\xe9.jpg")), os::PathText(B("caf\xef\xbf\xbd.jpg")));
  std::set<QString> texts;
  QRandomGenerator rng(99);
  std::set<QByteArray> seen;
  for (int i = 0; i < 20000; ++i) {
    QByteArray bytes(int(rng.bounded(1, 5)), '\0');
    for (char& c : bytes) c = char(rng.bounded(1, 256));
    if (!seen.insert(bytes).second) continue;
    EXPECT_TRUE(texts.insert(os::PathText(bytes)).second) << bytes.toHex().toStdString();
  }
}

TEST(FileName, TextOfOtherOriginNeverNamesAValidName) {
  // A lone surrogate that no decoding made, and a NUL, become bytes that are not UTF-8, so they
  // can never reach a file whose name is text (nor a shorter name cut at the NUL).
  const QString loneHigh = QString(QChar(char16_t(0xD800))) + "x.jpg";
  EXPECT_EQ(os::PathBytes(loneHigh), B("\xed\xa0\x80x.jpg"));
  EXPECT_EQ(os::PathBytes(QString("a.jpg") + QChar(0) + "b"), QByteArray("a.jpg\xc0\x80" "b"));
  EXPECT_EQ(os::PathBytes(QString::fromUtf8("caf\xef\xbf\xbd.jpg")), B("caf\xef\xbf\xbd.jpg"));
}

TEST(FileName, ShownFormMarksBytesThatAreNotTextAndControlCharacters) {
  struct Case {
    QByteArray bytes;
    QString shown;
  } cases[] = {
      {B("plain.jpg"), "plain.jpg"},
      {B("caf\xe9.jpg"), "caf\\xE9.jpg"},
      {B("caf\xef\xbf\xbd.jpg"), QString::fromUtf8("caf\xef\xbf\xbd.jpg")},
      {B("caf\xc3\xa9.jpg"), QString::fromUtf8("caf\xc3\xa9.jpg")},
      {B("new\nline.jpg"), "new\\x0Aline.jpg"},
      {B("a|b.jpg"), "a|b.jpg"},
      {B("\xf0\x9f\x98\x80"), QString::fromUtf8("\xf0\x9f\x98\x80")},
      {B("\xff\x7f"), "\\xFF\\x7F"},
  };
  for (const Case& c : cases) EXPECT_EQ(os::ShownName(os::PathText(c.bytes)), c.shown) << c.bytes.toHex().toStdString();
}

// Every character that would change how the text around a name reads, one case for each class
// and for the characters just outside each range, which stand as they are.
struct DisguiseCase {
  const char* what;
  char16_t codePoint;
  const char* shown;  // how "a<character>b.jpg" shows
};

void PrintTo(const DisguiseCase& c, std::ostream* os) { *os << c.what; }

class ShownFormOfACharacter : public testing::TestWithParam<DisguiseCase> {};

TEST_P(ShownFormOfACharacter, EscapesWhatWouldChangeTheTextAroundIt) {
  const DisguiseCase& c = GetParam();
  QByteArray bytes = "a";
  // Its UTF-8 bytes as the system gives them (a decoder of UTF-32 would take U+FEFF for a mark).
  bytes += QString(QChar(c.codePoint)).toUtf8();
  bytes += "b.jpg";
  const QString name = os::PathText(bytes);
  const QString shown = os::ShownName(name);
  EXPECT_EQ(shown, QString::fromUtf8(c.shown));
  // Showing is idempotent: a message that shows a shown name again shows the same.
  EXPECT_EQ(os::ShownName(shown), shown);
  // The same name, in a list, stays what it shows alone.
  EXPECT_EQ(os::ShownNameList({name}, 5), shown);
  EXPECT_EQ(os::ShownNameLine({name}, 5), shown);
}

INSTANTIATE_TEST_SUITE_P(
    EachClass, ShownFormOfACharacter,
    testing::Values(DisguiseCase{"C0_line_feed", 0x0A, "a\\x0Ab.jpg"}, DisguiseCase{"C0_escape", 0x1B, "a\\x1Bb.jpg"},
                    DisguiseCase{"DEL", 0x7F, "a\\x7Fb.jpg"}, DisguiseCase{"C1_first", 0x80, "a\\u0080b.jpg"},
                    DisguiseCase{"C1_next_line", 0x85, "a\\u0085b.jpg"}, DisguiseCase{"C1_last", 0x9F, "a\\u009Fb.jpg"},
                    DisguiseCase{"after_C1_no_break_space", 0xA0, "a\u00A0b.jpg"},
                    DisguiseCase{"arabic_letter_mark", 0x061C, "a\\u061Cb.jpg"},
                    DisguiseCase{"before_ALM_arabic_semicolon", 0x061B, "a\u061Bb.jpg"},
                    DisguiseCase{"before_zero_width_hair_space", 0x200A, "a\u200Ab.jpg"},
                    DisguiseCase{"zero_width_space", 0x200B, "a\\u200Bb.jpg"},
                    DisguiseCase{"zero_width_non_joiner", 0x200C, "a\\u200Cb.jpg"},
                    DisguiseCase{"zero_width_joiner", 0x200D, "a\\u200Db.jpg"},
                    DisguiseCase{"left_to_right_mark", 0x200E, "a\\u200Eb.jpg"},
                    DisguiseCase{"right_to_left_mark", 0x200F, "a\\u200Fb.jpg"},
                    DisguiseCase{"before_separators_dash", 0x2027, "a\u2027b.jpg"},
                    DisguiseCase{"line_separator", 0x2028, "a\\u2028b.jpg"},
                    DisguiseCase{"paragraph_separator", 0x2029, "a\\u2029b.jpg"},
                    DisguiseCase{"left_to_right_embedding", 0x202A, "a\\u202Ab.jpg"},
                    DisguiseCase{"right_to_left_embedding", 0x202B, "a\\u202Bb.jpg"},
                    DisguiseCase{"pop_directional_formatting", 0x202C, "a\\u202Cb.jpg"},
                    DisguiseCase{"left_to_right_override", 0x202D, "a\\u202Db.jpg"},
                    DisguiseCase{"right_to_left_override", 0x202E, "a\\u202Eb.jpg"},
                    DisguiseCase{"after_overrides_narrow_space", 0x202F, "a\u202Fb.jpg"},
                    DisguiseCase{"word_joiner", 0x2060, "a\\u2060b.jpg"},
                    DisguiseCase{"after_word_joiner_function", 0x2061, "a\u2061b.jpg"},
                    DisguiseCase{"left_to_right_isolate", 0x2066, "a\\u2066b.jpg"},
                    DisguiseCase{"right_to_left_isolate", 0x2067, "a\\u2067b.jpg"},
                    DisguiseCase{"first_strong_isolate", 0x2068, "a\\u2068b.jpg"},
                    DisguiseCase{"pop_directional_isolate", 0x2069, "a\\u2069b.jpg"},
                    DisguiseCase{"after_isolates", 0x206A, "a\u206Ab.jpg"},
                    DisguiseCase{"byte_order_mark", 0xFEFF, "a\\uFEFFb.jpg"},
                    DisguiseCase{"before_byte_order_mark", 0xFEFE, "a\uFEFEb.jpg"},
                    DisguiseCase{"arabic_letter_stands", 0x0627, "a\u0627b.jpg"}),
    [](const testing::TestParamInfo<DisguiseCase>& info) { return std::string(info.param.what); });

TEST(FileName, TheLoneByteAndTheControlCharacterOfOneNumberShowApart) {
  // 0x85 alone is a byte that is not UTF-8; U+0085 (C2 85) is the C1 control NEL.
  EXPECT_EQ(os::ShownName(os::PathText(B("a\x85.jpg"))), "a\\x85.jpg");
  EXPECT_EQ(os::ShownName(os::PathText(B("a\xc2\x85.jpg"))), "a\\u0085.jpg");
}

TEST(FileName, ANameThatTurnsTheTextAroundShowsInItsOwnOrder) {
  // "holiday_<RLO>gnp.hcaeb.jpg" would read "holiday_gpj.beach.png", and turn every later name of
  // a message around with it.
  const QString name = QString::fromUtf8("holiday_\xe2\x80\xaegnp.hcaeb.jpg");
  EXPECT_EQ(os::ShownName(name), "holiday_\\u202Egnp.hcaeb.jpg");
  EXPECT_EQ(os::ShownNameList({name, "next.jpg"}, 5), "holiday_\\u202Egnp.hcaeb.jpg\r\nnext.jpg");
}

TEST(FileName, AListOfNamesShowsEachNameOnItsOwnLineAndCountsWhatItLeavesOff) {
  const QString bell = os::PathText(B("ring\x07.jpg"));
  struct Case {
    QStringList names;
    qsizetype most;
    QString shown;
  } cases[] = {
      {{}, 5, ""},
      {{"a.jpg"}, 5, "a.jpg"},
      {{bell, os::PathText(B("caf\xe9.jpg"))}, 5, "ring\\x07.jpg\r\ncaf\\xE9.jpg"},
      // One name that holds ", " stays one line.
      {{"zz.jpg, beach.jpg", "c.jpg"}, 5, "zz.jpg, beach.jpg\r\nc.jpg"},
      {{"1", "2", "3", "4", "5"}, 5, "1\r\n2\r\n3\r\n4\r\n5"},
      {{"1", "2", "3", "4", "5", "6", bell}, 5, "1\r\n2\r\n3\r\n4\r\n5\r\nand 2 more"},
      {{"1", "2"}, 0, "1\r\nand 1 more"},
      // A name already shown is shown the same.
      {{os::ShownName(bell)}, 1, "ring\\x07.jpg"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(os::ShownNameList(c.names, c.most), c.shown) << c.names.join("|").toStdString() << " " << c.most;
}

TEST(FileName, ALineOfNamesSeparatesThemByWhatNoNameHolds) {
  struct Case {
    QStringList names;
    qsizetype most;
    QString shown;
  } cases[] = {
      {{"a.jpg"}, 5, "a.jpg"},
      {{"zz.jpg, beach.jpg", "c.jpg"}, 5, "zz.jpg, beach.jpg / c.jpg"},
      {{"1", "2", "3", "4", "5", "6", "7"}, 5, "1 / 2 / 3 / 4 / 5 and 2 more"},
      {{QString::fromUtf8("a\xe2\x80\xa8" "b.jpg")}, 5, "a\\u2028b.jpg"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(os::ShownNameLine(c.names, c.most), c.shown) << c.names.join("|").toStdString() << " " << c.most;
}

TEST(FileName, FileTestsReachTheFileOfThoseBytes) {
  testing_support::TempDir dir;
  const QByteArray folder = dir.path().toUtf8() + "/";
  const QByteArray latin = folder + "caf\xe9.jpg";
  const QByteArray other = folder + "caf\xef\xbf\xbd";  // a folder named with U+FFFD
  ASSERT_EQ(::close(::open(latin.constData(), O_CREAT | O_WRONLY, 0600)), 0);
  ASSERT_EQ(::mkdir(other.constData(), 0700), 0);
  EXPECT_TRUE(os::IsRegularFile(os::PathText(latin)));
  EXPECT_FALSE(os::IsFolder(os::PathText(latin)));
  EXPECT_TRUE(os::IsFolder(os::PathText(other)));
  EXPECT_FALSE(os::PathExists(os::PathText(folder + "caf\xe8.jpg")));
}

// The real service hands programs the exact bytes of their arguments: a program run to its end
// prints them back, and a detached one creates the file of that name.
TEST(FileName, ProgramsGetTheExactBytesOfTheirArguments) {
  os::RealOsService real;
  const QByteArray odd = B("caf\xe9 -x|\n.jpg");
  QByteArray out;
  ASSERT_EQ(real.RunProgram("printf", {"%s", os::PathText(odd)}, &out), 0);
  EXPECT_EQ(out, odd);
  EXPECT_EQ(real.RunProgram("false", {}), 1);
  EXPECT_EQ(real.RunProgram("no-such-program-of-lumora", {}), -1);

  testing_support::TempDir dir;
  const QByteArray target = dir.path().toUtf8() + "/caf\xe9.jpg";
  ASSERT_TRUE(real.StartProgram("touch", {"--", os::PathText(target)}));
  // The detached program runs when the machine gives it a core; the deadline only bounds a hang.
  const QDeadlineTimer patience(testing_support::kPatienceMs);
  struct stat st;
  while (::stat(target.constData(), &st) != 0 && !patience.hasExpired()) QThread::msleep(10);
  EXPECT_EQ(::stat(target.constData(), &st), 0);
  EXPECT_NE(::stat((dir.path().toUtf8() + "/caf?.jpg").constData(), &st), 0);
  EXPECT_FALSE(real.StartProgram("no-such-program-of-lumora", {}));
}

}  // namespace
