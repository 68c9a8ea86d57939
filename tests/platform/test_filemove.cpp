// Move and copy of the user's files: nothing is overwritten without asking, a conflict's answer
// is followed exactly, a move across volumes removes the source only after the copy is whole,
// and a full disk leaves neither a partial file nor a lost one.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <utime.h>

#include "TmpfsMount.h"
#include "platform/os/FileTransfer.h"

namespace {

// Creates or overwrites a file with the given bytes, mode and time. The mode is set by chmod
// because the one given at creation is cut by the umask. A failed ASSERT here ends only this
// helper, and the calling test runs on.
void WriteFile(const QString& path, const QByteArray& data, int mode = 0644, time_t mtime = 1000000000) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(data);
  // Closing writes out the buffered bytes. It has to come before the time is set, since a later
  // write would move the modification time to now.
  f.close();
  ::chmod(QFile::encodeName(path).constData(), mode);
  struct utimbuf t{mtime, mtime};
  ::utime(QFile::encodeName(path).constData(), &t);
}

// A file that cannot be opened reads as "<missing>", which keeps it apart from an empty file and
// lets callers compare contents without first asking whether the file exists.
QByteArray ReadFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
  return f.readAll();
}

// The struct starts zeroed, so a missing file yields mode 0 and time 0, which match none of the
// values expected below.
struct stat StatOf(const QString& path) {
  struct stat st{};
  ::stat(QFile::encodeName(path).constData(), &st);
  return st;
}

// Every entry of a folder, hidden ones included.
QStringList AllEntries(const QString& dir) {
  // Being this inclusive is what lets the tests find a leftover temporary file: they compare the
  // whole folder with the exact names that should be there.
  return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Both the length and the filling letter depend on the number, so a mixed-up or cut file shows.
// For 1 it is "file number 1" followed by 1001 times "b", 1014 bytes in all.
QByteArray Content(int i) { return QByteArray("file number ") + QByteArray::number(i) + QByteArray(1000 + i, char('a' + i % 26)); }

// The parameter is true for a move and false for a copy; each test below runs once for either.
class FileMoveTest : public ::testing::TestWithParam<bool> {
 protected:
  // Also called directly by the conflict test to build the folders again between its cases. Each
  // file gets its own time, 1000000001 for p1 up to 1000000003 for p3, so that times taken from
  // the wrong file would show.
  void SetUp() override {
    src = tmp.path() + "/src/";
    dst = tmp.path() + "/dst/";
    QDir().mkpath(src);
    QDir().mkpath(dst);
    for (int i = 1; i <= 3; ++i) WriteFile(src + QString("p%1.jpg").arg(i), Content(i), 0640, 1000000000 + i);
  }
  QStringList Sources() const { return {src + "p1.jpg", src + "p2.jpg", src + "p3.jpg"}; }
  QTemporaryDir tmp;
  QString src, dst;
};

TEST_P(FileMoveTest, FilesArriveWholeWithModeAndTime) {
  const bool move = GetParam();
  int asked = 0;
  // No target exists yet, so there is nothing to ask. Should the question come all the same,
  // Cancel would stop the run and the checks on the result would fail as well.
  os::TransferResult r = os::TransferFiles(Sources(), dst, move, [&](const QString&, const QString&) {
    ++asked;
    return os::ConflictChoice::Cancel;
  });
  EXPECT_TRUE(r.Complete());
  EXPECT_EQ(r.done, Sources());
  EXPECT_EQ(asked, 0);
  for (int i = 1; i <= 3; ++i) {
    const QString name = QString("p%1.jpg").arg(i);
    EXPECT_EQ(ReadFile(dst + name), Content(i));
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
    EXPECT_EQ(StatOf(dst + name).st_mode & 07777, 0640u);
    EXPECT_EQ(StatOf(dst + name).st_mtime, 1000000000 + i);
    EXPECT_EQ(QFileInfo::exists(src + name), !move);
  }
  EXPECT_EQ(AllEntries(dst), QStringList({"p1.jpg", "p2.jpg", "p3.jpg"}));
}

struct ConflictCase {
  os::ConflictChoice choice;
  bool targetGetsSource;   // p2 at the destination holds the source's bytes afterwards
  bool laterFilesDone;     // p3 was transferred
};

TEST_P(FileMoveTest, ConflictAnswersAreFollowed) {
  const bool move = GetParam();
  const ConflictCase cases[] = {
      {os::ConflictChoice::Replace, true, true},
      {os::ConflictChoice::Skip, false, true},
      {os::ConflictChoice::Cancel, false, false},
  };
  for (const ConflictCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.choice));
    // The case before has moved or replaced files, so both folders are removed and filled afresh;
    // otherwise the next case would meet conflicts on other names too.
    QDir(dst).removeRecursively();
    QDir(src).removeRecursively();
    SetUp();
    // Only the middle file conflicts. This shows that p1, handled before the question, arrives
    // whatever the answer, and that p3 depends on it.
    WriteFile(dst + "p2.jpg", "already there", 0600, 5);
    QStringList askedAbout;
    os::TransferResult r = os::TransferFiles(Sources(), dst, move, [&](const QString& s, const QString& t) {
      askedAbout << s << t;
      return c.choice;
    });
    // One question for the whole run, with the source given first and the target second.
    EXPECT_EQ(askedAbout, QStringList({src + "p2.jpg", dst + "p2.jpg"}));
    EXPECT_EQ(ReadFile(dst + "p1.jpg"), Content(1));
    EXPECT_EQ(ReadFile(dst + "p2.jpg"), c.targetGetsSource ? Content(2) : QByteArray("already there"));
    // A source that was not taken is still where it was.
    EXPECT_EQ(QFileInfo::exists(src + "p2.jpg"), !move || !c.targetGetsSource);
    if (!c.targetGetsSource) {
      EXPECT_EQ(ReadFile(src + "p2.jpg"), Content(2));
    }
    EXPECT_EQ(QFileInfo::exists(dst + "p3.jpg"), c.laterFilesDone);
    // A moved p3 reads as "<missing>" at its source and so differs from its content. It is still
    // there after a copy, or after Cancel ended the run before reaching it.
    EXPECT_EQ(ReadFile(src + "p3.jpg") == Content(3), !move || !c.laterFilesDone);
    EXPECT_EQ(r.cancelled, c.choice == os::ConflictChoice::Cancel);
    EXPECT_EQ(r.skipped, c.choice == os::ConflictChoice::Skip ? QStringList{src + "p2.jpg"} : QStringList{});
    // A run with a skipped or cancelled file must not count as complete, even though nothing
    // failed.
    EXPECT_FALSE(r.Complete() && c.choice != os::ConflictChoice::Replace);
    // No temporary file is left at the destination whatever the answer.
    for (const QString& e : AllEntries(dst)) EXPECT_FALSE(e.startsWith('.')) << e.toStdString();
  }
}

