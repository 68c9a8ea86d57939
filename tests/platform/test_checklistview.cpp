// The check-box list view: items by key, checks set by code in silence, the user's check
// changes reported with their key, and no item left selected when asked.

#include <gtest/gtest.h>

#include <QTest>
#include <utility>

#include "ControlErrors.h"
#include "platform/ui/CheckListView.h"
#include "platform/ui/KeyedCollection.h"

using control_testing::ErrorOf;

namespace {

// The keys are added out of alphabetical order, so that the order of adding and a sorted order can
// be told apart. Tests that address items by row rely on it: row 1 is Size and row 2 is FStop.
struct List {
  List() {
    list.Add("Dimensions", "Dimensions (Width x Height)");
    list.Add("Size", "File Size");
    list.Add("FStop", "F-Stop");
    QObject::connect(&list, &ui::CheckListView::ItemCheck,
                     [this](const QString& key, bool on) { checks.emplace_back(key, on); });
    QObject::connect(&list, &ui::CheckListView::Click, [this] { ++clicks; });
  }
  ui::CheckListView list;
  std::vector<std::pair<QString, bool>> checks;
  int clicks = 0;
};

TEST(CheckListView, ItemsKeepTheirKeyTextAndOrderAndAreFoundByKeyWithoutRegardToCase) {
  List l;
  EXPECT_EQ(l.list.Keys(), QStringList({"Dimensions", "Size", "FStop"}));
  EXPECT_EQ(l.list.Text("fstop"), "F-Stop");
  // Keys are compared without regard to case, so "SIZE" collides with "Size"; the count of 3 below
  // shows that the refused item was not added.
  EXPECT_EQ(ErrorOf([&] { l.list.Add("SIZE", "again"); }), ui::errKeyNotUnique);
  EXPECT_EQ(ErrorOf([&] { l.list.Checked("ISO"); }), ui::errElementNotFound);
  EXPECT_EQ(ErrorOf([&] { l.list.SetChecked("ISO", true); }), ui::errElementNotFound);
  EXPECT_EQ(l.list.ItemCount(), 3);
}

TEST(CheckListView, ChecksSetByCodeReadBackAndRaiseNothing) {
  List l;
  l.list.SetChecked("Size", true);
  l.list.SetChecked("Dimensions", true);
  l.list.SetChecked("Dimensions", false);
  EXPECT_FALSE(l.list.Checked("Dimensions"));
  EXPECT_TRUE(l.list.Checked("size"));
  EXPECT_FALSE(l.list.Checked("FStop"));
  EXPECT_TRUE(l.checks.empty());
  EXPECT_EQ(l.clicks, 0);
}

TEST(CheckListView, AUsersCheckFromTheKeyboardIsReportedWithItsKeyThenAsAClick) {
  List l;
  // Checked beforehand so that the space key clears it, which is why the reported pair holds
  // false.
  l.list.SetChecked("FStop", true);
  l.list.resize(300, 200);
  l.list.show();
  // The key acts on the current item, here FStop. Making it current must raise no Click, since the
  // one counted below belongs to the key.
  l.list.setCurrentRow(2);
  QTest::keyClick(&l.list, Qt::Key_Space);
  EXPECT_FALSE(l.list.Checked("FStop"));
  ASSERT_EQ(l.checks.size(), 1u);
  EXPECT_EQ(l.checks[0], std::make_pair(QString("FStop"), false));
  EXPECT_EQ(l.clicks, 1);
}

TEST(CheckListView, AClickOnAnItemsTextIsAClickThatChangesNoCheckAndTheSelectionCanBeDropped) {
  List l;
  l.list.resize(300, 200);
  l.list.show();
  QRect r = l.list.visualItemRect(l.list.item(1));
  // Ten pixels inside the right edge is well away from the check box at the left, so the click
  // selects the item without toggling it. It goes to the viewport because visualItemRect gives
  // viewport coordinates.
  QTest::mouseClick(l.list.viewport(), Qt::LeftButton, {}, QPoint(r.right() - 10, r.center().y()));
  EXPECT_EQ(l.clicks, 1);
  EXPECT_TRUE(l.checks.empty());
  EXPECT_EQ(l.list.SelectedKey(), "Size");
  l.list.Deselect();
  EXPECT_EQ(l.list.SelectedKey(), "");
}

TEST(CheckListView, StaysInTheOrderAddedUnlessSortingIsSwitchedOn) {
  List l;
  l.list.Add("Aperture", "Aperture");
  EXPECT_EQ(l.list.Keys().last(), "Aperture");
  // Switching sorting on also moves items already in the list: Aperture goes from last to first,
  // and FStop passes Size.
  l.list.SetSorted(true);
  EXPECT_EQ(l.list.Keys(), QStringList({"Aperture", "Dimensions", "FStop", "Size"}));
}

}  // namespace
