// The trash: files land where the desktop's file managers find and restore them, names never
// collide, other volumes get their own trash, and a volume without one is reported, not emptied.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

#include "Fakes.h"
#include "TmpfsMount.h"
#include "platform/os/Trash.h"

#include "JpegFixtures.h"

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

// The key=value lines of a .trashinfo record.
QMap<QString, QString> ReadInfo(const QString& path) {
  QMap<QString, QString> m;
  const QList<QByteArray> lines = ReadFile(path).split('\n');
  // A record without this header gives an empty map, so value("Path") reads as an empty string and
  // the comparisons with a real path fail instead of crashing.
  if (lines.isEmpty() || lines.first() != "[Trash Info]") return m;
  for (const QByteArray& l : lines) {
    // Only the first '=' separates, so "Path=a=b" gives the key Path and the value a=b. Lines
    // without '=' or with nothing before it are skipped. The value stays percent-encoded; the
    // tests decode it themselves.
    int eq = l.indexOf('=');
    if (eq > 0) m.insert(QString::fromUtf8(l.left(eq)), QString::fromUtf8(l.mid(eq + 1)));
  }
  return m;
}

// GoogleTest builds this fixture anew for each test, so work starts as an empty folder and
// QTemporaryDir removes it, with whatever a test left there, at the end.
class TrashTest : public ::testing::Test {
 protected:
  testing_support::Sandbox box;
  QTemporaryDir work;
  // Read from the environment at each call, so it follows the value of XDG_DATA_HOME in force at
  // that moment.
  QString HomeTrash() const { return qEnvironmentVariable("XDG_DATA_HOME") + "/Trash"; }
};

TEST_F(TrashTest, FileGoesToHomeTrashWithRestorableRecord) {
  // Names that need escaping in the record: blanks, a percent sign, non-ASCII letters.
  const QString path = work.path() + QString::fromUtf8("/Ferien 100% Öl.jpg");
  ASSERT_TRUE(WriteFile(path, "picture bytes"));
  // The record keeps whole seconds only: a deletion at 12:00:00.7 is written as 12:00:00, which
  // would lie before a start taken at 12:00:00.5. The second taken off here absorbs that.
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

  os::TrashOutcome out = os::MoveToTrash(path);

  ASSERT_EQ(out.status, os::TrashStatus::Trashed) << out.error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(path));
  const QString name = QString::fromUtf8("Ferien 100% Öl.jpg");
  // The stored file keeps its name unescaped; only the Path line inside the record is encoded.
  EXPECT_EQ(out.trashedAs, HomeTrash() + "/files/" + name);
  EXPECT_EQ(ReadFile(HomeTrash() + "/files/" + name), QByteArray("picture bytes"));
  auto info = ReadInfo(HomeTrash() + "/info/" + name + ".trashinfo");
  EXPECT_EQ(info.value("Path"), QString(os::EncodeTrashPath(QDir::cleanPath(path))));
  // Decoding with Qt's own function checks the record independently of EncodeTrashPath, which the
  // line before relies on.
  EXPECT_EQ(QUrl::fromPercentEncoding(info.value("Path").toUtf8()), QDir::cleanPath(path));
  EXPECT_FALSE(info.value("Path").contains(' '));
  // The format carries no zone, so the text is parsed as local time and compares directly with
  // currentDateTime().
  QDateTime when = QDateTime::fromString(info.value("DeletionDate"), "yyyy-MM-ddTHH:mm:ss");
  ASSERT_TRUE(when.isValid()) << info.value("DeletionDate").toStdString();
  EXPECT_GE(when, before);
  EXPECT_LE(when, QDateTime::currentDateTime().addSecs(1));
}