TEST_P(FileMoveTest, FailuresAreNamedAndTheRestGoesOn) {
  const bool move = GetParam();
  QFile::remove(src + "p2.jpg");
  // The callback may be empty here because no target exists and no question arises. The missing p2
  // is reported as a failure and p3 is still transferred after it.
  os::TransferResult r = os::TransferFiles(Sources(), dst, move, {});
  EXPECT_EQ(r.done, QStringList({src + "p1.jpg", src + "p3.jpg"}));
  ASSERT_EQ(r.failed.size(), 1);
  EXPECT_EQ(r.failed[0].source, src + "p2.jpg");
  EXPECT_FALSE(r.failed[0].error.isEmpty());
  EXPECT_FALSE(r.Complete());
}

TEST_P(FileMoveTest, IntoItsOwnFolderChangesNothing) {
  const bool move = GetParam();
  bool asked = false;
  os::TransferResult r = os::TransferFiles({src + "p1.jpg"}, src, move, [&](const QString&, const QString&) {
    asked = true;
    // Source and target are the same file, so a replacement could destroy it. The transfer has to
    // report a failure without asking, even though the answer would have been Replace.
    return os::ConflictChoice::Replace;
  });
  EXPECT_FALSE(asked);
  ASSERT_EQ(r.failed.size(), 1);
  EXPECT_EQ(ReadFile(src + "p1.jpg"), Content(1));
  EXPECT_EQ(AllEntries(src), QStringList({"p1.jpg", "p2.jpg", "p3.jpg"}));
}

