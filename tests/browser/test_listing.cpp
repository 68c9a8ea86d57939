// The directory listing: which files are listed, the three sort orders in both directions, the
// selection and the current entry kept across a refresh, and the selection array.
#include <QDir>
#include <QFile>
#include <cctype>
#include <functional>
#include <string>

#include "BrowserFixture.h"
#include "browser/modViewsListed.h"
#include "platform/imaging/ImageView.h"
#include "platform/os/FileName.h"

using namespace browser_testing;

namespace {

TEST(SortKeys, SizeAndDateKeysHaveFixedWidthDigits) {
  EXPECT_EQ(modViews::SizeKey(512, "a.jpg"), "000000000000512|a.jpg");
  EXPECT_EQ(modViews::SizeKey(0, "z.jpg"), "000000000000000|z.jpg");
  EXPECT_EQ(modViews::DateKey(LocalTime(2004, 2, 5, 9, 5, 1), "x.jpg"), "2004036090501|x.jpg");
  EXPECT_EQ(modViews::DateKey(LocalTime(2003, 12, 31, 23, 59, 59), "y.jpg"), "2003365235959|y.jpg");
  EXPECT_EQ(modViews::DateKey(LocalTime(2004, 12, 31, 0, 0, 0), "l.jpg"), "2004366000000|l.jpg");  // leap year
}

class Listing : public MainWindowTest {};

TEST_F(Listing, ListsOnlyVisibleRegularJpegFilesByNameWithoutRegardToCase) {
  Write("b.jpg");
  Write("A.JPG");
  Write("c.Jpg");
  Write(".hidden.jpg");
  Write("notes.txt");
  Write("image.jpeg");
  QDir(Dir()).mkdir("folder.jpg");
  QString ro = Write("read_only.jpg");
  QFile::setPermissions(ro, QFile::ReadOwner | QFile::ReadGroup);
  Open();
  EXPECT_EQ(Listed(), (QStringList{"A.JPG", "b.jpg", "c.Jpg", "read_only.jpg"}));
}

struct SortCase {
  int sortBy, sortOrder;
  QStringList expected;
};

TEST_F(Listing, SortsByNameSizeAndDateInBothOrders) {
  // Sizes: b 900 < a 52133; c and d tie at 2000 and fall back to the text order of the names,
  // capitals first. Dates: d oldest (31 Dec 2003), then b, a (same year, by day and time),
  // c newest; a and b differ by one second.
  Write("a.jpg", 52133, LocalTime(2004, 3, 1, 10, 0, 1));
  Write("b.jpg", 900, LocalTime(2004, 3, 1, 10, 0, 0));
  Write("c.jpg", 2000, LocalTime(2004, 7, 9, 8, 0, 0));
  Write("D.jpg", 2000, LocalTime(2003, 12, 31, 23, 59, 59));
  const SortCase cases[] = {
      {0, 0, {"a.jpg", "b.jpg", "c.jpg", "D.jpg"}},
      {0, 1, {"D.jpg", "c.jpg", "b.jpg", "a.jpg"}},
      {1, 0, {"b.jpg", "D.jpg", "c.jpg", "a.jpg"}},
      {1, 1, {"a.jpg", "c.jpg", "D.jpg", "b.jpg"}},
      {2, 0, {"D.jpg", "b.jpg", "a.jpg", "c.jpg"}},
      {2, 1, {"c.jpg", "a.jpg", "b.jpg", "D.jpg"}},
      {7, 0, {"a.jpg", "b.jpg", "c.jpg", "D.jpg"}},  // an unexpected value lists by name
      {2, 5, {"D.jpg", "b.jpg", "a.jpg", "c.jpg"}},  // any order but 1 is ascending
  };
  Open();
  for (const SortCase& c : cases) {
    SetRegistry("General", "Sort By", c.sortBy);
    SetRegistry("General", "Sort Order", c.sortOrder);
    modViews::RefreshDirectory(true, false);
    EXPECT_EQ(Listed(), c.expected) << "Sort By " << c.sortBy << ", Sort Order " << c.sortOrder;
  }
}

TEST_F(Listing, ANameHoldingABarKeepsItsWholeNameInKeyedOrders) {
  Write("a|b.jpg", 10);
  Write("c.jpg", 20);
  SetRegistry("General", "Sort By", 1);
  Open();
  EXPECT_EQ(Listed(), (QStringList{"a|b.jpg", "c.jpg"}));
}

// A file removed between the reading of the directory and the look at its size and date is left
// out of a keyed sort; the rest are listed in order and nothing is reported.
TEST_F(Listing, AFileThatVanishesBeforeItIsLookedAtIsLeftOut) {
  const time_t base = LocalTime(2024, 5, 1, 12, 0, 0);
  Write("a.jpg", 3000, base + 3);
  Write("b.jpg", 2000, base + 2);
  Write("c.jpg", 1000, base + 1);
  for (int sortBy : {1, 2}) {
    ui::FileListBox files;
    files.SetPath(Dir());
    files.Refresh();
    ASSERT_EQ(files.ListCount(), 3);
    ASSERT_TRUE(QFile::remove(Dir() + "b.jpg"));
    EXPECT_EQ(modViews::SortedNames(files, sortBy, 0), (QStringList{"c.jpg", "a.jpg"})) << "Sort By " << sortBy;
    EXPECT_EQ(modViews::SortedNames(files, sortBy, 1), (QStringList{"a.jpg", "c.jpg"})) << "Sort By " << sortBy;
    Write("b.jpg", 2000, base + 2);
  }
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

TEST_F(Listing, CaptionTotalsAndDirectorySetting) {
  WriteMany(37);
  frmLumora* f = Open();
  EXPECT_EQ(f->windowTitle(), "Lumora - " + Dir());
  EXPECT_EQ(GetRegistry("Main", "Directory", "", "String").toString(), Dir());
  Select({0, 3, 7, 8, 20});
  modViews::LoadJPGs(true, true);
  EXPECT_EQ(Panel("TotalImages"), "5 / 37  ");

  QTemporaryDir empty;
  CurrentDirectory = empty.path() + "/";
  modViews::RefreshDirectory(true, false);
  EXPECT_EQ(f->lstFiles->ListCount(), 0);
  EXPECT_EQ(Panel("TotalImages"), "No Files  ");
  EXPECT_EQ(SelectedFiles.size(), 1);
}

TEST_F(Listing, SelectionAndCurrentEntrySurviveARefresh) {
  WriteMany(30);
  frmLumora* f = Open();
  Select({2, 5, 6, 21});
  f->lstFiles->SetListIndex(6);
  f->lstFiles->SetTopIndex(4);
  // A file appears before the selection, so every kept entry moves down by one.
  Write("img_000.jpg", 0, LocalTime(2024, 5, 1, 11, 0, 0));
  f->staStatus->Panel("Status")->SetText("untouched");
  modViews::RefreshDirectory(false, false);
  QStringList selected;
  for (int i = 0; i < f->lstFiles->ListCount(); ++i)
    if (f->lstFiles->Selected(i)) selected << f->lstFiles->List(i);
  EXPECT_EQ(selected, (QStringList{"img_003.jpg", "img_006.jpg", "img_007.jpg", "img_022.jpg"}));
  EXPECT_EQ(SelectedNames(), selected);
  // Several selected: the selection array has the running ordinals and no current entry.
  for (int i = 1; i < SelectedFiles.size(); ++i) EXPECT_EQ(SelectedFiles[i].Index, i);
  EXPECT_EQ(f->lstFiles->ListIndex(), -1);
  // All four found again: nothing was reloaded.
  EXPECT_EQ(StatusText(), "untouched");
}

TEST_F(Listing, TheCurrentEntryComesBackWithASingleSelection) {
  WriteMany(12);
  frmLumora* f = Open();
  Select({9});
  modViews::UpdateSelected();
  ASSERT_EQ(f->lstFiles->ListIndex(), 9);
  QFile::remove(Dir() + "img_001.jpg");
  f->staStatus->Panel("Status")->SetText("untouched");
  modViews::RefreshDirectory(false, false);
  EXPECT_EQ(f->lstFiles->ListIndex(), 8);
  EXPECT_EQ(f->lstFiles->List(8), "img_010.jpg");
  EXPECT_EQ(SelectedNames(), QStringList{"img_010.jpg"});
  EXPECT_EQ(StatusText(), "untouched");
}

TEST_F(Listing, NamesCompareWithoutRegardToCaseAcrossARename) {
  Write("IMG_1.JPG");
  Write("other.jpg");
  frmLumora* f = Open();
  Select({0});
  modViews::UpdateSelected();
  QFile::rename(Dir() + "IMG_1.JPG", Dir() + "img_1.jpg");
  modViews::RefreshDirectory(false, false);
  EXPECT_EQ(f->lstFiles->List(0), "img_1.jpg");
  EXPECT_TRUE(f->lstFiles->Selected(0));
  EXPECT_FALSE(f->lstFiles->Selected(1));
}

TEST_F(Listing, FewerSurvivorsReloadTheViewUnlessKept) {
  WriteMany(6);
  frmLumora* f = Open();
  Select({1, 2, 3});
  modViews::LoadJPGs(true, true);
  QFile::remove(Dir() + "img_003.jpg");

  f->staStatus->Panel("Status")->SetText("untouched");
  modViews::RefreshDirectory(false, true);  // delete and move keep the view themselves
  EXPECT_EQ(StatusText(), "untouched");
  EXPECT_EQ(SelectedNames(), (QStringList{"img_002.jpg", "img_004.jpg"}));

  Select({1, 2, 3});
  modViews::LoadJPGs(true, true);
  QFile::remove(Dir() + "img_004.jpg");
  f->staStatus->Panel("Status")->SetText("untouched");
  modViews::RefreshDirectory(false, false);
  EXPECT_EQ(StatusText(), "Thumbnail mode ");  // reloaded for the two that are left
  EXPECT_EQ(SelectedNames(), (QStringList{"img_002.jpg", "img_005.jpg"}));
}

TEST_F(Listing, ANewDirectorySelectsTheFirstFileAndAlwaysReloads) {
  WriteMany(4);
  frmLumora* f = Open();
  Select({});
  f->staStatus->Panel("Status")->SetText("untouched");
  modViews::RefreshDirectory(true, false);
  EXPECT_TRUE(f->lstFiles->Selected(0));
  EXPECT_EQ(f->lstFiles->SelCount(), 1);
  EXPECT_EQ(StatusText(), "Image mode  ");
  EXPECT_EQ(SelectedNames(), QStringList{"img_001.jpg"});
}

TEST_F(Listing, AMissingDirectoryAsksForAnotherOne) {
  WriteMany(2);
  QTemporaryDir other;
  QFile(other.path() + "/x.jpg").open(QIODevice::WriteOnly);
  frmLumora* f = Open();
  CurrentDirectory = Dir() + "gone/";
  s.ui.folders.push_back(other.path());
  modViews::RefreshDirectory(true, false);
  ASSERT_EQ(s.ui.folderRequests.size(), 1u);
  EXPECT_EQ(s.ui.folderRequests[0].prompt, "Refresh: Select valid directory");
  EXPECT_EQ(s.ui.folderRequests[0].initialFolder, s.env.Root() + "/");
  EXPECT_EQ(CurrentDirectory, other.path() + "/");
  EXPECT_EQ(Listed(), QStringList{"x.jpg"});
  EXPECT_EQ(f->windowTitle(), "Lumora - " + other.path() + "/");

  // Cancelled: the program's own directory.
  CurrentDirectory = Dir() + "gone/";
  modViews::RefreshDirectory(true, false);
  EXPECT_EQ(CurrentDirectory, s.env.Root() + "/");
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

TEST_F(Listing, SevenSelectedKeepTheListWhereItIs) {
  WriteMany(60);
  frmLumora* f = Open();
  f->resize(500, 300);
  QApplication::processEvents();
  for (int r = 30; r < 37; ++r) f->lstFiles->SetSelected(r, true);
  f->lstFiles->SetSelected(0, false);
  f->lstFiles->SetTopIndex(25);
  modViews::UpdateSelected();
  ASSERT_EQ(SelectedFiles.size(), 8);
  for (int i = 1; i <= 7; ++i) {
    EXPECT_EQ(SelectedFiles[i].Index, i);
    EXPECT_EQ(SelectedFiles[i].FileName, f->lstFiles->List(29 + i));
  }
  EXPECT_EQ(f->lstFiles->ListIndex(), -1);
  EXPECT_EQ(f->lstFiles->TopIndex(), 25);
}

TEST_F(Listing, HighlightedThumbnailsAreTheSelection) {
  WriteMany(12);
  frmLumora* f = Open();
  Select({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  f->lstFiles->SetListIndex(4);
  // Thumbnail views as thumbnail mode makes them, three of them highlighted.
  for (int j = 1; j <= 12; ++j) {
    imaging::ImageView* v = f->LoadThumbnail(j);
    v->Loader().LoadFile(Dir() + f->lstFiles->List(j - 1));
  }
  ThumbnailCount = 12;
  for (int j : {2, 5, 11}) f->imgXThumbnail[j]->SetBorderColor(modViews::ThumbnailHighlighted);
  modViews::UpdateSelected();
  ASSERT_EQ(SelectedFiles.size(), 4);
  EXPECT_EQ(SelectedFiles[1].FileName, "img_002.jpg");
  EXPECT_EQ(SelectedFiles[1].Index, 2);
  EXPECT_EQ(SelectedFiles[3].FileName, "img_011.jpg");
  EXPECT_EQ(SelectedFiles[3].Index, 11);
  EXPECT_EQ(f->lstFiles->SelCount(), 12);
  EXPECT_EQ(f->lstFiles->ListIndex(), 4);

  // A reset unloads the views, clears the highlight of the template and goes back to the list.
  f->imgXThumbnail[0]->SetBorderColor(modViews::ThumbnailHighlighted);
  Select({3});
  modViews::LoadJPGs(true, true);
  EXPECT_EQ(ThumbnailCount, 0);
  EXPECT_EQ(f->imgXThumbnail.size(), 1);
  EXPECT_EQ(f->imgXThumbnail[0]->BorderColor(), modViews::ThumbnailPlain);
  EXPECT_EQ(SelectedNames(), QStringList{"img_004.jpg"});
}

struct SelectingCase {
  const char* name;
  std::initializer_list<int> before;  // selected before (img_004.jpg, row 3, is renamed)
  QStringList names;                  // to select after the listing
  QStringList selected;               // selected afterwards, in list order
  int current;                        // the current entry afterwards
};

TEST_F(Listing, ARefreshSelectingNamesKeepsTheSelectionAddsTheNamedAndListsNewFiles) {
  const SelectingCase cases[] = {
      // Several: the kept one, the named ones found without regard to case; a name no longer
      // there selects nothing; no current entry.
      {"several", {1, 3}, {"NEW_A.JPG", "img_007.jpg", "gone.jpg"}, {"img_002.jpg", "img_007.jpg", "new_a.jpg"}, -1},
      // One: it becomes the current entry, where the renamed file now stands.
      {"one", {3}, {"new_a.jpg"}, {"new_a.jpg"}, 9},
      // Nothing named: the selection kept alone.
      {"kept", {0, 2}, {}, {"img_001.jpg", "img_003.jpg"}, -1},
  };
  WriteMany(10);
  frmLumora* f = Open();
  for (const SelectingCase& c : cases) {
    SCOPED_TRACE(c.name);
    Select(c.before);
    modViews::UpdateSelected();
    // Another program renames one file and adds one while the list shows the folder.
    ASSERT_TRUE(QFile::rename(Dir() + "img_004.jpg", Dir() + "new_a.jpg"));
    Write("other.jpg");
    f->staStatus->Panel("Status")->SetText("untouched");
    modViews::RefreshDirectorySelecting(c.names);
    QStringList expectedList = {"img_001.jpg", "img_002.jpg", "img_003.jpg", "img_005.jpg", "img_006.jpg",
                                "img_007.jpg", "img_008.jpg", "img_009.jpg", "img_010.jpg", "new_a.jpg", "other.jpg"};
    EXPECT_EQ(Listed(), expectedList);
    QStringList selected;
    for (int i = 0; i < f->lstFiles->ListCount(); ++i)
      if (f->lstFiles->Selected(i)) selected << f->lstFiles->List(i);
    EXPECT_EQ(selected, c.selected);
    EXPECT_EQ(SelectedNames(), c.selected);
    for (int i = 1; i < SelectedFiles.size(); ++i) EXPECT_EQ(SelectedFiles[i].Index, i);
    EXPECT_EQ(f->lstFiles->ListIndex(), c.current);
    EXPECT_EQ(StatusText(), "untouched");  // kept: never reloaded
    // The folder as it was for the next case.
    ASSERT_TRUE(QFile::rename(Dir() + "new_a.jpg", Dir() + "img_004.jpg"));
    ASSERT_TRUE(QFile::remove(Dir() + "other.jpg"));
    modViews::RefreshDirectory(false, true);
  }
}


// What the list and the selection show after a refresh, entry by entry.
struct ListState {
  QStringList texts, shown;  // List(i), and the text the entry shows
  QVector<bool> selected;
  int selCount = 0, current = -1, top = 0;
  QStringList selectedFiles;
  QString totals;
};

// A refresh that reuses the list's entries must leave the list exactly as clearing it and adding
// every entry again does. Each case starts twice from the same folder and the same list (the
// selection, the current entry, the scroll position), changes the folder as a rename run or
// another program would, and refreshes: once refilling the list in place, once by clearing it.
struct RefillCase {
  const char* name;
  std::initializer_list<int> selected;  // of the 40 listed "img_001.jpg".. before
  int current, top;                     // before; current -1 for none
  bool hidden;                          // dot-files listed
  int sortBy, sortOrder;
  std::function<void(const QString& dir)> change;  // the folder changed before the refresh
  std::function<void()> refresh;
  const char* kept;  // a name listed before and after, whose entry refilling reuses
};

void PrintTo(const RefillCase& c, std::ostream* os) { *os << c.name; }

class Refill : public Listing, public ::testing::WithParamInterface<RefillCase> {
 protected:
  ListState Run(bool inPlace) {
    const RefillCase& c = GetParam();
    RemoveFilesByBytes(photos.path());
    WriteMany(40);
    Write(".dot_a.jpg");
    SetRegistry("General", "Sort By", c.sortBy);
    SetRegistry("General", "Sort Order", c.sortOrder);
    frmLumora* f = Window();
    f->lstFiles->SetRefillInPlace(true);
    f->lstFiles->Clear();
    f->filFiles.Hidden = c.hidden;
    Open();
    Select(c.selected);
    modViews::UpdateSelected();
    if (c.current >= 0) f->lstFiles->SetListIndex(c.current);
    f->lstFiles->SetTopIndex(c.top);
    f->lstFiles->doItemsLayout();
    const int keptBefore = int(Listed().indexOf(c.kept));
    EXPECT_GE(keptBefore, 0);
    const QListWidgetItem* keptItem = f->lstFiles->item(keptBefore);
    c.change(Dir());
    f->lstFiles->SetRefillInPlace(inPlace);
    c.refresh();
    f->lstFiles->SetRefillInPlace(true);
    f->lstFiles->doItemsLayout();
    const int keptAfter = int(Listed().indexOf(c.kept));
    EXPECT_GE(keptAfter, 0);
    if (inPlace && keptAfter == keptBefore) {
      EXPECT_EQ(f->lstFiles->item(keptAfter), keptItem) << "the entry was made again";
    }

    ListState st;
    ui::ListBox* lst = f->lstFiles;
    for (int i = 0; i < lst->ListCount(); ++i) {
      st.texts << lst->List(i);
      st.shown << lst->item(i)->text();
      st.selected << lst->Selected(i);
    }
    st.selCount = lst->SelCount();
    st.current = lst->ListIndex();
    st.top = lst->TopIndex();
    st.selectedFiles = SelectedNames();
    st.totals = Panel("TotalImages");
    return st;
  }
};

TEST_P(Refill, InPlaceGivesWhatAFullListingGives) {
  const ListState full = Run(false);
  const ListState inPlace = Run(true);
  EXPECT_EQ(inPlace.texts, full.texts);
  EXPECT_EQ(inPlace.shown, full.shown);
  EXPECT_EQ(inPlace.selected, full.selected);
  EXPECT_EQ(inPlace.selCount, full.selCount);
  EXPECT_EQ(inPlace.current, full.current);
  EXPECT_EQ(inPlace.top, full.top);
  EXPECT_EQ(inPlace.selectedFiles, full.selectedFiles);
  EXPECT_EQ(inPlace.totals, full.totals);
  EXPECT_TRUE(s.errors.reports.isEmpty()) << s.errors.reports.join("\n").toStdString();
}

// Renames as a rename run makes them: the old name gone, the new name there.
void RenameIn(const QString& dir, std::initializer_list<std::pair<const char*, const char*>> pairs) {
  for (const auto& [from, to] : pairs)
    ASSERT_EQ(::rename(QFile::encodeName(dir + from).constData(), QFile::encodeName(dir + to).constData()), 0) << from;
}

QStringList Names(std::initializer_list<const char*> names) {
  QStringList out;
  for (const char* n : names) out << QString::fromUtf8(n);
  return out;
}

const RefillCase kRefillCases[] = {
    {"renamed in place, all selected", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                        21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39},
     -1, 12, false, 0, 0,
     [](const QString& d) { RenameIn(d, {{"img_003.jpg", "img_003b.jpg"}, {"img_010.jpg", "img_010_x.jpg"}}); },
     [] { modViews::RefreshDirectorySelecting(Names({"img_003b.jpg", "IMG_010_X.JPG"})); }, "img_020.jpg"},
    {"renamed to the front and the end, some selected", {3, 4, 30}, 4, 20, false, 0, 0,
     [](const QString& d) { RenameIn(d, {{"img_004.jpg", "a_first.jpg"}, {"img_005.jpg", "z_last.jpg"}}); },
     [] { modViews::RefreshDirectorySelecting(Names({"a_first.jpg", "z_last.jpg"})); }, "img_031.jpg"},
    {"one selected renamed: the current entry follows it", {7}, 7, 5, false, 0, 0,
     [](const QString& d) { RenameIn(d, {{"img_008.jpg", "img_0085.jpg"}}); },
     [] { modViews::RefreshDirectorySelecting(Names({"img_0085.jpg"})); }, "img_001.jpg"},
    {"added and removed by another program", {1, 2, 25}, 25, 10, false, 0, 0,
     [](const QString& d) {
       ASSERT_TRUE(QFile::remove(d + "img_002.jpg"));
       ASSERT_TRUE(QFile::remove(d + "img_039.jpg"));
       for (const char* n : {"img_0105.jpg", "new.JPG", "b.txt"}) ASSERT_TRUE(testing_support::WriteFile(d + n, Jpeg()));
     },
     [] { modViews::RefreshDirectory(false, true); }, "img_030.jpg"},
    {"most removed: fewer entries than the top line", {35, 36}, 36, 30, false, 0, 0,
     [](const QString& d) {
       for (int i = 5; i <= 40; ++i) {
         if (i == 36) continue;
         ASSERT_TRUE(QFile::remove(d + QStringLiteral("img_%1.jpg").arg(i, 3, 10, QLatin1Char('0'))));
       }
     },
     [] { modViews::RefreshDirectory(false, true); }, "img_001.jpg"},
    {"many added, the selection count changed (reloaded)", {0, 5}, -1, 3, false, 0, 0,
     [](const QString& d) {
       ASSERT_TRUE(QFile::remove(d + "img_006.jpg"));
       for (int i = 41; i <= 60; ++i) testing_support::WriteFile(d + QStringLiteral("img_%1.jpg").arg(i, 3, 10, QLatin1Char('0')), Jpeg());
     },
     [] { modViews::RefreshDirectory(false, false); }, "img_001.jpg"},
    {"hidden files listed: a dot-file added and one renamed", {0, 1}, 1, 0, true, 0, 0,
     [](const QString& d) {
       ASSERT_TRUE(testing_support::WriteFile(d + ".dot_b.jpg", Jpeg()));
       RenameIn(d, {{"img_002.jpg", ".img_002.jpg"}});
     },
     [] { modViews::RefreshDirectorySelecting(Names({".img_002.jpg"})); }, "img_001.jpg"},
    {"hidden files left out: renamed to a dot-file", {0, 1}, 1, 0, false, 0, 0,
     [](const QString& d) { RenameIn(d, {{"img_002.jpg", ".img_002.jpg"}}); },
     [] { modViews::RefreshDirectorySelecting(Names({".img_002.jpg"})); }, "img_001.jpg"},
    {"names not plain text, in and out", {9, 10}, 10, 2, false, 0, 0,
     [](const QString& d) {
       RenameIn(d, {{"img_010.jpg", "img_010\xe9.jpg"}, {"img_011.jpg", "img_011\x01.jpg"}});
       RenameIn(d, {{"img_012.jpg", "img_012\xc3\xa9.jpg"}});
     },
     [] {
       modViews::RefreshDirectorySelecting(QStringList{os::PathText("img_010\xe9.jpg"), os::PathText("img_011\x01.jpg")});
     },
     "img_001.jpg"},
    {"by date, newest first: a file touched moves to the top", {2, 3}, 3, 6, false, 2, 1,
     [](const QString& d) { SetModified(d + "img_004.jpg", LocalTime(2030, 1, 1, 0, 0, 0)); },
     [] { modViews::RefreshDirectory(false, true); }, "img_030.jpg"},
    {"by name descending: case differences only", {0, 39}, 0, 15, false, 0, 1,
     [](const QString& d) { RenameIn(d, {{"img_020.jpg", "IMG_020.jpg"}, {"img_021.jpg", "Img_021.JPG"}}); },
     [] { modViews::RefreshDirectorySelecting(Names({"IMG_020.jpg", "img_021.jpg"})); }, "img_001.jpg"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Refill, ::testing::ValuesIn(kRefillCases), [](const auto& info) {
  std::string n;
  for (const char* p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

}  // namespace
