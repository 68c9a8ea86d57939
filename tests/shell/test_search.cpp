// Folder and file search: order, masks, paths, sizes, cancel, missing folders and link loops.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/clsSearch.h"
#include "shell/frmProgress.h"
#include "shell/modGlobals.h"
#include "support/Fakes.h"

namespace {

// Gives each test its own small tree: five files at the top and four more up to three folders
// down. The eight pictures add up to 29380 bytes, 380 of them at the top, so totals checked
// against them show a missed or doubled file.
class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The closing slash lets File() and the expected values be built as root + name.
    root = dir.path() + "/";
    // This flag is a global and outlives the test, so it is cleared here and in TearDown; a cancel
    // left set by one test would reach the searches of the next.
    CancelRequested = false;
    File("a.jpg", 100);
    File("B.JPG", 200);
    File("notes.txt", 7);
    File(".hidden.jpg", 50);
    // Made before the mode becomes 0444, as File() opens it for writing. Its read-only state is
    // what mask 9 looks for.
    File("ro.jpg", 30);
    ::chmod(QFile::encodeName(root + "ro.jpg").constData(), 0444);
    File("sub1/c.jpg", 1000);
    File("sub1/deep/d.jpg", 4000);
    File("sub1/deep/deeper/e.jpg", 8000);
    File("sub2/f.jpg", 16000);
  }
  void TearDown() override { CancelRequested = false; }
  // Creates missing parent folders, then sets the length without writing data. A failed ASSERT
  // leaves only this helper, not the test that called it.
  void File(const QString& rel, qint64 size) {
    const QString path = root + rel;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(size));
  }
  // Positions in a clsSearch run from 1 to Count(), not from 0.
  static QStringList Results(const clsSearch& s) {
    QStringList out;
    for (qint64 i = 1; i <= s.Count(); ++i) out << s.FileArray(double(i));
    return out;
  }
  // Counts the slashes after root: "a.jpg" gives 0 and "sub1/deep/deeper/e.jpg" gives 3. The path
  // must begin with root.
  static int Depth(const QString& path, const QString& root) { return int(path.mid(root.size()).count('/')); }

  QTemporaryDir dir;
  QString root;
  testing_support::Sandbox sandbox;
};

}  // namespace

TEST_F(SearchTest, OneFolderByWildcardWithoutRegardToCase) {
  clsSearch s;
  EXPECT_EQ(s.Count(), 0);
  EXPECT_EQ(s.Size(), 0);
  s.FindFiles(root, "*.jpg", clsSearch::NotFolder, false, false, nullptr);
  const QStringList r = Results(s);
  EXPECT_EQ(QSet<QString>(r.begin(), r.end()),
            QSet<QString>({root + "a.jpg", root + "B.JPG", root + ".hidden.jpg", root + "ro.jpg"}));
  EXPECT_EQ(s.Count(), 4);
  EXPECT_EQ(s.Size(), 100 + 200 + 50 + 30);
  EXPECT_TRUE(sandbox.errors.reports.isEmpty());
}

TEST_F(SearchTest, StartPathWithOrWithoutTheSlashGivesTheSameResults) {
  clsSearch with, without;
  with.FindFiles(root, "*.jpg", 8, true, false, nullptr);
  without.FindFiles(dir.path(), "*.jpg", 8, true, false, nullptr);
  EXPECT_EQ(Results(with), Results(without));
  EXPECT_EQ(with.Size(), without.Size());
  // A slash added to a start path that already ends in one would show up here.
  for (const QString& p : Results(with)) EXPECT_FALSE(p.contains("//")) << p.toStdString();
}

TEST_F(SearchTest, SubFoldersAreSearchedBreadthFirst) {
  clsSearch s;
  s.FindFiles(root, "*.jpg", 8, true, false, nullptr);
  const QStringList r = Results(s);
  ASSERT_EQ(r.size(), 8);
  EXPECT_EQ(s.Size(), 100 + 200 + 50 + 30 + 1000 + 4000 + 8000 + 16000);
  // Depth may stay the same or grow along the list but not fall back. The order within one depth
  // is left open.
  for (int i = 1; i < r.size(); ++i) EXPECT_LE(Depth(r[i - 1], root), Depth(r[i], root)) << r.join(" ").toStdString();
  // The only picture at depth 3, so breadth first must put it last.
  EXPECT_EQ(r.last(), root + "sub1/deep/deeper/e.jpg");
}

