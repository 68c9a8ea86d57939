// File names are bytes: names that are not UTF-8, that differ from another name only where that
// one holds U+FFFD, or that hold "|", a line break or a leading "-" are listed under every sort
// and every file command acts on exactly its own file, never on the one that looks alike.

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <set>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "BrowserFixture.h"
#include "JpegFiles.h"
#include "browser/FileCommands.h"
#include "browser/frmLumora.h"
#include "browser/modViews.h"
#include "platform/imaging/Codec.h"
#include "platform/os/FileName.h"
#include "platform/registry/Reg.h"
#include "platform/ui/Twips.h"
#include "shell/modGlobals.h"
#include "shell/modRegistry.h"
#include "shell/modStartup.h"

namespace {

struct OddName {
  const char* label;
  QByteArray bytes;
};

// The Latin-1 "café" of an old card and, beside it, the name with U+FFFD where that one has its
// invalid byte: a program that decodes names lossily takes one for the other.
const std::vector<OddName>& Names() {
  static const std::vector<OddName> names = {
      {"latin-1", QByteArray("caf\xe9.jpg")},
      {"replacement character", QByteArray("caf\xef\xbf\xbd.jpg")},
      {"bar", QByteArray("a|b.jpg")},
      {"line break", QByteArray("new\nline.jpg")},
      {"leading dash", QByteArray("-rf.jpg")},
      {"255 bytes", QByteArray(251, 'n') + ".jpg"},
  };
  return names;
}

QByteArray Bytes(const QString& path) { return os::PathBytes(path); }

bool WriteBytes(const QByteArray& path, const QByteArray& data) {
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, data.constData(), size_t(data.size())) == data.size();
  return ::close(fd) == 0 && ok;
}

QByteArray ReadBytes(const QByteArray& path) {
  QByteArray out;
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[65536];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, n);
  ::close(fd);
  return out;
}

bool Exists(const QByteArray& path) {
  struct stat st;
  return ::lstat(path.constData(), &st) == 0;
}

// The names in a folder, as bytes.
std::set<QByteArray> Entries(const QByteArray& folder) {
  std::set<QByteArray> out;
  DIR* d = ::opendir(folder.constData());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    const QByteArray n(e->d_name);
    if (n != "." && n != "..") out.insert(n);
  }
  ::closedir(d);
  return out;
}

void Empty(const QByteArray& folder) {
  for (const QByteArray& n : Entries(folder)) ::unlink((folder + n).constData());
}

class FileNamesTest : public browser_testing::MainWindowTest {
 protected:
  QTemporaryDir other;
  std::map<QByteArray, QByteArray> contents;

  void SetUp() override {
    MainWindowTest::SetUp();
    WindowsDirectory = s.env.Root() + "/data/Torvane Consulting/Lumora/";
  }

  QByteArray Folder() const { return Bytes(Dir()); }
  void TearDown() override {
    MainWindowTest::TearDown();
    RemoveFilesByBytes(other.path());
  }

  QByteArray Destination() const { return Bytes(other.path() + "/"); }
  QByteArray HomeTrash() const { return qgetenv("XDG_DATA_HOME") + "/Trash/"; }

  // Every name of the table, each a different picture with its own size and modified time;
  // the destination and the trash emptied.
  void WriteAll() {
    Empty(Folder());
    Empty(Destination());
    Empty(HomeTrash() + "files/");
    Empty(HomeTrash() + "info/");
    const time_t base = browser_testing::LocalTime(2024, 5, 1, 12, 0, 0);
    int i = 0;
    for (const OddName& n : Names()) {
      const QByteArray data = jpegfiles::Make(64 + 16 * i, 32 + 16 * (i % 3), i);
      ASSERT_TRUE(WriteBytes(Folder() + n.bytes, data)) << n.label;
      // Modified times run against the table's order, so the date sort is not the name sort.
      const struct timespec times[2] = {{base, 0}, {base - 3600 * i, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, (Folder() + n.bytes).constData(), times, 0), 0);
      contents[n.bytes] = data;
      ++i;
    }
  }

  int RowOf(const QByteArray& name) {
    frmLumora* f = frmLumora::Form();
    for (int r = 0; r < f->lstFiles->ListCount(); ++r)
      if (Bytes(f->lstFiles->List(r)) == name) return r;
    return -1;
  }

  void SelectOnly(const QByteArray& name) {
    frmLumora* f = frmLumora::Form();
    const int row = RowOf(name);
    ASSERT_GE(row, 0) << name.toStdString();
    for (int r = 0; r < f->lstFiles->ListCount(); ++r) f->lstFiles->SetSelected(r, false);
    f->lstFiles->SetSelected(row, true);
    modViews::UpdateSelected();
  }
};