TEST_P(FileMoveTest, TheLongestNamesArriveWhole) {
  // 255 bytes, the most a name may have: the hidden temporary name must still fit.
  const bool move = GetParam();
  // The limit counts bytes, not characters: "Ö" takes two in UTF-8, so this start is 4 bytes long.
  // The loop adds 247 times "x" to reach 251, and ".jpg" makes 255 bytes in 254 characters.
  QString name = QString::fromUtf8("Öl ");
  while (QFile::encodeName(name).size() < 251) name += 'x';
  name += ".jpg";
  ASSERT_EQ(QFile::encodeName(name).size(), 255);
  WriteFile(src + name, Content(7), 0640, 1000000007);
  os::TransferResult r = os::TransferFiles({src + name}, dst, move, {});
  EXPECT_TRUE(r.Complete()) << (r.failed.isEmpty() ? "" : r.failed[0].error.toStdString());
  EXPECT_EQ(ReadFile(dst + name), Content(7));
  EXPECT_EQ(QFileInfo::exists(src + name), !move);
  EXPECT_EQ(AllEntries(dst), QStringList({name}));
}

TEST(FileMoveAcrossVolumes, TheLongestNamesArriveWhole) {
  TmpfsMount vol;
  REQUIRE_TMPFS(vol);
  QTemporaryDir tmp;
  QString name;
  while (QFile::encodeName(name).size() < 251) name += 'y';
  name += ".jpg";
  WriteFile(tmp.path() + '/' + name, "across");
  // A rename cannot cross file systems, so the bytes have to be copied, under a temporary name
  // that must fit the limit too. The target folder is given without a closing slash here, unlike
  // in the tests above, and both forms must work.
  os::TransferResult r = os::TransferFiles({tmp.path() + '/' + name}, vol.Path(), true, {});
  EXPECT_TRUE(r.Complete()) << (r.failed.isEmpty() ? "" : r.failed[0].error.toStdString());
  EXPECT_EQ(ReadFile(vol.Path() + '/' + name), QByteArray("across"));
  EXPECT_FALSE(QFileInfo::exists(tmp.path() + '/' + name));
  EXPECT_EQ(AllEntries(vol.Path()), QStringList({name}));
}