TEST_F(TrashTest, SameNameTwiceKeepsBothWithTheirOrigins) {
  QDir(work.path()).mkpath("a");
  QDir(work.path()).mkpath("b");
  // Equal names in two folders force a collision in the trash, while the differing contents and
  // origins show which file is which.
  const QString first = work.path() + "/a/IMG_1.jpg";
  const QString second = work.path() + "/b/IMG_1.jpg";
  ASSERT_TRUE(WriteFile(first, "first"));
  ASSERT_TRUE(WriteFile(second, "second"));

  os::TrashOutcome a = os::MoveToTrash(first);
  os::TrashOutcome b = os::MoveToTrash(second);

  ASSERT_EQ(a.status, os::TrashStatus::Trashed);
  ASSERT_EQ(b.status, os::TrashStatus::Trashed);
  EXPECT_NE(a.trashedAs, b.trashedAs);
  EXPECT_EQ(ReadFile(a.trashedAs), QByteArray("first"));
  EXPECT_EQ(ReadFile(b.trashedAs), QByteArray("second"));
  // Each record names the file's own origin, beside a stored file of the same name.
  for (const auto& [out, origin] : {std::pair{a, first}, std::pair{b, second}}) {
    // The record is looked up by the stored name, because at least one of the two files cannot be
    // stored as IMG_1.jpg.
    const QString stored = QFileInfo(out.trashedAs).fileName();
    auto info = ReadInfo(HomeTrash() + "/info/" + stored + ".trashinfo");
    EXPECT_EQ(QUrl::fromPercentEncoding(info.value("Path").toUtf8()), QDir::cleanPath(origin));
    EXPECT_TRUE(stored.endsWith(".jpg")) << stored.toStdString();
  }
}

TEST_F(TrashTest, TheLongestNamesGoToTheTrashAndKeepTheirOriginInTheRecord) {
  // 255 bytes (the most a name may have) leave no room for ".trashinfo": the stored name is
  // shortened, the record keeps the whole original path, and two such files do not collide.
  QDir(work.path()).mkpath("a");
  QDir(work.path()).mkpath("b");
  // In UTF-8 "Öl " takes 4 bytes, as Ö needs two. The loop adds 247 letters to reach 251, and
  // ".jpg" brings the name to 255 bytes but only 254 characters, so a limit counted in characters
  // would miss the case.
  QString name = QString::fromUtf8("Öl ");
  while (QFile::encodeName(name).size() < 251) name += 'x';
  name += ".jpg";
  ASSERT_EQ(QFile::encodeName(name).size(), 255);
  QStringList stored;
  for (const QString& dir : {QStringLiteral("a"), QStringLiteral("b")}) {
    const QString path = work.path() + '/' + dir + '/' + name;
    // The folder's letter is the content, so reading a stored file back tells which of the two
    // equally named files it is.
    ASSERT_TRUE(WriteFile(path, dir.toLatin1()));
    os::TrashOutcome out = os::MoveToTrash(path);
    ASSERT_EQ(out.status, os::TrashStatus::Trashed) << out.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(ReadFile(out.trashedAs), dir.toLatin1());
    const QString base = QFileInfo(out.trashedAs).fileName();
    // ".trashinfo" takes 10 bytes, which leaves at most 245 for the stored name that file and
    // record share.
    EXPECT_LE(QFile::encodeName(base + ".trashinfo").size(), 255);
    EXPECT_TRUE(base.endsWith(".jpg")) << base.toStdString();
    auto info = ReadInfo(HomeTrash() + "/info/" + base + ".trashinfo");
    EXPECT_EQ(QUrl::fromPercentEncoding(info.value("Path").toUtf8()), QDir::cleanPath(path));
    stored << base;
  }
  EXPECT_NE(stored[0], stored[1]);
  // No staged record is left in the trash.
  for (const QString& e : QDir(HomeTrash() + "/info").entryList(QDir::Files | QDir::Hidden))
    EXPECT_TRUE(e.endsWith(".trashinfo")) << e.toStdString();
}

TEST_F(TrashTest, MissingFileFailsAndLeavesNoRecord) {
  os::TrashOutcome out = os::MoveToTrash(work.path() + "/gone.jpg");
  EXPECT_EQ(out.status, os::TrashStatus::Failed);
  EXPECT_FALSE(out.error.isEmpty());
  // A record without its file would offer an item that cannot be restored.
  EXPECT_FALSE(QFileInfo::exists(HomeTrash() + "/info/gone.jpg.trashinfo"));
}

TEST_F(TrashTest, FileInUnwritableFolderFailsAndStays) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  const QString dir = work.path() + "/locked";
  QDir().mkpath(dir);
  // Written before the folder is locked, since creating a file needs write permission on its
  // folder. Moving one out needs the same, which is why mode 0555 makes the trashing fail.
  ASSERT_TRUE(WriteFile(dir + "/a.jpg", "x"));
  ::chmod(QFile::encodeName(dir).constData(), 0555);
  // The folder is unlocked again right after this call, before any expectation, so that the
  // temporary folder can be deleted.
  os::TrashOutcome out = os::MoveToTrash(dir + "/a.jpg");
  ::chmod(QFile::encodeName(dir).constData(), 0755);
  EXPECT_EQ(out.status, os::TrashStatus::Failed);
  EXPECT_TRUE(QFileInfo::exists(dir + "/a.jpg"));
  EXPECT_TRUE(QDir(HomeTrash() + "/info").entryList(QDir::Files).isEmpty());
}

