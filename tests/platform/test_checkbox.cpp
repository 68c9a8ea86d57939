// The check box: values 0, 1 and 2 (greyed), Click on every change of the value by code or by
// the user, and the user's click never greys a box.

#include <gtest/gtest.h>

#include <QTest>

#include "ControlErrors.h"
#include "platform/ui/CheckBox.h"

using control_testing::ErrorOf;

namespace {

// Each Click stores the value the box holds at that moment, not merely that an event came, so
// comparing clicks also proves the new value was in place before the event was raised.
struct Box {
  Box() {
    QObject::connect(&box, &ui::CheckBox::Click, [this] { clicks.push_back(box.Value()); });
  }
  ui::CheckBox box{"Repeat"};
  std::vector<int> clicks;
};

TEST(CheckBox, EveryValueSetByCodeRaisesClickOnceWithTheValueInPlaceAndTheSameValueNothing) {
  Box b;
  EXPECT_EQ(b.box.Value(), 0);
  b.box.SetValue(2);
  b.box.SetValue(2);
  b.box.SetValue(1);
  // Together with the second 2, the repeated 0 must leave no trace: five calls give three entries.
  b.box.SetValue(0);
  b.box.SetValue(0);
  EXPECT_EQ(b.clicks, (std::vector<int>{2, 1, 0}));
}

TEST(CheckBox, AValueOtherThanZeroOneOrTwoIsAnInvalidPropertyValueAndLeavesTheBox) {
  Box b;
  b.box.SetValue(1);
  // ErrorOf gives 0 when nothing is raised, so a bad value accepted in silence fails here too.
  for (int bad : {-1, 3, 255}) EXPECT_EQ(ErrorOf([&] { b.box.SetValue(bad); }), errInvalidPropertyValue) << bad;
  EXPECT_EQ(b.box.Value(), 1);
  EXPECT_EQ(b.clicks, (std::vector<int>{1}));
}

struct UserClickCase {
  int before, after;
};
void PrintTo(const UserClickCase& c, std::ostream* os) { *os << c.before << " -> " << c.after; }

class CheckBoxUserClick : public testing::TestWithParam<UserClickCase> {};

TEST_P(CheckBoxUserClick, ClearsACheckedBoxAndChecksAClearOrGreyedOne) {
  Box b;
  b.box.resize(150, 25);
  b.box.show();
  b.box.SetValue(GetParam().before);
  // Setting a starting value of 1 or 2 raises a Click of its own; without this the record would
  // hold that one before the user's.
  b.clicks.clear();
  QTest::mouseClick(&b.box, Qt::LeftButton, {}, QPoint(8, b.box.height() / 2));
  EXPECT_EQ(b.box.Value(), GetParam().after);
  EXPECT_EQ(b.clicks, (std::vector<int>{GetParam().after}));
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckBoxUserClick,
                         testing::Values(UserClickCase{0, 1}, UserClickCase{1, 0}, UserClickCase{2, 1}));

}  // namespace
