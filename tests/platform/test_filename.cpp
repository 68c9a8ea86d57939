// File names as bytes: the text the program carries for a name maps back to exactly the bytes
// the system gave, two different names never share a text, and the shown form marks what is not
// plain text. Programs started by the real OS service get those bytes too.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "TempDir.h"
#include <QThread>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/os/CaseFold.h"
#include "platform/os/FileName.h"
#include "platform/os/OsService.h"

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

TEST(FileName, AListOfNamesShowsEachNameAndCountsWhatItLeavesOff) {
  const QString bell = os::PathText(B("ring\x07.jpg"));
  struct Case {
    QStringList names;
    qsizetype most;
    QString shown;
  } cases[] = {
      {{}, 5, ""},
      {{"a.jpg"}, 5, "a.jpg"},
      {{bell, os::PathText(B("caf\xe9.jpg"))}, 5, "ring\\x07.jpg, caf\\xE9.jpg"},
      {{"1", "2", "3", "4", "5"}, 5, "1, 2, 3, 4, 5"},
      {{"1", "2", "3", "4", "5", "6", bell}, 5, "1, 2, 3, 4, 5 and 2 more"},
      {{"1", "2"}, 0, "1 and 1 more"},
      // A name already shown is shown the same.
      {{os::ShownName(bell)}, 1, "ring\\x07.jpg"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(os::ShownNameList(c.names, c.most), c.shown) << c.names.join("|").toStdString() << " " << c.most;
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
  QElapsedTimer t;
  t.start();
  struct stat st;
  while (::stat(target.constData(), &st) != 0 && t.elapsed() < 10000) QThread::msleep(10);
  EXPECT_EQ(::stat(target.constData(), &st), 0);
  EXPECT_NE(::stat((dir.path().toUtf8() + "/caf?.jpg").constData(), &st), 0);
  EXPECT_FALSE(real.StartProgram("no-such-program-of-lumora", {}));
}

}  // namespace