TEST_F(TrashTest, OtherVolumeUsesItsOwnTrashWithRelativePath) {
  TmpfsMount vol;
  REQUIRE_TMPFS(vol);
  QDir(vol.Path()).mkpath("photos");
  const QString path = vol.Path() + "/photos/a.jpg";
  ASSERT_TRUE(WriteFile(path, "on the other volume"));

  os::TrashOutcome out = os::MoveToTrash(path);

  ASSERT_EQ(out.status, os::TrashStatus::Trashed) << out.error.toStdString();
  const QString trash = vol.Path() + "/.Trash-" + QString::number(::getuid());
  EXPECT_EQ(out.trashedAs, trash + "/files/a.jpg");
  EXPECT_EQ(ReadFile(trash + "/files/a.jpg"), QByteArray("on the other volume"));
  // The path is relative to the top of the volume, unlike the absolute one in the home trash, so
  // it still holds when the volume is mounted elsewhere.
  EXPECT_EQ(ReadInfo(trash + "/info/a.jpg.trashinfo").value("Path"), QString("photos/a.jpg"));
  struct stat st;
  ASSERT_EQ(::stat(QFile::encodeName(trash).constData(), &st), 0);
  // Only the owner may enter, so other users of the volume cannot look into the deleted files.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Nothing was copied into the home trash across volumes.
  EXPECT_FALSE(QFileInfo::exists(HomeTrash() + "/files/a.jpg"));
}

TEST_F(TrashTest, AdministratorsStickyTrashIsPreferred) {
  TmpfsMount vol;
  REQUIRE_TMPFS(vol);
  const QString admin = vol.Path() + "/.Trash";
  // The mode is set separately afterwards, because mkpath does not give the sticky bit and the
  // umask would cut the write permissions.
  QDir().mkpath(admin);
  ::chmod(QFile::encodeName(admin).constData(), 01777);
  ASSERT_TRUE(WriteFile(vol.Path() + "/b.jpg", "b"));

  os::TrashOutcome out = os::MoveToTrash(vol.Path() + "/b.jpg");

  ASSERT_EQ(out.status, os::TrashStatus::Trashed);
  // Inside the shared folder each user has a subfolder named by the plain user id, without the
  // ".Trash-" form used at the top of a volume.
  EXPECT_EQ(out.trashedAs, admin + "/" + QString::number(::getuid()) + "/files/b.jpg");
}

TEST_F(TrashTest, VolumeWithoutUsableTrashIsReportedAndFileStays) {
  TmpfsMount vol;
  REQUIRE_TMPFS(vol);
  // A shared .Trash without the sticky bit must not be used, and a plain file where the user's
  // own trash would go blocks that too.
  QDir().mkpath(vol.Path() + "/.Trash");
  ::chmod(QFile::encodeName(vol.Path() + "/.Trash").constData(), 0777);
  ASSERT_TRUE(WriteFile(vol.Path() + "/.Trash-" + QString::number(::getuid()), "not a folder"));
  ASSERT_TRUE(WriteFile(vol.Path() + "/c.jpg", "keep me"));

  os::TrashOutcome out = os::MoveToTrash(vol.Path() + "/c.jpg");

  // NoTrash is distinct from Failed, so a caller can tell a volume that offers no trash from a
  // move that went wrong.
  EXPECT_EQ(out.status, os::TrashStatus::NoTrash);
  EXPECT_EQ(ReadFile(vol.Path() + "/c.jpg"), QByteArray("keep me"));
  EXPECT_TRUE(os::TrashFolderFor(vol.Path() + "/c.jpg").isEmpty());
  EXPECT_FALSE(QFileInfo::exists(vol.Path() + "/.Trash/" + QString::number(::getuid())));
}

TEST_F(TrashTest, DeletePermanentlyRemovesOrExplains) {
  const QString path = work.path() + "/d.jpg";
  ASSERT_TRUE(WriteFile(path, "d"));
  QString error;
  EXPECT_TRUE(os::DeletePermanently(path, &error));
  EXPECT_FALSE(QFileInfo::exists(path));
  // The file is already gone, so the second call is the failing case and has to give a reason.
  EXPECT_FALSE(os::DeletePermanently(path, &error));
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace
