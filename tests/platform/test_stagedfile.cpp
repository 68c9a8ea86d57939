// The one safe replacement of a user's file: a staged hidden sibling that takes its target's
// place whole or not at all, is gone unless committed (also when an exception passes), keeps
// short names for the longest valid target names, and whose leftovers from a killed run are
// cleaned while live ones are left alone.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/os/StagedFile.h"

#include "JpegFixtures.h"

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

QByteArray Enc(const QString& p) { return QFile::encodeName(p); }

QStringList AllEntries(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A valid name of exactly `bytes` bytes ending in ".jpg", with two-byte letters in it so that
// characters and bytes differ.
QString NameOfBytes(int bytes) {
  QString name = QString::fromUtf8("Ölbild-");
  for (int i = 1; Enc(name).size() + 4 < bytes; ++i) {
    const int left = bytes - 4 - int(Enc(name).size());
    name += left >= 2 && i % 5 == 0 ? QString::fromUtf8("é") : QStringLiteral("x");
  }
  return name + QStringLiteral(".jpg");
}

void SetAge(const QString& path, int seconds) {
  struct timespec t[2];
  ::clock_gettime(CLOCK_REALTIME, &t[0]);
  t[0].tv_sec -= seconds;
  t[1] = t[0];
  ::utimensat(AT_FDCWD, Enc(path).constData(), t, AT_SYMLINK_NOFOLLOW);
}

class StagedFileTest : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  QString Path(const QString& name) const { return tmp.path() + '/' + name; }
  // Files of the given names holding content, last written seconds ago.
  void WriteAged(const QStringList& names, const char* content, int seconds) {
    for (const QString& n : names) {
      ASSERT_TRUE(WriteFile(Path(n), content)) << n.toStdString();
      SetAge(Path(n), seconds);
    }
  }
};

