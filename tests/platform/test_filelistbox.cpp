// The file list of a folder: its names in order without regard to case, names equal that way in
// order with regard to it, whatever the letters (accented, Greek, beyond the basic plane).
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "platform/ui/FileListBox.h"

namespace {

TEST(FileListBox, NamesComeInOrderWithoutRegardToCaseThenWithIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QStringList names = {
      "b.jpg",    "B.jpg",     "a.jpg",     "A.JPG",      "ab.jpg",      "aB.jpg",     "Ab.jpg",
      "a_.jpg",   "a-.jpg",    "a[.jpg",    "Z.jpg",      "z1.jpg",      "é.jpg",      "É.jpg",
      "e.jpg",    "f.jpg",     "ß.jpg",     "ss.jpg",     "ẞ.jpg",       "σ.jpg",      "Σ.jpg",
      "ς.jpg",    "ǅ.jpg",     "ǆ.jpg",     "Ǆ.jpg",      "ﬀ.jpg",       "ÿ.jpg",      "Ÿ.jpg",
      "K.jpg",    "k.jpg",     "\u212A.jpg", "i.jpg",     "I.jpg",       "İ.jpg",      "ı.jpg",
      QString::fromUcs4(U"\U00010400.jpg"), QString::fromUcs4(U"\U00010428.jpg"),
      QString::fromUcs4(U"\U0001D400.jpg"), QString::fromUcs4(U"\uFFFD.jpg"), "~.jpg", "0.jpg", "10.jpg", "9.jpg"};
  for (const QString& n : names) {
    QFile f(dir.path() + "/" + n);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << n.toStdString();
  }
  ui::FileListBox files;
  files.SetPath(dir.path() + "/");
  files.Refresh();
  // The order of comparing the names themselves at every step.
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
  });
  QStringList listed;
  for (int i = 0; i < files.ListCount(); ++i) listed << files.List(i);
  EXPECT_EQ(listed, names);
  EXPECT_EQ(files.Info(0).name, names.first());
}

TEST(FileListBox, ARefreshKeepsTheDotFilesNamesItPassedListedOrNot) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* n : {"a.jpg", ".hidden.jpg", ".x.jpg.lumora-turn-1", "..two dots", "b.txt"}) {
    QFile f(dir.path() + "/" + QString::fromUtf8(n));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << n;
  }
  // A name that is not UTF-8 comes as the system gave it.
  const QByteArray raw = QFile::encodeName(dir.path()) + "/.caf\xe9";
  const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ::close(fd);

  auto dotNames = [](const ui::FileListBox& files) {
    std::vector<QByteArray> names = files.DotNames();
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<QByteArray> expected = {"..two dots", ".caf\xe9", ".hidden.jpg", ".x.jpg.lumora-turn-1"};
  for (bool hidden : {false, true}) {
    ui::FileListBox files;
    files.Hidden = hidden;
    files.SetPath(dir.path() + "/");
    files.Refresh();
    EXPECT_EQ(dotNames(files), expected) << "hidden " << hidden;
    QStringList listed;
    for (int i = 0; i < files.ListCount(); ++i) listed << files.List(i);
    EXPECT_EQ(listed, hidden ? (QStringList{".hidden.jpg", "a.jpg"}) : QStringList{"a.jpg"});
  }
  // Each reading starts afresh.
  ui::FileListBox files;
  files.SetPath(dir.path() + "/");
  files.Refresh();
  ASSERT_TRUE(QFile::remove(dir.path() + "/.hidden.jpg"));
  files.Refresh();
  EXPECT_EQ(dotNames(files), (std::vector<QByteArray>{"..two dots", ".caf\xe9", ".x.jpg.lumora-turn-1"}));
  files.SetPath(dir.path() + "/no such folder/");
  files.Refresh();
  EXPECT_TRUE(files.DotNames().empty());
}

}  // namespace