TEST_F(FileNamesTest, EveryNameIsListedUnderEverySortAndShownWithItsOddBytesMarked) {
  WriteAll();
  frmLumora* f = Open();
  std::set<QByteArray> expected;
  for (const OddName& n : Names()) expected.insert(n.bytes);

  for (int sortBy : {0, 1, 2}) {
    for (int order : {0, 1}) {
      SetRegistry("General", "Sort By", sortBy);
      SetRegistry("General", "Sort Order", order);
      modViews::RefreshDirectory(true, false);
      const QStringList listed = Listed();
      std::set<QByteArray> got;
      for (const QString& t : listed) got.insert(Bytes(t));
      EXPECT_EQ(got, expected) << "sort " << sortBy << " order " << order;
      EXPECT_EQ(listed.size(), int(Names().size()));
      // Size and date keep their order whatever the names hold ("|" included).
      if (sortBy != 0) {
        std::vector<qint64> keys;
        for (const QString& t : listed) {
          struct stat st;
          ASSERT_EQ(::stat((Folder() + Bytes(t)).constData(), &st), 0);
          keys.push_back(sortBy == 1 ? qint64(st.st_size) : qint64(st.st_mtime));
        }
        if (order == 1) std::reverse(keys.begin(), keys.end());
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << "sort " << sortBy << " order " << order;
      }
    }
  }
  // The list shows the byte that is not text as such, and a line break as a mark, on one line.
  for (const OddName& n : Names()) ASSERT_GE(RowOf(n.bytes), 0) << n.label;
  EXPECT_EQ(f->lstFiles->item(RowOf("caf\xe9.jpg"))->text(), "caf\\xE9.jpg");
  EXPECT_EQ(f->lstFiles->item(RowOf("new\nline.jpg"))->text(), "new\\x0Aline.jpg");
  EXPECT_EQ(f->lstFiles->item(RowOf("caf\xef\xbf\xbd.jpg"))->text(), QString::fromUtf8("caf\xef\xbf\xbd.jpg"));
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

// Each command on each name, one at a time: exactly that file changes, every other stays byte
// for byte, and nothing else appears.
TEST_F(FileNamesTest, EveryCommandActsOnExactlyItsOwnFile) {
  struct Command {
    const char* verb;
    void (frmLumora::*click)();
  };
  // The 255-byte name runs through every command too: the staging, temporary and trash names
  // they write beside it must still fit within a name's 255 bytes.
  const Command commands[] = {
      {"Delete", &frmLumora::mnuDelete_Click},
      {"Move", &frmLumora::mnuMove_Click},
      {"Copy", &frmLumora::mnuCopy_Click},
      {"Rotate Right", &frmLumora::mnuRotateRight_Click},
  };
  int runs = 0;
  for (const Command& c : commands) {
    for (const OddName& n : Names()) {
      SCOPED_TRACE(std::string(c.verb) + " on " + n.label);
      WriteAll();
      frmLumora* f = Open();
      ASSERT_NO_FATAL_FAILURE(SelectOnly(n.bytes));
      s.ui.messages.clear();
      s.ui.folders = {other.path()};
      (f->*c.click)();
      ++runs;
      EXPECT_EQ(StatusText(), QString(c.verb) + " complete  ");
      const QString verb = c.verb;

      std::set<QByteArray> here, there;
      for (const OddName& m : Names()) {
        const QByteArray now = ReadBytes(Folder() + m.bytes);
        if (m.bytes != n.bytes) {
          EXPECT_EQ(now, contents[m.bytes]) << "touched " << m.label;
          here.insert(m.bytes);
        } else if (verb == "Rotate Right") {
          EXPECT_EQ(now, imaging::LosslessTransform(contents[m.bytes], imaging::kTransformRotate90));
          here.insert(m.bytes);
        } else if (verb == "Copy") {
          EXPECT_EQ(now, contents[m.bytes]);
          here.insert(m.bytes);
        } else {
          EXPECT_FALSE(Exists(Folder() + m.bytes));
        }
      }
      EXPECT_EQ(Entries(Folder()), here) << "files appeared or went";
      if (verb == "Move" || verb == "Copy") {
        there.insert(n.bytes);
        EXPECT_EQ(ReadBytes(Destination() + n.bytes), contents[n.bytes]);
        EXPECT_EQ(Entries(Destination()), there);
      }
      if (verb == "Delete") {
        // The file keeps its own name in the trash where that leaves room for the record's
        // ".trashinfo"; a longer name is cut short there, still ending in its own suffix.
        const std::set<QByteArray> trashed = Entries(HomeTrash() + "files/");
        ASSERT_EQ(trashed.size(), 1u);
        const QByteArray as = *trashed.begin();
        if (n.bytes.size() + 10 <= 255) {
          EXPECT_EQ(as, n.bytes);
        } else {
          EXPECT_LE(as.size() + 10, 255);
          EXPECT_TRUE(as.endsWith(".jpg")) << as.toStdString();
          EXPECT_TRUE(n.bytes.startsWith(as.left(100))) << as.toStdString();
        }
        EXPECT_EQ(ReadBytes(HomeTrash() + "files/" + as), contents[n.bytes]);
        EXPECT_EQ(Entries(HomeTrash() + "info/"), std::set<QByteArray>({as + ".trashinfo"}));
        // The record names the file's own bytes, so the trash restores it under its own name.
        const QByteArray record = ReadBytes(HomeTrash() + "info/" + as + ".trashinfo");
        EXPECT_TRUE(record.contains("\nPath=" + (Folder() + n.bytes).toPercentEncoding("/") + "\n"))
            << record.toStdString();
      }
      EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
      CloseMain();
    }
  }
  EXPECT_EQ(runs, 24);  // every pair of the table ran
}

// The wallpaper is made from the selected file itself, not from the one that looks alike.
TEST_F(FileNamesTest, WallpaperIsMadeFromTheSelectedFileItself) {
  ASSERT_TRUE(WriteBytes(Folder() + "caf\xe9.jpg", jpegfiles::Make(320, 208, 1)));
  ASSERT_TRUE(WriteBytes(Folder() + "caf\xef\xbf\xbd.jpg", jpegfiles::Make(208, 320, 2)));
  frmLumora* f = Open();
  ASSERT_NO_FATAL_FAILURE(SelectOnly("caf\xe9.jpg"));
  SetRegistry("Wallpaper", "Percent of Screen", 50);
  qputenv("XDG_CURRENT_DESKTOP", "GNOME");
  f->mnuWallpaper_Click();
  qunsetenv("XDG_CURRENT_DESKTOP");
  QImage written(WindowsDirectory + "Lumora.bmp", "BMP");
  EXPECT_EQ(written.size(), fileCommands::WallpaperSize(320, 208, 50, float(ui::ScreenWidthTwips()),
                                                        float(ui::ScreenHeightTwips()), float(ui::TwipsPerPixelX()),
                                                        float(ui::TwipsPerPixelY())));
  EXPECT_EQ(StatusText(), "Wallpaper complete  ");
}

// The command line, "Last File" and the favorites keep the exact bytes through the store, and
// start-up selects that very file.
TEST_F(FileNamesTest, TheCommandLineAndTheStoreKeepTheExactName) {
  ASSERT_TRUE(WriteBytes(Folder() + "caf\xef\xbf\xbd.jpg", jpegfiles::Make(64, 32, 1)));
  ASSERT_TRUE(WriteBytes(Folder() + "caf\xe9.jpg", jpegfiles::Make(80, 48, 2)));
  ASSERT_TRUE(WriteBytes(Folder() + "a.jpg", jpegfiles::Make(96, 48, 3)));
  modStartup::Main(modStartup::JoinArguments({os::PathText(Folder() + "caf\xe9.jpg")}));
  frmLumora* f = frmLumora::Loaded();
  ASSERT_TRUE(f);
  ASSERT_EQ(f->lstFiles->SelCount(), 1);
  EXPECT_EQ(Bytes(f->lstFiles->List(f->lstFiles->ListIndex())), QByteArray("caf\xe9.jpg"));
  EXPECT_EQ(f->windowTitle(), "Lumora - " + os::ShownName(Dir()));
  CloseMain();

  SetRegistry("Favorite Directories", os::PathText(Folder() + "\xff/"), os::PathText(Folder() + "\xff/"));
  registry::CloseAll();  // read back from the file, not from an open connection
  EXPECT_EQ(Bytes(modRegistry::GetString("Main", "Last File", "")), QByteArray("caf\xe9.jpg"));
  EXPECT_EQ(Bytes(modRegistry::GetString("Main", "Directory", "")), Folder());
  registry::Reg& r = registry::SettingsObject();
  r.hkey = registry::HiveUser;
  r.keypath = modRegistry::SectionPath("Favorite Directories");
  const QStringList favorites = r.enumvalues();
  ASSERT_EQ(favorites.size(), 1);
  EXPECT_EQ(Bytes(favorites[0]), Folder() + "\xff/");

  // A folder named on the command line without its closing "/" is that folder.
  ASSERT_EQ(::mkdir((Folder() + "caf\xe9").constData(), 0700), 0);
  modStartup::TakeCommandLine(os::PathText(Folder() + "caf\xe9"));
  EXPECT_EQ(Bytes(modRegistry::GetString("Main", "Directory", "")), Folder() + "caf\xe9/");
}

}  // namespace