// Bit 8 asks for files and 16 for folders, so 24 gives both. Bits 1 and 2 narrow the choice to
// read-only and hidden entries: 9 is 8 + 1 and leaves ro.jpg, while 17 is 16 + 1 and finds
// nothing, as neither folder is read-only. Masks 0 and 2 name no kind and so match nothing.
TEST_F(SearchTest, TheMaskNamesTheKindAndRequiresTheOtherBits) {
  struct Case {
    int mask;
    const char* wildcard;
    QStringList expected;
  } cases[] = {
      {8, "*", {"a.jpg", "B.JPG", "notes.txt", ".hidden.jpg", "ro.jpg"}},
      {9, "*", {"ro.jpg"}},
      {10, "*.jpg", {".hidden.jpg"}},
      {16, "*", {"sub1", "sub2"}},
      {24, "*", {"a.jpg", "B.JPG", "notes.txt", ".hidden.jpg", "ro.jpg", "sub1", "sub2"}},
      {17, "*", {}},
      {0, "*", {}},
      {2, "*", {}},
      {8, "?.jpg", {"a.jpg", "B.JPG"}},
  };
  for (const Case& c : cases) {
    clsSearch s;
    s.FindFiles(root, c.wildcard, c.mask, false, false, nullptr);
    QStringList expected;
    for (const QString& n : c.expected) expected << root + n;
    QStringList r = Results(s);
    // Both lists are sorted because only the set of names matters here.
    r.sort();
    expected.sort();
    EXPECT_EQ(r.join(" ").toStdString(), expected.join(" ").toStdString()) << "mask " << c.mask;
  }
}

TEST_F(SearchTest, CancelGivesNoResults) {
  clsSearch s;
  s.FindFiles(root, "*.jpg", 8, false, false, nullptr);
  // The object must hold results before the cancelled search; otherwise the zeros below would not
  // show that the old results are dropped too.
  ASSERT_GT(s.Count(), 0);
  // Pending events run after each folder; a cancel arriving there stops the search.
  QTimer::singleShot(0, [] { CancelRequested = true; });
  s.FindFiles(root, "*.jpg", 8, true, true, nullptr);
  EXPECT_EQ(s.Count(), 0);
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.FileArray(1), "");
  // The cancelled search must not leave a progress form behind.
  EXPECT_EQ(frmProgress::Form(), nullptr);
}

TEST_F(SearchTest, AMissingStartFolderGivesNothingWithoutAnError) {
  clsSearch s;
  s.FindFiles(root + "nowhere", "*.jpg", 8, true, false, nullptr);
  EXPECT_EQ(s.Count(), 0);
  EXPECT_EQ(s.Size(), 0);
  EXPECT_TRUE(sandbox.errors.reports.isEmpty());
}

TEST_F(SearchTest, SizesAreSixtyFourBit) {
  File("sub2/big.jpg", 5LL * 1024 * 1024 * 1024 + 3);  // sparse
  clsSearch s;
  s.FindFiles(root + "sub2", "*.jpg", 8, false, false, nullptr);
  EXPECT_EQ(s.Count(), 2);
  // The sum is 5368725123. A total kept in 32 bits would wrap, losing 4294967296 and ending at
  // 1073757827.
  EXPECT_EQ(s.Size(), 5LL * 1024 * 1024 * 1024 + 3 + 16000);
}

TEST_F(SearchTest, ALinkLoopIsWalkedOnce) {
  ASSERT_EQ(::symlink(QFile::encodeName(root).constData(), QFile::encodeName(root + "sub1/deep/loop").constData()), 0);
  // A second way into sub2 that is no loop: f.jpg could be found as sub2/f.jpg and as
  // sub1/again/f.jpg.
  ASSERT_EQ(::symlink(QFile::encodeName(root + "sub2").constData(), QFile::encodeName(root + "sub1/again").constData()), 0);
  clsSearch s;
  s.FindFiles(root, "*.jpg", 8, true, false, nullptr);
  const QStringList r = Results(s);
  // Eight is the count without the links. The uniqueness check below would not notice a folder
  // walked twice, since its files would come back under different paths.
  EXPECT_EQ(r.size(), 8);
  EXPECT_EQ(QSet<QString>(r.begin(), r.end()).size(), r.size());
}

// The walk below the start reads each folder once and judges each entry by what it is: a link
// to a folder is entered, a folder named like a picture is entered but no result, a link to a
// file, a dangling link and a FIFO matching the wildcard are results. Every folder's results, with
// their sizes, are those of a search of that folder alone.
TEST_F(SearchTest, TheWalkJudgesEveryKindOfEntryAsASearchOfEachFolderAlone) {
  // A folder outside the start, reached only through a link.
  QTemporaryDir outside;
  {
    QFile g(outside.path() + "/g.jpg");
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    ASSERT_TRUE(g.resize(64000));
  }
  ::mkdir(QFile::encodeName(root + "sub2/album.jpg").constData(), 0755);
  File("sub2/album.jpg/h.jpg", 128000);
  ASSERT_EQ(::symlink(QFile::encodeName(outside.path()).constData(), QFile::encodeName(root + "sub1/linked").constData()), 0);
  ASSERT_EQ(::symlink(QFile::encodeName(root + "a.jpg").constData(), QFile::encodeName(root + "sub1/alias.jpg").constData()), 0);
  // The target is relative to sub1, where nothing has that name.
  ASSERT_EQ(::symlink("nowhere", QFile::encodeName(root + "sub1/dangling.jpg").constData()), 0);
  // Opening a FIFO for reading normally waits for a writer, so a search that opened its entries
  // could hang here.
  ASSERT_EQ(::mkfifo(QFile::encodeName(root + "sub2/pipe.jpg").constData(), 0600), 0);
  clsSearch all;
  all.FindFiles(root, "*.jpg", 8, true, false, nullptr);
  const QStringList r = Results(all);
  for (const char* expected : {"sub1/alias.jpg", "sub1/dangling.jpg", "sub2/pipe.jpg", "sub2/album.jpg/h.jpg",
                               "sub1/linked/g.jpg"}) {
    EXPECT_TRUE(r.contains(root + expected)) << expected;
  }
  EXPECT_FALSE(r.contains(root + "sub2/album.jpg"));
  int64_t sum = 0;
  QMap<QString, QStringList> byFolder;
  QMap<QString, int64_t> bytesByFolder;
  for (int64_t k = 1; k <= all.Count(); ++k) {
    const QString path = all.FileArray(double(k));
    // Keeps the slash, so the key serves unchanged as the start path of the single-folder search
    // below: ".../sub1/c.jpg" gives ".../sub1/".
    const QString folder = path.left(path.lastIndexOf('/') + 1);
    byFolder[folder] << path;
    bytesByFolder[folder] += all.FileSize(k);
    sum += all.FileSize(k);
    struct stat st;
    // stat follows links, so alias.jpg is measured as a.jpg with its 100 bytes. It fails for the
    // dangling link, and lstat then describes the link itself.
    ASSERT_TRUE(::stat(QFile::encodeName(path).constData(), &st) == 0 || ::lstat(QFile::encodeName(path).constData(), &st) == 0);
    // Only regular files have their size fixed here; for the FIFO and the dangling link the value
    // only has to agree with the totals.
    EXPECT_EQ(all.FileSize(k), S_ISREG(st.st_mode) ? int64_t(st.st_size) : all.FileSize(k)) << path.toStdString();
  }
  EXPECT_EQ(sum, all.Size());
  // Unlike FileArray, FileSize answers 0 outside 1 to Count() without a report; the check of the
  // reports at the end covers this.
  EXPECT_EQ(all.FileSize(0), 0);
  EXPECT_EQ(all.FileSize(all.Count() + 1), 0);
  for (auto it = byFolder.cbegin(); it != byFolder.cend(); ++it) {
    clsSearch one;
    one.FindFiles(it.key(), "*.jpg", 8, false, false, nullptr);
    // Compares order as well as content: within a folder the deep walk must list files just as a
    // search of that folder does.
    EXPECT_EQ(Results(one), it.value()) << it.key().toStdString();
    EXPECT_EQ(one.Size(), bytesByFolder[it.key()]) << it.key().toStdString();
  }
  EXPECT_TRUE(sandbox.errors.reports.isEmpty());
}

TEST_F(SearchTest, PositionsOutsideTheResultsAreReported) {
  clsSearch s;
  s.FindFiles(root, "*.jpg", 8, false, false, nullptr);
  EXPECT_EQ(s.FileArray(0), "");
  // Four pictures match, so this asks for position 5. It and position 0 account for the two
  // reports.
  EXPECT_EQ(s.FileArray(double(s.Count() + 1)), "");
  ASSERT_EQ(sandbox.errors.reports.size(), 2);
  EXPECT_EQ(sandbox.errors.reports[0], "clsSearch.Get-FileArray - Subscript out of range");
  // Positions are rounded, halves to even.
  EXPECT_EQ(s.FileArray(1.5), s.FileArray(2));
  // This half tells the rules apart: rounding up would give 3, while 1.5 becomes 2 either way.
  EXPECT_EQ(s.FileArray(2.5), s.FileArray(2));
}
