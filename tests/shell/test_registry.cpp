/*
 * Checks the settings store from the typed calls down to the file. SetRegistry turns a value into
 * text and GetRegistry turns it back by type name, with a default for what is not there;
 * registry::Reg works on whole sections through keypath, with the outcome in resultcode. The store
 * can stay open between calls, so tests that tamper with the file or its folder call CloseAll to
 * make the next call open it afresh. The last group runs PurgeRegistry, which compares the stored
 * version with the running one and clears old settings.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QDir>
#include <QProcess>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>

#include "Fakes.h"
#include "platform/registry/Reg.h"
#include "shell/modRegistry.h"
#include "shell/modStartup.h"

#ifndef LUMORA_REGISTRY_WRITER
#error "the test needs the path of the registry_writer program"
#endif

using namespace testing_support;

namespace {

void Store(const QString& section, const QString& name, const QString& text) {
  SetRegistry(section, name, text);
}

// def and expected are QVariants because the kind counts as well as the value: a stored Boolean
// gives the text "True" or "False", a stored Long gives a double.
struct Conversion {
  const char* stored;
  const char* type;
  QVariant def;
  QVariant expected;
};

// The case as the test's name shows it, the same on every build.
void PrintTo(const Conversion& c, std::ostream* os) {
  *os << "'" << c.stored << "' as " << c.type << " default " << c.def.toString().toStdString() << " gives "
      << c.expected.toString().toStdString();
}

class Conversions : public ::testing::TestWithParam<Conversion> {};

TEST_P(Conversions, ConvertsByTypeName) {
  Sandbox s;
  const Conversion& c = GetParam();
  Store("General", "Value", c.stored);
  QVariant v = GetRegistry("General", "Value", c.def, c.type);
  // QVariant finds an int and a double of the same value equal, so the kind is compared on its
  // own.
  EXPECT_EQ(v.typeId(), c.expected.typeId()) << c.stored << " as " << c.type;
  EXPECT_EQ(v, c.expected) << c.stored << " as " << c.type;
  EXPECT_TRUE(s.errors.reports.isEmpty());
  EXPECT_TRUE(s.ui.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, Conversions,
    ::testing::Values(
        Conversion{"True", "Boolean", QVariant("False"), QVariant("True")},
        Conversion{"False", "Boolean", QVariant("True"), QVariant("False")},
        Conversion{"true", "Boolean", QVariant("False"), QVariant("False")},
        Conversion{"True ", "Boolean", QVariant("False"), QVariant("False")},
        Conversion{"1", "Boolean", QVariant(true), QVariant(true)},
        Conversion{"-1", "Boolean", QVariant("False"), QVariant("False")},
        Conversion{"a text", "String", QVariant("x"), QVariant("a text")},
        Conversion{"640", "Long", QVariant(0), QVariant(640.0)},
        Conversion{"9.6", "Long", QVariant(0), QVariant(9.6)},
        Conversion{"12px", "Long", QVariant(0), QVariant(12.0)},
        Conversion{"abc", "Long", QVariant(7), QVariant(0.0)},
        Conversion{"  -5", "Long", QVariant(0), QVariant(-5.0)},
        Conversion{"1e3", "Long", QVariant(0), QVariant(1000.0)},
        Conversion{"2147483647", "Long", QVariant(0), QVariant(2147483647.0)},
        Conversion{"0.4", "BinaryInteger", QVariant(1), QVariant(0)},
        Conversion{"0.5", "BinaryInteger", QVariant(1), QVariant(0)},
        Conversion{"0.6", "BinaryInteger", QVariant(0), QVariant(1)},
        Conversion{"1", "BinaryInteger", QVariant(0), QVariant(1)},
        Conversion{"1.5", "BinaryInteger", QVariant(0), QVariant(0)},
        Conversion{"2", "BinaryInteger", QVariant(0), QVariant(0)},
        Conversion{"-1", "BinaryInteger", QVariant(1), QVariant(1)},
        Conversion{"True", "BinaryInteger", QVariant(1), QVariant(0)}));

TEST(Registry, MissingValueReturnsDefaultOfItsOwnKind) {
  Sandbox s;
  EXPECT_EQ(GetRegistry("Tooltip", "Make", "False", "Boolean"), QVariant("False"));
  // Nothing stored means nothing converted: a bool default stays a bool, though a stored "True"
  // would come back as text.
  QVariant b = GetRegistry("Tooltip", "Make", true, "Boolean");
  EXPECT_EQ(b.typeId(), QMetaType::Bool);
  EXPECT_EQ(b.toBool(), true);
  EXPECT_EQ(GetRegistry("Main", "Directory", "/photos/", "String"), QVariant("/photos/"));
  EXPECT_EQ(GetRegistry("Main", "Width", 42, "Long"), QVariant(42));
}

TEST(Registry, OverflowIsReportedWithAnEmptyValue) {
  Sandbox s;
  // One more than 2147483647, the largest signed 32-bit number, which the table above still
  // accepts.
  Store("Main", "Left", "2147483648");
  QVariant v = GetRegistry("Main", "Left", 0, "Long");
  // Overflow gives an invalid QVariant, not the default, so a caller can tell it from a value that
  // was not there.
  EXPECT_FALSE(v.isValid());
  ASSERT_EQ(s.errors.reports.size(), 1);
  EXPECT_EQ(s.errors.reports[0], "modRegistry.GetRegistry - Overflow");
  Store("Main", "Flag", "-3e10");
  // The overflow comes ahead of the check for 0 and 1, which would have given the default 1
  // without a report.
  EXPECT_FALSE(GetRegistry("Main", "Flag", 1, "BinaryInteger").isValid());
  EXPECT_EQ(s.errors.reports.size(), 2);
}

TEST(Registry, UnknownTypeNameShowsCriticalMessage) {
  Sandbox s;
  Store("Main", "X", "1");
  // Type names are matched by case: "long" is unknown where "Long" is known, and the default 5 is
  // not returned either.
  EXPECT_FALSE(GetRegistry("Main", "X", 5, "long").isValid());
  ASSERT_EQ(s.ui.messages.size(), 1u);
  EXPECT_EQ(s.ui.messages[0].text, "Invalid registry data type.");
  EXPECT_EQ(s.ui.messages[0].icon, ui::Icon::Critical);
  EXPECT_EQ(s.ui.messages[0].title, "Lumora");
}

TEST(Registry, WritesTextForms) {
  Sandbox s;
  SetRegistry("Main", "Empty", "");
  SetRegistry("Main", "Flag", true);
  SetRegistry("Main", "Count", 2);
  SetRegistry("Main", "Real", 2.5);
  SetRegistry("Main", "Negative", -1);
  registry::Reg r;
  r.keypath = modRegistry::SectionPath("Main");
  // The raw value of an empty text is one NUL character; it reads back as an empty text.
  EXPECT_EQ(GetRegistry("Main", "Empty", "default", "String"), QVariant(""));
  EXPECT_EQ(GetRegistry("Main", "Flag", "", "String"), QVariant("True"));
  EXPECT_EQ(GetRegistry("Main", "Count", "", "String"), QVariant("2"));
  EXPECT_EQ(GetRegistry("Main", "Real", "", "String"), QVariant("2.5"));
  EXPECT_EQ(GetRegistry("Main", "Negative", "", "String"), QVariant("-1"));
  EXPECT_EQ(modRegistry::ValueText(QVariant()), "");
}

TEST(Registry, NamesMatchWithoutRegardToCase) {
  Sandbox s;
  SetRegistry("Print Images", "Fill To Margins", "True");
  EXPECT_EQ(GetRegistry("print images", "fill to margins", "False", "Boolean"), QVariant("True"));
  SetRegistry("PRINT IMAGES", "FILL TO MARGINS", "False");
  registry::Reg r;
  r.keypath = modRegistry::SectionPath("Print Images");
  EXPECT_EQ(r.enumvalues(), QStringList{"Fill To Margins"});  // one value, first spelling kept
  EXPECT_EQ(GetRegistry("Print Images", "Fill to Margins", "True", "Boolean"), QVariant("False"));
  // Unicode case folding, not just ASCII.
  SetRegistry("Übersicht", "Ärger", "1");
  EXPECT_EQ(GetRegistry("übersicht", "äRGER", "0", "String"), QVariant("1"));
}

TEST(Registry, AccessObjectEnumeratesInFirstWrittenOrderAndDeletesWholeSections) {
  Sandbox s;
  SetRegistry("Favorite Directories", "/zeta/", "/zeta/");
  SetRegistry("Favorite Directories", "/alpha/", "/alpha/");
  SetRegistry("Favorite Directories", "/mid/", "/mid/");
  // The names are equal apart from case, so this changes the data of the first value: three names
  // are listed, with "/zeta/" still first.
  SetRegistry("Favorite Directories", "/ZETA/", "/zeta2/");  // rewrite keeps its place
  // r refers to an object that outlives this test, so hkey and keypath are set before use instead
  // of relying on what an earlier user left.
  registry::Reg& r = registry::SettingsObject();
  r.hkey = 1;
  r.keypath = modRegistry::SectionPath("Favorite Directories");
  EXPECT_TRUE(r.keyexists());
  EXPECT_EQ(r.enumvalues(), (QStringList{"/zeta/", "/alpha/", "/mid/"}));
  EXPECT_EQ(r.resultcode, 1);
  EXPECT_EQ(r.keypath, modRegistry::SectionPath("Favorite Directories"));

  r.keypath = modRegistry::SectionPath("Nothing Here");
  r.createkey();
  EXPECT_TRUE(r.enumvalues().isEmpty());
  // An existing section without values is told from a filled one by the code 106, where the
  // listing above gave 1.
  EXPECT_EQ(r.resultcode, 106);

  r.keypath = QString("Software\\Torvane Consulting\\Lumora\\");
  QStringList keys = r.enumkeys();
  EXPECT_EQ(keys, (QStringList{"Favorite Directories", "Nothing Here"}));

  r.keypath = modRegistry::SectionPath("Favorite Directories");
  r.createkey();
  r.keypath = modRegistry::SectionPath("Favorite Directories\\Sub");
  // A section below the first one, there to show that deletekey takes nested sections too.
  r.createkey();
  r.valuename = "x";
  r.valuedata = "y";
  r.writevalue();
  EXPECT_EQ(r.resultcode, 1);
  r.keypath = modRegistry::SectionPath("Favorite Directories");
  r.deletekey();
  EXPECT_FALSE(r.keyexists());
  r.keypath = modRegistry::SectionPath("Favorite Directories\\Sub");
  EXPECT_FALSE(r.keyexists());
  EXPECT_EQ(GetRegistry("Favorite Directories", "/alpha/", "gone", "String"), QVariant("gone"));
  // A section whose name merely begins like the deleted one survives.
  SetRegistry("Favorite Directories Extra", "a", "b");
  r.keypath = modRegistry::SectionPath("Favorite Directories");
  r.deletekey();
  EXPECT_EQ(GetRegistry("Favorite Directories Extra", "a", "", "String"), QVariant("b"));
}

TEST(Registry, SectionRewriteReplacesEveryValue) {
  Sandbox s;
  SetRegistry("Favorite Settings - Rename", "old", "1");
  registry::Reg r;
  r.keypath = modRegistry::SectionPath("Favorite Settings - Rename");
  r.rewritevalues({{"b", "2"}, {"a", "1"}});
  EXPECT_EQ(r.resultcode, 1);
  // The old value is gone and the new ones stand in the order given, not sorted by name.
  EXPECT_EQ(r.enumvalues(), (QStringList{"b", "a"}));
}

TEST(Registry, TextsWithQuotesAndSqlAreStoredAsData) {
  Sandbox s;
  // The text closes a quoted string and adds a statement of its own. It is used as section, name
  // and value, so pasting one of the three into SQL would show; the later write proves that the
  // store still works.
  QString nasty = "x'); DROP TABLE vals; --\"";
  SetRegistry(nasty, nasty, nasty);
  EXPECT_EQ(GetRegistry(nasty, nasty, "", "String"), QVariant(nasty));
  SetRegistry("Main", "After", "still here");
  EXPECT_EQ(GetRegistry("Main", "After", "", "String"), QVariant("still here"));
}

TEST(Registry, StoreIsPrivateToTheUser) {
  Sandbox s;
  SetRegistry("Main", "Left", 1);
  struct stat st;
  QByteArray f = QFile::encodeName(registry::HiveFile(1));
  ASSERT_EQ(::stat(f.constData(), &st), 0);
  // 077 covers the rights of group and others, so zero leaves the store to its owner; the folder
  // is held to the same rule.
  EXPECT_EQ(st.st_mode & 077, 0u);
  ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(registry::HiveFile(1)).absolutePath()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST(Registry, UnwritableStoreWarnsAndGoesOn) {
  Sandbox s;
  // A file where the store's folder should be: nothing can be created.
  QFile blocker(s.env.ConfigHome() + "/Torvane Consulting");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // A store that is already open could go on working, so it is closed to make the next write set
  // up its folder, which the plain file prevents.
  registry::CloseAll();
  SetRegistry("Main", "Left", 5);
  ASSERT_EQ(s.ui.messages.size(), 1u);
  EXPECT_EQ(s.ui.messages[0].text, "Lumora was unable to write to the settings store.");
  EXPECT_EQ(s.ui.messages[0].icon, ui::Icon::Exclamation);
  // The 5 is not kept for the session in this case: the default 9 comes back.
  EXPECT_EQ(GetRegistry("Main", "Left", 9, "Long"), QVariant(9));
}

// A file that is no store: one warning, the file kept aside under a new name beside it, and a
// fresh store that keeps what is written to it.
TEST(Registry, ADamagedStoreIsKeptAsideAndReplacedWithOneWarning) {
  struct Case {
    const char* what;
    std::function<void(const QString& file)> damage;
  } cases[] = {
      {"garbage",
       [](const QString& file) {
         QFile f(file);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write(QByteArray(4096, '\x5a'));
       }},
      {"another program's tables",
       [](const QString& file) {
         sqlite3* db = nullptr;
         // This file opens as a database without an error, so what is wrong with it lies in its
         // tables.
         ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
         ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE keys(a); CREATE TABLE vals(b); INSERT INTO keys VALUES(7);", nullptr,
                                nullptr, nullptr),
                   SQLITE_OK);
         sqlite3_close(db);
       }},
      {"a folder in its place",
       [](const QString& file) {
         ASSERT_TRUE(QDir().mkpath(file));
         QFile f(file + "/inside.txt");
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write("kept");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox s;
    const QString file = registry::HiveFile(registry::HiveUser);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    c.damage(file);
    const QDir folder(QFileInfo(file).absolutePath());
    registry::CloseAll();

    // What start-up does first: read the version, write a few values.
    EXPECT_EQ(GetRegistry("Registration", "Version", 0, "Long"), QVariant(0));
    for (const char* name : {"Version", "Email", "Web Page"}) SetRegistry("About", name, name);
    SetRegistry("Registration", "Version", 9);
    ASSERT_EQ(s.ui.messages.size(), 1u) << s.ui.messages.back().text.toStdString();
    const QString text = s.ui.messages[0].text;
    EXPECT_TRUE(text.startsWith("Lumora found its settings store damaged and made a new one. The damaged file was kept as " +
                                file + ".damaged-"))
        << text.toStdString();

    // The old one is beside the new one under its new name, whole.
    const QStringList after = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QStringList aside = after.filter(".damaged-");
    ASSERT_EQ(aside.size(), 1) << after.join(", ").toStdString();
    const QString kept = folder.filePath(aside[0]);
    EXPECT_TRUE(text.endsWith(kept + ".")) << text.toStdString();
    if (QString(c.what) == "a folder in its place") {
      EXPECT_TRUE(QFileInfo(kept).isDir());
      EXPECT_TRUE(QFileInfo::exists(kept + "/inside.txt"));
    } else if (QString(c.what) == "garbage") {
      QFile f(kept);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_EQ(f.readAll(), QByteArray(4096, '\x5a'));
    }
    EXPECT_TRUE(QFileInfo(file).isFile());
    // Closing first makes the read come from the file, which shows that the new store was saved
    // and opens without a second warning.
    registry::CloseAll();
    EXPECT_EQ(GetRegistry("About", "Email", "", "String"), QVariant("Email"));
    EXPECT_EQ(s.ui.messages.size(), 1u);
  }
}

// A settings folder its owner made read-only stays so: the store is read, changes live for the
// session, and one warning says so.
TEST(Registry, AReadOnlySettingsFolderIsReadAndLeftAsItIs) {
  Sandbox s;
  SetRegistry("Main", "Left", 5);
  // Closed before the mode changes, so that the next read opens the store in a folder that is
  // already read-only.
  registry::CloseAll();
  const QByteArray folder = QFile::encodeName(QFileInfo(registry::HiveFile(registry::HiveUser)).absolutePath());
  ASSERT_EQ(::chmod(folder.constData(), 0500), 0);

  EXPECT_EQ(GetRegistry("Main", "Left", 0, "Long"), QVariant(5.0));
  SetRegistry("Main", "Left", 7);
  SetRegistry("Main", "Top", 8);
  // The 7 lives in the session, not in the file, as the read after reopening shows.
  EXPECT_EQ(GetRegistry("Main", "Left", 0, "Long"), QVariant(7.0));
  ASSERT_EQ(s.ui.messages.size(), 1u);
  EXPECT_EQ(s.ui.messages[0].text, "The settings folder " + QFile::decodeName(folder) +
                                       " is read-only. Lumora reads its settings from it, but changes are kept for "
                                       "this session only.");
  struct stat st;
  ASSERT_EQ(::stat(folder.constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0500u);
  // Ends the session and drops its changes; the mode is compared again because closing must not
  // alter the folder either.
  registry::CloseAll();
  ASSERT_EQ(::stat(folder.constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0500u);

  ::chmod(folder.constData(), 0700);
  EXPECT_EQ(GetRegistry("Main", "Left", 0, "Long"), QVariant(5.0));  // the file was never written
  EXPECT_EQ(GetRegistry("Main", "Top", 0, "Long"), QVariant(0));
}

TEST(Registry, TwoProcessesNeverLoseEachOthersWrites) {
  Sandbox s;
  SetRegistry("Main", "Start", 1);
  // A second copy of the program writes 200 values of its own into the same section meanwhile.
  QProcess other;
  // The other program gets the same configuration folder, so both write to the same store.
  other.start(QStringLiteral(LUMORA_REGISTRY_WRITER), {s.env.ConfigHome()});
  ASSERT_TRUE(other.waitForStarted());
  for (int i = 0; i < 200; ++i) SetRegistry("Main", QString("m%1").arg(i), i);
  ASSERT_TRUE(other.waitForFinished(60000));
  EXPECT_EQ(other.exitCode(), 0) << other.readAllStandardError().constData();
  EXPECT_TRUE(s.ui.messages.empty());
  registry::Reg r;
  r.keypath = modRegistry::SectionPath("Main");
  // One for "Start", 200 written here as "m0" to "m199" and 200 by the other program; a lost write
  // would lower the sum.
  EXPECT_EQ(r.enumvalues().size(), 401);
  EXPECT_EQ(GetRegistry("Main", "o199", "", "String"), QVariant("199"));
}

// PurgeRegistry ---------------------------------------------------------------------------------

TEST(Purge, FirstRunShowsNothingAndStoresVersion) {
  Sandbox s;
  // With no version stored there is nothing to compare, so the run counts as the first and just
  // writes its number.
  modStartup::PurgeRegistry(9);
  EXPECT_TRUE(s.ui.messages.empty());
  EXPECT_EQ(GetRegistry("Registration", "Version", "", "String"), QVariant("9"));
}

TEST(Purge, OlderVersionClearsEverythingButRegistrationOnce) {
  Sandbox s;
  SetRegistry("Registration", "Version", 8);
  SetRegistry("Main", "Left", 100);
  SetRegistry("Favorite Directories", "/photos/", "/photos/");
  modStartup::PurgeRegistry(9);
  ASSERT_EQ(s.ui.messages.size(), 1u);
  EXPECT_EQ(s.ui.messages[0].text,
            "New Lumora version detected.\r\nPrevious settings have been cleared to maintain compatibility.");
  EXPECT_EQ(s.ui.messages[0].icon, ui::Icon::Information);
  // The default -1 coming back shows that the value itself is gone.
  EXPECT_EQ(GetRegistry("Main", "Left", -1, "Long"), QVariant(-1));
  EXPECT_EQ(GetRegistry("Favorite Directories", "/photos/", "", "String"), QVariant(""));
  EXPECT_EQ(GetRegistry("Registration", "Version", "", "String"), QVariant("9"));
  // The first call stored 9, so this one finds its own version and clears nothing, which keeps the
  // count at 1.
  modStartup::PurgeRegistry(9);
  EXPECT_EQ(s.ui.messages.size(), 1u);
}

TEST(Purge, StoredVersionTexts) {
  struct Case { const char* stored; bool purges; };
  // The versions are compared as numbers for equality: "9.0" equals 9, "abc" reads as 0 and
  // differs, and "10" clears as well, so a higher stored version is not spared.
  for (Case c : {Case{"9.0", false}, Case{"9", false}, Case{"abc", true}, Case{"8", true}, Case{"10", true}}) {
    Sandbox s;
    SetRegistry("Registration", "Version", c.stored);
    SetRegistry("Main", "Left", 100);
    modStartup::PurgeRegistry(9);
    EXPECT_EQ(s.ui.messages.size(), c.purges ? 1u : 0u) << c.stored;
    EXPECT_EQ(GetRegistry("Main", "Left", -1, "Long").toDouble(), c.purges ? -1.0 : 100.0) << c.stored;
  }
}

TEST(Purge, OnlyRegistrationPresentStillShowsTheMessage) {
  Sandbox s;
  SetRegistry("Registration", "Version", 8);
  modStartup::PurgeRegistry(9);
  // The differing version alone brings the message, even with no other section to clear.
  EXPECT_EQ(s.ui.messages.size(), 1u);
  EXPECT_EQ(GetRegistry("Registration", "Version", "", "String"), QVariant("9"));
}

}  // namespace
