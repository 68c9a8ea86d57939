// The file list of a folder: its names in order without regard to case, names equal that way in
// order with regard to it, whatever the letters (accented, Greek, beyond the basic plane).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <stdio.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "platform/ui/FileListBox.h"

namespace {

TEST(FileListBox, NamesComeInOrderWithoutRegardToCaseThenWithIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Both cases of a letter stand as separate files, so the folder must be on a file system that
  // tells case apart. Some names depend on how case is folded: "_" (0x5F) lies between "B" (0x42)
  // and "b" (0x62), so "a_.jpg" comes before "ab.jpg" when folding to lower case and after it when
  // folding to upper. U+1D400 and U+FFFD tell code units from code points: in UTF-16 the first
  // starts with 0xD835 and is the smaller, by code point it is the larger.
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
    // Names equal without case, such as "B.jpg" and "b.jpg", fall through to the exact comparison,
    // which puts "B" (0x42) before "b" (0x62). Since no two different names then compare equal,
    // the sorted result is unique and can be compared entry by entry.
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
  });
  QStringList listed;
  for (int i = 0; i < files.ListCount(); ++i) listed << files.List(i);
  EXPECT_EQ(listed, names);
  // Info and List must go by the same index.
  EXPECT_EQ(files.Info(0).name, names.first());
}

TEST(FileListBox, ARefreshKeepsTheDotFilesNamesItPassedListedOrNot) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // "..two dots" starts like the folder's own ".." entry but is a real file, so it has to be told
  // apart by its whole name. The names without a leading dot must stay out of DotNames, whether
  // listed (a.jpg) or not (b.txt).
  for (const char* n : {"a.jpg", ".hidden.jpg", ".x.jpg.lumora-turn-1", "..two dots", "b.txt"}) {
    QFile f(dir.path() + "/" + QString::fromUtf8(n));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << n;
  }
  // A name that is not UTF-8 comes as the system gave it.
  const QByteArray raw = QFile::encodeName(dir.path()) + "/.caf\xe9";
  // The file is made with the system call because its name cannot pass through QString: a lone
  // 0xE9 byte is not valid UTF-8 and would not survive the conversion.
  const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ::close(fd);

  // Sorting a copy makes the comparison independent of the order in which the system hands out
  // folder entries.
  auto dotNames = [](const ui::FileListBox& files) {
    std::vector<QByteArray> names = files.DotNames();
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<QByteArray> expected = {"..two dots", ".caf\xe9", ".hidden.jpg", ".x.jpg.lumora-turn-1"};
  for (bool hidden : {false, true}) {
    ui::FileListBox files;
    // Hidden is set before Refresh and may change only the listing. With it on, .hidden.jpg joins
    // a.jpg, while the dot name that merely contains ".jpg" stays out of the listing but is still
    // among the dot names.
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
  // A folder that cannot be read must empty the dot names instead of leaving those of the folder
  // read before.
  files.SetPath(dir.path() + "/no such folder/");
  files.Refresh();
  EXPECT_TRUE(files.DotNames().empty());
}



// A rename run's renames taken into the listing give exactly what reading the folder anew gives,
// whatever another program did meanwhile; only a folder that holds nothing but the listing with
// those renames is taken in, the others are left for a full reading.
struct TakeCase {
  // It becomes part of the test's name, so it may hold only letters, digits and underscores, and
  // no two cases may share one.
  const char* label;
  std::vector<std::pair<const char*, const char*>> renames;  // made by the run, in its order
  // Left empty when nothing else happens; the test checks for that before calling it.
  std::function<void(const QString& dir)> meanwhile;           // another program's change
  bool taken;
};
// GoogleTest finds this by argument type and prints the label in place of the raw bytes of the
// struct.
void PrintTo(const TakeCase& c, std::ostream* os) { *os << c.label; }
class TakeRenames : public ::testing::TestWithParam<TakeCase> {};

// Creates the file, or empties an existing one, and leaves one byte in it; false if opening or
// writing fails.
bool Touch(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}

TEST_P(TakeRenames, GiveWhatAFullReadingGives) {
  const TakeCase& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString d = dir.path() + "/";
  for (const char* n : {"a.jpg", "B.jpg", "c.JPG", "d.jpg", "notes.txt", ".h.jpg"}) ASSERT_TRUE(Touch(d + n)) << n;
  ui::FileListBox files;
  files.SetPath(d);
  files.Refresh();
  QStringList before;
  for (int i = 0; i < files.ListCount(); ++i) before << files.List(i);
  ASSERT_EQ(before, (QStringList{"a.jpg", "B.jpg", "c.JPG", "d.jpg"}));

  ui::FileListBox::Renames renames;
  for (const auto& [from, to] : c.renames) {
    // The renames happen on disk first and the list box is told of them afterwards.
    ASSERT_EQ(::rename(QFile::encodeName(d + from).constData(), QFile::encodeName(d + to).constData()), 0) << from;
    renames.emplace_back(QString::fromUtf8(from), QString::fromUtf8(to));
  }
  // Runs after the renames, so a case can act on a new name such as x1.jpg, and before the listing
  // takes them in.
  if (c.meanwhile) c.meanwhile(d);

  std::vector<ui::FileListBox::Origin> from;
  const bool taken = files.TakeRenames(renames, &from);
  EXPECT_EQ(taken, c.taken);
  // A refused listing is read in full, so the comparison with a fresh one below holds for both
  // outcomes.
  if (!taken) files.Refresh();
  ui::FileListBox fresh;
  fresh.SetPath(d);
  fresh.Refresh();
  ASSERT_EQ(files.ListCount(), fresh.ListCount());
  for (int i = 0; i < fresh.ListCount(); ++i) {
    EXPECT_EQ(files.List(i), fresh.List(i)) << i;
    EXPECT_EQ(files.Folded(i), fresh.Folded(i)) << i;
    EXPECT_EQ(files.Info(i).size, fresh.Info(i).size) << i;
    EXPECT_EQ(files.Info(i).modified, fresh.Info(i).modified) << i;
  }
  // Renames may add dot names too: after B.jpg becomes .b.jpg both sides must count two, that one
  // and .h.jpg.
  EXPECT_EQ(files.DotNames().size(), fresh.DotNames().size());
  if (!taken) return;
  // Each entry comes from where it was: under its own name, or under the name it was renamed from.
  ASSERT_EQ(from.size(), size_t(files.ListCount()));
  // Taking d.jpg to A0.jpg and a.jpg to z.jpg as example, the old listing a, B, c, d becomes A0,
  // B, c, z. The origins are then 3, 1, 2, 0, with the first and last marked as renamed.
  for (int i = 0; i < files.ListCount(); ++i) {
    const ui::FileListBox::Origin& o = from[size_t(i)];
    ASSERT_GE(o.index, 0);
    ASSERT_LT(o.index, before.size());
    QString expected = before[o.index];
    for (const auto& r : renames)
      if (r.first == expected) expected = r.second;
    EXPECT_EQ(files.List(i), expected) << i;
    EXPECT_EQ(o.renamed, files.List(i) != before[o.index]) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, TakeRenames,
    ::testing::Values(
        TakeCase{"renames_in_list_order", {{"a.jpg", "x1.jpg"}, {"c.JPG", "x2.jpg"}}, {}, true},
        TakeCase{"renames_in_another_order", {{"d.jpg", "A0.jpg"}, {"a.jpg", "z.jpg"}}, {}, true},
        TakeCase{"renamed_out_of_the_pattern", {{"a.jpg", "a.png"}, {"B.jpg", ".b.jpg"}}, {}, true},
        TakeCase{"another_kind_of_file_added", {{"a.jpg", "x1.jpg"}}, [](const QString& d) { Touch(d + "more.txt"); }, true},
        TakeCase{"a_hidden_picture_added", {{"a.jpg", "x1.jpg"}}, [](const QString& d) { Touch(d + ".more.jpg"); }, true},
        TakeCase{"a_picture_added", {{"a.jpg", "x1.jpg"}}, [](const QString& d) { Touch(d + "e.jpg"); }, false},
        TakeCase{"a_picture_added_under_a_name_renamed_away", {{"a.jpg", "x1.jpg"}},
                 [](const QString& d) { Touch(d + "a.jpg"); }, false},
        TakeCase{"a_listed_picture_removed", {{"a.jpg", "x1.jpg"}}, [](const QString& d) { QFile::remove(d + "d.jpg"); }, false},
        TakeCase{"a_renamed_picture_removed", {{"a.jpg", "x1.jpg"}}, [](const QString& d) { QFile::remove(d + "x1.jpg"); }, false},
        TakeCase{"a_picture_removed_and_another_added",
                 {{"a.jpg", "x1.jpg"}},
                 [](const QString& d) {
                   // One picture goes and one comes, so the folder still holds four and a
                   // comparison of counts alone would not notice.
                   QFile::remove(d + "d.jpg");
                   Touch(d + "e.jpg");
                 },
                 false},
        TakeCase{"a_renamed_picture_renamed_again", {{"a.jpg", "x1.jpg"}},
                 [](const QString& d) { QFile::rename(d + "x1.jpg", d + "y.jpg"); }, false},
        TakeCase{"a_picture_made_a_folder",
                 {{"a.jpg", "x1.jpg"}},
                 [](const QString& d) {
                   // The name stays the same and only the kind of entry changes, so matching names
                   // are not enough to take the renames in.
                   QFile::remove(d + "d.jpg");
                   QDir().mkdir(d + "d.jpg");
                 },
                 false},
        TakeCase{"a_picture_grown", {{"a.jpg", "x1.jpg"}},
                 [](const QString& d) {
                   // B.jpg grows from one byte to five. The renames are still taken in, but its
                   // size and time must be the new ones, as the comparison with the fresh listing
                   // demands.
                   QFile f(d + "B.jpg");
                   ASSERT_TRUE(f.open(QIODevice::Append));
                   f.write("more");
                 },
                 true}),
    [](const ::testing::TestParamInfo<TakeCase>& info) { return std::string(info.param.label); });

TEST(FileListBox, RenamesAreNotTakenIntoAListingOfAnotherFolderOrPattern) {
  QTemporaryDir one, two;
  ASSERT_TRUE(one.isValid() && two.isValid());
  ASSERT_TRUE(Touch(one.path() + "/a.jpg") && Touch(two.path() + "/a.jpg"));
  ui::FileListBox files;
  files.SetPath(one.path() + "/");
  // A path alone is not enough: there must have been a Refresh before renames can be taken in. The
  // same call succeeds right after it, with no renames and no origins asked for.
  EXPECT_FALSE(files.TakeRenames({}, nullptr)) << "nothing read yet";
  files.Refresh();
  EXPECT_TRUE(files.TakeRenames({}, nullptr));
  files.SetPath(two.path() + "/");
  EXPECT_FALSE(files.TakeRenames({}, nullptr));
  // Back at the folder that was read, only the changed pattern is left as a reason to refuse.
  files.SetPath(one.path() + "/");
  files.Pattern = "*.png";
  EXPECT_FALSE(files.TakeRenames({}, nullptr));
  files.Pattern = "*.jpg";
  EXPECT_FALSE(files.TakeRenames({{"b.jpg", "c.jpg"}}, nullptr)) << "a name that was not listed";
  // The refusals leave the earlier listing as it was, with its one entry.
  EXPECT_EQ(files.ListCount(), 1);
}

}  // namespace
