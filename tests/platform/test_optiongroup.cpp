// The option group: one option at most selected across frames, Click(index) whenever an option
// becomes the selected one, by code or by the user.

#include <gtest/gtest.h>

#include <QRadioButton>
#include <QTest>
#include <QWidget>

#include "ControlErrors.h"
#include "platform/ui/OptionGroup.h"

using control_testing::ErrorOf;

namespace {

struct Group {
  Group() {
    // The options stand in two different frames and are still one group.
    for (const char* c : {"Name", "Size"}) group.Add(c, &frameA);
    group.Add("Modified Date", &frameB);
    QObject::connect(&group, &ui::OptionGroup::Click, [this](int i) { clicks.push_back(i); });
  }
  QWidget frameA, frameB;
  ui::OptionGroup group;
  std::vector<int> clicks;
};

TEST(OptionGroup, SelectingFromCodeClearsTheOthersAndRaisesClickOnlyForANewSelection) {
  Group g;
  EXPECT_EQ(g.group.Selected(), -1);
  g.group.SetValue(2, true);
  g.group.SetValue(0, true);
  g.group.SetValue(0, true);
  EXPECT_EQ(g.clicks, (std::vector<int>{2, 0}));
  EXPECT_EQ(g.group.Selected(), 0);
  EXPECT_TRUE(g.group.Value(0));
  EXPECT_FALSE(g.group.Value(2));
}

TEST(OptionGroup, ClearingTheSelectedOptionLeavesNoneAndANumberOutsideIsAnInvalidPropertyValue) {
  Group g;
  g.group.SetValue(1, true);
  g.group.SetValue(1, false);
  EXPECT_EQ(g.group.Selected(), -1);
  for (int bad : {-1, 3}) {
    EXPECT_EQ(ErrorOf([&] { g.group.SetValue(bad, true); }), errInvalidPropertyValue) << bad;
    EXPECT_EQ(ErrorOf([&] { g.group.Value(bad); }), errInvalidPropertyValue) << bad;
  }
  EXPECT_EQ(g.clicks, (std::vector<int>{1}));
}

TEST(OptionGroup, AUsersClickSelectsTheOptionAndRaisesClick) {
  Group g;
  g.group.SetValue(0, true);
  g.frameB.show();
  QRadioButton* b = g.group.Option(2);
  b->resize(150, 25);
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
  EXPECT_EQ(g.group.Selected(), 2);
  EXPECT_FALSE(g.group.Value(0));
  EXPECT_EQ(g.clicks, (std::vector<int>{0, 2}));
}

}  // namespace