INSTANTIATE_TEST_SUITE_P(MoveAndCopy, FileMoveTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Move" : "Copy"; });

TEST(FileMoveAcrossVolumes, MoveCopiesThenRemovesSource) {
  TmpfsMount vol;
  REQUIRE_TMPFS(vol);
  QTemporaryDir tmp;
  const QString a = tmp.path() + "/a.jpg", b = tmp.path() + "/b.jpg";
  WriteFile(a, QByteArray(300000, 'x'), 0600, 1234567890);
  WriteFile(b, "small", 0644, 1234567891);
  // An older b.jpg waits at the target, so one run covers both a free name and a replaced one.
  WriteFile(vol.Path() + "/b.jpg", "old b", 0644, 7);

  os::TransferResult r = os::TransferFiles({a, b}, vol.Path(), true,
                                           [](const QString&, const QString&) { return os::ConflictChoice::Replace; });

  EXPECT_TRUE(r.Complete());
  EXPECT_FALSE(QFileInfo::exists(a));
  EXPECT_FALSE(QFileInfo::exists(b));
  EXPECT_EQ(ReadFile(vol.Path() + "/a.jpg"), QByteArray(300000, 'x'));
  EXPECT_EQ(ReadFile(vol.Path() + "/b.jpg"), QByteArray("small"));
  // Across volumes the target is a new file, so mode and time do not come along by themselves and
  // have to be set on the copy.
  EXPECT_EQ(StatOf(vol.Path() + "/a.jpg").st_mode & 07777, 0600u);
  EXPECT_EQ(StatOf(vol.Path() + "/a.jpg").st_mtime, 1234567890);
  EXPECT_EQ(AllEntries(vol.Path()), QStringList({"a.jpg", "b.jpg"}));
}

TEST(FileMoveAcrossVolumes, FullDiskLeavesSourceAndNoPartialFile) {
  // 64k is 65536 bytes: the 400000 bytes of big.jpg cannot fit, while the four of small.jpg can
  // once the space of the broken-off copy has been given back.
  TmpfsMount vol(QStringLiteral("size=64k"));
  REQUIRE_TMPFS(vol);
  QTemporaryDir tmp;
  const QString big = tmp.path() + "/big.jpg", small = tmp.path() + "/small.jpg";
  QByteArray bigData(400000, 'b');
  WriteFile(big, bigData);
  WriteFile(small, "fits");

  for (bool move : {true, false}) {
    SCOPED_TRACE(move);
    // The round before left small.jpg on the volume. Removing it avoids a conflict, for which this
    // run has no callback to ask.
    QFile::remove(vol.Path() + "/small.jpg");
    os::TransferResult r = os::TransferFiles({big, small}, vol.Path(), move, {});
    // Fatal on purpose, because the next lines read the first failure and there must be one.
    ASSERT_EQ(r.failed.size(), 1);
    EXPECT_EQ(r.failed[0].source, big);
    EXPECT_FALSE(r.failed[0].error.isEmpty());
    EXPECT_EQ(ReadFile(big), bigData);
    EXPECT_FALSE(QFileInfo::exists(vol.Path() + "/big.jpg"));
    EXPECT_EQ(ReadFile(vol.Path() + "/small.jpg"), QByteArray("fits"));
    EXPECT_EQ(AllEntries(vol.Path()), QStringList({"small.jpg"}));
    if (move) {
      EXPECT_FALSE(QFileInfo::exists(small));
      // The move took the source away, and the copy round that follows needs it again.
      WriteFile(small, "fits");
    }
  }
}

TEST(RenameNoReplace, RefusesAnExistingName) {
  QTemporaryDir tmp;
  WriteFile(tmp.path() + "/a", "a");
  WriteFile(tmp.path() + "/b", "b");
  int err = 0;
  EXPECT_FALSE(os::RenameNoReplace(tmp.path() + "/a", tmp.path() + "/b", &err));
  // The caller can tell a taken name from other failures by this code.
  EXPECT_EQ(err, EEXIST);
  EXPECT_EQ(ReadFile(tmp.path() + "/b"), QByteArray("b"));
  EXPECT_TRUE(os::RenameNoReplace(tmp.path() + "/a", tmp.path() + "/c", &err));
  EXPECT_EQ(ReadFile(tmp.path() + "/c"), QByteArray("a"));
  EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/a"));
}

// Renames in a folder opened once, by plain names.
class FolderTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running without its folder.
  void SetUp() override {
    dir = tmp.path() + "/album/";
    ASSERT_TRUE(QDir().mkpath(dir));
  }
  // Each file holds its own first name, so after any number of renames its content still tells
  // which file it was.
  void Write(const QString& name) { WriteFile(dir + name, name.toUtf8()); }
  QTemporaryDir tmp;
  QString dir;
};

TEST_F(FolderTest, ASwapNeedsAThirdNameAndAChainRunsFromItsFreeEnd) {
  for (const char* n : {"a", "b", "c"}) Write(n);
  const os::Folder folder(dir);
  ASSERT_TRUE(folder.IsOpen());
  int err = 0;
  // Straight into each other's names, neither file is replaced.
  EXPECT_FALSE(folder.RenameNoReplace("a", "b", &err));
  EXPECT_EQ(err, EEXIST);
  EXPECT_FALSE(folder.RenameNoReplace("b", "a", &err));
  EXPECT_EQ(AllEntries(dir), QStringList({"a", "b", "c"}));
  EXPECT_EQ(ReadFile(dir + "b"), QByteArray("b"));
  // Through a free name the two swap.
  EXPECT_TRUE(folder.RenameNoReplace("a", "t", &err));
  // Works only because the step before freed "a"; putting the first file aside under "t" is what
  // breaks the circle.
  EXPECT_TRUE(folder.RenameNoReplace("b", "a", &err));
  EXPECT_TRUE(folder.RenameNoReplace("t", "b", &err));
  EXPECT_EQ(ReadFile(dir + "a"), QByteArray("b"));
  EXPECT_EQ(ReadFile(dir + "b"), QByteArray("a"));
  // A chain c -> d, a -> c, b -> a: each step frees the name the next one takes.
  EXPECT_TRUE(folder.RenameNoReplace("c", "d", &err));
  EXPECT_TRUE(folder.RenameNoReplace("a", "c", &err));
  EXPECT_TRUE(folder.RenameNoReplace("b", "a", &err));
  EXPECT_EQ(AllEntries(dir), QStringList({"a", "c", "d"}));
  // After the swap "a" holds b's bytes and "b" holds a's. The chain then carries c's bytes to "d",
  // b's to "c" and a's back to "a", so each file can be followed by its content.
  EXPECT_EQ(ReadFile(dir + "a"), QByteArray("a"));
  EXPECT_EQ(ReadFile(dir + "c"), QByteArray("b"));
  EXPECT_EQ(ReadFile(dir + "d"), QByteArray("c"));
}