TEST_F(StagedFileTest, CommitReplacesTheTargetWholeWithItsModeAndLeavesNothingElse) {
  const QString target = Path("photo.jpg");
  ASSERT_TRUE(WriteFile(target, "old bytes"));
  ::chmod(Enc(target).constData(), 0640);
  {
    os::StagedFile staged(target, "save");
    ASSERT_TRUE(staged.IsOpen()) << staged.Error();
    EXPECT_EQ(QFileInfo(staged.Path()).path(), tmp.path());
    EXPECT_TRUE(QFileInfo(staged.Path()).fileName().startsWith(".photo.jpg.lumora-save-"));
    ASSERT_TRUE(staged.Write("new ", 4));
    ASSERT_TRUE(staged.Write("bytes", 5));
    EXPECT_EQ(ReadFile(target), "old bytes");  // untouched until the commit
    struct stat st;
    ::stat(Enc(target).constData(), &st);
    staged.TryOwner(st.st_uid, st.st_gid);
    ASSERT_TRUE(staged.SetMode(st.st_mode));
    ASSERT_TRUE(staged.Commit());
    EXPECT_TRUE(staged.IsCommitted());
  }
  EXPECT_EQ(ReadFile(target), "new bytes");
  struct stat st;
  ::stat(Enc(target).constData(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(AllEntries(tmp.path()), QStringList({"photo.jpg"}));
}

// The rotate loop's way: the writing to disk started on a worker, the wait and the rename at
// the commit on another thread, the folder flushed once after the batch.
TEST_F(StagedFileTest, WritebackStartedEarlyLeavesItStagedAndTheCommitPutsItWhole) {
  const QString target = Path("turned.jpg");
  ASSERT_TRUE(WriteFile(target, "old bytes"));
  os::StagedFile none;
  none.StartWriteback();  // nothing open: nothing happens
  EXPECT_FALSE(none.IsOpen());
  {
    os::StagedFile staged(target, "turn");
    ASSERT_TRUE(staged.IsOpen()) << staged.Error();
    ASSERT_TRUE(staged.Write("new ", 4));
    staged.StartWriteback();
    EXPECT_TRUE(staged.IsOpen());
    EXPECT_FALSE(staged.IsCommitted());
    EXPECT_EQ(ReadFile(target), "old bytes");
    EXPECT_EQ(ReadFile(staged.Path()), "new ");
    ASSERT_TRUE(staged.Write("bytes", 5));  // appends where it was
    ASSERT_TRUE(staged.CommitUnflushedFolder()) << staged.Error();
    EXPECT_TRUE(staged.IsCommitted());
  }
  EXPECT_EQ(ReadFile(target), "new bytes");
  EXPECT_EQ(AllEntries(tmp.path()), QStringList({"turned.jpg"}));
}

TEST_F(StagedFileTest, NotCommittedIsRemovedAlsoWhenAnExceptionPasses) {
  const QString target = Path("keep.jpg");
  ASSERT_TRUE(WriteFile(target, "original"));
  QString staging;
  try {
    os::StagedFile staged(target, "turn");
    ASSERT_TRUE(staged.Write("half a pic", 10));
    staging = staged.Path();
    ASSERT_TRUE(QFileInfo::exists(staging));
    throw std::runtime_error("the encoder failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(staging.isEmpty());
  EXPECT_EQ(ReadFile(target), "original");
  EXPECT_EQ(AllEntries(tmp.path()), QStringList({"keep.jpg"}));

  // Moved into another owner, the duty to remove goes with it.
  os::StagedFile kept;
  {
    os::StagedFile staged(target, "turn");
    staging = staged.Path();
    kept = std::move(staged);
  }
  EXPECT_TRUE(QFileInfo::exists(staging));
  kept.Discard();
  EXPECT_FALSE(QFileInfo::exists(staging));
}

TEST_F(StagedFileTest, NoReplaceCommitNeverOverwritesAndStaysStaged) {
  const QString taken = Path("taken.jpg");
  ASSERT_TRUE(WriteFile(taken, "somebody's file"));
  os::StagedFile staged(taken, "part");
  ASSERT_TRUE(staged.Write("mine", 4));
  EXPECT_FALSE(staged.CommitNoReplace());
  EXPECT_EQ(staged.Error(), EEXIST);
  EXPECT_EQ(ReadFile(taken), "somebody's file");
  // Still staged: it can take a free name instead.
  ASSERT_TRUE(staged.CommitNoReplace(Path("free.jpg")));
  EXPECT_EQ(ReadFile(Path("free.jpg")), "mine");
  EXPECT_EQ(AllEntries(tmp.path()), QStringList({"free.jpg", "taken.jpg"}));
}

TEST_F(StagedFileTest, AStagedReplacementTakesTheOldFilesModeAndReplacesItOnlyWhenCommitted) {
  struct Case {
    const char* name;
    bool exists;
    mode_t mode;  // of the old file
    bool deferFolderFlush;
  };
  const mode_t mask = ::umask(022);
  ::umask(mask);
  for (const Case c : {Case{"old.htm", true, 0640, false}, Case{"other.htm", true, 0604, true},
                       Case{"new.htm", false, 0, true}}) {
    const QString target = Path(c.name);
    if (c.exists) {
      ASSERT_TRUE(WriteFile(target, "old page"));
      ::chmod(Enc(target).constData(), c.mode);
    }
    {
      os::StagedFile staged = os::StageReplacement(target, "new page", 8);
      ASSERT_TRUE(staged.IsOpen()) << c.name << ": " << staged.Error();
      EXPECT_EQ(ReadFile(staged.Path()), "new page") << c.name;
      if (c.exists) EXPECT_EQ(ReadFile(target), "old page") << c.name << ": untouched until the commit";
      else EXPECT_FALSE(QFileInfo::exists(target)) << c.name;
      ASSERT_TRUE(c.deferFolderFlush ? staged.CommitUnflushedFolder() : staged.Commit()) << c.name;
    }
    EXPECT_EQ(ReadFile(target), "new page") << c.name;
    struct stat st;
    ASSERT_EQ(::stat(Enc(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.exists ? c.mode : (0666 & ~mask)) << c.name;
  }
  // Given up, it leaves the old file alone and nothing behind.
  { os::StagedFile staged = os::StageReplacement(Path("old.htm"), "dropped", 7); }
  EXPECT_EQ(ReadFile(Path("old.htm")), "new page");
  EXPECT_EQ(AllEntries(tmp.path()), QStringList({"new.htm", "old.htm", "other.htm"}));

  // A folder that is not there: not open, the reason kept, nothing made.
  os::StagedFile nowhere = os::StageReplacement(Path("gone/page.htm"), "x", 1);
  EXPECT_FALSE(nowhere.IsOpen());
  EXPECT_EQ(nowhere.Error(), ENOENT);
  EXPECT_FALSE(nowhere.CommitUnflushedFolder());
  EXPECT_EQ(AllEntries(tmp.path()), QStringList({"new.htm", "old.htm", "other.htm"}));
}

TEST_F(StagedFileTest, TheLongestValidNamesGetShortStagingNames) {
  for (int bytes : {200, 234, 240, 254, 255}) {
    SCOPED_TRACE(bytes);
    const QString name = NameOfBytes(bytes);
    ASSERT_EQ(Enc(name).size(), bytes);
    const QString target = Path(name);
    ASSERT_TRUE(WriteFile(target, "before"));
    os::StagedFile staged(target, "turn");
    ASSERT_TRUE(staged.IsOpen()) << std::strerror(staged.Error());
    EXPECT_LE(Enc(QFileInfo(staged.Path()).fileName()).size(), 128);
    ASSERT_TRUE(staged.Write("after", 5));
    ASSERT_TRUE(staged.Commit());
    EXPECT_EQ(ReadFile(target), "after");
    QFile::remove(target);
  }
  // Two long names that differ only at their end keep distinct short forms.
  const QString a = NameOfBytes(255), b = QString(a).replace(a.size() - 5, 1, 'y');
  EXPECT_NE(os::ShortName(a, 96), os::ShortName(b, 96));
  EXPECT_EQ(os::ShortName(QStringLiteral("short.jpg"), 96), QStringLiteral("short.jpg"));
  EXPECT_LE(Enc(os::ShortName(a, 96)).size(), 96);
}

TEST_F(StagedFileTest, LeftoversOfAKilledRunAreRemovedWhateverTheirAgeButLiveAndForeignFilesStay) {
  // A killed run: staging files nobody holds, written two minutes ago, and one just written.
  const QStringList dead = {".a.jpg.lumora-turn-k2j4", ".b.jpg.lumora-part-9zz", ".c.jpg.lumora-save-1"};
  WriteAged(dead, "dead", 120);
  ASSERT_TRUE(WriteFile(Path(".d.jpg.lumora-turn-abc"), "young"));
  // A held one of a live run, old or just begun, and the user's own files, hidden or not.
  os::StagedFile live(Path("e.jpg"), "turn");
  ASSERT_TRUE(live.Write("in progress", 11));
  SetAge(live.Path(), 600);
  os::StagedFile begun(Path("f.jpg"), "turn");
  ASSERT_TRUE(begun.IsOpen());
  const QStringList own = {"a.jpg", ".hidden", ".notes.lumora-turn", ".x.lumora-Turn-1", "lumora-turn-1"};
  WriteAged(own, "user", 600);

  EXPECT_EQ(os::RemoveStagingLeftovers(tmp.path()), 4);
  QStringList expected = own;
  expected << QFileInfo(live.Path()).fileName() << QFileInfo(begun.Path()).fileName();
  expected.sort();
  EXPECT_EQ(AllEntries(tmp.path()), expected);
  // Once its run is over, the held one goes too.
  begun.Discard();
  ASSERT_TRUE(live.Commit());
  EXPECT_EQ(ReadFile(Path("e.jpg")), "in progress");
  EXPECT_EQ(os::RemoveStagingLeftovers(tmp.path()), 0);
  EXPECT_EQ(os::RemoveStagingLeftovers(tmp.path() + "/no such folder"), 0);
}

TEST_F(StagedFileTest, AWriterRemovesOnlyItsOwnUnheldStagingFilesWhateverTheirAge) {
  // Leftovers of a killed run of this writer, just written or old: they go.
  const QStringList dead = {".a.jpg.lumora-print-k2j4", ".b.pdf.lumora-print-9zz"};
  for (const QString& n : dead) ASSERT_TRUE(WriteFile(Path(n), "dead"));
  SetAge(Path(dead[1]), 600);
  // Staging files of other writers, a live one of this writer, and files that are not staging
  // files (or not the user's): they stay.
  const QStringList kept = {".a.jpg.lumora-save-k2j4", ".a.jpg.lumora-printer-1", ".a.jpg.lumora-print-", "a.jpg",
                            "a.jpg.lumora-print-1", ".a.jpg.lumora-print-1.bak"};
  for (const QString& n : kept) ASSERT_TRUE(WriteFile(Path(n), "kept"));
  os::StagedFile live(Path("c.pdf"), "print");
  ASSERT_TRUE(live.IsOpen());
  QStringList expected = kept;
  expected << QFileInfo(live.Path()).fileName();
  ASSERT_TRUE(WriteFile(Path(".d.pdf.lumora-print-0"), "someone else's"));
  if (::chown(Enc(Path(".d.pdf.lumora-print-0")).constData(), 65534, 65534) == 0 && ::geteuid() != 65534)
    expected << ".d.pdf.lumora-print-0";
  else
    ::unlink(Enc(Path(".d.pdf.lumora-print-0")).constData());  // only root can give a file away

  EXPECT_EQ(os::RemoveStaleStaging(tmp.path(), "print"), 2);
  expected.sort();
  EXPECT_EQ(AllEntries(tmp.path()), expected);
  EXPECT_EQ(os::RemoveStaleStaging(tmp.path(), "print"), 0);
  // Once the live run is over its file is gone with it, and nothing is left to clean.
  live.Discard();
  EXPECT_EQ(os::RemoveStaleStaging(tmp.path(), "print"), 0);
  EXPECT_EQ(os::RemoveStaleStaging(tmp.path() + "/no such folder", "print"), 0);
}

TEST_F(StagedFileTest, LeftoversAmongTheNamesAListingFoundAreRemovedAndNoOtherFile) {
  // Three leftovers a listing passed (one just written), one it did not (written after it read
  // the folder, say), the user's own dot-files, and a name that has gone since the listing.
  const QStringList dead = {".a.jpg.lumora-turn-k2j4", ".b.jpg.lumora-part-9zz", ".c.jpg.lumora-save-1"};
  WriteAged(dead, "dead", 120);
  ASSERT_TRUE(WriteFile(Path(".d.jpg.lumora-turn-abc"), "young"));
  const QStringList own = {".hidden", ".notes.lumora-turn", ".x.lumora-Turn-1"};
  WriteAged(own, "user", 600);
  std::vector<QByteArray> seen = {Enc(dead[0]), Enc(dead[1]), Enc(".d.jpg.lumora-turn-abc"),
                                  Enc(".gone.jpg.lumora-turn-1")};
  for (const QString& n : own) seen.push_back(Enc(n));

  EXPECT_EQ(os::RemoveStagingLeftovers(tmp.path(), seen), 3);
  QStringList expected = own;
  expected << dead[2];
  expected.sort();
  EXPECT_EQ(AllEntries(tmp.path()), expected);
  // Nothing of the staging form among the names, or no folder: nothing is looked at.
  EXPECT_EQ(os::RemoveStagingLeftovers(tmp.path(), {Enc(".hidden")}), 0);
  EXPECT_EQ(os::RemoveStagingLeftovers(tmp.path(), {}), 0);
  EXPECT_EQ(os::RemoveStagingLeftovers(tmp.path() + "/no such folder", {Enc(dead[2])}), 0);
  EXPECT_TRUE(QFile::exists(Path(dead[2])));
  // A live run's file among the names stays, however old.
  os::StagedFile live(Path("g.jpg"), "turn");
  ASSERT_TRUE(live.IsOpen());
  SetAge(live.Path(), 600);
  EXPECT_EQ(os::RemoveStagingLeftovers(tmp.path(), {Enc(QFileInfo(live.Path()).fileName()), Enc(dead[2])}), 1);
  EXPECT_TRUE(QFile::exists(live.Path()));
}

}  // namespace