TEST_F(FolderTest, AFolderReplacedUnderTheRunIsNotFollowed) {
  for (const char* n : {"a", "b"}) Write(n);
  const os::Folder folder(dir);
  int err = 0;
  // Done before the folders change places, so the run is already under way when its path begins to
  // lead elsewhere.
  ASSERT_TRUE(folder.RenameNoReplace("a", "n1", &err));
  // The folder is moved away and another one of the same name, holding a file named like the
  // next one, takes its place.
  const QString moved = tmp.path() + "/moved/";
  ASSERT_EQ(::rename(QFile::encodeName(dir).constData(), QFile::encodeName(moved).constData()), 0);
  ASSERT_TRUE(QDir().mkpath(dir));
  // This file gets mode 0644 from the helper while the one in the moved folder is set to 0444, so
  // the mode read below tells which of the two was reached.
  WriteFile(dir + "b", "impostor");
  ::chmod(QFile::encodeName(moved + "b").constData(), 0444);
  struct stat st;
  ASSERT_TRUE(folder.Stat("b", &st));
  EXPECT_EQ(st.st_mode & 0777, 0444u) << "the status is the opened folder's file's";
  EXPECT_TRUE(folder.Chmod("b", 0644));
  // The file in the moved folder must be renamed, since the object holds on to the folder it
  // opened and does not look its path up again. The impostor stays under its name with its
  // content.
  EXPECT_TRUE(folder.RenameNoReplace("b", "n2", &err));
  folder.SyncInBackground();
  EXPECT_EQ(AllEntries(moved), QStringList({"n1", "n2"}));
  EXPECT_EQ(ReadFile(moved + "n2"), QByteArray("b"));
  EXPECT_EQ(AllEntries(dir), QStringList({"b"}));
  EXPECT_EQ(ReadFile(dir + "b"), QByteArray("impostor"));
  EXPECT_EQ(QFileInfo(dir + "b").permissions() & QFileDevice::WriteOwner, QFileDevice::WriteOwner);
}

TEST_F(FolderTest, OnlyPlainNamesAreAccepted) {
  Write("a");
  ASSERT_TRUE(QDir().mkpath(dir + "sub"));
  const os::Folder folder(dir);
  // The empty name, the two special entries, a path down, a path up and an absolute path. Each is
  // tried as the new name and as the old one, since either could reach outside the opened folder.
  for (const char* bad : {"", ".", "..", "sub/a", "../a", "/a"}) {
    SCOPED_TRACE(bad);
    int err = 0;
    EXPECT_FALSE(folder.RenameNoReplace("a", bad, &err));
    EXPECT_EQ(err, EINVAL);
    EXPECT_FALSE(folder.RenameNoReplace(bad, "z", &err));
    EXPECT_EQ(err, EINVAL);
    struct stat st;
    // Cleared first, so that the EINVAL checked below can come only from this Stat and not from an
    // earlier call.
    errno = 0;
    EXPECT_FALSE(folder.Stat(bad, &st));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_FALSE(folder.Chmod(bad, 0600));
  }
  // The folder, the one inside it and the one around it are all checked, as "sub/a" would have put
  // the file in the second and "../a" in the third.
  EXPECT_EQ(AllEntries(dir), QStringList({"a", "sub"}));
  EXPECT_TRUE(AllEntries(dir + "sub").isEmpty());
  EXPECT_EQ(AllEntries(tmp.path()), QStringList({"album"}));
}

TEST_F(FolderTest, AFolderThatCannotBeOpenedFailsEveryCallWithItsReason) {
  const os::Folder folder(tmp.path() + "/none/");
  EXPECT_FALSE(folder.IsOpen());
  // The reason opening failed is kept in the object, and a later rename reports the same code
  // instead of one of its own.
  EXPECT_EQ(folder.Error(), ENOENT);
  int err = 0;
  EXPECT_FALSE(folder.RenameNoReplace("a", "b", &err));
  EXPECT_EQ(err, ENOENT);
  struct stat st;
  EXPECT_FALSE(folder.Stat("a", &st));
  folder.SyncInBackground();  // nothing to flush, and no failure
}

}  // namespace
